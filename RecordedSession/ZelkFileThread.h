#pragma once
// A writer thread owning one open recording file. Packets handed in while it records are
// cloned into a queue and written in batches on the thread, each time its poll interval ends;
// the thread also keeps the segment records (one stretch of pings per head and sonar setup)
// and copies the program log into the file's log stream while recording. A failed write closes the file, ends the thread and
// is reported through RecordingError.

#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/RecordingRecords.h"
#include "RecordedSession/TagInfo.h"
#include "model/ZELKPacket.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ISonarSetup;
class SonarSetup;
class ZelkFile_V7;
class LogfileReadupAppender;

class ZelkFileThread : public QThread {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultPollInterval{5};
    // Queued packets that wake the loop before its poll interval ends.
    static constexpr size_t kWakeQueueLength = 64;
    // Makes the recording file of each start (a plain ZelkFile_V7 unless replaced).
    using FileFactory = std::function<std::unique_ptr<ZelkFile_V7>()>;

    explicit ZelkFileThread(QObject* parent = nullptr, std::chrono::milliseconds pollInterval = kDefaultPollInterval);
    ~ZelkFileThread() override;

    // Any thread.
    void AddPacket(const std::shared_ptr<ZELKPacket>& packet);
    // Creates the file (the null device: no file, packets are dropped) and writes the header
    // streams and the setups. Throws std::runtime_error "Only two heads supported in zqm file"
    // for more than two setups, or the file's creation error.
    void StartRecording(const std::string& path, const std::vector<std::shared_ptr<ISonarSetup>>& setups,
                        const RecordingInfo& info);
    void BeginRecording();
    // Writes what is queued, closes the segments and the file.
    void StopRecording();
    // Closes the open segment of the head (0 primary, 1 secondary) at the newest data handed in.
    void _RegisterSonarDataEnd(int head);
    void TagScan(TAG_INFO tag);
    // Rewrites the tag of the same identifier in the open file; false without an open file or
    // such a tag. Throws std::runtime_error when the file refuses the write.
    bool ModifyTag(const TAG_INFO& tag);
    ZELK_PING_TIME GetCurrentPingTime() const { return {m_lastPrimaryTime.load(), m_lastPrimaryPing.load()}; }
    QString GetFileName() const;

    void SetFileFactory(FileFactory factory) { m_fileFactory = std::move(factory); }

    bool IsRecording() const { return m_recording; }
    // True once a write has failed and ended the loop; cleared by the next start.
    bool HasFailed() const { return m_failed; }
    bool IsRunningFlagSet() const { return m_running; }
    // Ends the loop once its queue is empty.
    void ClearRunningFlag();
    // Closes the file under the file mutex (after the thread has ended).
    void CloseFile();
    // Blocks until everything queued before the call is written (or the loop has ended).
    void WaitUntilWritten();

signals:
    void RecordingError(QString error);

protected:
    void run() override;

private:
    void _WriteBatch(std::deque<std::shared_ptr<ZELKPacket>>& batch);
    void _WritePacket(const ZELKPacket& packet);
    void _CheckStartSegment(double timeStamp, int head);
    void _StartNewSegment(int head);
    void _RegisterSonarDataEndLocked(int head);
    void _CloseFileLocked();
    void _RemovePinglessRecording() const;
    void _RemoveAppender();
    void _LogSegment(int head, int count) const;
    double _LastTime(int head) const { return head == 1 ? m_lastSecondaryTime.load() : m_lastPrimaryTime.load(); }

    std::deque<std::shared_ptr<ZELKPacket>> m_queue;
    std::unique_ptr<ZelkFile_V7> m_file;
    QString m_fileName;
    mutable std::mutex m_queueMutex;
    mutable std::mutex m_fileMutex;
    std::condition_variable m_queueChanged;
    std::condition_variable m_written;
    bool m_batchInProgress = false;
    // Set by a stop while it writes the rest itself: the loop takes no batch meanwhile.
    bool m_holdBatches = false;
    std::atomic<std::uint64_t> m_lastPrimaryPing{0};
    std::atomic<double> m_lastPrimaryTime{0.0};
    std::atomic<double> m_lastSecondaryTime{0.0};
    SegmentInfo m_segment[2];
    std::unique_ptr<SonarSetup> m_setup[2];
    std::atomic<bool> m_segmentPending[2];
    std::atomic<bool> m_recording{false};
    std::atomic<LogfileReadupAppender*> m_appender{nullptr};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_loopEnded{false};
    std::atomic<bool> m_failed{false};
    FileFactory m_fileFactory;
    std::chrono::milliseconds m_pollInterval;
};
