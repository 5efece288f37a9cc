// The status service: the seven status messages with their JSON types, the change filter, the
// new-client trio, the no-rotator mode, and sends from other threads while clients come and go.

#include "WsTestSupport.h"

#include "remote/nodes/BoatPositionCollectorNode.h"
#include "services/SettingsStore.h"

#include <QJsonArray>

#include <atomic>
#include <thread>

namespace {

// Compact output keeps the whole plan on one line. RunClient takes such a plan together with the
// port the clients connect to.
std::string Plan(int clients, const QJsonArray& steps)
{
    return QJsonDocument(QJsonObject{{"clients", clients}, {"steps", steps}}).toJson(QJsonDocument::Compact).toStdString();
}

// Fixed in UTC, so the expected start_time and utc_timestamp texts show the same clock time,
// 2026-03-04 05:06:07.
const QDateTime kStart(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// Two reports from here can differ only in force and recording. A second call with the same
// recording value and force false is therefore an unchanged report for the service's change
// filter.
SystemStatusReport System(bool force, bool recording)
{
    SystemStatusReport r;
    r.force = force;
    r.connected = true;
    r.streaming = true;
    r.recording = recording;
    // Set even when nothing is recorded: the idle message still expects an empty start_time, so
    // the start may show only while recording is true.
    r.startTime = kStart;
    return r;
}

// Tilt, its movement and scanning stay at their defaults, which RotatorMessage expects as 0.0,
// false and false.
Rotator::State RotatorState()
{
    Rotator::State s;
    s.connected = true;
    s.pan = -12.5;
    s.pan_moving = true;
    return s;
}

// The web service's answer to a new client.
void SendTrio(ZELKStatusService* status)
{
    // Forced, as is the vexa report below: a second client's trio equals the first one's, and the
    // change filter would otherwise drop both. The rotator status has no force member and is
    // expected each time even when its state is the same.
    status->SendSystemStatus(System(true, false));
    VexaStatusReport vexa;
    vexa.force = true;
    status->SendVexaStatus(vexa);
    status->SendRotatorStatus(RotatorState());
}

// The JSON counterpart of RotatorState. Only no_rotator_mode is a parameter, because it comes from
// the service and not from the rotator's state; change the two functions together.
QJsonObject RotatorMessage(bool noRotatorMode)
{
    return QJsonObject{{"title", "rotator_status"}, {"connected", true},      {"pan", -12.5},
                       {"pan_moving", true},        {"tilt", 0.0},            {"tilt_moving", false},
                       {"is_scanning", false},      {"no_rotator_mode", noRotatorMode}};
}

// What System(true, false) must produce.
const QJsonObject kSystemIdle{{"title", "system_status"}, {"connected", true}, {"streaming_status", true},
                              {"recording_status", false}, {"start_time", ""}};
// What a default VexaStatusReport must produce, which is also the service's last status before
// anything is sent.
const QJsonObject kVexaInitial{{"title", "vexa_status"}, {"is_scanning", false}, {"opening_angle", 0.0},
                               {"direction", 0.0}, {"number_of_beams", 1}};

}  // namespace

TEST_F(ServicesTest, StatusMessagesCarryTheirMembersWithTheirJsonTypes)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    // A direct connection runs the handler inside the signal, on the emitting thread. The join at
    // its end holds that thread until the other thread's sends return, which fixes the order of
    // the messages; a send that waited for the emitting thread would deadlock here.
    QObject::connect(status, &ZELKStatusService::NewConnection, status, [this] {
        ZELKStatusService* s = status;
        VexaStatusReport initial;  // equal to the initial last status: not sent
        s->SendVexaStatus(initial);
        SendTrio(s);
        // The rest from another thread, as the graph and the rotator call them.
        std::thread([s] {
            s->SendSystemStatus(System(false, false));  // unchanged: not sent
            VexaStatusReport vexa;
            s->SendVexaStatus(vexa);  // unchanged: not sent
            s->SendSystemStatus(System(false, true));
            vexa.isScanning = true;
            vexa.numberOfBeams = 256;
            vexa.openingAngle = 130.5;
            vexa.direction = -12.25;
            s->SendVexaStatus(vexa);
            // The depth travels as text with 15 significant digits, so 12.345678901234567 arrives
            // as 12.3456789012346.
            s->OnNadirDepth(12.345678901234567);
            // Position members are texts and must pass through unchanged: the trailing zeros of
            // -10.500000000 would be lost if they were turned into numbers on the way.
            auto pos = std::make_shared<BoatPosition>();
            pos->utc_timestamp = kStart;
            pos->lat = "59.123456789";
            pos->lon = "-10.500000000";
            pos->roll = "0.12";
            pos->pitch = "-0.34";
            pos->heading = "359.90";
            pos->heave = "0.00";
            pos->speed = "4.2";
            pos->track_angle = "12.0";
            s->OnNewBoatPosition(pos);
            s->SendBucketPosition(59.25, 10.5);
            s->SendDesignTemplateProgress(42);
            s->SendSystemStatus(System(true, true));  // forced: sent although equal
        }).join();
    }, Qt::DirectConnection);

