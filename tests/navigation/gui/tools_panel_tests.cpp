// The INS tools panel on a scripted selected-sonar forwarder: the buttons follow the INS
// connection, the missing-groups question, the one-time NMEA and PPS prompts, the RTK failure box
// and the tools the buttons open.

#include "ScriptedSelected.h"

#include "Dialogs/OperationProgressDialog.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/gui/ApplanixAliCaliWizard.h"
#include "navigation/gui/ApplanixSetupWizard.h"
#include "navigation/gui/NtripClientDialog.h"
#include "navigation/gui/ToolsPanel.h"

#include <QErrorMessage>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

class Tools : public ::testing::Test {
protected:
    void SetUp() override
    {
        facade = std::make_shared<ScriptedSelected>();
        facade->info.firmwareSupported = true;
        facade->info.integratedControl = true;
        facade->info.statusBarShown = true;
        facade->ntrip.clientInitialized = true;
        panel = std::make_unique<ToolsPanel>();
        panel->SetVeduru(facade);
        Connection();
    }
    void TearDown() override
    {
        panel.reset();
        ScriptedSelected::DrainEvents();
    }
    void Connection() { emit facade->INSChanged(INSHint(INSHint::ConnectionChanged)); }
    void Gui() { emit facade->ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged)); }
    QPushButton* Button(const char* name) { return panel->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString ErrorText()
    {
        auto* edit = panel->ErrorMessage()->findChild<QTextEdit*>();
        return panel->ErrorMessage()->isVisible() && edit ? edit->toPlainText() : QString();
    }

    ScriptedDialogs dialogs;
    std::shared_ptr<ScriptedSelected> facade;
    std::unique_ptr<ToolsPanel> panel;
};

}  // namespace

TEST_F(Tools, TheButtonsFollowTheInsConnection)
{
    const char* applanix[] = {"setupWizardButton", "alignmentWizardButton", "skyPlotButton", "systemStatusButton",
                              "ntripClientButton"};
    for (const char* b : applanix)
        EXPECT_TRUE(Button(b)->isEnabled()) << b;

    // The NTRIP client button also waits for the client; its readiness bit re-checks.
    facade->ntrip.clientInitialized = false;
    emit facade->NTRIPChanged(NTRIPHint(uint64_t(1) << 35));
    EXPECT_TRUE(Button("ntripClientButton")->isEnabled());
    emit facade->NTRIPChanged(NTRIPHint(uint64_t(1) << 32));
    EXPECT_FALSE(Button("ntripClientButton")->isEnabled());

    // No sonar selected: an all-false record.
    facade->info = INSConnectionInfo();
    facade->ntrip.clientInitialized = true;
    Connection();
    for (const char* b : applanix)
        EXPECT_FALSE(Button(b)->isEnabled()) << b;
    EXPECT_TRUE(Button("tss1Button")->isEnabled());

    ToolsPanel unbound;
    EXPECT_FALSE(unbound.findChild<QPushButton*>("setupWizardButton")->isEnabled());
    EXPECT_TRUE(unbound.findChild<QPushButton*>("tss1Button")->isEnabled());
}

// Groups not yet received: the question lists them in bit order; No opens nothing.
TEST_F(Tools, MissingGroupsAreListedBeforeTheWizardOpens)
{
    facade->received = ~uint64_t(INSSetup::GeneralInstallation | INSSetup::Dgps | INSSetup::AuxGnss);
    dialogs.answer = QMessageBox::No;
    Button("setupWizardButton")->click();
    ASSERT_EQ(dialogs.Count("Missing setup components"), 1);
    EXPECT_EQ(dialogs.asked[0].text,
              "<p>The following components have not been received yet from the POS device. These values will be set "
              "to their defaults in the wizard. Finishing or applying the wizard with these values may overwrite "
              "them on the POS device. Do you want to continue to the wizard anyway?</p>"
              "<ul><li>General installation parameters</li><li>DGPS parameters</li></ul>");
    EXPECT_EQ(panel->SetupWizard(), nullptr);

    // COM3 with an auxiliary GNSS input needs its group too.
    ApplanixDataDefinitions::COMPortParameters com3;
    com3.inputSelect = ApplanixDataDefinitions::COMPortParameters::InputAuxGnss;
    facade->setup->SetCOMPortParameters(3, com3);
    Button("setupWizardButton")->click();
    EXPECT_TRUE(dialogs.asked.back().text.endsWith(
        "<ul><li>General installation parameters</li><li>Aux GNSS parameters</li><li>DGPS parameters</li></ul>"));
    EXPECT_EQ(panel->SetupWizard(), nullptr);

    dialogs.answer = QMessageBox::Yes;
    Button("setupWizardButton")->click();
    ASSERT_NE(panel->SetupWizard(), nullptr);
    EXPECT_TRUE(panel->SetupWizard()->isVisible());

    // All received: no question.
    facade->received = ~uint64_t(0);
    const size_t asked = dialogs.asked.size();
    Button("setupWizardButton")->click();
    EXPECT_EQ(dialogs.asked.size(), asked);
}

