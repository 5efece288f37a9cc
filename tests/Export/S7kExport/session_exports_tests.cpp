// Exports of a played-back session that holds what a recording writes (the run's .zqm, live 7k
// files, SessionInfo.ini, the position file, an INS log): every recorded file stays byte for byte
// through each export case, defaults are new files, recorded files and what is no regular file
// are refused with a message naming them, an existing file is replaced only when the user says
// so; the image and video exports keep their own state; the current ping after the end of the
// playback is the ping the view shows.
#include "ExportDialogFixture.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "Export/S7kExport/ImageExportDialog.h"
#include "Export/S7kExport/S7kExportDialog.h"
#include "Export/S7kExport/VideoExportDialog.h"
#include "facade/WedgeVeduru.h"
#include "imaging/ProcessedData.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <map>
#include <sys/stat.h>

using namespace zelk_gui_facade;
using namespace dialogtest;

namespace {

// SHA-256 of every file under the folder, by path relative to it.
std::map<QString, QByteArray> Hashes(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        out[QDir(folder).relativeFilePath(file)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

void WriteFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

QString Text(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Buttons {
    QLineEdit* path;
    QProgressBar* progress;
    QPushButton* close;
    QPushButton* stop;
    QPushButton* exportButton;
    explicit Buttons(QDialog& d)
        : path(d.findChild<QLineEdit*>("lineEdit")),
          progress(d.findChild<QProgressBar*>("progressBar")),
          close(d.findChild<QPushButton*>("closeButton")),
          stop(d.findChild<QPushButton*>("cancelButton")),
          exportButton(d.findChild<QPushButton*>("exportButton"))
    {
        EXPECT_TRUE(path && progress && close && stop && exportButton);
    }
    bool Idle() const { return exportButton->isEnabled() && !stop->isEnabled(); }
    bool Exporting() const { return !exportButton->isEnabled() && stop->isEnabled(); }
};

class SessionExports : public ExportDialogs {
protected:
    // The session as a recording leaves it: the run, the live 7k files of both heads, the session
    // description, the position file and an INS log beside the run folder.
    void OpenRecorded(int first, int count)
    {
        Open(Frames(first, count));
        for (const char* name : {"20230901_110349.s7k", "M_20230901_110349.s7k", "S_20230901_110349.s7k",
                                 "20230901_110349.xyz", "default.000"})
            WriteFile(path + "/" + name, QByteArray("recorded ") + name);
        WriteFile(path + "/SessionInfo.ini", "[session]\nname=survey\n");
        recorded = Hashes(path);
        ASSERT_EQ(recorded.size(), 7u);
    }
    // Every recorded file is there as it was.
    void ExpectRecordedKept(const char* step)
    {
        const std::map<QString, QByteArray> now = Hashes(path);
        for (const auto& [name, hash] : recorded) {
            const auto it = now.find(name);
            ASSERT_NE(it, now.end()) << step << ": " << name.toStdString() << " is gone";
            EXPECT_EQ(it->second, hash) << step << ": " << name.toStdString() << " changed";
        }
    }
    QComboBox* Codecs(VideoExportDialog& d) { return d.findChild<QComboBox*>("comboBoxCompression"); }

    std::map<QString, QByteArray> recorded;
};

}  // namespace

TEST_F(SessionExports, DefaultsAreNewFilesAndTheRecordingStaysByteForByte)
{
    OpenRecorded(60, 5);
    ModalCloser closer;
    QStringList written;

    // 7k twice with the dialog's defaults: two new files.
    for (int round = 1; round <= 2; ++round) {
        S7kExportDialog dialog;
        dialog.SetPlayback(playback);
        dialog.show();
        Buttons b(dialog);
        const QString file = b.path->text();
        EXPECT_EQ(file, path + QString("/2023-09-01_11-03-49_export%1.s7k").arg(round));
        EXPECT_FALSE(QFileInfo::exists(file));
        QTest::mouseClick(b.exportButton, Qt::LeftButton);
        auto* info = dialog.findChild<QLabel*>("infoLabel");
        ASSERT_TRUE(WaitUntil([&] { return info->text() == "Done!"; }));
        EXPECT_EQ(b.path->text(), file) << "the field keeps the file written";
        EXPECT_EQ(Ints(ReadS7k(file)["7000"]), Range(60, 64));
        written << file;
        ExpectRecordedKept("7k export");
    }

    // Video with the two codecs that write .mkv, each with its default: two new files.
    for (const char* codec : {"x264", "FFV1"}) {
        SCOPED_TRACE(codec);
        VideoExportDialog dialog;
        dialog.SetVeduru(playback);
        dialog.show();
        Buttons b(dialog);
        Codecs(dialog)->setCurrentText(codec);
        const QString file = b.path->text();
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_FALSE(written.contains(file));
        QTest::mouseClick(b.exportButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return b.Idle() && !playback->GetVideoExportStatus().exporting; }));
        EXPECT_EQ(b.path->text(), file) << "the field keeps the file written";
        EXPECT_EQ(ProbeLine(file), QString(codec == QString("x264") ? "h264" : "ffv1") + ",1280,720,5");
        written << file;
        ExpectRecordedKept("video export");
    }

    // Images into the default folder.
    {
        ImageExportDialog dialog;
        dialog.SetVeduru(playback);
        dialog.show();
        Buttons b(dialog);
        EXPECT_EQ(b.path->text(), path + "/export");
        QTest::mouseClick(b.exportButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return b.Idle() && !playback->GetImageExportStatus().exporting; }));
        EXPECT_EQ(QDir(path + "/export").entryList(QDir::Files).size(), 5);
        ExpectRecordedKept("image export");
    }
    EXPECT_EQ(written.size(), 4);
    EXPECT_EQ(QSet<QString>(written.begin(), written.end()).size(), 4);
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
}

