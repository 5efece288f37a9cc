/*
 * Checks the position records through the IPosData interface: raw layout, kind codes, exposed
 * aspects, units and signs, rebuilding from stored bytes, and cloning. Small builders produce
 * groups with known values, and Args adds two times and the primary flag, which decides which
 * aspects a record exposes. Aspects share ownership of their record, so records must be held by a
 * shared_ptr before an aspect is requested. SpanPosition offers the same interface but is built
 * from a header and a body, and has no raw form.
 */
#include "navigation/GroupBytes.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/SpanPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace testgroups;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Both times have fractions that are exact in binary, so they survive storing and reading
// unchanged and can be compared with plain equality.
constexpr double kTime = 1700000000.25;
constexpr double kReceiveTime = 1700000000.5;

// Group 1 with distinct values in every field the getters read.
std::vector<std::uint8_t> VesselGroup() {
    // Angles are written in degrees, as the group holds them; the getters answer in radians.
    auto g = MakeGroup(1, 140);
    Put<double>(g, 34, 45.0);    // latitude
    Put<double>(g, 42, -90.0);   // longitude
    Put<double>(g, 50, 12.5);    // altitude
    Put<double>(g, 70, 1.5);     // roll
    Put<double>(g, 78, -2.25);   // pitch
    Put<double>(g, 86, 180.0);   // heading
    Put<float>(g, 102, 90.0f);   // track angle
    Put<float>(g, 106, 3.5f);    // speed
    return g;
}

// Groups 102 and 103 share this layout, and the id is what tells the two sensor kinds apart. The
// attitude offsets match group 1, but here bytes 102 to 105 hold heave instead of the track angle.
std::vector<std::uint8_t> SensorGroup(std::uint16_t id) {
    auto g = MakeGroup(id, 136);
    Put<double>(g, 34, 30.0);
    Put<double>(g, 42, 60.0);
    Put<double>(g, 50, -4.0);
    Put<double>(g, 70, -3.0);
    Put<double>(g, 78, 0.5);
    Put<double>(g, 86, 270.0);
    Put<float>(g, 102, 0.75f);  // heave
    return g;
}

std::vector<std::uint8_t> HeaveGroup() {
    auto g = MakeGroup(111, 84);
    Put<float>(g, 34, -1.25f);  // true heave
    return g;
}

// The arguments only point at the bytes of g, so g must outlive the constructor call that reads
// them.
GroupRecordArgs Args(const std::vector<std::uint8_t>& g, bool primary) {
    return GroupRecordArgs{g.data(), kTime, kReceiveTime, primary};
}

// The stored form is the group, two 8-byte times and 32 zero bytes, 48 bytes more than the group:
// 140 becomes 188, 136 becomes 184 and 84 becomes 132.
void ExpectRawLayout(const IPosData& rec, const std::vector<std::uint8_t>& group, int total) {
    // A failure here leaves this helper before the raw bytes are read with a wrong size, but the
    // calling test goes on.
    ASSERT_EQ(rec.GetRawSize(), total);
    const std::uint8_t* raw = rec.GetRawData();
    const std::size_t n = group.size();
    EXPECT_EQ(0, std::memcmp(raw, group.data(), n)) << "group bytes are kept unchanged";
    EXPECT_EQ(Get<double>(raw, n), kTime);
    EXPECT_EQ(Get<double>(raw, n + 8), kReceiveTime);
    for (int i = static_cast<int>(n) + 16; i < total; ++i) EXPECT_EQ(raw[i], 0) << "reserved byte " << i;
}

}  // namespace

