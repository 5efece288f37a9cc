/*
 * Gathers navigation values from passing position packets into two text records and emits each one
 * on its own timer. Packet processing fills both records under a shared mutex. A timer slot emits
 * its record only if a packet has updated it since the last emission, then starts an empty one. A
 * value that did not arrive in that interval is therefore an empty string in the snapshot.
 */
#include "remote/nodes/BoatPositionCollectorNode.h"

#include "navigation/records/IPosData.h"

#include <QTimer>

#include <cmath>

namespace {
[[maybe_unused]] const int kMetaType = qRegisterMetaType<std::shared_ptr<BoatPosition>>("std::shared_ptr<BoatPosition>");

constexpr double kPi = 3.141592653589793;

// Up to 15 significant digits without trailing zeros, so 0.1 reads "0.1" and shows no binary
// rounding.
QString Text(double v) { return QString::number(v, 'g', 15); }
}  // namespace

BoatPositionCollectorNode::BoatPositionCollectorNode(int highFreqIntervalMs, int lowFreqIntervalMs)
    : m_highFreq(std::make_shared<BoatPosition>()),
      m_lowFreq(std::make_shared<BoatPosition>()),
      m_highFreqTimer(new QTimer(this)),
      m_lowFreqTimer(new QTimer(this)) {
    connect(m_highFreqTimer, &QTimer::timeout, this, &BoatPositionCollectorNode::_SendHighFreqBoatPosition);
    m_highFreqTimer->start(highFreqIntervalMs);
    connect(m_lowFreqTimer, &QTimer::timeout, this, &BoatPositionCollectorNode::_SendLowFreqBoatPosition);
    m_lowFreqTimer->start(lowFreqIntervalMs);
}

BoatPositionCollectorNode::~BoatPositionCollectorNode() = default;

void BoatPositionCollectorNode::Stop() {
    // Deleting a timer ends its ticks, and the null pointer makes a repeated Stop do nothing.
    // Values collected since the last tick are not emitted.
    delete m_highFreqTimer;
    m_highFreqTimer = nullptr;
    delete m_lowFreqTimer;
    m_lowFreqTimer = nullptr;
}

void BoatPositionCollectorNode::_ProcessPosData(const POSDATA_PACKET& packet) {
    const std::shared_ptr<IPosData> d = packet ? packet->GetData() : nullptr;
    if (!d) {
        SendToOutputs(packet);
        return;
    }
    const auto position = d->GetPosition();
    const auto attitude = d->GetAttitude();
    const auto velocity = d->GetVelocity();
    // Heave or a time alone does not count as an update, so such a packet leaves both records and
    // flags as they are.
    if (!position && !attitude && !velocity) {
        SendToOutputs(packet);
        return;
    }
    const auto heave = d->GetHeave();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (BoatPosition* r : {m_highFreq.get(), m_lowFreq.get()}) {
            if (position) {
                r->lat = Text(position->GetLatitude() * 180.0 / kPi);
                r->lon = Text(position->GetLongitude() * 180.0 / kPi);
            }
            if (attitude) {
                r->heading = Text(attitude->GetHeading() * 180.0 / kPi);
                r->roll = Text(attitude->GetRoll() * 180.0 / kPi);
                r->pitch = Text(attitude->GetPitch() * 180.0 / kPi);
            }
            if (heave) r->heave = Text(heave->GetHeave());
            if (velocity) {
                r->speed = Text(velocity->GetSpeed());
                // Multiplied in float and then widened, unlike the angles above: 1 rad gives
                // 57.2957801818848.
                r->track_angle = Text(double(float(velocity->GetTrackAngle()) * 57.29578f));
            }
            // Whole seconds of the record time, as UTC; a time that is no number is left out.
            const double t = d->GetTime();
            // The bound keeps the product below within int64_t: 9.0e11 * 1e7 is 9.0e18, under the
            // limit of about 9.22e18.
            if (std::isfinite(t) && std::fabs(t) < 9.0e11) {
                const int64_t s = int64_t(t * 10000000.0) / 10000000;
                r->utc_timestamp = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
            }
        }
        m_highFreqUpdated = true;
        m_lowFreqUpdated = true;
    }
    SendToOutputs(packet);
}

void BoatPositionCollectorNode::_SendHighFreqBoatPosition() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_highFreqUpdated) return;
    emit NewHighFreqBoatPosition(m_highFreq);
    m_highFreqUpdated = false;
    // The receiver now shares the emitted record, so later packets must write to a new one.
    m_highFreq = std::make_shared<BoatPosition>();
}

void BoatPositionCollectorNode::_SendLowFreqBoatPosition() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_lowFreqUpdated) return;
    emit NewLowFreqBoatPosition(m_lowFreq);
    m_lowFreqUpdated = false;
    m_lowFreq = std::make_shared<BoatPosition>();
}

#include "moc_BoatPositionCollectorNode.cpp"
