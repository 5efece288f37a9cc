// The firmware updater against busybox's httpd on 127.0.0.1:80 with CGI scripts of our own:
// the multipart part as python's email parser reads it, retries, errors, cancel, the reboot
// request and the confirmation through discovery.
#include "Dialogs/ConnectionDialog/FirmwareUpdater.h"
#include "Dialogs/ConnectionDialog/SonarDetector.h"
#include "Engine/SonarInfoManager.h"
#include "services/FilePath.h"
#include "support/LogCapture.h"

#include "Support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs FirmwareUpdater end to end without a real head. The fixture writes a package and two shell
// scripts into a temporary folder, and httpd serves the scripts. A mode file picks the upload
// script's answer, and the scripts leave traces, the saved body and one line per request in
// uploads and reboots, which the tests count afterwards. Waiting relies on the UpdateFinished spy,
// while BoxWatcher collects the message boxes. A test that uploads needs REQUIRE_NAMESPACE before
// StartHttpd, which binds port 80, and its BoxWatcher before UpdateFirmware.
TEST(FirmwareProgress, LinesMoveTheBar)
{
    // Up to 24 lines count 2 points each, from 25 on 3 points each, and the bar stops at 99: 24
    // gives 48, 25 jumps to 75, 33 gives 99, and 40 would give 120 but stays at 99.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {24, 48}, {25, 75}, {32, 96}, {33, 99}, {40, 99}};
    for (const auto& c : cases) EXPECT_EQ(FirmwareUpdater::LineProgress(c.first), c.second) << c.first;
}

class FirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        OverrideApplicationFolder(dir.path());
        QDir root(dir.path());
        root.mkpath("Firmware");
        root.mkpath("www/cgi-bin");
        QByteArray package;
        // The package is binary and 300011 bytes long. Its tail holds CRLFs, dashes and a NUL,
        // which a sender that treats the file as text or as a C string would cut or alter. The
        // explicit length 11 carries the NUL in the middle and the literal's own terminator along.
        for (unsigned i = 0; i < 300000u; ++i) package.append(char((i * 7919u) >> 3));
        package.append("\r\n--\r\n\0end", 11);
        QFile f(dir.filePath("Firmware/zelk-fw.tar.gz"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(package);
        f.close();
        SetMode("ok");
        // The order in the script matters: the body is saved and the upload counted before the
        // mode is read, so a request leaves its trace whatever the answer is. The mode is read
        // afresh per request, which lets a test change it while httpd runs. In hang mode, exec
        // replaces the shell with sleep, so no shell stays behind waiting for it.
        WriteScript("www/cgi-bin/upgrade.cgi",
                    "#!/bin/sh\n"
                    "d=@DIR@\n"
                    "printf '%s' \"$CONTENT_TYPE\" > $d/content_type\n"
                    "head -c \"$CONTENT_LENGTH\" > $d/body\n"
                    "echo x >> $d/uploads\n"
                    "printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
                    "case $(cat $d/mode) in\n"
                    "ok) echo 'Upload Successful'; echo '<b>Installing</b> part 1'; echo; echo 'Shutting down KESTRO server';;\n"
                    "fail) echo 'UPGRADE FAILURE';;\n"
                    "hang) echo 'Upload Successful'; exec sleep 30;;\n"
                    "flood) echo 'Upload Successful'; i=0; while [ $i -lt 2000 ]; do echo \"line $i\"; i=$((i+1)); done;"
                    " echo 'Shutting down KESTRO server';;\n"
                    "split) echo 'Upload Successful'; printf 'Shutting down KES'; sleep 0.3; echo 'TRO server';;\n"
                    "esac\n");
        WriteScript("www/cgi-bin/reboot.cgi",
                    "#!/bin/sh\n"
                    "head -c \"$CONTENT_LENGTH\" > /dev/null\n"
                    "echo x >> @DIR@/reboots\n"
                    "printf 'Content-Type: text/plain\\r\\n\\r\\nRebooting\\n'\n");
        // Part number and serial make up the id under which the record is stored, here
        // 62810-01-ABCDEF_F. The simulated head in the first update test reports the same two
        // values, so its reply belongs to this record.
        head.values["partno"] = QStringLiteral("62810-01-ABCDEF");
        head.values["serial"] = QStringLiteral("F");
        head.SetValue(SonarInfo::IpAddress, QStringLiteral("127.0.0.1"));
        updater.SetTimings({200, 50, 50, 600});
        // Discovery runs beside the update, as in the connection dialog, and the event loop is
        // seen turning while the restart is awaited.
        QObject::connect(&detector, &SonarDetector::SonarFound, &updater, &FirmwareUpdater::OnSonarFound);
        // The tick count is noted when discovery is asked for and again when it is no longer
        // wanted. Both members start at -1, so a signal that never came can be told from a count
        // of 0.
        QObject::connect(&updater, &FirmwareUpdater::DiscoveryWanted, [this](bool wanted) {
            (wanted ? ticksAtWaitStart : ticksAtWaitEnd) = ticks;
        });
        // The count only grows while the event loop turns, so a blocking wait in the updater would
        // show as a count that stands still.
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        ticker.start(10);
    }
    // Runs before the fixture's members are destroyed, so the application folder no longer points
    // at dir when dir deletes itself.
    void TearDown() override { OverrideApplicationFolder(QString()); }

    // Replaces the former mode, as WriteOnly truncates the file. The ASSERT leaves only this
    // helper: a failed open marks the test as failed but does not stop the caller.
    void SetMode(const char* mode)
    {
        QFile f(dir.filePath("mode"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mode);
    }
    // Takes the text by value because the @DIR@ marks are replaced in it. The file is closed
    // before it is made executable, as Linux refuses to run a file that is still open for writing.
    void WriteScript(const QString& name, QString text)
    {
        text.replace("@DIR@", dir.path());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Returns true only once a connection to port 80 succeeds, because a started process need not
    // be listening yet. The -f option keeps httpd in the foreground, so the started process is the
    // server itself and not a parent that exits at once.
    bool StartHttpd()
    {
        return httpd.Start("busybox", {"httpd", "-f", "-p", "127.0.0.1:80", "-h", dir.filePath("www")}) && WaitFor([] {
                   QTcpSocket probe;
                   probe.connectToHost("127.0.0.1", 80);
                   return probe.waitForConnected(200);
               });
    }
    // A file that does not exist counts as 0 lines, so a script that was never called reads as 0
    // requests.
    int Lines(const char* name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    // Looks at the total since the spy was made or cleared. After a first update it would return
    // at once, so a second update in the same test needs spy.clear() or a wait for the count 2.
    bool Finished() { return WaitFor([&] { return spy.count() > 0; }, 15000); }

    QTemporaryDir dir;
    Peer httpd;
    SonarInfo head;
    FirmwareUpdater updater;
    // Has to stay below updater, since members are built in the order of their declaration and the
    // spy connects to updater at once.
    QSignalSpy spy{&updater, &FirmwareUpdater::UpdateFinished};
    SonarDetector detector{50, 60000};
    QTimer ticker;
    int ticks = 0;
    int ticksAtWaitStart = -1;
    int ticksAtWaitEnd = -1;
};

// The whole good path: one upload, one reboot request, then a discovery reply from the simulated
// head that confirms the restart and brings the new firmware versions into the stored record.
TEST_F(FirmwareUpdate, UploadRebootAndConfirmedRestart)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartHttpd());
    Peer virlo;
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r",
                                         "<zelk><partno>62810-01-ABCDEF</partno><serial>F</serial>"
                                         "<fw_dsp>6.0.1</fw_dsp><fw_fpga>7150-master</fw_fpga></zelk>",
                                         "-R", "0"}));
    auto stored = std::make_shared<SonarInfo>(head);
    // Only the stored copy gets the old version. Reading back 6.0.1 at the end therefore shows
    // that the record was rewritten from the reply.
    stored->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    SonarInfoManager::AddSonarToFile(stored);
    detector.Detect();

    BoxWatcher boxes;
    updater.UpdateFirmware(head);
    ASSERT_TRUE(Finished());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Updating firmware succeeded! \n\n"));
    EXPECT_EQ(Lines("uploads"), 1);
    EXPECT_EQ(Lines("reboots"), 1);
    EXPECT_FALSE(updater.IsActive());
    // The script sends this line with b tags around the first word. The label shows it without the
    // tags and ended by CRLF.
    EXPECT_TRUE(updater.Progress()->labelText().contains(QStringLiteral("Installing part 1\r\n")));
    // The record stays, with its address and the firmware the head reports now.
    SonarInfo back;
    ASSERT_TRUE(SonarInfoManager::ReadSonarInfo(head.GetSonarId(), &back));
    EXPECT_EQ(back.GetIpAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(back.GetValue(SonarInfo::FwDsp), QStringLiteral("6.0.1"));
    EXPECT_EQ(back.GetValue(SonarInfo::FwFpga), QStringLiteral("7150-master"));

    const QString script = dir.filePath("part.py");
    QFile py(script);
    ASSERT_TRUE(py.open(QIODevice::WriteOnly));
    // The saved content type, which names the boundary, is put in front of the saved body, so the
    // parser sees a complete message. It prints the number of parts, the field name, the file name
    // and the type, and writes the decoded part to a file.
    py.write("import email.parser,sys\n"
             "d=sys.argv[1]\n"
             "ct=open(d+'/content_type').read().strip()\n"
             "body=open(d+'/body','rb').read()\n"
             "m=email.parser.BytesParser().parsebytes(b'Content-Type: '+ct.encode()+b'\\r\\n\\r\\n'+body)\n"
             "p=m.get_payload()\n"
             "print(len(p), p[0].get_param('name',header='content-disposition'), p[0].get_filename(), p[0].get_content_type())\n"
             "open(d+'/part','wb').write(p[0].get_payload(decode=True))\n");
    py.close();
    QProcess python;
    python.start("python3", {script, dir.path()});
    ASSERT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "1 file zelk-fw.tar.gz application/x-gzip");
    // Compares the bytes on disk. QProcess::execute returns a negative number when cmp cannot be
    // started, so a missing tool fails the check too.
    EXPECT_EQ(QProcess::execute("cmp", {dir.filePath("part"), dir.filePath("Firmware/zelk-fw.tar.gz")}), 0);
}

