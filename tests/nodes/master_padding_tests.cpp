// Conditional processing and master padding: install order, measuring and cutting rules.
#include "NodeTestSupport.h"

#include "nodes/AccountForMasterPaddingNode.h"
#include "nodes/ConditionalProcessingNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 20 kHz, 1500 m/s, k = 2: 0.0375 m per sample.
std::shared_ptr<SonarScan> WcScan(int first, int count, float sv = 1500.0f, int testPoint = 11, float rate = 20000.0f) {
    auto scan = MakeScan(TestPing(2, count), std::vector<int>(size_t(2 * count), 7));
    scan->header.ping.t0 = first;
    scan->header.ping.sound_velocity = sv;
    scan->header.ping.test_point = testPoint;
    scan->header.ping.sample_rate = rate;
    return scan;
}

std::shared_ptr<SideScan> SsScan(int first, int count) {
    auto scan = std::make_shared<SideScan>();
    scan->header.ping = TestPing(2, count);
    scan->header.ping.t0 = first;
    scan->samples.assign(size_t(4 * count), 1);
    return scan;
}

}  // namespace

TEST(ConditionalProcessingNode, ActsBeforeForwarding) {
    std::vector<int> seen;
    ConditionalProcessingNode node([](const std::shared_ptr<ZELKPacket>& p) { return p->GetType() == SonarScanType; },
                                   [&](const std::shared_ptr<ZELKPacket>& p) {
                                       static_cast<SonarScanPacket&>(*p).GetData()->SetSampleCount(1);
                                       seen.push_back(p->GetType());
                                   });
    Sink sink;
    int countSeen = -1;
    sink.onPacket = [&](const std::shared_ptr<ZELKPacket>& p) {
        if (p->GetType() == SonarScanType) countSeen = static_cast<SonarScanPacket&>(*p).GetData()->header.ping.sample_count;
    };
    node.AddOutput(&sink);
    auto bathy = std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>());
    node.ProcessPacket(bathy);
    node.ProcessPacket(ScanPacket(WcScan(0, 10)));
    EXPECT_EQ(seen, (std::vector<int>{SonarScanType}));
    EXPECT_EQ(countSeen, 1) << "the output sees the changed record";
    EXPECT_EQ(sink.Packets().front(), bathy) << "other packets pass untouched";

    ConditionalProcessingNode empty(nullptr, nullptr);
    EXPECT_THROW(empty.ProcessPacket(bathy), std::bad_function_call);
}

TEST(AccountForMasterPaddingNode, InstallSplicesBehindTheTarget) {
    AccountForWCMasterPaddingNode padding;
    Sink target, a, b, c;
    target.AddOutput(&a);
    target.AddOutput(&b);
    target.AddOutput(&c);
    padding.Install(true, &target);
    const auto outputs = target.GetOutputs();
    ASSERT_EQ(outputs.size(), 1u);
    IProcessPacketNode* inserted = outputs.front();
    EXPECT_EQ(inserted->GetOutputs(), (std::list<IProcessPacketNode*>{&a, &b, &c}));

    // A second install behind the same target goes between it and the first node.
    AccountForSSMasterPaddingNode ss;
    ss.Install(false, &target);
    ASSERT_EQ(target.GetOutputs().size(), 1u);
    EXPECT_EQ(target.GetOutputs().front()->GetOutputs(), (std::list<IProcessPacketNode*>{inserted}));
}

