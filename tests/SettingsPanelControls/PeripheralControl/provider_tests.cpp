// The rotator data provider: pan records from angle telegrams stamped with the time syncer's
// value, what it drops, and its records in a small graph with a counting sink and the recorder,
// read back from the recording.
#include "RotatorTestSupport.h"

#include "Engine/TimeSyncer.h"
#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/ZelkFileThread.h"
#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "model/NodePackets.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "services/SettingsKeys.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/PanRotationNoTilt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// Keeps the position packets that reach it.
class Sink : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override {
        // The count covers packets of every type while records takes position data alone, so a
        // test can tell "nothing arrived" from "nothing usable arrived".
        ++packets;
        if (p->GetType() == PosDataType) records.push_back(static_cast<const PosDataPacket&>(*p).GetData());
    }
    int packets = 0;
    std::vector<std::shared_ptr<IPosData>> records;
};

// A small water-column ping at the given time (the recording needs frames to index).
std::shared_ptr<ZELKPacket> Scan(int ping, double time)
{
    // The header has no initialiser, so it is zeroed as a whole before the few fields the ping
    // needs are set.
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = 4;
    h.ping.sample_count = 8;
    h.ping.ping_number = ping;
    h.ping.ping_time = time;
    h.ping.sound_velocity = 1500.0f;
    h.receive_time = time;
    // The sample buffer must match the header: 4 beams times 8 samples times the bytes of one
    // sample of type 0. The four zero floats below are likewise one per beam.
    const std::size_t bytes = 4u * 8u * std::size_t(ping_math::BytesPerSample(0));
    return std::make_shared<SonarScanPacket>(
        std::make_shared<SonarScan>(h, std::vector<std::uint8_t>(bytes, 1), std::vector<float>(4, 0.0f)));
}

// A vessel position record (the reader returns pan records beside a position source).
std::shared_ptr<ZELKPacket> Vessel(double t)
{
    std::vector<std::uint8_t> r(188, 0);
    std::memcpy(r.data(), "$GRP", 4);
    const std::uint16_t id = 1;
    std::memcpy(r.data() + 4, &id, 2);
    // The time is copied bytewise because offset 140 is not a multiple of 8, so writing through a
    // double pointer there would be misaligned.
    std::memcpy(r.data() + 140, &t, 8);
    return std::make_shared<PosDataPacket>(std::make_shared<ApplanixVesselPosition>(r.data(), r.size(), true));
}

// Builds a reply to the read-angle command from exactly six characters, which replace the data
// field without any check. That lets a test pass letters or blanks. Read("489333") ends up in a
// record as #AMRL489333R followed by CR LF.
TelegramStruct Read(const char* digits)
{
    TelegramStruct t(12);
    std::memcpy(t.data, digits, 6);
    return t;
}

// A syncer whose clock the test sets.
struct Syncer {
    // The clock value is held through a shared pointer that the lambda copies, so the clock stays
    // readable for as long as the TimeSyncer lives, even after this struct is gone. Its start of
    // 5000 differs from the values given to Update, so a record stamped with the clock instead of
    // the synced value would show up.
    std::shared_ptr<double> now = std::make_shared<double>(5000.0);
    std::shared_ptr<TimeSyncer> syncer;
    Syncer() {
        auto n = now;
        syncer = std::make_shared<TimeSyncer>([n] { return *n; });
    }
};

