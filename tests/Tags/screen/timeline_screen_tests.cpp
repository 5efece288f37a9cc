// The tag timeline as a person sees it: a frameless window under Xvfb, the X screen grabbed and
// one row checked by a python3 PIL reader: the bars' columns tinted dark cyan at half opacity
// over the background, the background (51, 51, 51) everywhere else.
#include "Tags/TagEventView.h"
#include "../FakePlayback.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TAG_INFO Tag(std::int64_t ping, double time, double duration)
{
    auto t = std::make_shared<TagInfo>(TagInfo::CreateNew());
    t->SetPingNumber(ping);
    t->SetTime(time);
    t->SetDuration(duration);
    return t;
}

}  // namespace

TEST(TimelineOnScreen, BarsAreTintedExactlyWhereTheyArePlaced)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (xvfb-run missing)";
    // Eleven frames, one a second from t = 0.
    auto playback = std::make_shared<tagtest::FakePlayback>(11);
    TagEventView view;
    view.setWindowFlags(Qt::FramelessWindowHint);
    view.move(0, 0);
    view.resize(406, 24);
    view.SetVeduru(playback);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Frames 0 (one frame), 4..6 and 10 (the right end).
    view.RefreshTags(11, TagInfoSet{Tag(1, 0.0, 0.0), Tag(5, 4.0, 2.0), Tag(11, 10.0, 0.0)});
    QTest::qWait(200);

    // The columns each bar covers on the screen, outline included, through the view's mapping.
    QStringList bars;
    for (QGraphicsItem* item : view.GetScene()->items(Qt::AscendingOrder)) {
        const QRectF r = static_cast<QGraphicsRectItem*>(item)->rect();
        const QPoint left = view.GetView()->viewport()->mapToGlobal(view.GetView()->mapFromScene(r.topLeft()));
        const QPoint right = view.GetView()->viewport()->mapToGlobal(view.GetView()->mapFromScene(r.topRight()));
        bars << QString("%1-%2").arg(left.x()).arg(right.x());
    }
    ASSERT_EQ(bars.size(), 3);
    const QWidget* port = view.GetView()->viewport();
    const QPoint origin = port->mapToGlobal(QPoint(0, 0));
    const int row = origin.y() + port->height() / 2;

    QTemporaryDir dir;
    const QString png = dir.filePath("screen.png");
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(png));
    QProcess reader;
    reader.start("/usr/bin/python3", {QString(ZELK_TAGS_SCREEN_DIR) + "/timeline_pixels.py", png, QString::number(row),
                                      QString::number(origin.x()), QString::number(origin.x() + port->width()),
                                      bars.join(",")});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardOutput().toStdString()
                                    << reader.readAllStandardError().toStdString() << " bars " << bars.join(",").toStdString();
}