TEST(AccountForMasterPaddingNode, CutRules) {
    struct Case {
        const char* what;
        double stored;  // range measured from the secondary (m); NaN: nothing measured yet
        int first, count;
        float sv;
        int testPoint;
        float rate;
        int expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no secondary record yet", nan, 0, 400, 1500.0f, 11, 20000.0f, 400},
        {"cut to the secondary's range", 7.5, 0, 400, 1500.0f, 11, 20000.0f, 200},
        {"first sample index counts", 7.5, 100, 400, 1500.0f, 11, 20000.0f, 100},
        {"range at the start: unchanged", 3.75, 100, 400, 1500.0f, 11, 20000.0f, 400},
        {"range below the start: unchanged", 1.0, 100, 400, 1500.0f, 11, 20000.0f, 400},
        {"less than one sample: exactly 1", 3.76, 100, 400, 1500.0f, 11, 20000.0f, 1},
        {"beyond the record's end: never raised", 100.0, 0, 400, 1500.0f, 11, 20000.0f, 400},
        {"sound velocity 0: 1500 m/s", 7.5, 0, 400, 0.0f, 11, 20000.0f, 200},
        {"sound velocity NaN: 1500 m/s", 7.5, 0, 400, std::nanf(""), 11, 20000.0f, 200},
        {"type field 37: factor 8", 1.875, 0, 400, 1500.0f, 37, 20000.0f, 200},
        {"sample rate 0: not cut", 7.5, 0, 400, 1500.0f, 11, 0.0f, 400},
        {"negative sample rate: not cut", 7.5, 0, 400, 1500.0f, 11, -5.0f, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountForWCMasterPaddingNode wc;
        AccountForSSMasterPaddingNode ss;
        Sink secondaryGraph, primaryGraph, secondaryOut, primaryOut;
        secondaryGraph.AddOutput(&secondaryOut);
        primaryGraph.AddOutput(&primaryOut);
        for (AccountForMasterPaddingNode* p : {static_cast<AccountForMasterPaddingNode*>(&wc),
                                               static_cast<AccountForMasterPaddingNode*>(&ss)}) {
            p->Install(true, &secondaryGraph);
            p->Install(false, &primaryGraph);
        }
        IProcessPacketNode* secondary = secondaryGraph.GetOutputs().front();
        IProcessPacketNode* primary = primaryGraph.GetOutputs().front();
        if (!std::isnan(c.stored)) {
            // A secondary record of 1000 samples whose sample rate puts its end at the stored range.
            const float rate = float(1000.0 * 750.0 / c.stored);
            auto secondaryLine = SsScan(0, 1000);
            secondaryLine->header.ping.sample_rate = rate;
            secondary->ProcessPacket(ScanPacket(WcScan(0, 1000, 1500.0f, 11, rate)));
            secondary->ProcessPacket(std::make_shared<SideScanPacket>(secondaryLine));
            EXPECT_NEAR(wc.Store().GetStoredRange(), c.stored, 1e-6 * c.stored);
            EXPECT_NEAR(ss.Store().GetStoredRange(), c.stored, 1e-6 * c.stored);
        }
        auto scan = WcScan(c.first, c.count, c.sv, c.testPoint, c.rate);
        auto line = SsScan(c.first, c.count);
        line->header.ping = scan->header.ping;
        const size_t bytes = scan->samples.size();
        primary->ProcessPacket(ScanPacket(scan));
        primary->ProcessPacket(std::make_shared<SideScanPacket>(line));
        EXPECT_EQ(scan->header.ping.sample_count, c.expected);
        EXPECT_EQ(line->header.ping.sample_count, c.expected);
        EXPECT_EQ(scan->samples.size(), bytes) << "only the header changes";
        EXPECT_EQ(primaryOut.Types(), (std::vector<int>{SonarScanType, SideScanType}));
        EXPECT_EQ(secondaryOut.Packets().size(), std::isnan(c.stored) ? 0u : 2u);
    }
}

TEST(AccountForMasterPaddingNode, RecordsWithoutASampleRateAreNotMeasured) {
    AccountForWCMasterPaddingNode wc;
    Sink target;
    wc.Install(true, &target);
    IProcessPacketNode* measure = target.GetOutputs().front();
    measure->ProcessPacket(ScanPacket(WcScan(0, 200)));
    EXPECT_NEAR(wc.Store().GetStoredRange(), 7.5, 1e-9);
    measure->ProcessPacket(ScanPacket(WcScan(0, 400, 1500.0f, 11, 0.0f)));
    EXPECT_NEAR(wc.Store().GetStoredRange(), 7.5, 1e-9);
    // The other kind does not touch this store.
    measure->ProcessPacket(std::make_shared<SideScanPacket>(SsScan(0, 400)));
    EXPECT_NEAR(wc.Store().GetStoredRange(), 7.5, 1e-9);
}
