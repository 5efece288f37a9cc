// The 7k export dialog on the real playback facade: the recording's range and default file, an
// export read back by the independent 7k reader (a single head and the M_/S_ files of a pair),
// seeks and steps of the playback during the export, Stop, an unwritable file shown once, and a
// dialog opened while the export runs.
#include "ExportDialogFixture.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "Export/S7kExport/S7kExportDialog.h"
#include "machines/S7kExporter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace zelk_gui_facade;
using namespace dialogtest;

namespace {

struct S7kForm {
    QLineEdit* path;
    QPushButton* choose;
    EditableDoubleSlider* from;
    EditableDoubleSlider* to;
    QCheckBox* crop;
    QProgressBar* progress;
    QLabel* info;
    QPushButton* close;
    QPushButton* stop;
    QPushButton* exportButton;
    explicit S7kForm(S7kExportDialog& d)
        : path(d.findChild<QLineEdit*>("lineEdit")),
          choose(d.findChild<QPushButton*>("chooseButton")),
          from(d.findChild<EditableDoubleSlider*>("spinFrom")),
          to(d.findChild<EditableDoubleSlider*>("spinTo")),
          crop(d.findChild<QCheckBox*>("checkBoxFollowBDA")),
          progress(d.findChild<QProgressBar*>("progressBar")),
          info(d.findChild<QLabel*>("infoLabel")),
          close(d.findChild<QPushButton*>("closeButton")),
          stop(d.findChild<QPushButton*>("cancelButton")),
          exportButton(d.findChild<QPushButton*>("exportButton"))
    {
        EXPECT_TRUE(path && choose && from && to && crop && progress && info && close && stop && exportButton);
    }
    bool Idle() const
    {
        return exportButton->isEnabled() && close->isEnabled() && from->isEnabled() && to->isEnabled() &&
               !stop->isEnabled();
    }
    bool Exporting() const
    {
        return !exportButton->isEnabled() && !close->isEnabled() && !from->isEnabled() && !to->isEnabled() &&
               stop->isEnabled();
    }
};

}  // namespace

TEST_F(ExportDialogs, S7kDialogShowsTheRecordingAndExportsEveryPingOnceWhileThePlaybackMoves)
{
    Open(Frames(20, 14));
    ModalCloser closer;
    S7kExportDialog dialog;
    dialog.SetPlayback(playback);
    dialog.show();
    S7kForm f(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Export s7k Session");
    EXPECT_EQ(f.path->text(), path + "/2023-09-01_11-03-49_export1.s7k");
    EXPECT_EQ(f.from->GetValue(), 20.0);
    EXPECT_EQ(f.to->GetValue(), 33.0);
    EXPECT_EQ(f.from->GetMinimum(), 20.0);
    EXPECT_EQ(f.to->GetMaximum(), 33.0);
    EXPECT_TRUE(f.Idle());

    // No file chosen: the path stays.
    QTest::mouseClick(f.choose, Qt::LeftButton);
    EXPECT_EQ(closer.choosers, 1);
    EXPECT_EQ(f.path->text(), path + "/2023-09-01_11-03-49_export1.s7k");

    // Seeks and steps on every report of the export.
    int turns = 0;
    QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, &dialog, [&](PlaybackHint hint) {
        if (!hint.Has(PlaybackHint::S7kExportChanged) || !playback->GetS7kExportStatus().exporting)
            return;
        ++turns;
        if (turns % 2)
            playback->SeekToFramenumber((turns * 5) % 14);
        else
            playback->Step(turns % 4 ? 1 : -1);
    });
    const QString file = out.filePath("single.s7k");
    f.path->setText(file);
    f.from->SetValue(21);
    f.to->SetValue(32);
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    EXPECT_TRUE(f.Exporting());
    EXPECT_EQ(f.path->text(), file) << "the field keeps the file typed";
    ASSERT_TRUE(WaitUntil([&] { return f.info->text() == "Done!"; }));
    EXPECT_TRUE(f.Idle());
    EXPECT_GT(turns, 10);
    EXPECT_EQ(f.progress->value(), 100);
    const QJsonObject s7k = ReadS7k(file);
    EXPECT_EQ(s7k["first"].toInt(), 7200);
    EXPECT_EQ(Ints(s7k["7000"]), Range(21, 32));
    EXPECT_EQ(Ints(s7k["7027"]), Range(21, 32));
    // The record's range is the export's now: the controls are limited to it.
    EXPECT_EQ(f.from->GetMinimum(), 21.0);
    EXPECT_EQ(f.to->GetMaximum(), 32.0);
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
}

TEST_F(ExportDialogs, S7kDialogOfAPairIsDoneWhenBothHeadsAre)
{
    Open(Frames(10, 8, true));
    ASSERT_EQ(sub->GetMachines().size(), 2u);
    ModalCloser closer;
    S7kExportDialog dialog;
    dialog.SetPlayback(playback);
    dialog.show();
    S7kForm f(dialog);
    int doneShown = 0;
    bool idleEarly = false;
    QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, &dialog, [&](PlaybackHint) {
        // The record says exporting until both heads have ended.
        const S7kExportStatus now = playback->GetS7kExportStatus();
        const bool running = sub->GetS7kExporter(0)->IsExporting() || sub->GetS7kExporter(1)->IsExporting();
        idleEarly = idleEarly || (!now.exporting && running);
        if (f.info->text() != "Done!")
            return;
        ++doneShown;
        const S7kExportStatus s = playback->GetS7kExportStatus();
        EXPECT_TRUE(s.primaryDone && s.secondaryDone);
    });
    f.path->setText(out.filePath("pair.s7k"));
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    EXPECT_EQ(f.info->text(), "Exporting to M_pair.s7k and S_pair.s7k");
    ASSERT_TRUE(WaitUntil([&] { return f.info->text() == "Done!"; }));
    EXPECT_GT(doneShown, 0);
    EXPECT_FALSE(idleEarly) << "one head's end left the other running";
    EXPECT_TRUE(f.Idle());
    for (const char* name : {"M_pair.s7k", "S_pair.s7k"}) {
        const QJsonObject s7k = ReadS7k(out.filePath(name));
        EXPECT_EQ(s7k["first"].toInt(), 7200) << name;
        EXPECT_EQ(Ints(s7k["7000"]), Range(10, 17)) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(out.filePath("pair.s7k")));
    EXPECT_TRUE(closer.boxes.isEmpty()) << closer.boxes.join("\n").toStdString();
}

