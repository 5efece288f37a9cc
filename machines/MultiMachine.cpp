/*
 * Runs a primary sonar head and its secondaries as one machine. A command enters here and is
 * passed to the live heads, either unchanged or first divided by PairGeometry into a share per
 * head, while the builder holds the pair's own image, side scan and recording. Signals from the
 * heads come back to this object's thread, where copies of their records are kept in slots that
 * match the head list, primary first. Once the primary and all secondaries are connected, the
 * primary's settings are copied to the secondaries and the builder. Total opening, pair direction
 * and tilt are shared by the geometry methods, so each new value is stored before the shares are
 * worked out.
 */
#include "machines/MultiMachine.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "machines/MultiSonarBuilder.h"
#include "machines/MultiTimeTrace.h"
#include "machines/PairGeometry.h"
#include "machines/SonarBuilder.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "nodes/AdaptTxSettingsNode.h"
#include "services/SettingsKeys.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <log4cpp/Category.hh>

#include <stdexcept>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& MultiMachineLog() { return log4cpp::Category::getInstance("MultiMachine"); }
// Logged by the MSB calls, which a pair answers with an error and no change to its heads.
const char* kMsbRefused = "MSB mode is not allowed in a dual-head!";
// The reserved name of the factory settings.
const char* kFactoryName = "FACTORY";
// Bit 47 of the 64-bit change hint; _OnPrimarySetupChanged ignores setup announcements that lack
// it.
const uint64_t kSideScanModeBit = 0x0000800000000000ull;
}  // namespace

// ---- construction

MultiMachine::MultiMachine(std::shared_ptr<SonarDataMachine> primary,
                           const std::vector<std::shared_ptr<SonarDataMachine>>& secondaries, int soundVelocityRelayMs)
    : m_soundVelocityRelayMs(soundVelocityRelayMs > 0 ? soundVelocityRelayMs : 1000) {
    // Refused before any connection is made. A null entry inside secondaries is still accepted and
    // is dealt with below.
    if (!primary || secondaries.empty())
        throw std::invalid_argument("a head pair needs a primary and at least one secondary");
    // The primary has to be the first entry: _Primary() reads the front of the list and the loops
    // over secondaries start at index 1. The list holds weak references, so it does not keep a
    // head alive.
    m_heads.push_back(primary);
    // The head's thread may change its information (firmware) once it connects.
    if (primary->GetSonarInfo())
        m_primaryPartNumber = primary->GetSonarInfo()->GetValue(SonarInfo::PartNumber);
    // A null secondary also takes a slot, which keeps positions in m_heads and m_copies equal. Its
    // lock() gives nothing, so the loops pass over it.
    for (const auto& secondary : secondaries)
        m_heads.push_back(secondary);

    m_builder = std::make_unique<MultiSonarBuilder>();
    m_timeTrace = std::make_unique<MultiTimeTrace>(m_heads, this);

    // The builder may have no presenter; the pair then forwards no side scan signal and gets no
    // transmit range updates from here.
    if (const std::shared_ptr<ImagePresenter> presenter = m_builder->GetImagePresenter()) {
        connect(presenter.get(), &ImagePresenter::SSReady, this, &MultiMachine::SSReady);
        // The presenter's state changes drive the adaptive transmit settings; the handler picks
        // out the relevant ones by their hint bit.
        connect(presenter.get(), &ImagePresenter::SystemStateChanged, this, &MultiMachine::_OnAdaptTxRangeChanged);
    }
    if (const std::shared_ptr<ImageRecorder> recorder = m_builder->GetImageRecorder()) {
        connect(recorder.get(), &ImageRecorder::RecordingStarted, this, &MultiMachine::RecordingStarted);
        connect(recorder.get(), &ImageRecorder::RecordingStopped, this, &MultiMachine::RecordingStopped);
        connect(recorder.get(), &ImageRecorder::SessionInfoChanged, this, &MultiMachine::SessionInfoChanged);
        // A failing writer of the pair recording is reported with the primary's address.
        const QString host = primary->GetSonarInfo() ? primary->GetSonarInfo()->GetIpAddress() : QString();
        // The address is copied into the lambda as text, so a late error can be reported without
        // touching the primary, which may be gone by then.
        connect(recorder.get(), &ImageRecorder::RecordingError, this,
                [this, host](QString error) { emit RecordingError(error, host); });
    }

    // One slot per entry of m_heads, made before _FollowHeadRecords writes to them by index.
    m_copies.resize(m_heads.size());
    _ConnectPrimary(primary);
    _FollowHeadRecords(0, primary);
    for (size_t i = 0; i < secondaries.size(); ++i)
        if (secondaries[i]) {
            _ConnectSecondary(secondaries[i]);
            // Slot 0 belongs to the primary, so secondary i uses slot i + 1.
            _FollowHeadRecords(i + 1, secondaries[i]);
        }
}

// The relay timer calls into the heads, so it goes first. The time trace was built from the head
// list and is released before that list is cleared.
MultiMachine::~MultiMachine() {
    _StopSoundVelocityRelay();
    m_timeTrace.reset();
    m_builder.reset();
    m_heads.clear();
}

// Tells the sources to stop before the builder that they feed. The relay is ended too, so no timer
// tick sends a sound velocity to a stopped head.
void MultiMachine::StopDataFlow() {
    _StopSoundVelocityRelay();
    for (const auto& weak : m_heads)
        if (Head head = weak.lock())
            head->StopDataFlow();
    m_builder->Stop();
}

// Wires the primary into the builder and subscribes to the signals that steer the whole pair. The
// settings signals handled here, apart from the requested frequency, are followed on the primary
// alone.
void MultiMachine::_ConnectPrimary(const Head& m) {
    MultiMachineLog().info("Primary Machine Started");
    // Only a head whose builder is a SonarBuilder has a graph to connect; with another kind of
    // builder the cast gives null and this step is skipped.
    if (auto* live = dynamic_cast<SonarBuilder*>(m->GetSonarBuilder()))
        m_builder->ConnectSonar(*live);
    m_builder->SetPrimaryHead(m->GetSonarCommunication(), m->GetSonarInfo()->GetIdNumber());
    connect(m.get(), &SonarDataMachine::MachineConnected, this, [this](std::shared_ptr<SonarDataMachine>) {
        _OnPrimaryConnected();
    });
    // A preset changes the primary's settings only, so the initialisation runs again to bring the
    // secondaries and the builder into line with it.
    connect(m.get(), &SonarDataMachine::PredefinedApplied, this, [this] { _InitializeMultiSonar(); });
    connect(m.get(), &SonarDataMachine::RequestedFrequencyChanged, this, &MultiMachine::_OnRequestedFrequencyChanged);
    // A sound velocity reported by the primary is passed on to the whole pair.
    connect(m.get(), &SonarDataMachine::LastSoundVelocitySet, this, [this](float v) { ChangeSoundVelocity(v); });
    // ChangePingRate hands the secondaries this rate as their maximum, so they follow a change
    // made at the primary.
    connect(m.get(), &SonarDataMachine::PingRateSet, this, [this](float rate) { ChangePingRate(rate); });
    connect(m->GetSonarStateManager(), &StateManager::SonarSetupChanged, this, &MultiMachine::_OnPrimarySetupChanged);
}

