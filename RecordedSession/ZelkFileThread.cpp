/*
 * Writes sonar, position, status and log packets to one recording file from a dedicated thread.
 * Producers append clones to m_queue under m_queueMutex; run() swaps the whole queue out and
 * _WriteBatch writes it under m_fileMutex, which keeps disk work away from producers. Where both
 * mutexes are held, m_fileMutex is taken first. StartRecording opens the file, BeginRecording lets
 * packets in, and StopRecording drains the queue, closes the segments and then the file. A head's
 * segment opens at its first ping after a start or a setup change and is rewritten with its stop
 * indices when it ends.
 */
#include "RecordedSession/ZelkFileThread.h"

#include "RecordedSession/ZelkFile_V7.h"
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/ThreadName.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"
#include "services/LogAppenders.h"

#include <log4cpp/Category.hh>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace {
log4cpp::Category& s_zelkFileThreadLog = log4cpp::Category::getInstance("ZelkFileThread");

// The cast is unchecked, so the caller must have matched GetType() to Packet first. The pointer is
// borrowed from the packet and may be null.
template <class Packet>
const typename Packet::DataType* DataOf(const ZELKPacket& p)
{
    return static_cast<const Packet&>(p).GetData().get();
}

// Head of a data packet (1: secondary) with its ping number and time stamp.
bool DataPacketInfo(const ZELKPacket& p, int& head, std::uint64_t& ping, double& time)
{
    // A packet without a record gives false and leaves the three outputs as the caller set them.
    auto take = [&](const auto* rec) {
        if (!rec) return false;
        // Any privilege other than 1 counts as primary, so head stays a valid index into the
        // two-element arrays m_segment, m_setup and m_segmentPending.
        head = rec->GetHeader().privilege == 1 ? 1 : 0;
        // Going through 32 bits first stops sign extension: a ping number of -1 becomes
        // 4294967295, not 18446744073709551615.
        ping = std::uint64_t(std::uint32_t(rec->GetPingNumber()));
        time = rec->GetTimeStamp();
        return true;
    };
    switch (p.GetType()) {
    case SonarScanType: return take(DataOf<SonarScanPacket>(p));
    case BathyPointsType: return take(DataOf<BathyPointsPacket>(p));
    case SnippetScanType: return take(DataOf<SnippetScanPacket>(p));
    case SideScanType: return take(DataOf<SideScanPacket>(p));
    default: return false;
    }
}

std::unique_ptr<SonarSetup> SetupCopy(const std::shared_ptr<ISonarSetup>& from, int head)
{
    auto copy = std::make_unique<SonarSetup>(from);
    // A copy always goes into its own head's setup stream.
    copy->GetSetupData().privilege = head;
    return copy;
}

std::unique_ptr<SonarSetup> DefaultSetup(int head)
{
    auto s = std::make_unique<SonarSetup>();
    s->GetSetupData().privilege = head;
    return s;
}

// A refused record costs only that record: the recording goes on. An exception from the file, by
// contrast, ends the recording.
void Rejected(const char* what)
{
    s_zelkFileThreadLog.warn(std::string("A ") + what + " record was refused by the recording file and not written");
}
}  // namespace

ZelkFileThread::ZelkFileThread(QObject* parent, std::chrono::milliseconds pollInterval)
    : QThread(parent), m_pollInterval(pollInterval)
{
    setObjectName("ZelkFileThread");
    // The array has no initialiser in the class, so both flags are set here. A pending flag makes
    // the head's next ping open a segment.
    m_segmentPending[0] = true;
    m_segmentPending[1] = true;
    // _CheckStartSegment hands m_setup[head] to the file, so both entries hold a setup from the
    // beginning, even for a head that has not sent one.
    m_setup[0] = DefaultSetup(0);
    m_setup[1] = DefaultSetup(1);
    // Set before the thread starts, so a clear that comes first is never overwritten.
    m_running = true;
}

