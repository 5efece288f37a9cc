/*
 * Connects remote clients, the rotator, the live sonar entries and the grid database, with a
 * dedicated thread for the client services. Requests come in as signals of the control service and
 * become posted calls on a live entry, rotator actions or database work. Status goes the other
 * way: a change or a new client leads to a report built from the facade state on the GUI thread.
 * Design templates run as a chain in which the writer's completion callback starts the next step,
 * so no loop waits for the database. Callbacks that can outlive the service reach it through a
 * shared lifeline or a QPointer, and the destructor depends on a fixed order of release.
 */
#include "remote/WebService.h"

#include "remote/BucketPositionReader.h"
#include "remote/PostgresWriter.h"
#include "remote/ZELKControlService.h"
#include "remote/ZELKStatusService.h"

#include "RecordedSession/RecordingInfo.h"
#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "facade/api/IBathy.h"
#include "facade/api/LiveVeduruEntries.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/UserNotice.h"
#include "machines/Branches.h"
#include "model/SoundVelocityProfile.h"
#include "model/ThreadName.h"
#include "navigation/NmeaGGA.h"
#include "remote/nodes/BoatPositionCollectorNode.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using zelk_gui_facade::IBathy;
using zelk_gui_facade::LiveVeduruEntry;
using zelk_gui_facade::TXVeduru;

namespace {

log4cpp::Category& WebServiceLog() { return log4cpp::Category::getInstance("WebService"); }

// Shows a notice on the GUI thread, after delayMs.
void PostNotice(const QString& title, const QString& text, int delayMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread to post to, so the notice is kept as a
    // log line instead.
    if (!app) {
        WebServiceLog().warn("%s: %s", title.toStdString().c_str(), text.toStdString().c_str());
        return;
    }
    zelk_gui_facade::UserNotice notice;
    notice.title = title;
    notice.text = text;
    // The call is queued even when the caller is already on the GUI thread, so a notice never
    // opens in the middle of the caller's own work.
    QMetaObject::invokeMethod(
        app,
        [notice, delayMs] {
            if (delayMs <= 0) {
                zelk_gui_facade::PostUserNotice(notice);
                return;
            }
            // The timer is started from inside the queued call and so belongs to the GUI thread,
            // whose event loop fires it. The calling thread may be blocked or have no event loop
            // of its own.
            QTimer::singleShot(delayMs, QCoreApplication::instance(),
                               [notice] { zelk_gui_facade::PostUserNotice(notice); });
        },
        Qt::QueuedConnection);
}

// Turns the facade state into the message for clients. A null bathy still gives a report: the
// link, streaming and recording fields keep their defaults and the start time is the present
// moment in UTC.
SystemStatusReport SystemReport(IBathy* bathy, bool force)
{
    SystemStatusReport report;
    report.force = force;
    if (!bathy) {
        report.startTime = QDateTime::currentDateTimeUtc();
        return report;
    }
    const zelk_gui_facade::BathyState state = bathy->GetBathyState();
    report.connected = state.allLinksConnected;
    // One running stream is enough: water column off, snippets on and sidescan off still counts as
    // streaming.
    report.streaming = state.waterColumnStreaming || state.snippetStreaming || state.sidescanStreaming;
    report.recording = state.recording;
    report.startTime = state.recordingStart;
    return report;
}

// Reads the transmitter state, so it has to run where the facade may be called. With a null tx
// only the force flag is set and the other fields keep their defaults.
VexaStatusReport VexaReport(TXVeduru* tx, bool force)
{
    VexaStatusReport report;
    report.force = force;
    if (!tx) return report;
    const zelk_gui_facade::TXState state = tx->GetTXState();
    report.isScanning = state.vexaActive;
    report.numberOfBeams = state.vexaBeamNumber;
    report.openingAngle = state.vexaOpeningAngle;
    report.direction = state.vexaDirection;
    return report;
}

// Runs f on the GUI thread with the entry's sub-facade parts (both null when there is no entry or
// the sub-facade is gone), while the web service exists.
void OnGuiThread(QPointer<WebService> self, const std::optional<LiveVeduruEntry>& entry,
                 std::function<void(IBathy*, TXVeduru*)> f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [self, entry, f = std::move(f)] {
            // Callers pass functions that capture a bare this, so f must not run once the service
            // is gone. The test is made at delivery, not when the call is posted.
            if (!self) return;
            // These strong references keep both parts alive until f returns. The function gets
            // plain pointers and must not store them.
            std::shared_ptr<IBathy> bathy;
            std::shared_ptr<TXVeduru> tx;
            if (entry) {
                bathy = entry->bathy.lock();
                tx = entry->tx.lock();
            }
            // Both parts or none: when only one of the two has expired the other is dropped too,
            // so f never sees half an entry.
            if (!bathy || !tx) {
                bathy.reset();
                tx.reset();
            }
            f(bathy.get(), tx.get());
        },
        Qt::QueuedConnection);
}

}  // namespace

