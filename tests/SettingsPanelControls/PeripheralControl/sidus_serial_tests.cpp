// The serial worker against the python unit stand-in on a socat pty pair: exact bytes on the
// line, replies through the parsers, time-outs and retries, port errors, the queue and the load.

#include "SettingsPanelControls/PeripheralControl/Serial.h"
#include "SettingsPanelControls/PeripheralControl/SidusParsers.h"
#include "SidusTestSupport.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

// What a worker and its parser report, recorded on the test thread (queued through ctx).
struct Record {
    // Being the context of the connections, this object makes the lambdas run on its own thread,
    // so the lists need no lock. What the worker thread emits arrives only while the test runs its
    // event loop, as in qWaitFor. The lambdas hold this, so a record must stay where it is after
    // Follow.
    QObject ctx;
    QStringList seen;
    QList<QPair<QString, double>> values;
    QList<bool> changes;
    QStringList errors;

    void Follow(Serial& serial)
    {
        QObject::connect(&serial, &Serial::ConnectionChanged, &ctx, [this](bool up) { changes << up; });
        QObject::connect(&serial, &Serial::ErrorMessage, &ctx, [this](QString e) { errors << e; });
    }
    void Follow(ICommunicationParser& parser)
    {
        QObject::connect(&parser, &ICommunicationParser::SuccessfulParse, &ctx,
                         [this](QString c, QString, QString m) { seen << "ok " + c + " " + m; });
        QObject::connect(&parser, &ICommunicationParser::UnSuccessFulParse, &ctx,
                         [this](QString c, QString d) { seen << "bad " + c + " " + d; });
        QObject::connect(&parser, &ICommunicationParser::UnfinishedParse, &ctx,
                         [this](QString c, QString d) { seen << "unfinished " + c + " " + d; });
        QObject::connect(&parser, &ICommunicationParser::ParsedValue, &ctx,
                         [this](QString h, QVariant v) { values << qMakePair(h, v.toDouble()); });
    }
};

// A worker with small time-outs and the given parser on the stand-in's port.
struct Line : Record {
    sidustest::AppFolder folder;
    sidustest::SidusStandIn unit;
    Serial serial;
    std::shared_ptr<ICommunicationParser> parser;

    Line(std::shared_ptr<ICommunicationParser> p, const QStringList& switches, int timeoutMs = 300, int retries = 2)
        : unit(switches), parser(std::move(p))
    {
        // Time-outs and parser are set before connecting; a connected worker does not take another
        // parser.
        serial.replyTimeoutMs = timeoutMs;
        serial.retryLimit = retries;
        serial.SetParser(parser);
        serial.SetPortName(unit.Port());
        Follow(serial);
        Follow(*parser);
    }
    // ConnectSerial returning true says only that the attempt has started. The outcome comes later
    // through ConnectionChanged, so this waits for one more entry than before and takes its value.
    bool Connect()
    {
        const int before = changes.size();
        return unit.Ok() && serial.ConnectSerial() &&
               QTest::qWaitFor([&] { return changes.size() > before; }, 5000) && changes.last();
    }
    // Counts ok, bad and unfinished reports alike. Acknowledgements from an SS109 give no signal,
    // so they cannot be waited for here.
    bool WaitSeen(int n) { return QTest::qWaitFor([&] { return seen.size() >= n; }, 5000); }
};

TEST(SidusSerial, EscapedTemplatesLeaveAsExactBytesAndRepliesEndTheWait)
{
    Line line(std::make_shared<SidusSS350Parser>(), {"--model", "ss350", "--pan", "5119"});
    ASSERT_TRUE(line.Connect());
    EXPECT_EQ(line.serial.Send(R"(/1T\r\n)"), 1);
    line.serial.Send(R"(/1?8\r\n)");
    line.serial.Send(R"(/2A3072R\r\n)");
    ASSERT_TRUE(line.WaitSeen(3));
    // One write per command: every reply line, interpreted or not, ended its wait.
    EXPECT_TRUE(line.unit.WaitReceived("/1T\r\n/1?8\r\n/2A3072R\r\n"));
    // The stop is answered with an empty payload, and its context is no query, so it is reported
    // as bad although the unit is ready without error.
    EXPECT_EQ(line.seen[0], QString("bad ") + R"(/1T\r\n)" + " /0\x60\x03\n--Could Not Resolve Context--\n  Status: Ready, NoError\n  Payload: ");
    EXPECT_EQ(line.seen[1], QString("ok ") + R"(/1?8\r\n)" + " PanAngle=5119\nStatus: Ready, NoError");
    EXPECT_TRUE(line.seen[2].startsWith("bad /2A3072R"));
}

