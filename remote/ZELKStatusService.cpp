#include "remote/ZELKStatusService.h"

#include "remote/nodes/BoatPositionCollectorNode.h"
#include "services/SettingsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaObject>
#include <QThread>
#include <QWebSocket>

#include <algorithm>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}  // namespace

ZELKStatusService::ZELKStatusService(QObject* parent)
    : ZELKWebSocketServer("ZELKStatus", 40803, parent),
      m_startTime(QDateTime::currentDateTimeUtc()),
      m_noRotatorMode(ReadRotatorConfig().defaultAddress == QLatin1String("0.0.0.0"))
{
    qRegisterMetaType<std::shared_ptr<BoatPosition>>("std::shared_ptr<BoatPosition>");
}

ZELKStatusService::~ZELKStatusService() = default;

template <typename F>
bool ZELKStatusService::_PostedToOwnThread(F&& call)
{
    if (QThread::currentThread() == thread()) return false;
    QMetaObject::invokeMethod(this, std::forward<F>(call), Qt::QueuedConnection);
    return true;
}

void ZELKStatusService::_OnNewConnection()
{
    QWebSocket* client = _AddClient();
    if (!client) return;
    // A client waits for its status only where someone answers a new client with it.
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), nullptr), m_waiting.end());
    if (isSignalConnected(QMetaMethod::fromSignal(&ZELKStatusService::NewConnection))) m_waiting.emplace_back(client);
    emit NewConnection();
}

void ZELKStatusService::_Broadcast(const QJsonObject& message, bool status)
{
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Indented);
    // On the service's thread: every caller posted itself here.
    for (const QPointer<QWebSocket>& client : m_clients) {
        if (!client) continue;
        if (!status && std::find(m_waiting.begin(), m_waiting.end(), client) != m_waiting.end()) continue;
        _Send(client, bytes);
    }
}

void ZELKStatusService::OnNadirDepth(double nadirDepth)
{
    if (_PostedToOwnThread([this, nadirDepth] { OnNadirDepth(nadirDepth); })) return;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("nadir_depth"));
    m.insert(QStringLiteral("depth"), QString::number(nadirDepth, 'g', 15));
    _Broadcast(m, false);
}

void ZELKStatusService::OnNewBoatPosition(std::shared_ptr<BoatPosition> boatPos)
{
    if (!boatPos) return;
    if (_PostedToOwnThread([this, boatPos] { OnNewBoatPosition(boatPos); })) return;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("boat_position"));
    m.insert(QStringLiteral("utc_timestamp"), boatPos->utc_timestamp.toString(kTimeFormat));
    m.insert(QStringLiteral("lat"), boatPos->lat);
    m.insert(QStringLiteral("lon"), boatPos->lon);
    m.insert(QStringLiteral("roll"), boatPos->roll);
    m.insert(QStringLiteral("pitch"), boatPos->pitch);
    m.insert(QStringLiteral("heading"), boatPos->heading);
    m.insert(QStringLiteral("heave"), boatPos->heave);
    m.insert(QStringLiteral("speed"), boatPos->speed);
    m.insert(QStringLiteral("track_angle"), boatPos->track_angle);
    _Broadcast(m, false);
}

void ZELKStatusService::SendBucketPosition(double latitude, double longitude)
{
    if (_PostedToOwnThread([this, latitude, longitude] { SendBucketPosition(latitude, longitude); })) return;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("bucket_position"));
    m.insert(QStringLiteral("lat"), latitude);
    m.insert(QStringLiteral("lon"), longitude);
    _Broadcast(m, false);
}

void ZELKStatusService::SendDesignTemplateProgress(int percent)
{
    if (_PostedToOwnThread([this, percent] { SendDesignTemplateProgress(percent); })) return;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("design_template_status"));
    m.insert(QStringLiteral("progress"), percent);
    _Broadcast(m, false);
}

void ZELKStatusService::SendRotatorStatus(const Rotator::State& state)
{
    if (_PostedToOwnThread([this, state] { SendRotatorStatus(state); })) return;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("rotator_status"));
    m.insert(QStringLiteral("connected"), state.connected);
    m.insert(QStringLiteral("pan"), state.pan);
    m.insert(QStringLiteral("pan_moving"), state.pan_moving);
    m.insert(QStringLiteral("tilt"), state.tilt);
    m.insert(QStringLiteral("tilt_moving"), state.tilt_moving);
    m.insert(QStringLiteral("is_scanning"), state.is_scanning);
    m.insert(QStringLiteral("no_rotator_mode"), m_noRotatorMode);
    _Broadcast(m, true);
    m_waiting.clear();
}

void ZELKStatusService::SendVexaStatus(const VexaStatusReport& report)
{
    if (_PostedToOwnThread([this, report] { SendVexaStatus(report); })) return;
    if (!report.force && report.isScanning == m_isScanning && report.numberOfBeams == m_numberOfBeams &&
        report.openingAngle == m_openingAngle && report.direction == m_direction)
        return;
    m_isScanning = report.isScanning;
    m_numberOfBeams = report.numberOfBeams;
    m_openingAngle = report.openingAngle;
    m_direction = report.direction;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("vexa_status"));
    m.insert(QStringLiteral("is_scanning"), report.isScanning);
    m.insert(QStringLiteral("opening_angle"), report.openingAngle);
    m.insert(QStringLiteral("direction"), report.direction);
    m.insert(QStringLiteral("number_of_beams"), report.numberOfBeams);
    _Broadcast(m, true);
}

void ZELKStatusService::SendSystemStatus(const SystemStatusReport& report)
{
    if (_PostedToOwnThread([this, report] { SendSystemStatus(report); })) return;
    if (!report.force && report.connected == m_connected && report.streaming == m_streaming &&
        report.recording == m_recording && report.startTime == m_startTime)
        return;
    m_connected = report.connected;
    m_streaming = report.streaming;
    m_recording = report.recording;
    m_startTime = report.startTime;
    QJsonObject m;
    m.insert(QStringLiteral("title"), QStringLiteral("system_status"));
    m.insert(QStringLiteral("connected"), report.connected);
    m.insert(QStringLiteral("streaming_status"), report.streaming);
    m.insert(QStringLiteral("recording_status"), report.recording);
    m.insert(QStringLiteral("start_time"), report.recording ? report.startTime.toString(kTimeFormat) : QString());
    _Broadcast(m, true);
}

#include "moc_ZELKStatusService.cpp"
