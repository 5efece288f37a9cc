/*
 * Drives a lap reporter and a packet loss counter with a clock that moves only when a test changes
 * a local variable. The reporter is checked through the log lines it writes, the loss counter
 * through the value returned by each update. Both read the clock through a callback that refers to
 * that variable, so the variable must outlive them.
 */
#include "services/PerformanceReporter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

TEST(PerformanceReporterTest, LinePerTypeAfterThePeriod) {
    LogCapture log("PerformanceReporter");
    int64_t now = 1000;
    {
        PerformanceReporter r("ProcessingThread", 60000, [&] { return now; });
        r.StartLap();
        now += 5;
        r.EndLap(0);
        r.StartLap();
        now += 9;
        r.EndLap(0);
        EXPECT_TRUE(log.Lines().empty());
        // 60012 ms have passed since construction, more than the period of 60000, so the next
        // finished lap writes the report.
        now = 1000 + 60012;
        r.StartLap();
        r.EndLap(4);  // 0 ms: min becomes 0
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        // The laps of 5 and 9 ms sum to 14, average 7, and 14 / 60012 * 100 gives 0.0233287
        // percent.
        EXPECT_EQ(lines[0].message, "    ProcessingThread\t Elapsed 60012\t Type: SonarScanType" + std::string(12, ' ') +
                                        " Count: 2     Min: 5     Max: 9     Sum: 14    Average: 7     "
                                        "Percentage: 0.0233287");
        EXPECT_NE(lines[1].message.find("Type: BathyPointsType" + std::string(10, ' ') + " Count: 1     Min: 0     Max: 0 "),
                  std::string::npos);
        log.Clear();
        r.StartLap();
        now += 3;
        r.EndLap(13);
        now += 10000;
    }
    // Destruction reports at once.
    const auto lines = log.Lines();
    // One line means that the types reported earlier were reset and only the 3 ms lap remained.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("SonarStatusType"), std::string::npos);
}

TEST(PacketLossMonitorTest, GapsRestartsAndTenSecondWindow) {
    int64_t now = 100;
    auto seq = [&](std::initializer_list<uint32_t> numbers) {
        PacketLossMonitor m([&] { return now; });
        std::vector<int> out;
        for (uint32_t n : numbers) out.push_back(m.Update(n));
        return out;
    };
    EXPECT_EQ(seq({1, 2, 5}), (std::vector<int>{0, 0, 2}));
    // The step from 2 to 500 counts as a restart, not as 497 lost packets.
    EXPECT_EQ(seq({1, 2, 500, 501}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(seq({0, 7, 9}), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(seq({10, 9, 11}), (std::vector<int>{0, 0, 1}));  // 9 moves the last number back

    PacketLossMonitor m([&] { return now; });
    EXPECT_EQ(m.Update(10), 0);
    now += 20;
    // 11 and 12 are missing, stamped at 120. They still count at 130 and are dropped at 131.
    EXPECT_EQ(m.Update(13), 2);
    EXPECT_EQ(m.Update(14), 2);
    now += 10;
    EXPECT_EQ(m.Update(15), 2);  // a stamp exactly ten seconds old stays
    now += 1;
    EXPECT_EQ(m.Update(16), 0);
}
