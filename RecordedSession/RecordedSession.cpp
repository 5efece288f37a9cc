/*
 * Presents the recording files of a session folder as one sequence of frames. refresh() opens each
 * run's file read-only, shifts its indexes by the frames counted before it and fills the maps that
 * the lookups search. One run's file is then kept open for reading, and its location is tracked so
 * that a moved folder is followed. Tag changes briefly reopen that file for writing; the list in
 * memory, guarded by m_tagsMutex, changes only after the file has.
 */
#include "RecordedSession/RecordedSession.h"

#include <algorithm>

#include "RecordedSession/SessionFiles.h"
#include "RecordedSession/ZelkFileDecorator.h"

#include <QDir>
#include <QFileInfo>

#include <log4cpp/Category.hh>

#include <filesystem>
#include <limits>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
log4cpp::Category& s_recordedSessionLog = log4cpp::Category::getInstance("RecordedSession");

// The low 29 bits of a ping key hold the ping number and the top three the head: key 0x20000005 is
// ping 5 with head bits 1.
constexpr std::uint32_t kPingMask = 0x1FFFFFFFu;
const char* const kRecordingFile = "sonarFile.zqm";

QString RunFolder(const QString& folder, const QString& run) { return QString("%1/%2").arg(folder, run); }
}  // namespace

RecordedSession::RecordedSession()
    : m_file(std::make_unique<ZelkFileDecorator>()), m_orientationOverride(std::numeric_limits<float>::infinity())
{
}

// Builds the indexes but opens no run for reading; OpenRecording does both. An exception from
// refresh() reaches the caller.
RecordedSession::RecordedSession(const QString& folderPath) : RecordedSession()
{
    m_folderPath = folderPath;
    m_recordingId = QDir(folderPath).dirName();
    m_frameCount = refresh();
    m_currentSetup = _ReadCurrentSetup();
}

RecordedSession::~RecordedSession()
{
    m_heldFile.reset();
    // A failed close is only logged, since an exception must not leave a destructor.
    try {
        if (m_file) m_file->Close();
    } catch (const std::exception& e) {
        s_recordedSessionLog.error(std::string("Closing ") + m_openFilePath.toStdString() + " failed: " + e.what());
    }
}

void RecordedSession::_ApplyPrivilegeRule(IZelkFile& file)
{
    // A file with segments only on the secondary side switches the session to that side; nothing
    // here switches it back.
    if (file.GetSegmentCount(false) == 0 && file.GetSegmentCount(true) > 0) m_privilege = 1;
}

