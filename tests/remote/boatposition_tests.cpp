// Boat position collector: which parts fill which fields, the UTC time, the two hand-overs.

#include "navigation/records/IPosData.h"
#include "remote/nodes/BoatPositionCollectorNode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// Angles go in as radians; the test expects degrees as text, 0.5 becoming "28.6478897565412".
// Every part stub reports time 0, so the expected 2023 timestamp can come only from the record.
struct Pos : IPosition {
    double lat, lon;
    Pos(double a, double b) : lat(a), lon(b) {}
    double GetTime() const override { return 0; }
    double GetTime2() const override { return 0; }
    double GetLatitude() const override { return lat; }
    double GetLongitude() const override { return lon; }
    double GetAltitude() const override { return 0; }
};
// Roll and negated roll differ in sign, so a collector reading the wrong accessor fails the roll
// check.
struct Att : IAttitude {
    double GetTime() const override { return 0; }
    double GetTime2() const override { return 0; }
    double GetRoll() const override { return 0.1; }
    double GetNegatedRoll() const override { return -0.1; }
    double GetPitch() const override { return -0.2; }
    double GetHeading() const override { return 3.0; }
};
struct Hv : IHeave {
    double GetTime() const override { return 0; }
    double GetTime2() const override { return 0; }
    float GetHeave() const override { return 0.25f; }
};
struct Vel : IVelocity {
    double GetTime() const override { return 0; }
    double GetTime2() const override { return 0; }
    float GetSpeed() const override { return 2.5f; }
    float GetTrackAngle() const override { return 1.0f; }
};

// A part left null stands for a record that lacks it. Clone copies the pointers, so a clone shares
// its parts with the source.
struct Record : IPosData {
    double time = 0;
    std::shared_ptr<IPosition> pos;
    std::shared_ptr<IAttitude> att;
    std::shared_ptr<IHeave> heave;
    std::shared_ptr<IVelocity> vel;
    PosDataType GetDataType() const override { return PosDataType::SpanInsPva; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Novatel; }
    std::shared_ptr<IPosData> Clone() const override { return std::make_shared<Record>(*this); }
    double GetTime() const override { return time; }
    double GetTime2() const override { return time; }
    const std::uint8_t* GetRawData() const override { return nullptr; }
    int GetRawSize() const override { return 0; }
    std::shared_ptr<IPosition> GetPosition() const override { return pos; }
    std::shared_ptr<IVelocity> GetVelocity() const override { return vel; }
    std::shared_ptr<IAttitude> GetAttitude() const override { return att; }
    std::shared_ptr<IHeave> GetHeave() const override { return heave; }
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return nullptr; }
};

class Sink : public ProcessPacketNodeBase {
public:
    // Counts the packets the node passes on, whether or not they yield a boat position.
    int count = 0;
    void ProcessPacket(const std::shared_ptr<ZELKPacket>&) override { ++count; }
};

POSDATA_PACKET Packet(std::shared_ptr<Record> r) { return std::make_shared<PosDataPacket>(r); }

