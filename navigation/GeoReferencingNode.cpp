/*
 * Turns sonar detections into UTM points by combining each ping with the navigation around its
 * time. Pings wait in a queue while navigation records feed the four pickers; the arrival of
 * either kind tries the queue from the front, so pings are handled in the order they came. For
 * each good detection a beam vector is built from range and two angles, turned by mounting and
 * attitude, optionally corrected by the ray tracer, and added to the position. The factory at the
 * end chooses the combination of pickers from the settings.
 */
#include "navigation/GeoReferencingNode.h"

#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SoundVelocityProfile.h"
#include "navigation/Pickers.h"
#include "navigation/records/IPosData.h"

#include <log4cpp/Category.hh>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <type_traits>

namespace {
using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

Mat Mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}
Vec Mul(const Mat& a, const Vec& v)
{
    return {a[0][0] * v[0] + a[0][1] * v[1] + a[0][2] * v[2], a[1][0] * v[0] + a[1][1] * v[1] + a[1][2] * v[2],
            a[2][0] * v[0] + a[2][1] * v[1] + a[2][2] * v[2]};
}
// These three are right-handed rotations in radians: Rz(M_PI / 2) turns the x axis onto the y
// axis.
Mat Rx(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return Mat{Vec{1, 0, 0}, Vec{0, c, -s}, Vec{0, s, c}};
}
Mat Ry(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return Mat{Vec{c, 0, s}, Vec{0, 1, 0}, Vec{-s, 0, c}};
}
Mat Rz(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return Mat{Vec{c, -s, 0}, Vec{s, c, 0}, Vec{0, 0, 1}};
}

double WallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

constexpr double kExpiry = 0.1;  // s
constexpr int kRayTraceReport = 1000;
}  // namespace

log4cpp::Category& GeoReferencingNodeLog()
{
    static log4cpp::Category& log = log4cpp::Category::getInstance("GeoReferencingNode");
    return log;
}

template <class A, class P, class D, class R>
int GeoReferencingNode<A, P, D, R>::s_rayTraceFailures = 0;

template <class A, class P, class D, class R>
GeoReferencingNode<A, P, D, R>::GeoReferencingNode(const GeoreferencingSettings& settings, Clock clock)
    : m_settings(settings), m_clock(clock ? std::move(clock) : Clock(WallClock))
{
    if (m_settings.debugDump) {
        m_dump.open(std::filesystem::path(m_settings.debugDumpPath), std::ios::out | std::ios::trunc);
        // With the stream's default of six digits a northing of 5412345.678 would come out as
        // 5.41235e+06.
        m_dump.precision(15);
    }
}

template <class A, class P, class D, class R>
GeoReferencingNode<A, P, D, R>::~GeoReferencingNode() = default;

template <class A, class P, class D, class R>
void GeoReferencingNode<A, P, D, R>::_ProcessBathy(const BATHY_PACKET& packet)
{
    if (!packet || !packet->GetData())
        return;
    const std::shared_ptr<BathyPoints>& ping = packet->GetData();
    const double x = ping->GetTime();
    // Navigation stored for later times is of no use once time runs backwards. An equal time does
    // not count as backwards.
    if (x < m_lastPingTime) {
        GeoReferencingNodeLog().info("Bathy packet detected with earlier timestamp than before. Flushing all queues.");
        m_pending.clear();
        m_attitude.Reset();
        m_position.Reset();
        m_datum.Clear();
        m_rotator.Reset();
    }
    m_lastPingTime = x;
    m_pending.push_back(ping);
    _ProcessQueue();
}

template <class A, class P, class D, class R>
void GeoReferencingNode<A, P, D, R>::_ProcessPosData(const POSDATA_PACKET& packet)
{
    if (packet && packet->GetData()) {
        const IPosData& data = *packet->GetData();
        // The pickers get the record before the queue is tried, since it may be the one the front
        // ping waits for. The packet itself goes on afterwards, even when it holds no data.
        m_attitude.Add(data);
        m_position.Add(data);
        m_datum.Add(data);
        m_rotator.Add(data);
        _ProcessQueue();
        m_datum.Trim(m_lastPingTime);
    }
    SendToOutputs(packet);
}

