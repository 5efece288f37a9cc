// A forward-looking head pair, two kestro heads on 127.0.0.1 and 127.0.0.2 linked the way the
// facade core links them: the shared range with the secondary's offset, the range re-sent when
// the primary comes back, two 7k servers, and a partner that goes away.

#include "FWDFixture.h"

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

class FWDPairOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        PrepareFWDSettings({"1234", "1235"});
        ASSERT_TRUE(primaryHead.Start("127.0.0.1", "1234", kFWDPartNumber));
        ASSERT_TRUE(secondaryHead.Start("127.0.0.2", "1235", kFWDPartNumber));
    }
    void TearDown() override
    {
        for (FWDProbe* p : {&primary, &secondary})
            if (p->veduru)
                p->veduru->Disconnect();
        primary.veduru.reset();
        secondary.veduru.reset();
    }
    void ConnectPair()
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
        request->SetSecondary(FWDHeadInfo("127.0.0.2", "1235", 1));
        const FWDPair pair = ConnectFWDPair(NewProtege(1), NewProtege(2), request);
        ASSERT_TRUE(pair.primary && pair.secondary);
        primary.Attach(pair.primary, &context);
        secondary.Attach(pair.secondary, &context);
        ASSERT_TRUE(WaitUntil([&] { return primary.Enabled() && secondary.Enabled(); }, 30000));
        ASSERT_TRUE(WaitUntil([&] {
            return pair.primary->GetMachine()->IsConnected() && pair.secondary->GetMachine()->IsConnected();
        }, 30000));
        Flush();
    }
    void Flush()
    {
        primary.Flush();
        secondary.Flush();
    }
    // The stop ranges each head was sent by fn.
    std::pair<QList<double>, QList<double>> RangesThrough(const std::function<void()>& fn)
    {
        Flush();
        const int a = primary.commands.size();
        const int b = secondary.commands.size();
        fn();
        Flush();
        return {StopRanges(primary.commands.mid(a)), StopRanges(secondary.commands.mid(b))};
    }

    KestroAt primaryHead;
    KestroAt secondaryHead;
    QObject context;
    FWDProbe primary;
    FWDProbe secondary;
};

TEST_F(FWDPairOnKestro, SharesTheRangeWithTheSecondarysOffset)
{
    ConnectPair();
    auto* first = static_cast<MultiFWDVeduru*>(primary.veduru.get());
    auto* second = static_cast<MultiFWDVeduru*>(secondary.veduru.get());
    EXPECT_EQ(first->GetRangeOffset(), 0.0);
    EXPECT_EQ(second->GetRangeOffset(), 1.0);

    // Each head has a 7k server of its own: the stored port and the next one.
    EXPECT_TRUE(WaitUntil([] { return PortListens("127.0.0.1", 7000) && PortListens("127.0.0.1", 7001); }, 10000));

    using Ranges = std::pair<QList<double>, QList<double>>;
    EXPECT_EQ(RangesThrough([&] { first->ChangeLowerFilter(20.0); }), Ranges({20.0}, {19.0}));
    EXPECT_EQ(RangesThrough([&] { second->ChangeLowerFilter(20.0); }), Ranges({20.0}, {19.0}));
    // The secondary's head stands at 19; its record shows the shared range.
    ASSERT_TRUE(WaitUntil([&] { return second->FWDVeduru::GetFWDState().stopRange == 19.0; }, 5000));
    EXPECT_EQ(second->GetFWDState().stopRange, 20.0);
    EXPECT_EQ(first->GetFWDState().stopRange, 20.0);
}

TEST_F(FWDPairOnKestro, ThePrimaryComingBackResendsTheRangeToBoth)
{
    ConnectPair();
    static_cast<IFWD&>(*primary.veduru).ChangeLowerFilter(30.0);
    Flush();
    ASSERT_TRUE(WaitUntil([&] { return secondary.veduru->FWDVeduru::GetFWDState().stopRange == 29.0; }, 5000));

    // The primary head goes away and comes back on the same address.
    // Only the re-sent range goes to the secondary meanwhile.
    const int connections = primary.connections;
    const int sentToSecondary = secondary.commands.size();
    primaryHead.proc->kill();
    primaryHead.proc->waitForFinished();
    ASSERT_TRUE(primaryHead.Start("127.0.0.1", "1234", kFWDPartNumber));
    ASSERT_TRUE(WaitUntil([&] { return primary.connections > connections; }, 30000));
    // The re-sent range reaches the secondary, which never lost its head.
    ASSERT_TRUE(WaitUntil([&] { return !StopRanges(secondary.commands.mid(sentToSecondary)).isEmpty(); }, 10000))
        << secondary.commands.mid(sentToSecondary).join(" | ").toStdString();
    EXPECT_EQ(StopRanges(secondary.commands.mid(sentToSecondary)), QList<double>{29.0});
}

// A pair head whose resync can be asked for at once, before its head's first setup arrives.
class EarlyMultiFWD : public MultiFWDVeduru {
public:
    using MultiFWDVeduru::MultiFWDVeduru;
    using MultiFWDVeduru::_ResyncRange;
};

// A resync asked before the primary knows its stop range waits for the first setup copy and then
// sends that range, never 0.
TEST_F(FWDPairOnKestro, AResyncBeforeTheFirstSetupWaitsForIt)
{
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
    request->SetSecondary(FWDHeadInfo("127.0.0.2", "1235", 1));
    auto first = std::make_shared<EarlyMultiFWD>(NewProtege(1));
    auto second = std::make_shared<EarlyMultiFWD>(NewProtege(2));
    first->_CreateMachine(request->PrimaryOnly());
    second->_CreateMachine(request->SecondaryOnly());
    first->SetPartner(second);
    second->SetPartner(first);
    second->SetRangeOffset(1.0);
    primary.Attach(first, &context);
    secondary.Attach(second, &context);
    ASSERT_TRUE(first->GetMachine() && second->GetMachine());
    first->_ResyncRange();  // no setup has reached the GUI thread yet
    Flush();
    ASSERT_TRUE(WaitUntil([&] { return primary.Enabled() && secondary.Enabled(); }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return !StopRanges(primary.commands).isEmpty(); }, 10000))
        << primary.commands.join(" | ").toStdString();
    Flush();
    const double stop = first->GetFWDState().stopRange;
    EXPECT_GT(stop, 0.0);
    EXPECT_FALSE(StopRanges(primary.commands).contains(0.0)) << primary.commands.join(" | ").toStdString();
    EXPECT_FALSE(StopRanges(secondary.commands).contains(-1.0)) << secondary.commands.join(" | ").toStdString();
    EXPECT_TRUE(StopRanges(secondary.commands).contains(stop - 1.0)) << secondary.commands.join(" | ").toStdString();
}

TEST_F(FWDPairOnKestro, AHeadWorksOnWhenItsPartnerIsGone)
{
    ConnectPair();
    secondary.veduru->Disconnect();
    secondary.veduru.reset();
    const auto ranges = RangesThrough([&] { static_cast<IFWD&>(*primary.veduru).ChangeLowerFilter(25.0); });
    EXPECT_EQ(ranges.first, QList<double>{25.0});
    EXPECT_EQ(primary.veduru->GetFWDState().stopRange, 25.0);
}

}  // namespace
