/*
 * Keeps two settings records in step with a data machine, its state manager and a display facade,
 * and tells the wedge views when a record has changed. SetMachine and SetDisplay wire up the
 * sources; from then on the slots write new values first and emit WedgeChanged afterwards, so a
 * listener that calls the getters reads the new state. Edits travel the other way, from the views
 * straight to the display facade.
 */
#include "facade/WedgeVeduru.h"

#include "Engine/SonarInfo.h"
#include "facade/DisplayVeduru.h"
#include "imaging/ProcessedData.h"
#include "machines/DataMachine.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

#include <exception>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& WedgeVeduruLog() { return log4cpp::Category::getInstance("WedgeVeduru"); }
}  // namespace

WedgeVeduru::WedgeVeduru() = default;
WedgeVeduru::~WedgeVeduru() = default;

void WedgeVeduru::SetMachine(const std::shared_ptr<DataMachine>& machine)
{
    // Stored before the null test, so a null machine empties the getters while earlier connections
    // and settings stay as they were.
    m_machine = machine;
    if (!machine)
        return;
    m_wedgeSettings.bathymetricFrames = !machine->IsScanIndexed();
    m_wedgeSettings.reservedFlag = false;
    const SonarInfo* info = machine->GetSonarInfo();
    // Missing sonar info leaves the flag false. SetSonarRole writes privilege and dualHead but
    // does not touch this one.
    m_wedgeSettings.secondaryHead = info && info->GetPrivilege() != 0;

    DataMachine* m = machine.get();
    // Without a state manager the setup and state slots stay unconnected, and only the total range
    // is taken from the system state. Both branches get it from the machine's own signal.
    if (StateManager* state = m->GetStateManager()) {
        connect(state, &StateManager::SonarSetupChanged, this, &WedgeVeduru::_OnSetupChanged);
        connect(m, &DataMachine::SystemStateChanged, this, &WedgeVeduru::_OnTotalRangeChanged);
        connect(state, &StateManager::SystemStateChanged, this, &WedgeVeduru::_OnStateChanged);
    } else {
        connect(m, &DataMachine::SystemStateChanged, this, &WedgeVeduru::_OnTotalRangeChanged);
    }
    connect(m, &DataMachine::DisplaySetupChanged, this, &WedgeVeduru::_OnDisplaySetupChanged);
    // Signal to signal, with no slot between. BathyReady and WCReady carry no data here: a
    // receiver fetches the product with GetBathy or GetWC and may find a newer one than was
    // announced.
    connect(m, &DataMachine::BathyReady, this, &WedgeVeduru::BathyReady);
    connect(m, &DataMachine::WCReady, this, &WedgeVeduru::WCReady);
    connect(m, &DataMachine::MotionDetectImageReady, this, &WedgeVeduru::MotionDataReady);
    connect(m, &DataMachine::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady);
}

std::shared_ptr<ProcessedBathyData> WedgeVeduru::GetBathy() const
{
    const auto machine = m_machine.lock();
    return machine ? machine->GetBathy() : nullptr;
}

std::shared_ptr<ProcessedWaterColData> WedgeVeduru::GetWC() const
{
    const auto machine = m_machine.lock();
    return machine ? machine->GetWC() : nullptr;
}

void WedgeVeduru::SetDisplay(const std::weak_ptr<DisplayVeduru>& display)
{
    m_display = display;
    const auto bound = display.lock();
    if (!bound)
        return;
    // The lambda goes through m_display instead of capturing bound: a captured shared pointer
    // would live in the display's own connection and keep the display alive. After a rebind, a
    // signal from an earlier display therefore reads the current one's settings.
    connect(bound.get(), &IVeduruSignals::TimeTraceChanged, this, [this](TimeTraceHint) {
        if (const auto current = m_display.lock()) {
            const bool enabled = current->GetTimeTraceSettings().enabled;
            // The first change is relayed even if the flag already holds that value; afterwards
            // true followed by true is dropped, and true followed by false goes out.
            if (m_timeTraceRelayed && enabled == m_wedgeSettings.timeTrace)
                return;
            m_timeTraceRelayed = true;
            m_wedgeSettings.timeTrace = enabled;
            emit WedgeChanged(WedgeHint::AllChanged);
        }
    });
}

