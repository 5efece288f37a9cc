/*
 * Limits one head's records to the range that the other head's records reach. An Install call with
 * measure set feeds the shared store through Update; one without it makes Apply shorten records of
 * the same kind. The two subclasses supply the kind test, the reader and the writer for
 * water-column and sidescan packets, and the arithmetic sits in master_padding. The store keeps
 * just the latest range, so a cut uses whatever was measured last, with no matching of pings.
 */
#include "nodes/AccountForMasterPaddingNode.h"

#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/ConditionalProcessingNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace master_padding {

namespace {
bool UsableRate(float fs) { return std::isfinite(fs) && fs > 0.0f; }

// For c 1500 m/s, divisor 2 and 24000 Hz, a sample spans 1500 / 48000 = 0.03125 m. Callers check
// the rate with UsableRate first, since it is a divisor here.
double MetresPerSample(const PingHeader& h) {
    return ping_math::SoundVelocity(h.sound_velocity) / (ping_math::RangeDivisor(h.test_point) * double(h.sample_rate));
}
}  // namespace

double MaxRange(const PingHeader& h) {
    if (!UsableRate(h.sample_rate)) return std::numeric_limits<double>::quiet_NaN();
    return (double(h.t0) + double(h.sample_count)) * MetresPerSample(h);
}

void CutToRange(PingHeader& h, double range) {
    if (!UsableRate(h.sample_rate) || h.sample_count < 0) return;
    const double mps = MetresPerSample(h);
    const double start = double(h.t0) * mps;
    // Also true for NaN. The store's initial 0 ends here when t0 is 0 or more, so such records
    // pass uncut until a range has been measured.
    if (!(range > start)) return;
    // With t0 64 at 0.03125 m per sample the record starts at 2 m, so a range of 100 m leaves 98 /
    // 0.03125 = 3136 samples.
    const double samples = std::trunc((range - start) / mps);
    // Clamped before the cast, because converting a double beyond the uint32_t range is undefined.
    uint32_t n = samples >= double(std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                         : uint32_t(samples);
    n = std::max<uint32_t>(n, 1);
    // Comes after the lower bound of 1, so a record with no samples stays at 0.
    n = std::min<uint32_t>(n, uint32_t(h.sample_count));
    h.sample_count = int32_t(n);
}

}  // namespace master_padding

// Store -----------------------------------------------------------------------------------------

MasterRangeStore::MasterRangeStore(Reader reader, Writer writer)
    : m_reader(std::move(reader)), m_writer(std::move(writer)) {}

void MasterRangeStore::Update(const std::shared_ptr<ZELKPacket>& packet) {
    std::lock_guard<std::mutex> lock(m_lock);
    const double range = m_reader(packet);
    if (!std::isnan(range)) m_storedRange = range;
}

void MasterRangeStore::Apply(const std::shared_ptr<ZELKPacket>& packet) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The writer runs with the lock held and must not call back into the store, as std::mutex is
    // not recursive.
    m_writer(packet, m_storedRange);
}

double MasterRangeStore::GetStoredRange() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_storedRange;
}

// Padding ---------------------------------------------------------------------------------------

AccountForMasterPaddingNode::AccountForMasterPaddingNode(KindPredicate kind, MasterRangeStore::Reader reader,
                                                         MasterRangeStore::Writer writer, bool active)
    : m_store(std::make_unique<MasterRangeStore>(std::move(reader), std::move(writer))),
      m_kind(std::move(kind)),
      m_active(active) {}

AccountForMasterPaddingNode::~AccountForMasterPaddingNode() = default;

void AccountForMasterPaddingNode::Install(bool measure, IProcessPacketNode* target) {
    if (!target) return;
    MasterRangeStore* store = m_store.get();
    auto predicate = [this](const std::shared_ptr<ZELKPacket>& p) { return m_active && m_kind(p); };
    ConditionalProcessingNode::Action action;
    if (measure)
        action = [store](const std::shared_ptr<ZELKPacket>& p) { store->Update(p); };
    else
        action = [store](const std::shared_ptr<ZELKPacket>& p) { store->Apply(p); };
    auto node = std::make_unique<ConditionalProcessingNode>(predicate, action);
    for (IProcessPacketNode* out : target->GetOutputs()) {
        node->AddOutput(out);
        target->RemoveOutput(out);
    }
    // Linked only after the outputs have moved; added before the loop, the node would be among
    // them and become its own output.
    target->AddOutput(node.get());
    m_inserted.push_back(std::move(node));
}

namespace {
template <typename Packet>
auto* RecordOfKind(const std::shared_ptr<ZELKPacket>& p, int type) {
    using Record = typename Packet::DataType;
    // The type test must come first, since the static_cast below has no runtime check. A packet
    // with a null record also gives null, which the callers test for.
    if (!p || p->GetType() != type) return static_cast<Record*>(nullptr);
    return static_cast<const Packet&>(*p).GetData().get();
}
}  // namespace

AccountForWCMasterPaddingNode::AccountForWCMasterPaddingNode()
    : AccountForMasterPaddingNode(
          [](const std::shared_ptr<ZELKPacket>& p) { return p && p->GetType() == SonarScanType; },
          [](const std::shared_ptr<ZELKPacket>& p) {
              const SonarScan* scan = RecordOfKind<SonarScanPacket>(p, SonarScanType);
              return scan ? master_padding::MaxRange(scan->header.ping) : std::numeric_limits<double>::quiet_NaN();
          },
          [](const std::shared_ptr<ZELKPacket>& p, double range) {
              SonarScan* scan = RecordOfKind<SonarScanPacket>(p, SonarScanType);
              if (!scan) return;
              // The cut is worked out on a copy of the header, and the new count reaches the
              // record through its setter.
              PingHeader h = scan->header.ping;
              master_padding::CutToRange(h, range);
              scan->SetSampleCount(h.sample_count);
          },
          true) {}

// Same wiring for sidescan, with a store of its own, so a water-column range never limits a
// sidescan line.
AccountForSSMasterPaddingNode::AccountForSSMasterPaddingNode()
    : AccountForMasterPaddingNode(
          [](const std::shared_ptr<ZELKPacket>& p) { return p && p->GetType() == SideScanType; },
          [](const std::shared_ptr<ZELKPacket>& p) {
              const SideScan* scan = RecordOfKind<SideScanPacket>(p, SideScanType);
              return scan ? master_padding::MaxRange(scan->header.ping) : std::numeric_limits<double>::quiet_NaN();
          },
          [](const std::shared_ptr<ZELKPacket>& p, double range) {
              SideScan* scan = RecordOfKind<SideScanPacket>(p, SideScanType);
              if (!scan) return;
              PingHeader h = scan->header.ping;
              master_padding::CutToRange(h, range);
              scan->SetNumberOfSamples(h.sample_count);
          },
          true) {}
