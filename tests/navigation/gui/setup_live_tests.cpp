// The INS setup wizard bound to a selected-sonar forwarder over a bathymetric sub-facade on
// kestro, with the python POS MV on 127.0.0.2: its display port reports a complete set-up, its
// control port logs every frame. Finish sends the edits; a saved settings file loads back into
// the POS and the form.

#include "ScriptedSelected.h"
#include "facade/live/BathyFixture.h"
#include "navigation/PosRig.h"

#include "CustomControls/OffsetsEdit.h"
#include "Dialogs/OperationProgressDialog.h"
#include "facade/SelectedBathyVeduru.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/gui/ApplanixConfigImportExportWidget.h"
#include "navigation/gui/ApplanixSetupWizard.h"
#include "navigation/gui/ToolsPanel.h"
#include "services/SettingsKeys.h"

#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace zelk_gui_facade;

namespace {

class WizardOnPos : public BathyOnKestro {
protected:
    void TearDown() override
    {
        wizard.reset();
        if (selected)
            selected->SetVeduru(nullptr);
        ScriptedSelected::DrainEvents();
        BathyOnKestro::TearDown();
        WritePositionProviderSettings({});
    }
    // The POS reports itself under integrated control, then its whole set-up.
    // A panel given here is bound before the sonar is selected (it hears the selection's burst).
    void ConnectPos(const char* setupCommand = "setup",
                    uint64_t needed = 0x223 | INSSetup::BaseGps1 | INSSetup::NmeaPorts | INSSetup::BinaryPorts,
                    ToolsPanel* panel = nullptr)
    {
        WritePositionProviderSettings({QStringLiteral("POS MV"), QHostAddress("127.0.0.2").toIPv4Address()});
        ASSERT_TRUE(control.Started());
        ASSERT_TRUE(ports.Started());
        ConnectSingle();
        selected = std::make_shared<SelectedBathyVeduru>();
        if (panel)
            panel->SetVeduru(selected);
        selected->SetVeduru(veduru);
        for (int i = 0; i < 20 && !selected->GetConnectionInfo().integratedControl; ++i) {
            ports.Command("display", "display");
            WaitUntil([&] { return selected->GetConnectionInfo().integratedControl; }, 500);
        }
        ASSERT_TRUE(selected->GetConnectionInfo().integratedControl);
        for (int i = 0; i < 20 && (selected->GetChanges() & needed) != needed; ++i) {
            ports.Command(setupCommand, "setup");
            WaitUntil([&] { return (selected->GetChanges() & needed) == needed; }, 500);
        }
        ASSERT_EQ(selected->GetChanges() & needed, needed);
    }
    ApplanixSetupWizard& Open()
    {
        wizard = std::make_unique<ApplanixSetupWizard>(selected->GetApplanixGUI().insSystem, selected->GetINSSetup(),
                                                       selected, std::weak_ptr<NtripClientDialog>());
        wizard->show();
        return *wizard;
    }
    OffsetsEdit* Editor(const char* name) { return wizard->findChild<OffsetsEdit*>(QString::fromLatin1(name)); }
    void SetOffsets(const char* name, double x, double y, double z)
    {
        OffsetsEditConfig c = Editor(name)->GetOffsets();
        c.x = x;
        c.y = y;
        c.z = z;
        Editor(name)->SetOffsets(c);
    }
    std::vector<int> IdsFrom(size_t from)
    {
        std::vector<int> ids;
        const auto& all = control.All();
        for (size_t i = from; i < all.size(); ++i)
            ids.push_back(all[i].first);
        return ids;
    }

    ScriptedDialogs dialogs;
    ControlPort control{{}, QStringLiteral("127.0.0.2"), 60};
    PortsSim ports{{"--host", "127.0.0.2"}};
    std::shared_ptr<SelectedBathyVeduru> selected;
    std::unique_ptr<ApplanixSetupWizard> wizard;
};

}  // namespace