TEST(SidusSerial, SS109RepliesWholeOrSplit)
{
    // The second round delivers the reply in pieces, which the parser has to join across reads
    // with the same result.
    for (const QStringList& switches : {QStringList{}, QStringList{"--split"}}) {
        Line line(std::make_shared<SidusSS109Parser>(), switches, 500);
        ASSERT_TRUE(line.Connect());
        line.serial.Send(R"(#AMRL0000R\r\n)");
        line.serial.Send(R"($AMST0000W\r\n)");
        // The value signal follows the ok signal, so once a value is here the ok line has been
        // recorded too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return line.values.size() >= 1; }, 5000));
        EXPECT_EQ(line.values[0].first, "PanAngle");
        EXPECT_DOUBLE_EQ(line.values[0].second, 90.02197802197803);
        EXPECT_TRUE(line.unit.WaitReceived("#AMRL0000R\r\n$AMST0000W\r\n")) << switches.join(" ").toStdString();
        // The acknowledged stop leaves no entry, so the query's line stands alone.
        EXPECT_EQ(line.seen, QStringList{R"(ok #AMRL0000R\r\n PanAngle=90.022)"});
    }
}

TEST(SidusSerial, SilenceIsResentUpToTheLimitThenGivenUp)
{
    LogCapture log("Serial");
    // With a retry limit of 2 a command goes out three times, the first send and two resends,
    // before it is given up as unfinished with empty data.
    Line line(std::make_shared<SidusSS109Parser>(), {"--silent"}, 30, 2);
    ASSERT_TRUE(line.Connect());
    line.serial.Send(R"(#AMRL0000R\r\n)");
    line.serial.Send(R"(#AMST0000W\r\n)");
    ASSERT_TRUE(line.WaitSeen(2));
    EXPECT_EQ(line.seen, (QStringList{R"(unfinished #AMRL0000R\r\n )", R"(unfinished #AMST0000W\r\n )"}));
    // The stop begins after the query's third send, so a command waits until the one before it is
    // finished or given up.
    EXPECT_TRUE(line.unit.WaitReceived(QByteArray("#AMRL0000R\r\n").repeated(3) + QByteArray("#AMST0000W\r\n").repeated(3)));
    // Two resends for each of the two commands.
    EXPECT_EQ(log.Count("Resending: "), 4u);
    EXPECT_TRUE(log.Has(R"(#1 Resending: #AMRL0000R\r\n , retry: 2)"));
}

TEST(SidusSerial, PartialAndEndlessRepliesAreGivenUp)
{
    {
        LogCapture log("Serial");
        // The reply comes without its line end, so the wait runs out with text in the buffer. The
        // worker still counts its retries, but the given-up command now carries the partial text.
        Line line(std::make_shared<SidusSS109Parser>(), {"--no-crlf"}, 30, 2);
        ASSERT_TRUE(line.Connect());
        line.serial.Send(R"(#AMRL0000R\r\n)");
        ASSERT_TRUE(line.WaitSeen(1));
        EXPECT_EQ(line.seen[0], R"(unfinished #AMRL0000R\r\n #AMRL5119R)");
        EXPECT_TRUE(log.Has("#1 Read Timeout with partial data: #AMRL5119R"));
        EXPECT_TRUE(log.Has("#1 Read Timeout with partial data, retries: 2"));
        EXPECT_EQ(line.unit.Received(), "#AMRL0000R\r\n");  // partial data is not re-sent
    }
    {
        // Here bytes keep coming and no line ever ends, so the wait has to run out even though the
        // line is not silent.
        Line line(std::make_shared<SidusSS109Parser>(), {"--stream"}, 50, 1);
        ASSERT_TRUE(line.Connect());
        line.serial.Send(R"(#AMRL0000R\r\n)");
        ASSERT_TRUE(line.WaitSeen(1));
        EXPECT_TRUE(line.seen[0].startsWith(R"(unfinished #AMRL0000R\r\n xxx)"));
        // The text before the data is 26 characters long, "unfinished ", the 14 of the command and
        // a space, so 30 plus the parser's bound covers the whole entry.
        EXPECT_LE(line.seen[0].size(), 30 + DefaultParser::kMaxUnparsed);
        // Disconnecting has to work while the unit is still sending.
        line.serial.Disconnect();
        EXPECT_FALSE(line.serial.IsConnected());
    }
}