// No simulated head runs here, so the sole answer after the reboot is the foreign one injected
// below, and the update must end with an error box.
TEST_F(FirmwareUpdate, SilentHeadAfterRebootIsNoSuccess)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartHttpd());
    SonarInfoManager::AddSonarToFile(std::make_shared<SonarInfo>(head));
    detector.Detect();
    // Only a reply from the updated head's address confirms.
    QObject::connect(&updater, &FirmwareUpdater::DiscoveryWanted, [this](bool wanted) {
        if (wanted) updater.OnSonarFound(std::make_shared<SonarInfo>(QStringLiteral("127.0.0.9")));
    });
    BoxWatcher boxes;
    updater.UpdateFirmware(head);
    ASSERT_TRUE(Finished());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("could not be confirmed")));
    SonarInfo back;
    EXPECT_TRUE(SonarInfoManager::ReadSonarInfo(head.GetSonarId(), &back));
    // The wait for an answer ran in the event loop: the GUI thread went on meanwhile.
    ASSERT_GE(ticksAtWaitStart, 0);
    // With a tick every 10 ms, more than 5 ticks mean that the loop kept turning. If the wait
    // never ended, the end value stays -1 and the difference is negative, which fails as well.
    EXPECT_GT(ticksAtWaitEnd - ticksAtWaitStart, 5);
}

// The head's shutdown line split over two reads still leads to the reboot request.
TEST_F(FirmwareUpdate, ShutdownLineSplitOverTwoReads)
{
    REQUIRE_NAMESPACE();
    SetMode("split");
    ASSERT_TRUE(StartHttpd());
    BoxWatcher boxes;
    updater.UpdateFirmware(head);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Lines("reboots"), 1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // No head answers discovery in this test, so the box need not report a success. It just must
    // not say that the shutdown line was missed.
    EXPECT_FALSE(boxes.seen[0].text.contains(QStringLiteral("did not confirm the upgrade"))) << boxes.seen[0].text.toStdString();
}

// The HTTP exchange itself succeeds each time; it is the text of the reply that makes an attempt
// fail. The five attempts share a single message box, and no reboot is requested.
TEST_F(FirmwareUpdate, FiveFailuresFiveUploads)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartHttpd());
    SetMode("fail");
    BoxWatcher boxes;
    updater.UpdateFirmware(head);
    ASSERT_TRUE(Finished());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Firmware update failed!!!!!!!\n\nPlease power cycle the sonar system."));
    EXPECT_EQ(Lines("uploads"), 5);
    EXPECT_EQ(Lines("reboots"), 0);
}

