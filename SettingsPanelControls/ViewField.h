#pragma once
// The side-panel item of a live bathymetric sonar that sets where it looks: gate mode, upper and
// lower gate, swath and its direction, and the automatic zoom. It shows the selected bathymetric
// facade's state (lengths in the operator's units) and calls its setters; a refresh sends
// nothing back. GUI thread only.

#include "CustomControls/UnitSystemView.h"

#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class ViewField;
}

namespace zelk_gui_facade {

class IBathyVeduru;
class SelectedBathyVeduru;

class ViewField : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    // Starts with every control disabled.
    explicit ViewField(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ViewField() override;

    // Keeps the selected bathymetric facade weakly and follows its BathyChanged and
    // OptionsChanged (bit value 1); reads nothing now.
    void SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru);

private slots:
    void _GateModeChanged(int id, bool checked);
    void _StartDepthChanged(double value);
    void _StopDepthChanged(double value);
    void _OpeningAngleChanged(double value);
    void _DirectionChanged(double value);
    void _FollowingBottomChanged(bool checked);

private:
    void _Setup();
    void _SetControlsEnabled(bool enabled);
    void _UpdateFromState();
    void _UpdateUnits();

    Ui::ViewField* ui;
    std::weak_ptr<SelectedBathyVeduru> m_bathy;
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace zelk_gui_facade