TEST(ApplanixPositions, RawRecordsHoldGroupTimesAndZeroTail) {
    const auto g1 = VesselGroup();
    const auto g102 = SensorGroup(102);
    const auto g111 = HeaveGroup();
    auto vessel = std::make_shared<ApplanixVesselPosition>(Args(g1, false));
    auto sensor = std::make_shared<ApplanixSensorPosition>(Args(g102, true));
    auto heave = std::make_shared<HeaveData>(Args(g111, false));
    ExpectRawLayout(*vessel, g1, 188);
    ExpectRawLayout(*sensor, g102, 184);
    ExpectRawLayout(*heave, g111, 132);
    // The casts give the list a single element type, which cannot be deduced from three different
    // pointer classes.
    for (const IPosData* r : {static_cast<IPosData*>(vessel.get()), static_cast<IPosData*>(sensor.get()),
                              static_cast<IPosData*>(heave.get())}) {
        EXPECT_EQ(r->GetTime(), kTime);
        EXPECT_EQ(r->GetTime2(), kReceiveTime);
        EXPECT_EQ(r->GetProvider(), IPosData::PosDataProvider::Applanix);
    }
}

TEST(ApplanixPositions, KindCodes) {
    const auto g1 = VesselGroup();
    const auto g102 = SensorGroup(102);
    const auto g103 = SensorGroup(103);
    const auto g111 = HeaveGroup();
    // The codes are compared as numbers, so reordering the enumeration fails here. One sensor
    // class yields 4 or 5, depending on the group id in its bytes.
    EXPECT_EQ(static_cast<int>(ApplanixVesselPosition(Args(g1, false)).GetDataType()), 3);
    EXPECT_EQ(static_cast<int>(ApplanixSensorPosition(Args(g102, true)).GetDataType()), 4);
    EXPECT_EQ(static_cast<int>(ApplanixSensorPosition(Args(g103, true)).GetDataType()), 5);
    EXPECT_EQ(static_cast<int>(HeaveData(Args(g111, false)).GetDataType()), 6);
}

TEST(ApplanixPositions, PrimaryFlagChoosesExposedAspects) {
    const auto g1 = VesselGroup();
    const auto g102 = SensorGroup(102);
    const auto g111 = HeaveGroup();
    // An aspect that is not exposed is returned as null. A vessel record gives velocity either way
    // and adds position and attitude when primary; a sensor record gives position and attitude
    // either way and adds heave; a heave record gives nothing unless it is primary.
    struct Case {
        std::shared_ptr<IPosData> rec;
        bool position, velocity, attitude, heave;
    };
    const Case cases[] = {
        {std::make_shared<ApplanixVesselPosition>(Args(g1, false)), false, true, false, false},
        {std::make_shared<ApplanixVesselPosition>(Args(g1, true)), true, true, true, false},
        {std::make_shared<ApplanixSensorPosition>(Args(g102, false)), true, false, true, false},
        {std::make_shared<ApplanixSensorPosition>(Args(g102, true)), true, false, true, true},
        {std::make_shared<HeaveData>(Args(g111, false)), false, false, false, false},
        {std::make_shared<HeaveData>(Args(g111, true)), false, false, false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.rec->GetPosition() != nullptr, c.position);
        EXPECT_EQ(c.rec->GetVelocity() != nullptr, c.velocity);
        EXPECT_EQ(c.rec->GetAttitude() != nullptr, c.attitude);
        EXPECT_EQ(c.rec->GetHeave() != nullptr, c.heave);
        EXPECT_EQ(c.rec->GetPanTilt(), nullptr);
    }
}

TEST(ApplanixPositions, VesselValuesInRadians) {
    const auto g = VesselGroup();
    // The primary flag is needed here, as position and attitude would otherwise be null.
    std::shared_ptr<IPosData> rec = std::make_shared<ApplanixVesselPosition>(Args(g, true));
    auto pos = rec->GetPosition();
    auto vel = rec->GetVelocity();
    auto att = rec->GetAttitude();
    EXPECT_DOUBLE_EQ(pos->GetLatitude(), kPi / 4);
    EXPECT_DOUBLE_EQ(pos->GetLongitude(), -kPi / 2);
    EXPECT_DOUBLE_EQ(pos->GetAltitude(), 12.5);
    EXPECT_FLOAT_EQ(vel->GetSpeed(), 3.5f);
    // The track angle is converted in float with this very constant, and the comparison is exact.
    // Converting in double and rounding afterwards could differ in the last bit.
    EXPECT_EQ(vel->GetTrackAngle(), 90.0f * 0.017453292f);
    EXPECT_DOUBLE_EQ(att->GetRoll(), 1.5 * kPi / 180.0);
    EXPECT_EQ(att->GetNegatedRoll(), -att->GetRoll());
    EXPECT_DOUBLE_EQ(att->GetPitch(), -2.25 * kPi / 180.0);
    EXPECT_DOUBLE_EQ(att->GetHeading(), kPi);
    // The aspects report the record's time stamps.
    EXPECT_EQ(pos->GetTime(), kTime);
    EXPECT_EQ(vel->GetTime2(), kReceiveTime);
    EXPECT_EQ(att->GetTime(), kTime);
}

