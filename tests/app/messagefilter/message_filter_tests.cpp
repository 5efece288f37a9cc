/*
 * Feeds messages to a filter and checks the summary lines it emits, one per distinct text with its
 * count, sorted by text. Most tests set an interval of an hour, so only the explicit Flush emits;
 * the last uses one millisecond and an event loop.
 */
#include "app/messagefilter/RequrringMessageFilter.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The connection keeps a reference to lines, so the list must exist for as long as f can emit.
void Collect(RequrringMessageFilter& f, QStringList& lines) {
    QObject::connect(&f, &RequrringMessageFilter::MessageReady, [&lines](const QString& t) { lines << t; });
}

}  // namespace

TEST(RequrringMessageFilter, APlaceholderInTheMessageStaysAsItIs) {
    RequrringMessageFilter f(nullptr, 3600000);
    QStringList lines;
    Collect(f, lines);
    // With chained QString::arg calls, a "%1" inside the text would take the count and give "Rate
    // 2 exceeded".
    f.AddMessage("Rate %1 exceeded");
    f.AddMessage("Rate %1 exceeded");
    f.Flush();
    ASSERT_EQ(lines, QStringList{"Rate %1 exceeded(2 times)"});
}

TEST(RequrringMessageFilter, SummarisesEachPeriodInTextOrder) {
    RequrringMessageFilter f(nullptr, 3600000);  // flushed by hand
    QStringList lines;
    Collect(f, lines);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) f.AddMessage("send failed");
        });
    // Joined before the flush, so all 4 x 250 = 1000 additions must be counted.
    for (auto& t : threads) t.join();
    f.AddMessage("b once");
    f.AddMessage("a twice");
    f.AddMessage("a twice");
    f.Flush();
    EXPECT_EQ(lines, (QStringList{"a twice(2 times)", "b once(1 times)", "send failed(1000 times)"}));
    lines.clear();
    // The first flush cleared the counts, so an empty period emits nothing.
    f.Flush();
    EXPECT_TRUE(lines.isEmpty());
}

TEST(RequrringMessageFilter, TimerFlushesAtTheInterval) {
    int argc = 1;
    char name[] = "messagefilter_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    RequrringMessageFilter f(nullptr, 1);
    QStringList lines;
    QObject::connect(&f, &RequrringMessageFilter::MessageReady, [&](const QString& t) {
        lines << t;
        app.quit();
    });
    f.AddMessage("x");
    app.exec();  // returns on the first summary
    EXPECT_EQ(lines, QStringList{"x(1 times)"});
}
