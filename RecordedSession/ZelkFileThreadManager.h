#pragma once
// Owns the current recording writer and the background writers of delayed-heave recording:
// when delayed heave (Applanix group 111) reached the manager during a recording, an
// ordinary stop keeps the file open; the writer moves to the background, receives only
// heave records (and log lines) for the background lifetime, and is then closed.
// Lives on the recorder's thread; its timers fire there.

#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/TagInfo.h"
#include "model/ZELKPacket.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class ISonarSetup;
class ZelkFileThread;

class ZelkFileThreadManager : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultBackgroundLifetime{150000};

    explicit ZelkFileThreadManager(QObject* parent = nullptr,
                                   std::chrono::milliseconds backgroundLifetime = kDefaultBackgroundLifetime,
                                   std::chrono::milliseconds pollInterval = std::chrono::milliseconds(5));
    ~ZelkFileThreadManager() override;

    // Any thread; an empty pointer is ignored.
    void AddPacket(const std::shared_ptr<ZELKPacket>& packet);
    void StartRecording(const std::string& path, const std::vector<std::shared_ptr<ISonarSetup>>& setups,
                        const RecordingInfo& info);
    void BeginRecording();
    void StopRecording();
    void StopAllRecordings();
    // Ends every writer thread and closes its file.
    void StopAll();
    // Seconds; any thread.
    double GetRecordingTimeRemaining();
    void TagScan(TAG_INFO tag);
    // Updates the tag in the file that holds it: the current recording's, else a background
    // writer's (a recording stopped while its duration tag ran). False when none holds it.
    bool ModifyTag(const TAG_INFO& tag);
    ZELK_PING_TIME GetCurrentPingTime();

    ZelkFileThread* GetCurrentWriter() const { return m_current.get(); }
    // True when the current writer's loop ended on a failed write; any thread.
    bool HasCurrentRecordingFailed();
    std::size_t GetBackgroundCount() const { return m_background.size(); }

signals:
    void RecordingError(QString error);
    void BackgroundRecordingStopped(QString filename);

public slots:
    void _StopOldestRecording();

private:
    std::unique_ptr<ZelkFileThread> _NewWriter();

    std::unique_ptr<ZelkFileThread> m_current;
    std::deque<std::unique_ptr<ZelkFileThread>> m_background;
    // Guards the swap of the current writer against AddPacket on other threads.
    std::mutex m_backgroundMutex;
    std::atomic<bool> m_delayedHeaveSeen{false};
    QTimer* m_remainingTimer;
    // Steady-clock nanoseconds at which the remaining-time timer ends; 0 while it does not
    // run. Written on the manager's thread, read from any.
    std::atomic<std::int64_t> m_remainingDeadline{0};
    std::chrono::milliseconds m_lifetime;
    std::chrono::milliseconds m_poll;
};