// TZ belongs to the whole process, so the old value is put back at scope end. The optional keeps
// "was not set" apart from "was set but empty".
struct TzGuard {
    std::optional<std::string> old;
    explicit TzGuard(const char* tz) {
        if (const char* o = std::getenv("TZ")) old = o;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; the destructor does the same after restoring it.
        tzset();
    }
    ~TzGuard() {
        if (old)
            setenv("TZ", old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// Gives null when no signal was recorded, and removes the signal it returns, so a later isEmpty()
// speaks only of newer hand-overs.
std::shared_ptr<BoatPosition> Take(QSignalSpy& spy) {
    return spy.isEmpty() ? nullptr : spy.takeFirst().at(0).value<std::shared_ptr<BoatPosition>>();
}

}  // namespace

TEST(BoatPositionCollectorNode, FieldsTimeAndHandOvers) {
    // Tokyo is nine hours ahead of UTC, so a conversion in local time would show 07:13:20 on the
    // next day.
    TzGuard tz("Asia/Tokyo");
    BoatPositionCollectorNode node(1000000, 1000000);  // hand-overs driven by the test
    Sink sink;
    node.AddOutput(&sink);
    QSignalSpy high(&node, &BoatPositionCollectorNode::NewHighFreqBoatPosition);
    QSignalSpy low(&node, &BoatPositionCollectorNode::NewLowFreqBoatPosition);
    // The slots are invoked by name and run before invokeMethod returns, so the spies are up to
    // date afterwards. Renaming a slot still compiles but breaks this lambda at run time.
    auto handOver = [&] {
        QMetaObject::invokeMethod(&node, "_SendHighFreqBoatPosition", Qt::DirectConnection);
        QMetaObject::invokeMethod(&node, "_SendLowFreqBoatPosition", Qt::DirectConnection);
    };

    handOver();
    EXPECT_TRUE(high.isEmpty() && low.isEmpty()) << "nothing without packets";

    auto onlyHeave = std::make_shared<Record>();
    onlyHeave->heave = std::make_shared<Hv>();
    node.ProcessPacket(Packet(onlyHeave));
    EXPECT_EQ(sink.count, 1);
    handOver();
    EXPECT_TRUE(high.isEmpty()) << "heave alone does not count";

    auto full = std::make_shared<Record>();
    full->time = 1700000000.99;  // 2023-11-14 22:13:20.99 UTC
    full->pos = std::make_shared<Pos>(0.5, -1.0);
    full->att = std::make_shared<Att>();
    full->heave = std::make_shared<Hv>();
    full->vel = std::make_shared<Vel>();
    node.ProcessPacket(Packet(full));
    EXPECT_EQ(sink.count, 2);
    handOver();
    auto h = Take(high), l = Take(low);
    ASSERT_TRUE(h && l);
    // Each hand-over gets its own object, so a receiver of one cannot change what the other holds.
    EXPECT_NE(h, l);
    EXPECT_EQ(h->lat, "28.6478897565412");
    EXPECT_EQ(h->lon, "-57.2957795130823");
    // The expected texts use the same 15 significant digits, so the comparison is exact, not
    // within a tolerance.
    EXPECT_EQ(h->roll, QString::number(0.1 * 180 / 3.141592653589793, 'g', 15));
    EXPECT_EQ(h->pitch, QString::number(-0.2 * 180 / 3.141592653589793, 'g', 15));
    EXPECT_EQ(h->heading, QString::number(3.0 * 180 / 3.141592653589793, 'g', 15));
    EXPECT_EQ(h->heave, "0.25");
    EXPECT_EQ(h->speed, "2.5");
    // The product is taken in float and only then widened: 57.2957801818848. A double calculation
    // would print 57.2957795130823 and fail.
    EXPECT_EQ(h->track_angle, QString::number(double(1.0f * 57.29578f), 'g', 15));
    // The fraction .99 is cut off, not rounded up to second 21.
    EXPECT_EQ(h->utc_timestamp.toString("yyyy-MM-dd HH:mm:ss.zzz"), "2023-11-14 22:13:20.000");
    EXPECT_EQ(h->utc_timestamp.toSecsSinceEpoch(), 1700000000) << "the instant is right whatever the zone";
    EXPECT_EQ(l->lat, h->lat);
    handOver();
    EXPECT_TRUE(high.isEmpty() && low.isEmpty()) << "each record goes once";

    // Position only, with a time that is no number: attitude and the rest go out null, no time.
    auto posOnly = std::make_shared<Record>();
    posOnly->time = std::nan("");
    posOnly->pos = std::make_shared<Pos>(0.1, 0.2);
    node.ProcessPacket(Packet(posOnly));
    handOver();
    h = Take(high);
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->lat.isNull());
    // isNull() is stricter than isEmpty(): an empty but non-null string would fail here, so an
    // absent part stays distinct from an empty value.
    EXPECT_TRUE(h->roll.isNull());
    EXPECT_TRUE(h->heave.isNull());
    EXPECT_TRUE(h->speed.isNull());
    EXPECT_TRUE(h->track_angle.isNull());
    EXPECT_TRUE(h->utc_timestamp.isNull());

    // Stop ends no forwarding: this is the fourth packet given to the node, and the sink has
    // counted all four.
    node.Stop();
    node.ProcessPacket(Packet(full));
    EXPECT_EQ(sink.count, 4);
}