// Keeps this thread's own copies of one head's setup and state, which _HeadView reads. The lambdas
// hold the slot number and not a reference into m_copies.
void MultiMachine::_FollowHeadRecords(size_t index, const Head& m) {
    SonarStateManager* manager = m->GetSonarStateManager();
    // The first copies are taken here, before the head connects: until then its thread changes
    // neither record. The change signals, queued to this thread, bring every later state.
    m_copies[index].setup = manager->SnapshotSonarSetup();
    m_copies[index].state = manager->SnapshotSystemState();
    connect(manager, &StateManager::SonarSetupChanged, this,
            [this, index](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) {
                // An announcement without a record leaves the last good copy in place.
                if (setup)
                    m_copies[index].setup = std::move(setup);
            });
    connect(manager, &StateManager::SystemStateChanged, this,
            [this, index](std::shared_ptr<SystemState> state, uint64_t) {
                if (state)
                    m_copies[index].state = std::move(state);
            });
}

// Gives a manager that reads this thread's copies, so a head's settings can be read without
// touching records its own thread may be changing. The view is made on first use and stays owned
// by the slot. It is refilled on each call, so ask again for newer values and do not keep the
// pointer. Changes meant for the head go through _WriteHeadState.
SonarStateManager* MultiMachine::_HeadView(size_t index) {
    HeadCopy& copy = m_copies.at(index);
    if (!copy.view)
        copy.view = std::make_unique<SonarStateManager>(QString());
    copy.view->ViewRecords(copy.setup, copy.state);
    return copy.view.get();
}

// Wires a secondary into the builder. Only its connection and requested frequency are listened to;
// presets, ping rate and sound velocity are taken from the primary.
void MultiMachine::_ConnectSecondary(const Head& m) {
    MultiMachineLog().info("Secondary Machine Started");
    if (auto* live = dynamic_cast<SonarBuilder*>(m->GetSonarBuilder()))
        m_builder->ConnectSonar(*live);
    m_builder->AddSecondaryHead(m->GetSonarCommunication(), m->GetSonarInfo()->GetIdNumber());
    connect(m.get(), &SonarDataMachine::MachineConnected, this, [this](std::shared_ptr<SonarDataMachine>) {
        _OnSecondaryConnected();
    });
    connect(m.get(), &SonarDataMachine::RequestedFrequencyChanged, this, &MultiMachine::_OnRequestedFrequencyChanged);
}

// ---- heads

MultiMachine::Head MultiMachine::_Primary() const { return m_heads.empty() ? Head() : m_heads.front().lock(); }

// Returns strong pointers, so these heads stay alive while the caller uses the list. Heads that
// are gone leave no gap: with slots 1, 2 and 3 and slot 2 gone, entry 1 of the result is the head
// in slot 3.
std::vector<MultiMachine::Head> MultiMachine::_Secondaries() const {
    std::vector<Head> out;
    for (size_t i = 1; i < m_heads.size(); ++i)
        if (Head head = m_heads[i].lock())
            out.push_back(head);
    return out;
}

// Calls run at once on the calling thread, primary first, with each head locked for the length of
// its own call. Because nothing is deferred, callers may capture their arguments by reference.
void MultiMachine::_EveryHead(const std::function<void(SonarDataMachine&)>& call) const {
    for (const auto& weak : m_heads)
        if (Head head = weak.lock())
            call(*head);
}

// Applies a change to a head's own records on the thread that owns them. The write may happen
// after this returns, so callers must capture by value and must not expect to read the result
// straight away.
void MultiMachine::_WriteHeadState(const Head& head, std::function<void(SonarStateManager&)> write) const {
    if (!head)
        return;
    // With the head's thread not running, no event loop would deliver a queued call, so the write
    // is made directly.
    if (QThread::currentThread() == head->thread() || !head->thread()->isRunning()) {
        if (SonarStateManager* manager = head->GetSonarStateManager())
            write(*manager);
        return;
    }
    // The queued call holds a weak reference, so it does not prolong the head's life and does
    // nothing if the head is destroyed before delivery.
    const std::weak_ptr<SonarDataMachine> weak = head;
    QMetaObject::invokeMethod(
        head.get(),
        [weak, write] {
            if (const Head h = weak.lock())
                if (SonarStateManager* manager = h->GetSonarStateManager())
                    write(*manager);
        },
        Qt::QueuedConnection);
}

void MultiMachine::_EverySecondary(const std::function<void(SonarDataMachine&)>& call) const {
    for (size_t i = 1; i < m_heads.size(); ++i)
        if (Head head = m_heads[i].lock())
            call(*head);
}

// A secondary that is gone or was null counts as not connected, which holds back the
// initialisation. With no secondaries at all the answer would be true, so _OnPrimaryConnected
// checks the list size first.
bool MultiMachine::_AllSecondariesConnected() const {
    for (size_t i = 1; i < m_heads.size(); ++i) {
        const Head head = m_heads[i].lock();
        if (!head || !head->IsConnected())
            return false;
    }
    return true;
}

// Wedge overlap from the primary's copied setup, or 0 when there is no primary or no copy.
double MultiMachine::_Overlap(const Head& primary) const {
    return primary && !m_copies.empty() && m_copies[0].setup ? m_copies[0].setup->GetSetupData().wedge_overlap : 0.0;
}

// ---- readiness and initialisation

void MultiMachine::_OnPrimaryConnected() {
    if (m_heads.size() < 2) {
        MultiMachineLog().error("No slaves");
        return;
    }
    // Whichever head connects last starts the initialisation. If the primary connects while a
    // secondary is still missing, nothing happens here and _OnSecondaryConnected does it later.
    if (_AllSecondariesConnected())
        _InitializeMultiSonar();
}

void MultiMachine::_OnSecondaryConnected() {
    const Head primary = _Primary();
    if (primary && primary->IsConnected() && _AllSecondariesConnected())
        _InitializeMultiSonar();
}