ZelkFileThread::~ZelkFileThread()
{
    // The appender's callback captures this object, so it has to leave the root category before
    // anything is torn down.
    _RemoveAppender();
    if (isRunning()) {
        ClearRunningFlag();
        // With m_recording cleared as well, the loop ends without draining the queue; a batch it
        // has already taken is still finished before wait() returns.
        m_recording = false;
        wait();
    }
    // A destructor must not let an exception out, so a failed close is only logged.
    try {
        CloseFile();
    } catch (const std::exception& e) {
        s_zelkFileThreadLog.error(std::string("Closing the recording file failed: ") + e.what());
    }
}

void ZelkFileThread::AddPacket(const std::shared_ptr<ZELKPacket>& packet)
{
    if (!packet) return;
    int head = 0;
    std::uint64_t ping = 0;
    double time = 0.0;
    const bool data = DataPacketInfo(*packet, head, ping, time);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // The newest ping and time are kept even when nothing is recorded, so GetCurrentPingTime also
    // works between recordings. The times also become the end of a segment through _LastTime.
    if (data) {
        if (head == 1) {
            m_lastSecondaryTime = time;
        } else {
            m_lastPrimaryPing = ping;
            m_lastPrimaryTime = time;
        }
    }
    // Packets are cloned only while recording. Cloning and appending under one lock keeps the
    // queue in the order in which the packets were handed in.
    if (m_recording) {
        m_queue.push_back(packet->Clone());
        // The loop takes what is queued when its poll interval ends, a ping's records in one
        // batch: it is not woken for every packet, only once the queue grows long.
        if (m_queue.size() >= kWakeQueueLength) m_queueChanged.notify_one();
    }
}

// Prepares the file but does not let packets in; that takes BeginRecording. A recording still open
// is closed first. If creating the file or writing its header throws, m_file stays empty, because
// the new file is moved into it only after those steps.
void ZelkFileThread::StartRecording(const std::string& path, const std::vector<std::shared_ptr<ISonarSetup>>& setups,
                                    const RecordingInfo& info)
{
    if (setups.size() > 2) throw std::runtime_error("Only two heads supported in zqm file");
    const bool nullDevice = path == RecordingInfo::NullDevicePath().string();
    // For a missing file, file_size returns the largest value and sets ec, so the size test alone
    // would take it for an existing recording; the check of ec sorts that out. An existing file of
    // 0 bytes is accepted.
    std::error_code ec;
    // A recording is what users keep: an existing one is never truncated by a new start.
    if (!nullDevice && std::filesystem::file_size(path, ec) > 0 && !ec)
        throw std::runtime_error("The recording file " + path + " exists already and is not overwritten");
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    _CloseFileLocked();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Packets left over from an earlier recording must not end up in the new file.
        m_queue.clear();
    }
    m_fileName = QString::fromStdString(path);
    m_failed = false;
    // For the null device m_file stays empty. That makes _WriteBatch drop its packets, GetFileName
    // return an empty name and _CloseFileLocked skip the removal of a pingless file.
    if (!nullDevice) {
        auto file = m_fileFactory ? m_fileFactory() : std::make_unique<ZelkFile_V7>();
        file->Create(path);
        if (info.soundVelocityProfile) file->WriteSoundVelocityProfile(*info.soundVelocityProfile);
        if (info.systemComponentsInfo) file->WriteSystemComponentsInfo(*info.systemComponentsInfo);
        for (const auto& setup : setups)
            if (setup) file->WriteSonarSetup(0, setup.get());
        m_file = std::move(file);
    }
    auto secondary = [](const std::shared_ptr<ISonarSetup>& s) { return s && s->GetSetupData().privilege == 1; };
    // A single setup serves both heads, each with its own copy marked 0 or 1. Of two setups, the
    // order in the list does not matter when exactly one is marked secondary: a list of
    // (secondary, primary) is swapped, so m_setup[0] still gets the primary one.
    if (setups.size() == 1) {
        m_setup[0] = SetupCopy(setups[0], 0);
        m_setup[1] = SetupCopy(setups[0], 1);
    } else if (setups.size() == 2) {
        if (secondary(setups[0]) && !secondary(setups[1])) {
            m_setup[0] = SetupCopy(setups[1], 0);
            m_setup[1] = SetupCopy(setups[0], 1);
        } else if (!secondary(setups[0])) {
            m_setup[0] = SetupCopy(setups[0], 0);
            m_setup[1] = SetupCopy(setups[1], 1);
        }
    }
    // Both heads start with blank segments; the first ping of each fills in the start values.
    for (int h = 0; h < 2; ++h) m_segment[h] = SegmentInfo();
    m_segmentPending[0] = true;
    m_segmentPending[1] = true;
}

