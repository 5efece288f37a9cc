/*
 * Opens the POS tools from a grid of buttons and decides when each may be used. SetVeduru hands
 * the selected facade to the base classes and the dialogs, and facade changes then enable buttons
 * or raise prompts. The setup and alignment wizards first ask about settings the POS has not sent
 * yet. Accepting the setup wizard can lead straight into the alignment wizard, which is also
 * reached from its own button. Dialogs and wizards run without blocking, so their results come
 * back by signal.
 */
#include "navigation/gui/ToolsPanel.h"

#include "facade/Veduru.h"
#include "navigation/AliCaliMan.h"
#include "navigation/ConvergenceMonitor.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/gui/ApplanixAliCaliWizard.h"
#include "navigation/gui/ApplanixFaultDetectionDialog.h"
#include "navigation/gui/ApplanixSetupWizard.h"
#include "navigation/gui/NavigationDialogs.h"
#include "navigation/gui/NtripClientDialog.h"
#include "navigation/gui/SkyPlotDialog.h"
#include "navigation/gui/Tss1SetupDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <exception>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& ToolsPanelLog() { return log4cpp::Category::getInstance("ToolsPanel"); }

// The name is for lookup as an object name and stays untranslated; the text goes through tr.
QPushButton* Button(const char* text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QWidget::tr(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}  // namespace

void ToolsPanelUi::setupUi(QWidget* form)
{
    form->setWindowTitle(QStringLiteral("Form"));
    form->resize(250, 210);
    form->setMinimumWidth(250);
    auto* outer = new QVBoxLayout(form);
    auto* grid = new QGridLayout();
    outer->addLayout(grid);
    setupWizardButton = Button("Setup Wizard", "setupWizardButton", form);
    alignmentWizardButton = Button("Alignment Wizard", "alignmentWizardButton", form);
    skyPlotButton = Button("Sky Plot", "skyPlotButton", form);
    systemStatusButton = Button("System Status", "systemStatusButton", form);
    ntripClientButton = Button("NTRIP Client", "ntripClientButton", form);
    tss1Button = Button("TSS1", "tss1Button", form);
    grid->addWidget(setupWizardButton, 0, 0);
    grid->addWidget(alignmentWizardButton, 0, 1);
    grid->addWidget(skyPlotButton, 2, 0);
    grid->addWidget(systemStatusButton, 2, 1);
    grid->addWidget(ntripClientButton, 3, 0);
    grid->addWidget(tss1Button, 6, 0);
    // The groups exist so that SetButtonsEnabled can switch several buttons at once. TSS1 has its
    // own group because it does not depend on the POS firmware.
    applanixGroup = new QButtonGroup(form);
    applanixGroup->setExclusive(false);
    for (QPushButton* b : {setupWizardButton, alignmentWizardButton, skyPlotButton, systemStatusButton,
                           ntripClientButton})
        applanixGroup->addButton(b);
    tss1Group = new QButtonGroup(form);
    tss1Group->setExclusive(false);
    tss1Group->addButton(tss1Button);
}

// The status and sky plot dialogs are made first, as the buttons connect straight to their show
// slots. The POS buttons start disabled and wait for OnINSConnectionChanged.
ToolsPanel::ToolsPanel(QWidget* parent) : ApplanixConfigImportExportWidget(parent), ui(std::make_unique<ToolsPanelUi>())
{
    setObjectName(QStringLiteral("ToolsPanel"));
    statusDialog = new ApplanixFaultDetectionDialog(this);
    skyPlotDialog = new SkyPlotDialog(this);
    ui->setupUi(this);
    SetButtonsEnabled(ui->applanixGroup, false);
    SetButtonsEnabled(ui->tss1Group, true);
    connect(ui->setupWizardButton, &QPushButton::clicked, this, &ToolsPanel::_OpenSetupWizard);
    connect(ui->alignmentWizardButton, &QPushButton::clicked, this, &ToolsPanel::_OpenAlignmentWizard);
    connect(ui->skyPlotButton, &QPushButton::clicked, skyPlotDialog, &QWidget::show);
    connect(ui->systemStatusButton, &QPushButton::clicked, statusDialog, &QWidget::show);
    connect(ui->ntripClientButton, &QPushButton::clicked, this, &ToolsPanel::_OpenNtripClientDialog);
    connect(ui->tss1Button, &QPushButton::clicked, this, &ToolsPanel::_OpenTss1Dialog);
}

// Both wizards go while the panel is still whole, before its members are destroyed. Deleting a
// null alignment wizard does nothing.
ToolsPanel::~ToolsPanel()
{
    setupWizard.reset();
    delete alignmentWizard.data();
    BathyBuddy<SelectedBathyVeduru>::SetVeduru(nullptr);
}

ApplanixAliCaliWizard* ToolsPanel::AlignmentWizard() const { return alignmentWizard.data(); }

void ToolsPanel::SetButtonsEnabled(QButtonGroup* group, bool enabled)
{
    for (QAbstractButton* b : group->buttons())
        b->setEnabled(enabled);
}

// Takes the sonar out of the general facade; null is passed on and detaches the panel.
void ToolsPanel::SetVeduru(const std::shared_ptr<Veduru>& v) { SetVeduru(v ? v->GetBathy() : nullptr); }

// Switches everything that follows the facade, with null meaning none. The NTRIP steps go by
// _Facade(), so they come after the new facade has been handed to the base classes.
void ToolsPanel::SetVeduru(std::shared_ptr<SelectedBathyVeduru> bathy)
{
    // This shared pointer points at the interface but shares ownership with bathy, so the whole
    // facade object stays alive through it.
    SetINSVeduru(bathy ? std::shared_ptr<IINSVeduru>(bathy, static_cast<IINSVeduru*>(bathy.get())) : nullptr);
    BathyBuddy<SelectedBathyVeduru>::SetVeduru(bathy);
    skyPlotDialog->SetVeduru(bathy ? std::shared_ptr<IApplanixStatusVeduru>(bathy, bathy.get()) : nullptr);
    statusDialog->SetVeduru(bathy);
    _CreateNtripClientDialog();
    // Ends the link to the previous facade, which may still be alive. On a connection that was
    // never made this does nothing.
    disconnect(ntripConnection);
    if (bathy)
        ntripConnection = connect(static_cast<IVeduruSignals*>(bathy.get()), &IVeduruSignals::NTRIPChanged, this,
                                  &ToolsPanel::_OnNTRIPChanged);
    _CheckNtripClientEnabled();
}

// Adds the groups that matter only because of how COM3 is set up. An inputSelect of 5 has both
// tested bits and gives AuxGnss and BaseGps1; a value of 2 gives neither. Without a facade, a
// setup or COM3 parameters the result is 0 and nothing extra is required.
uint64_t ToolsPanel::_ConfiguredGroups() const
{
    const auto facade = _Facade();
    const std::shared_ptr<INSSetup> setup = facade ? facade->GetINSSetup() : nullptr;
    const auto com3 = setup ? setup->GetCOMPortParameters(3) : nullptr;
    if (!com3)
        return 0;
    uint64_t groups = 0;
    if (com3->inputSelect & 0x1)
        groups |= INSSetup::AuxGnss;
    if (com3->inputSelect & 0x4)
        groups |= INSSetup::BaseGps1;
    if (com3->outputSelect & 0x1)
        groups |= INSSetup::NmeaPorts;
    return groups;
}

// Returns true when the caller must stop, which is when something is missing and the user did not
// answer Yes.
bool ToolsPanel::_CheckSetupComponents(uint64_t required, const QString& introduction)
{
    const auto facade = _Facade();
    const uint64_t received = facade ? facade->GetChanges() : 0;
    // Keeps the required bits that have not been received: required 7 with received 5 leaves 2, so
    // one group is named. Groups received but not required have no effect.
    const std::vector<std::string> names = INSSetup::GetParameterGroupNames(required & ~received);
    if (names.empty())
        return false;
    QString text = "<p>" + introduction + "</p><ul>";
    // The text is HTML, so a name containing < or & has to be escaped to show as written.
    for (const std::string& name : names)
        text += QStringLiteral("<li>%1</li>").arg(QString::fromStdString(name).toHtmlEscaped());
    text += "</ul>";
    nav_dialogs::Question q;
    q.title = tr("Missing setup components");
    q.text = text;
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    return nav_dialogs::Ask(q) != QMessageBox::Yes;
}

// Asks about missing groups, then opens a new setup wizard on the facade's current setup.
void ToolsPanel::_OpenSetupWizard()
{
    if (_CheckSetupComponents(kSetupWizardGroups | _ConfiguredGroups(),
                              tr("The following components have not been received yet from the POS device. These "
                                 "values will be set to their defaults in the wizard. Finishing or applying the wizard "
                                 "with these values may overwrite them on the POS device. Do you want to continue to "
                                 "the wizard anyway?")))
        return;
    // Fetched after the question, since the facade may change while the box is open.
    const auto facade = _Facade();
    std::shared_ptr<INSSetup> setup = facade ? facade->GetINSSetup() : nullptr;
    if (!setup) {
        ShowError(tr("The setup wizard cannot open: the POS is not connected."));
        return;
    }
    const INSSystem system = facade->GetApplanixGUI().insSystem;
    // The level is tested first so that the system text is not built for nothing.
    if (ToolsPanelLog().isInfoEnabled())
        ToolsPanelLog().info("About to launch setup wizard for system >>\n%s", system.ToText().c_str());
    // Runs before the wizard is created, so the wizard starts from a setup with this already
    // applied.
    setup->ApplyDefaultHeadingThreshold();
    // Replaces, and so destroys, any earlier setup wizard. It is given the panel's own NTRIP
    // dialog, not a second one.
    setupWizard = std::make_unique<ApplanixSetupWizard>(system, setup, facade, ntripDialog);
    setupWizard->show();
    connect(setupWizard.get(), &QDialog::accepted, this, &ToolsPanel::_OnApplanixSetupWizardAccepted);
    // The lambda holds the facade weakly, so this connection does not keep it alive by itself.
    std::weak_ptr<SelectedBathyVeduru> weak = facade;
    connect(setupWizard.get(), &ApplanixSetupWizard::Applying, this, [weak] {
        if (auto f = weak.lock())
            f->ClearChanges();
    });
}

// Like the setup wizard's check, but with its own fixed groups and nothing added for COM3.
void ToolsPanel::_OpenAlignmentWizard()
{
    if (_CheckSetupComponents(kAlignmentWizardGroups,
                              tr("The following components have not been received yet from the POS device. "
                                 "Cancelling the heading alignment wizard may overwrite them on the POS device. Do "
                                 "you want to continue to the wizard anyway?")))
        return;
    const auto facade = _Facade();
    _LaunchAlignmentWizard(facade ? facade->GetINSSetup() : nullptr);
}

// Used by the alignment button and after the setup wizard. The setup is a parameter because the
// second caller passes the one the wizard worked on.
void ToolsPanel::_LaunchAlignmentWizard(std::shared_ptr<INSSetup> setup)
{
    // A wizard already open is shown again and the given setup is not used, so two alignments
    // never run side by side from here.
    if (_ShowOpenAlignmentWizard())
        return;
    const auto facade = _Facade();
    if (!setup || !facade) {
        ShowError(tr("The heading alignment wizard cannot open: the POS is not connected."));
        return;
    }
    auto* monitor = new ConvergenceMonitor(setup->GetHeadingThreshold(), 0.1, 30.0);
    const INSSetup::Vector3 baseline = setup->GetGamsBaselineVector();
    auto* manager = new ApplanixAliCaliMan(OffsetsVector{baseline[0], baseline[1], baseline[2]},
                                           double(setup->GetGAMSInstallationParams().antennaSeparation), monitor);
    // The manager has to be connected before a wizard is built on it. On failure it still belongs
    // to this method and is deleted; on success _CreateAlignmentWizard takes it over.
    if (!facade->ConnectAlignment(manager)) {
        ShowError(tr("Failed to launch heading alignment wizard because POS is not properly set up"));
        delete manager;
        return;
    }
    _CreateAlignmentWizard(manager);
}

// Goes on to the heading alignment unless the setup uses a custom secondary antenna point.
void ToolsPanel::_OnApplanixSetupWizardAccepted()
{
    if (!setupWizard)
        return;
    std::shared_ptr<INSSetup> setup = setupWizard->GetINSSetup();
    if (setup && !setup->IsCustomSecondaryAntennaPoint())
        _LaunchAlignmentWizard(setup);
}

// Builds a fresh dialog each time, so it starts with the current facade, and drops the previous
// one. It opens without a facade too and is then given null.
void ToolsPanel::_OpenTss1Dialog()
{
    const auto facade = _Facade();
    delete tss1Dialog;
    tss1Dialog = new Tss1SetupDialog(
        facade ? std::shared_ptr<IINSVeduru>(facade, static_cast<IINSVeduru*>(facade.get())) : nullptr, this);
    tss1Dialog->show();
}

void ToolsPanel::OnINSConnectionChanged(INSConnectionInfo info)
{
    // This also switches the NTRIP button, which is in the group, by firmware alone. The stricter
    // check has to come second, or the button would be enabled before the NTRIP client is
    // initialised.
    SetButtonsEnabled(ui->applanixGroup, info.firmwareSupported);
    _CheckNtripClientEnabled();
}

// The facade is tested first, so with none the other conditions are not evaluated and the button
// is disabled.
void ToolsPanel::_CheckNtripClientEnabled()
{
    const auto facade = _Facade();
    const bool enabled =
        facade && facade->GetConnectionInfo().firmwareSupported && facade->GetNtripSettings().clientInitialized;
    ui->ntripClientButton->setEnabled(enabled);
}

void ToolsPanel::_OnNTRIPChanged(NTRIPHint hint)
{
    // The 1 is widened before the shift, as shifting a 32-bit int by 32 is undefined.
    if (hint.bits & (uint64_t(1) << 32))
        _CheckNtripClientEnabled();
}

// Raises up to two prompts, one after the other, and only while the status bar is shown. The local
// shared pointer keeps the facade alive while a box is open.
void ToolsPanel::OnApplanixGUIChanged(ApplanixGUI gui)
{
    const auto facade = _Facade();
    if (!facade)
        return;
    // The flags are set before a box shows: a change arriving while it is open asks nothing.
    if (gui.rtkNmeaNotice && !gui.rtkNmeaNotice->IsNotified() && facade->GetConnectionInfo().statusBarShown) {
        // This flag belongs to the notice, so a new notice can ask again; the PPS flag below
        // belongs to the panel.
        gui.rtkNmeaNotice->Notify();
        nav_dialogs::Question q;
        q.parent = window();
        q.title = tr("NMEA not configured");
        // With integrated control the panel offers to change the settings itself. Otherwise it
        // only informs the user, and the answer is ignored.
        if (facade->GetConnectionInfo().integratedControl) {
            q.text = tr("NMEA output settings have not been configured correctly. Would you like to configure them "
                        "now?");
            q.buttons = QMessageBox::Yes | QMessageBox::No;
            if (nav_dialogs::Ask(q) == QMessageBox::Yes)
                ShowOperationProgress(facade->ConfigureDefaultNmeaSettings(), {}, 2000);
        } else {
            q.icon = QMessageBox::Information;
            q.text = tr("NMEA output settings on the COM2 and/or COM4 port have not been configured correctly. "
                        "Please rectify that using the MV POSView software.");
            nav_dialogs::Ask(q);
        }
    }
    if (gui.eventInputChanged && !ppsPromptShown && facade->GetConnectionInfo().statusBarShown) {
        // Set whatever the answer will be, so a No is not followed by the same question at the
        // next change.
        ppsPromptShown = true;
        nav_dialogs::Question q;
        q.parent = window();
        q.title = tr("PPS output not configured");
        if (facade->GetConnectionInfo().integratedControl) {
            q.text = tr("PPS output settings have not been configured correctly. Would you like to configure them "
                        "now?");
            q.buttons = QMessageBox::Yes | QMessageBox::No;
            // Anything but Yes, closing the box included, leaves the POS settings as they are.
            if (nav_dialogs::Ask(q) == QMessageBox::Yes)
                ShowOperationProgress(facade->ConfigureDefaultPPSOutputSettings(), {}, 2000);
        } else {
            q.icon = QMessageBox::Information;
            q.text = tr("PPS output settings have not been configured correctly. Please rectify that using the MV "
                        "POSView software.");
            nav_dialogs::Ask(q);
        }
    }
}

// Joins the parts into one message: the help on a new line, the details after a blank line, and
// either left out when empty. The second argument is not used.
void ToolsPanel::_OnEnsureRtkViaEthernetFailed(QString longError, QString, QString help, QString details)
{
    QString text = tr("NTRIP was not connected: Setting RTK via Ethernet failed.\n") + longError;
    if (!help.isEmpty())
        text += "\n" + help;
    if (!details.isEmpty())
        text += "\n\nDetails:\n" + details;
    nav_dialogs::Question q;
    q.icon = QMessageBox::Warning;
    q.title = tr("RTK via Ethernet Failed");
    q.text = text;
    q.buttons = QMessageBox::Ok;
    q.defaultButton = QMessageBox::Ok;
    nav_dialogs::Ask(q);
}

// ---- the NTRIP client dialog and the heading alignment wizard ----

void ToolsPanel::_CreateNtripClientDialog()
{
    const auto bathy = _Facade();
    // Dropped before the facade is tested, so that without one no dialog for the old facade
    // remains.
    ntripDialog.reset();
    if (!bathy)
        return;
    // The shared pointer owns the dialog, because the setup wizard is given it as well. A holder
    // elsewhere can thus keep it alive after the panel replaces it.
    ntripDialog = std::make_shared<NtripClientDialog>(
        std::shared_ptr<NTRIPVeduru>(bathy, static_cast<NTRIPVeduru*>(bathy.get())), nullptr);
    // Each new dialog needs its own connection, since the earlier one went with the old dialog.
    connect(ntripDialog.get(), &NtripClientDialog::EnsureRtkViaEthernetFailed, this,
            &ToolsPanel::_OnEnsureRtkViaEthernetFailed);
}

// Without a facade there is no dialog, and the click does nothing.
void ToolsPanel::_OpenNtripClientDialog()
{
    if (ntripDialog)
        ntripDialog->open();
}

// Returns true when an open wizard was brought up. One that is already closing counts as gone, so
// a new one may be made.
bool ToolsPanel::_ShowOpenAlignmentWizard()
{
    if (!alignmentWizard || alignmentWizard->IsClosing())
        return false;
    alignmentWizard->show();
    return true;
}

// Takes ownership of manager and passes it to the wizard.
void ToolsPanel::_CreateAlignmentWizard(AliCaliMan* manager)
{
    // Whatever is left here is a wizard on its way out; it is removed before its pointer is
    // overwritten.
    delete alignmentWizard.data();
    alignmentWizard = new ApplanixAliCaliWizard(std::unique_ptr<AliCaliMan>(manager), this);
    alignmentWizard->show();
}

}  // namespace zelk_gui_facade

#include "moc_ToolsPanel.cpp"
