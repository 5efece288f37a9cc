#pragma once
// The satellites of the POS's primary and secondary GNSS receivers, each in a polar plot and a
// table, following the facade's POS status.

#include "facade/api/Buddy.h"

#include <QDialog>

#include <memory>

class QTabWidget;
class QTableView;
class SkyPlot;
class SkyPlotViewModel;

class SkyPlotDialog : public QDialog, public zelk_gui_facade::ApplanixStatusBuddy {
public:
    explicit SkyPlotDialog(QWidget* parent = nullptr);
    ~SkyPlotDialog() override;

    void OnApplanixStatusChanged(const zelk_gui_facade::ApplanixStatusInfo& info) override { _OnApplanixStatusChanged(info); }

    SkyPlotViewModel* PrimaryModel() const { return primaryModel.get(); }
    SkyPlotViewModel* SecondaryModel() const { return secondaryModel.get(); }

private:
    void _OnApplanixStatusChanged(const zelk_gui_facade::ApplanixStatusInfo& info);
    void _BuildForm();

    std::shared_ptr<SkyPlotViewModel> primaryModel;
    std::shared_ptr<SkyPlotViewModel> secondaryModel;
    zelk_gui_facade::ApplanixStatusInfo record;
    QTabWidget* tabs = nullptr;
    SkyPlot* primaryPlot = nullptr;
    SkyPlot* secondaryPlot = nullptr;
    QTableView* primaryTable = nullptr;
    QTableView* secondaryTable = nullptr;
};