// Loads the whole file into bytes or throws std::runtime_error with the path in the text, so a
// constructed object holds the complete content. An empty file is accepted and gives size 0.
SvpFile::SvpFile(const std::string& path)
{
    namespace fs = std::filesystem;
    if (!fs::exists(fs::path(path))) throw std::runtime_error("The SVP file doesn't exist: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("The SVP file cannot be opened: " + path);
    in.seekg(0, std::ios::end);
    // The position at the end of the file is its length, and tellg gives -1 on failure. That has
    // to be caught before the conversion to an unsigned type, where -1 would become a huge size.
    const std::streamoff end = in.tellg();
    if (end < 0) throw std::runtime_error("The SVP file cannot be read: " + path);
    // The comparison is made in 64 bits before the length is narrowed to 32, so a very large file
    // cannot wrap round to a small size. A file of exactly kMaxBytes is already refused.
    if (uint64_t(end) >= kMaxBytes) throw std::runtime_error("The .svp file is too big: " + path);
    size = uint32_t(end);
    bytes.resize(size);
    in.seekg(0, std::ios::beg);
    if (size > 0 && !in.read(&bytes[0], std::streamsize(size)))
        throw std::runtime_error("The SVP file cannot be read: " + path);
}

// Gives the key used in SonarDataPacketsToProcess. The match is exact and case-sensitive:
// "snippet" gives 2, while "Snippet", like other unknown names, falls through to 3.
int PacketTypeFromName(const std::string& name)
{
    if (name == "bathy") return 0;
    if (name == "sidescan") return 1;
    if (name == "snippet") return 2;
    return 3;
}

WebService::WebService(const zelk_gui_facade::LiveVeduruEntries& bathyEntries, IRotator* rotator)
    : WebService(bathyEntries, rotator, Timing())
{
}

// Runs on the creating thread and hands the object to its own thread at the end. The QObject
// parent is null because Qt refuses to move an object that has a parent.
WebService::WebService(const zelk_gui_facade::LiveVeduruEntries& bathyEntries, IRotator* rotator,
                       const Timing& timing)
    : QObject(nullptr),
      m_bathyEntries(bathyEntries),
      m_rotator(rotator),
      m_timing(timing),
      m_life(std::make_shared<Lifeline>())
{
    // Callbacks given to the writer and the failure listener hold the lifeline, not this. They may
    // fire during or after destruction and then find a null service.
    m_life->service = this;
    m_thread.setObjectName(QStringLiteral("WebServiceThread"));
    m_statusService = new ZELKStatusService(this);
    m_controlService = new ZELKControlService(rotator, this);
    m_writer = std::make_unique<PostgresWriter>();

    // Rotator callbacks run on the rotator's thread; the destructor removes them (waiting for one
    // that runs) before anything they use goes away.
    m_rotatorSubscriptions.push_back(m_rotator->AddStateCallback([this](const Rotator::State& state) {
        if (ZELKStatusService* status = m_statusService.data()) status->SendRotatorStatus(state);
    }));

    connect(m_controlService, &ZELKControlService::StartRecordingRequest, this, &WebService::_OnStartRecordingRequest);
    connect(m_controlService, &ZELKControlService::StopRecordingRequest, this, &WebService::_OnStopRecordingRequest);
    connect(m_controlService, &ZELKControlService::ProcessSonarDataProcessRequest, this,
            &WebService::_OnProcessSonarDataRequest);
    connect(m_controlService, &ZELKControlService::DesignTemplateRequest, this, &WebService::_OnDesignTemplateRequest);
    connect(m_controlService, &ZELKControlService::StartScanningRequest, this, &WebService::_OnStartScanningRequest);
    // A client that has just connected gets the full state at once and does not have to wait for
    // the next change.
    connect(m_statusService, &ZELKStatusService::NewConnection, this, [this] { _SendFullStatus(); });
    // A recording that failed is answered to the clients that asked for it, on this service's thread.
    const std::shared_ptr<Lifeline> life = m_life;
    // The listener may be called on a foreign thread, so it only queues the answer. A queued call
    // whose target object has been destroyed is discarded by Qt.
    m_failureListener = zelk_gui_facade::AddRecordingFailureListener([life](const QString& text) {
        _WithService(life, [&](WebService* s) {
            QMetaObject::invokeMethod(
                s, [s, text] { if (s->m_controlService) s->m_controlService->AnswerRecordingFailure(text); },
                Qt::QueuedConnection);
        });
    });

    if (!ReadEnableEmulatorMode()) {
        // The motion gate: its work goes to the web service's thread, so that the facade is called
        // from that one thread.
        m_rotatorSubscriptions.push_back(m_rotator->AddStateCallback([this](const Rotator::State& state) {
            // Data is processed only while both axes rest. With pan moving and tilt still the
            // value is false, and _ApplyMotionGate switches all four packet kinds off.
            const bool process = !state.pan_moving && !state.tilt_moving;
            QMetaObject::invokeMethod(this, [this, process] { _ApplyMotionGate(process); }, Qt::QueuedConnection);
        }));
    }

    // QThread emits started on the new thread before its event loop begins. The direct connection
    // therefore runs _OnThreadStarted there, ahead of events queued for this object.
    connect(&m_thread, &QThread::started, this, [this] { _OnThreadStarted(); }, Qt::DirectConnection);
    // The move has to be made by the thread that owns the object now, and before the start, so
    // that the startup work finds the object already living on its new thread.
    moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

// Must not run on the web service's own thread: both the blocking call and the wait below would
// then wait for themselves.
WebService::~WebService()
{
    zelk_gui_facade::RemoveRecordingFailureListener(m_failureListener);
    {
        // Taking the lock waits for a _WithService call that is running; later ones see null. It
        // is released before the blocking call below. If it were held, a writer callback could
        // wait for it while the web service's thread waits for the writer in CreateGridLine, and
        // nothing would move again.
        std::lock_guard<std::recursive_mutex> lock(m_life->mutex);
        m_life->service = nullptr;
    }
    // On the web service's thread: no rotator callback runs or starts after the removal; the
    // bucket reader's port and the services' sockets go on the thread they live on.
    auto release = [this] {
        for (const std::function<void()>& remove : m_rotatorSubscriptions)
            if (remove) remove();
        m_bucketReader.reset();
        // Deleting through the QPointer sets it to null, so the checks of m_statusService and
        // m_controlService elsewhere hold from here on.
        delete m_statusService.data();
        delete m_controlService.data();
    };
    // A blocking queued call needs a running event loop on the other side. If the thread is not
    // running the call would never return, so the release is done directly.
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(this, release, Qt::BlockingQueuedConnection);
    else
        release();
    m_thread.quit();
    // The thread object is a member and must have finished before it is destroyed; quit only asks
    // the event loop to end.
    m_thread.wait();
    m_bucketReader.reset();
    m_rotatorSubscriptions.clear();
    // The writer goes last, after the web service's thread has ended, because handlers on that
    // thread use it through m_writer without a null check.
    m_writer.reset();
}

// The services and the bucket reader are started here, not in the constructor, so that their
// sockets and port belong to this thread. A failing serial port is logged and shown to the user
// but leaves both services running.
void WebService::_OnThreadStarted()
{
    SetCurrentThreadName("WebServiceThread");
    if (m_statusService) m_statusService->Start();
    if (m_controlService) m_controlService->Start();
    try {
        m_bucketReader = CreateBucketPositionReader();
    } catch (const std::exception& e) {
        WebServiceLog().error("%s", e.what());
        // An exception with an empty text would give an empty notice, so a fixed text takes its
        // place.
        const QString text = *e.what() ? QString::fromStdString(e.what()) : QStringLiteral("Unknown exception");
        PostNotice(QStringLiteral("Bucket position (red dot) serial port"), text, m_timing.noticeDelayMs);
    }
    // The reader may be null, after a failure above for example. The callback captures this, which
    // holds because the destructor drops the reader before the object goes away.
    if (m_bucketReader)
        m_bucketReader->GetSplitter().callback = [this](const NmeaGGA& gga) { _OnBucketSentence(gga); };
}

void WebService::_OnBucketSentence(const NmeaGGA& gga)
{
    const double latitude = ParseGgaLatitude(gga);
    const double longitude = ParseGgaLongitude(gga);
    if (m_statusService) m_statusService->SendBucketPosition(latitude, longitude);
}

void WebService::OnBathyChanged(zelk_gui_facade::BathyHint hint)
{
    if (hint.Has(0x1 | 0x2)) _SendSystemStatus(false);
}

void WebService::OnTxChanged(zelk_gui_facade::TXHint) { _SendVexaStatus(false); }

// The entry is picked on the calling thread, but its state is read later on the GUI thread, so the
// report shows the state at delivery and not at the moment of the change. Without a live entry a
// report is still sent.
void WebService::_SendSystemStatus(bool force)
{
    OnGuiThread(this, m_bathyEntries.First(), [this, force](IBathy* bathy, TXVeduru*) {
        if (m_statusService) m_statusService->SendSystemStatus(SystemReport(bathy, force));
    });
}

void WebService::_SendVexaStatus(bool force)
{
    OnGuiThread(this, m_bathyEntries.First(), [this, force](IBathy*, TXVeduru* tx) {
        if (m_statusService) m_statusService->SendVexaStatus(VexaReport(tx, force));
    });
}

void WebService::_SendFullStatus()
{
    // One pass on the GUI thread keeps the three messages in order.
    OnGuiThread(this, m_bathyEntries.First(), [this](IBathy* bathy, TXVeduru* tx) {
        if (!m_statusService) return;
        m_statusService->SendSystemStatus(SystemReport(bathy, true));
        m_statusService->SendVexaStatus(VexaReport(tx, true));
        m_statusService->SendRotatorStatus(m_rotator->GetState());
    });
}

// Prepares the recording and grid parameters here, then posts the decision to the live entry. The
// outcome is known only in the posted call, so a refusal travels back through _OnRecordingRefused.
void WebService::_OnStartRecordingRequest(GridGeneratorParams params, quint64 request)
{
    RecordingInfo info;
    // The session name and dump path come from the same RecordingInfo that is passed to
    // SetRecording, so the grid line and the recording carry matching names.
    params.name = info.sessionName;
    params.georeferencing.useRotator = m_rotator->GetState().connected;
    params.georeferencing.debugDumpPath = info.GetXyzFilePath().wstring();
    const std::string path = (GetSettingsFolder() + QStringLiteral("CarisSVP.svp")).toStdString();
    // The sound velocity profile is optional. When it is absent, too big or unreadable, the reason
    // is logged and the recording goes on without a ray tracer.
    try {
        SvpFile svp(path);
        info.soundVelocityProfile = std::make_unique<ZqmFile::SoundVelocityProfile>(uint32_t(svp.kind), svp.bytes);
        std::istringstream text(svp.bytes);
        params.georeferencing.rayTracer = std::make_shared<Sound_velocity_profile>(text);
    } catch (const std::exception& e) {
        WebServiceLog().info("Not able to load SVP: %s Error: %s", path.c_str(), e.what());
    } catch (...) {
        WebServiceLog().info("Not able to load SVP: %s", path.c_str());
    }

    const std::optional<LiveVeduruEntry> entry = m_bathyEntries.First();
    if (!entry) return;
    QPointer<WebService> self(this);
    zelk_gui_facade::PostToLiveVeduru(*entry, [self, params, info, request](IBathy& bathy, TXVeduru&) {
        QString why;
        // The state is read inside the posted call, just before SetRecording, because a recording
        // may have begun since the request arrived.
        const zelk_gui_facade::BathyState state = bathy.GetBathyState();
        if (state.recording) {
            // A running recording is left as it is; only this request is refused (a failure of
            // the running one still answers the client that started it).
            // "<session>/<run>/sonarFile.zqm"
            QString session = QFileInfo(QFileInfo(state.recordingFile).path()).path();
            // Two levels have been cut off by now: "/data/S1/R2/sonarFile.zqm" became "/data/S1",
            // and its last part, "S1", is the session shown to the client.
            session = QFileInfo(session).fileName();
            why = QStringLiteral("Already recording %1: stop it first").arg(session);
        } else if (bathy.SetRecording(true, info)) {
            // Grid generation starts only after the recording was accepted. A bin size of exactly
            // 0 asks for a recording without a grid.
            if (params.bin_size != 0.0) bathy.StartGridGeneration(params);
            return;
        } else {
            why = QStringLiteral(
                "Recording not started: the head is not connected, or a recording started less than a second ago");
        }
        // The pointer is tested twice: here to have a target for the queued call, and again inside
        // it, since the service can go between posting and delivery.
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, params, request, why] { if (self) self->_OnRecordingRefused(params, request, why); },
                Qt::QueuedConnection);
    });
}