// The wizard's Apply makes the facade wait for all groups again; a set-up without a custom
// baseline goes on to the heading alignment.
TEST_F(Tools, TheWizardClearsTheGroupsOnApplyAndLeadsToTheAlignment)
{
    Button("setupWizardButton")->click();
    ApplanixSetupWizard* wizard = panel->SetupWizard();
    ASSERT_NE(wizard, nullptr);
    wizard->button(QWizard::CustomButton1)->click();
    emit facade->operations.back()->Completed();
    EXPECT_EQ(facade->clears, 1);

    wizard->accept();
    emit facade->operations.back()->Completed();
    EXPECT_EQ(facade->clears, 2);
    // The facade refuses the alignment manager here.
    EXPECT_EQ(facade->alignmentConnections, 1);
    EXPECT_EQ(ErrorText(), "Failed to launch heading alignment wizard because POS is not properly set up");
}

// Without a POS set-up no wizard opens and the error box says why.
TEST_F(Tools, NoSetupNoWizard)
{
    facade->setup = nullptr;
    Button("setupWizardButton")->click();
    EXPECT_EQ(panel->SetupWizard(), nullptr);
    EXPECT_EQ(ErrorText(), "The setup wizard cannot open: the POS is not connected.");
    panel->ErrorMessage()->hide();
    Button("alignmentWizardButton")->click();
    EXPECT_EQ(facade->alignmentConnections, 0);
    EXPECT_EQ(ErrorText(), "The heading alignment wizard cannot open: the POS is not connected.");
}

// The NMEA prompt comes once per notifier and only once the POS has reported itself.
TEST_F(Tools, TheNmeaPromptComesOncePerNotifier)
{
    facade->gui.rtkNmeaNotice = std::make_shared<Notifier>();
    facade->info.statusBarShown = false;
    Gui();
    EXPECT_EQ(dialogs.Count("NMEA not configured"), 0);
    facade->info.statusBarShown = true;
    // A change arriving while the box is open asks nothing more.
    dialogs.onAsk = [this](const nav_dialogs::Question&) { Gui(); };
    Gui();
    dialogs.onAsk = nullptr;
    Gui();
    ASSERT_EQ(dialogs.Count("NMEA not configured"), 1);
    EXPECT_EQ(dialogs.asked.back().text,
              "NMEA output settings have not been configured correctly. Would you like to configure them now?");
    EXPECT_EQ(facade->nmeaConfigurations, 1);
    EXPECT_EQ(panel->findChildren<OperationProgressDialog*>().size(), 1);

    // A new notifier, the POS without integrated control: the operator is told to use POSView.
    facade->gui.rtkNmeaNotice = std::make_shared<Notifier>();
    facade->info.integratedControl = false;
    Gui();
    ASSERT_EQ(dialogs.Count("NMEA not configured"), 2);
    EXPECT_TRUE(dialogs.asked.back().text.endsWith("Please rectify that using the MV POSView software."));
    EXPECT_EQ(facade->nmeaConfigurations, 1);
}

