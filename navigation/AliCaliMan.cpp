/*
 * Runs the heading alignment as a state machine driven by status messages, setup messages, timers
 * and user requests. The normal path is 0, 4, 5, 6, 8, 9, 10, 11 and 12: heading errors converge
 * first, then GAMS status bits carry the calibration until its result may be committed. State 7
 * follows a pre-alignment timeout or opens the grace period, 13 is failure, and 1 leads to 2
 * (cancelled) or 3 (restoring failed). Most transitions fill m_state and call EmitState, which
 * publishes the record and then clears the page request.
 */
#include "navigation/AliCaliMan.h"

#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <QTimer>

namespace {

// Hint bits of the INS notifications.
constexpr uint64_t kHintGeneralStatus = 0x40;  // every group 10
constexpr uint64_t kHintRmsErrors = 0x400;     // group 2
constexpr uint64_t kHintGamsInstallation = 0x2;  // message 21

// GAMS status bits.
constexpr uint16_t kGamsCalibrating = 0x001;
constexpr uint16_t kGamsCalibrationDone = 0x002;
constexpr uint16_t kGamsCalibrationFailed = 0x004;
constexpr uint16_t kGamsCalibrationInProgress = 0x008;
constexpr uint16_t kGamsSolutionOk = 0x040;
constexpr uint16_t kGamsCalibrationStarted = 0x100;

// Used only in the message text; it matches the default preAlignmentMs of 2100000 and does not
// follow other Intervals.
constexpr int kPreAlignmentMinutes = 35;

OffsetsVector ToOffsets(const INSSetup::Vector3& v)
{
    return OffsetsVector{v[0], v[1], v[2]};
}

}  // namespace

ApplanixAliCaliMan::ApplanixAliCaliMan(const OffsetsVector& initialBaseline, double initialSeparation,
                                       ConvergenceMonitor* monitor, QObject* parent)
    : ApplanixAliCaliMan(initialBaseline, initialSeparation, monitor, Intervals(), parent)
{
}

ApplanixAliCaliMan::ApplanixAliCaliMan(const OffsetsVector& initialBaseline, double initialSeparation,
                                       ConvergenceMonitor* monitor, const Intervals& intervals, QObject* parent)
    : AliCaliMan(parent), m_monitor(monitor), m_intervals(intervals)
{
    // The initial pair is kept untouched as the target to restore on cancellation, while baseline
    // and separation follow the device's reports.
    m_state.initialBaseline = initialBaseline;
    m_state.initialSeparation = initialSeparation;
    m_state.baseline = initialBaseline;
    m_state.separation = initialSeparation;
    m_state.headingErrorThreshold = m_monitor->GetThreshold();

    m_stageTimer = new QTimer(this);
    m_stageTimer->setSingleShot(true);
    m_stageTimer->setInterval(m_intervals.preAlignmentMs);
    connect(m_stageTimer, &QTimer::timeout, this, &ApplanixAliCaliMan::OnStageTimer);

    m_alignmentTimer = new QTimer(this);
    m_alignmentTimer->setSingleShot(true);
    m_alignmentTimer->setInterval(m_intervals.alignmentMs);
    connect(m_alignmentTimer, &QTimer::timeout, this, &ApplanixAliCaliMan::OnAlignmentTimer);
    // The alignment limit runs from the StartCalibration signal, not from StartProcess. The empty
    // qOverload picks start() without arguments, which uses the interval set above.
    connect(this, &AliCaliMan::StartCalibration, m_alignmentTimer, qOverload<>(&QTimer::start));

    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setSingleShot(true);
    m_restoreTimer->setInterval(m_intervals.restoreMs);
    connect(m_restoreTimer, &QTimer::timeout, this, &ApplanixAliCaliMan::OnRestoreTimer);
}

ApplanixAliCaliMan::~ApplanixAliCaliMan() = default;

double ApplanixAliCaliMan::GetHeadingErrorThreshold() const
{
    return m_monitor->GetThreshold();
}

// Refuses while a cancellation runs (1) or is complete (2), before the first heading error after
// the start (4), and once a commit is sent (12).
bool ApplanixAliCaliMan::IsCancellable() const
{
    const uint8_t s = m_state.state;
    return s != 1 && s != 2 && s != 4 && s != 12;
}

bool ApplanixAliCaliMan::IsCommittable() const
{
    return m_state.state == 11;
}