TEST_F(FirmwareUpdate, ErrorsEndTheUpdate)
{
    REQUIRE_NAMESPACE();
    {
        SCOPED_TRACE("nothing on port 80");
        BoxWatcher boxes;
        // httpd was not started, so the connection is refused. The updater must be inactive
        // afterwards, or the next block's update would be refused.
        updater.UpdateFirmware(head);
        ASSERT_TRUE(Finished());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, QStringLiteral("Firmware Update Error"));
        EXPECT_FALSE(updater.IsActive());
    }
    {
        SCOPED_TRACE("no package");
        QFile::remove(dir.filePath("Firmware/zelk-fw.tar.gz"));
        BoxWatcher boxes;
        updater.UpdateFirmware(head);
        // The spy still holds the first block's signal, so the wait is for the second one.
        ASSERT_TRUE(WaitFor([&] { return spy.count() == 2; }));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Firmware update failed!\n\nNo valid firmware updater found."));
    }
}

TEST_F(FirmwareUpdate, CancelMidUploadAndSecondUpdateRefused)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartHttpd());
    SetMode("hang");
    BoxWatcher boxes;
    updater.UpdateFirmware(head);
    // The label shows the reply's first line only after the script has taken the body and counted
    // the upload. The upload count of 1 below therefore does not depend on timing.
    ASSERT_TRUE(WaitFor([&] { return updater.Progress()->labelText().contains(QStringLiteral("Upload Successful")); }));
    {
        // The capture covers just the second call, made while the first update still hangs in its
        // reply.
        LogCapture log("FirmwareUpdater");
        updater.UpdateFirmware(head);
        EXPECT_TRUE(log.Has("refused"));
    }
    QTest::mouseClick(updater.Progress()->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_TRUE(Finished());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Firmware update cancelled!\n\nPlease power cycle the sonar system."));
    EXPECT_FALSE(updater.IsActive());
    // Neither the refused call nor the cancel led to another upload.
    EXPECT_EQ(Lines("uploads"), 1);
    EXPECT_EQ(Lines("reboots"), 0);
}

// 2000 reply lines: the label keeps the last ones and is laid out a bounded number of times; a
// reply that never ends is given up at its deadline.
TEST_F(FirmwareUpdate, ReplyFloodAndReplyDeadline)
{
    REQUIRE_NAMESPACE();
    ASSERT_TRUE(StartHttpd());
    {
        SetMode("flood");
        BoxWatcher boxes;
        updater.UpdateFirmware(head);
        ASSERT_TRUE(Finished());
        const QString label = updater.Progress()->labelText();
        EXPECT_TRUE(label.contains(QStringLiteral("line 1999\r\nShutting down KESTRO server\r\n"))) << label.toStdString();
        EXPECT_FALSE(label.contains(QStringLiteral("line 0\r\n")));
        EXPECT_LE(label.count(QStringLiteral("\r\n")), FirmwareUpdater::kLabelLines);
        // The reply has 2002 lines, the 2000 numbered ones plus the first and the last, so fewer
        // than 60 updates are possible only if lines are gathered.
        EXPECT_LT(updater.LabelUpdates(), 60) << "the label is laid out per line";
        EXPECT_EQ(Lines("reboots"), 1);
    }
    spy.clear();
    {
        SetMode("hang");
        FirmwareUpdater::Timings timings{200, 50, 50, 600};
        // The message names this value in seconds, 300 ms as 0.3 s. The script would sleep 30 s,
        // longer than the 15 s Finished() waits, so the test cannot pass just because the reply
        // ended by itself.
        timings.replyDeadlineMs = 300;
        updater.SetTimings(timings);
        BoxWatcher boxes;
        updater.UpdateFirmware(head);
        ASSERT_TRUE(Finished());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Firmware update failed!\n\nThe sonar's upgrade reply did not end "
                                                     "within 0.3 s.\n\nPlease power cycle the sonar system."));
        EXPECT_FALSE(updater.IsActive());
        // The reboots file grows over the whole test; the 1 is the flood block's request.
        EXPECT_EQ(Lines("reboots"), 1) << "no reboot after a reply that never ended";
    }
}

}  // namespace