TEST_F(WizardOnPos, FinishSendsTheEditsAndClosesOnceThePosTookThem)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPos());
    Open();
    EXPECT_EQ(wizard->GetINSSetup()->GetImuLeverArm(), (INSSetup::Vector3{0.25, -0.5, 1.0}));
    wizard->findChild<QComboBox*>("systemComboBox")->setCurrentIndex(1);  // Custom
    SetOffsets("imuLeverArmEdit", 1.5, -0.75, -2.25);
    QSignalSpy applying(wizard.get(), &ApplanixSetupWizard::Applying);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    const size_t before = control.All().size();
    wizard->accept();
    EXPECT_TRUE(wizard->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return accepted.count() == 1; }, 30000)) << control.All().size() - before;
    EXPECT_EQ(applying.count(), 1);
    const auto& all = control.All();
    QByteArray general;
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].first == 20)
            general = all[i].second;
    ASSERT_EQ(general.size(), 92);
    float lever[3];
    std::memcpy(lever, general.constData() + 13, sizeof lever);
    EXPECT_EQ(lever[0], 1.5f);
    EXPECT_EQ(lever[1], -0.75f);
    EXPECT_EQ(lever[2], -2.25f);
}

// A fixed antenna type reaches the POS with its exact phase-centre height: message 20's primary
// GNSS lever arm, with measure point and antenna bottom at zero, is the height below the reference.
TEST_F(WizardOnPos, AFixedAntennaReachesThePosWithItsExactHeight)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPos());
    Open();
    auto* antenna = wizard->findChild<QComboBox*>("antennaComboBox");
    antenna->setCurrentIndex(antenna->findData(4));
    ASSERT_EQ(antenna->currentText(), "Trimble GA830 (88mm)");
    SetOffsets("measurePointEdit", 0.0, 0.0, 0.0);
    SetOffsets("antennaBottomEdit", 0.0, 0.0, 0.0);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    const size_t before = control.All().size();
    wizard->accept();
    ASSERT_TRUE(WaitUntil([&] { return accepted.count() == 1; }, 30000)) << control.All().size() - before;
    const auto& all = control.All();
    QByteArray general;
    for (size_t i = before; i < all.size(); ++i)
        if (all[i].first == 20)
            general = all[i].second;
    ASSERT_EQ(general.size(), 92);
    float primary[3];
    std::memcpy(primary, general.constData() + 25, sizeof primary);
    EXPECT_EQ(primary[0], 0.0f);
    EXPECT_EQ(primary[1], 0.0f);
    EXPECT_EQ(primary[2], -0.0885f);
}

