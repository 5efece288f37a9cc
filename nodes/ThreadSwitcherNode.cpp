#include "nodes/ThreadSwitcherNode.h"

#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/ThreadName.h"

#include <log4cpp/Category.hh>

#include <future>
#include <sstream>
#include <system_error>

log4cpp::Category& ThreadSwitcherNode::s_log = log4cpp::Category::getInstance("ThreadSwitcherNode");

namespace {
// " Dropping packet. Type: <name><detail> Queue Size: <n>" at WARN.
void WarnDropped(int type, size_t queueSize, const char* detail = "") {
    if (!ThreadSwitcherNode::s_log.isPriorityEnabled(log4cpp::Priority::WARN)) return;
    std::ostringstream msg;
    msg << " Dropping packet. Type: " << PacketTypeName(type) << detail << " Queue Size: " << queueSize;
    ThreadSwitcherNode::s_log.warn(msg.str());
}
}  // namespace

namespace {
// An idle period that ends within this time counts as short; after kShortIdlesBeforeSpinning short
// ones in a row the worker spins for up to this time before it sleeps. A paced stream (a head's
// pings) leaves the worker idle far longer between pings; a burst of packets within one ping costs
// at most one spin that finds nothing, after which the count starts again.
constexpr std::chrono::microseconds kSpinWindow{50};
constexpr int kShortIdlesBeforeSpinning = 4;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The bytes of samples a queued packet holds; other packets count as nothing.
size_t PacketBytes(const ZELKPacket& packet) {
    switch (packet.GetType()) {
    case SonarScanType: {
        const auto& scan = static_cast<const SonarScanPacket&>(packet).GetData();
        return scan ? scan->GetSamples().size() : 0;
    }
    case SideScanType: {
        const auto& side = static_cast<const SideScanPacket&>(packet).GetData();
        return side ? side->GetSamples().size() : 0;
    }
    default: return 0;
    }
}

int TypeOf(const std::shared_ptr<ZELKPacket>& packet) { return packet ? packet->GetType() : -1; }

bool WiderThanOneByte(const ZELKPacket& packet) {
    const auto& scan = static_cast<const SonarScanPacket&>(packet).GetData();
    // A scan packet without a record has nothing worth keeping.
    return !scan || scan->StoredBytesPerSample() > 1;
}
}  // namespace

ThreadSwitcherNode::Shared::Shared(std::string name, PerformanceReporter::Clock clock)
    : m_name(std::move(name)), m_statistics(std::make_unique<PerformanceReporter>(m_name, 60000, std::move(clock))) {}

ThreadSwitcherNode::ThreadSwitcherNode(std::string name, PerformanceReporter::Clock clock)
    : m_shared(std::make_shared<Shared>(std::move(name), std::move(clock))) {
    m_worker = std::thread(&ThreadSwitcherNode::processPacketQueue, m_shared, this);
}

ThreadSwitcherNode::~ThreadSwitcherNode() {
    bool joined = true;
    try {
        Stop();
    } catch (const std::system_error&) {
        // Destroyed by its own worker: nothing can join it. The stop flag is set, so it leaves
        // once this delivery has unwound, and the shared part (statistics included) goes with it.
        if (m_worker.joinable()) m_worker.detach();
        joined = false;
    }
    if (joined) m_shared->m_statistics.reset();
    std::lock_guard<std::mutex> lock(m_shared->m_queueMutex);
    m_shared->m_queue.clear();
}

const std::string& ThreadSwitcherNode::GetName() const { return m_shared->m_name; }

void ThreadSwitcherNode::SetQueueLimit(int32_t limit) { m_shared->m_queueLimit.store(limit < 1 ? 1 : limit); }

int32_t ThreadSwitcherNode::GetQueueLimit() const { return m_shared->m_queueLimit.load(); }

size_t ThreadSwitcherNode::QueuedCount() {
    std::lock_guard<std::mutex> lock(m_shared->m_queueMutex);
    return m_shared->m_queue.size();
}

void ThreadSwitcherNode::SetCloneOnHandOver(bool onHandOver) { m_shared->m_cloneOnHandOver.store(onHandOver); }

void ThreadSwitcherNode::SetLossless(bool lossless) { m_shared->m_lossless.store(lossless); }

bool ThreadSwitcherNode::IsLossless() const { return m_shared->m_lossless.load(); }

void ThreadSwitcherNode::SetMemoryCeiling(size_t bytes) { m_shared->m_memoryCeiling.store(bytes); }

uint64_t ThreadSwitcherNode::DroppedCount() const { return m_shared->m_droppedCount.load(); }

void ThreadSwitcherNode::WhenDrained(std::function<void()> action) {
    if (!action) return;
    Shared& q = *m_shared;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(q.m_queueMutex);
        if (!q.m_stop.load()) {
            Shared::Entry marker;
            marker.action = std::move(action);
            q.m_queue.push_back(std::move(marker));
            q.m_queued.store(q.m_queue.size(), std::memory_order_release);
            queued = true;
        }
    }
    if (!queued) {
        action();  // the worker has left: nothing queued is handed on any more
        return;
    }
    q.m_wake.notify_one();
}