// Makes the secondaries and the builder match the primary. It runs when the last head connects and
// again whenever the primary applies a preset, so it must bear being repeated.
void MultiMachine::_InitializeMultiSonar() {
    MultiMachineLog().info("Initializing multi sonar");
    // Filled from the primary further down. Without a primary, the default values are what the
    // remaining heads get in the two server calls at the end.
    S7kSettings s7k;
    const Head primary = _Primary();
    if (!primary) {
        MultiMachineLog().error("No Master while initializing Multi Sonar Configuration");
    } else {
        SonarStateManager* psm = _PrimaryView();
        // Opens an update on the secondaries that the EndUpdate below closes; a return added
        // between the two would leave it open.
        _EverySecondary([](SonarDataMachine& h) { h.BeginUpdate(); });
        // Sent to the secondaries directly, because the pair's own SetPingAndTriggerMode reaches
        // the primary alone.
        _EverySecondary([](SonarDataMachine& h) { h.SetPingAndTriggerMode(PingMode(4), TriggerMode::Mode(4)); });
        // All heads get this mark, not just the primary. It is written on each head's own thread
        // and so may take effect after this method has moved on.
        for (const auto& weak : m_heads)
            _WriteHeadState(weak.lock(), [](SonarStateManager& m) { m.SetPrimaryOfPair(true); });

        // The builder has its own display settings for the pair's image, so these start from the
        // primary's values as well.
        m_builder->SetSideScanLength(psm->GetSideScanLength());
        m_builder->SetBrightnessContrast(psm->GetBrightness(), psm->GetContrast());
        m_builder->SetColorMap(psm->GetColorMap());
        m_builder->SetGammaCorrection(psm->GetGammaCorrection());
        m_builder->SetTVG(psm->GetTVGDisplay(), psm->GetTVGData(), psm->GetTVGSpreading(), psm->GetTVGAbsorption(),
                          psm->GetTVGGain());

        const std::shared_ptr<ISonarSetup> setup = psm->GetSonarSetup();
        const std::shared_ptr<SystemState> state = psm->GetSystemState();

        SetPingAndTriggerMode(PingMode(3), TriggerMode::Mode(3));
        ChangeGateMode(state->GetDualGate());
        const double t = state->GetDualTilt();
        const double s = setup->GetViewingSector();
        const double ov = psm->GetWedgeOverlap();
        // Turns one head's sector into the pair's total. Untilted, with sector 130, overlap 10 and
        // two heads: (130 - 5) * 2 = 250. With tilt 20: 130 - 40 = 90, from which SetGateTilt gets
        // 130 per head again, as long as the total was not clamped.
        ChangeOpeningAngle(t > 0 ? s - 2.0 * t : (s - ov / 2.0) * _HeadCount());
        SetGateTilt(t);
        // The cutoff for the secondaries is given to the primary as its padding; SetPadding
        // likewise addresses the primary alone.
        primary->SetPadding(psm->GetSecondaryRangeCutoff());
        // The gate limit is a range in GUI gate mode 0 and a depth in the other modes, so the
        // matching stored stop value is chosen.
        ChangeLowerFilter(psm->GetGuiGateMode() == 0 ? psm->GetStopRange() : psm->GetStopDepth());

        const bool roll = psm->GetRollCompensation() != 0;
        const TimingSource timing = psm->GetTimingSource();
        const BathyPointsColor colours = psm->GetBathyColors();
        // Capturing by reference works here since _EverySecondary makes its calls before it
        // returns.
        _EverySecondary([&](SonarDataMachine& h) {
            h.RollCompensate(roll);
            h.SetSonarTiming(timing.source, QString::fromStdString(timing.server));
            h.SetDisplayWaterColumn(psm->GetDisplayWaterColumn());
            h.SetStreamingMode(StreamingMode(psm->GetStreamingMode()));
            h.SetDisplaySideScan(psm->GetDisplaySideScan());
            h.SetResolution(psm->GetResolution());
            h.SetTVG(psm->GetTVGDisplay(), psm->GetTVGData(), psm->GetTVGSpreading(), psm->GetTVGAbsorption(),
                     psm->GetTVGGain());
            h.SetBrightnessContrast(psm->GetBrightness(), psm->GetContrast());
            h.SetGammaCorrection(psm->GetGammaCorrection());
            h.SetSideScanLength(psm->GetSideScanLength());
            h.SetColorMap(psm->GetColorMap());
            h.SetImageQuality(psm->GetImageQuality());
            h.ChangeBottomPointSize(psm->GetBottomPointSize());
            h.ChangeDisplayTextSize(psm->GetDisplayTextSize());
            h.ChangeWedgeDisplayPreference(WedgeDisplayPreference(psm->GetWedgeDisplayPreference()));
            h.ChangeUnitSystem(UnitSystem(psm->GetUnitSystem()));
            h.ChangeBathyPointColor(BathyPresetColors(psm->GetBathyPresetColors()), colours);
            h.EnableAutomaticBandwidth(psm->GetAutomaticBandwidth());
        });
        // Goes through the pair's own method and not the loop above, because the primary's record
        // has to be split and the primary needs its share too.
        ChangeTxSettings(psm->GetTxSettings());
        _EverySecondary([&](SonarDataMachine& h) {
            h.ChangeFollowingBottom(psm->GetFollowingBottom());
            h.SetAutoGatePreset(psm->GetAdaptiveGate());
            h.ChangeOperation(psm->GetMode());
        });
        if (state->GetForceShowAutoSos()) {
            // Goes through the pair's method so that the relay between the heads is started again,
            // which setting the heads one by one would not do.
            ChangeAutoSoundVelocity(true);
        } else {
            // The velocity is cut to a whole number on its way to the secondaries: 1500.7 is sent
            // as 1500.
            const int velocity = int(psm->GetSoundVelocity());
            _EverySecondary([velocity](SonarDataMachine& h) { h.ChangeSoundVelocity(float(velocity)); });
        }
        _EverySecondary([](SonarDataMachine& h) { h.EndUpdate(); });
        // Copied out because the server calls come after this block and also run when there is no
        // primary.
        s7k = psm->GetS7kSettings();
    }
    // Force push is set before the server is switched on, so the servers start with it in place.
    S7kServerSetForcePush(s7k.force_push);
    S7kServerOn(s7k.auto_start);
}

// Passes a change of side scan mode on to the builder. Other setup changes, and announcements
// without a setup, are ignored.
void MultiMachine::_OnPrimarySetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint) {
    if (!setup || !(hint & kSideScanModeBit))
        return;
    m_builder->SetSideScanPaddingFlag(setup->GetSetupData().sidescan_mode != 9);
}

// ---- geometry

double MultiMachine::_HeadTilt(int index) const { return PairGeometry::HeadTilt(index, _HeadCount(), m_dualTilt); }

