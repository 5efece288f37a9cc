/*
 * Keeps one running snapshot, m_data, that each handler updates with the fields its packet
 * carries. m_seen remembers which inputs have ever arrived, m_pending those that arrived since the
 * last send. Handlers for accuracy and general status go through Update as well, but only a mask
 * with PositionBit gets as far as sending. There the two masks decide which record flags the
 * outgoing copy carries.
 */
#include "navigation/S7kINSNode.h"

#include "model/NodePackets.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"

#include <log4cpp/Category.hh>

#include <QString>

#include <cmath>

using namespace ApplanixDataDefinitions;

log4cpp::Category& S7kINSNode::s_log = log4cpp::Category::getInstance("S7kINSNode");

namespace {
bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }
}  // namespace

// Tries three groups in turn: statusB from bit 25 up, statusB from bit 13 up, then statusC. Within
// a group the first matching rule wins, and a group whose lead bit is set never falls through to
// the next. With statusB 0x0A000000, bits 25 and 27 are set and the code is 1. On false, code is
// left untouched.
bool S7kINSNode::PositionQuality(uint32_t b, uint32_t c, uint32_t x, uint32_t x2, uint8_t& code)
{
    auto give = [&code](uint8_t value) {
        code = value;
        return true;
    };
    if (Bit(b, 25)) {
        if (Bit(b, 29) || Bit(b, 30)) return give(15);
        if (Bit(b, 28)) return give(16);
        if (Bit(b, 27)) return give(1);
        if (Bit(b, 26)) return give(0);
        return false;
    }
    if (Bit(b, 13)) {
        // The first mask covers bits 0 to 7, 12 and 30 of the extended status; a hit overrides the
        // rules below.
        if ((x & 0x400010FFu) || (x2 & 3u)) return give(14);
        if (Bit(b, 21) || Bit(b, 22)) return give(15);
        if (Bit(b, 20)) return give(16);
        if (Bit(b, 19)) return give(1);
        if (Bit(b, 18) || Bit(b, 31)) return give(0);
        return false;
    }
    if (Bit(c, 16) || Bit(c, 17)) return give(15);
    if (Bit(c, 15)) return give(16);
    if (Bit(c, 13) || Bit(c, 14)) return give(1);
    if (Bit(c, 12)) return give(0);
    return false;
}

void S7kINSNode::_ProcessPosData(const POSDATA_PACKET& packet)
{
    if (!packet || !packet->GetData())
        return;
    const IPosData& record = *packet->GetData();
    const auto provider = record.GetProvider();
    // Rotator records pass through unchanged, and those of other providers stop here.
    if (provider != IPosData::PosDataProvider::Applanix) {
        if (provider == IPosData::PosDataProvider::Rotator)
            SendToOutputs(packet);
        return;
    }
    // Collects the groups present in this record; an absent group keeps its older value in m_data.
    uint32_t mask = 0;
    if (const auto p = record.GetPosition()) {
        mask |= PositionBit;
        m_data.latitude = p->GetLatitude();
        m_data.longitude = p->GetLongitude();
        m_data.altitude = p->GetAltitude();
    }
    if (const auto v = record.GetVelocity()) {
        mask |= VelocityBit;
        m_data.speed = v->GetSpeed();
        m_data.course = v->GetTrackAngle();
    }
    if (const auto a = record.GetAttitude()) {
        mask |= AttitudeBit;
        m_data.roll = float(a->GetRoll());
        m_data.pitch = float(a->GetPitch());
        m_data.heading = float(a->GetHeading());
    }
    if (const auto h = record.GetHeave()) {
        mask |= HeaveBit;
        m_data.heave = h->GetHeave();
    }
    // A record without any known group must not move the snapshot time.
    if (mask == 0)
        return;
    const double t = record.GetTime();
    // Has to precede Update, which overwrites the time compared here.
    CheckChronology(t, Kind::Position);
    Update(t, mask);
}

