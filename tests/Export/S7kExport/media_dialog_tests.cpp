// The video and image export dialogs and the current-ping popup on the real playback facade:
// what they show once bound, the codec choice that keeps the ping range, exports read back by
// ffprobe and PIL, Stop, a dialog opened while its export runs, and errors shown once.
#include "ExportDialogFixture.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "Export/S7kExport/ImageExportDialog.h"
#include "Export/S7kExport/VideoExportDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace zelk_gui_facade;
using namespace dialogtest;

namespace {

// The widgets of a video or image export dialog, by their object names.
struct Form {
    // These pointers are borrowed: the dialog owns the widgets, so a Form must not be used after
    // its dialog is destroyed.
    QLineEdit* path;
    EditableDoubleSlider* from;
    EditableDoubleSlider* to;
    QComboBox* resolution;
    QComboBox* choice;  // compression or image format
    QProgressBar* progress;
    QPushButton* close;
    QPushButton* stop;
    QPushButton* exportButton;
    // The two dialogs share every object name but one, so the caller passes the name of the third
    // choice box: "comboBoxCompression" for video, "comboBoxFormat" for images.
    explicit Form(QDialog& d, const char* choiceName)
        : path(d.findChild<QLineEdit*>("lineEdit")),
          from(d.findChild<EditableDoubleSlider*>("spinFrom")),
          to(d.findChild<EditableDoubleSlider*>("spinTo")),
          resolution(d.findChild<QComboBox*>("comboBoxResolution")),
          choice(d.findChild<QComboBox*>(choiceName)),
          progress(d.findChild<QProgressBar*>("progressBar")),
          close(d.findChild<QPushButton*>("closeButton")),
          stop(d.findChild<QPushButton*>("cancelButton")),
          exportButton(d.findChild<QPushButton*>("exportButton"))
    {
        // findChild gives null when no child has the name and type, so a renamed widget is
        // reported here, before a test follows the pointer.
        EXPECT_TRUE(path && from && to && resolution && choice && progress && close && stop && exportButton);
    }
    // Idle and Exporting are not opposites: a form with Export, Close and Stop all disabled is
    // neither. Waiting for one of them therefore asks more than waiting for the other to end.
    bool Idle() const { return exportButton->isEnabled() && close->isEnabled() && !stop->isEnabled(); }
    bool Exporting() const { return !exportButton->isEnabled() && !close->isEnabled() && stop->isEnabled(); }
    QStringList Items() const
    {
        QStringList out;
        for (int i = 0; i < choice->count(); ++i)
            out << choice->itemText(i);
        return out;
    }
};

}  // namespace

// Binds a dialog to eight pings, checks its opening state, then narrows the range before changing
// the codec, so that a codec change which reset the sliders would show. The exported frame count
// then proves that the narrowed range was really used.
TEST_F(ExportDialogs, VideoDialogOffersTheCodecsKeepsTheRangeAndExportsX264)
{
    Open(Frames(1200, 8));
    ModalCloser closer;
    VideoExportDialog dialog;
    dialog.SetVeduru(playback);
    dialog.show();
    Form f(dialog, "comboBoxCompression");
    EXPECT_EQ(dialog.windowTitle(), "Export Video Session");
    EXPECT_EQ(f.Items(), (QStringList{"VP8", "x264", "FFV1"}));
    EXPECT_EQ(f.choice->currentText(), "VP8");
    EXPECT_EQ(f.resolution->currentText(), "720p");
    // The number is the recording's first ping, not the slider's: it is still 1200 further down,
    // when the range starts at 1202.
    EXPECT_EQ(f.path->text(), path + "/export_1200_vp8.webm");
    EXPECT_EQ(f.from->GetValue(), 1200.0);
    EXPECT_EQ(f.to->GetValue(), 1207.0);
    for (EditableDoubleSlider* s : {f.from, f.to}) {
        EXPECT_EQ(s->GetMinimum(), 1200.0);
        EXPECT_EQ(s->GetMaximum(), 1207.0);
    }
    EXPECT_TRUE(f.Idle());

    // A range, then the codec: the file follows the codec, the range stays.
    f.from->SetValue(1202);
    f.to->SetValue(1205);
    f.choice->setFocus();
    // A key press takes the combo box through its user path, which also emits activated;
    // setCurrentIndex would emit just the index change.
    QTest::keyClick(f.choice, Qt::Key_Down);
    EXPECT_EQ(f.choice->currentText(), "x264");
    EXPECT_EQ(f.path->text(), path + "/export_1200_x264.mkv");
    EXPECT_EQ(f.from->GetValue(), 1202.0);
    EXPECT_EQ(f.to->GetValue(), 1205.0);

    const QString file = out.filePath("range.mkv");
    // Set after the codec, because choosing a codec writes a new default path into this field.
    f.path->setText(file);
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    // Checked without a wait: the click must return with the export under way, and the event loop
    // turned by WaitUntil carries it to its end.
    EXPECT_TRUE(f.Exporting());
    EXPECT_FALSE(playback->GetPlaybackInfo().playing);
    ASSERT_TRUE(WaitUntil([&] { return f.Idle(); }));
    EXPECT_EQ(f.progress->value(), 100);
    // Both ends of the range count: 1202 to 1205 is 4 frames, and 720p is 1280 by 720.
    EXPECT_EQ(ProbeLine(file), "h264,1280,720,4");
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
    // The range stays through the export's refreshes.
    EXPECT_EQ(f.from->GetValue(), 1202.0);
}

