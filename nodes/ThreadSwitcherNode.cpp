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

ThreadSwitcherNode::ThreadSwitcherNode(std::string name, PerformanceReporter::Clock clock)
    : m_name(std::move(name)), m_statistics(std::make_unique<PerformanceReporter>(m_name, 60000, std::move(clock))) {
    m_worker = std::thread(&ThreadSwitcherNode::processPacketQueue, this);
}

ThreadSwitcherNode::~ThreadSwitcherNode() {
    try {
        Stop();
    } catch (const std::system_error&) {
        // Destroyed by its own worker: nothing can join it, let it end on its own.
        if (m_worker.joinable()) m_worker.detach();
    }
    m_statistics.reset();
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
}

void ThreadSwitcherNode::SetQueueLimit(int32_t limit) { m_queueLimit.store(limit < 1 ? 1 : limit); }

size_t ThreadSwitcherNode::QueuedCount() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

void ThreadSwitcherNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    if (!packet) return;
    std::shared_ptr<ZELKPacket> clone;
    try {
        clone = packet->Clone();
    } catch (const std::exception& e) {
        if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
            s_log.error(m_name + " ThreadSwitcherNode::ProcessPacket: Exception :: " + e.what());
        return;
    }
    if (!clone) return;
    bool release = true;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!m_queue.empty() && m_queue.back()->GetType() == SonarSetupType && clone->GetType() == SonarSetupType) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::INFO))
                s_log.info("Two or more packets in a row --- dropping the old one");
            m_queue.pop_back();
            release = false;
        }
        m_queue.push_back(std::move(clone));
    }
    if (release) m_semaphore.release();
}

void ThreadSwitcherNode::Stop() {
    m_stop.store(true);
    m_semaphore.release();
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        m_worker.join();
    }
}

bool ThreadSwitcherNode::_DropOne() {
    ++m_overLimitCounter;
    if (m_overLimitCounter % 25 == 0 && s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
        std::ostringstream msg;
        msg << " Queue is very big: " << m_queue.size() << " Counter: " << m_overLimitCounter;
        s_log.warn(msg.str());
    }
    const int frontType = m_queue.front()->GetType();
    if (frontType == SonarScanType) {
        std::shared_ptr<ZELKPacket> scan = std::move(m_queue.front());
        m_queue.pop_front();
        if (WiderThanOneByte(*scan)) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
                std::ostringstream msg;
                msg << " Dropping packet. Type: " << PacketTypeName(frontType) << " Queue Size: " << m_queue.size();
                s_log.warn(msg.str());
            }
            m_semaphore.tryAcquire();
            return true;
        }
        // A one-byte scan stays at the front; only a scan or sidescan scan right behind it may go.
        // Setup and state packets are never dropped here, so the chain keeps its settings current.
        if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Keeping this lovely 8 bit image here a bit longer");
        const int nextType = m_queue.empty() ? -1 : m_queue.front()->GetType();
        const bool dropNext = nextType == SonarScanType || nextType == SideScanType;
        if (dropNext) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
                std::ostringstream msg;
                msg << " Dropping packet. Type: " << PacketTypeName(nextType)
                    << " - after black screen. Queue Size: " << m_queue.size();
                s_log.warn(msg.str());
            }
            m_queue.pop_front();
            m_semaphore.tryAcquire();
        }
        m_queue.push_front(std::move(scan));
        return dropNext;
    }
    if (frontType == SideScanType) {
        m_queue.pop_front();
        if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) {
            std::ostringstream msg;
            msg << " Dropping packet. Type: " << PacketTypeName(frontType) << " Queue Size: " << m_queue.size();
            s_log.warn(msg.str());
        }
        m_semaphore.tryAcquire();
        return true;
    }
    return false;
}

void ThreadSwitcherNode::processPacketQueue() {
    SetCurrentThreadName(m_name);
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Entering thread: " + m_name);
    for (;;) {
        try {
            if (m_stop.load()) {
                if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("Leaving thread: " + m_name);
                return;
            }
            m_semaphore.acquire();
            std::shared_ptr<ZELKPacket> packet;
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                if (m_queue.empty()) continue;
                while (int64_t(m_queue.size()) > int64_t(m_queueLimit.load()) && _DropOne()) {
                }
                packet = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_statistics->StartLap();
            SendToOutputs(packet);
            m_statistics->EndLap(packet->GetType());
        } catch (const std::exception& e) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
                s_log.error(std::string("ThreadSwitcherNode::processPacketQueue") + ": Exception :: " + e.what());
        } catch (...) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::ERROR))
                s_log.error("ThreadSwitcherNode::processPacketQueue: Exception :: unknown exception");
        }
    }
}