void ZelkFileThread::BeginRecording()
{
    m_recording = true;
    // A second call without a stop in between must not add a second appender, or each log line
    // would be recorded twice.
    if (m_appender) return;
    // Log lines enter through AddPacket like other packets, and AddPacket locks m_queueMutex. A
    // log call made with that mutex held could therefore deadlock, which is why the code here logs
    // only after releasing it.
    auto* appender = new LogfileReadupAppender([this](const std::string& line) {
        AddPacket(std::make_shared<LogTextPacket>(std::make_shared<std::string>(line)));
    });
    m_appender = appender;
    // Passed as a pointer, the appender becomes the property of the root category, which deletes
    // it on removal. It is therefore not deleted here.
    log4cpp::Category::getRoot().addAppender(appender);
}

void ZelkFileThread::_RemoveAppender()
{
    // The exchange hands the pointer to one caller only, so a stop followed by the destructor does
    // not remove the same appender twice.
    if (LogfileReadupAppender* a = m_appender.exchange(nullptr)) log4cpp::Category::getRoot().removeAppender(a);
}

void ZelkFileThread::StopRecording()
{
    s_zelkFileThreadLog.info("ZelkFileThread::StopRecording");
    std::exception_ptr failure;
    {
        // The loop takes no new batch and finishes the one it holds; the rest is written
        // here, so everything handed in before the stop reaches the file in order.
        struct Hold {
            ZelkFileThread& t;
            explicit Hold(ZelkFileThread& thread) : t(thread)
            {
                std::unique_lock<std::mutex> lock(t.m_queueMutex);
                t.m_holdBatches = true;
                // This wait has to come before m_fileMutex is taken: the loop needs that mutex to
                // finish its batch, and holding it here would block both sides.
                t.m_written.wait(lock, [&] { return !t.m_batchInProgress; });
            }
            ~Hold()
            {
                {
                    std::lock_guard<std::mutex> lock(t.m_queueMutex);
                    t.m_holdBatches = false;
                }
                t.m_queueChanged.notify_all();
            }
        } hold(*this);
        // Declared after hold, this lock is released before hold's destructor lets the loop take
        // batches again. By then the file is closed.
        std::lock_guard<std::mutex> fileLock(m_fileMutex);
        // The queue is swapped out first so that m_queueMutex is free during the writing, because
        // log lines from _WritePacket come back through AddPacket.
        auto drain = [&] {
            std::deque<std::shared_ptr<ZELKPacket>> rest;
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                rest.swap(m_queue);
            }
            _WriteBatch(rest);
        };
        try {
            // Everything handed in before the stop belongs to the recording; the second pass
            // writes the log lines of the first.
            drain();
        } catch (...) {
            failure = std::current_exception();
        }
        // Between the two passes the log copy and the intake are switched off, so the second pass
        // does not produce further lines to drain.
        _RemoveAppender();
        m_recording = false;
        try {
            // After a failed write nothing more is written, neither packets nor segment ends, but
            // the file is still closed below.
            if (!failure) drain();
            if (m_file && !failure) {
                _RegisterSonarDataEndLocked(0);
                _RegisterSonarDataEndLocked(1);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            _CloseFileLocked();
        } catch (...) {
            // The first failure is the one reported; a close error that follows from it does not
            // replace it.
            if (!failure) failure = std::current_exception();
        }
    }
    m_written.notify_all();
    // Reporting waits until the file mutex and the hold are released. The caller gets the
    // exception as well as the signal.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            const QString text = QString("Finishing the recording file %1 failed: %2").arg(m_fileName, e.what());
            s_zelkFileThreadLog.error(text.toStdString());
            emit RecordingError(text);
            throw;
        }
    }
}

