#pragma once
// "Applanix System Status": the POS's fault detection and status flags as tri-state indicators
// (checked: fault, unchecked: no fault, partially checked: not used or not yet known), the
// MarineStar service texts and the POS version texts, following the selected bathymetric sonar.

#include "facade/BathyBuddy.h"
#include "facade/SelectedBathyVeduru.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ApplanixFaultDetectionDialog : public QDialog, public zelk_gui_facade::BathyBuddy<zelk_gui_facade::SelectedBathyVeduru> {
public:
    explicit ApplanixFaultDetectionDialog(QWidget* parent = nullptr);
    ~ApplanixFaultDetectionDialog() override;

    void OnApplanixGUIChanged(zelk_gui_facade::ApplanixGUI gui) override { _OnApplanixGUIChanged(gui); }
    void OnApplanixStatusChanged(zelk_gui_facade::ApplanixStatusInfo status) override { _OnApplanixStatusChanged(status); }

    // The object names of the fault indicators, by ApplanixFault.
    static const char* IndicatorName(int fault);

private:
    void _OnApplanixGUIChanged(const zelk_gui_facade::ApplanixGUI& gui);
    void _OnApplanixStatusChanged(const zelk_gui_facade::ApplanixStatusInfo& status);
    void _ResetIndicators();
    void _BuildForm();

    std::array<QCheckBox*, zelk_gui_facade::ApplanixFaultCount> indicators{};
    QLabel* noBadIMUFrames = nullptr;
    QGroupBox* auxiliaryGNSSGroupBox = nullptr;
    QLabel* posVersionLabel = nullptr;
    QLineEdit* posVersionLine = nullptr;
    QLineEdit* primaryGNSSLine = nullptr;
    QLineEdit* optionsLine = nullptr;
    std::array<QLabel*, 11> marineStar{};
    QPushButton* closeButton = nullptr;
};
