// Many snapshot clients at once on the wedge's port: each gets its JPEG of the view, one that never
// reads keeps no other waiting, and the view keeps its size and its events running.
#include "WedgeOnKestro.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using namespace zelk_gui_facade;

namespace {

TEST(WedgeSnapshotClients, EightClientsInALoopEachGetTheirJpegBesideASilentOne)
{
    REQUIRE_PRIVATE_NETWORK();
    WedgeWidget wedge;
    ASSERT_TRUE(wedge.IsServingSnapshots());
    auto relay = std::make_shared<WedgeVeduru>();
    wedge.SetWedgeVeduru(relay);
    emit relay->WedgeChanged(WedgeHint(2));
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    wedge.ShowImage(image, nullptr);
    wedge.resize(700, 500);
    wedge.show();
    const QSize viewSize = wedge.GetView()->size();

    // The longest time the GUI thread's events waited while the clients fetched (written to the
    // test's record; speed is measured by a benchmark, not asserted here).
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    tick.start();

    constexpr int kClients = 8;
    constexpr int kRounds = 4;
    QProcess clients;
    clients.start("/usr/bin/python3", {QStringLiteral(ZELK_VIEWS_LIVE_TEST_DIR "/snapshot_clients.py"), "127.0.0.1",
                                       "9199", QString::number(kClients), QString::number(kRounds)});
    ASSERT_TRUE(clients.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return clients.state() == QProcess::NotRunning; }, 120000));
    tick.stop();
    const QStringList lines = QString::fromUtf8(clients.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kClients * kRounds) << QString::fromUtf8(clients.readAllStandardError()).toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(" JPEG 1024 768")) << line.toStdString();
    EXPECT_EQ(wedge.GetView()->size(), viewSize);
    ::testing::Test::RecordProperty("longest_gui_gap_ms", int(longestGap));
    std::printf("longest GUI gap while the clients fetched: %d ms\n", int(longestGap));
}

}  // namespace