// Puts things back after a refused start: a running scan is stopped, a forced status goes out to
// the clients, and only then does the requester get its error.
void WebService::_OnRecordingRefused(GridGeneratorParams params, quint64 request, const QString& why)
{
    if (m_rotator->GetState().is_scanning) m_rotator->StopAction();
    _SendSystemStatus(true);
    WebServiceLog().warn("Recording request dropped");
    WebServiceLog().info("%s", why.toStdString().c_str());
    // The requester is answered with the error; a failure of another client's recording no
    // longer answers it.
    if (params.error_function) params.error_function(std::make_exception_ptr(std::runtime_error(why.toStdString())));
    if (m_controlService) m_controlService->ForgetRecordingRequest(request);
}

void WebService::_OnStopRecordingRequest()
{
    // The scan is stopped first and without regard to the entry, so a stop request also ends a
    // scan when no sonar is live.
    if (m_rotator->GetState().is_scanning) m_rotator->StopAction();
    const std::optional<LiveVeduruEntry> entry = m_bathyEntries.First();
    if (!entry) return;
    RecordingInfo info;
    zelk_gui_facade::PostToLiveVeduru(*entry, [info](IBathy& bathy, TXVeduru&) { bathy.SetRecording(false, info); });
}

// Only kinds named by the client get an entry in the switches; the others are absent, not false.
void WebService::_OnProcessSonarDataRequest(std::map<std::string, bool> selection)
{
    const std::optional<LiveVeduruEntry> entry = m_bathyEntries.First();
    if (!entry) return;
    SonarDataPacketsToProcess switches;
    // Names are visited in sorted order and unknown ones share key 3, so the last of them decides:
    // "abc" true and "xyz" false leave 3 set to false.
    for (const auto& s : selection) switches[PacketTypeFromName(s.first)] = s.second;
    zelk_gui_facade::PostToLiveVeduru(
        *entry, [switches](IBathy& bathy, TXVeduru&) { bathy.SetSonarDataPacketsToProcess(switches); });
}