TEST(SidusSerial, MissingPortIsReportedAndASecondConnectRetries)
{
    sidustest::AppFolder folder;
    Serial serial;
    Record r;
    r.Follow(serial);
    serial.SetPortName("/nonexistent/ttyRotor");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // True although the port does not exist: opening it happens later, and its failure is
        // reported by signal.
        EXPECT_TRUE(serial.ConnectSerial());
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.changes.size() >= attempt; }, 5000));
        EXPECT_FALSE(r.changes.last());
        // Exactly one error message per attempt.
        ASSERT_EQ(r.errors.size(), attempt);
        EXPECT_TRUE(r.errors.last().startsWith("Can't open /nonexistent/ttyRotor, error code ")) << r.errors.last().toStdString();
        // The failure report can arrive before the worker has stopped. Calling ConnectSerial while
        // it still runs would disconnect instead of trying again, so the next attempt waits for
        // this.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !serial.IsConnected(); }, 5000));
    }
    EXPECT_EQ(serial.Send("x"), 0);  // dropped while not running
}

TEST(SidusSerial, OverflowIsLoggedAndEveryCommandStillGoes)
{
    LogCapture log("Serial");
    // The unit is silent and nothing is retried, so each command holds the line for about 20 ms
    // while the loop below queues far faster than that.
    Line line(std::make_shared<SidusSS109Parser>(), {"--silent"}, 20, 0);
    ASSERT_TRUE(line.Connect());
    QByteArray expected;
    // Sixteen commands leave 15 in the queue even when the worker has already taken the first.
    for (int i = 0; i < 16; ++i) {
        const QString command = QString(R"(#AMSP%1W\r\n)").arg(i, 4, 10, QChar('0'));
        line.serial.Send(command);
        // The expected bytes carry a real CR and LF; command 7, for example, goes out as
        // #AMSP0007W and those two bytes.
        expected += QString(command).replace(R"(\r\n)", "\r\n").toLatin1();
    }
    EXPECT_TRUE(log.Has("Serial command overflow, currently have: 15 queued commands."));
    EXPECT_TRUE(line.serial.IsOverflow());
    // The overflow is a warning, not a limit: all 16 commands arrive, in order.
    EXPECT_TRUE(line.unit.WaitReceived(expected, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !line.serial.IsOverflow(); }, 5000));
}

TEST(SidusSerial, DisconnectWhileWaitingEndsTheWaitAndEmptiesTheQueue)
{
    // With a reply wait of 100 seconds, nothing but the disconnect can end it within this test.
    Line line(std::make_shared<SidusSS109Parser>(), {"--silent"}, 100000, 0);
    ASSERT_TRUE(line.Connect());
    line.serial.Send(R"(#AMRL0000R\r\n)");
    line.serial.Send(R"(#AMST0000W\r\n)");
    // The first command has to be on the line before the disconnect; otherwise the test would not
    // catch the worker waiting.
    ASSERT_TRUE(line.unit.WaitReceived("#AMRL0000R\r\n"));
    line.serial.Disconnect();
    // Disconnect has taken effect when it returns, but its report is queued to the test thread and
    // needs the event loop, hence the wait below.
    EXPECT_FALSE(line.serial.IsConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.changes.size() >= 2; }, 5000));
    EXPECT_FALSE(line.changes.last());
    // The queued stop was dropped; a parser may be installed again now.
    EXPECT_EQ(line.unit.Received(), "#AMRL0000R\r\n");
    auto other = std::make_shared<DefaultParser>();
    line.serial.SetParser(other);
    EXPECT_EQ(line.serial.GetParser(), other);
}

TEST(SidusSerial, ParserStaysWhileConnected)
{
    Line line(std::make_shared<SidusSS109Parser>(), {});
    ASSERT_TRUE(line.Connect());
    // The call is ignored without an error, so the parser in use cannot change under a running
    // exchange.
    line.serial.SetParser(std::make_shared<DefaultParser>());
    EXPECT_EQ(line.serial.GetParser(), line.parser);
    // ConnectSerial while running disconnects.
    EXPECT_FALSE(line.serial.ConnectSerial());
    EXPECT_FALSE(line.serial.IsConnected());
}

