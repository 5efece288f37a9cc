#pragma once
// The INS setup wizard: edits a private copy of the POS installation (IMU, antennas, heading,
// centre of rotation, SBAS and MarineStar, COM3 and Ethernet corrections, NMEA output) and hands
// it to the INS sub-facade; restores the factory settings; saves and loads settings files.
// GUI thread only.

#include "CustomControls/UnitSystemView.h"
#include "model/INSSystem.h"

#include <QWizard>

#include <array>
#include <cstdint>
#include <memory>

class AntennasPerspectiveViewService;
class INSSetup;
class OffsetsEdit;
class QAbstractButton;

namespace ApplanixDataDefinitions {
struct BaseGPS1Setup;
}

namespace zelk_gui_facade {

class ApplanixConfigImportExportWidget;
class NtripClientDialog;
class SelectedBathyVeduru;
struct ApplanixSetupWizardUi;

class ApplanixSetupWizard : public QWizard, public UnitSystemView {
    Q_OBJECT
public:
    ApplanixSetupWizard(const INSSystem& system, std::shared_ptr<INSSetup> setup,
                        std::shared_ptr<SelectedBathyVeduru> facade, std::weak_ptr<NtripClientDialog> ntripDialog,
                        QWidget* parent = nullptr);
    ~ApplanixSetupWizard() override;

    std::shared_ptr<INSSetup> GetINSSetup() const { return setup; }
    bool IsHeadingAlignmentRequested() const;
    void accept() override;

    // A correction server address the POS can be pointed at: four decimal parts of 0 to 255, not
    // 0.0.0.0, 255.255.255.255 or a loopback address.
    static bool IsUsableServerAddress(const QString& address);

signals:
    void Applying();

private slots:
    void _OnFactoryClicked();
    void _OnCustomButtonClicked(int which);
    void _Apply(bool close);
    void _Apply();
    void _RestoreFactorySettings();
    void _ReloadSetup();
    void _OnSystemCombobBoxSelectionChanged(int index);
    void _OnAntennaCombobBoxSelectionChanged(int index);
    void _OnMeasurePointCombobBoxSelectionChanged(int index);
    void _OnHeadingThresholdComboBoxSelectionChanged(int index);
    void _OnUpdateSecondaryAntennaPointCombobBoxSelectionChanged(int index);
    void _OnPlanViewButtonClicked();
    void _OnProfileViewButtonClicked();
    void _OnCorToggled(bool on);
    void _OnMarineStarChanged();
    void _OnSatelliteIdChanged();
    void _OnCOM3PortChanged();
    void _OnRtkChanged();
    void _OnNtripClientButtonClicked();
    void _OnQuickConnectButtonClicked();
    void _OnAuxChanged(bool on);
    void _OnNmeaChanged(bool on);
    void _OnLineChanged();
    void _OnModemModeChanged(QAbstractButton* button);
    void _OnTalkerIDChanged();
    void _OnNTRIPChanged(quint64 hint);
    void _ResetNtripClient();

private:
    void _InitForm();
    void _InitComboBoxes();
    void _InitUnits();
    void _ConnectSignals();
    void _LoadFromSetup();
    void _UpdateSetup(INSSetup& target);
    void _UpdateQuickConnect();
    void _AskDownSign(OffsetsEdit* editor, const QString& sentence);
    uint32_t _GetNmeaMask() const;
    void _SetNmeaMask(uint32_t mask);
    void _UpdateTalkerLabels();
    static void _SetRtkServerAddress(ApplanixDataDefinitions::BaseGPS1Setup& message, const QString& address,
                                     uint16_t port);

    bool _IsCustomSystem() const;
    bool _IsCustomMeasurePoint() const;
    void _SetEditorEnabled(bool enabled, OffsetsEdit* editor);
    void _ShowLengths(const std::array<double, 3>& metres, OffsetsEdit* editor);
    void _ShowValues(const std::array<double, 3>& values, OffsetsEdit* editor);
    void _SetEditorLengthRange(OffsetsEdit* editor, double minimum, double maximum);
    std::array<double, 3> _ToMetres(const OffsetsEdit* editor) const;
    std::array<double, 3> _Values(const OffsetsEdit* editor) const;
    void _ExpandGroup(QWidget* group);
    void _ShowModemFields(bool show);
    void _ShowAntennaViews(bool plan);
    uint16_t _ComInputType() const;
    uint16_t _ComOutputType() const;
    QString _Tr(const char* text) const;

    // The NTRIP client dialog's operations (the dialog belongs to the tools panel).
    void _OpenNtripDialog();
    void _StartQuickConnect();
    void _RefreshNtripDialog();

    std::unique_ptr<ApplanixSetupWizardUi> ui;
    INSSystem system;
    std::shared_ptr<INSSetup> setup;
    ApplanixConfigImportExportWidget* importExport;
    std::unique_ptr<AntennasPerspectiveViewService> antennaViews;
    std::shared_ptr<SelectedBathyVeduru> facade;
    std::weak_ptr<NtripClientDialog> ntripDialog;
    // Set by _UpdateSetup when Ethernet RTK had no usable server address to write.
    QString unusableServerAddress;
};

}  // namespace zelk_gui_facade
