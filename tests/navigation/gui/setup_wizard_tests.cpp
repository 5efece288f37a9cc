// The INS setup wizard on a scripted selected-sonar forwarder: what its form writes into the
// set-up (a table of inputs against message bytes), apply, finish and factory restore, the
// Down-sign question and the correction server address.

#include "ScriptedSelected.h"

#include "CustomControls/OffsetsEdit.h"
#include "Dialogs/OperationProgressDialog.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/gui/ApplanixConfigImportExportWidget.h"
#include "navigation/gui/ApplanixSetupWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zelk_gui_facade;
using namespace ApplanixDataDefinitions;

namespace {

template <class M>
const uint8_t* Bytes(const M& m)
{
    return RecordData(m);
}

template <class T, class M>
T At(const M& m, int offset)
{
    T v{};
    std::memcpy(&v, Bytes(m) + offset, sizeof(T));
    return v;
}

// A POS set-up with COM3 and COM7 entries and a base GNSS 1 set-up whose fields are not the
// defaults, so that a field the wizard must keep shows when it is overwritten.
std::shared_ptr<INSSetup> PosSetup()
{
    auto s = std::make_shared<INSSetup>();
    COMPortParameters com;
    com.baudRate = 5;
    com.parity = 1;
    com.dataStopBits = 2;
    s->SetCOMPortParameters(3, com);
    s->SetCOMPortParameters(7, com);
    BaseGPS1Setup b;
    uint8_t* p = RecordData(b);
    std::memcpy(p + 15, "5551234", 7);
    p[47] = 4;
    const uint16_t timeout = 60;
    std::memcpy(p + 240, &timeout, 2);
    b.address[0] = 10;
    b.address[1] = 0;
    b.address[2] = 0;
    b.address[3] = 5;
    b.port = 2101;
    s->SetBaseGPS1Setup(b);
    return s;
}

class Wizard : public ::testing::Test {
public:
    void SetUp() override { facade = std::make_shared<ScriptedSelected>(); }
    void TearDown() override
    {
        wizard.reset();
        ScriptedSelected::DrainEvents();
    }
    ApplanixSetupWizard& Open(std::shared_ptr<INSSetup> setup = PosSetup(), const INSSystem& system = {})
    {
        wizard = std::make_unique<ApplanixSetupWizard>(system, setup, facade, std::weak_ptr<NtripClientDialog>());
        wizard->show();
        return *wizard;
    }
    // Shows page `id` (0 to 3), so that visibility tells what the rules show.
    void GoTo(int id)
    {
        wizard->restart();
        while (wizard->currentId() < id)
            wizard->next();
    }
    template <class W>
    W* Find(const char* name)
    {
        W* w = wizard->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // "Save" with the file dialog cancelled: the form goes into the wizard's set-up all the same.
    INSSetup Written()
    {
        dialogs.path.clear();
        wizard->button(QWizard::CustomButton2)->click();
        return *wizard->GetINSSetup();
    }
    OffsetsEditConfig Offsets(const char* name) { return Find<OffsetsEdit>(name)->GetOffsets(); }
    void SetOffsets(const char* name, double x, double y, double z)
    {
        OffsetsEditConfig c = Offsets(name);
        c.x = x;
        c.y = y;
        c.z = z;
        Find<OffsetsEdit>(name)->SetOffsets(c);
    }

    ScriptedDialogs dialogs;
    std::shared_ptr<ScriptedSelected> facade;
    std::unique_ptr<ApplanixSetupWizard> wizard;
};

}  // namespace

// Form inputs against the bytes the write-back puts into the set-up's messages.
TEST_F(Wizard, TheFormIsWrittenIntoTheMessageBytes)
{
    struct Case {
        const char* what;
        std::function<void(Wizard&)> edit;  // the fixture, for its finders
        std::function<void(const INSSetup&)> check;
    };
    const Case cases[] = {
        {"modem command",
         [](Wizard& t) {
             t.Find<QRadioButton>("rtkInput1")->click();  // COM Port
             t.Find<QRadioButton>("line1")->click();      // Modem
             t.Find<QRadioButton>("mode2")->click();      // Command
             t.Find<QLineEdit>("commandLineEdit")->setText("AT&F");
         },
         [](const INSSetup& s) {
             const BaseGPS1Setup b = s.GetBaseGPS1Setup();
             EXPECT_EQ(Bytes(b)[12], 1);
             EXPECT_EQ(Bytes(b)[13], 2);
             EXPECT_EQ(Bytes(b)[14], 3);
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Bytes(b) + 48), 64),
                       QByteArray("AT&F").leftJustified(64, '\0'));
             // Phone number, redials and time-out stay as they were.
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Bytes(b) + 15)), QByteArray("5551234"));
             EXPECT_EQ(Bytes(b)[47], 4);
             EXPECT_EQ((At<uint16_t>(b, 240)), 60);
             EXPECT_EQ(Bytes(b)[244], 0);
             EXPECT_EQ(s.GetCOMPortParameters(3)->inputSelect, 4);
         }},
        {"modem manual hang-up",
         [](Wizard& t) {
             t.Find<QRadioButton>("rtkInput1")->click();
             t.Find<QRadioButton>("line1")->click();
             t.Find<QRadioButton>("mode1")->click();
             t.Find<QRadioButton>("action1")->click();
             t.Find<QLineEdit>("phoneLineEdit")->setText("0123456789012345678901234567890123");
             t.Find<QSpinBox>("redialSpinBox")->setValue(127);
             t.Find<QSpinBox>("timeoutSpinBox")->setValue(255);
         },
         [](const INSSetup& s) {
             const BaseGPS1Setup b = s.GetBaseGPS1Setup();
             EXPECT_EQ(Bytes(b)[13], 1);
             EXPECT_EQ(Bytes(b)[14], 2);
             // 31 characters and the terminating zero.
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Bytes(b) + 15), 32),
                       QByteArray("0123456789012345678901234567890") + '\0');
             EXPECT_EQ(Bytes(b)[47], 127);
             EXPECT_EQ((At<uint16_t>(b, 240)), 255);
         }},
        {"Ethernet with a usable server",
         [](Wizard& t) {
             t.facade->ntrip.rtkServerIp = "10.0.0.9";
             t.facade->ntrip.rtkServerPort = 2102;
             t.facade->ntrip.inputType = 5;
             t.Find<QRadioButton>("rtkInput2")->click();
         },
         [](const INSSetup& s) {
             const BaseGPS1Setup b = s.GetBaseGPS1Setup();
             EXPECT_EQ((At<uint16_t>(b, 10)), 5);
             EXPECT_EQ(Bytes(b)[244], 1);
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Bytes(b) + 245), 4), QByteArray("\x0a\x00\x00\x09", 4));
             EXPECT_EQ((At<uint16_t>(b, 249)), 2102);
             EXPECT_EQ(s.GetCOMPortParameters(7)->inputSelect, 4);
             EXPECT_EQ(s.GetCOMPortParameters(3)->inputSelect, 0);
         }},
        {"Ethernet with leading zeros: decimal",
         [](Wizard& t) {
             t.facade->ntrip.rtkServerIp = "010.000.000.011";
             t.facade->ntrip.rtkServerPort = 2103;
             t.Find<QRadioButton>("rtkInput2")->click();
         },
         [](const INSSetup& s) {
             const BaseGPS1Setup b = s.GetBaseGPS1Setup();
             EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Bytes(b) + 245), 4), QByteArray("\x0a\x00\x00\x0b", 4));
         }},
        {"COM3 odd, 7 bits, 2 stop bits",
         [](Wizard& t) {
             t.Find<QRadioButton>("nmeaOutput1")->click();
             t.Find<QRadioButton>("parity2")->click();
             t.Find<QRadioButton>("dataBits0")->click();
             t.Find<QRadioButton>("stopBits1")->click();
             t.Find<QComboBox>("baudRateComboBox")->setCurrentIndex(7);
         },
         [](const INSSetup& s) {
             const auto com3 = s.GetCOMPortParameters(3);
             EXPECT_EQ(com3->outputSelect, 1);
             EXPECT_EQ(com3->parity, 2);
             EXPECT_EQ(com3->dataStopBits, 1);
             EXPECT_EQ(com3->baudRate, 7);
             ASSERT_TRUE(s.GetCom3NmeaDefinition());
             EXPECT_EQ(s.GetCom3NmeaDefinition()->sentenceMask, 2u);  // "$xxGGA" alone by default
             EXPECT_EQ(s.GetCom3NmeaDefinition()->updateRate, 25);
         }},
        {"COM3 none, 8 bits, 1 stop bit",
         [](Wizard& t) {
             t.Find<QRadioButton>("auxInput1")->click();
             t.Find<QRadioButton>("parity0")->click();
             t.Find<QRadioButton>("dataBits1")->click();
             t.Find<QRadioButton>("stopBits0")->click();
         },
         [](const INSSetup& s) {
             const auto com3 = s.GetCOMPortParameters(3);
             EXPECT_EQ(com3->inputSelect, 1);
             EXPECT_EQ(com3->parity, 0);
             EXPECT_EQ(com3->dataStopBits, 2);
         }},
        {"DGPS custom satellite at 1545.5 MHz",
         [](Wizard& t) {
             t.Find<QComboBox>("marineStarComboBox")->setCurrentIndex(3);  // XP
             t.Find<QComboBox>("sbasComboBox")->setCurrentIndex(2);        // EGNOS
             t.Find<QRadioButton>("satelliteId1")->click();
             t.Find<QDoubleSpinBox>("frequencySpinBox")->setValue(1545.5);
             t.Find<QComboBox>("bitRateComboBox")->setCurrentIndex(1);
         },
         [](const INSSetup& s) {
             const IntegratedDGPSSourceControl d = s.GetIntegratedDGPSSourceControl();
             EXPECT_EQ(Bytes(d)[10], 5);
             EXPECT_EQ(Bytes(d)[16], 0);
             EXPECT_EQ((At<uint16_t>(d, 17)), 1200);
             EXPECT_EQ((At<double>(d, 19)), 1545500000.0);
             EXPECT_EQ(Bytes(d)[54], 9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        facade->ntrip = zelk_gui_facade::NtripSettings();
        Open();
        c.edit(*this);
        c.check(Written());
        wizard.reset();
    }
}

// The NMEA output loaded from the POS: the talker names the boxes; the mask goes back unchanged.
TEST_F(Wizard, TheNmeaDefinitionRoundTripsWithItsTalker)
{
    auto setup = PosSetup();
    COMPortParameters com3 = *setup->GetCOMPortParameters(3);
    com3.outputSelect = 1;
    setup->SetCOMPortParameters(3, com3);
    NMEAPortDefinition n;
    n.portNumber = 3;
    n.sentenceMask = (1u << 1) | (1u << 14) | (1u << 9);  // GGA, PPS and a hidden PRDID
    n.updateRate = 10;
    n.talker = 0;
    n.heaveSense = 1;
    setup->SetNmeaPortDefinition(3, n);
    Open(setup);
    QStringList shown;
    for (QCheckBox* box : Find<QGroupBox>("nmeaGroup")->findChildren<QCheckBox*>())
        if (!box->isHidden())
            shown << box->text();
    EXPECT_EQ(shown, QStringList({"$INGGA", "$INHDT", "$INZDA", "$INVTG", "$INPPS"}));
    EXPECT_EQ(Find<QLabel>("outputValueLabel")->text(), "NMEA");
    const auto written = Written().GetCom3NmeaDefinition();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->sentenceMask, n.sentenceMask);
    EXPECT_EQ(written->updateRate, 10);
    EXPECT_EQ(written->talker, 0);
    EXPECT_EQ(written->heaveSense, 1);
}

