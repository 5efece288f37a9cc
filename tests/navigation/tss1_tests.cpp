/*
 * Follows TSS1 sentences from text to Tss1Position records: framing, scaling, time stamps and, at
 * the end, a real serial device path. The parser accepts text in pieces and stamps records with
 * the sonar time of a TimeSyncer. It drops sentences while that time is missing or stale, so a
 * test sets and updates the syncer before it adds text. The last test writes into one end of a
 * socat terminal pair and waits on the Sink until the provider has read the other end.
 */
#include "navigation/Tss1Input.h"

#include "model/NodePackets.h"
#include "navigation/records/Tss1Position.h"
#include "nodes/NodeTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

// In order: 1A horizontal and 2B3C vertical acceleration in hex, heave 0012, status U, roll -0150,
// pitch 0250. The last three numbers are in hundredths, so heave is 0.12 and pitch 2.5.
const std::string kSentence = ":1A2B3C  0012U-0150  0250\r\n";

// A clock the test moves by hand. The syncer's function holds a pointer to this object, so a copy
// would still read the original's time; keep it in place and alive as long as the syncer is used.
struct Clocks {
    double now = 5000.0;
    std::shared_ptr<TimeSyncer> syncer = std::make_shared<TimeSyncer>([this] { return now; });
};

// A position record of another class would appear as a null entry, so the size alone doesn't prove
// the type.
std::vector<std::shared_ptr<Tss1Position>> Records(Sink& sink)
{
    std::vector<std::shared_ptr<Tss1Position>> out;
    for (const auto& p : sink.Packets())
        if (p->GetType() == PosDataType)
            out.push_back(std::dynamic_pointer_cast<Tss1Position>(std::static_pointer_cast<PosDataPacket>(p)->GetData()));
    return out;
}

void ExpectExampleValues(const Tss1Position& r, double time)
{
    EXPECT_DOUBLE_EQ(r.GetRawRoll(), 1.5);
    EXPECT_NEAR(r.GetRoll(), -1.5 * M_PI / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(r.GetRawPitch(), 2.5);
    EXPECT_NEAR(r.GetRawHeave(), 0.12, 1e-12);
    EXPECT_NEAR(r.GetHorizontalAcceleration(), 0.9958, 1e-12);
    EXPECT_NEAR(r.GetVerticalAcceleration(), 6.9175, 1e-12);
    EXPECT_EQ(r.GetStatus(), 'U');
    EXPECT_EQ(r.GetTime(), time);
}

}  // namespace