// Does nothing for a null tag, outside a recording or without an open file. A refused write throws
// in the caller's thread and leaves the recording running.
void ZelkFileThread::TagScan(TAG_INFO tag)
{
    if (!tag || !m_recording) return;
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    if (m_file && !m_file->AddTag(*tag)) throw std::runtime_error("Failed to add tag to " + m_fileName.toStdString());
}

bool ZelkFileThread::ModifyTag(const TAG_INFO& tag)
{
    if (!tag) return false;
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    if (!m_file) return false;
    // The stored tags are searched first so that two outcomes stay apart: an unknown identifier
    // gives false, and the caller may try another file, while a known tag that cannot be rewritten
    // throws.
    for (const auto& stored : m_file->ReadTags())
        if (stored->SameIdentifier(*tag)) {
            if (!m_file->ModifyTag(*tag)) throw std::runtime_error("Failed to modify tag in " + m_fileName.toStdString());
            return true;
        }
    return false;
}

QString ZelkFileThread::GetFileName() const
{
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    // The name is given only while a file is open, so callers can use an empty name as the sign
    // for no file.
    return m_file ? m_fileName : QString();
}

void ZelkFileThread::ClearRunningFlag()
{
    m_running = false;
    // Locking after the store closes a gap: the loop either sees the cleared flag when it tests
    // its condition or is already waiting and gets the notification.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queueChanged.notify_all();
}

void ZelkFileThread::CloseFile()
{
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    _CloseFileLocked();
}

void ZelkFileThread::_CloseFileLocked()
{
    if (!m_file) return;
    // The file leaves m_file before it is closed. If Close throws, a later call finds no file and
    // does not close it again.
    auto file = std::move(m_file);
    bool pinged = false;
    // The counts have to be read before Close. One ping record of any of the four kinds on either
    // head keeps the file; position data or log text alone does not.
    for (const bool secondary : {false, true})
        pinged = pinged || file->GetScanCount(secondary) > 0 || file->GetBathyCount(secondary) > 0 ||
                 file->GetSideScanCount(secondary) > 0 || file->GetSnippetCount(secondary) > 0;
    file->Close();
    if (!pinged) _RemovePinglessRecording();
}

// A recording that got no ping (a head that never pinged) opens in no reader: its file goes, and
// with it its run folder and session folder when they hold nothing else (but the session's
// description and empty files).
void ZelkFileThread::_RemovePinglessRecording() const
{
    namespace fs = std::filesystem;
    const fs::path file = m_fileName.toStdString();
    std::error_code error;
    // remove also returns false for a file that is already gone, so only a set error code counts
    // as failure.
    if (!fs::remove(file, error) && error) {
        s_zelkFileThreadLog.error("The recording file " + file.string() + " holds no ping but could not be removed: " +
                     error.message());
        return;
    }
    s_zelkFileThreadLog.warn("The recording file " + file.string() + " holds no ping: it is removed");
    const fs::path run = file.parent_path();
    // A run folder that holds anything else stops the clean-up here, and the session folder is
    // left alone.
    if (!fs::is_empty(run, error) || error || !fs::remove(run, error)) return;
    const fs::path session = run.parent_path();
    std::vector<fs::path> leftovers;
    // Nothing is deleted until every entry has passed. A session with SessionInfo.ini and a file
    // of 0 bytes goes; one that also holds another run folder or a non-empty file stays complete.
    for (const fs::directory_entry& entry : fs::directory_iterator(session, error)) {
        const bool description = entry.path().filename() == "SessionInfo.ini";
        if (!entry.is_regular_file(error) || (!description && entry.file_size(error) != 0)) return;
        leftovers.push_back(entry.path());
    }
    if (error) return;
    for (const fs::path& p : leftovers) fs::remove(p, error);
    if (fs::remove(session, error))
        s_zelkFileThreadLog.warn("The session " + session.string() + " got no ping: it is removed");
}