void WebService::_OnStartScanningRequest(Rotator::ScanningParams params, Rotator::Callback onScanStarted,
                                         Rotator::Callback onScanFinished)
{
    const std::optional<LiveVeduruEntry> entry = m_bathyEntries.First();
    // With no entry there is no opening angle to read, so the scan starts at once with the
    // client's own sector size.
    if (!entry) {
        m_rotator->Scan(params, onScanStarted, onScanFinished);
        return;
    }
    // The transmitter's opening angle is read on the GUI thread; the rotator takes calls from any.
    OnGuiThread(this, entry, [this, params, onScanStarted, onScanFinished](IBathy*, TXVeduru* tx) mutable {
        if (tx) {
            const zelk_gui_facade::TXState state = tx->GetTXState();
            // An active transmitter overrides the requested sector: a request for 90 with an
            // opening angle of 120 scans with 120. The lambda is mutable because it changes its
            // own copy of the parameters.
            if (state.vexaActive) params.sectorSize = state.vexaOpeningAngle;
        }
        m_rotator->Scan(params, onScanStarted, onScanFinished);
    });
}

// Applies to every live entry, unlike the client requests, which address the first one. The keys 0
// to 3 cover all values PacketTypeFromName can give.
void WebService::_ApplyMotionGate(bool process)
{
    const SonarDataPacketsToProcess switches{{0, process}, {1, process}, {2, process}, {3, process}};
    for (const LiveVeduruEntry& entry : m_bathyEntries.All())
        zelk_gui_facade::PostToLiveVeduru(
            entry, [switches](IBathy& bathy, TXVeduru&) { bathy.SetSonarDataPacketsToProcess(switches); });
}

