// The display facade of one view area, bound to each kind of sub-facade: its refresh rules, the
// forwarding of the views' edits, its defaults while unbound or after its sub-facade is gone, and
// the wedge relays it binds.

#include "BathyFixture.h"

#include "facade/DisplayVeduru.h"
#include "facade/SubFacadeParts.h"
#include "support/LogCapture.h"

#if ZELK_FACADE_HAS_FWD
#include "facade/FWDVeduru.h"
#endif

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// The bathymetric sub-facade with its records in reach and the IBathy edits noted.
class NotingBathyVeduru : public BathyVeduru {
public:
    using BathyVeduru::BathyVeduru;
    // A write through these references is silent. Nothing is announced until the test emits the
    // signal itself, which lets it check what each hint bit copies.
    BathyState& State() { return m_bathyState; }
    DisplaySettings& Display() { return m_displaySettings; }
    OptionsSettings& Options() { return m_options; }
    TimeTraceSettings& TimeTrace() { return m_timeTrace; }
    // Each edit is noted as a name and a value, in order of arrival: 2.0 reads "upper 2", and a
    // bool prints as a digit, so true gives "zoom 1".
    void ChangeUpperFilter(double v) override { calls << QStringLiteral("upper %1").arg(v); }
    void ChangeLowerFilter(double v) override { calls << QStringLiteral("lower %1").arg(v); }
    void EnableGraphicalZoom(bool on) override { calls << QStringLiteral("zoom %1").arg(on); }
    void SetProtegeFlag(bool f) override { calls << QStringLiteral("popped %1").arg(f); }
    QStringList calls;
};

#if ZELK_FACADE_HAS_FWD
class NotingFWDVeduru : public FWDVeduru {
public:
    using FWDVeduru::FWDVeduru;
    DisplaySettings& Display() { return m_displaySettings; }
    FWDState& State() { return m_fwdState; }
    void ChangeUpperFilter(double v) override { calls << QStringLiteral("upper %1").arg(v); }
    void ChangeLowerFilter(double v) override { calls << QStringLiteral("lower %1").arg(v); }
    void EnableGraphicalZoom(bool on) override { calls << QStringLiteral("zoom %1").arg(on); }
    // Only the first of the four parameters is noted. The forwarding table passes 5 here and 6 to
    // the restore, so the two calls differ in value as well as in name.
    void SetSectorParameters(double a, double, double, double) override { calls << QStringLiteral("sector %1").arg(a); }
    void RestoreSectorParameters(double a, double, double, double) override
    {
        calls << QStringLiteral("restore %1").arg(a);
    }
    void SetSubWedgeParams(SubWedgeParams p) override { calls << QStringLiteral("subwedge %1").arg(p.range_end); }
    QStringList calls;
};
#endif

std::shared_ptr<GUIProtege> Protege(int id)
{
    auto p = std::make_shared<GUIProtege>();
    p->id = id;
    return p;
}

// Gives one entry per emission, in order, so two announcements of 8 read {8, 8} and are not
// confused with one. The first signal argument is read as a DisplayHint, so the spy has to watch
// DisplayChanged.
std::vector<uint64_t> Hints(const QSignalSpy& spy)
{
    std::vector<uint64_t> out;
    for (const QList<QVariant>& args : spy)
        out.push_back(args.at(0).value<DisplayHint>().bits);
    return out;
}

// Each test gets a fresh bathymetric sub-facade and a display facade not yet bound to it, so a
// test can fill the records first and bind afterwards.
class DisplayVeduruTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);
        bathy = std::make_shared<NotingBathyVeduru>(Protege(4), nullptr);
        // Has to be owned by a shared pointer: a display facade on the stack gets no wedge relay,
        // as the last test shows.
        display = std::make_shared<DisplayVeduru>();
    }
    void TearDown() override
    {
        // The pointer is null here after the test that drops its sub-facade.
        if (bathy)
            bathy->Disconnect();
    }
    // A head nobody answers for: the sub-facade has its machine and wedge relay.
    void ConnectSilentHead()
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(RequestHead("127.0.0.9", "1234", 0));
        bathy->Connect(request);
        // The relay test takes GetHeads().front(), which needs this one head to exist.
        ASSERT_EQ(bathy->GetHeads().size(), 1u);
    }

    std::shared_ptr<NotingBathyVeduru> bathy;
    std::shared_ptr<DisplayVeduru> display;
};