void ZelkFileThread::WaitUntilWritten()
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // Wakes the loop so that it takes the queue now and not at the end of its poll interval. The
    // last two conditions keep the caller from waiting for a loop that has ended or was not
    // started.
    m_queueChanged.notify_all();
    m_written.wait(lock, [&] { return (m_queue.empty() && !m_batchInProgress) || m_loopEnded || !isRunning(); });
}

// The writer loop. While not recording it only polls its flags. While recording it alternates
// between writing the whole queue and waiting; a cleared running flag ends it once the queue is
// empty.
void ZelkFileThread::run()
{
    SetCurrentThreadName(objectName().toStdString());
    m_loopEnded = false;
    try {
        for (;;) {
            if (!m_recording) {
                if (!m_running) break;
                std::unique_lock<std::mutex> lock(m_queueMutex);
                m_queueChanged.wait_for(lock, m_pollInterval);
                continue;
            }
            // The queue mutex only to take the batch; the file is written under the file
            // mutex alone, so producers (and log lines written meanwhile) never wait on the disk.
            std::deque<std::shared_ptr<ZELKPacket>> batch;
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                if (m_queue.empty() && !m_running) break;
                // During a stop the batch stays empty, and the loop then blocks on m_fileMutex
                // until the stop has closed the file. That is why m_file is tested before the
                // flush.
                if (!m_holdBatches && !m_queue.empty()) {
                    batch.swap(m_queue);
                    m_batchInProgress = true;
                }
            }
            const bool wrote = !batch.empty();
            try {
                std::lock_guard<std::mutex> fileLock(m_fileMutex);
                _WriteBatch(batch);
                // Runs on empty passes too, so due navigation is flushed even when no packets
                // arrive.
                if (m_file) m_file->FlushDueNavigation();
            } catch (...) {
                {
                    std::lock_guard<std::mutex> lock(m_queueMutex);
                    // StopRecording and WaitUntilWritten wait for this flag, so it must be cleared
                    // on failure too, or they could wait for a batch that has been abandoned.
                    m_batchInProgress = false;
                }
                m_written.notify_all();
                throw;
            }
            if (wrote) {
                {
                    std::lock_guard<std::mutex> lock(m_queueMutex);
                    m_batchInProgress = false;
                }
                m_written.notify_all();
                continue;
            }
            std::unique_lock<std::mutex> lock(m_queueMutex);
            // With the default 5 ms, a packet that arrives 1 ms into the wait is normally taken
            // about 4 ms later, or sooner if the queue reaches 64 packets.
            m_queueChanged.wait_for(lock, m_pollInterval, [&] {
                return (!m_holdBatches && (!m_queue.empty() || !m_running)) || !m_recording;
            });
        }
    } catch (const std::exception& e) {
        // Cleared first, so that AddPacket stops filling a queue nobody will empty.
        m_recording = false;
        const QString text = QString("Writing the recording file %1 failed: %2").arg(m_fileName, e.what());
        s_zelkFileThreadLog.error(std::string(" Typename: ") + typeid(e).name() + " What: " + e.what());
        try {
            CloseFile();
        } catch (const std::exception& closing) {
            s_zelkFileThreadLog.error(std::string("Closing after the failure failed too: ") + closing.what());
        }
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_queue.clear();
        }
        // Set before the signal, so a slot that runs directly already sees HasFailed().
        m_failed = true;
        emit RecordingError(text);
    }
    {
        // The flag changes under the mutex, so a caller in WaitUntilWritten cannot test it and
        // then miss the notification.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_loopEnded = true;
    }
    m_written.notify_all();
}