// Rebuilds the indexes from the files and returns the total number of frames. A run whose file is
// missing or does not open is passed over.
unsigned RecordedSession::refresh()
{
    try {
        const QDir run0(RunFolder(m_folderPath, "0"));
        if (run0.exists() && !run0.entryList({"*.zqm"}, QDir::Files).isEmpty() && !m_runs.contains("0"))
            m_runs.append("0");
        {
            std::lock_guard<std::mutex> lock(m_tagsMutex);
            m_tags.clear();
        }
        m_pingMap.clear();
        m_framePingMap.clear();
        m_frameMap.clear();
        m_timeMap.clear();
        m_segments.clear();
        m_runFirstSegment.clear();

        unsigned frames = 0;
        for (const QString& run : m_runs) {
            // Stored before any skip, so this list keeps one entry per run and can be indexed like
            // m_runs.
            m_runFirstSegment.push_back(int(m_segments.size()));
            const QDir dir(RunFolder(m_folderPath, run));
            // Sorted by name, because only the first file is used.
            const QStringList files = dir.entryList({"*.zqm"}, QDir::Files, QDir::Name);
            if (files.isEmpty()) continue;
            const std::string path = dir.filePath(files.first()).toStdString();
            ZelkFileDecorator file;
            try {
                if (!file.Open(path, true)) continue;
            } catch (const std::exception& e) {
                s_recordedSessionLog.info("Could not open file:" + path + " " + e.what());
                continue;
            }
            // Has to precede the next line, which picks the side that the rest of the loop reads.
            _ApplyPrivilegeRule(file);
            const bool secondary = m_privilege == 1;

            {
                TagList tags = file.ReadTags();
                std::lock_guard<std::mutex> lock(m_tagsMutex);
                for (auto& tag : tags) m_tags.insert(std::shared_ptr<TagInfo>(std::move(tag)));
            }

            BathyPingMap pings = file.GetBathyPingMap(0, secondary);
            // Turns frame numbers of the run into session numbers: after 100 earlier frames, frame
            // 3 becomes 103.
            for (auto& entry : pings) entry.second += int(frames);
            m_timeMap = file.GetBathyTimeMap(0, secondary);
            if (!pings.empty()) {
                m_scanPingMap = file.GetScanPingMap(0, secondary);
                m_snippetPingMap = file.GetSnippetPingMap(0, secondary);
                m_sideScanPingMap = file.GetSideScanPingMap(0, secondary);
            } else {
                // Without bathymetry pings the scans supply the frames, and the flag makes the
                // segment limits and the frame count below follow the scans too.
                m_scanIndexed = true;
                for (const auto& entry : file.GetScanPingMap(0, secondary))
                    pings[entry.first] = entry.second + int(frames);
                m_timeMap = file.GetScanTimeMap(0, secondary);
            }
            for (const auto& entry : pings) m_pingMap[entry.first] = entry.second;
            for (auto& entry : m_timeMap) entry.second += int(frames);
            // Leads back from the session frame to the frame within the run: 103 maps to 3.
            for (const auto& entry : pings) m_frameMap[entry.second] = entry.second - int(frames);

            for (SegmentInfo seg : file.ReadSegments(secondary)) {
                // References into the loop's own copy of the segment, so the shift below changes
                // what is stored in m_segments.
                std::int32_t& start = m_scanIndexed ? seg.absoluteStartScan : seg.absoluteStartBathy;
                std::int32_t& stop = m_scanIndexed ? seg.absoluteStopScan : seg.absoluteStopBathy;
                // A negative limit stands for no frame and is left alone; shifted, it could pass
                // for a real one.
                if (start >= 0) start += std::int32_t(frames);
                if (stop >= 0) stop += std::int32_t(frames);
                m_segments.push_back(seg);
            }
            // Advanced last, because everything above still needs the offset at which this run
            // starts.
            frames += unsigned(m_scanIndexed ? file.GetScanCount(secondary) : file.GetBathyCount(secondary));
            file.Close();
        }
        // If several ping keys share a frame, emplace keeps the first in map order.
        for (const auto& entry : m_pingMap) m_framePingMap.emplace(entry.second, entry.first);
        return frames;
    } catch (const std::exception& e) {
        s_recordedSessionLog.debug(std::string("Exception in unsigned RecordedSession::refresh():") + e.what());
        throw;
    }
}

// Drops all state of the previous recording before loading the new one. Returns false when the
// folder yields no frames or the first run cannot be opened.
bool RecordedSession::OpenRecording(const QString& folderPath)
{
    m_heldFile.reset();
    m_segmentIndex = -1;
    m_runIndex = 0;
    m_frameCount = 0;
    m_frameInRun = 0;
    m_runFrameOffset = 0;
    m_scanIndexed = false;
    m_orientationOverride = std::numeric_limits<float>::infinity();
    m_currentPingTime = 0.0;
    m_currentSetup.reset();
    m_pingMap.clear();
    m_scanPingMap.clear();
    m_snippetPingMap.clear();
    m_sideScanPingMap.clear();
    m_framePingMap.clear();
    m_frameMap.clear();
    m_timeMap.clear();
    {
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        m_tags.clear();
    }
    m_segments.clear();
    m_runs.clear();

    m_folderPath = folderPath;
    m_recordingId = QDir(folderPath).dirName();
    m_frameCount = refresh();
    if (m_frameCount == 0) return false;
    const bool opened = _OpenRun(0);
    m_currentSetup = _ReadCurrentSetup();
    return opened;
}

QString RecordedSession::CurrentFolderPath() const
{
    // The held file knows where it lies now; without one, the folder given at opening is the
    // answer.
    const std::filesystem::path file = m_heldFile ? m_heldFile->Current() : std::filesystem::path();
    if (file.empty()) return m_folderPath;
    // "<session>/<run>/sonarFile.zqm"
    const std::filesystem::path folder = file.parent_path().parent_path();
    // An unmoved folder is returned in the spelling in which it was given.
    if (SamePlace(folder, QFile::encodeName(m_folderPath).toStdString())) return m_folderPath;
    return QFile::decodeName(QByteArray::fromStdString(folder.string()));
}