// A second dialog opened while the export runs follows it; Stop there ends it with a whole file.
TEST_F(ExportDialogs, VideoDialogOpenedDuringTheExportFollowsItAndStopFinalisesTheFile)
{
    // Forty pings leave room to open a second dialog at 5 percent and still press Stop before the
    // last frame.
    Open(Frames(1, 40));
    ModalCloser closer;
    VideoExportDialog first;
    first.SetVeduru(playback);
    first.show();
    Form f(first, "comboBoxCompression");
    const QString file = out.filePath("stopped.webm");
    f.path->setText(file);

    // Empty until the export's report fills it; the null pointer also tells the handler that no
    // second dialog has been opened yet.
    std::unique_ptr<VideoExportDialog> second;
    QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, &first, [&](PlaybackHint) {
        // Opened from inside the export's own report, as a user's click between two steps.
        if (!second && playback->GetMediaExportStatus().progress >= 5) {
            // Assigned before it is bound and shown, so a report arriving meanwhile finds it set
            // and does not open another.
            second = std::make_unique<VideoExportDialog>();
            second->SetVeduru(playback);
            second->show();
        }
    });
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return second != nullptr; }));
    Form g(*second, "comboBoxCompression");
    ASSERT_TRUE(WaitUntil([&] { return g.Exporting(); }));
    // Taken once the second dialog follows the export; a later rise shows that opening it did not
    // halt the work.
    const int before = playback->GetMediaExportStatus().progress;
    ASSERT_TRUE(WaitUntil([&] { return playback->GetMediaExportStatus().progress > before; })) << "the export goes on";
    QTest::mouseClick(g.stop, Qt::LeftButton);
    // Stop was pressed in the second dialog, yet the first must become idle too, since both show
    // the state of the same playback.
    ASSERT_TRUE(WaitUntil([&] { return g.Idle() && f.Idle(); }));
    const QStringList probe = ProbeLine(file).split(',');
    // ProbeLine appends ffprobe's error output, so a damaged file can change the number of fields.
    // This has to hold before probe[3] is read.
    ASSERT_EQ(probe.size(), 4) << probe.join(',').toStdString();
    EXPECT_EQ(probe.mid(0, 3), (QStringList{"vp8", "1280", "720"}));
    EXPECT_GT(probe[3].toInt(), 0);
    EXPECT_LT(probe[3].toInt(), 40);
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
    playback->SetPlaying(true);
    EXPECT_TRUE(playback->GetPlaybackInfo().playing) << "playing is allowed again";
    playback->SetPlaying(false);
}

// An empty path: one box, however often the record is read again; the next attempt shows its own.
TEST_F(ExportDialogs, VideoErrorsAreShownOncePerAttempt)
{
    Open(Frames(1, 4));
    ModalCloser closer;
    VideoExportDialog dialog;
    dialog.SetVeduru(playback);
    dialog.show();
    Form f(dialog, "comboBoxCompression");
    f.path->clear();
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    // No wait is needed: the box opens during the click, and the closer's timer dismisses it from
    // inside the box's own event loop. The closer must therefore exist before the click.
    ASSERT_EQ(closer.boxes.size(), 1);
    // ModalCloser joins title and text with "|". The text starts with the signature of the method
    // that failed, so renaming that method breaks this check; its parameters are left out.
    EXPECT_TRUE(closer.boxes[0].startsWith("Export Error|Error in virtual void VideoExportViewModel::Export("));
    EXPECT_TRUE(closer.boxes[0].endsWith("No video file is given.")) << closer.boxes[0].toStdString();
    EXPECT_TRUE(f.Idle());
    // Further refreshes (a codec choice) bring the same record text: no second box.
    QTest::keyClick(f.choice, Qt::Key_Down);
    QTest::keyClick(f.choice, Qt::Key_Down);
    EXPECT_EQ(closer.boxes.size(), 1);
    // Cleared again because the codec choices above have filled in a default path, with which the
    // export would not fail in this way.
    f.path->clear();
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    EXPECT_EQ(closer.boxes.size(), 2);
    // A new dialog starts without the old text.
    VideoExportDialog again;
    again.SetVeduru(playback);
    EXPECT_EQ(closer.boxes.size(), 2);
    EXPECT_TRUE(playback->GetMediaExportStatus().error.isEmpty());
}

