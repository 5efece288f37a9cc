// The text-command protocol and the head command set, against a scripted head that answers as
// the reply rules say, including wrong and late replies.

#include "Engine/SonarCommunication.h"

#include "LinkPeers.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// Expected texts follow printf's %g with six significant digits: 1234567.0 rounds to 1.23457e+06,
// and 0.00001 turns to exponent form because its exponent is below -4. Integers keep all their
// digits: 4000000000u is beyond a signed 32-bit int and must come out neither negative nor as
// 4e+09.
TEST(SonarProtocolText, ValuesAreFormattedLikePrintfG) {
    struct Case {
        QString got;
        const char* want;
    };
    for (Case c : {Case{SonarCommunication::FormatValue(20.0), "20"},
                   Case{SonarCommunication::FormatValue(1500.5), "1500.5"},
                   Case{SonarCommunication::FormatValue(1234567.0), "1.23457e+06"},
                   Case{SonarCommunication::FormatValue(0.00001), "1e-05"},
                   Case{SonarCommunication::FormatValue(0.1f), "0.1"},
                   Case{SonarCommunication::FormatValue(-3), "-3"},
                   Case{SonarCommunication::FormatValue(4000000000u), "4000000000"},
                   Case{SonarCommunication::FormatValue(true), "1"}})
        EXPECT_EQ(c.got.toStdString(), c.want);
}

// The id lookup compares the whole word, case included: "sound_velocity" without its prefix and
// "Set_rate" both give 0, the result for a word that is not found.
TEST(SonarProtocolText, CommandIdsAndDecimation) {
    SonarCommunication sc(nullptr, nullptr);
    EXPECT_EQ(sc.GetCommandId("set_rate"), 8);
    EXPECT_EQ(sc.GetCommandId("sound_velocity"), 0);
    EXPECT_EQ(sc.GetCommandId("set_sound_velocity"), 21);
    EXPECT_EQ(sc.GetCommandId("set_msb2"), 37);
    EXPECT_EQ(sc.GetCommandId("Set_rate"), 0);
    // Each step includes its upper bound: 800 still gives 1, 800.5 gives 2, 3200 gives 4 and 6400
    // gives 8. Beyond 6400 the result falls back to 1, and so it does for NAN, which compares
    // false with any bound.
    for (auto [length, decimation] : {std::pair<double, int>{800, 1}, {800.5, 2}, {1600, 2}, {3200, 4}, {6400, 8},
                                      {6400.5, 1}, {10, 1}, {12, 1}, {NAN, 1}})
        EXPECT_EQ(SonarCommunication::MatchedFilterDecimation(length), decimation) << length;
    EXPECT_TRUE(SonarCommunication::IsValidHostText("ntp.example.org"));
    EXPECT_TRUE(SonarCommunication::IsValidHostText("10.0.0.1"));
    EXPECT_TRUE(SonarCommunication::IsValidHostText("fe80::1"));
    // A server name becomes part of a command line, so a blank, tab, semicolon or line end in it
    // could add words or a further command. An empty name is no host either.
    for (const char* bad : {"", "a b", "pool.ntp.org;reboot", "x\r\nreboot", "host\tname"})
        EXPECT_FALSE(SonarCommunication::IsValidHostText(bad)) << bad;
}