TEST(SidusSerial, BandLoadFromTheLoadClock)
{
    // Atomic because the worker reads the clock on its own thread while the test sets it. Declared
    // before the line, it outlives the worker that refers to it.
    std::atomic<qint64> now{0};
    // The reply wait is long enough for the test to see the first send before the resend
    // follows it, also on a busy machine.
    Line line(std::make_shared<SidusSS109Parser>(), {"--silent"}, 300, 1);
    // Set before connecting, so that the first send is already timed with this clock.
    line.serial.SetLoadClock([&] { return now.load(); });
    QSignalSpy load(&line.serial, &Serial::BandLoad);
    ASSERT_TRUE(line.Connect());
    line.serial.Send(R"(#AMRL0000R\r\n)");
    // The send started (at clock 0) once the unit has the bytes; it ends a second later.
    ASSERT_TRUE(line.unit.WaitReceived("#AMRL0000R\r\n"));
    now = 1000;
    // The report comes once the send and its one resend have gone unanswered, about 600 ms in real
    // time, but the load clock sees a busy time of 0 to 1000.
    ASSERT_TRUE(line.WaitSeen(1));
    // Busy for 1000 of the 1000 ms measured gives 100 percent; the next span, 1000 to 2000, has no
    // command in it and gives 0.
    QMetaObject::invokeMethod(&line.serial, "_MeasureLoad");
    now = 2000;
    QMetaObject::invokeMethod(&line.serial, "_MeasureLoad");
    // Other measurements may have come earlier, so the checks count from the end of the list.
    ASSERT_GE(load.size(), 2);
    EXPECT_DOUBLE_EQ(load[load.size() - 2][0].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(load.last()[0].toDouble(), 0.0);
    EXPECT_EQ(load.last()[1].toInt(), 0);
}

}  // namespace

// The device goes away mid-session (the pty pair's socat ends, as a pulled USB adapter does),
// idle and while a command waits for its reply: within 2 s the link ends and says so, nothing
// more is taken or sent, and the messaging thread is gone; once the device is back (a new pair at
// the same names) connecting again works and commands reach it.
TEST(SidusSerial, APortThatGoesAwayEndsTheLinkAndConnectingAgainWorks)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("rotor"), b = dir.filePath("unit");
    // socat writes its notices to the error stream, so the channels are merged. Its line about the
    // transfer loop shows that both ends and their links exist; opening a port before that could
    // fail.
    const auto startPair = [&](QProcess& socat) {
        socat.setProcessChannelMode(QProcess::MergedChannels);
        socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        QByteArray log;
        return QTest::qWaitFor([&] {
            socat.waitForReadyRead(20);
            log += socat.readAll();
            return log.contains("starting data transfer loop");
        }, 10000);
    };
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "waiting for a reply" : "idle");
        sidustest::AppFolder folder;
        Serial serial;
        serial.replyTimeoutMs = 100000;  // a command waits for its reply the whole time
        serial.retryLimit = 0;
        Record r;
        r.Follow(serial);
        serial.SetPortName(a);
        {
            // The inner block ends this process object before a second pair is started under the
            // same two names.
            QProcess socat;
            ASSERT_TRUE(startPair(socat));
            ASSERT_TRUE(serial.ConnectSerial());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !r.changes.isEmpty(); }, 5000));
            ASSERT_TRUE(r.changes.last());
            if (waiting)
                serial.Send(R"(#AMRL0000R\r\n)");
            socat.terminate();
            // The clock below starts once socat has really ended, so the two seconds do not
            // include its shutdown.
            ASSERT_TRUE(socat.waitForFinished(5000));
            QElapsedTimer told;
            told.start();
            // The second change is the loss of the link; the first was the successful connect.
            ASSERT_TRUE(QTest::qWaitFor([&] { return r.changes.size() >= 2; }, 2000));
            EXPECT_LT(told.elapsed(), 2000);
            EXPECT_FALSE(r.changes.last());
            // The message names the port, so the user sees a lost device and not an ordinary
            // disconnect.
            EXPECT_TRUE(r.errors.contains("Disconnected: " + a + " is gone")) << r.errors.join(" | ").toStdString();
            EXPECT_FALSE(serial.IsConnected());
            EXPECT_EQ(serial.Send(R"(#AMST0000W\r\n)"), 0);  // polls stop: nothing is queued
        }
        QProcess socat;
        ASSERT_TRUE(startPair(socat));
        QFile unit(b);
        ASSERT_TRUE(unit.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ASSERT_TRUE(serial.ConnectSerial());
        // Up, down and up again makes three changes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.changes.size() >= 3; }, 5000));
        EXPECT_TRUE(r.changes.last());
        serial.Send(R"(#AMST0000W\r\n)");
        QByteArray received;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            pollfd entry{unit.handle(), POLLIN, 0};
            // The read follows a poll of at most 20 ms, so it does not block the test thread, and
            // the event loop keeps running between tries.
            if (::poll(&entry, 1, 20) > 0 && (entry.revents & POLLIN)) {
                char buffer[256];
                const ssize_t n = ::read(unit.handle(), buffer, sizeof buffer);
                // A read may bring part of a command, so the pieces are collected until the whole
                // text is there.
                if (n > 0) received.append(buffer, int(n));
            }
            return received.contains("#AMST0000W\r\n");
        }, 5000)) << received.constData();
        // The link is closed before its pair ends, so this round does not finish with another lost
        // port.
        serial.Disconnect();
        socat.terminate();
        socat.waitForFinished(3000);
    }
}
