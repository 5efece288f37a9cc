/*
 * Turns raw byte chunks into stamped packets by the same steps in each data slot: append the chunk
 * to that stream's buffer, let m_decoder split out whole records, drop the bytes it consumed, then
 * stamp and send the records. The four streams have separate buffers but share the decoder and the
 * performance reporter. Setup and state changes arrive through signals and leave as packets of
 * their own. Navigation and status handlers first move the call to the parser's thread; the data
 * and change slots make no such check and rely on being run there.
 */
#include "Engine/SonarDataParser.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"

#include <QThread>
#include <log4cpp/Category.hh>

#include <algorithm>

log4cpp::Category& SonarDataParser::s_log = log4cpp::Category::getInstance("SonarDataParser");

namespace {

// Maps a record type to the packet type that carries it, so that _Forward can be written once for
// all streams. The general template has no body: forwarding a record type without a specialisation
// fails to compile.
template <typename Record>
struct PacketOf;
template <>
struct PacketOf<BathyPoints> {
    using Type = BathyPointsPacket;
};
template <>
struct PacketOf<SonarScan> {
    using Type = SonarScanPacket;
};
template <>
struct PacketOf<SideScan> {
    using Type = SideScanPacket;
};
template <>
struct PacketOf<SnippetScan> {
    using Type = SnippetScanPacket;
};

// Head time of a bathymetry ping's last detection of kinds 0 to 2.
double HeadTimeOf(const BathyPoints& b) {
    // The highest sample number stands for the latest detection, whatever the order of the points.
    // With last = 3500 and a sample rate of 35000, 0.1 is added to the ping time; without
    // detections last stays 0 and the ping time itself is returned.
    uint32_t last = 0;
    for (int kind = 0; kind < 3; ++kind)
        for (const BathyPoint& p : b.points[size_t(kind)]) last = std::max(last, p.sample);
    return b.header.ping_time + double(float(last) / b.header.sample_rate);
}

// Does nothing for most record types; the bathymetry specialisation below counts lost pings from
// the ping number, so that stream alone feeds the monitor.
template <typename Record>
void StampLoss(Record&, PacketLossMonitor&) {}
template <>
void StampLoss<BathyPoints>(BathyPoints& b, PacketLossMonitor& monitor) {
    b.lost_ping_count = monitor.Update(uint32_t(b.header.ping_number));
}

}  // namespace

// The clocks parameter is moved into m_clocks, and the monitors then read their clocks from the
// member. This works because the class declares m_clocks before m_performance and m_packetLoss;
// keep that order.
SonarDataParser::SonarDataParser(int idNumber, int privilege, Clocks clocks, QObject* parent)
    : QObject(parent),
      m_idNumber(idNumber),
      m_privilege(privilege),
      m_clocks(std::move(clocks)),
      m_performance(std::make_unique<PerformanceReporter>("SonarDataPerser#" + std::to_string(privilege), 60000,
                                                          m_clocks.performance)),
      m_packetLoss(std::make_shared<PacketLossMonitor>(m_clocks.packetLoss)) {}

SonarDataParser::~SonarDataParser() = default;

void SonarDataParser::SetStateManager(StateManager* manager) {
    // m_stateManager is a QPointer, so it reads as null once the old manager has been destroyed.
    // Disconnecting first also keeps a repeated call with the same manager from delivering each
    // change twice.
    if (m_stateManager) {
        disconnect(m_stateManager, &StateManager::SonarSetupChanged, this, &SonarDataParser::OnSonarSetupChanged);
        disconnect(m_stateManager, &StateManager::SystemStateChanged, this, &SonarDataParser::OnSystemStateChanged);
    }
    m_stateManager = manager;
    if (manager) {
        connect(manager, &StateManager::SonarSetupChanged, this, &SonarDataParser::OnSonarSetupChanged);
        connect(manager, &StateManager::SystemStateChanged, this, &SonarDataParser::OnSystemStateChanged);
    }
}

void SonarDataParser::SetSonarDataPacketsToProcess(const std::map<int, bool>& switches) {
    for (const auto& s : switches) m_switches[s.first] = s.second;
}

std::shared_ptr<TimeSyncer> SonarDataParser::GetTimeSyncer() {
    // Until somebody asks for the syncer there is none, and OnSonarBathyData skips the head-time
    // update.
    if (!m_timeSyncer) m_timeSyncer = std::make_shared<TimeSyncer>(m_clocks.timeSyncer);
    return m_timeSyncer;
}