void S7kINSNode::_ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& packet)
{
    if (!packet || !packet->GetData() || !packet->GetData()->GetVesselNavPerfMetrics())
        return;
    const NavigationAccuracy& accuracy = *packet->GetData();
    const VesselNavPerfMetrics& m = accuracy.GetVesselNavPerfMetrics()->group;
    const float n = m.GetNorthPositionRmsError(), e = m.GetEastPositionRmsError();
    // Combines the north and east errors as a root of squares: 3 and 4 give 5.
    m_data.horizontalAccuracy = float(std::sqrt(double(n * n + e * e)));
    // The RMS error itself; the 7k writer stores its absolute value.
    m_data.verticalAccuracy = m.GetDownPositionRmsError();
    CheckChronology(accuracy.GetTime(), Kind::Accuracy);
    Update(accuracy.GetTime(), AccuracyBit);
}

void S7kINSNode::_ProcessGNSS(const GNSS_PACKET& packet)
{
    if (!packet || !packet->GetData())
        return;
    // Sets only m_seen, and neither m_pending nor the time: a satellite count alone makes nothing
    // due.
    m_data.satellites = packet->GetData()->GetHead()[PrimaryGNSS_Status::kChannelCountOffset];
    m_seen |= GnssBit;
}

void S7kINSNode::_ProcessGeneralStatus(const GENERAL_STATUS_PACKET& packet)
{
    if (!packet || !packet->GetData())
        return;
    const ApplanixGroup10& status = *packet->GetData();
    // When no rule gives a code, the previous positionQuality stays and this flag is what marks it
    // as unknown.
    m_data.qualityUnknown = 0;
    uint8_t code = 0;
    if (PositionQuality(status.GetGeneralStatusB(), status.GetGeneralStatusC(), status.GetExtendedStatus(),
                        status.GetExtendedStatus2(), code))
        m_data.positionQuality = code;
    else
        m_data.qualityUnknown = 1;
    CheckChronology(status.GetTime(), Kind::Status);
    Update(status.GetTime(), GeneralStatusBit);
}

// Only warns; the older time is still taken over by Update. Equal times pass silently.
void S7kINSNode::CheckChronology(double t, Kind kind)
{
    if (!(m_data.time > t))
        return;
    const double diff = t - m_data.time;
    const QString text = QStringLiteral("Diff = %1,\n\told time = %2,\n\tnew time = %3")
                             .arg(kind == Kind::Position ? QString::number(diff, 'f', 15) : QString::number(diff))
                             .arg(QString::number(m_data.time, 'f', 15))
                             .arg(QString::number(t, 'f', 15));
    const char* prefix = kind == Kind::Position   ? "Broken chronological order (pos): "
                         : kind == Kind::Accuracy ? "Broken chronological order (nav): "
                                                  : "Broken chronological order (status): ";
    s_log.warn(prefix + text.toStdString());
}

void S7kINSNode::Update(double t, uint32_t mask)
{
    m_seen |= mask;
    m_pending |= mask;
    m_data.time = t;
    if (!(mask & PositionBit))
        return;
    // A requirement is met when all its inputs have been seen at some time and at least one of
    // them is new since the last send.
    auto ready = [this](uint32_t requirement) {
        return (m_seen & requirement) == requirement && (m_pending & requirement) != 0;
    };
    uint32_t flags = 0;
    // 97 is 64 + 32 + 1: general status, GNSS and position.
    if (ready(97))
        flags |= S7kINSDataPacket::Position;
    // 12 is attitude plus heave. The extra test demands fresh heave, since new attitude alone
    // would satisfy ready.
    if (ready(12) && (m_pending & HeaveBit))
        flags |= S7kINSDataPacket::RollPitchHeave | S7kINSDataPacket::Attitude;
    if (ready(4))
        flags |= S7kINSDataPacket::Heading;
    // 23 is 16 + 4 + 2 + 1: accuracy, attitude, velocity and position. A first record with all
    // four groups has mask 15, so it sends attitude, heave and heading but not this one until an
    // accuracy packet has come.
    if (ready(23))
        flags |= S7kINSDataPacket::Navigation;
    if (flags == 0)
        return;
    // Cleared only on a send, so inputs that came with an unsent position still count for the next
    // one.
    m_pending = 0;
    m_pending2 = 0;
    // Sends a copy, because m_data goes on changing while receivers hold the packet.
    SendToOutputs(std::make_shared<S7kINSDataPacket>(std::make_shared<S7kINS_Data>(m_data), flags, 0u));
}