TEST_F(DisplayVeduruTest, UnboundDefaults)
{
    EXPECT_FALSE(display->GetProtege());
    const TimeTraceSettings tt = display->GetTimeTraceSettings();
    EXPECT_FALSE(tt.enabled);
    EXPECT_EQ(tt.selectedChannel, 0);
    EXPECT_FALSE(tt.metric);
    EXPECT_FALSE(display->GetSS());
    EXPECT_FALSE(display->GetWedgeVeduruForSonar(QStringLiteral("62810-1-b_1234")));
    const DisplayLayout layout = display->GetDisplayLayout();
    EXPECT_FALSE(layout.live || layout.bathyFlag1 || layout.recording);
    EXPECT_TRUE(layout.sonarIds.empty());
    EXPECT_EQ(display->GetProtegeId(), 0u);
    // Edits go nowhere.
    display->SetCursorInfo(CursorInfo{});
    // These calls have no result to check; the test passes when they return with no sub-facade
    // there to receive them.
    display->ChangeUpperFilter(1.0);
    display->EnableGraphicalZoom(1);
    display->SetProtegeFlag(true);
}

TEST_F(DisplayVeduruTest, BathymetricBindingAndRefreshTable)
{
    // Filled before the binding, which copies the layout without announcing it. The spies are also
    // created before BindBathy, so their zero count covers the binding itself.
    bathy->State().sonarIds = QStringList{"62810-1-b_1234", "62810-1-b_1235"};
    bathy->State().nickNames = QStringList{"port", "starboard"};
    bathy->State().modelFeatureA = true;
    QSignalSpy changed(display.get(), &IVeduruSignals::DisplayChanged);
    QSignalSpy options(display.get(), &IVeduruSignals::OptionsChanged);
    display->BindBathy(bathy);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(display->GetProtegeId(), 4u);
    ASSERT_TRUE(display->GetProtege());
    EXPECT_EQ(display->GetProtege()->id, 4);
    DisplayLayout layout = display->GetDisplayLayout();
    EXPECT_TRUE(layout.live && layout.bathyFlag1 && layout.bathyFlag2 && layout.bathyFlag3);
    EXPECT_EQ(layout.sonarIds, (std::vector<QString>{"62810-1-b_1234", "62810-1-b_1235"}));
    EXPECT_EQ(layout.nickNames, (std::vector<QString>{"port", "starboard"}));
    EXPECT_TRUE(layout.modelFeatureA);

    struct Row {
        uint64_t bits;
        std::vector<uint64_t> emitted;
    };
    // 0x88 is 0x80 plus 0x8: both lead to hint 8, and they give two announcements, not one merged.
    // 0x45 is 0x40 plus 0x4 plus 0x1 and gives 1, 2, 4 in that order. 0x20 and 0x2 announce
    // nothing.
    const std::vector<Row> rows = {
        {0x1, {1}}, {0x4, {2}}, {0x40, {4}}, {0x8, {8}}, {0x80, {8}}, {0x88, {8, 8}}, {0x20, {}}, {0x2, {}}, {0x45, {1, 2, 4}},
    };
    for (const Row& row : rows) {
        changed.clear();
        emit bathy->BathyChanged(row.bits);
        EXPECT_EQ(Hints(changed), row.emitted) << "BathyChanged " << std::hex << row.bits;
    }

    // What each bit copies.
    bathy->State().recording = true;
    bathy->State().recordingFile = "/data/a.zqm";
    bathy->State().sidescanLength = 75.0;
    bathy->Display().rangeSpan = 42.0;
    bathy->Display().imageInfo.pingRate = 9.0;
    // 0x40 carries the image information alone. The ping rate of 9 arrives, while the range span,
    // the status bar's own copy and the recording flag keep their old values until 0x4, 0x8 and
    // 0x1 are sent.
    emit bathy->BathyChanged(0x40);
    EXPECT_DOUBLE_EQ(display->GetDisplaySettings().imageInfo.pingRate, 9.0);
    EXPECT_DOUBLE_EQ(display->GetDisplaySettings().rangeSpan, 0.0);
    EXPECT_DOUBLE_EQ(display->GetStatusBarInfo().imageInfo.pingRate, -1.0);
    EXPECT_FALSE(display->GetDisplayLayout().recording);
    emit bathy->BathyChanged(0x8);
    EXPECT_DOUBLE_EQ(display->GetStatusBarInfo().imageInfo.pingRate, 9.0);
    // 0x5 joins 0x4 and 0x1, so one signal copies both the range span and the layout with its
    // recording fields.
    emit bathy->BathyChanged(0x5);
    EXPECT_DOUBLE_EQ(display->GetDisplaySettings().rangeSpan, 42.0);
    layout = display->GetDisplayLayout();
    EXPECT_TRUE(layout.recording);
    EXPECT_EQ(layout.recordingFile, "/data/a.zqm");
    EXPECT_DOUBLE_EQ(layout.sidescanLength, 75.0);

    // Options: bit 1 alone refreshes, once per bound sub-facade.
    bathy->Options().colorMap = "jet";
    emit bathy->OptionsChanged(2);
    EXPECT_EQ(options.count(), 0);
    EXPECT_TRUE(display->GetOptions().colorMap.isEmpty());
    emit bathy->OptionsChanged(1);
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(display->GetOptions().colorMap, "jet");

    // INS and Applanix refreshes announce the status record.
    changed.clear();
    // 0x3 sets two bits but gives one announcement; with the two Applanix signals that makes
    // three.
    emit bathy->INSChanged(0x3);
    emit bathy->ApplanixChanged(0x1);
    emit bathy->ApplanixChanged(0x2);
    EXPECT_EQ(Hints(changed), (std::vector<uint64_t>{8, 8, 8}));

    // Re-emitted as they come.
    QSignalSpy ss(display.get(), &DisplayVeduru::SSReady);
    QSignalSpy notice(display.get(), &DisplayVeduru::ShowNotification);
    QSignalSpy trace(display.get(), &IVeduruSignals::TimeTraceChanged);
    emit bathy->SSReady();
    // Unlike the signals before and after it, this one starts at the display facade itself and not
    // at the sub-facade.
    display->RequestNotification();
    emit bathy->TimeTraceChanged(1);
    EXPECT_EQ(ss.count(), 1);
    EXPECT_EQ(notice.count(), 1);
    EXPECT_EQ(trace.count(), 1);
}

