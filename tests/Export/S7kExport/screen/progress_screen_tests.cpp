// The running video export dialog as a person sees it: a real window under Xvfb with the progress
// the test holds at 40, the X screen grabbed and the bar's rows read by PIL: the chunk's colour
// covers 40 % (± 5) of the groove, and the dialog shows its texts.
#include "Export/S7kExport/ImageExportDialog.h"
#include "Export/S7kExport/S7kExportDialog.h"
#include "Export/S7kExport/VideoExportDialog.h"
#include "support/RunPython.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using zelk_gui_facade::VideoExportDialog;

namespace {

// Lets the window system paint: the events of a few event-loop turns.
void Paint()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Along rows of the bar, away from its centred text: the fraction of the groove (the columns
// inside the frame) whose pixels have the chunk's colour, the highlight of the palette.
const char* const kCoverage = R"(
import json
from PIL import Image
img = Image.open(PNG).convert('RGB')
x0, y0, w, h = BAR
hr, hg, hb = HIGHLIGHT
def chunk(p):
    # The style shades the chunk from the highlight colour: its hue, bluer than it is red.
    return (p[2] - p[0]) > 0.5 * (hb - hr) and abs(p[0] - hr) < 60 and abs(p[2] - hb) < 60
out = []
for y in (y0 + 4, y0 + 5, y0 + h - 6):
    row = [img.getpixel((x, y)) for x in range(x0, x0 + w)]
    # The groove: inside the frame's darker border columns at either end.
    left, right = 2, w - 2
    covered = sum(1 for p in row[left:right] if chunk(p))
    out.append(covered / float(right - left))
print(json.dumps({'coverage': out}))
)";

}  // namespace

TEST(VideoExportDialogOnScreen, TheRunningBarCoversItsShareOfTheGroove)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    VideoExportDialog dialog;
    dialog.move(40, 40);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The state of a running export, held by the test.
    dialog.OnExportStatus(true);
    dialog.OnUpdateProgress(40);
    Paint();

    QProgressBar* bar = dialog.findChild<QProgressBar*>("progressBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 40);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("cancelButton")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("exportButton")->isEnabled());
    const QPixmap screen = QApplication::primaryScreen()->grabWindow(0);
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    const QString png = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/running_video_dialog.png");
    ASSERT_TRUE(screen.save(png));

    const QPoint at = bar->mapToGlobal(QPoint(0, 0));
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    const std::string script = "PNG = '" + png.toStdString() + "'\nBAR = (" + std::to_string(at.x()) + ", " +
                               std::to_string(at.y()) + ", " + std::to_string(bar->width()) + ", " +
                               std::to_string(bar->height()) + ")\nHIGHLIGHT = (" + std::to_string(highlight.red()) +
                               ", " + std::to_string(highlight.green()) + ", " + std::to_string(highlight.blue()) +
                               ")\n" + kCoverage;
    const std::string printed = RunPython(script, "progress_coverage.py");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(printed)).object();
    ASSERT_TRUE(o.contains("coverage")) << printed;
    for (const auto& v : o["coverage"].toArray())
        EXPECT_NEAR(v.toDouble(), 0.40, 0.05) << printed;

    // The dialog as a whole is no blank window: its texts and controls give many colours.
    const QImage window = screen.copy(QRect(dialog.frameGeometry())).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < window.height(); y += 2)
        for (int x = 0; x < window.width(); x += 2)
            colours.insert(window.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}

// The other export dialogs as a person sees them, saved for a look: no blank windows.
TEST(ExportDialogsOnScreen, TheImageAnd7kDialogsAndThePopupShowTheirControls)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    zelk_gui_facade::ImageExportDialog image;
    zelk_gui_facade::S7kExportDialog s7k;
    zelk_gui_facade::ExportCurrentPingDialog popup;
    const std::pair<QDialog*, const char*> dialogs[] = {{&image, "image_dialog"}, {&s7k, "s7k_dialog"}, {&popup, "popup"}};
    for (const auto& [dialog, name] : dialogs) {
        dialog->move(40, 40);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        Paint();
        const QImage grab = QApplication::primaryScreen()->grabWindow(0).copy(dialog->frameGeometry()).toImage();
        QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
        EXPECT_TRUE(grab.save(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name + ".png"));
        QSet<QRgb> colours;
        for (int y = 0; y < grab.height(); y += 2)
            for (int x = 0; x < grab.width(); x += 2)
                colours.insert(grab.pixel(x, y));
        EXPECT_GT(colours.size(), 10) << name;
        dialog->hide();
    }
}