bool RecordedSession::_OpenRun(int run)
{
    // This check and the next come before the current file is closed, so a bad run number or a
    // missing file leaves it open.
    if (run < 0 || run >= m_runs.size()) return false;
    const QString path = QDir(RunFolder(CurrentFolderPath(), m_runs[run])).filePath(kRecordingFile);
    if (!QFileInfo::exists(path)) return false;
    try {
        m_file->Close();
        m_heldFile.reset();
        m_file = std::make_unique<ZelkFileDecorator>();
        s_recordedSessionLog.info("Opening file: " + path.toStdString());
        // Kept in a local until the open succeeds, so m_heldFile does not end up pointing at a
        // file that failed to open.
        auto held = std::make_unique<HeldPath>(QFile::encodeName(path).toStdString());
        // An open container that refuses to be read holds no pings.
        if (!m_file->Open(path.toStdString(), true))
            throw std::runtime_error(m_file->IsOpen() ? "the file holds no pings" : "the file did not open");
        m_openFilePath = path;
        m_heldFile = std::move(held);
        _ApplyPrivilegeRule(*m_file);
        m_runIndex = run;
        m_frameInRun = 0;
        return true;
    } catch (const std::exception& e) {
        // A second failure while closing is swallowed so that the first one is still logged and
        // false returned.
        try {
            m_file->Close();
        } catch (...) {
        }
        // With the path empty, _WithWritableFile refuses to run until another file has been
        // opened.
        m_openFilePath.clear();
        s_recordedSessionLog.info("Could not open file:" + path.toStdString() + " " + e.what());
        return false;
    }
}

namespace {
// Why a recording file cannot be written, found by a second open of its own (the store's open
// falls back to reading and keeps no cause).
std::string WriteRefusal(const std::string& path)
{
    // Without O_CREAT a missing file is reported, not created, and O_NONBLOCK keeps the probe from
    // waiting on special files.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    // LOCK_NB returns at once if another holder has the lock; a lock gained here ends with the
    // close below.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked ? "the file is in use by another program" : "the file could not be written";
}
}  // namespace

std::string RecordedSession::_OpenFileNow() const
{
    // Where the open file lies now: a renamed or moved session folder is followed.
    const std::filesystem::path now = m_heldFile ? m_heldFile->Current() : std::filesystem::path();
    // Falls back to the path used at opening when no current location is known.
    return now.empty() ? QFile::encodeName(m_openFilePath).toStdString() : now.string();
}

std::string RecordedSession::_WriteFailure(const char* what) const
{
    const std::string path = _OpenFileNow();
    return std::string(what) + " was not saved to " + path + ": " + WriteRefusal(path);
}

// Closes the file, opens it for writing, runs the change and returns its result. Whether the
// change succeeds, fails or throws, the file goes back to read-only.
template <class F>
auto RecordedSession::_WithWritableFile(F change) -> decltype(change())
{
    if (m_openFilePath.isEmpty() || !m_file->IsOpen()) throw std::logic_error("No recording file is open");
    // Copied before closing and declared before the guard, which refers to it when it reopens the
    // file.
    const std::string path = _OpenFileNow();
    m_file->Close();
    // The destructor runs on each way out, including the throw when opening for writing fails. It
    // may run while another exception is in flight, so its own errors are only logged.
    struct Reopen {
        IZelkFile& file;
        const std::string& path;
        ~Reopen()
        {
            try {
                file.Close();
                if (!file.Open(path, true)) s_recordedSessionLog.error("Reopening " + path + " read-only failed");
            } catch (const std::exception& e) {
                s_recordedSessionLog.error("Reopening " + path + " read-only failed: " + e.what());
            }
        }
    } reopen{*m_file, path};
    if (!m_file->Open(path, false)) throw std::runtime_error("Cannot open " + path + " for writing: " + WriteRefusal(path));
    return change();
}

void RecordedSession::TagScan(TAG_INFO tag)
{
    if (!tag) return;
    // The list keeps one tag per ping: a second one is never written where it would not be shown.
    if (const TAG_INFO held = TagAtPing(tag->GetPingNumber()); held && !held->SameIdentifier(*tag))
        throw std::runtime_error("Ping " + std::to_string(tag->GetPingNumber()) +
                                 " already has a tag: the new tag was not saved");
    // The guard has reopened the file by the time the result is tested, so a failure leaves the
    // recording readable and the list untouched.
    if (!_WithWritableFile([&] { return m_file->AddTag(*tag); })) throw std::runtime_error(_WriteFailure("The new tag"));
    {
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        m_tags.insert(tag);
    }
    // Emitted after the lock is released: a directly connected slot that calls GetAllTags would
    // otherwise block on the same mutex.
    emit tagsChanged();
}

void RecordedSession::ModifyTag(TAG_INFO tag)
{
    if (!tag) return;
    // The list shows what the file holds: it changes only once the write succeeded.
    if (!_WithWritableFile([&] { return m_file->ModifyTag(*tag); }))
        throw std::runtime_error(_WriteFailure("The tag edit"));
    {
        // The kept entry of that identifier becomes the given tag (its ping may have moved).
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        for (auto it = m_tags.begin(); it != m_tags.end(); ++it)
            if ((*it)->SameIdentifier(*tag)) {
                // Replaced by erase and insert so that the set can place the tag by its new ping;
                // the erase invalidates the iterator, hence the break.
                m_tags.erase(it);
                m_tags.insert(tag);
                break;
            }
    }
    emit tagsChanged();
}

