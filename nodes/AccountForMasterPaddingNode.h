#pragma once
// Head pairs: the secondary head's graph measures the maximum range of its records of one kind,
// and the primary head's graph cuts its records of that kind to the last range measured.
// Install splices a conditional node behind a target node of each head's graph; the padding
// object owns those nodes and must outlive the graphs.

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct PingHeader;

// The last range of a secondary record, shared by both heads' threads.
class MasterRangeStore {
public:
    using Reader = std::function<double(const std::shared_ptr<ZELKPacket>&)>;
    using Writer = std::function<void(const std::shared_ptr<ZELKPacket>&, double)>;

    MasterRangeStore(Reader reader, Writer writer);

    // Stored range = the record's maximum range; a record without a usable range (the reader
    // gives NaN) leaves it.
    void Update(const std::shared_ptr<ZELKPacket>& packet);
    // Cuts the record to the stored range, under the lock.
    void Apply(const std::shared_ptr<ZELKPacket>& packet);
    double GetStoredRange();

private:
    std::mutex m_lock;
    double m_storedRange = 0.0;
    Reader m_reader;
    Writer m_writer;
};

class AccountForMasterPaddingNode {
public:
    using KindPredicate = std::function<bool(const std::shared_ptr<ZELKPacket>&)>;

    AccountForMasterPaddingNode(KindPredicate kind, MasterRangeStore::Reader reader, MasterRangeStore::Writer writer,
                                bool active);
    virtual ~AccountForMasterPaddingNode();
    AccountForMasterPaddingNode(const AccountForMasterPaddingNode&) = delete;
    AccountForMasterPaddingNode& operator=(const AccountForMasterPaddingNode&) = delete;

    // Puts a new conditional node between the target and its outputs (kept in their order). It
    // measures the records of the kind when measure is set, and cuts them otherwise.
    void Install(bool measure, IProcessPacketNode* target);

    MasterRangeStore& Store() { return *m_store; }

private:
    std::vector<std::unique_ptr<IProcessPacketNode>> m_inserted;
    std::unique_ptr<MasterRangeStore> m_store;
    KindPredicate m_kind;
    bool m_active;
};

// Water-column scans (packet type 0).
class AccountForWCMasterPaddingNode : public AccountForMasterPaddingNode {
public:
    AccountForWCMasterPaddingNode();
};

// Sidescan lines (packet type 8).
class AccountForSSMasterPaddingNode : public AccountForMasterPaddingNode {
public:
    AccountForSSMasterPaddingNode();

    // Set by the head pair from the primary's sidescan mode.
    void SetPaddingFlag(bool on) { m_paddingFlag.store(on); }
    bool GetPaddingFlag() const { return m_paddingFlag.load(); }

private:
    std::atomic<bool> m_paddingFlag{false};
};

namespace master_padding {
// Maximum range of a record: (first sample index + count) × c / (k × fs), c 1500 m/s when the
// header gives 0 or NaN, k 8 for type field 37 else 2. NaN when the sample rate is not above 0.
double MaxRange(const PingHeader& header);
// Cuts the header's sample count to the samples that lie below range (never raises it, never
// below 1). Headers without a usable sample rate are left.
void CutToRange(PingHeader& header, double range);
}  // namespace master_padding
