// What the head holds after a connection, a preset and a refused mode, read back from kestro by
// a second command client; the range gates a forward-looking head is sent.

#include "CommandFixture.h"

#include "Engine/SonarCommunication.h"

#include "facade/live/HeadQuery.h"

#include <QList>

namespace {

// The numbers of a head command line after its word.
QList<double> Values(const QString& line) {
    QList<double> values;
    const QStringList words = line.section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 1; i < words.size(); ++i) values << words[i].toDouble();
    return values;
}

QStringList Starting(const QStringList& lines, const QString& word) {
    QStringList found;
    for (const QString& line : lines)
        if (line.section(QLatin1Char(' '), 0, 0) == word) found << line;
    return found;
}

using SetupOnKestro = ConnectedKestro;

// "default" resets the bottom-detection mix and the flyer filter; the stored values are sent
// after it, at connection and when a preset is applied.
TEST_F(SetupOnKestro, ConnectionAndPresetSendTheStoredMixAndFlyerFilterAfterDefault) {
    SettingsPtr sonar = OpenSonarSettings(SonarId(), true);
    sonar->setValue("Advanced/amp_phase", 55050);
    sonar->setValue("Advanced/group_size", 20);
    sonar->setValue("Advanced/colin_limit", 50);
    sonar->setValue("Advanced/intensity_limit", 8);
    sonar->sync();
    Connect();
    HeadQuery head;
    ASSERT_TRUE(head.Open("127.0.0.1"));
    const int defaultAt = sent.indexOf("default");
    ASSERT_GE(defaultAt, 0) << sent.join(" | ").toStdString();
    EXPECT_GT(sent.indexOf("set_mix 55050"), defaultAt) << sent.join(" | ").toStdString();
    EXPECT_GT(sent.indexOf("stat_threshold 20 50 8"), defaultAt) << sent.join(" | ").toStdString();
    EXPECT_EQ(head.Ask("set_mix").value(0), 55050.0);
    EXPECT_EQ(head.Ask("stat_threshold"), (QList<double>{20, 50, 8}));

    Sends([](SonarDataMachine* m) {
        m->SetBathyAmpPhase(58982);
        m->ChangeStatThreshold(20, 20, 8);
    });
    machine->CreatePredefined("Research");
    Sends([](SonarDataMachine* m) {
        m->SetBathyAmpPhase(50000);
        m->ChangeStatThreshold(20, 30, 8);
    });
    ASSERT_EQ(head.Ask("set_mix").value(0), 50000.0);
    const QStringList lines = Sends([](SonarDataMachine* m) { m->ApplyPredefined("Research"); });
    const int presetDefault = lines.indexOf("default");
    ASSERT_GE(presetDefault, 0) << lines.join(" | ").toStdString();
    EXPECT_GT(lines.indexOf("set_mix 58982"), presetDefault) << lines.join(" | ").toStdString();
    EXPECT_GT(lines.indexOf("stat_threshold 20 20 8"), presetDefault) << lines.join(" | ").toStdString();
    EXPECT_EQ(head.Ask("set_mix").value(0), 58982.0);
    EXPECT_EQ(head.Ask("stat_threshold"), (QList<double>{20, 20, 8}));
    EXPECT_EQ(Setup().amp_phase, 58982);
    EXPECT_EQ(Setup().colin_limit, 20);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

// kestro runs modes 0 to 4: Multidetect (7) is answered with mode 4. The mode before is sent
// again and the refusal is reported.
TEST_F(SetupOnKestro, ARefusedModeSendsTheModeBeforeAgainAndSaysSo) {
    Connect();
    HeadQuery head;
    ASSERT_TRUE(head.Open("127.0.0.1"));
    ASSERT_EQ(head.Ask("set_mode").value(0), 1.0);
    errors.clear();
    int refusals = 0;
    QObject::connect(machine.get(), &SonarDataMachine::OperationRefused, &context, [&](QString) { ++refusals; });
    // "set_mode" goes out through the link's long-wait path, which raises no SendingCommand.
    Sends([](SonarDataMachine* m) { m->ChangeOperation(7); });
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(Setup().mode, 1);
    EXPECT_EQ(head.Ask("set_mode").value(0), 1.0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("refused operating mode 7")) << errors[0].toStdString();

    // A mode the head takes is kept, and nothing is reported.
    errors.clear();
    Sends([](SonarDataMachine* m) { m->ChangeOperation(2); });
    EXPECT_EQ(head.Ask("set_mode").value(0), 2.0);
    EXPECT_EQ(Setup().mode, 2);
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

// Rates from 1 Hz are sent as chosen and the head's answer is stored (kestro's slowest period
// at its sample rate is 1.2 Hz).
TEST_F(SetupOnKestro, RatesFromOneHertzAreSentAsChosen) {
    Connect();
    HeadQuery head;
    ASSERT_TRUE(head.Open("127.0.0.1"));
    for (const float rate : {1.0f, 1.5f, 2.5f}) {
        const QStringList lines = Sends([rate](SonarDataMachine* m) { m->ChangePingRate(rate); });
        EXPECT_EQ(lines, QStringList{"set_rate " + SonarCommunication::FormatValue(rate)}) << rate;
        const double held = head.Ask("set_rate").value(0);
        EXPECT_EQ(held, rate < 1.2f ? 1.2 : double(rate)) << rate;
        EXPECT_FLOAT_EQ(State()->GetPingRate(), float(held)) << rate;
    }
}

// A forward-looking head stored with depth gating (the factory's gate mode): every range it is
// sent carries a depth gate that spans the range window.
class FWDRangesOnKestro : public ConnectedKestro {
public:
    QString PartNumber() const override { return QStringLiteral("62801-1-b"); }

protected:
    void SetUp() override {
        ConnectedKestro::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SettingsPtr sonar = OpenSonarSettings(SonarId(), true);
        sonar->setValue("Config/gui_gate_mode", 1);
        sonar->setValue("Config/sonar_gate_mode", 2);
        sonar->sync();
    }
    // The depth gate of every range line spans its range window.
    static void ExpectUncut(const QStringList& lines, const char* what) {
        const QStringList ranges = Starting(lines, "range");
        ASSERT_FALSE(ranges.isEmpty()) << what << ": " << lines.join(" | ").toStdString();
        for (const QString& line : ranges) {
            const QList<double> v = Values(line);
            ASSERT_EQ(v.size(), 4) << what << ": " << line.toStdString();
            EXPECT_EQ(v[2], 0.0) << what << ": " << line.toStdString();
            EXPECT_GE(v[3], v[1]) << what << ": " << line.toStdString();
        }
    }
    void ExpectHeadUncut(HeadQuery& head, double stopRange, const char* what) {
        const QList<double> r = head.Ask("range");
        ASSERT_EQ(r.size(), 4) << what;
        EXPECT_NEAR(r[1], stopRange, 0.05) << what;
        EXPECT_LE(r[2], r[0]) << what;
        EXPECT_GE(r[3], r[1]) << what;
    }
};

TEST_F(FWDRangesOnKestro, EveryRangeCarriesADepthGateThatDoesNotCutIt) {
    Connect();
    ASSERT_EQ(machine->GetSonarInfo()->GetModelKind(), 1);
    HeadQuery head;
    ASSERT_TRUE(head.Open("127.0.0.1"));
    ExpectUncut(sent, "connection");
    ExpectHeadUncut(head, State()->GetStopRange(), "connection");

    // Start/Stop Range set ranges whatever gate mode is stored.
    QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeLowerFilter(50.0); });
    ExpectUncut(lines, "Stop Range 50");
    EXPECT_EQ(State()->GetStopRange(), 50.0);
    ExpectHeadUncut(head, 50.0, "Stop Range 50");
    lines = Sends([](SonarDataMachine* m) { m->ChangeUpperFilter(5.0); });
    ExpectUncut(lines, "Start Range 5");
    EXPECT_EQ(State()->GetStartRange(), 5.0);
    EXPECT_EQ(State()->GetStopRange(), 50.0);
    EXPECT_NEAR(head.Ask("range").value(0), 5.0, 0.05);

    // An acoustic zoom beyond the stored stop, and the restore.
    lines = Sends([](SonarDataMachine* m) { m->SetSectorParameters(118.9, 188.9, 0.0, 60.0); });
    ExpectUncut(lines, "zoom");
    ExpectHeadUncut(head, 188.9, "zoom");
    lines = Sends([](SonarDataMachine* m) { m->RestoreSectorParameters(5.0, 50.0, 0.0, 120.0); });
    ExpectUncut(lines, "restore");
    ExpectHeadUncut(head, 50.0, "restore");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

}  // namespace