// The recorded files as targets, by path or through links, and targets that are no regular file:
// each exporter refuses them with a message naming the file, before anything is opened.
TEST_F(SessionExports, EveryExporterRefusesTheRecordedFilesAndWhatIsNoRegularFile)
{
    OpenRecorded(70, 4);
    ModalCloser closer;
    closer.yes = true;  // a replace question would be answered yes: the refusal must come first
    const QString zqm = path + "/0/sonarFile.zqm";
    const QString live = path + "/20230901_110349.s7k";
    ASSERT_TRUE(QFile::link(zqm, out.filePath("link.s7k")));
    ASSERT_TRUE(QFile::link(path + "/SessionInfo.ini", out.filePath("link.mkv")));
    ASSERT_EQ(::mkfifo(out.filePath("fifo.mkv").toLocal8Bit().constData(), 0600), 0);

    struct Case {
        const char* name;
        std::function<void()> run;
        QString expected;  // part of the message
    };
    const auto s7kDialog = [&](const QString& target) {
        return [this, target] {
            S7kExportDialog d;
            d.SetPlayback(playback);
            d.show();
            Buttons b(d);
            b.path->setText(target);
            QTest::mouseClick(b.exportButton, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return b.Idle() && !playback->GetS7kExportStatus().exporting; }));
        };
    };
    const auto videoDialog = [&](const QString& target) {
        return [this, target] {
            VideoExportDialog d;
            d.SetVeduru(playback);
            d.show();
            Buttons b(d);
            b.path->setText(target);
            QTest::mouseClick(b.exportButton, Qt::LeftButton);
            ASSERT_TRUE(WaitUntil([&] { return b.Idle(); }));
        };
    };
    const Case cases[] = {
        {"7k: the live 7k file", s7kDialog(live), "is the recorded file " + live},
        {"7k: the run", s7kDialog(zqm), "is the recorded file " + zqm},
        {"7k: a link to the run", s7kDialog(out.filePath("link.s7k")), "is the recorded file " + zqm},
        {"7k facade: the run", [&] { playback->ExportToS7k(zqm, 70, 73, false); }, "is the recorded file " + zqm},
        {"video: the description", videoDialog(path + "/SessionInfo.ini"), "SessionInfo.ini of the session"},
        {"video: a link to it", videoDialog(out.filePath("link.mkv")), "SessionInfo.ini of the session"},
        {"video: a pipe", videoDialog(out.filePath("fifo.mkv")), out.filePath("fifo.mkv") + " is not a regular file"},
        {"video: a folder", videoDialog(out.path()), " is not a regular file"},
        {"video: a missing folder", videoDialog(out.filePath("no/such/v.mkv")), "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closer.boxes.clear();
        playback->InitializeS7kExport();
        Settle();
        c.run();
        QString shown = closer.boxes.join("\n") + playback->GetS7kExportStatus().error;
        EXPECT_TRUE(shown.contains(c.expected)) << shown.toStdString();
        EXPECT_FALSE(shown.contains("Replace")) << shown.toStdString();
        ExpectRecordedKept(c.name);
    }
    EXPECT_TRUE(QFileInfo(out.filePath("fifo.mkv")).exists());

    // Images: a numbered file that links to the run, and one that is a folder, each named.
    const QString folder = out.filePath("images");
    ASSERT_TRUE(QDir().mkpath(folder + "/00072.PNG"));
    ASSERT_TRUE(QFile::link(zqm, folder + "/00071.PNG"));
    struct ImageCase {
        unsigned ping;
        QString expected;
    } images[] = {{71, folder + "/00071.PNG cannot be written: " + folder + "/00071.PNG is the recorded file " + zqm},
                  {72, folder + "/00072.PNG cannot be written: " + folder + "/00072.PNG is not a regular file"}};
    for (const ImageCase& c : images) {
        SCOPED_TRACE(c.ping);
        playback->InitializeImageExport();
        playback->ExportImages(folder, "PNG", c.ping, c.ping, QSize(1280, 720));
        ASSERT_TRUE(WaitUntil([&] { return !playback->GetImageExportStatus().exporting; }));
        const QString error = playback->GetImageExportStatus().error;
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        ExpectRecordedKept("image export");
    }
}