// Runs SonarCommunication over a real socket against a scripted head. A test names the replies it
// wants by command line, runs an operation through Run, then checks the lines the head received
// and the values the operation wrote back.
class HeadCommandSet : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
        // The head must listen before the connection is tried, and the link must be up before a
        // test sends: a command on a link that is not up comes back as a time-out at once.
        ASSERT_TRUE(head.Listen());
        SonarCommunication::Timing t;
        // Short waits keep tests with an unanswered command quick: such a command costs about half
        // a second.
        t.link.initialReplyWaitSecs = 0.5;
        t.link.minReplyWaitSecs = 0.3;
        sc.reset(new SonarCommunication(nullptr, nullptr, t));
        sc->ConnectToHost("127.0.0.1");
        ASSERT_TRUE(WaitUntil([&] { return sc->GetConnectionMessage() == "Connected"; }));
        head.SetScript([this](const QByteArray& cmd) -> QByteArray {
            // The script runs while the test's own thread waits inside an operation, so replies is
            // read here and replaced in Run under the same mutex.
            QMutexLocker lock(&mutex);
            // An entry with an empty value means that the head stays silent, while a missing entry
            // means an echo. value() alone returns an empty array for both, hence the contains()
            // check.
            if (replies.contains(cmd)) return replies.value(cmd);
            return ScriptedHead::Echo(cmd);
        });
    }
    // Runs one operation with the given answers (others echoed) and returns the lines sent.
    QList<QByteArray> Run(const std::function<void()>& op, QMap<QByteArray, QByteArray> answers = {}) {
        {
            // The inner block releases the mutex before op() runs. The script needs it to answer,
            // so holding it any longer would leave the command without a reply until it times out.
            QMutexLocker lock(&mutex);
            // Replaces the whole map, so answers from an earlier Run do not carry over.
            replies = answers;
        }
        // Cleared right before the operation, so the returned list holds the lines of this
        // operation alone. The operations wait for their replies, so the list is complete when
        // op() returns.
        head.ClearCommands();
        op();
        return head.Commands();
    }

    // Declared before sc and therefore destroyed after it: the link closes while its peer still
    // exists.
    ScriptedHead head;
    std::unique_ptr<SonarCommunication> sc;
    QMutex mutex;
    // Keyed by the full line as sent, without a line end: "set_rate" (the query) and "set_rate 20"
    // (the setter) are different keys.
    QMap<QByteArray, QByteArray> replies;
};

// Setters take their arguments by reference and overwrite them with what the head reports: 20 is
// sent, the head answers 19.5, and the caller then holds 19.5.
TEST_F(HeadCommandSet, SettersSendValuesAndTakeTheEcho) {
    float rate = 20.0f;
    EXPECT_EQ(Run([&] { sc->SetPingRate(rate); }, {{"set_rate 20", "set_rate 19.5 # in Hz\r\n"}}),
              QList<QByteArray>{"set_rate 20"});
    EXPECT_FLOAT_EQ(rate, 19.5f);

    double tilt = 5.0;
    // The tilt changes sign on the wire in both directions: 5 goes out as -5, and the echo -5.0 is
    // read back as 5.
    EXPECT_EQ(Run([&] { sc->SetGateTilt(tilt); }, {{"set_gate_tilt -5", "set_gate_tilt -5.0\r\n"}}),
              QList<QByteArray>{"set_gate_tilt -5"});
    EXPECT_DOUBLE_EQ(tilt, 5.0);
    Run([&] { sc->SetGateTilt(tilt); }, {{"set_gate_tilt -5", "set_gate_tilt -4\r\n"}});
    EXPECT_DOUBLE_EQ(tilt, 4.0);
    // An incorrect reply leaves the caller's value alone, sign included: it stays 4 and does not
    // become the -4 that was sent.
    Run([&] { sc->SetGateTilt(tilt); }, {{"set_gate_tilt -4", "Unknown command\r\n"}});
    EXPECT_DOUBLE_EQ(tilt, 4.0);
    double got = 0;
    Run([&] { sc->GetGateTilt(got); }, {{"set_gate_tilt", "set_gate_tilt 3.0\r\n"}});
    EXPECT_DOUBLE_EQ(got, -3.0);

    double f = 400, bw = 80, len = 800;
    int amp = 15;
    bool mf = true;
    // SetTx sends two lines, the decimation derived from the pulse length first (800 gives 1). The
    // five values then come from the set_tx echo, so a final 0 clears mf.
    EXPECT_EQ(Run([&] { sc->SetTx(f, bw, amp, len, mf); },
                  {{"set_tx 400 80 15 800 1", "set_tx 410 80 12 800 0\r\n"}}),
              (QList<QByteArray>{"set_mf_decimation 1", "set_tx 400 80 15 800 1"}));
    EXPECT_DOUBLE_EQ(f, 410);
    EXPECT_EQ(amp, 12);
    EXPECT_FALSE(mf);
    len = 6400;
    EXPECT_EQ(Run([&] { sc->SetTx(f, bw, amp, len, mf); }).value(0), QByteArray("set_mf_decimation 8"));

    double a = 1, b = 2, c = 0.00001, d = 1234567.0;
    EXPECT_EQ(Run([&] { sc->SetRange(a, b, c, d); }), QList<QByteArray>{"range 1 2 1e-05 1.23457e+06"});
    float sx = 0.1f, sw = 30.f;
    EXPECT_EQ(Run([&] { sc->SetSideScanSplit(sx, sw); }), QList<QByteArray>{"set_sidescan_split 0.1 30"});
    unsigned trig = 3;
    EXPECT_EQ(Run([&] { sc->SetTriggerMode(trig); }), QList<QByteArray>{"set_trigger_mode 3"});
    int m1 = 1, m2 = 2, m3 = 3, m4 = 4, m5 = 5;
    EXPECT_EQ(Run([&] { sc->SetStatThresholdMd(m1, m2, m3, m4, m5); }),
              QList<QByteArray>{"stat_threshold_md 1 2 3 4 5"});
    EXPECT_EQ(Run([&] { sc->SetPower(true); }), QList<QByteArray>{"on"});
    EXPECT_EQ(Run([&] { sc->SetDefault(); }), QList<QByteArray>{"default"});
}