TEST(ApplanixPositions, HeaveIsReportedNegated) {
    const auto g102 = SensorGroup(102);
    const auto g111 = HeaveGroup();
    std::shared_ptr<IPosData> sensor = std::make_shared<ApplanixSensorPosition>(Args(g102, true));
    std::shared_ptr<IPosData> heave = std::make_shared<HeaveData>(Args(g111, true));
    // The sign is flipped between group and getter: a stored 0.75 is reported as -0.75, and a
    // stored -1.25 as 1.25.
    EXPECT_EQ(sensor->GetHeave()->GetHeave(), -0.75f);
    EXPECT_EQ(heave->GetHeave()->GetHeave(), 1.25f);
    EXPECT_EQ(heave->GetHeave()->GetTime(), kTime);
    EXPECT_DOUBLE_EQ(sensor->GetAttitude()->GetHeading(), 1.5 * kPi);
    EXPECT_EQ(sensor->GetAttitude()->GetNegatedRoll(), -sensor->GetAttitude()->GetRoll());
}

TEST(ApplanixPositions, StoredBytesRebuildTheSameRecord) {
    const auto g = VesselGroup();
    auto built = std::make_shared<ApplanixVesselPosition>(Args(g, true));
    std::vector<std::uint8_t> stored(built->GetRawData(), built->GetRawData() + built->GetRawSize());
    // Times and measurements come back from the stored bytes, but the primary flag is not among
    // them and has to be passed again.
    auto rebuilt = std::make_shared<ApplanixVesselPosition>(stored.data(), stored.size(), true);
    EXPECT_EQ(rebuilt->GetTime(), kTime);
    EXPECT_EQ(rebuilt->GetTime2(), kReceiveTime);
    EXPECT_EQ(rebuilt->GetPosition()->GetLatitude(), built->GetPosition()->GetLatitude());
    EXPECT_EQ(rebuilt->GetVelocity()->GetSpeed(), built->GetVelocity()->GetSpeed());
    EXPECT_EQ(0, std::memcmp(rebuilt->GetRawData(), built->GetRawData(), 188));

    const auto g103 = SensorGroup(103);
    // Built without the flag and rebuilt with it: heave appears in the second record although the
    // bytes are the same. The kind is again 5 because the group id is part of those bytes.
    auto sensor = std::make_shared<ApplanixSensorPosition>(Args(g103, false));
    auto sensorBack = std::make_shared<ApplanixSensorPosition>(sensor->GetRawData(), 184, true);
    EXPECT_EQ(static_cast<int>(sensorBack->GetDataType()), 5);
    EXPECT_EQ(sensorBack->GetTime(), kTime);
    EXPECT_EQ(std::shared_ptr<IPosData>(sensorBack)->GetHeave()->GetHeave(), -0.75f);
}

TEST(ApplanixPositions, StoredBytesOfWrongSizeAreRefused) {
    // The buffer is longer than any of the records, so the refusals below come from the size
    // passed in, which is one byte short.
    std::vector<std::uint8_t> bytes(200, 0);
    EXPECT_THROW(ApplanixVesselPosition(bytes.data(), 187, false), std::invalid_argument);
    EXPECT_THROW(ApplanixSensorPosition(bytes.data(), 183, false), std::invalid_argument);
    EXPECT_THROW(HeaveData(bytes.data(), 131, false), std::invalid_argument);
    EXPECT_THROW(HeaveData(nullptr, 132, false), std::invalid_argument);
    // Default arguments supply no group, and this is refused like a null stored record.
    EXPECT_THROW(ApplanixVesselPosition(GroupRecordArgs{}), std::invalid_argument);
    try {
        ApplanixVesselPosition(bytes.data(), 10, false);
        FAIL();
    } catch (const std::invalid_argument& e) {
        // The message names the class, the needed size and the given size.
        EXPECT_STREQ(e.what(), "ApplanixVesselPosition: stored record needs 188 bytes, got 10");
    }
    // Exactly the full size, from a buffer of exactly that size, is accepted.
    std::vector<std::uint8_t> exact(132, 0);
    // The bytes are all zero and carry no group id 111, yet they are accepted: the constructor
    // judges the size, not the contents.
    EXPECT_NO_THROW(HeaveData(exact.data(), exact.size(), true));
}

