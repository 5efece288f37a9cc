#include "nodes/ThreadSwitcherNode.h"

#include "model/SonarScan.h"
#include "model/ThreadName.h"

#include <log4cpp/Category.hh>

#include <sstream>
#include <system_error>

log4cpp::Category& ThreadSwitcherNode::s_log = log4cpp::Category::getInstance("ThreadSwitcherNode");

namespace {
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

void ThreadSwitcherNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    if (!packet) return;
    Shared& q = *m_shared;
    const int type = packet->GetType();
    const bool shared = q.m_cloneOnHandOver.load() && (type == SonarScanType || type == BathyPointsType);
    std::shared_ptr<ZELKPacket> clone;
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
        if (!q.m_queue.empty() && q.m_queue.back().packet->GetType() == SonarSetupType && type == SonarSetupType) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::INFO))
                s_log.info("Two or more packets in a row --- dropping the old one");
            // The newest setup goes on with the change bits of both.
            const auto& older = static_cast<const SonarSetupPacket&>(*q.m_queue.back().packet);
            const auto& newer = static_cast<const SonarSetupPacket&>(*clone);
            clone = std::make_shared<SonarSetupPacket>(newer.GetData(), older.GetHint() | newer.GetHint());
            q.m_queue.pop_back();
        }
        q.m_queue.push_back({std::move(clone), shared});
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

bool ThreadSwitcherNode::_DropOne(Shared& q) {
    ++q.m_overLimitCounter;
    if (q.m_overLimitCounter % 25 == 0 && s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
        std::ostringstream msg;
        msg << " Queue is very big: " << q.m_queue.size() << " Counter: " << q.m_overLimitCounter;
        s_log.warn(msg.str());
    }
    const int frontType = q.m_queue.front().packet->GetType();
    if (frontType == SonarScanType) {
        Shared::Entry scan = std::move(q.m_queue.front());
        q.m_queue.pop_front();
        if (WiderThanOneByte(*scan.packet)) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
                std::ostringstream msg;
                msg << " Dropping packet. Type: " << PacketTypeName(frontType) << " Queue Size: " << q.m_queue.size();
                s_log.warn(msg.str());
            }
            q.m_dropped.push_back(std::move(scan.packet));
            return true;
        }
        // A one-byte scan stays at the front; only a scan or sidescan scan right behind it may go.
        // Setup and state packets are never dropped here, so the chain keeps its settings current.
        if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Keeping this lovely 8 bit image here a bit longer");
        const int nextType = q.m_queue.empty() ? -1 : q.m_queue.front().packet->GetType();
        const bool dropNext = nextType == SonarScanType || nextType == SideScanType;
        if (dropNext) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
                std::ostringstream msg;
                msg << " Dropping packet. Type: " << PacketTypeName(nextType)
                    << " - after black screen. Queue Size: " << q.m_queue.size();
                s_log.warn(msg.str());
            }
            q.m_dropped.push_back(std::move(q.m_queue.front().packet));
            q.m_queue.pop_front();
        }
        q.m_queue.push_front(std::move(scan));
        return dropNext;
    }
    if (frontType == SideScanType) {
        q.m_dropped.push_back(std::move(q.m_queue.front().packet));
        q.m_queue.pop_front();
        if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
            std::ostringstream msg;
            msg << " Dropping packet. Type: " << PacketTypeName(frontType) << " Queue Size: " << q.m_queue.size();
            s_log.warn(msg.str());
        }
        return true;
    }
    return false;
}

void ThreadSwitcherNode::processPacketQueue(std::shared_ptr<Shared> shared, ThreadSwitcherNode* owner) {
    Shared& q = *shared;
    SetCurrentThreadName(q.m_name);
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Entering thread: " + q.m_name);
    for (;;) {
        try {
            Shared::Entry entry;
            {
                std::unique_lock<std::mutex> lock(q.m_queueMutex);
                q.m_wake.wait(lock, [&q] { return q.m_stop.load() || !q.m_queue.empty(); });
                if (q.m_stop.load()) {
                    lock.unlock();
                    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Leaving thread: " + q.m_name);
                    return;
                }
                while (int64_t(q.m_queue.size()) > int64_t(q.m_queueLimit.load()) && _DropOne(q)) {
                }
                entry = std::move(q.m_queue.front());
                q.m_queue.pop_front();
            }
            q.m_dropped.clear();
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