// Index -1 means the primary and 0 the first secondary, the numbering PairGeometry is given
// throughout. The direction depends on the stored total opening, pair direction and tilt, so these
// must be up to date before the call. An empty head is ignored.
void MultiMachine::_ApplyHeadDirection(const Head& head, int index, double ov) {
    if (head)
        head->ChangeDirection(PairGeometry::HeadDirection(index, _HeadCount(), m_totalOpeningAngle, m_pairDirection,
                                                          m_dualTilt, ov));
}

void MultiMachine::ChangeDirection(double direction) {
    // Stored even if the primary is gone, so that later geometry calls work with the requested
    // direction.
    m_pairDirection = direction;
    const Head primary = _Primary();
    if (!primary)
        return;
    const double ov = _Overlap(primary);
    // The primary is held above, so the first round always finds it and gives it index -1.
    int index = -1;
    for (const auto& weak : m_heads) {
        const Head head = weak.lock();
        // A missing head uses up no index, so those after it move up one place, as in the list
        // from _Secondaries.
        if (!head)
            continue;
        _ApplyHeadDirection(head, index, ov);
        ++index;
    }
}

// Sets the total opening of the pair. Tilted heads all get the same opening; untilted heads share
// the total, with directions and openings worked out per head. Asking for the total already in
// force sends nothing.
void MultiMachine::ChangeOpeningAngle(double open) {
    const int n = _HeadCount();
    if (m_dualTilt > 0) {
        if (open == m_totalOpeningAngle)
            return;
        m_totalOpeningAngle = open;
        // Each tilted head opens wider than the total by the tilt on both sides: a total of 90
        // with tilt 20 gives 90 + 40 = 130 per head.
        const double each = open + 2.0 * m_dualTilt;
        _EveryHead([each](SonarDataMachine& h) { h.ChangeOpeningAngle(each); });
        return;
    }
    const Head primary = _Primary();
    if (!primary)
        return;
    SonarStateManager* psm = _PrimaryView();
    const double ov = psm->GetWedgeOverlap();
    // The limit depends on the pair direction, roll compensation, sector limits, minimum angle and
    // overlap. The comparison below uses the clamped value, so a request beyond the limit sends
    // nothing when the pair is already there.
    const double clamped = PairGeometry::ClampTotalOpening(open, m_pairDirection, psm->GetRollCompensation() > 0,
                                                           psm->GetSectorLimits(), psm->GetMinAngle(), ov);
    if (clamped == m_totalOpeningAngle)
        return;
    // Must be stored before the directions are applied, since _ApplyHeadDirection works from this
    // member.
    m_totalOpeningAngle = clamped;
    const std::vector<Head> secondaries = _Secondaries();
    _ApplyHeadDirection(primary, -1, ov);
    for (size_t i = 0; i < secondaries.size(); ++i)
        _ApplyHeadDirection(secondaries[i], int(i), ov);
    primary->ChangeOpeningAngle(PairGeometry::HeadOpening(-1, n, m_totalOpeningAngle, ov));
    for (size_t i = 0; i < secondaries.size(); ++i)
        secondaries[i]->ChangeOpeningAngle(PairGeometry::HeadOpening(int(i), n, m_totalOpeningAngle, ov));
}

// Sets the pair's tilt and realigns the heads. A tilt above 0 points all heads at direction 0 and
// lets the tilt separate them; otherwise the heads are spread by direction again.
void MultiMachine::SetGateTilt(double tilt) {
    // Stored first because _HeadTilt and _ApplyHeadDirection read it.
    m_dualTilt = tilt;
    const Head primary = _Primary();
    if (primary) {
        primary->SetGateTilt(_HeadTilt(-1));
        // The primary's state keeps the tilt of the pair, not the head's own share, and
        // _InitializeMultiSonar reads it back from there.
        _WriteHeadState(primary, [tilt](SonarStateManager& m) { m.GetSystemState()->SetDualTilt(tilt); });
    }
    if (tilt > 0) {
        for (size_t i = 1; i < m_heads.size(); ++i)
            if (const Head head = m_heads[i].lock())
                head->SetGateTilt(_HeadTilt(int(i) - 1));
        // The same sum as in ChangeOpeningAngle: tilt 20 and total 90 give 130 per head. It is
        // sent directly because the total has not changed and ChangeOpeningAngle would return
        // early.
        const double o = 2.0 * tilt + m_totalOpeningAngle;
        _EveryHead([](SonarDataMachine& h) { h.ChangeDirection(0.0); });
        _EveryHead([o](SonarDataMachine& h) { h.ChangeOpeningAngle(o); });
        return;
    }
    const double ov = primary ? _Overlap(primary) : 0.0;
    _ApplyHeadDirection(primary, -1, ov);
    for (size_t i = 1; i < m_heads.size(); ++i) {
        const Head head = m_heads[i].lock();
        if (!head)
            continue;
        head->SetGateTilt(_HeadTilt(int(i) - 1));
        _ApplyHeadDirection(head, int(i) - 1, ov);
    }
}

// Changes the beam distribution of all heads, then narrows the total opening if the new
// distribution does not allow the present one.
void MultiMachine::ChangeBeamDistribution(BeamDistribution bd) {
    if (bd.GetFlag()) {
        MultiMachineLog().error("MSB mode is not allowed in a dual-head! Set to default.");
        // A flagged distribution does not end the call; the default one is applied in its place.
        bd = BeamDistribution();
    }
    const Head primary = _Primary();
    if (!primary)
        return;
    SonarStateManager* psm = _PrimaryView();
    // Clamped against the distribution passed in, not the stored sector limits, because the
    // primary's copy still holds the old ones until it announces the change.
    const double clamped =
        PairGeometry::ClampTotalOpening(m_totalOpeningAngle, m_pairDirection, psm->GetRollCompensation() > 0, bd,
                                        psm->GetMinAngle(), psm->GetWedgeOverlap());
    _EveryHead([&bd](SonarDataMachine& h) { h.ChangeBeamDistribution(bd); });
    if (clamped != m_totalOpeningAngle)
        ChangeOpeningAngle(clamped);
}

// ---- transmit split

void MultiMachine::ChangeTxSettings(TxPulseSettings tx) {
    // Splits one record for the pair into one per live head. Entry 0 is for the primary and entry
    // i + 1 for secondary i, so the split and the sending must use the same list. An empty result
    // sends nothing.
    const std::vector<Head> secondaries = _Secondaries();
    const std::vector<TxPulseSettings> records = PairGeometry::SplitTransmit(tx, int(secondaries.size()));
    if (records.empty())
        return;
    if (const Head primary = _Primary())
        primary->ChangeTxSettings(records[0]);
    for (size_t i = 0; i < secondaries.size(); ++i)
        secondaries[i]->ChangeTxSettings(records[i + 1]);
}

