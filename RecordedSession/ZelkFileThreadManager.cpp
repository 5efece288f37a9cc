/*
 * Runs one current writer and a queue of background writers whose recordings were stopped but
 * still take delayed heave. AddPacket feeds the current writer everything and the background ones
 * delayed heave only. If such data was seen, StopRecording moves the writer to the background and
 * puts a fresh one in its place; otherwise it closes the file at once. A timer per stop ends the
 * oldest background writer after m_lifetime. m_backgroundMutex guards the swaps, so AddPacket
 * finds a usable m_current.
 */
#include "RecordedSession/ZelkFileThreadManager.h"

#include "RecordedSession/ZelkFileThread.h"
#include "model/NodePackets.h"
#include "navigation/records/IPosData.h"

#include <QThread>

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& s_zelkFileThreadManagerLog = log4cpp::Category::getInstance("ZelkFileThreadManager");

bool IsDelayedHeave(const ZELKPacket& p)
{
    if (p.GetType() != PosDataType) return false;
    const auto& d = static_cast<const PosDataPacket&>(p).GetData();
    return d && d->GetDataType() == IPosData::PosDataType::ApplanixHeave;
}
}  // namespace

ZelkFileThreadManager::ZelkFileThreadManager(QObject* parent, std::chrono::milliseconds backgroundLifetime,
                                             std::chrono::milliseconds pollInterval)
    : QObject(parent), m_remainingTimer(new QTimer(this)), m_lifetime(backgroundLifetime), m_poll(pollInterval)
{
    m_remainingTimer->setSingleShot(true);
    m_remainingTimer->setTimerType(Qt::PreciseTimer);
    m_remainingTimer->setInterval(int(m_lifetime.count()));
    connect(m_remainingTimer, &QTimer::timeout, this, [this] { m_remainingDeadline = 0; });
    // Comes last because the new writer takes m_poll and its thread starts at once.
    m_current = _NewWriter();
}

ZelkFileThreadManager::~ZelkFileThreadManager()
{
    delete m_remainingTimer;
    m_remainingTimer = nullptr;
    // Deleting a writer waits for its thread and closes its file.
    m_background.clear();
    m_current.reset();
}

std::unique_ptr<ZelkFileThread> ZelkFileThreadManager::_NewWriter()
{
    // Owned here (not by the Qt parent), so a writer is deleted exactly once.
    auto writer = std::make_unique<ZelkFileThread>(nullptr, m_poll);
    // A direct connection passes the error on in the thread that raised it, without waiting for
    // this object's event loop.
    connect(writer.get(), &ZelkFileThread::RecordingError, this, &ZelkFileThreadManager::RecordingError,
            Qt::DirectConnection);
    writer->start(QThread::InheritPriority);
    return writer;
}

void ZelkFileThreadManager::AddPacket(const std::shared_ptr<ZELKPacket>& packet)
{
    if (!packet) return;
    std::lock_guard<std::mutex> lock(m_backgroundMutex);
    m_current->AddPacket(packet);
    if (IsDelayedHeave(*packet)) {
        m_delayedHeaveSeen = true;
        for (const auto& w : m_background) w->AddPacket(packet);
    }
}

void ZelkFileThreadManager::StartRecording(const std::string& path,
                                           const std::vector<std::shared_ptr<ISonarSetup>>& setups,
                                           const RecordingInfo& info)
{
    // A writer that has ended is replaced. Its thread is waited for after the lock is released, so
    // AddPacket is not held up.
    if (m_current->HasFailed() || m_current->isFinished()) {
        // A writer whose loop ended on a failure writes nothing more: a new start gets a fresh one.
        auto fresh = _NewWriter();
        std::unique_ptr<ZelkFileThread> ended;
        {
            std::lock_guard<std::mutex> lock(m_backgroundMutex);
            ended = std::move(m_current);
            m_current = std::move(fresh);
        }
        ended->ClearRunningFlag();
        ended->wait();
    }
    m_current->StartRecording(path, setups, info);
}

void ZelkFileThreadManager::BeginRecording()
{
    m_delayedHeaveSeen = false;
    m_current->BeginRecording();
}