// Needs m_fileMutex. Each packet is removed only after it was written; an exception leaves the
// rest in the caller's batch, which is discarded.
void ZelkFileThread::_WriteBatch(std::deque<std::shared_ptr<ZELKPacket>>& batch)
{
    if (!m_file) {
        batch.clear();
        return;
    }
    while (!batch.empty()) {
        _WritePacket(*batch.front());
        batch.pop_front();
    }
}

void ZelkFileThread::_WritePacket(const ZELKPacket& p)
{
    using namespace ApplanixDataDefinitions;
    int head = 0;
    std::uint64_t ping = 0;
    double time = 0.0;
    switch (p.GetType()) {
    case SonarScanType:
        DataPacketInfo(p, head, ping, time);
        _CheckStartSegment(time, head);
        if (!m_file->WriteScan(*DataOf<SonarScanPacket>(p))) Rejected("water-column");
        break;
    case SonarSetupType: {
        const auto& setup = static_cast<const SonarSetupPacket&>(p).GetData();
        if (!setup) break;
        head = setup->GetSetupData().privilege == 1 ? 1 : 0;
        m_setup[head] = SetupCopy(setup, head);
        // Ends the segment recorded with the previous setup. The new setup reaches the file with
        // the head's next ping.
        _StartNewSegment(head);
        break;
    }
    case BathyPointsType:
        DataPacketInfo(p, head, ping, time);
        _CheckStartSegment(time, head);
        if (!m_file->WriteBathy(*DataOf<BathyPointsPacket>(p))) Rejected("bathymetry");
        break;
    case SnippetScanType:
        DataPacketInfo(p, head, ping, time);
        _CheckStartSegment(time, head);
        if (!m_file->WriteSnippet(*DataOf<SnippetScanPacket>(p))) Rejected("snippet");
        break;
    case SideScanType:
        DataPacketInfo(p, head, ping, time);
        _CheckStartSegment(time, head);
        if (!m_file->WriteSideScan(*DataOf<SideScanPacket>(p))) Rejected("sidescan");
        break;
    case PosDataType:
        if (const auto* d = static_cast<const PosDataPacket&>(p).GetData().get())
            if (!m_file->WritePositionData(*d)) Rejected("position");
        break;
    case NavigationAccuracyType:
        if (const auto* d = DataOf<NavigationAccuracyPacket>(p))
            if (!m_file->WriteNavigationAccuracy(*d)) Rejected("navigation accuracy");
        break;
    case GNSSType:
        if (const auto* d = static_cast<const GNSSPacket&>(p).GetData().get())
            if (!m_file->WriteGNSSStatus(*d)) Rejected("GNSS status");
        break;
    case GeneralStatusType:
        if (const auto* d = DataOf<GeneralStatusPacket>(p))
            if (!m_file->WriteGeneralStatus(*d)) Rejected("general status");
        break;
    case ApplanixInfoType:
        if (const auto* d = DataOf<ApplanixInfoPacket>(p)) m_file->WriteApplanixInfo(*d);
        break;
    case LogTextType:
        if (const auto* d = DataOf<LogTextPacket>(p))
            if (!m_file->WriteLog(*d)) Rejected("log");
        break;
    default:
        break;
    }
}

// Runs before the ping itself is written, so the current counts are the indices of the segment's
// first records. With 120 scans in the file, the new segment gets absoluteStartScan 120.
void ZelkFileThread::_CheckStartSegment(double timeStamp, int head)
{
    if (!m_file || !m_segmentPending[head]) return;
    s_zelkFileThreadLog.info("ZelkFileThread::_CheckStartSegment");
    m_segmentPending[head] = false;
    const bool secondary = head == 1;
    SegmentInfo& seg = m_segment[head];
    seg = SegmentInfo();
    seg.privilege = std::uint32_t(head);
    seg.begin = timeStamp;
    seg.absoluteStartScan = std::int32_t(m_file->GetScanCount(secondary));
    seg.absoluteStartBathy = std::int32_t(m_file->GetBathyCount(secondary));
    seg.absoluteStartSnippet = std::int32_t(m_file->GetSnippetCount(secondary));
    seg.absoluteStartSideScan = std::int32_t(m_file->GetSideScanCount(secondary));
    // The segment count is the index of the next segment, and the setup is stored under the same
    // index, which ties the two together.
    const std::int32_t n = m_file->GetSegmentCount(secondary);
    m_file->WriteSonarSetup(unsigned(n), m_setup[head].get());
    m_file->WriteSegment(unsigned(n), seg);
    _LogSegment(head, n);
}