TEST_F(DisplayVeduruTest, ADroppedSubFacadeLeavesTheCopies)
{
    bathy->State().sonarIds = QStringList{"62810-1-b_1234"};
    bathy->TimeTrace().enabled = true;
    display->BindBathy(bathy);
    EXPECT_TRUE(display->GetTimeTraceSettings().enabled);
    // Written after the binding, so the copy needs the 0x4 signal on the next line to pick it up.
    bathy->Display().rangeSpan = 42.0;
    emit bathy->BathyChanged(0x4);
    // The sub-facade has to be destroyed here, so the display facade may hold it only weakly. A
    // shared reference would keep it alive, and the null results below would not come.
    bathy.reset();

    EXPECT_DOUBLE_EQ(display->GetDisplaySettings().rangeSpan, 42.0);
    EXPECT_EQ(display->GetDisplayLayout().sonarIds, (std::vector<QString>{"62810-1-b_1234"}));
    EXPECT_EQ(display->GetProtegeId(), 4u);
    // Range span, layout and id are copies and survive. The protege and the time trace are asked
    // of the sub-facade on each call, so the time trace, true above, falls back to its default of
    // false.
    EXPECT_FALSE(display->GetProtege());
    EXPECT_FALSE(display->GetTimeTraceSettings().enabled);
    EXPECT_FALSE(display->GetWedgeVeduruForSonar("62810-1-b_1234"));
    display->SetCursorInfo(CursorInfo{});
    display->ChangeLowerFilter(3.0);
}