TEST_F(SessionExports, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    OpenRecorded(80, 4);
    ModalCloser closer;
    const QString file = out.filePath("earlier.s7k");
    WriteFile(file, "an earlier export");
    S7kExportDialog dialog;
    dialog.SetPlayback(playback);
    dialog.show();
    Buttons b(dialog);
    auto* info = dialog.findChild<QLabel*>("infoLabel");
    b.path->setText(file);

    closer.yes = false;
    QTest::mouseClick(b.exportButton, Qt::LeftButton);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith("Replace File|This file exists already:\n\n" + file))
        << closer.boxes[0].toStdString();
    EXPECT_TRUE(b.Idle());
    EXPECT_FALSE(playback->GetS7kExportStatus().exporting) << "no export started";
    EXPECT_EQ(Text(file), "an earlier export");

    closer.yes = true;
    QTest::mouseClick(b.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return info->text() == "Done!"; }));
    EXPECT_EQ(Ints(ReadS7k(file)["7000"]), Range(80, 83));
    EXPECT_EQ(closer.boxes.size(), 2);

    // Images of an earlier export in the folder: the same question, naming them.
    const QString folder = out.filePath("images");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + "/00081.PNG", "an earlier image");
    WriteFile(folder + "/00090.PNG", "outside the range");
    ImageExportDialog images;
    images.SetVeduru(playback);
    images.show();
    Buttons i(images);
    i.path->setText(folder);
    closer.yes = false;
    closer.boxes.clear();
    QTest::mouseClick(i.exportButton, Qt::LeftButton);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_EQ(closer.boxes[0], "Replace File|This file exists already:\n\n" + folder + "/00081.PNG\n\nReplace with the export?");
    EXPECT_EQ(Text(folder + "/00081.PNG"), "an earlier image");
    EXPECT_FALSE(playback->GetImageExportStatus().exporting);
    closer.yes = true;
    QTest::mouseClick(i.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return i.Idle() && !playback->GetImageExportStatus().exporting; }));
    EXPECT_EQ(QImage(folder + "/00081.PNG").size(), QSize(1280, 720));
    EXPECT_EQ(Text(folder + "/00090.PNG"), "outside the range");
    ExpectRecordedKept("replaced export");
}