// ---- branches

std::unique_ptr<BoatPositionBranch> WebService::GetBoatPositionBranch()
{
    // The branch leaves with its signals already connected: high-frequency positions go to the
    // clients, low-frequency ones to the database. Qt drops a connection when either end is
    // destroyed, so the caller may delete the branch at any time without disconnecting it.
    auto branch = std::make_unique<BoatPositionBranch>();
    BoatPositionCollectorNode* node = branch->GetBoatPositionCollectorNode();
    if (m_statusService)
        connect(node, &BoatPositionCollectorNode::NewHighFreqBoatPosition, m_statusService.data(),
                &ZELKStatusService::OnNewBoatPosition);
    connect(node, &BoatPositionCollectorNode::NewLowFreqBoatPosition, m_writer.get(), &PostgresWriter::OnNewBoatPosition);
    return branch;
}

std::unique_ptr<NadirDepthBranch> WebService::GetNadirDepthBranch()
{
    auto branch = std::make_unique<NadirDepthBranch>();
    if (m_statusService)
        connect(branch->GetNadirDepthNode(), &NadirDepthNode::NadirDepth, m_statusService.data(),
                &ZELKStatusService::OnNadirDepth);
    return branch;
}

// Creates the database line first and the branch second, because the branch is built from
// parameters that must already hold the line's id. Returns null on either failure, after telling
// both the requester and the user, so callers have to check the result.
std::unique_ptr<GridGeneratorBranch> WebService::GetGridGeneratorBranch(const GridGeneratorParams& params)
{
    GridGeneratorParams copy = params;
    // Blocks the calling thread until the writer's thread has answered, unless the caller is on
    // that thread itself.
    const int id = m_writer->CreateGridLine(copy);
    if (id == -1) {
        if (copy.error_function)
            copy.error_function(
                std::make_exception_ptr(GridGeneration::CreatingGridLineError("Failed creating new DB grid line")));
        PostNotice(QStringLiteral("Grid Line Creation Failed"), QStringLiteral("ZELK GUI isn't connected to the database"),
                   0);
        return nullptr;
    }
    copy.grid_line_id = id;
    std::unique_ptr<GridGeneratorBranch> branch;
    try {
        // Only std::runtime_error is turned into a refusal here; other exceptions pass on to the
        // caller.
        branch = std::make_unique<GridGeneratorBranch>(copy);
    } catch (const std::runtime_error& e) {
        if (copy.error_function)
            copy.error_function(std::make_exception_ptr(GridGeneration::CreatingGridGeneratorBranchError()));
        PostNotice(QStringLiteral("Unable to start grid generation"),
                   QStringLiteral("Grid generation for data type not supported"), 0);
        WebServiceLog().error("%s", e.what());
        return nullptr;
    }
    connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady, m_writer.get(), &PostgresWriter::OnGridReady);
    return branch;
}