bool RecordedSession::DeleteTagFromFile(TAG_INFO tag)
{
    if (!tag) return false;
    // Only the record with this identifier goes, never another tag of its ping; the list follows
    // what the file holds.
    if (!m_file->IsOpen()) return false;
    // Looks the identifier up in the file while it is still read-only, so an unknown tag does not
    // cause a reopening for writing.
    bool held = false;
    for (const auto& stored : m_file->ReadTags()) held = held || (stored && stored->SameIdentifier(*tag));
    if (!held) return false;
    if (!_WithWritableFile([&] { return m_file->DeleteTag(*tag); })) return false;
    {
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        auto it = std::find_if(m_tags.begin(), m_tags.end(), [&](const TAG_INFO& t) { return t->SameIdentifier(*tag); });
        // The file has lost the tag, so this is a success, but the list is unchanged and no signal
        // is sent.
        if (it == m_tags.end()) return true;
        m_tags.erase(it);
    }
    emit tagsChanged();
    return true;
}

// A linear search by ping number; null when the ping has no tag. The returned pointer keeps the
// tag alive after the lock is released.
TAG_INFO RecordedSession::TagAtPing(std::int64_t ping)
{
    std::lock_guard<std::mutex> lock(m_tagsMutex);
    for (const TAG_INFO& t : m_tags)
        if (t->GetPingNumber() == ping) return t;
    return nullptr;
}

// Returns a copy of the set, so callers can iterate without the lock; the tags themselves are
// shared.
TagInfoSet RecordedSession::GetAllTags()
{
    std::lock_guard<std::mutex> lock(m_tagsMutex);
    return m_tags;
}

ZELK_PING_TIME RecordedSession::GetCurrentPingTime()
{
    // Throws std::logic_error when the current frame has no ping.
    const std::uint32_t key = AbsalouteFrame2UniquePing(GetCurrentFramenumber());
    return {m_currentPingTime.load(), key & kPingMask};
}

// The map orders by ping number, then by head: the key of a ping number with head bits 0 is the
// smallest of that number, with all head bits set the largest.
int RecordedSession::FindNextAbsoluteFrameUp(unsigned pingNumber) const
{
    // Finds the given ping or the next higher one, at its lowest head: with pings 5 and 8, asking
    // for 6 gives the frame of 8, and 9 gives -1.
    const auto it = m_pingMap.lower_bound(pingNumber & kPingMask);
    return it == m_pingMap.end() ? -1 : it->second;
}

int RecordedSession::FindNextAbsoluteFrameDown(unsigned pingNumber) const
{
    // Searches past all heads of the number and steps back one entry, so the ping itself is
    // included: with pings 5 and 8, asking for 6 gives 5. At the beginning there is nothing to
    // step back to, hence -1.
    const auto it = m_pingMap.upper_bound((pingNumber & kPingMask) | ~kPingMask);
    return it == m_pingMap.begin() ? -1 : std::prev(it)->second;
}

int RecordedSession::UniquePing2AbsoluteFrame(std::uint32_t pingKey) const
{
    const auto it = m_pingMap.find(pingKey);
    // The ordering compares ping number and head bits, so find() matches the exact key.
    if (it == m_pingMap.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

int RecordedSession::Time2AbsoluteFrame(double time) const
{
    // Picks the first frame at or after the time and the last frame beyond the end: with times
    // 10.0 and 10.5, 10.2 gives the second. An empty map gives 0.
    if (m_timeMap.empty()) return 0;
    const auto it = m_timeMap.lower_bound(time);
    return it == m_timeMap.end() ? std::prev(it)->second : it->second;
}

std::uint32_t RecordedSession::AbsalouteFrame2UniquePing(int frame) const
{
    const auto it = m_framePingMap.find(frame);
    if (it == m_framePingMap.end()) throw std::logic_error("frameNumber does not exist");
    return it->second;
}

void RecordedSession::GetStartAndStopPingNumbers(int& first, int& last) const
{
    // Both stay -1 when no file is open or no pings are indexed.
    first = last = -1;
    if (!m_file->IsOpen() || m_pingMap.empty()) return;
    first = int(m_pingMap.begin()->first & kPingMask);
    last = int(m_pingMap.rbegin()->first & kPingMask);
}

bool RecordedSession::HasPrivilege(int head)
{
    // Head 1 is looked up on the secondary side, any other value on the primary one.
    return m_file->IsOpen() && m_file->GetSegmentCount(head == 1) > 0;
}

#include "moc_RecordedSession.cpp"