void ZelkFileThreadManager::StopRecording()
{
    // Without delayed heave the same writer closes its file and serves the next start.
    if (!m_delayedHeaveSeen) {
        m_current->StopRecording();
        return;
    }
    // Marks the segment ends now. The writer goes on recording, and its own StopRecording writes
    // them again after the queue is drained.
    if (!m_current->GetFileName().isEmpty()) {
        m_current->_RegisterSonarDataEnd(0);
        m_current->_RegisterSonarDataEnd(1);
    }
    // The new writer must exist before the old one stops receiving everything.
    auto fresh = _NewWriter();
    {
        std::lock_guard<std::mutex> lock(m_backgroundMutex);
        m_background.push_back(std::move(m_current));
        m_current = std::move(fresh);
    }
    // Each stop has its own shot, while m_remainingTimer is shared and restarted. With a lifetime
    // of 30 s and stops at 0 s and 10 s, the writers end at 30 s and 40 s, and the remaining time
    // counts down to 40 s.
    QTimer::singleShot(int(m_lifetime.count()), Qt::PreciseTimer, this, &ZelkFileThreadManager::_StopOldestRecording);
    m_remainingTimer->start();
    m_remainingDeadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              (std::chrono::steady_clock::now() + m_lifetime).time_since_epoch())
                              .count();
}

// An exception from one writer does not keep the others from being stopped; the first one is
// rethrown at the end.
void ZelkFileThreadManager::StopAllRecordings()
{
    std::exception_ptr failure;
    auto stop = [&](ZelkFileThread& w) {
        try {
            w.StopRecording();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    for (const auto& w : m_background) stop(*w);
    stop(*m_current);
    if (failure) std::rethrow_exception(failure);
}

void ZelkFileThreadManager::StopAll()
{
    auto end = [](ZelkFileThread& w) {
        // The loop still writes what is queued before it ends, so the file is closed only after
        // the wait.
        w.ClearRunningFlag();
        w.wait();
        try {
            w.CloseFile();
        } catch (const std::exception& e) {
            s_zelkFileThreadManagerLog.error(std::string("Closing a recording file failed: ") + e.what());
        }
    };
    for (const auto& w : m_background) end(*w);
    end(*m_current);
}

double ZelkFileThreadManager::GetRecordingTimeRemaining()
{
    if (!m_delayedHeaveSeen) return 0.0;
    {
        std::lock_guard<std::mutex> lock(m_backgroundMutex);
        // While recording, the full lifetime is reported, such as 30.0 for 30000 ms, since the
        // countdown starts with the stop.
        if (m_current->IsRunningFlagSet() && m_current->IsRecording()) return double(m_lifetime.count()) / 1000.0;
    }
    // Read once, because the timer may set it to 0 between the test and the subtraction. A
    // deadline 2500000000 ns ahead gives 2.5.
    const std::int64_t deadline = m_remainingDeadline;
    if (deadline == 0) return 0.0;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return deadline > now ? double(deadline - now) / 1e9 : 0.0;
}

bool ZelkFileThreadManager::HasCurrentRecordingFailed()
{
    std::lock_guard<std::mutex> lock(m_backgroundMutex);
    return m_current && m_current->HasFailed();
}

void ZelkFileThreadManager::TagScan(TAG_INFO tag) { m_current->TagScan(std::move(tag)); }

bool ZelkFileThreadManager::ModifyTag(const TAG_INFO& tag)
{
    std::lock_guard<std::mutex> lock(m_backgroundMutex);
    if (m_current && m_current->ModifyTag(tag)) return true;
    // Goes from the newest background recording to the oldest; a writer that does not know the tag
    // returns false and the search moves on.
    for (auto it = m_background.rbegin(); it != m_background.rend(); ++it)
        if ((*it)->ModifyTag(tag)) return true;
    return false;
}

ZELK_PING_TIME ZelkFileThreadManager::GetCurrentPingTime() { return m_current->GetCurrentPingTime(); }

void ZelkFileThreadManager::_StopOldestRecording()
{
    try {
        std::unique_ptr<ZelkFileThread> oldest;
        {
            std::lock_guard<std::mutex> lock(m_backgroundMutex);
            if (m_background.empty()) return;
            // Stops append at the back, so the front is the oldest. Once it is taken out,
            // AddPacket no longer reaches it, and the slow steps below run without the lock.
            oldest = std::move(m_background.front());
            m_background.pop_front();
        }
        // Read before the stop, because the name is empty once the file is closed.
        const QString name = oldest->GetFileName();
        oldest->ClearRunningFlag();
        // The loop writes its remaining queue first; StopRecording then closes the segments and
        // the file.
        oldest->wait();
        oldest->StopRecording();
        oldest->CloseFile();
        oldest.reset();
        emit BackgroundRecordingStopped(name);
    } catch (const std::exception& e) {
        const QString what = *e.what() ? QString(e.what()) : QString("Unknown exception");
        emit RecordingError(QString("Error in void ZelkFileThreadManager::_StopOldestRecording():\n\n") + what);
    }
}

#include "moc_ZelkFileThreadManager.cpp"