// ---- design templates

void WebService::_WithService(const std::shared_ptr<Lifeline>& life, const std::function<void(WebService*)>& f)
{
    // The lock is held while f runs, which keeps the destructor from going on until f has
    // returned. It is recursive so that a call that leads back here on the same thread does not
    // block itself.
    std::lock_guard<std::recursive_mutex> lock(life->mutex);
    if (life->service) f(life->service);
}

void WebService::_SendProgress(int percent)
{
    if (m_statusService) m_statusService->SendDesignTemplateProgress(percent);
}

void WebService::_ReportDesignTemplateError(const std::exception& error, QPointer<QWebSocket> sender)
{
    if (m_controlService) m_controlService->SendDesignTemplateError(error, sender);
}

// Runs the first part of the job: reading the template, then starting the grid line for the first
// bin size. The rest follows from the writer's callbacks. Clients see progress 1 after parsing, 10
// after triangulation, then the value of each written chunk and 100 at the end.
void WebService::_OnDesignTemplateRequest(std::string filename, std::string database, std::vector<double> binSizes,
                                          QPointer<QWebSocket> sender)
{
    // The next steps index binSizes from 0, so an empty list must end here. Progress 100 tells the
    // clients that nothing more will come.
    if (binSizes.empty()) {
        _SendProgress(100);
        WebServiceLog().warn("Design template: No bin sizes to process!");
        return;
    }
    try {
        WebServiceLog().info("Start processing a design template from file: %s", PrintableFileName(filename).c_str());
        DesignTemplateJob job;
        // The reader is held by a shared pointer because the job is copied into the callback of
        // each step, and all copies have to go on with the same reader.
        job.reader = std::make_shared<DesignTemplateReader>(
            filename, binSizes,
            [this] {
                WebServiceLog().info("Design template file parsed");
                _SendProgress(1);
            },
            DesignTemplateLimits::FromSettings());
        WebServiceLog().info("Design template triangulation done");
        _SendProgress(10);
        job.binSizes = binSizes;
        job.database = database;
        job.sender = sender;
        _CreateDesignTemplateGridLine(job, 0);
    } catch (const std::exception& e) {
        _ReportDesignTemplateError(e, sender);
    }
}