    // The handler makes 13 sends, of which the filter drops three: the initial vexa report and the
    // two unchanged ones. A report that slipped through would shift the ten expected messages.
    const std::vector<ClientEvent> events = RunClient(40803, Plan(1, QJsonArray{QJsonObject{{"expect", 10}}}));
    const QJsonObject systemRecording{{"title", "system_status"}, {"connected", true}, {"streaming_status", true},
                                      {"recording_status", true}, {"start_time", "2026-03-04 05:06:07"}};
    const QJsonObject expected[] = {
        kSystemIdle,
        kVexaInitial,
        RotatorMessage(false),
        systemRecording,
        {{"title", "vexa_status"}, {"is_scanning", true}, {"opening_angle", 130.5}, {"direction", -12.25},
         {"number_of_beams", 256}},
        {{"title", "nadir_depth"}, {"depth", "12.3456789012346"}},
        {{"title", "boat_position"}, {"utc_timestamp", "2026-03-04 05:06:07"}, {"lat", "59.123456789"},
         {"lon", "-10.500000000"}, {"roll", "0.12"}, {"pitch", "-0.34"}, {"heading", "359.90"}, {"heave", "0.00"},
         {"speed", "4.2"}, {"track_angle", "12.0"}},
        {{"title", "bucket_position"}, {"lat", 59.25}, {"lon", 10.5}},
        {{"title", "design_template_status"}, {"progress", 42}},
        systemRecording,
    };
    // Fatal, because the loop indexes expected by the event's number.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(events[i].binary);
        // Byte for byte: Qt's indented layout, and strings stay strings, numbers numbers.
        EXPECT_EQ(events[i].data.toStdString(), Indented(expected[i]).toStdString());
    }
}

TEST_F(ServicesTest, EveryNewClientBringsTheTrioToAllClients)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    QObject::connect(status, &ZELKStatusService::NewConnection, status, [this] { SendTrio(status); },
                     Qt::DirectConnection);
    // Client 0 hears its own trio and then the one client 1 sets off, 3 + 3 = 6 messages. Client 1
    // hears only its own three, which makes nine events.
    const std::vector<ClientEvent> events = RunClient(
        40803, Plan(2, QJsonArray{QJsonObject{{"client", 0}, {"expect", 6}}, QJsonObject{{"client", 1}, {"expect", 3}}}));
    ASSERT_EQ(events.size(), 9u);
    const QByteArray trio[] = {Indented(kSystemIdle), Indented(kVexaInitial), Indented(RotatorMessage(false))};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        // The events are expected in step order: the first six belong to client 0, the last three
        // to client 1, and i % 3 walks through the trio in each group.
        EXPECT_EQ(events[i].client, i < 6 ? 0 : 1);
        EXPECT_EQ(events[i].data, trio[i % 3]);
    }
}