// An unusable correction server address (the default after a restart) keeps the stored one; an
// apply warns. The NTRIP announcement of one writes nothing either.
TEST_F(Wizard, AnUnusableServerAddressKeepsTheStoredOne)
{
    for (const char* address : {"0.0.0.0", "127.0.0.1", "255.255.255.255", "1.2.3", "192.168.1.256", ""}) {
        SCOPED_TRACE(address);
        facade->ntrip.rtkServerIp = address;
        facade->ntrip.rtkServerPort = 9999;
        dialogs.asked.clear();
        Open();
        Find<QRadioButton>("rtkInput2")->click();
        EXPECT_EQ((At<uint16_t>(Written().GetBaseGPS1Setup(), 249)), 2101);
        EXPECT_EQ(dialogs.Count("RTK via Ethernet"), 0);  // a save writes the stored address silently
        facade->updates.clear();
        wizard->button(QWizard::CustomButton1)->click();
        ASSERT_EQ(facade->updates.size(), 1u);
        const BaseGPS1Setup b = facade->updates[0].GetBaseGPS1Setup();
        EXPECT_EQ(Bytes(b)[244], 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Bytes(b) + 245), 4), QByteArray("\x0a\x00\x00\x05", 4));
        EXPECT_EQ((At<uint16_t>(b, 249)), 2101);
        EXPECT_EQ(dialogs.Count("RTK via Ethernet"), 1);
        QMetaObject::invokeMethod(wizard.get(), "_OnNTRIPChanged", Q_ARG(quint64, quint64(1) << 38));
        EXPECT_EQ((At<uint16_t>(wizard->GetINSSetup()->GetBaseGPS1Setup(), 249)), 2101);
        wizard.reset();
    }
    EXPECT_TRUE(ApplanixSetupWizard::IsUsableServerAddress("192.168.53.100"));
}