// Which sub-facade kind takes which edit.
TEST_F(DisplayVeduruTest, ForwardingTable)
{
    struct Row {
        const char* name;
        std::function<void(DisplayVeduru&)> edit;
        QStringList bathyCalls;
        QStringList fwdCalls;
    };
    // The forward-looking class notes only range_end, so this 7 is what appears as "subwedge 7" in
    // the table.
    SubWedgeParams sub;
    sub.range_end = 7.0f;
    const std::vector<Row> rows = {
        {"SetSectorParameters", [](DisplayVeduru& d) { d.SetSectorParameters(5, 10, 0, 90); }, {}, {"sector 5"}},
        {"RestoreSectorParameters", [](DisplayVeduru& d) { d.RestoreSectorParameters(6, 10, 0, 90); }, {}, {"restore 6"}},
        {"ChangeUpperFilter", [](DisplayVeduru& d) { d.ChangeUpperFilter(2); }, {"upper 2"}, {"upper 2"}},
        {"ChangeLowerFilter", [](DisplayVeduru& d) { d.ChangeLowerFilter(30); }, {"lower 30"}, {"lower 30"}},
        {"SetSubWedgeParams", [sub](DisplayVeduru& d) { d.SetSubWedgeParams(sub); }, {}, {"subwedge 7"}},
        {"EnableGraphicalZoom", [](DisplayVeduru& d) { d.EnableGraphicalZoom(1); }, {"zoom 1"}, {"zoom 1"}},
        {"SetProtegeFlag", [](DisplayVeduru& d) { d.SetProtegeFlag(true); }, {"popped 1"}, {}},
    };
    display->BindBathy(bathy);
    for (const Row& row : rows) {
        bathy->calls.clear();
        row.edit(*display);
        // An empty expected list is a check too: the sector, restore and sub-wedge edits must
        // leave no call on the bathymetric side.
        EXPECT_EQ(bathy->calls, row.bathyCalls) << row.name;
    }
    // The cursor and the notification flag land in the bathymetric display record.
    QSignalSpy bathyChanged(bathy.get(), &IVeduruSignals::BathyChanged);
    CursorInfo cursor;
    cursor.bearing = 12.5;
    display->SetCursorInfo(cursor);
    display->SetNotificationFlag(true);
    EXPECT_DOUBLE_EQ(bathy->GetDisplaySettings().cursor.bearing, 12.5);
    EXPECT_TRUE(bathy->GetDisplaySettings().imageInfo.notificationPending);
    // The flag edit may announce as well, so the count has only a lower bound. The cursor edit was
    // made first, so its hint is the one at index 0.
    ASSERT_GE(bathyChanged.count(), 1);
    EXPECT_EQ(bathyChanged.at(0).at(0).value<BathyHint>().bits, BathyHint::CursorChanged);

#if ZELK_FACADE_HAS_FWD
    auto fwd = std::make_shared<NotingFWDVeduru>(Protege(5));
    // A second display facade, so the one bound to the bathymetric sub-facade keeps its binding.
    auto fwdDisplay = std::make_shared<DisplayVeduru>();
    fwdDisplay->BindFWD(fwd);
    for (const Row& row : rows) {
        fwd->calls.clear();
        row.edit(*fwdDisplay);
        if (row.fwdCalls.isEmpty() && QLatin1String(row.name) == QLatin1String("SetProtegeFlag"))
            continue;  // not virtual; its record shows it
        EXPECT_EQ(fwd->calls, row.fwdCalls) << row.name;
    }
#endif
}

