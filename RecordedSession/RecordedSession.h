#pragma once
// A recorded-session folder opened for reading: "SessionInfo.ini", run folder "0" with
// "sonarFile.zqm", and side files (7k, positions) beside them. Builds the indexes that number
// the recording's frames and answers frame, ping, time and tag questions. The recording file
// is held open read-only; a tag change reopens it for writing for the change only.
//
// Frames are the bathymetry records of the played head (bathy-indexed), or its water-column
// scans when the file holds no bathymetry of that head (scan-indexed).

#include "Engine/StateManager.h"
#include "RecordedSession/IZelkFile.h"
#include "RecordedSession/RecordingInterfaces.h"
#include "RecordedSession/RecordingReader.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class HeldPath;
class ISonarSetup;

class RecordedSession : public QObject, public TagFile, public Recording, public OrientationOverrideConfig,
                         public RecordingReader {
    Q_OBJECT

public:
    RecordedSession();
    // Indexes the folder at once (the form used over a new session folder).
    explicit RecordedSession(const QString& folderPath);
    ~RecordedSession() override;

    // TagFile
    void TagScan(TAG_INFO tag) override;
    // Throws std::runtime_error("Failed to modify tag") when the file refuses.
    void ModifyTag(TAG_INFO tag) override;
    bool DeleteTag(TAG_INFO tag) override { return DeleteTagFromFile(std::move(tag)); }
    bool DeleteTagFromFile(TAG_INFO tag) override;
    // The listed tag of that ping, or null.
    TAG_INFO TagAtPing(std::int64_t ping);
    ZELK_PING_TIME GetCurrentPingTime() override;
    // A copy, taken under the tag lock; any thread.
    TagInfoSet GetAllTags() override;

    // Recording
    bool OpenRecording(const QString& folderPath) override;
    std::string GetRecordingId() const override { return m_recordingId.toStdString(); }
    // The folder the open recording file lies in now (followed through a rename or move of the
    // session folder); the path it was opened by while that still names it, or no file is open.
    QString CurrentFolderPath() const override;
    unsigned GetNumberOfFrames() const override { return m_frameCount; }
    int GetCurrentFramenumber() const override { return m_frameInRun + m_runFrameOffset; }
    // The first frame whose ping number is at or above / at or below the given one; -1 when
    // there is none.
    int FindNextAbsoluteFrameUp(unsigned pingNumber) const override;
    int FindNextAbsoluteFrameDown(unsigned pingNumber) const override;
    // std::out_of_range "invalid map<K, T> key" for an unknown key.
    int UniquePing2AbsoluteFrame(std::uint32_t pingKey) const override;
    int Time2AbsoluteFrame(double time) const override;
    // std::logic_error "frameNumber does not exist" for an unknown frame.
    std::uint32_t AbsalouteFrame2UniquePing(int frame) const override;
    void GetStartAndStopPingNumbers(int& first, int& last) const override;

    // OrientationOverrideConfig
    // Degrees, applied as the tilt angle of every setup handed out; announces the setup.
    void SetOrientationAngleOverride(float angle) override;
    float GetOrientationAngleOverride() const { return m_orientationOverride; }

    // RecordingReader
    void SetCurrentFrame(int frame) override;
    std::shared_ptr<ISonarSetup> GetSonarSetup() override;
    SystemComponentsInfo& ReadSystemComponentsInfo(SystemComponentsInfo& info) override;

    // Playback reading, all with the played head. The cursor-driven getters follow the
    // segments (announcing each new setup) and emit endOfStream when the cursor leaves them.
    // Bathy-indexed sessions move the cursor with GetNextBathy; GetNextScan then hands out
    // the frame's scan (one recorded up to 7 pings later) or an empty ping.
    std::unique_ptr<BathyPoints> GetNextBathy(bool advance);
    std::unique_ptr<SonarScan> GetNextScan(bool advance);
    // By absolute frame; a frame outside every segment throws std::runtime_error
    // "No zelk file exists for absolute frame N". Bathy-indexed lookups pass on the
    // std::logic_error of AbsalouteFrame2UniquePing.
    std::unique_ptr<BathyPoints> GetBathyAtAbsoluteFrame(unsigned frame);
    std::unique_ptr<SonarScan> GetScanAtAbsoluteFrame(unsigned frame);
    // Only a scan recorded for exactly the frame's ping: never an empty ping.
    std::unique_ptr<SonarScan> GetRecordedScanAtAbsoluteFrame(unsigned frame);
    std::unique_ptr<SnippetScan> GetSnippetAtAbsoluteFrame(unsigned frame);
    std::unique_ptr<SideScan> GetSideScanAtAbsoluteFrame(unsigned frame);
    // At most the last 10 seconds before `to`.
    std::vector<std::shared_ptr<IPosData>> ReadPositionData(double from, double to);
    std::vector<std::shared_ptr<IZelkFile::PrimaryGNSS_Status>> ReadGNSSStatus(double from, double to);
    std::vector<std::shared_ptr<IZelkFile::ApplanixGroup10>> ReadGeneralStatus(double from, double to);
    std::vector<std::shared_ptr<IZelkFile::NavigationAccuracy>> ReadNavigationAccuracy(double from, double to);
    double GetNavigationStartTime();
    double GetNavigationEndTime();
    // The recording file's sound velocity profile; none when it holds none.
    std::unique_ptr<ZqmFile::SoundVelocityProfile> ReadSoundVelocityProfile();
    // The position in the segment list of the segment that encloses the frame; -1: none.
    int SegmentOfFrame(int frame) const;

    // Rebuilds the indexes from the run folders; returns the number of frames.
    unsigned refresh();
    bool HasPrivilege(int head);
    void SetPrivilege(int head) { m_privilege = head; }
    int GetPrivilege() const { return m_privilege; }
    bool IsScanIndexed() const { return m_scanIndexed; }
    const std::vector<SegmentInfo>& GetSegments() const { return m_segments; }
    QStringList GetRuns() const { return m_runs; }
    // The record index of the frame within its run file; std::out_of_range when unknown.
    int FrameToRecordIndex(int frame) const { return m_frameMap.at(frame); }
    const PingMap& GetScanPingMap() const { return m_scanPingMap; }
    const PingMap& GetSnippetPingMap() const { return m_snippetPingMap; }
    const PingMap& GetSideScanPingMap() const { return m_sideScanPingMap; }

signals:
    void endOfStream();
    void SonarSetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);
    void tagsChanged();