TEST_F(Wizard, FinishAppliesTheEditsAndClosesOnlyOnceThePosTookThem)
{
    Open();
    SetOffsets("imuLeverArmEdit", 1.25, -0.5, -2.0);
    QSignalSpy applying(wizard.get(), &ApplanixSetupWizard::Applying);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    wizard->accept();
    ASSERT_EQ(facade->updates.size(), 1u);
    EXPECT_EQ(facade->updates[0].GetImuLeverArm(), (INSSetup::Vector3{1.25, -0.5, -2.0}));
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(accepted.count(), 0);
    emit facade->operations[0]->Completed();
    EXPECT_EQ(applying.count(), 1);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(wizard->isVisible());
}

TEST_F(Wizard, ApplyTwiceGivesTwoOperationsAndTwoProgressDialogs)
{
    Open();
    QSignalSpy applying(wizard.get(), &ApplanixSetupWizard::Applying);
    wizard->button(QWizard::CustomButton1)->click();
    wizard->button(QWizard::CustomButton1)->click();
    ASSERT_EQ(facade->operations.size(), 2u);
    EXPECT_EQ(wizard->findChildren<OperationProgressDialog*>().size(), 2);
    emit facade->operations[0]->Completed();
    emit facade->operations[1]->Completed();
    EXPECT_EQ(applying.count(), 2);
    EXPECT_TRUE(wizard->isVisible());  // Apply keeps the wizard open
}