// An image export that ends while the video export runs leaves it running; closing and opening
// the video dialog never ends it; a reopened dialog shows its codec, file and progress; Escape
// asks before cancelling; the cancelled text stays; a new dialog shows no earlier progress.
TEST_F(SessionExports, ImageAndVideoExportsKeepTheirOwnState)
{
    OpenRecorded(1, 60);
    ModalCloser closer;
    const QString file = out.filePath("long.mkv");
    auto first = std::make_unique<VideoExportDialog>();
    first->SetVeduru(playback);
    first->show();
    Buttons f(*first);
    Codecs(*first)->setCurrentText("x264");
    f.path->setText(file);

    // Each step runs from the export's own reports, as a user's clicks between two of its frames.
    int step = 0;
    std::unique_ptr<ExportCurrentPingDialog> popup;
    std::unique_ptr<VideoExportDialog> second;
    struct Opened {
        bool exporting = false;
        QString path, codec;
        int progress = 0, recordProgress = 0;
    } opened;
    QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, first.get(), [&](PlaybackHint) {
        const MediaExportStatus video = playback->GetVideoExportStatus();
        if (!video.exporting)
            return;
        if (step == 0 && video.progress >= 5) {
            ++step;  // the current ping, exported and finished meanwhile
            popup = std::make_unique<ExportCurrentPingDialog>();
            popup->SetVeduru(playback);
            popup->show();
        } else if (step == 1 && !popup->isVisible() && !playback->GetImageExportStatus().exporting) {
            ++step;  // Escape on the running export asks; "no" closes the window, the export goes on
            QTest::keyClick(first.get(), Qt::Key_Escape);
        } else if (step == 2 && video.progress >= 40) {
            ++step;  // a dialog opened now shows the running export, and stops it
            second = std::make_unique<VideoExportDialog>();
            second->SetVeduru(playback);
            second->show();
            Buttons g(*second);
            opened = {g.Exporting(), g.path->text(), Codecs(*second)->currentText(), g.progress->value(), video.progress};
            QTest::mouseClick(g.stop, Qt::LeftButton);
        }
    });
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return step == 3; })) << step;
    EXPECT_EQ(QDir(path + "/export").entryList(QDir::Files).size(), 1) << "the current ping was written";
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith("Export Running|")) << closer.boxes[0].toStdString();
    EXPECT_FALSE(first->isVisible());
    first.reset();
    Buttons g(*second);
    EXPECT_TRUE(opened.exporting);
    EXPECT_EQ(opened.path, file);
    EXPECT_EQ(opened.codec, "x264");
    EXPECT_GE(opened.progress, opened.recordProgress);
    EXPECT_GT(opened.progress, 5);

    ASSERT_TRUE(WaitUntil([&] { return g.Idle() && !playback->GetVideoExportStatus().exporting; }));
    EXPECT_EQ(g.progress->format(), "Export canceled");
    QTest::keyClick(Codecs(*second), Qt::Key_Down);  // a refresh
    EXPECT_EQ(g.progress->format(), "Export canceled") << "the text stays until the next export";
    const QStringList probe = ProbeLine(file).split(',');
    ASSERT_EQ(probe.size(), 4) << probe.join(',').toStdString();
    EXPECT_EQ(probe[0], "h264");
    EXPECT_LT(probe[3].toInt(), 60);

    // A new dialog starts without the earlier export's progress and text.
    VideoExportDialog third;
    third.SetVeduru(playback);
    third.show();
    Buttons h(third);
    EXPECT_EQ(h.progress->value(), h.progress->minimum());
    EXPECT_EQ(h.progress->format(), "%p%");
    EXPECT_EQ(playback->GetVideoExportStatus().progress, 0);

    // A range whose first ping is after its last is refused with a message, by both exports.
    playback->ExportVideo(out.filePath("reversed.mkv"), 30, 20, QSize(1280, 720), Codecs(third)->currentData().toInt());
    EXPECT_TRUE(playback->GetVideoExportStatus().error.contains("The first ping 30 is after the last ping 20"));
    playback->InitializeImageExport();
    playback->ExportImages(out.filePath("reversed"), "PNG", 30, 20, QSize(1280, 720));
    EXPECT_TRUE(playback->GetImageExportStatus().error.contains("The first ping 30 is after the last ping 20"));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("reversed.mkv")));
    EXPECT_FALSE(QFileInfo::exists(out.filePath("reversed")));
    ExpectRecordedKept("video export");
}

TEST_F(SessionExports, AReopenedSevenKDialogShowsNoEarlierOutcomeAndACancelledOneSaysSo)
{
    OpenRecorded(1, 40);
    ModalCloser closer;
    {
        S7kExportDialog d;
        d.SetPlayback(playback);
        d.show();
        Buttons b(d);
        auto* info = d.findChild<QLabel*>("infoLabel");
        QTest::mouseClick(b.exportButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return info->text() == "Done!"; }));
    }
    S7kExportDialog d;
    d.SetPlayback(playback);
    d.show();
    Buttons b(d);
    auto* info = d.findChild<QLabel*>("infoLabel");
    EXPECT_EQ(info->text(), "");
    EXPECT_EQ(b.progress->value(), b.progress->minimum());
    b.path->setText(out.filePath("stopped.s7k"));
    QTest::mouseClick(b.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return playback->GetS7kExportStatus().progress >= 10; }));
    QTest::mouseClick(b.stop, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return b.Idle(); }));
    Settle();
    d.UpdateFromExportInfo();
    EXPECT_EQ(info->text(), "Export canceled") << "the text stays after the exporters' last reports";
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
}

