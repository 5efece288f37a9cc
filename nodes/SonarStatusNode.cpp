/*
 * Tracks which data streams of a head run, wait, time out or are disconnected, and publishes each
 * change. Setup and state packets say what is expected, data packets set a stream to normal and
 * restart its single-shot timer, and expiry of that timer moves it to timeout and then to
 * disconnected. Handlers change the codes in m_status first and then call _SendStatus, which
 * serves the outputs and the callback. The sound velocity samples live in a shared object with its
 * own mutex, because the answer to a warning can come on another thread and after the node is
 * gone.
 */
#include "nodes/SonarStatusNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"
#include "navigation/records/IPosData.h"
#include "nodes/NodeSupport.h"
#include "services/SettingsKeys.h"

#include <QCoreApplication>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <cmath>
#include <sstream>

log4cpp::Category& SonarStatusNode::s_log = log4cpp::Category::getInstance("SonarStatusNode");

namespace {
constexpr uint8_t kNone = 0, kNormal = 1, kWaiting = 2, kTimeout = 3, kDisconnected = 4, kSearching = 2;
constexpr uint8_t kPosTimedOut = 5;

std::mutex& PresenterMutex() {
    static std::mutex m;
    return m;
}
SonarStatusNode::WarningPresenter& InstalledPresenter() {
    static SonarStatusNode::WarningPresenter p;
    return p;
}

// Hands the warning to the GUI thread through a queued call; there the installed presenter (the
// message box of the GUI) shows it, or, in a program without one, a log line reports it.
void PostWarning(SonarStatusNode::Answer answer) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        SonarStatusNode::s_log.warn("The sound velocity is too inconstant. The user is adviced to make a sound "
                                    "velocity profile cast.");
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [answer]() {
            // The presenter is copied under the lock and called after its release, so a message
            // box that stays open does not block SetGuiWarningPresenter.
            SonarStatusNode::WarningPresenter show;
            {
                std::lock_guard<std::mutex> lock(PresenterMutex());
                show = InstalledPresenter();
            }
            if (show) {
                show(answer);
                return;
            }
            SonarStatusNode::s_log.warn("The sound velocity is too inconstant. The user is adviced to make a sound "
                                        "velocity profile cast.");
            // A logged warning counts as cancelled, which starts the re-warn delay. Without this
            // call warningState would stay at 2 until a record without sound velocity arrives.
            answer(false);
        },
        Qt::QueuedConnection);
}
}  // namespace

// The map is ordered by time, so the loop stops at the first sample younger than 30 s and cut ends
// on the last one that is old enough. That sample is kept, so the rest still spans at least 30 s.
// With samples at 0, 10, 35 and 45 s, cut stands at 10 s, only the sample at 0 s goes and the
// result is true; with 20 and 45 s it is false.
bool SonarStatusNode::SoundVelocity::PruneOld() {
    if (samples.empty()) return false;
    const double newest = samples.rbegin()->first;
    auto cut = samples.end();
    for (auto it = samples.begin(); it != samples.end() && newest - it->first >= 30.0; ++it) cut = it;
    if (cut == samples.end()) return false;
    samples.erase(samples.begin(), cut);
    return true;
}

double SonarStatusNode::SoundVelocity::Mean() const {
    if (samples.empty()) return unset;
    double sum = 0.0;
    for (const auto& s : samples) sum += s.second;
    return sum / double(samples.size());
}

SonarStatusNode::SonarStatusNode(double svThreshold, WarningPresenter presenter, int streamTimeoutMs, int posTimeoutMs,
                                 int rewarnMs)
    : m_posTimeout(posTimeoutMs),
      m_streamTimeout(streamTimeoutMs),
      m_rewarnMs(rewarnMs),
      m_presenter(presenter ? std::move(presenter) : WarningPresenter(PostWarning)),
      m_soundVelocity(std::make_shared<SoundVelocity>()) {
    m_soundVelocity->threshold = std::isnan(svThreshold) ? ReadSvWarningThreshold() : svThreshold;
}

SonarStatusNode::~SonarStatusNode() = default;

void SonarStatusNode::SetGuiWarningPresenter(WarningPresenter presenter) {
    std::lock_guard<std::mutex> lock(PresenterMutex());
    InstalledPresenter() = std::move(presenter);
}

const char* SonarStatusNode::StreamStateName(int state) {
    static const char* const names[] = {"None", "Normal", "Waiting", "Timeout", "Disconnected"};
    return state >= 0 && state < 5 ? names[state] : "";
}