// The outputs start at -1, so a value the parser did not write shows up as -1 in the comparison.
TEST_F(HeadCommandSet, RepliesAreReadWordAndNumbers) {
    LogCapture log("SonarCommunication");
    struct Case {
        QByteArray query;
        QByteArray reply;
        QList<double> want;  // empty: the reply is incorrect and the values stay
    };
    // The "[Timeout]" row is text sent by the head with a line end, so it counts as an incorrect
    // reply. The link's own time-out is logged differently, as the signals test below checks.
    const Case cases[] = {
        {"set_rate", "set_rate 20.0 # in Hz\r\n", {20.0}},
        {"set_rate", "set_rate  20\r\n", {20.0}},          // empty part skipped
        {"set_gain", "set_gain 3 # 4 5 6\r\n", {3.0}},     // numbers of the comment ignored
        {"range", "range 1 x 2e1\n", {1.0, 20.0}},          // garbled part skipped
        {"range", "range 1 x\n", {1.0, -1.0}},              // a value the reply lacks keeps what was held
        {"range", "range 1 2 3 4\n", {1.0, 2.0}},           // the longer form: the first values
        {"range", "range x # 1 2\n", {}},                   // no value at all
        {"set_gain", "Set_gain 3\r\n", {}},                // the word compares case-sensitively
        {"set_gain", "[Timeout]\r\n", {}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the error count below belongs to this reply alone.
        log.Clear();
        QList<double> got;
        Run(
            [&] {
                if (c.query == "set_rate") {
                    float rate = -1;
                    sc->GetPingRate(rate);
                    got = {double(rate)};
                } else if (c.query == "set_gain") {
                    double gain = -1;
                    sc->GetGain(gain);
                    got = {gain};
                } else {
                    double start = -1, stop = -1;
                    sc->GetRange(start, stop);
                    got = {start, stop};
                }
            },
            {{c.query, c.reply}});
        if (c.want.isEmpty()) {
            for (double v : got) EXPECT_EQ(v, -1.0) << c.reply.constData();
            EXPECT_EQ(log.Count(" - Incorrect reply: "), 1u) << c.reply.constData();
        } else {
            EXPECT_EQ(got, c.want) << c.reply.constData();
            EXPECT_EQ(log.Count(" - Incorrect reply: "), 0u) << c.reply.constData();
        }
    }
    // Each count has its own operation's name in the error line.
    log.Clear();
    double gain = 0;
    int a = 0, b = 0, c = 0;
    // The number in _ParseValue4 is that of the values asked for, a gain and three ints, not of
    // those found. The reply is quoted with its own line end, hence the additional newline in the
    // expected text.
    Run([&] { sc->GetGains(gain, a, b, c); }, {{"set_gain", "set_gain # none\r\n"}});
    EXPECT_TRUE(log.Has("SonarCommunication::_ParseValue4 - Incorrect reply: set_gain # none\r\n\n"));
    double start = 0, stop = 0;
    Run([&] { sc->GetRange(start, stop); }, {{"range", "range\r\n"}});
    EXPECT_TRUE(log.Has("SonarCommunication::_ParseValue2 - Incorrect reply: range"));
}

// Integer outputs are cut toward zero, not rounded: 2.9 becomes 2 and -2.9 becomes -2.
TEST_F(HeadCommandSet, QueriesCheckWordAndCount) {
    LogCapture log("SonarCommunication");
    int mix = 7;
    Run([&] { sc->GetMix(mix); }, {{"set_mix", "set_mix 2.9 # weight\r\n"}});
    EXPECT_EQ(mix, 2);
    Run([&] { sc->GetMix(mix); }, {{"set_mix", "set_mix -2.9\r\n"}});
    EXPECT_EQ(mix, -2);
    // The wrong word, no number: incorrect, value kept, one ERROR line each.
    for (const QByteArray& bad : {QByteArray("set_gain 1\r\n"), QByteArray("set_mix\r\n")}) {
        log.Clear();
        Run([&] { sc->GetMix(mix); }, {{"set_mix", bad}});
        EXPECT_EQ(mix, -2) << bad.constData();
        EXPECT_EQ(log.Count("SonarCommunication::_ParseValue1 - Incorrect reply: "), 1u) << bad.constData();
    }
    // A longer form of the reply: its first value.
    Run([&] { sc->GetMix(mix); }, {{"set_mix", "set_mix 5 6 7\r\n"}});
    EXPECT_EQ(mix, 5);
    double f = 0, bw = 0, len = 0;
    int amp = 0;
    bool mf = false;
    // A flag is true for any non-zero number. 0.5 must give true, which a conversion to int first
    // would turn into 0 and so false.
    Run([&] { sc->GetTx(f, bw, amp, len, mf); }, {{"set_tx", "set_tx 400 80 15 800 0.5\r\n"}});
    EXPECT_TRUE(mf);
    EXPECT_EQ(amp, 15);
    int v = 0, h = 0;
    Run([&] { sc->GetResolution(v, h); }, {{"set_resolution", "set_resolution 512 256\r\n"}});
    EXPECT_EQ(v, 512);
    EXPECT_EQ(h, 256);
    unsigned trig = 9;
    Run([&] { sc->GetTriggerMode(trig); }, {{"set_trigger_mode", "set_trigger_mode 4\r\n"}});
    EXPECT_EQ(trig, 4u);

    // Gate mode: out-of-range echoes become -1 with one ERROR line; an incorrect reply keeps the
    // checked caller value.
    struct Case {
        QByteArray reply;
        int start;
        int result;
        size_t errors;
    };
    // Mode 2 passes, while 3 and -1 are refused. The -1 echo ends as -1 either way, so the error
    // count is what shows that it was refused. "bad" leaves the start value 1, which passes the
    // check without an error line.
    for (const Case& c : {Case{"set_gate_mode 2\r\n", 0, 2, 0}, Case{"set_gate_mode 3\r\n", 0, -1, 1},
                          Case{"set_gate_mode -1\r\n", 0, -1, 1}, Case{"bad\r\n", 1, 1, 0}}) {
        log.Clear();
        int mode = c.start;
        Run([&] { sc->GetGateMode(mode); }, {{"set_gate_mode", c.reply}});
        EXPECT_EQ(mode, c.result) << c.reply.constData();
        EXPECT_EQ(log.Count("Gate mode out of range"), c.errors) << c.reply.constData();
    }
}

// A reply beyond the model's limits is refused as one that does not fit (the outputs keep what
// they held) and told once per word until the word's value lies within the limits again.
TEST_F(HeadCommandSet, RepliesBeyondTheModelsLimitsAreRefusedAndToldOnce) {
    sc->SetValueLimits(GetHeadValueLimits("62810-1-b"));
    QStringList told;
    // The handler fills the list while the read is still running; no events are processed between
    // the reads and the comparison of told.
    QObject::connect(sc.get(), &SonarCommunication::ValueOutsideLimits, sc.get(),
                     [&](QString word, QString value) { told << word + " " + value; });
    struct Case {
        const char* name;
        std::function<bool()> read;
        QByteArray word;
        QByteArray reply;
        bool taken;
    };
    double direction = 5, opening = 120, tilt = 10, a = 1, b = 50, c = 1, d = 50, f = 400, bw = 80, len = 500;
    float rate = 10;
    int amp = 3;
    bool mf = false;
    // The rows share their variables and the told-once state, so their order matters: "direction
    // 30" comes after two refused directions and ends that word's refused state.
    const std::vector<Case> cases = {
        {"direction", [&] { return sc->GetDirection(direction); }, "direction", "direction 1e30 # deg\r\n", false},
        {"direction -181", [&] { return sc->GetDirection(direction); }, "direction", "direction -181\r\n", false},
        {"direction 30", [&] { return sc->GetDirection(direction); }, "direction", "direction 30\r\n", true},
        {"opening", [&] { return sc->GetOpeningAngle(opening); }, "opening_angle", "opening_angle 400\r\n", false},
        {"opening -1", [&] { return sc->GetOpeningAngle(opening); }, "opening_angle", "opening_angle -1\r\n", false},
        {"tilt", [&] { return sc->GetGateTilt(tilt); }, "set_gate_tilt", "set_gate_tilt 95\r\n", false},
        {"rate", [&] { return sc->GetPingRate(rate); }, "set_rate", "set_rate 1000\r\n", false},
        {"auto rate", [&] { return sc->GetPingRate(rate); }, "set_rate", "set_rate -20 # Auto\r\n", true},
        {"range", [&] { return sc->GetRange(a, b); }, "range", "range 1e9 1e9\r\n", false},
        {"range four", [&] { return sc->GetRange(a, b, c, d); }, "range", "range 1 50 1 1e9\r\n", false},
        {"range -1", [&] { return sc->GetRange(a, b); }, "range", "range -1 50\r\n", false},
        {"range 1200", [&] { return sc->GetRange(a, b); }, "range", "range 1 1200\r\n", true},
        {"frequency", [&] { return sc->GetTx(f, bw, amp, len, mf); }, "set_tx", "set_tx 3e9 80 3 500 0\r\n", false},
    };
    for (const Case& row : cases) {
        const double before[] = {direction, opening, tilt, double(rate), a, b, c, d, f};
        // Run returns the lines sent, so the read's own result is carried out through a captured
        // variable.
        const bool taken = [&] {
            bool result = false;
            Run([&] { result = row.read(); }, {{row.word, row.reply}});
            return result;
        }();
        EXPECT_EQ(taken, row.taken) << row.name;
        if (!row.taken) {
            const double after[] = {direction, opening, tilt, double(rate), a, b, c, d, f};
            // A refusal covers the whole reply: in "range 1 50 1 1e9" one value is beyond the
            // limits, yet all four outputs keep what they held.
            for (size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(before[i], after[i]) << row.name << " " << i;
        }
    }
    EXPECT_EQ(direction, 30.0);
    // Three refused range replies came before this one (1e9, the four-value form and -1), but just
    // the first was told. The accepted 1200 then ends the refused state.
    EXPECT_EQ(b, 1200.0);
    // Told once while the word stays beyond the limits ("direction -181" after "direction 1e30").
    EXPECT_EQ(told, (QStringList{"direction 1e30", "opening_angle 400", "set_gate_tilt 95", "set_rate 1000",
                                 "range 1e9", "set_tx 3e9"}));
    // The same value again: refused, not told again.
    told.clear();
    // No acceptable set_tx reply has come since the last row of the table, so the word is still
    // marked as told.
    Run([&] { sc->GetTx(f, bw, amp, len, mf); }, {{"set_tx", "set_tx 3e9 80 3 500 0\r\n"}});
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(HeadCommandSet, TimeSourceSendsOnlyAValidServerName) {
    LogCapture log("SonarCommunication");
    TimingSource ts{1, "ntp.example.org"};
    // The source goes first because its echo decides whether a server line follows.
    EXPECT_EQ(Run([&] { sc->SetTimeSource(ts); }),
              (QList<QByteArray>{"set_time_source 1", "set_ntp_server ntp.example.org"}));
    ts = TimingSource{0, "ntp.example.org"};
    EXPECT_EQ(Run([&] { sc->SetTimeSource(ts); }), QList<QByteArray>{"set_time_source 0"});
    // The head's echo decides: it took 0, so no server line.
    ts = TimingSource{1, "ntp.example.org"};
    EXPECT_EQ(Run([&] { sc->SetTimeSource(ts); }, {{"set_time_source 1", "set_time_source 0 # IRIG-B\r\n"}}).size(), 1);
    // The echoed source is written back to the caller, so ts now holds 0 instead of the requested
    // 1.
    EXPECT_EQ(ts.source, 0);
    // A name that would add words to the command is refused.
    ts = TimingSource{1, "pool.ntp.org set_mode 4"};
    // Just the server line is dropped; the source is still set.
    EXPECT_EQ(Run([&] { sc->SetTimeSource(ts); }), QList<QByteArray>{"set_time_source 1"});
    EXPECT_TRUE(log.Has("NTP server name refused"));
    // A free-running clock and an empty server name no server, and no ERROR is logged.
    for (const TimingSource& none : {TimingSource{8, ""}, TimingSource{8, "ntp.example.org"}, TimingSource{1, ""},
                                     TimingSource{5, ""}}) {
        log.Clear();
        // SetTimeSource may change its argument, so it gets a copy and the expected line is built
        // from the untouched row.
        ts = none;
        EXPECT_EQ(Run([&] { sc->SetTimeSource(ts); }),
                  QList<QByteArray>{"set_time_source " + QByteArray::number(none.source)})
            << none.source << " \"" << none.server << "\"";
        EXPECT_FALSE(log.Has("NTP server name refused")) << none.source << " \"" << none.server << "\"";
    }
    ts = TimingSource{5, "10.0.0.1"};  // other sources as before
    EXPECT_EQ(Run([&] { sc->SetTimeSource(ts); }), (QList<QByteArray>{"set_time_source 5", "set_ntp_server 10.0.0.1"}));
}

TEST_F(HeadCommandSet, SignalsQuietFormsModeAndClosing) {
    QSignalSpy sending(sc.get(), &SonarCommunication::SendingCommand);
    QSignalSpy receiving(sc.get(), &SonarCommunication::ReceivingCommandReply);
    double gain = 3.5;
    Run([&] { sc->SetGain(gain); });
    ASSERT_EQ(sending.count(), 1);
    EXPECT_EQ(sending[0][0].toString(), QString("set_gain 3.5"));
    // The signal for the sent command carries the line without a line end, the one for the reply
    // carries the text as received, line end included.
    EXPECT_EQ(receiving[0][0].toString(), QString("set_gain 3.5\r\n"));

    // Cleared here so that the zero count below covers the three quiet setters and SetMode, which
    // send their lines without this signal.
    sending.clear();
    double tilt = 2;
    float split = 1, width = 2;
    double dir = 4;
    EXPECT_EQ(Run([&] {
                  sc->SetGateTiltQuiet(tilt);
                  sc->SetSideScanSplitQuiet(split, width);
                  sc->SetTxDirectionQuiet(dir);
              }),
              (QList<QByteArray>{"set_gate_tilt -2", "set_sidescan_split 1 2", "set_tx_direction 4"}));
    int mode = 1;
    EXPECT_EQ(Run([&] { sc->SetMode(mode); }, {{"set_mode 1", "set_mode 0\r\n"}}), QList<QByteArray>{"set_mode 1"});
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(sending.count(), 0);

    // A late reply is not taken for the next command.
    LogCapture log("SonarCommunication");
    float rate = 10;
    Run([&] { sc->GetPingRate(rate); }, {{"set_rate", QByteArray()}});  // no answer: [Timeout]
    EXPECT_FLOAT_EQ(rate, 10);
    // The time-out the link told is no incorrect reply: logged at INFO, no ERROR.
    EXPECT_FALSE(log.Has("Incorrect reply: [Timeout]"));
    EXPECT_TRUE(log.Has("_ParseValue1 - no reply within the wait"));
    head.Send(2209, "set_rate 99\r\n");
    int mix = 0;
    // Had the late "set_rate 99" been taken as the answer to set_mix, the word check would have
    // refused it and mix would still be 0.
    Run([&] { sc->GetMix(mix); }, {{"set_mix", "set_mix 4\r\n"}});
    EXPECT_EQ(mix, 4);

    // Closing: nothing is sent; each reading operation logs one ERROR and keeps its variables.
    sc->SetClosing(true);
    log.Clear();
    int preset = 2;
    EXPECT_TRUE(Run([&] {
                    sc->GetAutoGatePreset(preset);
                    sc->SetAutoGatePreset(preset);
                }).isEmpty());
    EXPECT_EQ(preset, 2);
    EXPECT_EQ(log.Count("Incorrect reply: "), 2u);
    // While closing, a command gives an empty text and not the time-out marker, which fits the two
    // incorrect-reply lines counted above.
    EXPECT_EQ(sc->SendCommand("info"), QString());
}

}  // namespace