// A frequency change at any head becomes a change for the pair: the heads' records are combined
// into one, the new frequency is put in, and the result is split again.
void MultiMachine::_OnRequestedFrequencyChanged(double freq) {
    const Head primary = _Primary();
    if (!primary)
        return;
    TxPulseSettings tx = _PrimaryView()->GetTxSettings();
    // The copy of a destroyed head stays in its slot, so the head itself is checked to keep old
    // settings out of the sum.
    for (size_t i = 1; i < m_heads.size(); ++i)
        if (!m_heads[i].expired())
            tx = TxPulseSettings::Combine(tx, _HeadView(i)->GetTxSettings());
    tx.requested_frequency = freq;
    ChangeTxSettings(tx);
}

// Adapts the pulse to a new transmit range. Hints without the range bit are ignored, as the
// presenter announces other state changes through the same signal.
void MultiMachine::_OnAdaptTxRangeChanged(std::shared_ptr<SystemState> state, uint64_t hint) {
    if (!state || !(hint & AdaptTxSettingsNode::kAdaptTxRangeBit))
        return;
    const double range = state->GetAdaptTxRange();
    const Head primary = _Primary();
    if (!primary)
        return;
    SonarStateManager* psm = _PrimaryView();
    // The survey-type table is the primary's own; its manager hands out whole tables to any thread.
    const std::pair<double, double> looked =
        primary->GetSonarStateManager()->LookupBandwidthAndSweepTime(psm->GetRequestedFrequency(), range);
    // Only bandwidth and sweep time come from the table; the other values stay as the primary has
    // them, and the split then reaches all heads.
    TxPulseSettings tx = psm->GetTxSettings();
    tx.bandwidth = looked.first;
    tx.sweep_time = looked.second;
    ChangeTxSettings(tx);
}

// ---- ping rate, trigger and sound velocity

void MultiMachine::ChangePingRate(float frequency) {
    if (const Head primary = _Primary())
        primary->ChangePingRate(frequency);
    _EverySecondary([frequency](SonarDataMachine& h) { h.ChangeMaxPingRate(frequency); });
}

void MultiMachine::SetPingAndTriggerMode(PingMode pmode, TriggerMode::Mode tmode) {
    // The adaptive rate runs on the head's adaptive trigger; the primary's trigger output drives
    // the secondaries' external trigger in every internal mode, so the pair needs no other.
    if (pmode == PingMode(3))
        tmode = TriggerMode::Mode(3);
    // The secondaries keep the external trigger mode given to them in _InitializeMultiSonar.
    if (const Head primary = _Primary())
        primary->SetPingAndTriggerMode(pmode, tmode);
}

// The edge matters for the external trigger input, which only the secondaries run on.
void MultiMachine::SetTriggerEdge(TriggerEdge edge) {
    _EverySecondary([edge](SonarDataMachine& h) { h.SetTriggerEdge(edge); });
}

// Only stores the value. The relay reads it at its next tick, so nothing is sent from here.
void MultiMachine::UpdateLastSoundVelocity(float soundVel) { m_lastSoundVelocity = soundVel; }

void MultiMachine::ChangeSoundVelocity(float soundVel) {
    _EveryHead([soundVel](SonarDataMachine& h) { h.ChangeSoundVelocity(soundVel); });
}

// With source 1 the primary runs automatic sound velocity and the relay feeds the secondaries;
// with source 2 it is the other way round. With another source, or when switching off, all heads
// get the same flag and no relay runs.
void MultiMachine::ChangeAutoSoundVelocity(bool enable) {
    const int source = ReadSoundVelocitySource();
    // True only for source 2 while enabled. _InitializeMultiSonar reads the flag from the
    // primary's state to decide whether to switch automatic mode on again.
    const bool force = source == 2 && enable;
    _WriteHeadState(_Primary(), [force](SonarStateManager& m) { m.SetForceShowAutoSos(force); });
    // Done in all cases, so that switching off or changing the source leaves no earlier timer
    // sending values.
    _StopSoundVelocityRelay();
    if (enable && source == 1) {
        if (const Head primary = _Primary())
            primary->ChangeAutoSoundVelocity(true);
        _StartSoundVelocityRelay(1);
    } else if (enable && source == 2) {
        _EverySecondary([](SonarDataMachine& h) { h.ChangeAutoSoundVelocity(true); });
        _StartSoundVelocityRelay(2);
    } else {
        _EveryHead([enable](SonarDataMachine& h) { h.ChangeAutoSoundVelocity(enable); });
    }
}

// Sends the latest stored velocity at a fixed interval to the heads that do not run automatic
// mode: the secondaries for mode 1, the primary otherwise. The first value goes out after one
// interval, not at once.
void MultiMachine::_StartSoundVelocityRelay(int mode) {
    _StopSoundVelocityRelay();
    auto* timer = new QTimer(this);
    timer->setInterval(m_soundVelocityRelayMs);
    // The lambda reads the member at each tick, so it picks up values stored after the relay was
    // started.
    connect(timer, &QTimer::timeout, this, [this, mode] {
        if (mode == 1) {
            _EverySecondary([this](SonarDataMachine& h) { h.ChangeSoundVelocity(m_lastSoundVelocity); });
        } else if (const Head primary = _Primary()) {
            primary->ChangeSoundVelocity(m_lastSoundVelocity);
        }
    });
    timer->start();
    m_soundVelocityRelay = timer;
}

// Deleting the timer also drops its connection. With no relay running the pointer is null and the
// delete does nothing, so this may be called at any time.
void MultiMachine::_StopSoundVelocityRelay() { delete m_soundVelocityRelay.data(); }

// ---- recording and tags

void MultiMachine::StartRecording(RecordingInfo info) {
    const Head primary = _Primary();
    if (!primary)
        return;
    // A running recording and its 7k files are left as they are.
    if (const std::shared_ptr<ImageRecorder> recorder = m_builder ? m_builder->GetImageRecorder() : nullptr) {
        if (recorder->IsRecording()) {
            emit RecordingError(QStringLiteral("Already recording %1: stop it first")
                                    .arg(QFileInfo(recorder->GetSessionFolderPath()).fileName()),
                                QString());
            return;
        }
    }
    // Each head's set-up as it last announced it, copied for the recording.
    std::vector<std::shared_ptr<ISonarSetup>> setups;
    // The primary's setup comes first, then those of the live secondaries in list order.
    setups.push_back(_PrimaryView()->SnapshotSonarSetup());
    std::vector<Head> secondaries;
    for (size_t i = 1; i < m_heads.size(); ++i)
        if (const Head secondary = m_heads[i].lock()) {
            setups.push_back(_HeadView(i)->SnapshotSonarSetup());
            // Kept as strong pointers, so the heads whose setups are recorded are the same ones
            // that start 7k files below.
            secondaries.push_back(secondary);
        }
    try {
        m_builder->StartRecording(setups, info);
    } catch (const std::exception& e) {
        // A failed start is reported by signal, not passed on to the caller, and carries no head
        // address. Returning here means no head starts a 7k file for a session that does not
        // exist.
        emit RecordingError(QStringLiteral("the recording could not start in %1: %2")
                                .arg(QString::fromStdString(info.GetSessionFolder().string()),
                                     QString::fromLocal8Bit(e.what())),
                            QString());
        return;
    }
    // The prefixes mark the primary's and the secondaries' 7k files, which are started with the
    // same session information.
    primary->StartS7kRecording(info, "M_");
    for (const Head& secondary : secondaries)
        secondary->StartS7kRecording(info, "S_");
}