const char* SonarStatusNode::SocketStateName(int state) {
    static const char* const names[] = {"None",           "Normal",        "Waiting",
                                        "Timeout",        "Host not found", "Connection refused",
                                        "Network error",  "Communication error", "Error in connection",
                                        "Connection closed"};
    return state >= 0 && state < 10 ? names[state] : "";
}

static const char* PointStatusName(int v) {
    switch (v) {
    case 0: return "None";
    case 1: return "Normal";
    case 2: return "Searching";
    case 7: return "Broken";
    default: return "";
    }
}

static const char* PosStatusName(int v) {
    static const char* const names[] = {"None", "Normal", "Waiting", "Disconnected", "Unboun port"};
    return v >= 0 && v < 5 ? names[v] : "";
}

void SonarStatusNode::_SendStatus(uint64_t hint) {
    if (s_log.isInfoEnabled()) {
        std::ostringstream o;
        const uint8_t* c = m_status.codes;
        auto line = [&](const char* label, const char* name, int v) {
            o << label << name << " (" << v << ")\n";
        };
        o << "SonarStatusNode::_SendStatus\n";
        line("\tBathy point status: ", PointStatusName(c[0]), c[0]);
        line("\tBathymetry status: ", StreamStateName(c[1]), c[1]);
        line("\tWater column status: ", StreamStateName(c[2]), c[2]);
        line("\tSide scan status: ", StreamStateName(c[3]), c[3]);
        line("\tSnippet status: ", StreamStateName(c[4]), c[4]);
        line("\tPOS data status: ", PosStatusName(c[5]), c[5]);
        line("\tPOS config status: ", SocketStateName(c[13]), c[13]);
        o << "\tPOS config warning: " << int(c[12]) << "\n";
        o << "\tHint: " << hint;
        s_log.info(o.str());
    }
    // The packet gets its own copy of m_status, so later changes here do not alter a status
    // already sent.
    SendToOutputs(std::make_shared<SonarStatusPacket>(std::make_shared<SonarStatus>(m_status), hint));
    // Copying the callback under the lock and calling it afterwards lets the callback itself call
    // SetStatusCallback; with the lock still held that would deadlock.
    StatusCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        callback = m_statusCallback;
    }
    if (callback) callback(m_status, hint);
}

void SonarStatusNode::SetStatusCallback(StatusCallback callback) {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_statusCallback = std::move(callback);
}

// ---------------------------------------------------------------- streams

void SonarStatusNode::_DropTimer(std::unique_ptr<QTimer>& timer) {
    if (!timer) return;
    timer->stop();
    // This can run inside the timer's own timeout signal, where deleting the timer at once would
    // destroy the sender in mid-signal. release() leaves the pointer null, so the next start makes
    // a new timer.
    timer.release()->deleteLater();
}

// Only a change to normal sends a status; further records just restart the timer, so a steady
// stream publishes nothing. After a disconnect the timer is gone, and the next record makes
// another one through _StartStreamTimeout. A stream that is not expected keeps its code whatever
// arrives.
void SonarStatusNode::_OnStreamData(Stream& s) {
    if (s.expected && m_status.codes[s.index] != kNormal) {
        m_status.codes[s.index] = kNormal;
        _SendStatus(s.hint);
        _StartStreamTimeout(s);
    }
    if (s.timer) {
        s.disconnectPhase = false;
        s.timer->start(m_streamTimeout);
    }
}

void SonarStatusNode::_StartStreamTimeout(Stream& s) {
    if (!s.timer) {
        s.timer.reset(new QTimer);
        s.timer->setSingleShot(true);
        Stream* sp = &s;
        connect(s.timer.get(), &QTimer::timeout, this, [this, sp] { _OnStreamTimer(*sp); });
    }
    s.disconnectPhase = false;
    s.timer->start(m_streamTimeout);
}

void SonarStatusNode::_StartDisconnectTimeout(Stream& s) {
    s.disconnectPhase = true;
    s.timer->start(m_streamTimeout);
}

// One timer serves two phases. With the default of 10000 ms a silent stream is reported as timed
// out after 10 s and as disconnected after 20 s; then no timer runs until data or a new arming
// starts one.
void SonarStatusNode::_OnStreamTimer(Stream& s) {
    if (!s.disconnectPhase) {
        m_status.codes[s.index] = kTimeout;
        _SendStatus(s.hint);
        _StartDisconnectTimeout(s);
    } else {
        m_status.codes[s.index] = kDisconnected;
        _SendStatus(s.hint);
        _DropTimer(s.timer);
    }
}