void ApplanixAliCaliMan::ClearPage()
{
    m_state.page = 0;
}

// The page is a one-time request: receivers must read it while the signal is being delivered,
// because it is back to 0 straight afterwards.
void ApplanixAliCaliMan::EmitState()
{
    emit StateChanged(&m_state);
    ClearPage();
}

void ApplanixAliCaliMan::StartProcess()
{
    if (m_state.state != 0)
        return;
    // Timer, state and emission come before the request, so an answer delivered directly from the
    // signal already finds state 4.
    m_stageTimer->start(m_intervals.preAlignmentMs);
    m_state.state = 4;
    m_state.page = 2;
    EmitState();
    emit InitiateCalibrationProcess(m_monitor->GetThreshold());
}

void ApplanixAliCaliMan::OnCalibrationProcessInitiated()
{
    m_state.processInitiated = true;
    EmitState();
}

void ApplanixAliCaliMan::OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t hint)
{
    if (!status)
        return;
    if (hint & kHintGeneralStatus) {
        // Stored even during cancellation, when no step is taken; RequestCancellation and
        // OnSettleTimer decide on the latest word kept here.
        m_state.gamsStatus = status->gamsStatus;
        if (m_state.state != 1)
            GamsStep(m_state.gamsStatus);
    }
    if (hint & kHintRmsErrors)
        HeadingRmsStep(status->headingRms);
}

// Takes at most one step per status word. A word with all bits set in state 6 only reaches 8;
// states 9 and 10 need further words.
void ApplanixAliCaliMan::GamsStep(uint16_t w)
{
    switch (m_state.state) {
    case 6:
    // State 7 is accepted too, so a calibration that begins after the pre-alignment timeout or
    // during the grace period still goes on.
    case 7:
        if (w & (kGamsCalibrationStarted | kGamsCalibrationInProgress)) {
            m_state.state = 8;
            m_state.page = 5;
            EmitState();
        }
        break;
    case 8:
        if (w & kGamsCalibrating) {
            m_state.state = 9;
            EmitState();
        }
        break;
    case 9:
        // Failure is tested before completion, so a word with both bits (0x006) ends in state 13.
        if (w & kGamsCalibrationFailed) {
            m_state.state = 13;
            m_state.page = 6;
            m_state.failureText = tr("Calculating heading alignment has failed");
            EmitState();
        } else if (w & kGamsCalibrationDone) {
            m_state.state = 10;
            // Each completed calibration gets a fresh timer; deleting the old one also drops a
            // pending timeout.
            delete m_settleTimer;
            m_settleTimer = new QTimer(this);
            m_settleTimer->setSingleShot(true);
            m_settleTimer->setInterval(m_intervals.settleMs);
            connect(m_settleTimer, &QTimer::timeout, this, &ApplanixAliCaliMan::OnSettleTimer);
            m_settleTimer->start();
            EmitState();
        }
        break;
    default:
        break;
    }
}

void ApplanixAliCaliMan::OnSettleTimer()
{
    // Judges the status word that is newest after the settling time, not the one that reported
    // completion.
    if (m_state.gamsStatus & kGamsSolutionOk) {
        m_state.state = 11;
        m_state.page = 7;
    } else {
        m_state.state = 13;
        m_state.page = 6;
        m_state.failureText = QStringLiteral("Please restart the wizard");
    }
    EmitState();
}

void ApplanixAliCaliMan::HeadingRmsStep(double x)
{
    if (m_state.state == 1 || !m_state.processInitiated)
        return;
    // The first heading error after initiation shows that data flows and moves on to state 5, even
    // if its value is not new to the monitor.
    if (m_state.state == 4) {
        m_state.state = 5;
        m_state.page = 3;
        EmitState();
    }
    // Skips a repeated value so that it does not count as another sample. Written as a negated
    // equality, it lets NaN on either side through.
    if (!(x == m_monitor->GetLatest()))
        RmsUpdate(x);
}

void ApplanixAliCaliMan::RmsUpdate(double x)
{
    // The sample goes in first because all the monitor queries below refer to the history
    // including it.
    const int32_t progress = m_monitor->AddSample(x);
    if (m_monitor->IsIncreasing() && m_monitor->IsAboveThreshold()) {
        m_state.warningText = QStringLiteral("Heading RMS error increasing - check lever arms, antenna connections etc.");
        m_state.rmsIncreasing = true;
    } else {
        m_state.warningText.clear();
        m_state.rmsIncreasing = false;
    }
    m_state.progress = progress;
    m_state.headingRms = m_monitor->GetLatest();
    // Only state 5 advances on convergence; in later states the samples still refresh the
    // progress, the error and the warning.
    if (m_state.state == 5 && m_monitor->IsConverged()) {
        m_state.state = 6;
        m_state.page = 4;
    }
    EmitState();
}