// Needs an open file, which _WriteBatch has checked. With one segment and 120 scans in the file,
// segment 0 is rewritten with absoluteStopScan 119. Before the first segment there is nothing to
// close, and the head just stays pending.
void ZelkFileThread::_StartNewSegment(int head)
{
    s_zelkFileThreadLog.info("ZelkFileThread::_StartNewSegment");
    const bool secondary = head == 1;
    const std::int32_t n = m_file->GetSegmentCount(secondary);
    if (n >= 1) {
        SegmentInfo& seg = m_segment[head];
        seg.end = _LastTime(head);
        seg.absoluteStopScan = std::int32_t(m_file->GetScanCount(secondary) - 1);
        seg.absoluteStopBathy = std::int32_t(m_file->GetBathyCount(secondary) - 1);
        seg.absoluteStopSnippet = std::int32_t(m_file->GetSnippetCount(secondary) - 1);
        seg.absoluteStopSideScan = std::int32_t(m_file->GetSideScanCount(secondary) - 1);
        m_file->WriteSegment(unsigned(n - 1), seg);
        _LogSegment(head, n - 1);
    }
    m_segmentPending[head] = true;
}

void ZelkFileThread::_RegisterSonarDataEnd(int head)
{
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    _RegisterSonarDataEndLocked(head);
}

// Needs m_fileMutex. Unlike _StartNewSegment it leaves the pending flag alone, so it can be called
// again and then rewrites the same last segment with newer counts. A head without a segment is
// skipped.
void ZelkFileThread::_RegisterSonarDataEndLocked(int head)
{
    if (!m_file) return;
    s_zelkFileThreadLog.info("ZelkFileThread::_RegisterSonarDataEnd");
    const bool secondary = head == 1;
    SegmentInfo& seg = m_segment[head];
    const std::int32_t n = m_file->GetSegmentCount(secondary) - 1;
    if (n < 0) return;
    seg.end = _LastTime(head);
    seg.absoluteStopScan = std::int32_t(m_file->GetScanCount(secondary) - 1);
    seg.absoluteStopBathy = std::int32_t(m_file->GetBathyCount(secondary) - 1);
    seg.absoluteStopSnippet = std::int32_t(m_file->GetSnippetCount(secondary) - 1);
    seg.absoluteStopSideScan = std::int32_t(m_file->GetSideScanCount(secondary) - 1);
    m_file->WriteSegment(unsigned(n), seg);
    _LogSegment(head, n);
}

void ZelkFileThread::_LogSegment(int head, int count) const
{
    const SegmentInfo& s = m_segment[head];
    std::ostringstream o;
    o << "Sonar Privilege: " << head << "\n"
      << "\tcount: " << count << "\n"
      << "\tabsoluteStartScan: " << s.absoluteStartScan << "\n"
      << "\tabsoluteStopScan: " << s.absoluteStopScan << "\n"
      << "\tabsoluteStartBathy: " << s.absoluteStartBathy << "\n"
      << "\tabsoluteStopBathy: " << s.absoluteStopBathy << "\n"
      << "\tabsoluteStartSnippet: " << s.absoluteStartSnippet << "\n"
      << "\tabsoluteStopSnippet: " << s.absoluteStopSnippet << "\n"
      << "\tabsoluteStartSideScan: " << s.absoluteStartSideScan << "\n"
      << "\tabsoluteStopSideScan: " << s.absoluteStopSideScan << "\n"
      << "\tbegin: " << s.begin << "\n"
      << "\tend: " << s.end << "\n";
    s_zelkFileThreadLog.info(o.str());
}

#include "moc_ZelkFileThread.cpp"
