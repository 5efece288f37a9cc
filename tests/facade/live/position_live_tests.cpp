// The INS sub-facade against real peers: TSS1 input on a socat pseudo-terminal pair.

#include "facade/INSVeduru.h"
#include "model/ProcessPacketNodeBase.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

// Starts and stops the TSS1 input by port number alone; the pseudo-terminal behind the number is
// found through the settings.
TEST(INSVeduruLive, Tss1OnAPseudoTerminalHandsOutItsParserAndTakesItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("ttyA"), b = dir.filePath("ttyB");
    QProcess socat;
    socat.setProcessChannelMode(QProcess::MergedChannels);
    // The doubled -d makes socat report its progress, including the line awaited below, and the
    // link options give both terminals known names.
    socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat.waitForStarted(5000));
    QByteArray said;
    // The links may be used once this line is out. The loop also ends after ten seconds without
    // output, and the check after it then prints what socat said.
    while (!said.contains("starting data transfer loop") && socat.waitForReadyRead(10000))
        said += socat.readAll();
    ASSERT_TRUE(QFileInfo::exists(a)) << said.constData();
    {
        // Maps port 4 to the first terminal. The scope releases the settings before the sub-facade
        // starts.
        SettingsPtr s = OpenGuiSettings();
        s->beginGroup("TSS1");
        s->setValue("port", 4);
        s->setValue("device", a);
    }

    IVeduruSignals emitter;
    INSVeduru veduru(&emitter);
    std::vector<IProcessPacketNode*> parsers;
    QObject::connect(&veduru, &INSVeduru::ParserReady, [&](IProcessPacketNode* p) { parsers.push_back(p); });
    LogCapture log("Tss1SerialDataProvider");
    veduru.StartTss1(4, 9600);
    ASSERT_EQ(parsers.size(), 1u);
    EXPECT_NE(parsers[0], nullptr);
    INSConnectionInfo info = veduru.GetConnectionInfo();
    EXPECT_EQ(info.tss1Active, 1);
    EXPECT_EQ(info.tss1Port, 4);
    EXPECT_EQ(info.tss1BaudRate, 9600);
    // The parser is handed out at once, but the port is opened later, so the log is polled.
    QTRY_VERIFY_WITH_TIMEOUT(log.Count("TSS1 serial port open. Port: " + a.toStdString() + " Baud Rate: 9600") == 1,
                             5000);

    veduru.StopTss1();
    ASSERT_EQ(parsers.size(), 2u);
    // A null parser tells the receiver to stop using the one it got at the start.
    EXPECT_EQ(parsers[1], nullptr);
    info = veduru.GetConnectionInfo();
    EXPECT_EQ(info.tss1Active, 0);
    EXPECT_EQ(info.tss1Port, 0);
    socat.terminate();
    socat.waitForFinished(5000);
}