TEST(Tss1DataParserTest, FramesValidatesAndResyncs)
{
    struct Case {
        const char* name;
        std::string text;
        bool byteByByte;
        std::size_t records;
        // Log lines expected. Garbage before the colon is skipped silently, while a sentence with
        // a wrong character costs one line and doesn't harm the next one.
        std::size_t messages;
    } cases[] = {
        {"whole", kSentence + kSentence, false, 2, 0},
        {"byte by byte", kSentence + kSentence, true, 2, 0},
        {"lower-case hex", ":1a2b3c  0012U-0150  0250\r\n", false, 1, 0},
        {"garbage first", "xx\r\n99" + kSentence, false, 1, 0},
        {"plus sign", ":1A2B3C +0012U-0150  0250\r\n" + kSentence, false, 1, 1},
        {"broken record", ":1A2G3C  0012U-0150  0250\r\n" + kSentence, true, 1, 1},
        {"negative vertical", ":00FFFF -0100A 0000 -0001\r\n", false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clocks clocks;
        clocks.syncer->Update(1234.5);
        Tss1DataParser parser([] { return 42.0; });
        parser.SetTimeSyncer(clocks.syncer);
        Sink sink;
        parser.AddOutput(&sink);
        LogCapture log("Tss1SerialDataProvider");
        if (c.byteByByte) {
            for (char ch : c.text)
                parser.AddData(std::string(1, ch));
        } else {
            parser.AddData(c.text);
        }
        const auto records = Records(sink);
        ASSERT_EQ(records.size(), c.records);
        EXPECT_EQ(log.Lines().size(), c.messages);
        // Picks the cases whose first record comes from kSentence. The plus-sign text also starts
        // with :1A2B3C, but that sentence is rejected, so its first record is the intact one after
        // it.
        if (c.text.rfind(":1A2B3C", 0) == 0 || c.text.find("99:") != std::string::npos)
            ExpectExampleValues(*records[0], 1234.5);
        EXPECT_EQ(records[0]->GetTime2(), 1234.5);
        // Building a second record from the raw bytes shows that the sonar time is stored in them
        // and not only in the object.
        EXPECT_EQ(Tss1Position(records[0]->GetRawData(), 81).GetTime(), 1234.5);
        double receiveTime = 0.0;
        std::memcpy(&receiveTime, records[0]->GetRawData() + Tss1Position::kReceiveTimeOffset, 8);
        // 42 comes from the clock given to the parser's constructor; the receive time is kept
        // apart from the sonar time 1234.5.
        EXPECT_EQ(receiveTime, 42.0);
    }
    // The negative vertical acceleration and signs.
    Clocks clocks;
    clocks.syncer->Update(1.0);
    Tss1DataParser parser;
    parser.SetTimeSyncer(clocks.syncer);
    Sink sink;
    parser.AddOutput(&sink);
    parser.AddData(":00FFFF -0100A 0000 -0001\r\n");
    ASSERT_EQ(Records(sink).size(), 1u);
    // FFFF is read as a signed 16-bit number, so it is -1 and gives -0.000625, not 65535 steps.
    EXPECT_NEAR(Records(sink)[0]->GetVerticalAcceleration(), -0.000625, 1e-12);
    EXPECT_NEAR(Records(sink)[0]->GetRawHeave(), -1.0, 1e-12);
    EXPECT_NEAR(Records(sink)[0]->GetRawPitch(), -0.01, 1e-12);
}

TEST(Tss1DataParserTest, NothingWithoutValidSonarTime)
{
    Clocks clocks;
    Tss1DataParser parser;
    Sink sink;
    parser.AddOutput(&sink);
    parser.AddData(kSentence);  // no syncer: discarded
    parser.SetTimeSyncer(clocks.syncer);
    parser.AddData(kSentence);  // syncer never updated
    clocks.syncer->Update(10.0);
    // The update is now 3.5 seconds old by the syncer's clock, which is past the age the parser
    // accepts.
    clocks.now += 3.5;
    parser.AddData(kSentence);  // sonar time too old
    EXPECT_TRUE(sink.Packets().empty());
    clocks.syncer->Update(20.0);
    parser.AddData(kSentence);
    // One record from four sentences: the three dropped ones aren't kept for when a valid time
    // arrives.
    ASSERT_EQ(Records(sink).size(), 1u);
    EXPECT_EQ(Records(sink)[0]->GetTime(), 20.0);
}

TEST(Tss1InputTest, DevicePathFromSettings)
{
    EXPECT_EQ(Tss1Input::DevicePath(3, ""), QStringLiteral("/dev/ttyS3"));
    // A device path from the settings is used as it stands, and the port number is then ignored.
    EXPECT_EQ(Tss1Input::DevicePath(3, "/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0"));
}

TEST(Tss1SerialDataProviderTest, SentencesTypedIntoAPseudoTerminal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("ttyA"), b = dir.filePath("ttyB");
    QProcess socat;
    // socat writes its notices to standard error, so the channels are merged for the loop below to
    // see them.
    socat.setProcessChannelMode(QProcess::MergedChannels);
    socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat.waitForStarted(5000));
    // socat reports its transfer loop once both links exist.
    QByteArray said;
    // Also ends when socat stays silent for 10 seconds or exits; the check after it then fails and
    // prints what was said.
    while (!said.contains("starting data transfer loop") && socat.waitForReadyRead(10000))
        said += socat.readAll();
    ASSERT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << said.constData();

    Clocks clocks;
    clocks.syncer->Update(777.25);
    Tss1DataParser parser;
    parser.SetTimeSyncer(clocks.syncer);
    Sink sink;
    parser.AddOutput(&sink);
    {
        LogCapture log("Tss1SerialDataProvider");
        Tss1SerialDataProvider provider(a, 115200, &parser);
        // O_NOCTTY keeps the terminal from becoming the controlling one of the test process.
        const int fd = ::open(b.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kSentence.data(), kSentence.size()), ssize_t(kSentence.size()));
        // The second sentence goes out byte by byte, so the provider may read it in pieces.
        for (char ch : kSentence)
            ASSERT_EQ(::write(fd, &ch, 1), 1);
        // Both records must be in before the descriptor is closed and the provider goes out of
        // scope.
        ASSERT_TRUE(sink.WaitFor(2));
        ::close(fd);
        bool opened = false;
        for (const auto& line : log.Lines())
            opened = opened || line.message == "TSS1 serial port open. Port: " + a.toStdString() + " Baud Rate: 115200";
        EXPECT_TRUE(opened);
    }
    const auto records = Records(sink);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records)
        ExpectExampleValues(*r, 777.25);

    {
        LogCapture log("Tss1SerialDataProvider");
        {
            // A device that doesn't exist must not throw; it leaves a log line, read after the
            // provider is gone.
            Tss1SerialDataProvider missing(dir.filePath("none"), 9600, &parser);
        }
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].message.rfind("Failed opening TSS1 serial port to: Port: " +
                                                   dir.filePath("none").toStdString() + " Baud Rate: 9600",
                                               0),
                  0u);
    }
    socat.terminate();
    socat.waitForFinished(5000);
}