// One timer serves two deadlines, and the state at expiry tells which has passed. It is not
// stopped when the process moves on, so expiry in other states has to be ignored.
void ApplanixAliCaliMan::OnStageTimer()
{
    switch (m_state.state) {
    case 4:
    case 5:
        m_state.state = 7;
        m_state.page = 6;
        m_state.failureText = tr("Pre-alignment has timed out after %1 minutes").arg(kPreAlignmentMinutes);
        EmitState();
        break;
    // Converged, but no calibration has begun: the same timer is started again for the grace
    // period. graceSeconds is the figure for the display and is fixed at 30, independent of
    // graceMs.
    case 6:
        m_state.state = 7;
        m_state.graceSeconds = 30.0;
        m_stageTimer->start(m_intervals.graceMs);
        EmitState();
        break;
    case 7:
        m_state.page = 6;
        m_state.failureText = tr("Heading alignment process has timed out");
        EmitState();
        break;
    default:
        break;
    }
}

void ApplanixAliCaliMan::OnAlignmentTimer()
{
    if (m_state.state != 8 && m_state.state != 9)
        return;
    // Only the page and the text change; the state stays 8 or 9, so later status words can still
    // advance it.
    m_state.page = 6;
    m_state.failureText = tr("Heading alignment process has timed out");
    EmitState();
}

void ApplanixAliCaliMan::RequestCancellation()
{
    if (!IsCancellable())
        return;
    // Set before either branch, because OnCalibrationCancelled can finish the process at once and
    // OnINSSetupChanged confirms a restore only in state 1.
    m_state.state = 1;
    if (m_state.gamsStatus & (kGamsCalibrationInProgress | kGamsCalibrating))
        emit CancelCalibration();
    else
        OnCalibrationCancelled();
}

void ApplanixAliCaliMan::OnCalibrationCancelled()
{
    // Without an initiated process there is no alignment to put back, so the cancellation ends
    // here.
    if (!m_state.processInitiated) {
        m_restoreTimer->stop();
        m_state.state = 2;
        m_state.page = 8;
        EmitState();
        return;
    }
    // Started before the request so that a confirmation arriving directly from the signal can stop
    // it. The end comes from OnINSSetupChanged, or from OnRestoreTimer if no matching report
    // arrives.
    m_restoreTimer->start(m_intervals.restoreMs);
    emit CommitAlignment(m_state.initialBaseline);
}

void ApplanixAliCaliMan::OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint)
{
    if (!setup || !(hint & kHintGamsInstallation))
        return;
    m_state.baseline = ToOffsets(setup->GetGamsBaselineVector());
    m_state.separation = double(setup->GetGAMSInstallationParams().antennaSeparation);
    // The device has to report exactly the initial values; there is no tolerance. A report with
    // any other value leaves the restore timer running.
    if (m_state.state == 1 && m_state.baseline == m_state.initialBaseline &&
        m_state.separation == m_state.initialSeparation) {
        m_restoreTimer->stop();
        m_state.state = 2;
        m_state.page = 8;
        EmitState();
    }
}

void ApplanixAliCaliMan::OnRestoreTimer()
{
    OnCalibrationError(QStringLiteral("Restoring previous alignment timed out"));
}

void ApplanixAliCaliMan::OnCalibrationError(QString msg)
{
    // An error during cancellation, including the restore timeout, ends in state 3 and its text is
    // not stored. In any other state it counts as a failed alignment.
    if (m_state.state == 1) {
        m_state.state = 3;
        m_state.page = 9;
    } else {
        m_state.state = 13;
        m_state.page = 6;
        m_state.failureText = msg;
    }
    EmitState();
}

void ApplanixAliCaliMan::Commit()
{
    if (!IsCommittable())
        return;
    // Set before the signal, so a second Commit or a cancellation is refused from here on. The
    // baseline sent is the one last reported by the device.
    m_state.state = 12;
    emit CommitAlignment(m_state.baseline);
}

#include "moc_AliCaliMan.cpp"