// Runs two formats through one dialog, then a path whose parent folder is missing. The good
// exports come first, so the empty box list after them shows that they raised no error.
TEST_F(ExportDialogs, ImageDialogExportsPngAndJpgAndRefusesAFolderItCannotMake)
{
    Open(Frames(40, 6));
    ModalCloser closer;
    ImageExportDialog dialog;
    dialog.SetVeduru(playback);
    dialog.show();
    Form f(dialog, "comboBoxFormat");
    EXPECT_EQ(dialog.windowTitle(), "Export Image Session");
    EXPECT_EQ(f.path->text(), path + "/export");
    EXPECT_EQ(f.resolution->currentText(), "720p");
    EXPECT_EQ(f.Items(), (QStringList{"PNG", "JPG", "PGM"}));
    EXPECT_EQ(f.choice->currentText(), "PNG");
    EXPECT_EQ(f.from->GetValue(), 40.0);
    EXPECT_EQ(f.to->GetValue(), 45.0);
    EXPECT_TRUE(f.Idle());

    // The format doubles as the file extension, while PIL reports its own name for it: "JPG" files
    // are read back as "JPEG".
    struct Case {
        const char* format;
        const char* pil;
    } cases[] = {{"PNG", "PNG"}, {"JPG", "JPEG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString folder = out.filePath(c.format);  // made by the export
        f.path->setText(folder);
        f.choice->setCurrentText(c.format);
        // With the upper end left at 45, this gives three images, 43 to 45.
        f.from->SetValue(43);
        QTest::mouseClick(f.exportButton, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return f.Idle(); }));
        const QJsonObject images = ReadImages(folder);
        // ReadImages opens everything in the folder, so a stray file fails the test as well. Names
        // are the ping number padded to five digits: 43 becomes "00043".
        EXPECT_EQ(images.keys(), (QStringList{QString("00043.") + c.format, QString("00044.") + c.format,
                                               QString("00045.") + c.format}));
        for (const QString& name : images.keys())
            EXPECT_EQ(images[name].toString(), QString(c.pil) + ",1280,720") << name.toStdString();
    }
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();

    // The export makes one missing folder, as in the cases above, but not two: "two" does not
    // exist, so "two/levels" is refused and "two" is not left behind.
    f.path->setText(out.filePath("two/levels"));
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith("Export Error|")) << closer.boxes[0].toStdString();
    EXPECT_TRUE(closer.boxes[0].contains("cannot be created")) << closer.boxes[0].toStdString();
    EXPECT_TRUE(f.Idle());
    EXPECT_FALSE(QDir(out.filePath("two")).exists());
}

TEST_F(ExportDialogs, CurrentPingPopupWritesOneFullHdPngAndCancelOnlyClosesIt)
{
    Open(Frames(40, 6));
    ModalCloser closer;
    // Frame numbers count from 0 while files are named by ping: frame 2 of a recording starting at
    // ping 40 is ping 42, hence "00042.PNG".
    playback->SeekToFramenumber(2);
    Settle();
    // The seek may not have taken effect when the call returns; opening the popup too early could
    // export the previous ping.
    ASSERT_TRUE(WaitUntil([&] { return playback->GetDisplaySettings().currentFrame == 2; }));
    const QString exportFolder = path + "/export";
    {
        ExportCurrentPingDialog popup;
        EXPECT_EQ(popup.objectName(), "ProgressDialogPopup");
        EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
        popup.SetVeduru(playback);
        popup.show();
        EXPECT_EQ(popup.findChild<QProgressBar*>()->value(), 1);
        ASSERT_TRUE(WaitUntil([&] { return !popup.isVisible(); })) << "closes once the frame has gone on";
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(exportFolder + "/00042.PNG"); }));
        // A file can exist before it is fully written, so the image is read back after the export
        // has ended, too.
        ASSERT_TRUE(WaitUntil([&] { return !playback->GetMediaExportStatus().exporting; }));
    }
    // The popup writes 1920 by 1080, unlike the image dialog, which opens at 720p.
    EXPECT_EQ(ReadImages(exportFolder).value("00042.PNG").toString(), "PNG,1920,1080");

    // Cancel at once: the popup goes, the frame is still written.
    ASSERT_TRUE(QDir(exportFolder).removeRecursively());
    // A different frame from the first popup's, with the folder removed beforehand, so "00044.PNG"
    // can come from the cancelled popup alone.
    playback->SeekToFramenumber(4);
    ASSERT_TRUE(WaitUntil([&] { return playback->GetDisplaySettings().currentFrame == 4; }));
    ExportCurrentPingDialog popup;
    popup.SetVeduru(playback);
    popup.show();
    QTest::mouseClick(popup.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    // Checked straight after the click: the popup must hide at once and not wait for the frame,
    // which is awaited separately below.
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.result(), QDialog::Rejected);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(exportFolder + "/00044.PNG"); }));
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
}