// Seven telegrams go in and three records come out: one is dropped for want of a syncer, two for
// their data, and the fourth loss is only of the time, which falls back to 0 when the syncer has
// no fresh value.
TEST(RotatorDataProvider, AngleTelegramsBecomePanRecords)
{
    RotatorDataProvider provider;
    Sink sink;
    provider.AddOutput(&sink);
    auto input = provider.GetInputCallback();
    (*input)(Read("489333"));
    EXPECT_EQ(sink.packets, 0);  // no time syncer yet

    Syncer s;
    // The callback was fetched before this call, so it has to look up the provider's syncer at
    // each telegram rather than capture it when it is created.
    provider.SetTimeSyncer(s.syncer);
    (*input)(Read("489333"));  // the syncer has had no update: time value 0
    s.syncer->Update(1234.5);
    (*input)(Read("500000"));
    (*input)(Read("12a456"));  // not a number: no record
    (*input)(Read("      "));
    *s.now += 3.5;             // no update for more than 3 s
    (*input)(Read("000000"));
    // A hard stop, because the loop below indexes three records.
    ASSERT_EQ(sink.records.size(), 3u);

    struct Expected {
        double time;
        double radians;
        // Pan is (500000 - counts) * 0.0009375 degrees. 489333 gives 10667 counts, or 10.0003125
        // degrees, which is 0.1745384 rad; 000000 gives 468.75 degrees, or 8.1812309 rad.
        const char* digits;
    } expected[] = {{0.0, 0.1745384, "489333"}, {1234.5, 0.0, "500000"}, {0.0, 8.1812309, "000000"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& r = sink.records[i];
        ASSERT_EQ(r->GetDataType(), IPosData::PosDataType::PanRotation);
        EXPECT_EQ(r->GetProvider(), IPosData::PosDataProvider::Rotator);
        ASSERT_EQ(r->GetRawSize(), 77);
        EXPECT_EQ(r->GetRawData()[18], 7);
        EXPECT_EQ(r->GetTime(), expected[i].time);
        // The second time is wall-clock time, independent of the syncer; five seconds of slack
        // cover a slow run.
        EXPECT_NEAR(r->GetTime2(), double(std::time(nullptr)), 5.0);
        // The whole 14-byte telegram is embedded from byte 19 on: five characters of prefix, six
        // digits, then R, CR and LF.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetRawData()) + 19, 14),
                  "#AMRL" + std::string(expected[i].digits) + "R\r\n");
        const auto pan = r->GetPanTilt();
        ASSERT_TRUE(pan);
        // The expected radians are rounded to seven decimals, hence a tolerance of half a unit in
        // the last one.
        EXPECT_NEAR(pan->GetPanAngle(), expected[i].radians, 5e-8);
        const auto& rec = static_cast<const PanRotationNoTilt&>(*r);
        EXPECT_EQ(rec.GetTiltAngle(), 0.0);
        EXPECT_EQ(rec.GetTiltTelegram(), PanRotationNoTilt::Telegram{});
    }

    // The pan aspect shares the record's ownership, so it needs a shared record.
    const PanRotationNoTilt onStack(1.0, Read("500000").ToBytes());
    EXPECT_THROW(onStack.GetPanTilt(), std::bad_weak_ptr);

    // Other packets pass through unchanged.
    auto other = std::make_shared<PosDataPacket>(sink.records[0]->Clone());
    provider.ProcessPacket(other);
    // Three pan records plus this one. The dropped telegrams therefore produced no packet of any
    // kind, not just no record.
    EXPECT_EQ(sink.packets, 4);
}

// The two calls after the inner block have no expectation of their own: the test passes if they
// return without touching the destroyed provider or sink.
TEST(RotatorDataProvider, InputFunctionOutlivingTheProviderDoesNothing)
{
    std::shared_ptr<RotatorDataProvider::InputFunction> first, second;
    {
        RotatorDataProvider provider;
        Syncer s;
        provider.SetTimeSyncer(s.syncer);
        Sink sink;
        provider.AddOutput(&sink);
        first = provider.GetInputCallback();
        second = provider.GetInputCallback();  // replaces the provider's own reference
        EXPECT_NE(first, second);
        (*second)(Read("500000"));
        EXPECT_EQ(sink.records.size(), 1u);
        // The sink is declared after the provider and so is destroyed first; detaching it keeps
        // the provider from holding a pointer to a dead node.
        provider.RemoveOutput(&sink);
    }
    (*first)(Read("500000"));
    (*second)(Read("500000"));
}