int SonarDataParser::BufferedBytes(int kind) const {
    switch (kind) {
    case Bathymetry: return m_bathyBuffer.size();
    case SideScanStream: return m_sideScanBuffer.size();
    case Snippets: return m_snippetBuffer.size();
    case WaterColumn: return m_waterBuffer.size();
    default: return 0;
    }
}

// ---- setup and state

void SonarDataParser::OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup, uint64_t hint) {
    if (!setup) return;
    // The announced setup may be shared with receivers on other threads: stamp a copy of our own.
    auto own = std::make_shared<SonarSetup>(setup);
    TimingSource timing;
    // The timing source is read from the announced setup and set on the copy explicitly, before
    // the copy is published.
    setup->GetTimingSource(timing);
    own->SetTimingSource(timing);
    own->GetSetupData().id_number = m_idNumber;
    own->GetSetupData().privilege = m_privilege;
    // Each change installs a new object, so a holder of the previous setup keeps it unchanged. The
    // packet shares this object with m_setup.
    m_setup = own;
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Sending sonar configuration from producer");
    m_performance->StartLap();
    SendToOutputs(std::make_shared<SonarSetupPacket>(m_setup, hint));
    m_performance->EndLap(SonarSetupType);
}

void SonarDataParser::OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint) {
    if (!state) return;
    // The decoder's compensation flag follows the state only when the hint carries this bit; other
    // state changes are passed on without touching the decoder.
    if (hint & 0x400000) m_decoder.SetCompensationFlag(state->GetCompensationSwitch());
    m_performance->StartLap();
    SendToOutputs(std::make_shared<SystemStatePacket>(state, hint));
    m_performance->EndLap(SystemStateType);
}

// ---- data streams

void SonarDataParser::_Append(QByteArray& buffer, const QByteArray& data) {
    if (buffer.isEmpty())
        buffer = data;  // shares the chunk; no copy while whole packets are consumed
    else
        buffer.append(data);
}

void SonarDataParser::_Consume(QByteArray& buffer, size_t consumed) {
    // Everything was used, which also covers an empty buffer. Clearing lets _Append share the next
    // chunk instead of copying it.
    if (consumed >= size_t(buffer.size())) {
        buffer.clear();
        return;
    }
    // The unread tail moves to the front, where the next chunk continues it.
    if (consumed > 0) buffer.remove(0, int(consumed));
    // An incomplete packet stays: make room for all of it at once so that the chunks still to
    // come are appended without reallocating and copying the growing buffer.
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.constData());
    const int p = SonarPacketDecoder::FindPreamble(bytes, size_t(buffer.size()));
    if (p < 0) return;
    // The packet's size field lies 8 bytes after the start of its preamble. With the preamble at 3
    // and a size of 5000, room for 5003 bytes is reserved; a size above the protocol's maximum
    // reserves nothing.
    const uint32_t size = sonar_protocol::LoadU32(bytes + p + 8);
    if (size <= sonar_protocol::kMaxPacketSize && int64_t(p) + size > int64_t(buffer.capacity()))
        buffer.reserve(p + int(size));
}

template <typename Record>
void SonarDataParser::_Forward(StreamKind kind, int packetType, std::vector<std::shared_ptr<Record>>& records) {
    // The switch is read once per call, so one batch of records is sent either whole or not at
    // all.
    const bool on = m_switches[kind];
    for (auto& r : records) {
        // Stamping comes before sending because the packet holds this same record, not a copy.
        r->header.sonar_id_number = m_idNumber;
        r->header.privilege = m_privilege;
        // Runs even when the stream is switched off: pings that are merely not forwarded must not
        // show up as lost once it is switched on again.
        StampLoss(*r, *m_packetLoss);
        if (!on) continue;
        m_performance->StartLap();
        SendToOutputs(std::make_shared<typename PacketOf<Record>::Type>(r));
        m_performance->EndLap(packetType);
    }
}

void SonarDataParser::OnSonarBathyData(QByteArray data) {
    _Append(m_bathyBuffer, data);
    std::vector<std::shared_ptr<BathyPoints>> records;
    size_t consumed = 0;
    // The decoder reports in consumed how many bytes of this buffer it is done with, so the buffer
    // must not change before _Consume has dropped them. A chunk may complete no record, or
    // several.
    m_decoder.SplitBathy(records, reinterpret_cast<const uint8_t*>(m_bathyBuffer.constData()),
                         size_t(m_bathyBuffer.size()), consumed);
    _Consume(m_bathyBuffer, consumed);
    // Only the newest ping of the batch sets the head time, and it does so before the records go
    // out, so receivers already find the updated reference.
    if (m_timeSyncer && !records.empty()) m_timeSyncer->Update(HeadTimeOf(*records.back()));
    _Forward(Bathymetry, BathyPointsType, records);
}