TEST(ApplanixPositions, CloneKeepsClassBytesAndFlag) {
    const auto g1 = VesselGroup();
    const auto g102 = SensorGroup(102);
    const auto g111 = HeaveGroup();
    const std::shared_ptr<IPosData> originals[] = {
        std::make_shared<ApplanixVesselPosition>(Args(g1, true)),
        std::make_shared<ApplanixVesselPosition>(Args(g1, false)),
        std::make_shared<ApplanixSensorPosition>(Args(g102, false)),
        std::make_shared<HeaveData>(Args(g111, true)),
    };
    for (const auto& original : originals) {
        std::shared_ptr<IPosData> copy = original->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), original.get());
        // typeid looks at the objects behind the base pointers, so a clone cut down to a base
        // class would fail.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_EQ(copy->GetRawSize(), original->GetRawSize());
        EXPECT_NE(copy->GetRawData(), original->GetRawData()) << "deep copy";
        EXPECT_EQ(0, std::memcmp(copy->GetRawData(), original->GetRawData(), original->GetRawSize()));
        // Which aspects are null depends on the primary flag, so equal answers show that the flag
        // was cloned too.
        EXPECT_EQ(copy->GetPosition() != nullptr, original->GetPosition() != nullptr);
        EXPECT_EQ(copy->GetAttitude() != nullptr, original->GetAttitude() != nullptr);
        EXPECT_EQ(copy->GetHeave() != nullptr, original->GetHeave() != nullptr);
        // The aspect shares the copy's ownership.
        if (auto v = copy->GetVelocity()) {
            // The velocity aspect must keep its record alive by itself. After the reset the test
            // holds no pointer to the record, so a living weak pointer proves that the aspect owns
            // a share. The reset empties copy, so this has to stay the last use of it.
            std::weak_ptr<IPosData> weak = copy;
            copy.reset();
            EXPECT_FALSE(weak.expired());
            EXPECT_EQ(v->GetTime(), kTime);
        }
    }
}

TEST(ApplanixPositions, AspectsNeedSharedOwnership) {
    const auto g = VesselGroup();
    // Aspects take a share of their record, which a record on the stack cannot give, so the getter
    // throws std::bad_weak_ptr.
    ApplanixVesselPosition onStack(Args(g, true));
    EXPECT_THROW(onStack.GetPosition(), std::bad_weak_ptr);
    // A copy-constructed record is not owned by the original's pointer.
    auto owned = std::make_shared<ApplanixVesselPosition>(Args(g, true));
    // Copying does not carry over the link to the owning pointer. The copy is an object of its own
    // on the stack, even though its source is shared.
    ApplanixVesselPosition copy(*owned);
    EXPECT_THROW(copy.GetVelocity(), std::bad_weak_ptr);
}

// ---- SpanPosition --------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> SpanBody(double north, double east) {
    // Starts from zeros, so bytes 0 to 11 and 52 to 59, which no field below covers, have a
    // defined value.
    std::vector<std::uint8_t> b(84, 0);
    Put<double>(b, 12, 45.0);   // latitude
    Put<double>(b, 20, 10.0);   // longitude
    Put<double>(b, 28, 33.0);   // height
    Put<double>(b, 36, north);  // north velocity
    Put<double>(b, 44, east);   // east velocity
    Put<double>(b, 60, 2.0);    // roll
    Put<double>(b, 68, -1.0);   // pitch
    Put<double>(b, 76, 90.0);   // azimuth
    return b;
}

}  // namespace