// Ends the pair's recording and then the 7k files, in the order they were started.
void MultiMachine::StopRecording() {
    m_builder->StopRecording();
    _EveryHead([](SonarDataMachine& h) { h.StopS7kRecording(); });
}

// Gives 0 when there is no recorder to ask.
double MultiMachine::GetRecordingTimeRemaining() {
    const std::shared_ptr<ImageRecorder> recorder = m_builder ? m_builder->GetImageRecorder() : nullptr;
    return recorder ? recorder->GetRecordingTimeRemaining() : 0.0;
}

void MultiMachine::UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> pSessionInfo) {
    m_builder->UpdateCurrentSessionInfo(pSessionInfo);
}
// Tags belong to the pair's one recording, so the tag calls go to the builder and not to the
// heads.
void MultiMachine::TagScan(TAG_INFO tag) { m_builder->TagScan(tag); }
void MultiMachine::ModifyTag(TAG_INFO tag) { m_builder->ModifyTag(tag); }
bool MultiMachine::DeleteTag(TAG_INFO tag) { return m_builder->DeleteTag(tag); }
ZELK_PING_TIME MultiMachine::GetCurrentPingTime() { return m_builder->GetCurrentPingTime(); }
TagInfoSet MultiMachine::GetAllTags() { return m_builder->GetAllTags(); }

void MultiMachine::StartGridGeneration(GridGeneratorParams) {}
void MultiMachine::SetSonarDataPacketsToProcess(SonarDataPacketsToProcess) {}
void MultiMachine::SetSectorParameters(double, double, double, double) {}
void MultiMachine::RestoreSectorParameters(double, double, double, double) {}

// ---- data controls

void MultiMachine::SetMedianFilterMaskSize(int pixels) {
    _EveryHead([=](SonarDataMachine& h) { h.SetMedianFilterMaskSize(pixels); });
}
void MultiMachine::SetTemporalMedian(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.SetTemporalMedian(enable); });
}
// The pair's image has settings apart from those of the heads, so the builder is updated too;
// leaving it out would make the two differ. The colour map, gamma, side scan length and TVG calls
// follow the same rule.
void MultiMachine::SetBrightnessContrast(float brightness, float contrast) {
    _EveryHead([=](SonarDataMachine& h) { h.SetBrightnessContrast(brightness, contrast); });
    m_builder->SetBrightnessContrast(brightness, contrast);
}
void MultiMachine::SetColorMap(const QString& map) {
    _EveryHead([&](SonarDataMachine& h) { h.SetColorMap(map); });
    m_builder->SetColorMap(map);
}
void MultiMachine::SetGammaCorrection(double gamma) {
    _EveryHead([=](SonarDataMachine& h) { h.SetGammaCorrection(gamma); });
    m_builder->SetGammaCorrection(gamma);
}
void MultiMachine::SetSideScanLength(double length) {
    _EveryHead([=](SonarDataMachine& h) { h.SetSideScanLength(length); });
    m_builder->SetSideScanLength(length);
}
// Clears the pair's side scan only; the heads are not told.
void MultiMachine::ClearSideScan() { m_builder->ClearSideScan(); }
void MultiMachine::EnableMotionDetection(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableMotionDetection(enable); });
}
void MultiMachine::SetMotionDetectionParameters(MotionParameters parameters) {
    // The parameters are captured by reference, which works because the calls are finished before
    // this method returns.
    _EveryHead([&](SonarDataMachine& h) { h.SetMotionDetectionParameters(parameters); });
}
void MultiMachine::StopLearning(bool stop) {
    _EveryHead([=](SonarDataMachine& h) { h.StopLearning(stop); });
}
void MultiMachine::EnableSubWedge(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableSubWedge(enable); });
}
void MultiMachine::SetSubWedgeParams(SubWedgeParams params) {
    _EveryHead([&](SonarDataMachine& h) { h.SetSubWedgeParams(params); });
}
void MultiMachine::EnableLeakageDetection(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableLeakageDetection(enable); });
}
void MultiMachine::ShowLeakageHeatMap(bool show) {
    _EveryHead([=](SonarDataMachine& h) { h.ShowLeakageHeatMap(show); });
}
void MultiMachine::SetLeakageDetectionPars(LeakageDetectionParameters val) {
    _EveryHead([&](SonarDataMachine& h) { h.SetLeakageDetectionPars(val); });
}
void MultiMachine::EnableSerialMessenger(bool connect) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableSerialMessenger(connect); });
}
void MultiMachine::SetSerialParams(LeakageSerialMessengerParameters parameters) {
    _EveryHead([&](SonarDataMachine& h) { h.SetSerialParams(parameters); });
}
void MultiMachine::SetSerialParams(std::string port, int baudRate) {
    _EveryHead([&](SonarDataMachine& h) { h.SetSerialParams(port, baudRate); });
}
void MultiMachine::EnableEthernetMessenger(bool connect) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableEthernetMessenger(connect); });
}
void MultiMachine::SetEthernetParams(LeakageEthernetMessengerParameters parameters) {
    _EveryHead([&](SonarDataMachine& h) { h.SetEthernetParams(parameters); });
}
void MultiMachine::SetEthernetParams(uint32_t ip, int port) {
    _EveryHead([=](SonarDataMachine& h) { h.SetEthernetParams(ip, port); });
}
void MultiMachine::EnableSLS(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableSLS(enable); });
}
void MultiMachine::SetSLSParameters(SLSParameters parameters) {
    _EveryHead([&](SonarDataMachine& h) { h.SetSLSParameters(parameters); });
}
void MultiMachine::SetGraphicsPreferences(GraphicsParameters parameters) {
    _EveryHead([&](SonarDataMachine& h) { h.SetGraphicsPreferences(parameters); });
}
void MultiMachine::SetImageQuality(int quality) {
    _EveryHead([=](SonarDataMachine& h) { h.SetImageQuality(quality); });
}
void MultiMachine::EnableTimeTrace(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableTimeTrace(enable); });
}
// The channel is chosen in the pair's own time trace, while EnableTimeTrace switches the heads.
void MultiMachine::SetSelectedChannel(int channel) { m_timeTrace->SetSelectedChannel(channel); }
void MultiMachine::SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) {
    _EveryHead([=](SonarDataMachine& h) { h.SetTVG(dispTVG, dataTVG, spreading, absorption, gain); });
    m_builder->SetTVG(dispTVG, dataTVG, spreading, absorption, gain);
}
// Roll compensation also enters the clamp of the total opening. This call leaves the opening as it
// is; the setting counts at the next clamp, once the primary's copy shows it.
void MultiMachine::RollCompensate(bool compensate) {
    _EveryHead([=](SonarDataMachine& h) { h.RollCompensate(compensate); });
}
void MultiMachine::SetPitchStabilization(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.SetPitchStabilization(enable); });
}
void MultiMachine::KeepRollForSaving(bool keep) {
    _EveryHead([=](SonarDataMachine& h) { h.KeepRollForSaving(keep); });
}
void MultiMachine::SetTotalRange(double totalRange) {
    _EveryHead([=](SonarDataMachine& h) { h.SetTotalRange(totalRange); });
}
void MultiMachine::SetStreamingMode(StreamingMode sm) {
    _EveryHead([=](SonarDataMachine& h) { h.SetStreamingMode(sm); });
}
void MultiMachine::SetDisplayWaterColumn(bool display) {
    _EveryHead([=](SonarDataMachine& h) { h.SetDisplayWaterColumn(display); });
}
void MultiMachine::SetDisplaySideScan(bool display) {
    _EveryHead([=](SonarDataMachine& h) { h.SetDisplaySideScan(display); });
}
// Only logs the refusal; the heads keep the display they have.
void MultiMachine::SetMsbDisplayedData(MsbDisplayedFrequency) {
    MultiMachineLog().error("zelk_gui_facade::MultiMachine::SetMsbDisplayedData%s", kMsbRefused);
}
void MultiMachine::StopDataFlowToWedge(bool stop) {
    _EveryHead([=](SonarDataMachine& h) { h.StopDataFlowToWedge(stop); });
}
void MultiMachine::StopWedgeFlow(bool stop) {
    _EveryHead([=](SonarDataMachine& h) { h.StopWedgeFlow(stop); });
}
// The data comes from the pair's presenter, not from a single head, and is null when there is no
// builder or presenter.
std::shared_ptr<ProcessedSideScanData> MultiMachine::GetSS() {
    const std::shared_ptr<ImagePresenter> presenter = m_builder ? m_builder->GetImagePresenter() : nullptr;
    return presenter ? presenter->GetProcessedSideScanData() : nullptr;
}