// Opens the database line for one bin size and writes its first chunk. The index is always valid:
// it starts at 0 on a non-empty list and is raised only while another size remains.
void WebService::_CreateDesignTemplateGridLine(DesignTemplateJob job, int index)
{
    try {
        GridGeneratorParams params;
        params.bin_size = job.binSizes[size_t(index)];
        params.database_name = job.database;
        params.name = "Design template";
        params.record_type = "DT";
        WebServiceLog().debug("Design template: Create grid line (%s)", QString::number(params.bin_size).toStdString().c_str());
        // For later bin sizes this runs inside a completion callback on the writer's thread, where
        // CreateGridLine works directly and does not wait for itself.
        const int id = m_writer->CreateGridLine(params);
        // Chunks under -1 would be written to no line at all.
        if (id == -1) throw DesignTemplateReader::ProcessingException("Failed creating new DB grid line");
        // The list collects the lines of all bin sizes for the final reference call, while lineId
        // names just the one being filled.
        job.lineIds.push_back(id);
        job.index = index;
        job.lineId = id;
        _ProcessDesignTemplateChunk(job, id);
    } catch (const std::exception& e) {
        _ReportDesignTemplateError(e, job.sender);
    }
}

// Computes one chunk and hands it to the writer. The next is asked for only from the finished
// callback, so a job has at most one chunk waiting and a slow database does not pile up grids in
// memory.
void WebService::_ProcessDesignTemplateChunk(DesignTemplateJob job, int lineId)
{
    try {
        const double binSize = job.binSizes[size_t(job.index)];
        std::pair<std::shared_ptr<Grid>, int> chunk = job.reader->Interpolate(job.database, lineId, binSize);
        const std::shared_ptr<Grid> grid = chunk.first;
        const int progress = chunk.second;
        // The flag is copied so that the callback need not hold the grid, and the chunk's memory
        // can go as soon as the writer lets go of it.
        const bool last = grid->is_last_chunk;
        WebServiceLog().debug("Design template: Number of points: %zu (%s)", grid->cells.size(),
                    QString::number(binSize).toStdString().c_str());
        const std::shared_ptr<Lifeline> life = m_life;
        const QPointer<QWebSocket> sender = job.sender;
        // When this is called from within a completion callback, the writer queues the grid until
        // its current call ends, so a long template does not nest one call deeper with each chunk.
        m_writer->OnGridReady(
            grid,
            [life, job, progress, last] {
                _WithService(life, [&](WebService* s) { s->_OnDesignTemplateChunkWritten(job, progress, last); });
            },
            [life, progress, binSize, sender](std::string error) {
                _WithService(life, [&](WebService* s) { s->_OnDesignTemplateChunkFailed(progress, binSize, sender, error); });
            });
    } catch (const std::exception& e) {
        _ReportDesignTemplateError(e, job.sender);
    }
}