void WedgeVeduru::SetCursorInfo(CursorInfo cursor)
{
    if (const auto display = m_display.lock())
        display->SetCursorInfo(cursor);
}

void WedgeVeduru::SetSectorParameters(double start, double stop, double direction, double open)
{
    if (const auto display = m_display.lock())
        display->SetSectorParameters(start, stop, direction, open);
}

void WedgeVeduru::RestoreSectorParameters(double start, double stop, double direction, double open)
{
    if (const auto display = m_display.lock())
        display->RestoreSectorParameters(start, stop, direction, open);
}

void WedgeVeduru::ChangeUpperFilter(double value)
{
    if (const auto display = m_display.lock())
        display->ChangeUpperFilter(value);
}

void WedgeVeduru::ChangeLowerFilter(double value)
{
    if (const auto display = m_display.lock())
        display->ChangeLowerFilter(value);
}

void WedgeVeduru::SetSubWedgeParams(SubWedgeParams params)
{
    if (const auto display = m_display.lock())
        display->SetSubWedgeParams(params);
}

void WedgeVeduru::EnableGraphicalZoom(bool enable)
{
    if (const auto display = m_display.lock())
        display->EnableGraphicalZoom(enable ? 1 : 0);
}

void WedgeVeduru::SetSonarRole(int32_t privilege, bool dualHead)
{
    m_wedgeSettings.privilege = privilege;
    m_wedgeSettings.dualHead = dualHead;
}

void WedgeVeduru::FillDisplaySetup(DisplaySettings& d, const ISonarSetup& setup)
{
    // Total range, minimum angle and the following-bottom flag are not set here. This class fills
    // them in its slots; any other caller has to supply its own.
    const SonarSetupData& r = setup.GetSetupData();
    d.setupValue16 = r.end_angle;
    d.setupValue20 = r.start_angle;
    d.guiGateMode = setup.GetGuiGateMode();
    d.viewingSector = setup.GetViewingSector();
    // The rotation is the sum of both angles: tilt 10 with orientation -3 gives 7.
    d.wedgeRotation = double(setup.GetTiltAngle() + setup.GetOrientationAngle());
    d.oldStartScan = setup.GetOldStartScan();
    d.oldStopDepth = setup.GetOldStopDepth();
    d.oldStopRange = setup.GetOldStopRange();
    d.rangeSpan = setup.GetRangeSpan();
    d.rangeStart = setup.GetRangeStart();
    d.flipImage = r.flip_image;
    d.setupFlag73 = r.acoustic_zoom;
    d.rollCompensationSetting = r.roll_compensation;
}

void WedgeVeduru::_OnSetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType)
{
    if (!setup)
        return;
    // Exceptions must not leave a slot, as Qt does not support throwing through its signal
    // delivery. A getter that throws halfway leaves the fields before it updated and no signal
    // sent.
    try {
        m_wedgeSettings.rollCompensationSetting = setup->GetSetupData().roll_compensation;
        m_wedgeSettings.minimumAngle = setup->GetMinAngle();
        m_wedgeSettings.startRange = setup->GetStartRange();
        m_wedgeSettings.stopRange = setup->GetStopRange();
        m_wedgeSettings.direction = setup->GetDirection();
        m_wedgeSettings.viewingSector = setup->GetViewingSector();
        m_wedgeSettings.orientationAngle = setup->GetOrientationAngle();
        emit WedgeChanged(WedgeHint(WedgeHint::AllChanged));
    } catch (const std::exception& e) {
        WedgeVeduruLog().error("WedgeVeduru::_OnSetupChanged: %s", e.what());
    }
}