TEST_F(WizardOnPos, ASavedFileLoadsBackIntoThePosAndTheForm)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPos());
    QTemporaryDir dir;
    Open();
    dialogs.path = dir.filePath("a.nvm");
    wizard->button(QWizard::CustomButton2)->click();  // Save
    QFile saved(dialogs.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(QFile(dir.filePath("a.dat")).size(), 4096);
    std::vector<int> fileIds;
    std::vector<uint16_t> fileTransactions;
    for (int at = 0; at + 8 <= bytes.size();) {
        uint16_t id, count, transaction;
        std::memcpy(&id, bytes.constData() + at + 4, 2);
        std::memcpy(&count, bytes.constData() + at + 6, 2);
        std::memcpy(&transaction, bytes.constData() + at + 8, 2);
        fileIds.push_back(id);
        fileTransactions.push_back(transaction);
        at += count + 8;
    }
    ASSERT_EQ(fileIds.front(), 20);

    // An edit not applied: the reload after the load replaces it with what the file holds.
    const OffsetsEditConfig shown = Editor("imuLeverArmEdit")->GetOffsets();
    const int shownSystem = wizard->findChild<QComboBox*>("systemComboBox")->currentIndex();
    wizard->findChild<QComboBox*>("systemComboBox")->setCurrentIndex(1);
    SetOffsets("imuLeverArmEdit", 3.0, 3.0, -3.0);
    QSignalSpy finished(wizard->findChild<ApplanixConfigImportExportWidget*>(),
                        &ApplanixConfigImportExportWidget::LoadFinished);
    const size_t before = control.All().size();
    wizard->button(QWizard::CustomButton3)->click();  // Load
    std::vector<int> expected = {50};
    expected.insert(expected.end(), fileIds.begin(), fileIds.end());
    expected.insert(expected.end(), {54, 50, 90});
    // The load's frames begin with the standby before the file's first frame (frames of the link's
    // own set-up may still come in before them).
    size_t start = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const auto& all = control.All();
        for (start = before; start + 1 < all.size(); ++start)
            if (all[start].first == 50 && all[start + 1].first == fileIds.front())
                return IdsFrom(start).size() >= expected.size();
        return false;
    }, 30000));
    EXPECT_EQ(IdsFrom(start), expected);
    const auto& all = control.All();
    EXPECT_EQ(all[start].second[10], 1);                       // standby
    EXPECT_EQ(all[start + fileIds.size() + 2].second[10], 2);  // navigate
    uint16_t sent = 0;
    std::memcpy(&sent, all[start + 1].second.constData() + 8, 2);
    EXPECT_NE(sent, fileTransactions.front());  // renumbered
    // The progress dialog closes itself after its delay.
    ASSERT_TRUE(WaitUntil([&] { return finished.count() == 1; }, 30000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(wizard->findChild<QComboBox*>("systemComboBox")->currentIndex(), shownSystem);
    EXPECT_EQ(Editor("imuLeverArmEdit")->GetOffsets().x, shown.x);
    EXPECT_EQ(Editor("imuLeverArmEdit")->GetOffsets().z, shown.z);
}

// "Factory" answered Yes: the POS gets the restore, and once the progress dialog has closed the
// wizard holds a fresh copy of the POS's set-up.
TEST_F(WizardOnPos, FactoryRestoreReachesThePosAndReloads)
{
    ASSERT_NO_FATAL_FAILURE(ConnectPos());
    Open();
    const std::shared_ptr<INSSetup> first = wizard->GetINSSetup();
    const size_t before = control.All().size();
    dialogs.answer = QMessageBox::Yes;
    wizard->button(QWizard::HelpButton)->click();
    EXPECT_EQ(dialogs.Count("Confirm factory settings"), 1);
    ASSERT_TRUE(WaitUntil([&] {
        const auto& all = control.All();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].first == 54 && all[i].second.size() > 10 && all[i].second[10] == 3)
                return true;
        return false;
    }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return wizard->GetINSSetup() != first; }, 30000));
}

// The tools panel on the real facade: its POS buttons come on with integrated control, and a POS
// that has not reported its DGPS source control (message 41) makes the setup wizard ask first.
TEST_F(WizardOnPos, TheToolsPanelFollowsThePosAndAsksForTheMissingGroup)
{
    ToolsPanel panel;
    auto* setupButton = panel.findChild<QPushButton*>("setupWizardButton");
    EXPECT_FALSE(setupButton->isEnabled());
    ASSERT_NO_FATAL_FAILURE(ConnectPos("setup no41", 0x23 | INSSetup::ComPorts, &panel));
    EXPECT_TRUE(WaitUntil([&] { return setupButton->isEnabled(); }));
    EXPECT_EQ(selected->GetChanges() & INSSetup::Dgps, 0u);

    dialogs.answer = QMessageBox::No;
    setupButton->click();
    ASSERT_EQ(dialogs.Count("Missing setup components"), 1);
    EXPECT_TRUE(dialogs.asked.back().text.endsWith("<ul><li>DGPS parameters</li></ul>"))
        << dialogs.asked.back().text.toStdString();
    EXPECT_EQ(panel.SetupWizard(), nullptr);
    dialogs.answer = QMessageBox::Yes;
    setupButton->click();
    ASSERT_NE(panel.SetupWizard(), nullptr);
    EXPECT_TRUE(panel.SetupWizard()->isVisible());
    // The wizard edits a copy of the POS's set-up.
    EXPECT_EQ(panel.SetupWizard()->GetINSSetup()->GetImuLeverArm(), (INSSetup::Vector3{0.25, -0.5, 1.0}));
    EXPECT_NE(panel.SetupWizard()->GetINSSetup(), selected->GetINSSetup());
}