void WebService::_OnDesignTemplateChunkWritten(DesignTemplateJob job, int progress, bool lastChunk)
{
    WebServiceLog().info("Processing design template %d%%", progress);
    _SendProgress(progress);
    // With two bin sizes, the last chunk of index 0 gives 0 + 1 against 2 and opens the line for
    // index 1; the last chunk of index 1 gives 2 against 2 and finishes the job. Any other chunk
    // is followed by the next one of the same line.
    if (lastChunk && size_t(job.index) + 1 == job.binSizes.size())
        _FinishDesignTemplate(job.lineIds, job.database, job.sender);
    else if (lastChunk)
        _CreateDesignTemplateGridLine(job, job.index + 1);
    else
        _ProcessDesignTemplateChunk(job, job.lineId);
}

// Ends the job: the error goes to the client that asked, and no further chunk or grid line is
// started.
void WebService::_OnDesignTemplateChunkFailed(int progress, double binSize, QPointer<QWebSocket> sender,
                                              const std::string& error)
{
    try {
        char bin[64];
        // The size bound cuts an extremely long number instead of overrunning the buffer; 0.5 is
        // printed as "0.500000".
        std::snprintf(bin, sizeof bin, "%f", binSize);
        throw DesignTemplateReader::ProcessingException("Failed writing grid line to database at progress " +
                                                        std::to_string(progress) + "% (bin size = " + bin +
                                                        ")\n\nDetails:\n" + error);
    } catch (const std::exception& e) {
        _ReportDesignTemplateError(e, sender);
    }
}

// Reports the collected lines as reference lines in one call after the last chunk is written.
// Progress 100 is sent only when that has succeeded, so clients do not see a finished template
// whose lines are not yet registered.
void WebService::_FinishDesignTemplate(const std::vector<int>& lineIds, const std::string& database,
                                       QPointer<QWebSocket> sender)
{
    try {
        const std::shared_ptr<Lifeline> life = m_life;
        m_writer->SetReferenceGridLines(
            database, lineIds,
            [life] {
                _WithService(life, [](WebService* s) {
                    s->_SendProgress(100);
                    WebServiceLog().info("Finished processing the design template");
                });
            },
            [life, sender](std::string error) {
                _WithService(life, [&](WebService* s) { s->_OnReferenceGridLinesFailed(sender, error); });
            });
    } catch (const std::exception& e) {
        _ReportDesignTemplateError(e, sender);
    }
}

// The chunks are already written at this point, but the job still counts as failed: the requester
// gets the error and the final 100 is not sent.
void WebService::_OnReferenceGridLinesFailed(QPointer<QWebSocket> sender, const std::string& error)
{
    try {
        throw DesignTemplateReader::ProcessingException("Failed reporting reference grid lines to database\n\nDetails:\n" +
                                                        error);
    } catch (const std::exception& e) {
        _ReportDesignTemplateError(e, sender);
    }
}

#include "moc_WebService.cpp"