void WedgeVeduru::_OnStateChanged(std::shared_ptr<SystemState> state, uint64_t)
{
    if (!state)
        return;
    try {
        WedgeSettings& w = m_wedgeSettings;
        const WedgeSettings before = w;
        w.followingBottom = state->GetFollowingBottom();
        w.metric = state->GetUnitSystem() == 0;
        w.graphicalZoom = state->GetGraphicalZoom();
        w.acousticZoom = state->GetAcousticZoom();
        w.displayTextSize = state->GetDisplayTextSize();
        w.bathyPointColors = state->GetBathyPointsColor();
        w.bottomPointSize = state->GetBottomPointSize();
        w.showGridMode = state->GetShowGridMode();
        w.wedgeDisplayPreference = state->GetWedgeDisplayPreference();
        w.motionDisplay = state->GetMotionParameters().sub_wedge;
        // Mirrored without a signal of its own: a change of this flag also fails the comparison
        // below, which sends AllChanged.
        m_displaySettings.followingBottom = w.followingBottom;
        // The state changes many times a second (the 7k server's saturation flags among others):
        // the views hear of it only when what this part takes from it changed.
        const BathyPointsColor &c0 = before.bathyPointColors, &c1 = w.bathyPointColors;
        // Each field copied above has to appear in this comparison; one left out would be stored
        // but not announced until some other field changed.
        const bool same = m_stateRelayed && before.followingBottom == w.followingBottom && before.metric == w.metric &&
                          before.graphicalZoom == w.graphicalZoom && before.acousticZoom == w.acousticZoom &&
                          before.displayTextSize == w.displayTextSize && c0.good == c1.good &&
                          c0.low_snr == c1.low_snr && c0.flyer == c1.flyer && c0.bad == c1.bad && c0.md == c1.md &&
                          before.bottomPointSize == w.bottomPointSize && before.showGridMode == w.showGridMode &&
                          before.wedgeDisplayPreference == w.wedgeDisplayPreference &&
                          before.motionDisplay == w.motionDisplay;
        if (same)
            return;
        m_stateRelayed = true;
        emit WedgeChanged(WedgeHint(WedgeHint::AllChanged));
    } catch (const std::exception& e) {
        WedgeVeduruLog().error("WedgeVeduru::_OnStateChanged: %s", e.what());
    }
}

void WedgeVeduru::_OnTotalRangeChanged(std::shared_ptr<SystemState> state, uint64_t)
{
    if (!state)
        return;
    const double before = m_displaySettings.totalRange;
    // Stored even when nothing is emitted. With span 0, a total of 50 is kept silently; once a
    // setup makes the span 30, the next state with 50 is relayed because none was before, and a
    // further 50 is not.
    m_displaySettings.totalRange = state->GetTotalRange();
    // Every state change comes here: a relay only when the total range changed (or was never relayed).
    if (m_displaySettings.rangeSpan > 0.0 && (!m_totalRangeRelayed || !(before == m_displaySettings.totalRange))) {
        m_totalRangeRelayed = true;
        emit WedgeChanged(WedgeHint(WedgeHint::DisplayChanged));
    }
}

void WedgeVeduru::_OnDisplaySetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType)
{
    if (!setup)
        return;
    try {
        FillDisplaySetup(m_displaySettings, *setup);
        // FillDisplaySetup leaves this field out, so it comes from the wedge settings and is as
        // recent as the last _OnSetupChanged.
        m_displaySettings.minimumAngle = m_wedgeSettings.minimumAngle;
        emit WedgeChanged(WedgeHint(WedgeHint::DisplayChanged));
    } catch (const std::exception& e) {
        WedgeVeduruLog().error("WedgeVeduru::_OnDisplaySetupChanged: %s", e.what());
    }
}

}  // namespace zelk_gui_facade

#include "moc_WedgeVeduru.cpp"