TEST(RotatorDataProvider, RecordsReachTheRecordingAndReadBack)
{
    // Declared first so that it is destroyed last: the directory must outlast the recorder and the
    // session that use files in it.
    QTemporaryDir area;
    Syncer s;
    RotatorDataProvider provider;
    provider.SetTimeSyncer(s.syncer);
    Sink sink;
    ImageRecorder recorder;
    provider.AddOutput(&sink);
    provider.AddOutput(&recorder);
    auto input = provider.GetInputCallback();

    const QString session = area.filePath("2024-03-05-10_00_00");
    recorder.StartRecording({std::make_shared<SonarSetup>()},
                            RecordingInfo(std::filesystem::path(session.toStdString())));
    ASSERT_TRUE(recorder.IsRecording());
    const char* digits[] = {"500000", "489333", "404000"};
    for (int i = 0; i < 3; ++i) {
        // The syncer is set before the telegram goes in, so ping, vessel position and pan record
        // of one round share the same time: 1000, 1001 and 1002.
        s.syncer->Update(1000.0 + i);
        recorder.ProcessPacket(Scan(i + 1, 1000.0 + i));
        recorder.ProcessPacket(Vessel(1000.0 + i));
        (*input)(Read(digits[i]));
    }
    // Writing is asynchronous, so the queue is drained before the recording is stopped and read
    // back.
    recorder.GetManager()->GetCurrentWriter()->WaitUntilWritten();
    recorder.StopRecording(false);
    recorder.Shutdown();
    EXPECT_EQ(sink.records.size(), 3u);

    RecordedSession played;
    ASSERT_TRUE(played.OpenRecording(session));
    std::vector<std::shared_ptr<IPosData>> back;
    // The range 999 to 1003 encloses the three times. It also returns the vessel positions, which
    // are filtered out here.
    for (const auto& r : played.ReadPositionData(999.0, 1003.0))
        if (r->GetDataType() == IPosData::PosDataType::PanRotation) back.push_back(r);
    ASSERT_EQ(back.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(back[i]->GetDataType(), IPosData::PosDataType::PanRotation);
        EXPECT_EQ(back[i]->GetTime(), 1000.0 + i);
        // The full 77 bytes are compared with what the sink saw live, so the stored record must be
        // bit-identical and not merely equal in angle.
        EXPECT_EQ(std::memcmp(back[i]->GetRawData(), sink.records[i]->GetRawData(), 77), 0);
    }
    // 404000 lies 96000 counts from the zero at 500000, and 96000 * 0.0009375 is exactly 90
    // degrees.
    EXPECT_NEAR(back[2]->GetPanTilt()->GetPanAngle(), M_PI / 2, 1e-12);
}

// Keeps what arrives on the rotator thread.
class ThreadSafeSink : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (p->GetType() == PosDataType) records.push_back(static_cast<const PosDataPacket&>(*p).GetData());
    }
    // Takes the mutex itself, so it must not be called by code that already holds it: std::mutex
    // is not recursive.
    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return records.size();
    }
    std::mutex mutex;
    std::vector<std::shared_ptr<IPosData>> records;
};

TEST(RotatorDataProvider, PolledAnglesEnterTheGraph)
{
    rotatortest::StandIn standIn({"--start", "489333"});
    RotatorConfig config;
    config.defaultAddress = "127.0.0.1";
    config.defaultPort = standIn.Port();
    auto rotator = CreateRotator(config, Rotator::Timing{10, 2000.0});
    auto provider = std::make_unique<RotatorDataProvider>();
    auto syncer = std::make_shared<TimeSyncer>();
    // Updated once only. The value goes stale after 3 s, so the records checked below have to
    // arrive within that time to carry 77.25.
    syncer->Update(77.25);
    provider->SetTimeSyncer(syncer);
    ThreadSafeSink sink;
    provider->AddOutput(&sink);
    // The rotator does not keep the listener alive; the provider's own reference does. This is why
    // deleting the provider is enough to end the flow.
    rotator->AddTelegramListener(provider->GetInputCallback());
    rotatortest::Results connect;
    rotator->Connect(connect.Make());
    ASSERT_TRUE(rotatortest::WaitUntil([&] { return sink.Count() >= 3; }));
    {
        // Polling continues during the checks, so the lock is held for the whole loop to keep the
        // vector from growing under the iteration.
        std::lock_guard<std::mutex> lock(sink.mutex);
        for (const auto& r : sink.records) {
            ASSERT_EQ(r->GetDataType(), IPosData::PosDataType::PanRotation);
            ASSERT_EQ(r->GetRawSize(), 77);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetRawData()) + 24, 6), "489333");
            EXPECT_EQ(r->GetTime(), 77.25);
            EXPECT_NEAR(r->GetPanTilt()->GetPanAngle(), 0.1745384, 5e-8);
        }
    }
    // Deleting the provider stops the flow; the rotator polls on.
    provider->RemoveOutput(&sink);
    provider.reset();
    // The log length is taken after the deletion, so three further entries prove that polling goes
    // on without the provider.
    const std::size_t polled = standIn.Log().size();
    ASSERT_TRUE(standIn.WaitForLog(polled + 3));
    EXPECT_TRUE(rotator->GetState().connected);
}

}  // namespace