// A ping's message that comes between a client's connection and its status waits: the client
// hears its status first, then the pings.
TEST_F(ServicesTest, ANewClientHearsItsStatusBeforeThePingsMessages)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    // The first depth is sent before the trio and the second after it, both within the signal.
    // Only 10.25 is expected, as the fourth message: 9.5 must neither come ahead of the status nor
    // follow it once a newer depth exists.
    QObject::connect(status, &ZELKStatusService::NewConnection, status, [this] {
        status->OnNadirDepth(9.5);
        SendTrio(status);
        status->OnNadirDepth(10.25);
    }, Qt::DirectConnection);
    const std::vector<ClientEvent> events = RunClient(40803, Plan(1, QJsonArray{QJsonObject{{"expect", 4}}}));
    ASSERT_EQ(events.size(), 4u);
    const QByteArray expected[] = {Indented(kSystemIdle), Indented(kVexaInitial), Indented(RotatorMessage(false)),
                                   Indented(QJsonObject{{"title", "nadir_depth"}, {"depth", "10.25"}})};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].data, expected[i]);
    }
}

TEST_F(ServicesTest, NoRotatorModeFollowsTheRotatorsDefaultAddress)
{
    REQUIRE_PRIVATE_NETWORK();
    {
        // The inner scope releases the store before the services start, so the address is already
        // written when they come up.
        SettingsPtr s = OpenRotatorSettings();
        s->beginGroup("rotator_config");
        s->setValue("default_ip_address", "0.0.0.0");
    }
    StartServices();
    EXPECT_TRUE(status->IsNoRotatorMode());
    // The mode changes only its own flag: the pan of -12.5 and the other rotator values are still
    // expected in the message.
    QObject::connect(status, &ZELKStatusService::NewConnection, status,
                     [this] { status->SendRotatorStatus(RotatorState()); }, Qt::DirectConnection);
    const std::vector<ClientEvent> events = RunClient(40803, Plan(1, QJsonArray{QJsonObject{{"expect", 1}}}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, Indented(RotatorMessage(true)));
}

// The rotator's state callbacks call SendRotatorStatus on the rotator's thread at any time: each
// new client sets off a burst from there, which goes on while that client and others leave and
// come back.
TEST_F(ServicesTest, RotatorStatusFromTheRotatorThreadWhileClientsComeAndGo)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    std::atomic<int> sent{0};
    ZELKStatusService* s = status;
    // The handler only posts the burst, so the signal returns while the rotator's thread is still
    // sending. The posted job uses sent and s by reference, so both must outlive it.
    QObject::connect(status, &ZELKStatusService::NewConnection, status, [&] {
        rotator.Post([&] {
            for (int i = 0; i < 50; ++i) s->SendRotatorStatus(RotatorState());
            sent += 50;
        });
    }, Qt::DirectConnection);
    // The rounds take clients 0, 1 and 2 in turn, so each is reopened ten times, and 30 rounds of
    // two messages give the 60 events.
    QJsonArray steps;
    for (int round = 0; round < 30; ++round)
        steps.append(QJsonObject{{"client", round % 3}, {"reopen", true}, {"expect", 2}});
    const std::vector<ClientEvent> events = RunClient(40803, Plan(3, steps));
    ASSERT_EQ(events.size(), 60u);
    // Every burst sends the same state, so it does not matter which burst a client's message came
    // from.
    for (const ClientEvent& e : events)
        EXPECT_EQ(e.data, Indented(RotatorMessage(false))) << e.client << " closed " << e.closed << " timeout " << e.timeout;
    EXPECT_TRUE(WaitForClients(status, 0));
    // The count is final only after the rotator's queued bursts have run.
    rotator.Drain();
    RunOn(s, [] {});
    // Three first connections and 30 reopened ones each set off one burst of 50, 1650 sends in
    // all.
    EXPECT_EQ(sent.load(), 33 * 50);
}