// After the playback has reached its end the view shows the frame the playback stands on, and
// "Export Current Ping" writes that ping.
TEST_F(SessionExports, TheCurrentPingAfterTheEndIsThePingTheViewShows)
{
    OpenRecorded(90, 6);
    ModalCloser closer;
    const QString head = sub->GetPlaybackInfo().headNames.front();
    const std::shared_ptr<WedgeVeduru> wedge = sub->GetWedgeVeduru(head);
    ASSERT_TRUE(wedge);
    const auto shown = [&] {
        const std::shared_ptr<ProcessedWaterColData> wc = wedge->GetWC();
        return wc ? int(wc->ping_number) : -1;
    };
    // The presenter may skip any picture that follows the one before too closely, the last one
    // included: a view past the first frame is what the fault left standing.
    bool moved = false;
    QObject::connect(wedge.get(), &WedgeVeduru::WCReady, wedge.get(), [&] { moved = moved || shown() > 90; });
    playback->SetPlaying(true);
    ASSERT_TRUE(WaitUntil([&] { return moved; })) << "the playback moves past its first ping";
    ASSERT_TRUE(WaitUntil([&] { return !playback->GetPlaybackInfo().playing; })) << "and stops there";
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return playback->GetDisplaySettings().currentFrame == 0 && shown() == 90; }))
        << "the view shows the frame the playback stands on: " << shown();

    const QString exportFolder = path + "/export";
    ExportCurrentPingDialog popup;
    popup.SetVeduru(playback);
    popup.show();
    ASSERT_TRUE(WaitUntil([&] { return !playback->GetImageExportStatus().exporting && !popup.isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] { return !QDir(exportFolder).entryList(QDir::Files).isEmpty(); }));
    EXPECT_EQ(QDir(exportFolder).entryList(QDir::Files), QStringList{QString("%1.PNG").arg(shown(), 5, 10, QChar('0'))});
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
    ExpectRecordedKept("current ping");
}

