#pragma once
// The hub of the remote services, on its own thread "WebServiceThread": owns the WebSocket control
// and status services, the grid database writer and the bucket reader; turns control requests into
// calls on the first live bathymetric sub-facade and the rotator, feeds the status service, lends
// the boat-position, gridding and nadir-depth branches to the data machines and runs
// design-template jobs.
//
// Sub-facades are reached only through their read-only entries: every facade call is posted to
// the GUI thread (the facade's own), and nothing here waits for the GUI thread. The web service is
// created and destroyed on the GUI thread.

#include "remote/BranchProviderBase.h"
#include "remote/branches/DesignTemplateReader.h"
#include "remote/nodes/GridGenerator.h"

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"
#include "facade/api/VeduruHints.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BucketPositionReader;
class IRotator;
class NmeaGGA;
class PostgresWriter;
class QWebSocket;
class ZELKControlService;
class ZELKStatusService;

namespace zelk_gui_facade {
class LiveVeduruEntries;
}

// A whole sound-velocity-profile file.
struct SvpFile {
    static constexpr uint64_t kMaxBytes = 64ull * 1024 * 1024;

    // Throws std::runtime_error "The SVP file doesn't exist: <path>" or "The .svp file is too big:
    // <path>" (kMaxBytes or more), or a filesystem error.
    explicit SvpFile(const std::string& path);

    int kind = 1;
    uint32_t size = 0;
    std::string bytes;
};

// "bathy" 0, "sidescan" 1, "snippet" 2, any other name 3.
int PacketTypeFromName(const std::string& name);

class WebService : public QObject, public BranchProviderBase {
    Q_OBJECT
public:
    struct Timing {
        int noticeDelayMs = 1000;  // before the bucket port's notice is shown
    };

    // Neither is owned; both outlive the web service.
    WebService(const zelk_gui_facade::LiveVeduruEntries& bathyEntries, IRotator* rotator);
    WebService(const zelk_gui_facade::LiveVeduruEntries& bathyEntries, IRotator* rotator, const Timing& timing);
    ~WebService() override;

    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override;
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) override;
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override;

public slots:
    void OnBathyChanged(zelk_gui_facade::BathyHint hint);
    void OnTxChanged(zelk_gui_facade::TXHint hint);

private slots:
    void _OnStartRecordingRequest(GridGeneratorParams params, quint64 request);
    void _OnStopRecordingRequest();
    void _OnProcessSonarDataRequest(std::map<std::string, bool> selection);
    void _OnDesignTemplateRequest(std::string filename, std::string database, std::vector<double> binSizes,
                                  QPointer<QWebSocket> sender);

private:
    // The state of a design-template job, copied from step to step.
    struct DesignTemplateJob {
        std::shared_ptr<DesignTemplateReader> reader;
        std::vector<int> lineIds;
        int lineId = -1;
        std::vector<double> binSizes;
        int index = 0;
        std::string database;
        QPointer<QWebSocket> sender;
    };
    // What the writer's callbacks hold of the web service: they run only while it exists (the
    // destructor clears the pointer, waiting for a step that is running).
    struct Lifeline {
        std::recursive_mutex mutex;
        WebService* service = nullptr;
    };

    void _OnStartScanningRequest(Rotator::ScanningParams params, Rotator::Callback onScanStarted,
                                 Rotator::Callback onScanFinished);
    void _OnThreadStarted();
    void _SendSystemStatus(bool force);
    void _SendVexaStatus(bool force);
    // The full status for a new status client: system, Vexa, rotator, in this order.
    void _SendFullStatus();
    // The requester alone is answered, with why.
    void _OnRecordingRefused(GridGeneratorParams params, quint64 request, const QString& why);
    void _ApplyMotionGate(bool process);
    void _OnBucketSentence(const NmeaGGA& gga);

    void _CreateDesignTemplateGridLine(DesignTemplateJob job, int index);
    void _ProcessDesignTemplateChunk(DesignTemplateJob job, int lineId);
    void _OnDesignTemplateChunkWritten(DesignTemplateJob job, int progress, bool lastChunk);
    void _OnDesignTemplateChunkFailed(int progress, double binSize, QPointer<QWebSocket> sender,
                                      const std::string& error);
    void _FinishDesignTemplate(const std::vector<int>& lineIds, const std::string& database,
                               QPointer<QWebSocket> sender);
    void _OnReferenceGridLinesFailed(QPointer<QWebSocket> sender, const std::string& error);
    // From inside a catch block: the control service classifies the exception being handled.
    void _ReportDesignTemplateError(const std::exception& error, QPointer<QWebSocket> sender);
    void _SendProgress(int percent);
    // Runs f with the web service if it still exists; from any thread.
    static void _WithService(const std::shared_ptr<Lifeline>& life, const std::function<void(WebService*)>& f);

    const zelk_gui_facade::LiveVeduruEntries& m_bathyEntries;
    QThread m_thread;
    QPointer<ZELKStatusService> m_statusService;
    QPointer<ZELKControlService> m_controlService;
    std::unique_ptr<PostgresWriter> m_writer;
    IRotator* m_rotator;
    std::vector<std::function<void()>> m_rotatorSubscriptions;
    std::unique_ptr<BucketPositionReader> m_bucketReader;
    Timing m_timing;
    std::shared_ptr<Lifeline> m_life;
    int m_failureListener = 0;
};