protected:
    // Opens run k's "sonarFile.zqm" read-only; false when the run or file is missing or
    // does not open.
    bool _OpenRun(int run);
    // Reopens the open file for writing, runs the change, and reopens it read-only.
    template <class F>
    auto _WithWritableFile(F change) -> decltype(change());
    // "<what> was not saved to <file>: <cause>".
    std::string _WriteFailure(const char* what) const;
    std::string _OpenFileNow() const;
    void _ApplyPrivilegeRule(IZelkFile& file);
    // The setup of the segment under the cursor, or the run's "sonarSettings.ini" when the
    // file holds no segment of the played head.
    std::shared_ptr<ISonarSetup> _ReadCurrentSetup();
    // Moves to segment s (within the open file, or into the next run); false at the end.
    bool _ChangeSegment(int s);
    // Moves the cursor to a frame of another segment; false when no segment holds it.
    bool _CheckFrame(int frame);
    bool _IsSecondary() const { return m_privilege == 1; }
    std::unique_ptr<BathyPoints> _ReadBathy(int index);
    std::unique_ptr<SonarScan> _ReadScan(int index);
    void _CompleteScan(SonarScan& scan);
    std::unique_ptr<SonarScan> _MakeEmptyPing(std::uint32_t pingKey);

    QString m_folderPath;
    QString m_recordingId;
    unsigned m_frameCount = 0;
    int m_segmentIndex = -1;
    int m_runIndex = 0;
    int m_frameInRun = 0;
    int m_runFrameOffset = 0;
    std::shared_ptr<ISonarSetup> m_currentSetup;
    std::unique_ptr<IZelkFile> m_file;
    QString m_openFilePath;
    std::unique_ptr<HeldPath> m_heldFile;  // the open run file, to find it after a move
    BathyPingMap m_pingMap;
    PingMap m_scanPingMap;
    PingMap m_snippetPingMap;
    PingMap m_sideScanPingMap;
    std::map<int, int> m_frameMap;
    // Frame to ping key: the inverse of m_pingMap, rebuilt with it.
    std::map<int, std::uint32_t> m_framePingMap;
    TimeMap m_timeMap;
    // Guards m_tags: players and the tag GUI read it from other threads.
    mutable std::mutex m_tagsMutex;
    TagInfoSet m_tags;
    std::vector<SegmentInfo> m_segments;
    QStringList m_runs;
    // Per run: the position in the segment list of its first segment.
    std::vector<int> m_runFirstSegment;
    std::atomic<double> m_currentPingTime{0.0};
    std::atomic<float> m_orientationOverride;
    bool m_scanIndexed = false;
    int m_privilege = 0;
};