// Does not look at whether data flows: a running stream also falls back to waiting, until its next
// record sets it to normal again. The caller publishes the change.
void SonarStatusNode::_SetStreamIdle(Stream& s) {
    m_status.codes[s.index] = (m_reporting && s.expected) ? kWaiting : kNone;
}

void SonarStatusNode::_ArmStreamTimer(Stream& s) {
    if (m_reporting && s.expected)
        _StartStreamTimeout(s);
    else
        _DropTimer(s.timer);
}

void SonarStatusNode::_SetSideScanExpected(bool on) {
    m_sideScan.expected = on;
    _SetStreamIdle(m_sideScan);
    _SendStatus(m_sideScan.hint);
    _ArmStreamTimer(m_sideScan);
}

// ---------------------------------------------------------------- handlers

void SonarStatusNode::_ProcessScan(const SCAN_PACKET& packet) {
    _OnStreamData(m_waterColumn);
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    _OnStreamData(m_sideScan);
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    _OnStreamData(m_snippets);
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessBathy(const BATHY_PACKET& packet) {
    node_support::RunGuarded(s_log, "SonarStatusNode::_ProcessBathy", [&] {
        const auto& bathy = node_support::RecordOf(packet);
        m_lastBathy = packet->GetData();
        if (m_pointStatusActive) _UpdateBathyPointStatus(bathy);
        _OnStreamData(m_bathy);
        if (m_soundVelocity->threshold != -1.0) _OnSoundVelocity(bathy);
    });
    // Sent outside the guarded block, so the record is passed on whatever the result of the status
    // work.
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessPosData(const POSDATA_PACKET& packet) {
    if (packet && packet->GetData() && packet->GetData()->GetAttitude()) {
        m_status.codes[SonarStatus::NavigationDataSeen] = 1;
        _OnPosData();
    }
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (packet && packet->GetData()) {
        const ISonarSetup& setup = *packet->GetData();
        const uint64_t hint = packet->GetHint();
        const bool active = setup.GetTriggerMode() == 3;
        // exchange stores the new value and returns the old one, so the block runs only when the
        // trigger mode enters or leaves 3. The fraction restarts from 0 so that earlier records do
        // not count.
        if (active != m_pointStatusActive.exchange(active)) {
            m_smoothed = 0.0;
            m_status.codes[SonarStatus::BathyPointStatus] = kNone;
            _SendStatus(1);
        }
        if (setup.GetSetupData().mode != 0) m_bathy.expected = true;
        if (hint & 0x0000010000000000ull) {
            m_status.codes[SonarStatus::RollCompensation] = setup.GetSetupData().roll_compensation > 0 ? 1 : 0;
            _UpdatePosStatus();
            _SendStatus(16);
            _UpdatePosTimer();
        }
        if (hint & 0x40) m_viewingSector = setup.GetViewingSector();
        if (hint & 0x20) m_direction = setup.GetDirection();
    }
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (packet && packet->GetData()) {
        const SystemState& state = *packet->GetData();
        const uint64_t hint = packet->GetHint();
        if (hint & 0x8000) {
            m_waterColumn.expected = state.GetWaterColumnStreaming();
            _SetStreamIdle(m_waterColumn);
            _SendStatus(m_waterColumn.hint);
            _ArmStreamTimer(m_waterColumn);
        }
        if (hint & 0x10000000) {
            // Snippets and sidescan exclude each other, and snippets win: switching them on turns
            // an expected sidescan off, and switching them off brings it back if the state has it
            // streaming. The sidescan hint below reads this value, so this block must come first.
            m_snippets.expected = state.GetSnippetStreaming();
            if (m_snippets.expected && m_sideScan.expected)
                _SetSideScanExpected(false);
            else if (!m_snippets.expected && state.GetSideScanStreaming())
                _SetSideScanExpected(true);
            _SetStreamIdle(m_snippets);
            _SendStatus(m_snippets.hint);
            _ArmStreamTimer(m_snippets);
        }
        if (hint & 0x2000000) _SetSideScanExpected(state.GetSideScanStreaming() && !m_snippets.expected);
        if (hint & 0x4) {
            // Written first, because the idle codes, _PosActive and the arming of the timers all
            // depend on it. One status with every hint bit set then covers the whole change.
            m_reporting = state.GetPlaying();
            _SetStreamIdle(m_waterColumn);
            _SetStreamIdle(m_sideScan);
            _SetStreamIdle(m_bathy);
            _UpdatePosStatus();
            _SendStatus(~uint64_t(0));
            _ArmStreamTimer(m_waterColumn);
            _ArmStreamTimer(m_sideScan);
            _ArmStreamTimer(m_bathy);
            _ArmStreamTimer(m_snippets);
            _UpdatePosTimer();
        }
        if (hint & 0x0040000000000000ull) {
            m_status.codes[SonarStatus::PitchCompensation] = state.GetPitchCompensation() ? 1 : 0;
            _UpdatePosStatus();
            _SendStatus(16);
            _UpdatePosTimer();
        }
    }
    SendToOutputs(packet);
}

void SonarStatusNode::_ProcessSonarStatus(const SONAR_STATUS_PACKET& packet) {
    // The upstream packet is not passed on. The codes named by its hint are merged into this
    // node's status, which goes out in its place under the same hint.
    if (!packet || !packet->GetData()) return;
    const SonarStatus& up = *packet->GetData();
    const uint64_t hint = packet->GetHint();
    if (hint & SonarStatus::kNavigationDataBit) {
        m_upstreamPos = up.codes[SonarStatus::NavigationData];
        _UpdatePosStatus();
    }
    if (hint & SonarStatus::kNavigationConfigStatusBit)
        m_status.codes[SonarStatus::NavigationConfigStatus] = up.codes[SonarStatus::NavigationConfigStatus];
    if (hint & SonarStatus::kNavigationConfigWarningBit)
        m_status.codes[SonarStatus::NavigationConfigWarning] = up.codes[SonarStatus::NavigationConfigWarning];
    _SendStatus(hint);
}

// ---------------------------------------------------------------- bathymetry point status

void SonarStatusNode::_UpdateBathyPointStatus(const BathyPoints& bathy) {
    // Picks the part of the fan to judge. A sector narrower than 40 degrees is taken whole; a
    // wider one gives a window of 40 degrees, as near to 0 as the sector allows. For direction 30
    // and sector 60 the sector runs from 0 to 60, left is above -20, so centre is 20 and the
    // window runs from 0 to 40.
    double centre = m_direction, half = m_viewingSector / 2.0;
    if (m_viewingSector >= 40.0) {
        half = 20.0;
        const double left = m_direction - m_viewingSector / 2.0, right = m_direction + m_viewingSector / 2.0;
        if (left > -20.0)
            centre = left + 20.0;
        else if (right < 20.0)
            centre = right - 20.0;
        else
            centre = 0.0;
    }
    const auto& points = bathy.points[0];
    // A record without primary detections says nothing about the bottom: 0/0 would make the
    // smoothed fraction NaN for good.
    if (points.empty()) return;
    size_t inside = 0, insideOk = 0, outsideOk = 0;
    for (const BathyPoint& p : points) {
        const bool ok = p.quality >= 2;
        if (std::abs(double(p.angle) * 57.29578 - centre) < half) {
            ++inside;
            if (ok) ++insideOk;
        } else if (ok) {
            ++outsideOk;
        }
    }
    // With no detection in the window all points lie outside it, so the second quotient is the
    // good share of the whole record.
    const double fraction = inside ? double(insideOk) / double(inside) : double(outsideOk) / double(points.size());
    // Each record moves the average by 5 percent of the difference. From 0 and with only good
    // detections it first exceeds 0.95 at the 59th record, as 0.95 to the power 59 is about
    // 0.0485.
    m_smoothed = 0.05 * fraction + 0.95 * m_smoothed;
    const uint8_t status = m_smoothed > 0.95 ? kNormal : kSearching;
    if (status != m_status.codes[SonarStatus::BathyPointStatus]) {
        m_status.codes[SonarStatus::BathyPointStatus] = status;
        _SendStatus(1);
    }
}

// ---------------------------------------------------------------- POS data

bool SonarStatusNode::_PosActive() const {
    return m_reporting && (m_status.codes[SonarStatus::RollCompensation] || m_status.codes[SonarStatus::PitchCompensation]);
}

void SonarStatusNode::_OnPosData() {
    // After a timeout the timer has been dropped and the code is 5, so the next record returns it
    // to normal and starts a new timer.
    if (_PosActive() && m_status.codes[SonarStatus::NavigationData] != kNormal) {
        m_status.codes[SonarStatus::NavigationData] = kNormal;
        m_status.SetValue32(SonarStatus::NavigationValue, 0);
        _SendStatus(16);
        _StartPosTimer();
    }
    if (m_posTimer) m_posTimer->start(m_posTimeout);
}

void SonarStatusNode::_StartPosTimer() {
    if (!m_posTimer) {
        m_posTimer.reset(new QTimer);
        m_posTimer->setSingleShot(true);
        connect(m_posTimer.get(), &QTimer::timeout, this, [this] {
            if (m_upstreamPos != 3 && m_upstreamPos != 4) {
                m_status.codes[SonarStatus::NavigationData] = kPosTimedOut;
                _SendStatus(16);
            }
            _DropTimer(m_posTimer);
        });
    }
    m_posTimer->start(m_posTimeout);
}

// An active state falls back to waiting even from normal, and the next record with attitude
// corrects it. Callers publish the result and set the timer themselves.
void SonarStatusNode::_UpdatePosStatus() {
    const bool active = _PosActive();
    if (active && (m_upstreamPos == 3 || m_upstreamPos == 4))
        m_status.codes[SonarStatus::NavigationData] = m_upstreamPos;
    else
        m_status.codes[SonarStatus::NavigationData] = active ? kWaiting : kNone;
    if (!active) m_status.codes[SonarStatus::NavigationDataSeen] = 0;
}

void SonarStatusNode::_UpdatePosTimer() {
    if (_PosActive())
        _StartPosTimer();
    else
        _DropTimer(m_posTimer);
}

// ---------------------------------------------------------------- sound velocity

void SonarStatusNode::_OnSoundVelocity(const BathyPoints& bathy) {
    // Zero or NaN starts the watch afresh: the reference is taken from the present window, or
    // unset when that is shorter than 30 s, and the warning is armed again. Other values outside
    // 1400 to 1600 m/s change nothing.
    const double c = bathy.header.sound_velocity;
    SoundVelocity& sv = *m_soundVelocity;
    if (c == 0.0 || std::isnan(c)) {
        std::lock_guard<std::mutex> lock(sv.mutex);
        sv.reference = sv.PruneOld() ? sv.Mean() : sv.unset;
        sv.warningState = 0;
    } else if (c > 1400.0 && c < 1600.0) {
        {
            std::lock_guard<std::mutex> lock(sv.mutex);
            sv.samples.emplace(bathy.GetTime(), c);
        }
        _CheckSoundVelocity();
    }
}

void SonarStatusNode::_CheckSoundVelocity() {
    SoundVelocity& sv = *m_soundVelocity;
    bool warn = false;
    {
        std::lock_guard<std::mutex> lock(sv.mutex);
        // Nothing is judged until the samples span 30 s, so a few early values cannot raise a
        // warning.
        if (!sv.PruneOld()) return;
        if (sv.warningState == 0) {
            const double mean = sv.Mean();
            // The first full window sets the reference and later means are compared with this
            // fixed value. With reference 1500, threshold 3 and mean 1503.5 the difference of 3.5
            // warns.
            if (sv.reference == sv.unset) sv.reference = mean;
            if (std::abs(mean - sv.reference) > sv.threshold) {
                sv.warningState = 2;
                warn = true;
            }
        } else if (sv.warningState == 1) {
            sv.warningState = 2;
            warn = true;
        }
    }
    // Called after the lock is released, since a presenter may answer at once and the answer locks
    // the same non-recursive mutex.
    if (warn) _ShowSoundVelocityWarning();
}

void SonarStatusNode::_ShowSoundVelocityWarning() {
    // Only a weak pointer and the delay are captured, not this: an answer given after the shared
    // object is gone does nothing.
    std::weak_ptr<SoundVelocity> weak = m_soundVelocity;
    const int rewarn = m_rewarnMs;
    m_presenter([weak, rewarn](bool reset) {
        const auto sv = weak.lock();
        if (!sv) return;
        std::lock_guard<std::mutex> lock(sv->mutex);
        if (reset) {
            sv->reference = sv->PruneOld() ? sv->Mean() : sv->unset;
            sv->warningState = 0;
            return;
        }
        sv->warningState = 2;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // After the delay state 1 makes the next check with 30 s of samples warn again, without
        // comparing the mean.
        QTimer::singleShot(rewarn, app, [weak] {
            if (const auto s = weak.lock()) {
                std::lock_guard<std::mutex> l(s->mutex);
                s->warningState = 1;
            }
        });
    });
}

#include "moc_SonarStatusNode.cpp"