template <class A, class P, class D, class R>
void GeoReferencingNode<A, P, D, R>::_ProcessQueue()
{
    // Only the front ping is tested, so one that still waits holds back those behind it. Expiry is
    // noticed only when a packet arrives, as no timer calls this. An expired ping is tried with
    // whatever navigation there is, and one with an invalid time span can leave only by expiring.
    while (!m_pending.empty()) {
        const auto ping = m_pending.front();
        const bool expired = ping->GetTimeStamp() < m_clock() - kExpiry;
        const TimeSpan span = ping->GetTimeSpan();
        const bool ready = span.IsValid() && m_attitude.Covers(span.first, span.last) &&
                           m_position.Covers(span.first, span.last) && m_datum.Covers(span.first, span.last) &&
                           m_rotator.HasData();
        if (!expired && !ready)
            return;
        // Removed before the attempt, so a ping that throws cannot block the queue.
        m_pending.pop_front();
        try {
            _Georeference(ping);
        } catch (const std::domain_error& e) {
            GeoReferencingNodeLog().warn(std::string("Domain Error while georeferencing: ") + e.what());
        }
    }
}

template <class A, class P, class D, class R>
void GeoReferencingNode<A, P, D, R>::_Georeference(const std::shared_ptr<BathyPoints>& source)
{
    const BathyHeader& h = source->header;
    const double c = (h.sound_velocity == 0.0f || std::isnan(h.sound_velocity)) ? 1500.0 : double(h.sound_velocity);
    // Samples count two-way travel, hence the 2: at 1500 m/s and 50000 samples per second k is
    // 0.015 m, and sample 2000 lies 30 m away.
    const double k = c / (2.0 * double(h.sample_rate));
    const double t0 = source->GetTime();

    double pan = 0.0;
    // This is a plain if, so the branch is compiled for every rotator picker and NoOpPicker must
    // offer GetPanAngle too. Only an expired ping can get here without rotator data, and it is
    // dropped.
    if (std::is_same<R, PanRotatorPicker>::value) {
        if (!m_rotator.HasData()) {
            GeoReferencingNodeLog().warn("Missing rotator data for georeferencing");
            return;
        }
        pan = m_rotator.GetPanAngle();
    }
    const double pitch = m_attitude.PickPitch(t0);
    const double heading = m_attitude.PickHeading(t0);
    // Heading runs clockwise from north while x is east here, so heading 0 becomes a turn by 90
    // degrees that points forward along y, to the north. With no offsets, m turns a beam with both
    // angles zero, (r, 0, 0), into (0, 0, r), straight down.
    const Mat n0 = Mul(Rz(M_PI / 2 - heading), Ry(pitch));
    const Mat m = Mul(Mul(Rz(-M_PI - m_settings.headingOffset - pan), Ry(-M_PI / 2 - m_settings.pitchOffset)),
                      Rz(-m_settings.rollOffset));
    const UtmPosition u = m_position.PickPosition(t0);
    const float sb = float(std::sin(h.tx_steering_angle));

    std::vector<GeorefPoint> points;
    points.reserve(source->points[0].size());
    int missing = 0;
    for (const BathyPoint& p : source->points[0]) {
        if (!p.IsGood())
            continue;
        const float travel = float(p.sample) / h.sample_rate;
        // Pitch, heading and position are picked once for the whole ping, while datum and roll are
        // taken at the time the echo returned.
        const double t = t0 + travel;
        // Apply below takes no time, so it depends on this Pick.
        if (!m_datum.Pick(t)) {
            ++missing;
            continue;
        }
        const float sa = float(std::sin(p.angle));
        const double s2 = double(sb) * sb + double(sa) * sa;
        // The sines are two components of a unit vector and the third is sqrt(1 - s2). Sines 0.6
        // and 0 leave 0.8, while 0.8 and 0.7 make s2 1.13, for which no direction exists.
        if (s2 > 1.0)
            continue;
        const double r = p.sample * k;
        const Vec v{r * std::sqrt(1.0 - s2), r * sa, r * sb};
        const double roll = m_attitude.PickRoll(t);
        const Vec w = Mul(n0, Mul(Mul(Rx(-roll), m), v));
        double dE = w[0], dN = w[1], depth = w[2];
        if (m_settings.rayTracer) {
            // The tracer works in the vertical plane, from the angle to straight down. The azimuth
            // of the straight beam then splits its horizontal distance into east and north.
            const double azimuth = std::atan2(w[1], w[0]);
            const double norm = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            try {
                const RayState ray =
                    m_settings.rayTracer->TraceRay(std::acos(w[2] / norm), travel, c, m_settings.sonarDraft);
                depth = ray.depth;
                dE = ray.horizontal * std::cos(azimuth);
                dN = ray.horizontal * std::sin(azimuth);
            } catch (...) {
                // A ray that cannot be traced costs only its own detection. Failures add up across
                // pings and across nodes of the same type, and one warning stands for 1000 of
                // them.
                if (++s_rayTraceFailures >= kRayTraceReport) {
                    GeoReferencingNodeLog().warn("Errors while ray tracing");
                    s_rayTraceFailures = 0;
                }
                continue;
            }
        }
        GeorefPoint g;
        g.easting = u.easting + dE;
        g.northing = u.northing + dN;
        g.zone = u.zone;
        g.z = m_datum.Apply(depth);
        g.value = p.intensity;
        g.quality = p.quality;
        if (m_settings.debugDump)
            m_dump << g.easting << "," << g.northing << "," << g.z << "\n";
        points.push_back(g);
    }
    if (missing > 0)
        GeoReferencingNodeLog().warn("Missing position data for georeferencing. No Datum Count: " +
                                     std::to_string(missing));
    // Other holders of the incoming record see it unchanged.
    auto ping = std::make_shared<BathyPoints>(*source);
    ping->georef_points = std::move(points);
    SendToOutputs(std::make_shared<BathyPointsPacket>(ping));
}