TEST(SpanPosition, SpeedAndTrackAngle) {
    // SpanPosition receives two pointers and no sizes, so the caller has to supply a full 12-byte
    // header and 84-byte body.
    const std::vector<std::uint8_t> header(12, 0xAB);
    struct Case {
        double north, east;
        float speed, track;
    };
    // Speed is the length of the north and east vector, and the track angle is atan2(east, north)
    // moved into 0 to 2*pi. For -3 and -4 the speed is 5, and the angle is about -2.214 + 6.283 =
    // 4.069.
    const Case cases[] = {
        {0.0, -1.0, 1.0f, static_cast<float>(1.5 * kPi)},
        {1.0, 0.0, 1.0f, 0.0f},
        {0.0, 2.0, 2.0f, static_cast<float>(0.5 * kPi)},
        {-3.0, -4.0, 5.0f, static_cast<float>(std::atan2(-4.0, -3.0) + 2 * kPi)},
        {1.0, -1e-12, 1.0f, 0.0f},  // just below 2*pi in double: stays inside [0, 2*pi) as a float
    };
    for (const Case& c : cases) {
        const auto body = SpanBody(c.north, c.east);
        auto rec = std::make_shared<SpanPosition>(header.data(), body.data());
        auto vel = std::shared_ptr<IPosData>(rec)->GetVelocity();
        EXPECT_FLOAT_EQ(vel->GetSpeed(), c.speed);
        EXPECT_FLOAT_EQ(vel->GetTrackAngle(), c.track) << c.north << " " << c.east;
        EXPECT_GE(vel->GetTrackAngle(), 0.0f);
        // In the last case the double lies below 2*pi but rounds up to the float value of 2*pi.
        // The range therefore has to hold after the conversion to float, and the result must
        // become 0.
        EXPECT_LT(vel->GetTrackAngle(), static_cast<float>(2 * kPi));
    }
}

TEST(SpanPosition, CodesValuesAndClone) {
    const std::vector<std::uint8_t> header(12, 0xAB);
    const auto body = SpanBody(0.0, -1.0);
    std::shared_ptr<IPosData> rec = std::make_shared<SpanPosition>(header.data(), body.data());
    EXPECT_EQ(static_cast<int>(rec->GetDataType()), 1);
    EXPECT_EQ(static_cast<int>(rec->GetProvider()), 1);
    // There is no stored form and no time passed in, so the raw pointer is null and both size and
    // time are 0. Code that handles any IPosData has to expect this.
    EXPECT_EQ(rec->GetRawData(), nullptr);
    EXPECT_EQ(rec->GetRawSize(), 0);
    EXPECT_EQ(rec->GetTime(), 0.0);
    EXPECT_EQ(rec->GetHeave(), nullptr);
    EXPECT_DOUBLE_EQ(rec->GetPosition()->GetLatitude(), kPi / 4);
    EXPECT_DOUBLE_EQ(rec->GetPosition()->GetAltitude(), 33.0);
    EXPECT_DOUBLE_EQ(rec->GetAttitude()->GetHeading(), kPi / 2);
    EXPECT_EQ(rec->GetAttitude()->GetNegatedRoll(), -rec->GetAttitude()->GetRoll());

    auto copy = rec->Clone();
    auto* span = dynamic_cast<SpanPosition*>(copy.get());
    ASSERT_NE(span, nullptr);
    // With no raw bytes to compare, the clone is checked through its header and body.
    EXPECT_EQ(span->GetShortHeader(), dynamic_cast<SpanPosition&>(*rec).GetShortHeader());
    EXPECT_EQ(span->GetBody(), dynamic_cast<SpanPosition&>(*rec).GetBody());
    // A velocity of 0 north and -1 east points west, so the angle is 1.5 * pi, and the clone must
    // give the same.
    EXPECT_FLOAT_EQ(copy->GetVelocity()->GetTrackAngle(), static_cast<float>(1.5 * kPi));

    EXPECT_THROW(SpanPosition(nullptr, body.data()), std::invalid_argument);
}
