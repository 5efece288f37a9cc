#pragma once
// The data machine of an opened recording: a thread of its own with the playback graph on it,
// a recorded session that answers frame, ping, time and tag questions, and the playback source
// that times the frames into the graph. Commands are posted to the machine thread (of a burst of
// one command only the newest runs); queries run there while the caller waits.

#include "machines/DataMachine.h"
#include "machines/IRecordsControls.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class PlaybackBuilder;
class PlaybackStateManager;
class RecordedImageProducer;
class RecordedSession;

class RecordedDataMachine : public DataMachine, public IRecordsControls {
    Q_OBJECT
public:
    // Starts the machine thread, which builds the playback graph before it runs any posted call.
    RecordedDataMachine();
    ~RecordedDataMachine() override;

    // From another thread: tears the graph down on the machine thread, stores the system state
    // and ends the thread. On the machine thread it does nothing.
    void Cleanup() override;
    // With a session: 1 scan-indexed, 0 bathy-indexed; otherwise the sonar description's kind.
    int GetModelKind() override;
    Builder* GetBuilder() override;
    bool _Initialized() override { return true; }

    // None before a recording is open; the session that the producer plays.
    RecordedSession* GetRecordedSession() const { return m_session.get(); }
    PlaybackStateManager* GetPlaybackStateManager() const;
    RecordedImageProducer* GetProducer() const { return m_producer; }

    // Recording
    bool OpenRecording(const QString& folderPath) override;
    bool HasPrivilege(uint32_t id);

    // Direct: a copy of the session's tags, taken under its lock on the caller's thread.
    TagInfoSet GetAllTags() override;

    // Runs work on the machine thread while the caller waits; at once on the machine thread, and
    // not at all once the thread has ended. A failure of work is logged, not passed on.
    void _RunOnMachineThread(const char* fullName, std::function<void()>& work) const;

signals:
    void tagsChanged();

protected:
    // Builds the playback graph, on the machine thread before it runs any posted call.
    void OnThreadStarted() override;

public slots:
    void SetPrivilege(uint32_t id);
    void SetMedianFilterMaskSize(int pixels) override;
    void StopLearning(bool stop) override;
    void SetPitchStabilization(bool compensate) override;
    void SetStreamingMode(StreamingMode sm) override;
    void StartPlayback() override;
    void StopPlayback() override;
    void RefreshCurrentImage() override;
    void SeekToFramenumber(int index) override;
    void SetPlayBackSpeed(double playBackSpeed) override;
    void SetRepeatPlay(bool repeatOn) override;
    std::string GetRecordingId() const override;
    QString CurrentFolderPath() const override;
    unsigned GetNumberOfFrames() const override;
    int GetCurrentFramenumber() const override;
    int FindNextAbsoluteFrameUp(unsigned pingNumber) const override;
    int FindNextAbsoluteFrameDown(unsigned pingNumber) const override;
    int UniquePing2AbsoluteFrame(std::uint32_t pingNumber) const override;
    int Time2AbsoluteFrame(double time) const override;
    // The plain ping number, without the head index of the ping key.
    std::uint32_t AbsalouteFrame2UniquePing(int frameNumber) const override;
    void GetStartAndStopPingNumbers(int& rStart, int& rStop) const override;
    bool DeleteTag(TAG_INFO tag) override;
    bool DeleteTagFromFile(TAG_INFO tag) override;
    void TagScan(TAG_INFO tag) override;
    void ModifyTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    void SetNoiseThreshold(double threshold) override;
    void SetOrientationAngleOverride(float value) override;

private slots:
    void _OnPlaybackFinished();
    void _OnPlayBackError(QString msg);
    void _StopMachine();
    void _Cleanup();
    void _OnSetupChangedFromSession(std::shared_ptr<ISonarSetup> setup);

private:
    Q_INVOKABLE void _ExecuteCommandX(void* func, QString callerFunction);

    // The base's command gate under the short name: false from another thread (the call is posted)
    // and for an older call of a burst; true on the machine thread for the newest.
    bool _QueueToMachineThread(const char* fullName, QGenericArgument a0 = QGenericArgument(),
                               QGenericArgument a1 = QGenericArgument());
    // Runs a command body; a failure is logged and reported with Error.
    void _ExecuteCommand(const std::function<void()>& body, const char* fullName);
    template <class R, class F>
    R _Query(const char* fullName, R preset, F work) const;

    void _AttachSession(std::unique_ptr<RecordedSession> session);
    // The producer and the session, or std::logic_error.
    RecordedImageProducer& _Producer() const;
    RecordedSession& _Session() const;

    std::unique_ptr<PlaybackBuilder> m_builder;
    std::unique_ptr<RecordedSession> m_session;
    RecordedImageProducer* m_producer = nullptr;
};