bool ThreadSwitcherNode::WaitUntilDrained(std::chrono::milliseconds timeout) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> drained = done->get_future();
    std::weak_ptr<Shared> shared = m_shared;
    WhenDrained([done, shared] {
        const auto q = shared.lock();
        done->set_value(q && !q->m_stop.load());
    });
    return drained.wait_for(timeout) == std::future_status::ready && drained.get();
}

ThreadSwitcherNode::Shared::Entry ThreadSwitcherNode::_PopFront(Shared& q) {
    Shared::Entry entry = std::move(q.m_queue.front());
    q.m_queue.pop_front();
    q.m_queuedBytes = q.m_queue.empty() || entry.bytes > q.m_queuedBytes ? 0 : q.m_queuedBytes - entry.bytes;
    if (q.m_queue.empty()) q.m_ceilingWarned = false;
    return entry;
}

void ThreadSwitcherNode::_RunLeftActions(Shared& q) {
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard<std::mutex> lock(q.m_queueMutex);
        for (auto& entry : q.m_queue)
            if (entry.action) actions.push_back(std::move(entry.action));
    }
    for (auto& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
                s_log.error(q.m_name + " ThreadSwitcherNode: drain action failed: " + e.what());
        }
    }
}

void ThreadSwitcherNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    if (!packet) return;
    Shared& q = *m_shared;
    const int type = packet->GetType();
    const bool shared = q.m_cloneOnHandOver.load() && (type == SonarScanType || type == BathyPointsType);
    std::shared_ptr<ZELKPacket> clone;
    std::shared_ptr<ZELKPacket> dropped;  // released after the lock
    if (shared) {
        clone = packet;
    } else {
        try {
            clone = packet->Clone();
        } catch (const std::exception& e) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
                s_log.error(q.m_name + " ThreadSwitcherNode::ProcessPacket: Exception :: " + e.what());
            return;
        }
        if (!clone) return;
    }
    {
        std::lock_guard<std::mutex> lock(q.m_queueMutex);
        if (!q.m_queue.empty() && TypeOf(q.m_queue.back().packet) == SonarSetupType && type == SonarSetupType) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::INFO))
                s_log.info("Two or more packets in a row --- dropping the old one");
            // The newest setup goes on with the change bits of both.
            const auto& older = static_cast<const SonarSetupPacket&>(*q.m_queue.back().packet);
            const auto& newer = static_cast<const SonarSetupPacket&>(*clone);
            clone = std::make_shared<SonarSetupPacket>(newer.GetData(), older.GetHint() | newer.GetHint());
            q.m_queue.pop_back();
        }
        Shared::Entry entry;
        entry.bytes = PacketBytes(*clone);
        entry.packet = std::move(clone);
        entry.shared = shared;
        q.m_queuedBytes += entry.bytes;
        q.m_queue.push_back(std::move(entry));
        if (q.m_lossless.load()) {
            if (!q.m_ceilingWarned && q.m_queuedBytes > q.m_memoryCeiling.load()) {
                q.m_ceilingWarned = true;
                if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
                    std::ostringstream msg;
                    msg << q.m_name << " holds " << (q.m_queuedBytes >> 20) << " MB in " << q.m_queue.size()
                        << " queued packets; nothing is dropped, the receiver falls behind";
                    s_log.warn(msg.str());
                }
            }
        } else if (type != SonarSetupType) {
            dropped = _DropScanBeyondLimit(q);
        }
        q.m_queued.store(q.m_queue.size(), std::memory_order_release);
    }
    q.m_wake.notify_one();
}

void ThreadSwitcherNode::Stop() {
    {
        // Under the lock, so that a worker about to wait cannot miss it.
        std::lock_guard<std::mutex> lock(m_shared->m_queueMutex);
        m_shared->m_stop.store(true);
    }
    m_shared->m_wake.notify_all();
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        m_worker.join();
    }
}

std::shared_ptr<ZELKPacket> ThreadSwitcherNode::_DropScanBeyondLimit(Shared& q) {
    // Nothing but the dropping loop and a merge of two setups at the back takes a packet off the
    // queue behind a scan, and the loop drops a wide scan it finds at the front, or right behind a
    // kept one-byte scan, whenever more than the limit are queued. So a wide scan with the limit's
    // number of packets other than setups behind it will be dropped by the worker; it is dropped
    // now, so that a worker inside one long delivery does not keep a growing pile of records
    // (the dropping loop ends at a bathymetry or state packet at the front). Each packet reaches
    // that position once, when a packet other than a setup is queued.
    const size_t limit = size_t(q.m_queueLimit.load());
    if (q.m_queue.size() <= limit) return nullptr;
    // The first packet other than a setup, from the back, with the limit's number of them behind it.
    size_t behind = 0;
    auto it = q.m_queue.end();
    bool found = false;
    while (!found && it != q.m_queue.begin()) {
        --it;
        if (!it->packet || it->packet->GetType() == SonarSetupType) continue;
        if (behind == limit)
            found = true;
        else
            ++behind;
    }
    if (!found || it->packet->GetType() != SonarScanType || !WiderThanOneByte(*it->packet)) return nullptr;
    _CountOverLimitPass(q);
    std::shared_ptr<ZELKPacket> dropped = std::move(it->packet);
    q.m_queuedBytes = it->bytes > q.m_queuedBytes ? 0 : q.m_queuedBytes - it->bytes;
    q.m_queue.erase(it);
    ++q.m_droppedCount;
    WarnDropped(SonarScanType, q.m_queue.size());
    return dropped;
}