TEST_F(Tools, ThePpsPromptComesOncePerPanel)
{
    facade->gui.eventInputChanged = true;
    facade->info.statusBarShown = false;
    Gui();
    EXPECT_EQ(dialogs.Count("PPS output not configured"), 0);
    facade->info.statusBarShown = true;
    dialogs.answer = QMessageBox::No;
    Gui();
    Gui();
    ASSERT_EQ(dialogs.Count("PPS output not configured"), 1);
    EXPECT_EQ(dialogs.asked.back().text,
              "PPS output settings have not been configured correctly. Would you like to configure them now?");
    EXPECT_EQ(facade->ppsConfigurations, 0);

    ToolsPanel second;
    second.SetVeduru(facade);
    dialogs.answer = QMessageBox::Yes;
    Gui();
    EXPECT_EQ(dialogs.Count("PPS output not configured"), 2);
    EXPECT_EQ(facade->ppsConfigurations, 1);
}

TEST_F(Tools, TheRtkFailureBoxShowsTheLongTextHelpAndDetails)
{
    const struct {
        const char* help;
        const char* details;
        const char* text;
    } cases[] = {
        {"", "", "NTRIP was not connected: Setting RTK via Ethernet failed.\nThe POS did not answer."},
        {"Check the cable.", "",
         "NTRIP was not connected: Setting RTK via Ethernet failed.\nThe POS did not answer.\nCheck the cable."},
        {"Check the cable.", "[IP number]",
         "NTRIP was not connected: Setting RTK via Ethernet failed.\nThe POS did not answer.\nCheck the cable."
         "\n\nDetails:\n[IP number]"},
    };
    for (const auto& c : cases) {
        QMetaObject::invokeMethod(panel.get(), "_OnEnsureRtkViaEthernetFailed",
                                  Q_ARG(QString, "The POS did not answer."),
                                  Q_ARG(QString, "short"), Q_ARG(QString, c.help), Q_ARG(QString, c.details));
        ASSERT_FALSE(dialogs.asked.empty());
        EXPECT_EQ(dialogs.asked.back().title, "RTK via Ethernet Failed");
        EXPECT_EQ(dialogs.asked.back().text, c.text);
        EXPECT_EQ(dialogs.asked.back().defaultButton, QMessageBox::Ok);
    }
}

// The status, sky plot and TSS1 buttons open their dialogs; TSS1 replaces its dialog each time.
TEST_F(Tools, TheButtonsOpenTheirDialogs)
{
    // The dialogs have no meta object of their own: found by name.
    auto* status = panel->findChild<QDialog*>("ApplanixFaultDetectionDialog");
    auto* sky = panel->findChild<QDialog*>("SkyPlotDialog");
    ASSERT_TRUE(status && sky);
    Button("systemStatusButton")->click();
    EXPECT_TRUE(status->isVisible());
    Button("skyPlotButton")->click();
    EXPECT_TRUE(sky->isVisible());
    Button("tss1Button")->click();
    Button("tss1Button")->click();
    ASSERT_EQ(panel->findChildren<QDialog*>("Tss1SetupDialog").size(), 1);
    EXPECT_TRUE(panel->findChild<QDialog*>("Tss1SetupDialog")->isVisible());
}

// "Alignment Wizard" while one is open shows that window again: no second manager.
TEST_F(Tools, AnOpenAlignmentWizardIsShownAgain)
{
    facade->alignmentAccepted = true;
    Button("alignmentWizardButton")->click();
    ApplanixAliCaliWizard* first = panel->AlignmentWizard();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(facade->alignmentConnections, 1);
    first->hide();
    Button("alignmentWizardButton")->click();
    EXPECT_EQ(panel->AlignmentWizard(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(facade->alignmentConnections, 1);
}

// The panel's NTRIP client dialog: its button opens it, the setup wizard's "NTRIP Client" opens
// the same one, and its RTK failure reaches the panel's box.
TEST_F(Tools, TheNtripClientDialogIsThePanels)
{
    NtripClientDialog* dialog = panel->NtripDialog();
    ASSERT_NE(dialog, nullptr);
    Button("ntripClientButton")->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();

    Button("setupWizardButton")->click();
    ASSERT_NE(panel->SetupWizard(), nullptr);
    panel->SetupWizard()->findChild<QPushButton*>("ntripClientButton")->click();
    EXPECT_TRUE(dialog->isVisible());

    emit dialog->EnsureRtkViaEthernetFailed("The POS did not answer.", "short", "", "");
    EXPECT_EQ(dialogs.Count("RTK via Ethernet Failed"), 1);
}
