#pragma once
// The processing node that records a live sonar into a recorded-session folder. A leaf beside
// the trunk: data and navigation packets go to the writer-thread manager and are not
// forwarded; sonar setups are stored as new segments while recording and passed on.
// Operations run on the owning data machine's thread; packet handlers on the delivering one.

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/TagInfo.h"
#include "RecordedSession/ZelkFileThreadManager.h"
#include "model/NodePackets.h"
#include "model/ProcessPacketNodeBase.h"
#include "services/SessionInfo.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class ISonarSetup;

class ImageRecorder : public QObject, public ProcessPacketNodeNoChange, public ITagRecorder {
    Q_OBJECT

public:
    explicit ImageRecorder(QObject* parent = nullptr,
                           std::chrono::milliseconds backgroundLifetime = ZelkFileThreadManager::kDefaultBackgroundLifetime,
                           std::chrono::milliseconds pollInterval = std::chrono::milliseconds(5));
    ~ImageRecorder() override;

    // Starts a recording of the heads (at most two setups) into the session the information
    // names. A second start while recording is ignored. Failures are logged and thrown.
    void StartRecording(const std::vector<std::shared_ptr<ISonarSetup>>& setups, RecordingInfo info);
    void StopRecording(bool forcibly);
    void UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> info);
    double GetRecordingTimeRemaining();
    void SetSonarName(const QString& name) { m_hostName = name; }
    void Shutdown();

    bool IsRecording() const { return m_recording; }
    int GetRunNumber() const { return m_runNumber; }
    QString GetSessionFolderPath() const { return m_sessionFolderPath; }
    QString GetRunFolderPath() const { return m_runFolderPath; }
    std::shared_ptr<RecordedSession> GetCurrentSession() const { return m_session; }
    ZelkFileThreadManager* GetManager() const { return m_manager; }

    // ITagRecorder
    // Throws std::runtime_error when the ping already has a tag of another identifier.
    void TagScan(TAG_INFO tag) override;
    // Updates a tag written into this recorder's files (a duration tag's end); throws
    // std::runtime_error when no open file holds it.
    void ModifyTag(TAG_INFO tag) override;
    // Not offered by the recorder: std::logic_error "Not Implemented".
    bool DeleteTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    TagInfoSet GetAllTags() override;

    // The Applanix description added to the system components information at a start.
    static std::string DescribeApplanixInfo(const ApplanixDataDefinitions::ApplanixInfo& info);

signals:
    void RecordingStarted(std::shared_ptr<RecordedSession> session, QString host);
    void RecordingStopped(std::shared_ptr<RecordedSession> session, QString host);
    void SessionInfoChanged(std::shared_ptr<SessionInfo> pSessionInfo);
    // A writer failed (for example a full disk); a failure of the current recording also
    // stops it (IsRecording false, RecordingStopped). Emitted on the recorder's thread.
    void RecordingError(QString error);

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessBathy(const BATHY_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessPosData(const POSDATA_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessGNSS(const GNSS_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessGeneralStatus(const GENERAL_STATUS_PACKET& packet) override { m_manager->AddPacket(packet); }
    void _ProcessApplanixInfo(const APPLANIX_INFO_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;

private:
    void _OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setup);
    void _OnWriterError(const QString& error, bool stopped);
    void _SaveSonarSetup(const std::shared_ptr<ISonarSetup>& setup);
    void _SaveSessionInfo(const SessionInfo& info);
    APPLANIX_INFO_PACKET _LastApplanixInfo() const;

    std::atomic<bool> m_recording{false};
    std::atomic<int> m_runNumber{0};
    QString m_sessionFolderPath;
    QString m_runFolderPath;
    ZelkFileThreadManager* m_manager;
    QString m_hostName;
    std::shared_ptr<RecordedSession> m_session;
    std::shared_ptr<SessionInfo> m_sessionInfo;
    mutable std::mutex m_applanixMutex;
    // The tags written into the current recording.
    TagInfoSet m_tags;
    mutable std::mutex m_tagsMutex;
    APPLANIX_INFO_PACKET m_lastApplanixInfo;
};

Q_DECLARE_METATYPE(std::shared_ptr<RecordedSession>)
