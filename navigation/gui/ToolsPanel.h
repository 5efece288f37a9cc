#pragma once
// "INS Tools": the buttons that open the navigation tools of the selected bathymetric sonar's
// POS (setup and alignment wizards, status, sky plot, NTRIP client, TSS1), the check for POS
// parameter groups not yet received, and the one-time NMEA and PPS prompts. GUI thread only.

#include "facade/BathyBuddy.h"
#include "facade/SelectedBathyVeduru.h"
#include "navigation/gui/ApplanixConfigImportExportWidget.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class AliCaliMan;
class ApplanixAliCaliWizard;
class ApplanixFaultDetectionDialog;
class INSSetup;
class QButtonGroup;
class QPushButton;
class SkyPlotDialog;

namespace zelk_gui_facade {

class ApplanixSetupWizard;
class NtripClientDialog;
class Tss1SetupDialog;
class Veduru;

struct ToolsPanelUi {
    QPushButton* setupWizardButton = nullptr;
    QPushButton* alignmentWizardButton = nullptr;
    QPushButton* skyPlotButton = nullptr;
    QPushButton* systemStatusButton = nullptr;
    QPushButton* ntripClientButton = nullptr;
    QPushButton* tss1Button = nullptr;
    QButtonGroup* applanixGroup = nullptr;
    QButtonGroup* tss1Group = nullptr;
    void setupUi(QWidget* form);
};

class ToolsPanel : public ApplanixConfigImportExportWidget, public BathyBuddy<SelectedBathyVeduru> {
    Q_OBJECT
public:
    // The groups the setup wizard needs: general installation, heading alignment, COM ports, DGPS.
    static constexpr uint64_t kSetupWizardGroups = 0x223;
    static constexpr uint64_t kAlignmentWizardGroups = 0x2;

    explicit ToolsPanel(QWidget* parent = nullptr);
    ~ToolsPanel() override;

    // Binds the panel to the Veduru's selected bathymetric sub-facade.
    void SetVeduru(const std::shared_ptr<Veduru>& v);
    void SetVeduru(std::shared_ptr<SelectedBathyVeduru> bathy);

    void OnINSConnectionChanged(INSConnectionInfo info) override;
    void OnApplanixGUIChanged(ApplanixGUI gui) override;

    // Asks whether to go on when groups of `required` have not been received; true means stop.
    bool _CheckSetupComponents(uint64_t required, const QString& introduction);
    void SetButtonsEnabled(QButtonGroup* group, bool enabled);

    ApplanixSetupWizard* SetupWizard() const { return setupWizard.get(); }
    ApplanixAliCaliWizard* AlignmentWizard() const;
    NtripClientDialog* NtripDialog() const { return ntripDialog.get(); }

private slots:
    void _OnApplanixSetupWizardAccepted();
    void _OnNTRIPChanged(zelk_gui_facade::NTRIPHint hint);
    void _OnEnsureRtkViaEthernetFailed(QString longError, QString shortError, QString help, QString details);
    void _CheckNtripClientEnabled();

private:
    void _OpenSetupWizard();
    void _OpenAlignmentWizard();
    void _LaunchAlignmentWizard(std::shared_ptr<INSSetup> setup);
    void _OpenTss1Dialog();
    uint64_t _ConfiguredGroups() const;
    std::shared_ptr<SelectedBathyVeduru> _Facade() const { return GetVeduru(); }

    // The NTRIP client dialog and the heading alignment wizard.
    void _CreateNtripClientDialog();
    void _OpenNtripClientDialog();
    bool _ShowOpenAlignmentWizard();
    void _CreateAlignmentWizard(AliCaliMan* manager);

    std::unique_ptr<ToolsPanelUi> ui;
    std::unique_ptr<ApplanixSetupWizard> setupWizard;
    QPointer<ApplanixAliCaliWizard> alignmentWizard;
    ApplanixFaultDetectionDialog* statusDialog = nullptr;
    SkyPlotDialog* skyPlotDialog = nullptr;
    std::shared_ptr<NtripClientDialog> ntripDialog;
    Tss1SetupDialog* tss1Dialog = nullptr;
    bool ppsPromptShown = false;
    QMetaObject::Connection ntripConnection;
};

}  // namespace zelk_gui_facade
