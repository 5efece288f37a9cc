#pragma once
// Exports a ping range of a played-back recording to a 7k record file: one recording frame per
// event-loop turn through a private export graph, each record preceded by the recording's
// navigation up to its time, merged in time order. It reads a session of its own (the folder and
// head of the playback), so the playback goes on meanwhile and its state is never written; the
// crop flag of an export stays in the exporter. Lives on the GUI thread.
// Log category "S7kExporter".

#include "Engine/StateManager.h"
#include "RecordedSession/SessionFiles.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class ISonarSetup;
class RecordedDataMachine;
class RecordedSession;
class S7kExportBuilder;
class SonarInfo;
class ZELKPacket;

// Seconds since 1970, the clock of the record time stamps and of the navigation records.
using ZELK_TIME_POINT = double;

struct SoftwareVersion {
    std::string revision;
    int32_t patch = 0;
    int32_t minor = 0;
    int32_t major = 0;
};

// Key=value lines (each ended by a line feed, the last one may lack it) into the value map.
SonarInfo ParseSonarInfoText(const std::string& text);
// "name=major.minor.patch text (revision)"; all 0 with an empty revision when a mark is missing
// or a number does not convert (the latter logged).
SoftwareVersion ParseSoftwareVersion(const std::string& text);

class S7kExporter : public QObject {
    Q_OBJECT
public:
    // The machine must not be null and must have its recording open; its folder and head are read
    // once on the machine thread. Without them every export ends with ExportError.
    explicit S7kExporter(std::shared_ptr<RecordedDataMachine> machine, QObject* parent = nullptr);
    ~S7kExporter() override;

    // Announces the recording's ping range and default file.
    void Initialize();
    // "<session folder>/<session name>_export<n>.s7k" with the smallest n for which neither that
    // file nor the files of a head pair exist; empty when the machine is gone.
    QString DefaultFilePath();
    static QString DefaultExportPath(const QString& sessionFolder);

signals:
    void StartPingNumber(uint32_t start);
    void StopPingNumber(uint32_t stop);
    void ExportStatus(bool exporting);
    void UpdateProgress(int i);
    void S7KFile(QString file);
    void FollowBDA(bool followBDA);
    void ExportError(QString message);
    void Done();

public:
    // The exporter's own session (null when the recording could not be opened).
    RecordedSession* GetSession() const { return m_session.get(); }
    bool IsExporting() const { return m_exporting; }
    // What the closing message of the last export adds (the pings without attitude); empty when nothing.
    QString GetClosingNote() const { return m_note; }

public slots:
    // Prepares the graph and the file and queues the first step; returns at once.
    void StartExport(QString file, int firstPing, int lastPing, bool followBDA);
    // The running export stops at its next step.
    void CancelExport();

private slots:
    void _ExportScan(int firstFrame, int currentFrame, int lastFrame);
    void _ExportINSData(ZELK_TIME_POINT stop, const std::shared_ptr<RecordedDataMachine>& dm);
    void _ReadSortedINSData(ZELK_TIME_POINT stop, const std::shared_ptr<RecordedDataMachine>& dm);
    void _OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);

private:
    // Closes the file and reports the failure: ExportError, ExportStatus(false).
    void _Fail(const QString& message);
    // False for a ping of that kind already written or older than the last one written.
    bool _IsNewPing(int kind, int pingNumber, int band);
    // The export goes to a file beside the target; it replaces the target (each part of it)
    // only when the export succeeded, and goes away otherwise.
    bool _CommitOutput(QString& error);
    void _DiscardOutput();

    std::unique_ptr<RecordedSession> m_session;
    std::unique_ptr<S7kExportBuilder> builder;
    std::weak_ptr<RecordedDataMachine> dataMachine;
    std::atomic<bool> cancelRequested{false};
    int32_t savedFrame = 0;
    ZELK_TIME_POINT lastInsTime = 0.0;
    std::multimap<ZELK_TIME_POINT, std::shared_ptr<ZELKPacket>> insQueue;
    // Per record kind (bathymetry, water column, snippets, side scan): the last ping written as
    // ping number * 4 + band; -1 none yet.
    int64_t m_lastPing[4] = {-1, -1, -1, -1};
    bool m_exporting = false;
    bool m_crop = false;  // limit_7042 of the running export
    std::string m_target;  // the file the user chose
    std::string m_partial; // what is written meanwhile
    SessionFiles m_sessionFiles;  // the recording's own files, read at each start
    QString m_openProblem;  // why there is no session, told at each start
    QString m_note;
    // The first failed write of the running export (file and cause), set by the export node.
    std::mutex m_writeFailureLock;
    QString m_writeFailure;
    QString _WriteFailure();
};