#if ZELK_FACADE_HAS_FWD
TEST_F(DisplayVeduruTest, ForwardLookingRefreshTableAndUnknownSonar)
{
    auto fwd = std::make_shared<NotingFWDVeduru>(Protege(5));
    fwd->State().sonarIds = {"62801-1-b_77"};
    display->BindFWD(fwd);
    EXPECT_TRUE(display->GetDisplayLayout().live);
    EXPECT_FALSE(display->GetDisplayLayout().bathyFlag1);
    EXPECT_EQ(display->GetDisplayLayout().sonarIds, (std::vector<QString>{"62801-1-b_77"}));
    QSignalSpy changed(display.get(), &IVeduruSignals::DisplayChanged);
    // The input bits differ from the bathymetric ones: hint 4 comes from 0x10 and no longer from
    // 0x40, and 0x8 and 0x80 announce nothing, so no row here yields the status hint 8.
    const std::vector<std::pair<uint64_t, std::vector<uint64_t>>> rows = {
        {0x1, {1}}, {0x4, {2}}, {0x10, {4}}, {0x8, {}}, {0x2, {}}, {0x40, {}}, {0x80, {}},
    };
    for (const auto& [bits, emitted] : rows) {
        changed.clear();
        emit fwd->FWDChanged(bits);
        EXPECT_EQ(Hints(changed), emitted) << "FWDChanged " << std::hex << bits;
    }
    // Only the bound kind is asked for a relay, and it knows no such sonar.
    EXPECT_FALSE(display->GetWedgeVeduruForSonar("62810-1-b_1234"));
    EXPECT_EQ(display->GetStatusBarInfo().sonarStatus.groups[0].name, QString());
}
#endif

TEST_F(DisplayVeduruTest, WedgeRelaysAreBoundToTheDisplayFacade)
{
    ConnectSilentHead();
    display->BindBathy(bathy);
    // A head is connected at this point, so the null result is due to the unknown id and not to a
    // lack of heads.
    EXPECT_FALSE(display->GetWedgeVeduruForSonar("62810-1-b_9999"));
    const std::shared_ptr<WedgeVeduru> relay = display->GetWedgeVeduruForSonar("62810-1-b_1234");
    ASSERT_TRUE(relay);
    // The relay is the head's own object, not a copy, so whatever the display facade sets on it is
    // seen by the sub-facade's holder too.
    EXPECT_EQ(relay, bathy->GetHeads().front().wedge);

    // The relay's edits reach the sub-facade through the display facade.
    relay->ChangeUpperFilter(4.0);
    relay->EnableGraphicalZoom(true);
    EXPECT_EQ(bathy->calls, (QStringList{"upper 4", "zoom 1"}));

    // The display facade's time-trace changes set the relay's flag.
    QSignalSpy wedgeChanged(relay.get(), &IVeduruSignals::WedgeChanged);
    bathy->TimeTrace().enabled = true;
    emit bathy->TimeTraceChanged(1);
    EXPECT_TRUE(relay->GetWedgeSettings().timeTrace);
    ASSERT_EQ(wedgeChanged.count(), 1);
    EXPECT_EQ(wedgeChanged.at(0).at(0).value<WedgeHint>().bits, 1u);

    // Once the display facade is gone the relay's edits do nothing.
    display.reset();
    bathy->calls.clear();
    relay->ChangeLowerFilter(9.0);
    EXPECT_TRUE(bathy->calls.isEmpty());
}

TEST_F(DisplayVeduruTest, NotOwnedBySharedPointerGivesNoRelayAndLogs)
{
    ConnectSilentHead();
    LogCapture log("DisplayVeduru");
    // No shared pointer owns this object, so it has none to give the relay for reaching back to
    // it. The head and its id are the ones that work in the test above, which leaves ownership as
    // the reason for the null result.
    DisplayVeduru onStack;
    onStack.BindBathy(bathy);
    EXPECT_FALSE(onStack.GetWedgeVeduruForSonar("62810-1-b_1234"));
    bool error = false;
    // Priority and text must match in the same line; the same words logged at a lower priority
    // would not count.
    for (const LogCapture::Line& line : log.Lines())
        error = error || (line.priority == log4cpp::Priority::ERROR &&
                          line.message.find("not owned by a shared pointer") != std::string::npos);
    EXPECT_TRUE(error);
}

}  // namespace