TEST_F(ExportDialogs, S7kDialogStopAnUnwritableFileAndADialogOpenedDuringTheExport)
{
    Open(Frames(1, 30, true));
    ModalCloser closer;
    auto first = std::make_unique<S7kExportDialog>();
    first->SetPlayback(playback);
    first->show();
    S7kForm f(*first);

    // An unwritable file: one box, also through the refreshes that follow.
    f.path->setText(out.filePath("no/such/folder/x.s7k"));
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return f.Idle() && !closer.boxes.isEmpty(); }));
    Settle();
    first->UpdateFromExportInfo();
    ASSERT_EQ(closer.boxes.size(), 1) << closer.boxes.join("\n").toStdString();
    EXPECT_TRUE(closer.boxes[0].startsWith("Export Error|Error in void S7kExporter::StartExport("))
        << closer.boxes[0].toStdString();

    // A second dialog while the export runs: the same exporters, followed to the end.
    const QString file = out.filePath("long.s7k");
    f.path->setText(file);
    QTest::mouseClick(f.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return playback->GetS7kExportStatus().progress >= 10; }));
    S7kExporter* const running = sub->GetS7kExporter(0);
    first.reset();  // closed while exporting: the export goes on
    S7kExportDialog second;
    second.SetPlayback(playback);
    second.show();
    S7kForm g(second);
    EXPECT_EQ(sub->GetS7kExporter(0), running);
    ASSERT_TRUE(WaitUntil([&] { return g.Exporting(); }));
    ASSERT_TRUE(WaitUntil([&] { return g.info->text() == "Done!"; }));
    for (const char* name : {"M_long.s7k", "S_long.s7k"})
        EXPECT_EQ(Ints(ReadS7k(out.filePath(name))["7000"]), Range(1, 30)) << name;

    // Stop: "Export canceled" at once, an idle dialog once the exporters have stopped.
    g.path->setText(out.filePath("stopped.s7k"));
    QTest::mouseClick(g.exportButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return playback->GetS7kExportStatus().progress >= 10; }));
    QTest::mouseClick(g.stop, Qt::LeftButton);
    EXPECT_EQ(g.info->text(), "Export canceled");
    EXPECT_EQ(g.progress->value(), 1);
    ASSERT_TRUE(WaitUntil([&] { return g.Idle(); }));
    const S7kExportStatus s = playback->GetS7kExportStatus();
    EXPECT_FALSE(s.exporting);
    EXPECT_FALSE(s.primaryDone && s.secondaryDone);
    const std::vector<int> kept = Ints(ReadS7k(out.filePath("M_stopped.s7k"))["7000"]);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 30u);
    EXPECT_EQ(kept, Range(1, int(kept.size())));
    EXPECT_EQ(closer.boxes.size(), 1) << closer.boxes.join("\n").toStdString();
}

// A path wider than its field shows its start and its end, "…" between, while it is not edited;
// the field keeps the whole path and shows it as its tool tip; edited, it is Qt's own field again.
TEST(S7kDialogPath, ALongPathIsElidedInTheMiddleWithTheWholePathAsToolTip)
{
    S7kExportDialog dialog;
    S7kForm form(dialog);
    ASSERT_NE(form.path, nullptr);
    const QString path = QStringLiteral("/media/survey/2024-05-01-12_30_45/harbour_entrance_north/line_0042/"
                                        "very_long_folder_name_of_the_survey_day/export_of_the_first_pings.s7k");
    form.path->setText(path);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_GT(form.path->fontMetrics().horizontalAdvance(path), form.path->width());
    EXPECT_EQ(form.path->text(), path);
    EXPECT_EQ(form.path->toolTip(), path);
    form.choose->setFocus();
    QCoreApplication::processEvents();
    const QImage elided = form.path->grab().toImage();
    // It reads as the field reads the path's start and end with "…" between: the field given
    // that shorter text draws (nearly) the same pixels.
    QString shown;
    for (int room = form.path->width(); room > 0; --room) {
        shown = form.path->fontMetrics().elidedText(path, Qt::ElideMiddle, room);
        if (form.path->fontMetrics().horizontalAdvance(shown) + 8 < form.path->width())
            break;
    }
    ASSERT_TRUE(shown.startsWith(QStringLiteral("/media")) && shown.endsWith(QStringLiteral(".s7k"))) << shown.toStdString();
    form.path->setText(shown);
    form.path->setCursorPosition(0);
    QCoreApplication::processEvents();
    const QImage plain = form.path->grab().toImage();
    ASSERT_EQ(plain.size(), elided.size());
    int differ = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            differ += plain.pixel(x, y) != elided.pixel(x, y);
    EXPECT_LT(differ, plain.width() * plain.height() / 10) << differ << " pixels differ";
    EXPECT_EQ(form.path->toolTip(), shown);
}
