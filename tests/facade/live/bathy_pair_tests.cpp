// A head pair through one bathymetric sub-facade: the heads in privilege order behind the
// pair machine, the secondary's pings under head index 1, the pair's geometry and the
// recording texts of both heads.

#include "BathyFixture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/SystemComponentsInfo.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelk_gui_facade;
namespace fs = std::filesystem;

namespace {

TEST_F(BathyPairOnKestro, DrivesBothHeadsThroughThePairMachine)
{
    ConnectPair();
    const auto& heads = veduru->GetHeads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].machine->GetSonarInfo()->GetPrivilege(), 0);
    EXPECT_EQ(heads[1].machine->GetSonarInfo()->GetPrivilege(), 1);
    ASSERT_TRUE(veduru->GetMultiMachine());
    EXPECT_EQ(provider.rotatorNodes, 0);  // a pair takes no rotator node
    EXPECT_EQ(veduru->GetControl().get(), static_cast<ISonarControls*>(veduru->GetMultiMachine().get()));
    const BathyState state = veduru->GetBathyState();
    EXPECT_TRUE(state.dualHead);
    EXPECT_EQ(state.setupDualHeadFlag, 1);
    EXPECT_EQ(state.sonarIds, (QStringList{"62810-1-b_1234", "62810-1-b_1235"}));
    EXPECT_EQ(state.primaryFlags, (std::vector<bool>{true, false}));

    const auto secondaryWedge = veduru->GetWedgeVeduru("62810-1-b_1235");
    ASSERT_TRUE(secondaryWedge);
    EXPECT_TRUE(secondaryWedge->GetWedgeSettings().secondaryHead);
    EXPECT_TRUE(secondaryWedge->GetWedgeSettings().dualHead);
    EXPECT_EQ(secondaryWedge->GetWedgeSettings().privilege, 1);
    EXPECT_FALSE(veduru->GetWedgeVeduru("62810-1-b_1234")->GetWedgeSettings().secondaryHead);

    // Both heads' pings reach the statistics, the secondary's under head index 1.
    veduru->SetPlaying(true);
    ASSERT_TRUE(WaitUntil([&] {
        const WedgeImageInfo info = veduru->GetDisplaySettings().imageInfo;
        return info.pingNumber.count(0) && info.pingNumber.count(1) && info.pingNumber.at(1) > 0;
    }, 20000));
    EXPECT_EQ(veduru->GetDisplaySettings().imageInfo.pingNumber.size(), 2u);
}

TEST_F(BathyPairOnKestro, RecordsTheTextsOfBothHeads)
{
    ConnectPair();
    QTemporaryDir area;
    const QString session = area.filePath("pair_session");
    veduru->SetPlaying(true);
    FlushAll();
    ASSERT_TRUE(veduru->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recording; }, 20000));
    // Pings of both heads that came after the start, so the recording holds frames of each; a
    // ping shown before the start says nothing of what was recorded.
    auto pingOf = [&](int head) {
        const auto numbers = veduru->GetDisplaySettings().imageInfo.pingNumber;
        const auto it = numbers.find(head);
        return it == numbers.end() ? -1ll : static_cast<long long>(it->second);
    };
    const long long startPrimary = pingOf(0), startSecondary = pingOf(1);
    ASSERT_TRUE(WaitUntil([&] { return pingOf(0) >= startPrimary + 2 && pingOf(1) >= startSecondary + 2; }, 20000));
    veduru->SetRecording(false, RecordingInfo());
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetBathyState().recording; }, 20000));
    DropVeduru();

    RecordedSession recorded;
    ASSERT_TRUE(recorded.OpenRecording(session));
    SystemComponentsInfo texts;
    recorded.ReadSystemComponentsInfo(texts);
    for (unsigned kind = 0; kind <= 4; ++kind)
        EXPECT_EQ(texts.Get(kind).size(), 1u) << "kind " << kind;
    ASSERT_EQ(texts.Get(3).size(), 1u);
    EXPECT_NE(texts.Get(3).front().find("serial=1235\n"), std::string::npos) << texts.Get(3).front();
}

// The gate tilt of a pair is the negated tilt of the heads; leaving a negative tilt re-sends
// the shown opening angle.
TEST_F(BathyPairOnKestro, SendsTheGateTiltNegated)
{
    ConnectPair();
    // A single head's machine writes "set_gate_tilt -t" for a tilt t; the pair machine hands the
    // primary the tilt it is given.
    auto primaryTilt = [this](const std::function<void(TestBathyVeduru&)>& call) {
        FlushAll();
        const int from = headCommands[0].size();
        call(*veduru);
        FlushAll();
        return headCommands[0].mid(from).filter(QRegularExpression("^set_gate_tilt "));
    };
    veduru->State().tilt = -3.0;
    EXPECT_EQ(primaryTilt([](TestBathyVeduru& v) { v.SetGateTilt(5.0); }), QStringList{"set_gate_tilt 5"});
    veduru->State().tilt = 2.0;
    EXPECT_EQ(primaryTilt([](TestBathyVeduru& v) { v.SetGateTilt(-2.0); }), QStringList{"set_gate_tilt -2"});
}

// The pair's geometry as the panels show it: one sector over both heads.
TEST(BathyPairGeometry, OpeningAndDirectionFollowTheTilt)
{
    struct Case {
        float tilt;
        double opening;
        double direction;
        double shownTilt;
    };
    const double v = 130.0, overlap = 10.0, dir = 4.0;
    const Case cases[] = {
        {0.0f, (v - 0.5 * overlap) * 2.0, 0.5 * (v - 0.5 * overlap) * 2.0 + dir - 0.5 * v, 0.0},
        {5.0f, v - 10.0, 0.0, -5.0},
    };
    const auto single = BathyVeduru::SectorGeometry(v, overlap, dir, 5.0, 1);
    EXPECT_EQ(single.openingAngle, v);
    EXPECT_EQ(single.tilt, 5.0);
    for (const Case& c : cases) {
        const auto s = BathyVeduru::SectorGeometry(v, overlap, dir, c.tilt, 2);
        EXPECT_DOUBLE_EQ(s.openingAngle, c.opening) << c.tilt;
        EXPECT_DOUBLE_EQ(s.direction, c.direction) << c.tilt;
        EXPECT_DOUBLE_EQ(s.tilt, c.shownTilt) << c.tilt;
    }
}

}  // namespace