// ---- head controls

void MultiMachine::ChangeBottomPointSize(int pointSize) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeBottomPointSize(pointSize); });
}
void MultiMachine::ChangeDisplayTextSize(int textSize) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeDisplayTextSize(textSize); });
}
void MultiMachine::ChangeWedgeDisplayPreference(WedgeDisplayPreference rotation) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeWedgeDisplayPreference(rotation); });
}
void MultiMachine::ChangeUnitSystem(UnitSystem units) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeUnitSystem(units); });
}
void MultiMachine::ChangeBathyPointColor(BathyPresetColors colorcombo, BathyPointsColor colors) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeBathyPointColor(colorcombo, colors); });
}
void MultiMachine::SetSonarOrientation(double, double, double) {}
// MSB settings are refused for a pair: the call is logged and no head is changed.
void MultiMachine::ChangeMsbSettings(MsbSettings) { MultiMachineLog().error("%s", kMsbRefused); }
void MultiMachine::ChangeTxAperture(ApertureWidth width) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeTxAperture(width); });
}
void MultiMachine::EnableAutomaticBandwidth(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableAutomaticBandwidth(enable); });
}
void MultiMachine::ChangeMsbSpecificSettings(bool) { MultiMachineLog().error("%s", kMsbRefused); }
void MultiMachine::ChangeFocusDistance(double distance) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeFocusDistance(distance); });
}
void MultiMachine::SetResolution(Resolution res) {
    _EveryHead([&](SonarDataMachine& h) { h.SetResolution(res); });
}
// Only the primary has padding set; _InitializeMultiSonar gives it the secondaries' range cutoff
// by the same route.
void MultiMachine::SetPadding(double padding) {
    if (const Head primary = _Primary())
        primary->SetPadding(padding);
}
void MultiMachine::ChangeUpperFilter(double start) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeUpperFilter(start); });
}
// Needs both the primary and the first secondary. If either is gone, the remaining heads are not
// changed either, unlike in ChangeUpperFilter.
void MultiMachine::ChangeLowerFilter(double start) {
    const Head primary = _Primary();
    const Head first = m_heads.size() > 1 ? m_heads[1].lock() : Head();
    if (!primary || !first) {
        MultiMachineLog().info("Master or Salve Missing");
        return;
    }
    _EveryHead([=](SonarDataMachine& h) { h.ChangeLowerFilter(start); });
}
void MultiMachine::StopVexaScanning() {
    _EveryHead([](SonarDataMachine& h) { h.StopVexaScanning(); });
}
void MultiMachine::ChangeVexaDirection(float angleDeg) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeVexaDirection(angleDeg); });
}
void MultiMachine::ChangeVexaOpeningAngle(float angleDeg) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeVexaOpeningAngle(angleDeg); });
}
void MultiMachine::ChangeVexaBeamNumber(int number) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeVexaBeamNumber(number); });
}
void MultiMachine::ChangeVexaDisplayAllAngles(bool showAll) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeVexaDisplayAllAngles(showAll); });
}
void MultiMachine::ChangeVexaDisplayAngle(double angleDeg) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeVexaDisplayAngle(angleDeg); });
}
void MultiMachine::ChangeVga(double start, double ramp) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeVga(start, ramp); });
}
void MultiMachine::ChangeStatThreshold(int groupSize, int colinearity, int intensity) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeStatThreshold(groupSize, colinearity, intensity); });
}
void MultiMachine::SetAutoGatePreset(int presetEnum) {
    _EveryHead([=](SonarDataMachine& h) { h.SetAutoGatePreset(presetEnum); });
}
void MultiMachine::SetAutoAdaptiveGates(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.SetAutoAdaptiveGates(enable); });
}
void MultiMachine::ChangeTestPoint(int tp) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeTestPoint(tp); });
}
void MultiMachine::ChangeGateMode(int enumGM) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeGateMode(enumGM); });
    // The mode is also noted in the primary's state as the pair's gate mode, which
    // _InitializeMultiSonar reads back and applies to all heads.
    _WriteHeadState(_Primary(), [enumGM](SonarStateManager& m) { m.GetSystemState()->SetDualGate(enumGM); });
}
void MultiMachine::ChangeOperation(int mode) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeOperation(mode); });
}
void MultiMachine::SetMultiDetectSensitivity(double sensitivity) {
    _EveryHead([=](SonarDataMachine& h) { h.SetMultiDetectSensitivity(sensitivity); });
}
void MultiMachine::SetBathyAmpPhase(int value) {
    _EveryHead([=](SonarDataMachine& h) { h.SetBathyAmpPhase(value); });
}
void MultiMachine::ChangeFollowingBottom(bool following) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeFollowingBottom(following); });
}
void MultiMachine::SetFollowBDA(bool followBDA) {
    _EveryHead([=](SonarDataMachine& h) { h.SetFollowBDA(followBDA); });
}
// Limits all heads, the primary included, whereas ChangePingRate sets a maximum only on the
// secondaries.
void MultiMachine::ChangeMaxPingRate(float maxPing) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeMaxPingRate(maxPing); });
}
void MultiMachine::ChangeGains(double adc, int bf, int mf, int vf) {
    _EveryHead([=](SonarDataMachine& h) { h.ChangeGains(adc, bf, mf, vf); });
}
void MultiMachine::SetGain(double gain) {
    _EveryHead([=](SonarDataMachine& h) { h.SetGain(gain); });
}
void MultiMachine::SetAutoGain(int ag) {
    _EveryHead([=](SonarDataMachine& h) { h.SetAutoGain(ag); });
}
// The factory settings go to all heads. Any other preset goes to the primary alone, whose
// PredefinedApplied signal then starts _InitializeMultiSonar and so carries the settings to the
// secondaries.
void MultiMachine::ApplyPredefined(QString settingsName) {
    if (settingsName == QLatin1String(kFactoryName)) {
        _EveryHead([&](SonarDataMachine& h) { h.ApplyPredefined(settingsName); });
    } else if (const Head primary = _Primary()) {
        primary->ApplyPredefined(settingsName);
    }
}
void MultiMachine::ApplyPredefinedWithTimeSource(QString settingsName) {
    // The factory settings take the ordinary route to all heads, without the time source variant.
    if (settingsName == QLatin1String(kFactoryName))
        ApplyPredefined(settingsName);
    else if (const Head primary = _Primary())
        primary->ApplyPredefinedWithTimeSource(settingsName);
}
// A preset is made from the primary alone, which matches how ApplyPredefined loads it.
void MultiMachine::CreatePredefined(QString settingsName) {
    if (const Head primary = _Primary())
        primary->CreatePredefined(settingsName);
}
void MultiMachine::AutoStartPlaying() {
    const Head primary = _Primary();
    // One setting decides for all heads. It is looked up by the part number copied at
    // construction, as the head's own information may change on its thread.
    if (!primary || !ReadStartPlayingOnConnection(m_primaryPartNumber))
        return;
    _EveryHead([](SonarDataMachine& h) { h.StartPlaying(); });
}
void MultiMachine::StartPlaying() {
    _EveryHead([](SonarDataMachine& h) { h.StartPlaying(); });
}
void MultiMachine::StopPlaying() {
    _EveryHead([](SonarDataMachine& h) { h.StopPlaying(); });
}
void MultiMachine::RetrieveLogs() {
    _EveryHead([](SonarDataMachine& h) { h.RetrieveLogs(); });
}
void MultiMachine::SendCommand(QString command) {
    _EveryHead([&](SonarDataMachine& h) { h.SendCommand(command); });
}
void MultiMachine::S7kServerOn(bool on) {
    _EveryHead([=](SonarDataMachine& h) { h.S7kServerOn(on); });
}
// Gives the heads consecutive ports: with 7000 for the primary, the secondaries get 7001, 7002 and
// so on.
void MultiMachine::S7kServerSetPort(uint16_t port) {
    if (const Head primary = _Primary())
        primary->S7kServerSetPort(port);
    // Written as i + 1 < size so that an empty list cannot make the unsigned size wrap round.
    for (size_t i = 0; i + 1 < m_heads.size(); ++i) {
        const Head head = m_heads[i + 1].lock();
        // The port follows from the slot, so a missing head leaves its number unused and the
        // others keep theirs.
        if (!head)
            continue;
        // No wrap past the last port: such a head keeps the port it has.
        const uint32_t next = uint32_t(port) + 1u + uint32_t(i);
        // The sum is made in 32 bits so that it can exceed the 16-bit range and be caught: port
        // 65535 gives 65536 for the first secondary, which is skipped.
        if (next > 65535u) {
            MultiMachineLog().error("S7kServerSetPort: no port above %u for secondary head %u; it keeps its port", unsigned(port),
                        unsigned(i));
            continue;
        }
        head->S7kServerSetPort(uint16_t(next));
    }
}
void MultiMachine::S7kServerSetAutoStart(bool autoStart) {
    _EveryHead([=](SonarDataMachine& h) { h.S7kServerSetAutoStart(autoStart); });
}
void MultiMachine::S7kServerSetForcePush(bool forcePush) {
    _EveryHead([=](SonarDataMachine& h) { h.S7kServerSetForcePush(forcePush); });
}
void MultiMachine::S7kServerSetMultiDetectPoints(bool upper, bool lower) {
    _EveryHead([=](SonarDataMachine& h) { h.S7kServerSetMultiDetectPoints(upper, lower); });
}
void MultiMachine::SetS7kRealTimeExport(bool exp) {
    _EveryHead([=](SonarDataMachine& h) { h.SetS7kRealTimeExport(exp); });
}
void MultiMachine::SetSonarTiming(int timeSource, QString NTPServer) {
    _EveryHead([&](SonarDataMachine& h) { h.SetSonarTiming(timeSource, NTPServer); });
}
void MultiMachine::EnableAcousticZoom(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableAcousticZoom(enable); });
}
void MultiMachine::EnableGraphicalZoom(bool enable) {
    _EveryHead([=](SonarDataMachine& h) { h.EnableGraphicalZoom(enable); });
}
void MultiMachine::AddExternalNode(std::unique_ptr<IProcessPacketNode>, std::string) {
    throw std::logic_error("Not yet implement");
}
// The same node object is given to each live head under one name, so it can receive packets from
// several heads. It is then connected once to the pair's recorder.
void MultiMachine::AddNode(IProcessPacketNode* node, std::string name) {
    _EveryHead([&](SonarDataMachine& h) { h.AddNode(node, name); });
    m_builder->ConnectToRecorder(node);
}

}  // namespace zelk_gui_facade

#include "moc_MultiMachine.cpp"