TEST_F(Wizard, FactoryRestoreRestartsTheNtripClientAndReloadsTheForm)
{
    Open();
    dialogs.answer = QMessageBox::No;
    wizard->button(QWizard::HelpButton)->click();
    EXPECT_EQ(facade->factoryRestores, 0);
    dialogs.answer = QMessageBox::Yes;
    wizard->button(QWizard::HelpButton)->click();
    EXPECT_EQ(dialogs.Count("Confirm factory settings"), 2);
    ASSERT_EQ(facade->factoryRestores, 1);
    // The POS now holds other settings; the form shows them once the progress dialog has ended.
    facade->setup->SetImuLeverArm({0.125, 0.25, -0.5});
    facade->setup->SetSystemSelection(2);
    emit facade->operations.back()->Completed();
    EXPECT_EQ(facade->ntripResets, 1);
    EXPECT_EQ(Offsets("imuLeverArmEdit").x, 0.0);
    auto dialogs_ = wizard->findChildren<OperationProgressDialog*>();
    ASSERT_EQ(dialogs_.size(), 1);
    dialogs_[0]->findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(Offsets("imuLeverArmEdit").x, 0.125);
    EXPECT_EQ(Offsets("imuLeverArmEdit").z, -0.5);
    EXPECT_EQ(wizard->GetINSSetup()->GetImuLeverArm()[1], 0.25);
}