// Stopped in the middle: "Export Current Ping" writes the ping the view paints and names the file;
// a second press asks before replacing it, and "no" leaves it as it is.
TEST_F(SessionExports, TheCurrentPingAfterAStopIsThePaintedOneAndIsReplacedOnlyAfterAQuestion)
{
    OpenRecorded(1460, 40);
    ModalCloser closer;
    const QString head = sub->GetPlaybackInfo().headNames.front();
    const std::shared_ptr<WedgeVeduru> wedge = sub->GetWedgeVeduru(head);
    ASSERT_TRUE(wedge);
    const auto shown = [&] {
        const std::shared_ptr<ProcessedWaterColData> wc = wedge->GetWC();
        return wc ? int(wc->ping_number) : -1;
    };
    playback->SetPlaying(true);
    ASSERT_TRUE(WaitUntil([&] { return shown() >= 1466; }));
    playback->SetPlaying(false);
    ASSERT_TRUE(WaitUntil([&] { return !playback->GetPlaybackInfo().playing; }));
    Settle();
    const int painted = shown();
    ASSERT_GT(painted, 1460);
    const QString file = QString("%1/export/%2.PNG").arg(path).arg(painted, 5, 10, QChar('0'));
    {
        ExportCurrentPingDialog popup;
        QSignalSpy written(&popup, &ExportCurrentPingDialog::ImageWritten);
        popup.SetVeduru(playback);
        EXPECT_EQ(playback->GetCurrentPingImageFile().toStdString(), file.toStdString());
        popup.show();
        ASSERT_TRUE(WaitUntil([&] { return !popup.isVisible() && !written.isEmpty(); }));
        EXPECT_EQ(written.at(0).at(0).toString(), file);
    }
    EXPECT_EQ(QDir(path + "/export").entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    EXPECT_EQ(QImage(file).size(), QSize(1920, 1080));
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();

    WriteFile(file, "the user's picture");
    for (const bool yes : {false, true}) {
        closer.yes = yes;
        closer.boxes.clear();
        ExportCurrentPingDialog popup;
        QSignalSpy written(&popup, &ExportCurrentPingDialog::ImageWritten);
        popup.SetVeduru(playback);
        popup.show();
        ASSERT_TRUE(WaitUntil([&] { return !popup.isVisible() && (!yes || !written.isEmpty()); })) << yes;
        Settle();
        ASSERT_EQ(closer.boxes.size(), 1) << yes;
        EXPECT_TRUE(closer.boxes[0].startsWith("Replace File|This file exists already:\n\n" + file))
            << closer.boxes[0].toStdString();
        if (!yes) {
            EXPECT_EQ(Text(file), "the user's picture");
            EXPECT_TRUE(written.isEmpty());
        } else {
            EXPECT_EQ(QImage(file).size(), QSize(1920, 1080));
        }
    }
    ExpectRecordedKept("current ping after a stop");
}

// The session folder renamed while it plays: every export still refuses the recorded files under
// the new name (the run, the live 7k file, the session description), and a 7k export to a new
// file of the renamed folder reads the recording the playback holds.
TEST_F(SessionExports, ASessionRenamedWhileItPlaysKeepsItsFilesThroughEveryExport)
{
    OpenRecorded(70, 4);
    ModalCloser closer;
    closer.yes = true;
    const QString renamed = path + "-renamed";
    ASSERT_TRUE(QDir().rename(path, renamed));
    const QString zqm = renamed + "/0/sonarFile.zqm";
    const QString live = renamed + "/20230901_110349.s7k";
    EXPECT_EQ(playback->GetRecordedFileAt(zqm), zqm);
    const auto s7kDialog = [&](const QString& target) {
        S7kExportDialog d;
        d.SetPlayback(playback);
        d.show();
        Buttons b(d);
        b.path->setText(target);
        QTest::mouseClick(b.exportButton, Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return b.Idle() && !playback->GetS7kExportStatus().exporting; }));
        return d.findChild<QLabel*>("infoLabel")->text();
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        QString expected;
    } cases[] = {
        {"7k: the live 7k file", [&] { s7kDialog(live); }, "is the recorded file " + live},
        {"7k: the run", [&] { s7kDialog(zqm); }, "is the recorded file " + zqm},
        {"7k facade: the run", [&] { playback->ExportToS7k(zqm, 70, 73, false); }, "is the recorded file " + zqm},
        {"video: the description",
         [&] {
             VideoExportDialog d;
             d.SetVeduru(playback);
             d.show();
             Buttons b(d);
             b.path->setText(renamed + "/SessionInfo.ini");
             QTest::mouseClick(b.exportButton, Qt::LeftButton);
             ASSERT_TRUE(WaitUntil([&] { return b.Idle(); }));
         },
         "SessionInfo.ini of the session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closer.boxes.clear();
        playback->InitializeS7kExport();
        Settle();
        c.run();
        const QString shown = closer.boxes.join("\n") + playback->GetS7kExportStatus().error;
        EXPECT_TRUE(shown.contains(c.expected)) << shown.toStdString();
    }
    // Images: a numbered file that links to the run under its new name.
    const QString images = out.filePath("renamed-images");
    ASSERT_TRUE(QDir().mkpath(images));
    ASSERT_TRUE(QFile::link(zqm, images + "/00071.PNG"));
    playback->InitializeImageExport();
    playback->ExportImages(images, "PNG", 71, 71, QSize(1280, 720));
    ASSERT_TRUE(WaitUntil([&] { return !playback->GetImageExportStatus().exporting; }));
    EXPECT_TRUE(playback->GetImageExportStatus().error.contains("is the recorded file " + zqm))
        << playback->GetImageExportStatus().error.toStdString();

    closer.boxes.clear();
    const QString fresh = renamed + "/after_rename.s7k";
    EXPECT_EQ(s7kDialog(fresh), "Done!") << closer.boxes.join("\n").toStdString();
    EXPECT_EQ(Ints(ReadS7k(fresh)["7000"]), Range(70, 73));
    ASSERT_TRUE(QFile::remove(fresh));
    ASSERT_TRUE(QDir().rename(renamed, path));
    ExpectRecordedKept("exports after a rename");
}