void SonarDataParser::OnSonarWaterData(QByteArray data) {
    _Append(m_waterBuffer, data);
    std::vector<std::shared_ptr<SonarScan>> records;
    size_t consumed = 0;
    m_decoder.SplitWaterColumn(records, reinterpret_cast<const uint8_t*>(m_waterBuffer.constData()),
                               size_t(m_waterBuffer.size()), consumed);
    _Consume(m_waterBuffer, consumed);
    _Forward(WaterColumn, SonarScanType, records);
}

void SonarDataParser::OnSonarSnippetData(QByteArray data) {
    _Append(m_snippetBuffer, data);
    std::vector<std::shared_ptr<SnippetScan>> records;
    size_t consumed = 0;
    m_decoder.SplitSnippets(records, reinterpret_cast<const uint8_t*>(m_snippetBuffer.constData()),
                            size_t(m_snippetBuffer.size()), consumed);
    _Consume(m_snippetBuffer, consumed);
    _Forward(Snippets, SnippetScanType, records);
}

void SonarDataParser::OnSideScanData(QByteArray data) {
    _Append(m_sideScanBuffer, data);
    std::vector<std::shared_ptr<SideScan>> records;
    size_t consumed = 0;
    m_decoder.SplitSideScan(records, reinterpret_cast<const uint8_t*>(m_sideScanBuffer.constData()),
                            size_t(m_sideScanBuffer.size()), consumed);
    _Consume(m_sideScanBuffer, consumed);
    _Forward(SideScanStream, SideScanType, records);
}

// ---- navigation and status packets

bool SonarDataParser::_QueueToOwnThread(const char* method, const char* typeName, const void* packet) {
    // On the parser's own thread the caller goes on and handles the packet itself. A queued call
    // enters the same slot again from the event loop and then takes this branch.
    if (QThread::currentThread() == thread()) return false;
    // Qt finds the slot by its name and copies the argument through its registered metatype, so
    // the packet pointer need only stay valid during this call. Both strings must match the slot
    // and the registered type exactly.
    if (!QMetaObject::invokeMethod(this, method, Qt::QueuedConnection, QGenericArgument(typeName, packet)) &&
        s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
        s_log.errorStream() << "Cannot queue " << method << " to the parser's thread (type " << typeName
                            << " not registered?)";
    // True also after a failed queueing: the packet is then dropped, since the caller must not
    // send it from the wrong thread.
    return true;
}

// The packet must not be null, as its type names the lap; the handlers below test for that first.
void SonarDataParser::_SendTimed(const std::shared_ptr<ZELKPacket>& packet) {
    m_performance->StartLap();
    SendToOutputs(packet);
    m_performance->EndLap(packet->GetType());
}

void SonarDataParser::_ProcessSonarStatus(const SONAR_STATUS_PACKET& status) {
    if (_QueueToOwnThread("_ProcessSonarStatus", "SONAR_STATUS_PACKET", &status)) return;
    if (status) _SendTimed(status);
}

// An incoming scan packet ends here: unlike the packets of the other handlers it is not sent on.
void SonarDataParser::_ProcessScan(const SCAN_PACKET&) {}

void SonarDataParser::_ProcessPosData(const POSDATA_PACKET& posdata) {
    if (_QueueToOwnThread("_ProcessPosData", "POSDATA_PACKET", &posdata)) return;
    if (posdata) _SendTimed(posdata);
}

void SonarDataParser::_ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& packet) {
    if (_QueueToOwnThread("_ProcessNavigationAcc", "NAVIGATION_ACC_PACKET", &packet)) return;
    if (packet) _SendTimed(packet);
}

void SonarDataParser::_ProcessGNSS(const GNSS_PACKET& gnss) {
    if (_QueueToOwnThread("_ProcessGNSS", "GNSS_PACKET", &gnss)) return;
    if (gnss) _SendTimed(gnss);
}

void SonarDataParser::_ProcessGeneralStatus(const GENERAL_STATUS_PACKET& packet) {
    if (_QueueToOwnThread("_ProcessGeneralStatus", "GENERAL_STATUS_PACKET", &packet)) return;
    if (packet) _SendTimed(packet);
}

void SonarDataParser::_ProcessApplanixInfo(const APPLANIX_INFO_PACKET& info) {
    if (_QueueToOwnThread("_ProcessApplanixInfo", "APPLANIX_INFO_PACKET", &info)) return;
    if (info) _SendTimed(info);
}

#include "moc_SonarDataParser.cpp"