// A positive Down value asks whether to flip its sign: already while the wizard is built from a
// set-up that holds one, and whenever one is typed.
TEST_F(Wizard, APositiveDownValueAsksForItsSign)
{
    auto setup = PosSetup();
    setup->SetPrimaryAntennaPosition({0, 0, 0}, {0.5, 0, 0.75}, 0.0f);
    dialogs.answer = QMessageBox::Yes;
    Open(setup);
    ASSERT_EQ(dialogs.Count("Correct Sign of Down Value?"), 1);
    EXPECT_TRUE(dialogs.asked[0].text.contains("This places the Sonar/IMU above the GNSS Antennas."));
    EXPECT_EQ(dialogs.asked[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(Offsets("antennaBottomEdit").z, -0.75);

    dialogs.answer = QMessageBox::No;
    SetOffsets("corEdit", 0, 0, 0.5);
    EXPECT_EQ(dialogs.Count("Correct Sign of Down Value?"), 2);
    EXPECT_TRUE(dialogs.asked.back().text.contains("above the Center of Rotation."));
    EXPECT_EQ(Offsets("corEdit").z, 0.5);
    // The IMU lever arm has no such check.
    SetOffsets("imuLeverArmEdit", 0, 0, 0.5);
    EXPECT_EQ(dialogs.Count("Correct Sign of Down Value?"), 2);
}

// The rules between the fields: the antenna height, the heading threshold default, COM3's one
// input, the Ethernet rows and the modem rows.
TEST_F(Wizard, TheFieldsFollowTheirChoices)
{
    auto setup = PosSetup();
    setup->SetSystemType(7);
    setup->SetAntennaType(1);
    setup->SetAntennaHeight(0.2f);
    Open(setup);
    auto* antenna = Find<QComboBox>("antennaComboBox");
    auto* height = Find<QDoubleSpinBox>("antennaHeightSpinBox");
    EXPECT_TRUE(height->isEnabled());
    EXPECT_NEAR(height->value(), 0.2, 1e-6);
    antenna->setCurrentIndex(antenna->findData(4));
    EXPECT_EQ(antenna->currentText(), "Trimble GA830 (88mm)");
    EXPECT_FALSE(height->isEnabled());
    // 0.0885 m shown to the tenth of a millimetre.
    EXPECT_EQ(height->text(), "0.0885 m");
    GoTo(1);
    EXPECT_FALSE(height->isEnabled());
    EXPECT_EQ(Find<QDoubleSpinBox>("headingThresholdSpinBox")->value(), 0.5);
    EXPECT_FALSE(Find<QDoubleSpinBox>("headingThresholdSpinBox")->isEnabled());

    GoTo(3);
    Find<QRadioButton>("auxInput1")->click();
    EXPECT_FALSE(Find<QRadioButton>("rtkInput1")->isEnabled());
    EXPECT_TRUE(Find<QGroupBox>("siuGroup")->isVisible());
    EXPECT_EQ(Find<QLabel>("inputValueLabel")->text(), "Auxiliary GNSS");

    Find<QRadioButton>("auxInput0")->click();
    Find<QRadioButton>("rtkInput2")->click();
    EXPECT_TRUE(Find<QPushButton>("ntripClientButton")->isVisible());
    EXPECT_FALSE(Find<QWidget>("line")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("modemGroup")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("quickConnectButton")->isVisible());

    Find<QRadioButton>("rtkInput1")->click();
    Find<QRadioButton>("line1")->click();
    Find<QRadioButton>("mode2")->click();
    EXPECT_TRUE(Find<QLineEdit>("commandLineEdit")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("phoneLineEdit")->isVisible());
}

// A fixed antenna type's height is applied as the type has it, whatever the box shows; a custom
// height is applied as shown, to the tenth of a millimetre.
TEST_F(Wizard, AntennaHeightsAreAppliedAsTheTypeHasThem)
{
    struct Case {
        int type;
        double typed;  // typed into the box while it is enabled (custom type only)
        double applied;
    } cases[] = {{2, 0, 0.066}, {3, 0, 0.058}, {4, 0, 0.0885}, {1, 0.1234, 0.1234}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto setup = PosSetup();
        setup->SetAntennaType(1);
        setup->SetAntennaHeight(0.2f);
        Open(setup);
        auto* antenna = Find<QComboBox>("antennaComboBox");
        antenna->setCurrentIndex(antenna->findData(c.type));
        if (c.type == 1)
            Find<QDoubleSpinBox>("antennaHeightSpinBox")->setValue(c.typed);
        const INSSetup written = Written();
        EXPECT_EQ(written.GetAntennaOffset()[2], -double(float(c.applied)));
        wizard.reset();
    }
}

// COM3's output reads what the port is set to output, with or without an NMEA definition.
TEST_F(Wizard, ComThreeOutputShowsWhatThePortOutputs)
{
    for (const uint16_t output : {uint16_t(COMPortParameters::OutputNmea), uint16_t(COMPortParameters::OutputNone)}) {
        SCOPED_TRACE(output);
        auto setup = PosSetup();
        COMPortParameters com3 = *setup->GetCOMPortParameters(3);
        com3.outputSelect = output;
        setup->SetCOMPortParameters(3, com3);
        ASSERT_FALSE(setup->GetCom3NmeaDefinition());
        Open(setup);
        EXPECT_EQ(Find<QLabel>("outputValueLabel")->text(), output == COMPortParameters::OutputNmea ? "NMEA" : "None");
        wizard.reset();
    }
}

// A set-up without COM3 and COM7 entries hides the correction and output groups.
TEST_F(Wizard, NoComPortEntriesHideTheirGroups)
{
    Open(std::make_shared<INSSetup>());
    GoTo(3);
    EXPECT_FALSE(Find<QGroupBox>("siuGroup")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("rtkGroup")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("nmeaGroup")->isVisible());
    EXPECT_TRUE(Written().GetCOMPortTable().empty());
}

// The antenna views are fed from a temporary copy: the wizard's own set-up keeps its values, and
// no apply-time warning shows.
TEST_F(Wizard, TheAntennaViewsLeaveTheSetupAlone)
{
    facade->ntrip.rtkServerIp = "0.0.0.0";
    Open();
    Find<QRadioButton>("rtkInput2")->click();
    SetOffsets("antennaBottomEdit", 1.0, 2.0, -3.0);
    const INSSetup::Vector3 before = wizard->GetINSSetup()->GetPrimaryGnssLeverArm();
    Find<QPushButton>("planViewButton")->click();
    Find<QPushButton>("profileViewButton")->click();
    EXPECT_EQ(wizard->GetINSSetup()->GetPrimaryGnssLeverArm(), before);
    EXPECT_EQ(wizard->GetINSSetup()->GetCOMPortParameters(7)->inputSelect, 0);
    EXPECT_EQ(dialogs.Count("RTK via Ethernet"), 0);
    int shown = 0;
    for (QDialog* d : wizard->findChildren<QDialog*>())
        shown += d->isVisible();
    EXPECT_EQ(shown, 2);
    wizard->reject();
    shown = 0;
    for (QDialog* d : wizard->findChildren<QDialog*>())
        shown += d->isVisible();
    EXPECT_EQ(shown, 0);
}
