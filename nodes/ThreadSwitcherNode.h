#pragma once
// Moves a chain's packet flow onto a worker thread of its own behind a bounded queue.
// The delivering thread only clones, appends and returns (or, for chains that share their scans,
// appends the packet itself and leaves the clone to the worker). When the queue is over its limit the
// worker drops the oldest wide water-column scans and sidescan scans; a one-byte scan at the
// front is kept and the scans queued right behind it are dropped instead. A wide scan that the
// worker is sure to drop (the limit's number of packets queued behind it) is dropped as soon as
// that is so, also while the worker is inside a long delivery. Setup and state
// packets are never dropped by the limit; consecutive setup packets are merged into the newest.
// A worker whose packets keep coming within a few microseconds of its falling idle waits for the
// next one by spinning briefly before it sleeps, so the delivering thread need not wake it
// through the kernel for every packet.
// A lossless switcher (the one in front of a recorder) never drops; it warns once when what it
// holds passes a memory ceiling.

#include "model/ProcessPacketNodeBase.h"
#include "services/PerformanceReporter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace log4cpp {
class Category;
}

class ThreadSwitcherNode : public ProcessPacketNodeBase {
public:
    // Starts the worker, named after the node. The clock feeds the timing statistics.
    explicit ThreadSwitcherNode(std::string name, PerformanceReporter::Clock clock = PerformanceReporter::SteadyClock());
    ~ThreadSwitcherNode() override;

    // Queues a clone of the packet (or the packet itself, see SetCloneOnHandOver); returns at once.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;
    // On: water-column scans and bathymetry are queued as they come and cloned by the worker
    // only when it hands them on, so a dropped one is never copied. Only for chains where
    // nothing changes such a packet or its record once it has reached the switcher. Other
    // packets are cloned on arrival either way. Off by default.
    void SetCloneOnHandOver(bool onHandOver);
    // Asks the worker to leave and joins it; packets still queued are not handed on.
    void Stop() override;

    // The queue length above which the worker drops; values below 1 are taken as 1.
    virtual void SetQueueLimit(int32_t limit);
    int32_t GetQueueLimit() const;

    // On: nothing is ever dropped, whatever the queue limit; one WARN when the queued records
    // pass the memory ceiling (again only after the queue has been emptied). Off by default.
    void SetLossless(bool lossless);
    bool IsLossless() const;
    static constexpr size_t kDefaultMemoryCeiling = size_t(256) << 20;
    void SetMemoryCeiling(size_t bytes);
    // Runs action on the worker once every packet queued before the call has been handed on
    // (or dropped). A stopped worker runs the actions still queued as it leaves.
    void WhenDrained(std::function<void()> action);
    // Blocks until every packet queued before the call has been handed on; false on timeout
    // or when the worker has stopped first.
    bool WaitUntilDrained(std::chrono::milliseconds timeout);
    // Packets dropped by the limit since the start.
    uint64_t DroppedCount() const;

    const std::string& GetName() const;
    size_t QueuedCount();

    static log4cpp::Category& s_log;

private:
    // What the worker uses. The worker holds its own reference, so that a node destroyed from
    // inside one of its deliveries leaves the worker everything it touches until it has left.
    struct Shared {
        Shared(std::string name, PerformanceReporter::Clock clock);

        // A packet and whether it still has to be cloned before it is handed on.
        struct Entry {
            std::shared_ptr<ZELKPacket> packet;
            bool shared = false;
            size_t bytes = 0;
            // A drain marker instead of a packet: run, not handed on.
            std::function<void()> action;
        };

        std::deque<Entry> m_queue;
        std::mutex m_queueMutex;
        // Wakes the worker when a packet is queued or the stop flag is set; waited on with the queue mutex.
        std::condition_variable m_wake;
        // Packets the last dropping pass took off the queue; released by the worker after unlocking.
        std::vector<std::shared_ptr<ZELKPacket>> m_dropped;
        // The queue's length as last left under the lock, for a worker that waits by spinning.
        std::atomic<size_t> m_queued{0};
        std::atomic<int32_t> m_queueLimit{8};
        std::atomic<bool> m_stop{false};
        std::atomic<bool> m_cloneOnHandOver{false};
        std::atomic<bool> m_lossless{false};
        std::atomic<size_t> m_memoryCeiling{kDefaultMemoryCeiling};
        size_t m_queuedBytes = 0;  // under the queue mutex
        bool m_ceilingWarned = false;
        std::atomic<uint64_t> m_droppedCount{0};
        std::string m_name;
        std::unique_ptr<PerformanceReporter> m_statistics;
        uint32_t m_overLimitCounter = 0;
    };

    // The worker's loop. owner is used only to hand a packet on, and never again once the stop
    // flag is set.
    static void processPacketQueue(std::shared_ptr<Shared> shared, ThreadSwitcherNode* owner);
    // On queueing: takes off the queue a wide scan that the worker's dropping is sure to drop.
    static std::shared_ptr<ZELKPacket> _DropScanBeyondLimit(Shared& shared);
    // Counts a pass of dropping over the limit; every 25th is logged with the queue's length.
    static void _CountOverLimitPass(Shared& shared);
    // Waits up to the deadline for a packet or the stop flag without sleeping.
    static void _SpinForPacket(Shared& shared, std::chrono::steady_clock::time_point deadline);
    // One pass of the dropping loop under the queue lock; false when the front ends the dropping.
    static bool _DropOne(Shared& shared);
    // Takes the front entry off the queue, keeping the byte count; under the queue lock.
    static Shared::Entry _PopFront(Shared& shared);
    // Runs the drain markers left in the queue of a worker that leaves.
    static void _RunLeftActions(Shared& shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
};