void ThreadSwitcherNode::_SpinForPacket(Shared& q, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (q.m_queued.load(std::memory_order_acquire) != 0 || q.m_stop.load(std::memory_order_relaxed)) return;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
    }
}

void ThreadSwitcherNode::_CountOverLimitPass(Shared& q) {
    ++q.m_overLimitCounter;
    if (q.m_overLimitCounter % 25 == 0 && s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
        std::ostringstream msg;
        msg << " Queue is very big: " << q.m_queue.size() << " Counter: " << q.m_overLimitCounter;
        s_log.warn(msg.str());
    }
}

bool ThreadSwitcherNode::_DropOne(Shared& q) {
    _CountOverLimitPass(q);
    const int frontType = TypeOf(q.m_queue.front().packet);
    if (frontType == SonarScanType) {
        Shared::Entry scan = _PopFront(q);
        if (WiderThanOneByte(*scan.packet)) {
            ++q.m_droppedCount;
            WarnDropped(frontType, q.m_queue.size());
            q.m_dropped.push_back(std::move(scan.packet));
            return true;
        }
        // A one-byte scan stays at the front; only a scan or sidescan scan right behind it may go.
        // Setup and state packets are never dropped here, so the chain keeps its settings current.
        if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Keeping this lovely 8 bit image here a bit longer");
        const int nextType = q.m_queue.empty() ? -1 : TypeOf(q.m_queue.front().packet);
        const bool dropNext = nextType == SonarScanType || nextType == SideScanType;
        if (dropNext) {
            WarnDropped(nextType, q.m_queue.size(), " - after black screen.");
            q.m_dropped.push_back(_PopFront(q).packet);
            ++q.m_droppedCount;
        }
        q.m_queuedBytes += scan.bytes;
        q.m_queue.push_front(std::move(scan));
        return dropNext;
    }
    if (frontType == SideScanType) {
        q.m_dropped.push_back(_PopFront(q).packet);
        ++q.m_droppedCount;
        WarnDropped(frontType, q.m_queue.size());
        return true;
    }
    return false;
}

void ThreadSwitcherNode::processPacketQueue(std::shared_ptr<Shared> shared, ThreadSwitcherNode* owner) {
    Shared& q = *shared;
    SetCurrentThreadName(q.m_name);
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Entering thread: " + q.m_name);
    int shortIdles = 0;  // idle periods in a row that ended within kSpinWindow
    for (;;) {
        try {
            Shared::Entry entry;
            {
                std::unique_lock<std::mutex> lock(q.m_queueMutex);
                if (q.m_queue.empty() && !q.m_stop.load()) {
                    const auto idle = std::chrono::steady_clock::now();
                    if (shortIdles >= kShortIdlesBeforeSpinning) {
                        lock.unlock();
                        _SpinForPacket(q, idle + kSpinWindow);
                        lock.lock();
                    }
                    q.m_wake.wait(lock, [&q] { return q.m_stop.load() || !q.m_queue.empty(); });
                    shortIdles = std::chrono::steady_clock::now() - idle <= kSpinWindow ? shortIdles + 1 : 0;
                }
                if (q.m_stop.load()) {
                    lock.unlock();
                    _RunLeftActions(q);
                    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Leaving thread: " + q.m_name);
                    return;
                }
                if (!q.m_lossless.load()) {
                    while (int64_t(q.m_queue.size()) > int64_t(q.m_queueLimit.load()) && _DropOne(q)) {
                    }
                }
                entry = _PopFront(q);
                q.m_queued.store(q.m_queue.size(), std::memory_order_release);
            }
            q.m_dropped.clear();
            if (entry.action) {
                entry.action();
                continue;
            }
            // The chain behind the switcher owns what it gets, as if it had been cloned on arrival.
            const std::shared_ptr<ZELKPacket> packet = entry.shared ? entry.packet->Clone() : std::move(entry.packet);
            entry.packet.reset();
            if (!packet) continue;
            q.m_statistics->StartLap();
            owner->SendToOutputs(packet);
            // An output may have destroyed owner; from here on only the shared part is used.
            q.m_statistics->EndLap(packet->GetType());
        } catch (const std::exception& e) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
                s_log.error(std::string("ThreadSwitcherNode::processPacketQueue") + ": Exception :: " + e.what());
        } catch (...) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
                s_log.error("ThreadSwitcherNode::processPacketQueue: Exception :: unknown exception");
        }
    }
}