// The member functions are defined in this file and not in the header, so code elsewhere can use
// just the combinations instantiated here.
template class GeoReferencingNode<AttitudePicker, UtmPicker, AltitudeDatumPicker, NoOpPicker>;
template class GeoReferencingNode<AttitudePicker, UtmPicker, AltitudeDatumPicker, PanRotatorPicker>;
template class GeoReferencingNode<AttitudePicker, UtmPicker, HeaveDatumPicker, NoOpPicker>;
template class GeoReferencingNode<AttitudePicker, UtmPicker, HeaveDatumPicker, PanRotatorPicker>;
template class GeoReferencingNode<NoOpPicker, NoOpPicker, NoOpPicker, PanRotatorPicker>;

// An empty datum counts as heave. With a position, an unknown datum such as "tide" matches no
// branch and ends at the throw; without one the datum is ignored and only a rotator gives a node.
std::unique_ptr<IProcessPacketNode> CreateGeoReferencingNode(const GeoreferencingSettings& s,
                                                             std::function<double()> clock)
{
    if (s.usePosition) {
        const bool heave = s.datum.empty() || s.datum == "heave";
        const bool altitude = s.datum == "altitude";
        if (heave && s.useRotator)
            return std::make_unique<GeoReferencingNode<AttitudePicker, UtmPicker, HeaveDatumPicker, PanRotatorPicker>>(
                s, clock);
        if (heave)
            return std::make_unique<GeoReferencingNode<AttitudePicker, UtmPicker, HeaveDatumPicker, NoOpPicker>>(s,
                                                                                                                clock);
        if (altitude && s.useRotator)
            return std::make_unique<
                GeoReferencingNode<AttitudePicker, UtmPicker, AltitudeDatumPicker, PanRotatorPicker>>(s, clock);
        if (altitude)
            return std::make_unique<GeoReferencingNode<AttitudePicker, UtmPicker, AltitudeDatumPicker, NoOpPicker>>(
                s, clock);
    } else if (s.useRotator) {
        return std::make_unique<GeoReferencingNode<NoOpPicker, NoOpPicker, NoOpPicker, PanRotatorPicker>>(s, clock);
    }
    throw std::runtime_error("Georefrencer type not implemented: datum: " + s.datum +
                             " pos: " + (s.usePosition ? "1" : "0") + " rotator: " + (s.useRotator ? "1" : "0"));
}
