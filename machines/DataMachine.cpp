/*
 * Applies display, detection and messenger settings to the processing graph and passes them to the
 * state manager. A queued slot first asks _QueueToMachineThread whether to go on; on false the
 * body must not run now and the slot returns at once. On true the body runs under _Guarded, which
 * keeps exceptions from leaving the slot. Calls that come before _Initialized() is true are copied
 * into m_held, one per slot name, and ReleaseHeldCalls runs them later. Holding a call looks its
 * argument types up by name, so they must be registered beforehand.
 */
#include "machines/DataMachine.h"

#include "Engine/SonarInfo.h"
#include "Engine/StateManager.h"
#include "imaging/ProcessedData.h"
#include "machines/Builder.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/SideLobeSuppressionNode.h"
#include "nodes/SideScanNode.h"
#include "views/timetrace/TimeTraceProducer.h"
#include "nodes/TrafficNode.h"

#include <QMetaType>
#include <QPointF>
#include <QStringList>
#include <QThread>
#include <log4cpp/Category.hh>

#include <exception>

namespace {
log4cpp::Category& MachineLog() { return log4cpp::Category::getInstance("DataMachine"); }

// The name is passed as text because lookups go by text: an alias such as uint32_t is found only
// under a name registered for it, even though Qt knows the underlying type.
template <typename T>
void Register(const char* name) {
    qRegisterMetaType<T>(name);
}

// Registers the types while this file's statics are initialised, before the first use of the class
// in the usual case.
[[maybe_unused]] const bool s_registered = [] {
    RegisterDataMachineMetaTypes();
    return true;
}();

}  // namespace

// The text must match what the slots write in Q_ARG, character for character, since _CopyArguments
// looks the type up by that text. A new slot with an argument type of its own needs an entry here,
// otherwise its calls cannot be held. Registering a name again for the same type does no harm, so
// this may run more than once.
void RegisterDataMachineMetaTypes() {
    // Slot arguments.
    Register<uint32_t>("uint32_t");
    Register<std::string>("std::string");
    Register<MotionParameters>("MotionParameters");
    Register<SubWedgeParams>("SubWedgeParams");
    Register<SLSParameters>("SLSParameters");
    Register<LeakageDetectionParameters>("LeakageDetectionParameters");
    Register<GraphicsParameters>("GraphicsParameters");
    Register<MsbDisplayedFrequency>("MsbDisplayedFrequency");
    // The subclasses' streaming-mode slot.
    Register<StreamingMode>("StreamingMode");
    // Signal arguments.
    Register<std::shared_ptr<ProcessedBathyData>>("std::shared_ptr<ProcessedBathyData>");
    Register<std::shared_ptr<ProcessedWaterColData>>("std::shared_ptr<ProcessedWaterColData>");
    Register<std::shared_ptr<ProcessedSideScanData>>("std::shared_ptr<ProcessedSideScanData>");
    Register<std::shared_ptr<TimeTraceData>>("std::shared_ptr<TimeTraceData>");
    Register<std::shared_ptr<ISonarSetup>>("std::shared_ptr<ISonarSetup>");
    Register<std::shared_ptr<SystemState>>("std::shared_ptr<SystemState>");
    Register<SonarSetupHint::EnumType>("SonarSetupHint::EnumType");
    Register<uint64_t>("uint64_t");
    // Sequential containers (Qt adds their iterable conversion).
    Register<std::vector<int>>("std::vector<int>");
    Register<std::vector<QPointF>>("std::vector<QPointF>");
}

DataMachine::DataMachine() : m_sonarInfo(std::make_shared<SonarInfo>()) {
    // The order of static initialisation between source files is not fixed, so a machine built by
    // another file's static could come before s_registered. This local static covers that case and
    // runs once, even with several threads constructing machines.
    static const bool registered = [] {
        RegisterDataMachineMetaTypes();
        return true;
    }();
    (void)registered;
    (void)s_registered;
}

// Without sonar info the kind is 0, which IsScanIndexed() reports as not scan indexed.
int DataMachine::GetModelKind() { return m_sonarInfo ? m_sonarInfo->GetModelKind() : 0; }

// Model kind 1 is the forward-looking kind; a recorded machine reports its recording's kind.
bool DataMachine::IsScanIndexed() { return GetModelKind() == 1; }

// Calls still held are dropped without being run; only their argument copies are freed.
DataMachine::~DataMachine() {
    for (auto& held : m_held)
        _Release(held.second);
}

// This implementation is ready from the start, so with it _QueueToMachineThread never holds a
// call.
bool DataMachine::_Initialized() { return true; }

// Decides whether the calling slot may run its body now. The name must be the slot's own and the
// arguments must match its signature, because a held call is later invoked by exactly these. A
// slot that gets false has to return without touching the graph or the state manager.
bool DataMachine::_QueueToMachineThread(const std::string& name, Qt::ConnectionType type, QGenericArgument a0,
                                        QGenericArgument a1, QGenericArgument a2, QGenericArgument a3,
                                        QGenericArgument a4, QGenericArgument a5, QGenericArgument a6,
                                        QGenericArgument a7, QGenericArgument a8, QGenericArgument a9) {
    // Any answer other than 1 ends the slot here; only with 1 does this same call carry on.
    if (QueueToSelf(name, type, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9) != 1)
        return false;
    // Tear-down is never held back.
    if (type == Qt::BlockingQueuedConnection || _Initialized())
        return true;
    // The result is not passed on: when an argument cannot be copied, _Hold has logged it and the
    // call is lost.
    _Hold(name, type, {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9});
    return false;
}

// Keeps the latest call per slot name. With SetGammaCorrection(1.0) and then
// SetGammaCorrection(2.2) held, only 2.2 is left to run. If copying fails, an earlier held call of
// that name stays as it was.
bool DataMachine::_Hold(const std::string& name, Qt::ConnectionType type,
                        const std::vector<QGenericArgument>& arguments) {
    HeldCall call;
    call.type = type;
    const char* unregistered = nullptr;
    if (!_CopyArguments(arguments, call.arguments, &unregistered)) {
        MachineLog().error("Cannot hold %s: argument type %s is not registered", name.c_str(), unregistered);
        return false;
    }
    auto it = m_held.find(name);
    if (it != m_held.end()) {
        // The old copies are freed before the assignment overwrites the only pointers to them.
        _Release(it->second);
        it->second = std::move(call);
    } else {
        m_held.emplace(name, std::move(call));
    }
    return true;
}

void DataMachine::_Release(HeldCall& call) { _DestroyArguments(call.arguments); }

// Copies the arguments because a QGenericArgument merely points at the slot's parameters, which
// are gone once the slot returns. The outcome is all or nothing: out is written only after every
// copy succeeded, and on failure unregistered names the type that was not found.
bool DataMachine::_CopyArguments(const std::vector<QGenericArgument>& arguments, std::vector<CopiedArgument>& out,
                                 const char** unregistered) {
    std::vector<CopiedArgument> copies;
    for (const QGenericArgument& argument : arguments) {
        // Unused arguments are default ones without a name, so the first of them marks the end of
        // the list. SetBrightnessContrast passes ten entries on, of which two are copied.
        if (!argument.name())
            break;
        CopiedArgument copied;
        copied.typeName = argument.name();
        copied.typeId = QMetaType::type(argument.name());
        if (copied.typeId == QMetaType::UnknownType) {
            *unregistered = argument.name();
            // Copies made before the unknown type was met have no other owner yet.
            _DestroyArguments(copies);
            return false;
        }
        // Copy-constructs a new object of the type on the heap; it must go back through
        // QMetaType::destroy with the same type id.
        copied.copy = QMetaType::create(copied.typeId, argument.data());
        copies.push_back(copied);
    }
    out = std::move(copies);
    return true;
}

// Clearing the list afterwards makes a second release of the same call do nothing.
void DataMachine::_DestroyArguments(std::vector<CopiedArgument>& arguments) {
    for (CopiedArgument& argument : arguments)
        QMetaType::destroy(argument.typeId, argument.copy);
    arguments.clear();
}

// Runs the held calls and frees their copies. They run in the order of their names, not in the
// order they were made: with both held, EnableSubWedge comes before SetSubWedgeParams, so the
// enabled flag in the latter's parameters is the one that lasts.
void DataMachine::ReleaseHeldCalls() {
    std::map<std::string, HeldCall> held;
    // The map is emptied before any slot runs. A slot invoked below passes through
    // _QueueToMachineThread again and may hold a call anew; that entry lands in m_held without
    // disturbing this loop.
    held.swap(m_held);
    for (auto& entry : held) {
        HeldCall& call = entry.second;
        // A newer call of this name is already on its way.
        if (PendingCalls(entry.first) == 0) {
            // Ten is the number of arguments invokeMethod takes; entries left unset stay nameless
            // and are ignored.
            QGenericArgument a[10];
            for (size_t i = 0; i < call.arguments.size() && i < 10; ++i)
                a[i] = QGenericArgument(call.arguments[i].typeName.constData(), call.arguments[i].copy);
            // The direct connection runs the slot before invokeMethod returns, so the copies can
            // be freed right after it. The type names help Qt find the matching overload.
            QMetaObject::invokeMethod(this, entry.first.c_str(), Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4],
                                      a[5], a[6], a[7], a[8], a[9]);
        }
        // Reached for a skipped call as well, whose copies need freeing just the same.
        _Release(call);
    }
}

// Runs the body before returning, which is why the slots can capture their parameters by
// reference. An exception ends the body at that point, so steps after the throwing one are left
// out. Slots called from within a body have a guard of their own: a failure there is logged under
// the inner name and the outer body goes on.
void DataMachine::_Guarded(const char* name, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        MachineLog().error("Failed executing command in %s: %s", name, e.what());
    } catch (...) {
        MachineLog().error("Failed executing command in %s", name);
    }
}

// Takes the second of the words separated by single spaces as the range: "Range 50 m" gives 50.
// Text with fewer than two parts is ignored, and so is "Range  50" with two spaces, because the
// kept empty part between them is not a number. The decimal sign is a point whatever the locale,
// so "12,5" is ignored too. Queueing is left to SetTotalRange.
void DataMachine::SetTotalRangeFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return;
    bool ok = false;
    const double value = parts[1].toDouble(&ok);
    if (ok)
        SetTotalRange(value);
}

// Shows the pattern of most slots below: queue or go on, then the graph, then the state manager.
// Each of the two may be absent and is then skipped. As the graph comes first, a node that throws
// keeps the value from reaching the state manager.
void DataMachine::SetMedianFilterMaskSize(int pixels) {
    if (!_QueueToMachineThread("SetMedianFilterMaskSize", Qt::QueuedConnection, Q_ARG(int, pixels)))
        return;
    _Guarded("SetMedianFilterMaskSize", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetMedianFilterNode()->SetMedianFilterMaskSize(pixels);
        if (m_stateManager)
            m_stateManager->SetMedianFilterMaskSize(pixels);
    });
}

// The builder hands the pair to two nodes, m_brightnessContrast and m_ssBrightness, so both chains
// change together.
void DataMachine::SetBrightnessContrast(float brightness, float contrast) {
    if (!_QueueToMachineThread("SetBrightnessContrast", Qt::QueuedConnection, Q_ARG(float, brightness),
                               Q_ARG(float, contrast)))
        return;
    _Guarded("SetBrightnessContrast", [&] {
        if (Builder* builder = GetBuilder())
            builder->SetBrightnessContrast(brightness, contrast);
        if (m_stateManager)
            m_stateManager->SetBrightnessContrast(brightness, contrast);
    });
}

void DataMachine::SetGammaCorrection(double gamma) {
    if (!_QueueToMachineThread("SetGammaCorrection", Qt::QueuedConnection, Q_ARG(double, gamma)))
        return;
    _Guarded("SetGammaCorrection", [&] {
        if (Builder* builder = GetBuilder())
            builder->SetGammaCorrection(gamma);
        if (m_stateManager)
            m_stateManager->SetGammaCorrection(gamma);
    });
}

// The switches become 1.0 or 0.0 because Builder::SetTVG takes doubles and tests dispTVG against
// zero. It does not use dataTVG, so that switch has an effect only through the state manager.
void DataMachine::SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) {
    if (!_QueueToMachineThread("SetTVG", Qt::QueuedConnection, Q_ARG(bool, dispTVG), Q_ARG(bool, dataTVG),
                               Q_ARG(float, spreading), Q_ARG(float, absorption), Q_ARG(float, gain)))
        return;
    _Guarded("SetTVG", [&] {
        if (Builder* builder = GetBuilder())
            builder->SetTVG(dispTVG ? 1.0 : 0.0, dataTVG ? 1.0 : 0.0, double(spreading), double(absorption), gain);
        // The state manager takes absorption before spreading.
        if (m_stateManager)
            m_stateManager->SetTVG(dispTVG, dataTVG, absorption, spreading, gain);
    });
}

// No graph node is set here; without a state manager the call does nothing.
void DataMachine::SetTotalRange(double totalRange) {
    if (!_QueueToMachineThread("SetTotalRange", Qt::QueuedConnection, Q_ARG(double, totalRange)))
        return;
    _Guarded("SetTotalRange", [&] {
        if (m_stateManager)
            m_stateManager->SetTotalRange(totalRange);
    });
}

// Acts on the builder's m_wedgeStopper alone, whereas StopWedgeFlow sets m_viewStopper and
// m_motionViewStopper. Neither state is passed to the state manager.
void DataMachine::StopDataFlowToWedge(bool stop) {
    if (!_QueueToMachineThread("StopDataFlowToWedge", Qt::QueuedConnection, Q_ARG(bool, stop)))
        return;
    _Guarded("StopDataFlowToWedge", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetWedgeTrafficStopper()->SetStopDataFlow(stop);
    });
}

void DataMachine::StopWedgeFlow(bool stop) {
    if (!_QueueToMachineThread("StopWedgeFlow", Qt::QueuedConnection, Q_ARG(bool, stop)))
        return;
    _Guarded("StopWedgeFlow", [&] {
        if (Builder* builder = GetBuilder())
            builder->StopWedgeFlow(stop);
    });
}

// This getter and the two after it are not queued: they run on the calling thread and return null
// when there is no builder or presenter.
std::shared_ptr<ProcessedWaterColData> DataMachine::GetWC() {
    Builder* builder = GetBuilder();
    ImagePresenter* presenter = builder ? builder->GetImagePresenter() : nullptr;
    return presenter ? presenter->GetWaterColumnImage() : nullptr;
}

std::shared_ptr<ProcessedBathyData> DataMachine::GetBathy() {
    Builder* builder = GetBuilder();
    ImagePresenter* presenter = builder ? builder->GetImagePresenter() : nullptr;
    return presenter ? presenter->GetProcessedBathyData() : nullptr;
}

std::shared_ptr<ProcessedSideScanData> DataMachine::GetSS() {
    Builder* builder = GetBuilder();
    ImagePresenter* presenter = builder ? builder->GetImagePresenter() : nullptr;
    return presenter ? presenter->GetProcessedSideScanData() : nullptr;
}

// Neither queued nor guarded, so the picture is cleared on the calling thread and an exception
// would reach the caller.
void DataMachine::ClearSideScan() {
    if (Builder* builder = GetBuilder())
        builder->GetSideScanNode()->ClearSideScan();
}

void DataMachine::SetTemporalMedian(bool enable) {
    if (!_QueueToMachineThread("SetTemporalMedian", Qt::QueuedConnection, Q_ARG(bool, enable)))
        return;
    _Guarded("SetTemporalMedian", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetTemporalMedianFilterNode()->SetTemporalMedian(enable);
        if (m_stateManager)
            m_stateManager->SetTemporalMedian(enable);
    });
}

// Reaches only the main presenter; the builder's m_motionPresenter is not told.
void DataMachine::SetColorMap(const QString& map) {
    if (!_QueueToMachineThread("SetColorMap", Qt::QueuedConnection, Q_ARG(QString, map)))
        return;
    _Guarded("SetColorMap", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetImagePresenter()->SetColorMap(map);
        if (m_stateManager)
            m_stateManager->SetColorMap(map);
    });
}

void DataMachine::SetSideScanLength(double length) {
    if (!_QueueToMachineThread("SetSideScanLength", Qt::QueuedConnection, Q_ARG(double, length)))
        return;
    _Guarded("SetSideScanLength", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetSideScanNode()->SetSideScanLength(length);
        if (m_stateManager)
            m_stateManager->SetSideScanLength(length);
    });
}

void DataMachine::EnableSLS(bool enable) {
    if (!_QueueToMachineThread("EnableSLS", Qt::QueuedConnection, Q_ARG(bool, enable)))
        return;
    _Guarded("EnableSLS", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetSideLobeSuppressionNode()->EnableSLS(enable);
        if (m_stateManager)
            m_stateManager->EnableSLS(enable);
    });
}

// Reaches the image processor that GetImageProcessor() returns, not m_motionImageProcessor, which
// the builder keeps separately. SetGraphicsPreferences does the same.
void DataMachine::SetImageQuality(int quality) {
    if (!_QueueToMachineThread("SetImageQuality", Qt::QueuedConnection, Q_ARG(int, quality)))
        return;
    _Guarded("SetImageQuality", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetImageProcessor()->SetImageQuality(quality);
        if (m_stateManager)
            m_stateManager->SetImageQuality(quality);
    });
}

// This slot and SetSelectedChannel act on the graph only. Nothing is passed to the state manager,
// so without a builder the setting is lost.
void DataMachine::EnableTimeTrace(bool enable) {
    if (!_QueueToMachineThread("EnableTimeTrace", Qt::QueuedConnection, Q_ARG(bool, enable)))
        return;
    _Guarded("EnableTimeTrace", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetTimeTraceProducer()->EnableTimeTrace(enable);
    });
}

void DataMachine::SetSelectedChannel(int channel) {
    if (!_QueueToMachineThread("SetSelectedChannel", Qt::QueuedConnection, Q_ARG(int, channel)))
        return;
    _Guarded("SetSelectedChannel", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetTimeTraceProducer()->SetSelectedChannel(channel);
    });
}

// The builder passes the switch on only if its trunk has a position compensation node. The state
// manager is told either way, as 1 or 0.
void DataMachine::RollCompensate(bool compensate) {
    if (!_QueueToMachineThread("RollCompensate", Qt::QueuedConnection, Q_ARG(bool, compensate)))
        return;
    _Guarded("RollCompensate", [&] {
        if (Builder* builder = GetBuilder())
            builder->RollCompensate(compensate);
        if (m_stateManager)
            m_stateManager->SetRollCompensation(compensate ? 1 : 0);
    });
}

void DataMachine::SetDisplayWaterColumn(bool display) {
    if (!_QueueToMachineThread("SetDisplayWaterColumn", Qt::QueuedConnection, Q_ARG(bool, display)))
        return;
    _Guarded("SetDisplayWaterColumn", [&] {
        if (m_stateManager)
            m_stateManager->SetDisplayWaterColumn(display);
    });
}

void DataMachine::SetDisplaySideScan(bool display) {
    if (!_QueueToMachineThread("SetDisplaySideScan", Qt::QueuedConnection, Q_ARG(bool, display)))
        return;
    _Guarded("SetDisplaySideScan", [&] {
        if (m_stateManager)
            m_stateManager->SetDisplaySideScan(display);
    });
}

// Keeps three things in step: the graph, the enable_md flag in the stored parameters, and leakage
// detection, which is switched off along with motion detection. Calls between this slot and
// EnableLeakageDetection cannot go round in circles: this one calls the other only with false, and
// the other calls back only with true.
void DataMachine::EnableMotionDetection(bool enable) {
    if (!_QueueToMachineThread("EnableMotionDetection", Qt::QueuedConnection, Q_ARG(bool, enable)))
        return;
    _Guarded("EnableMotionDetection", [&] {
        if (Builder* builder = GetBuilder())
            builder->EnableMotionDetection(enable);
        if (!m_stateManager)
            return;
        // Starting from the current parameters changes enable_md alone and leaves the remaining
        // fields as they were.
        MotionParameters parameters = m_stateManager->GetMotionDetectionParameters();
        parameters.enable_md = enable;
        SetMotionDetectionParameters(parameters);
        if (!enable && m_stateManager->IsLeakageDetectionEnabled())
            EnableLeakageDetection(false);
    });
}

// Gives the parameters to the detector and the state manager, but does not open or close the
// motion traffic filter. Builder::EnableMotionDetection does that, so setting enable_md through
// this slot alone is not the same as calling EnableMotionDetection.
void DataMachine::SetMotionDetectionParameters(MotionParameters parameters) {
    if (!_QueueToMachineThread("SetMotionDetectionParameters", Qt::QueuedConnection,
                               Q_ARG(MotionParameters, parameters)))
        return;
    _Guarded("SetMotionDetectionParameters", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetMotionDetectProcessor()->SetMotionDetectionParameters(parameters);
        if (m_stateManager)
            m_stateManager->SetMotionDetectionParameters(parameters);
    });
}

// Writes 0.0 to stop and -1.0 to resume into extra_value and sends the whole set through
// SetMotionDetectionParameters, so that detector and state manager get the same values.
void DataMachine::StopLearning(bool stop) {
    if (!_QueueToMachineThread("StopLearning", Qt::QueuedConnection, Q_ARG(bool, stop)))
        return;
    _Guarded("StopLearning", [&] {
        if (!m_stateManager)
            return;
        MotionParameters parameters = m_stateManager->GetMotionDetectionParameters();
        parameters.extra_value = stop ? 0.0 : -1.0;
        SetMotionDetectionParameters(parameters);
    });
}

// Switching the sub wedge on also switches motion detection on if it was off; switching it off
// leaves motion detection as it is.
void DataMachine::EnableSubWedge(bool enable) {
    if (!_QueueToMachineThread("EnableSubWedge", Qt::QueuedConnection, Q_ARG(bool, enable)))
        return;
    _Guarded("EnableSubWedge", [&] {
        if (!m_stateManager)
            return;
        const MotionParameters before = m_stateManager->GetMotionDetectionParameters();
        MotionParameters parameters = before;
        parameters.sub_wedge.enabled = enable;
        // Sent before the call below, because EnableMotionDetection reads the parameters from the
        // state manager again and passes the full set on. In the other order it would work with
        // the old sub wedge flag.
        SetMotionDetectionParameters(parameters);
        if (enable && !before.enable_md)
            EnableMotionDetection(true);
    });
}

// Replaces the whole sub wedge block, its enabled flag included, so parameters with enabled false
// turn the sub wedge off. Unlike EnableSubWedge, it does not switch motion detection on.
void DataMachine::SetSubWedgeParams(SubWedgeParams params) {
    if (!_QueueToMachineThread("SetSubWedgeParams", Qt::QueuedConnection, Q_ARG(SubWedgeParams, params)))
        return;
    _Guarded("SetSubWedgeParams", [&] {
        if (!m_stateManager)
            return;
        MotionParameters parameters = m_stateManager->GetMotionDetectionParameters();
        parameters.sub_wedge = params;
        SetMotionDetectionParameters(parameters);
    });
}

// Leakage detection brings motion detection with it: enabling it while enable_md is false also
// calls EnableMotionDetection(true). Disabling it leaves motion detection running.
void DataMachine::EnableLeakageDetection(bool enable) {
    if (!_QueueToMachineThread("EnableLeakageDetection", Qt::QueuedConnection, Q_ARG(bool, enable)))
        return;
    _Guarded("EnableLeakageDetection", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->EnableLeakageDetection(enable);
        if (!m_stateManager)
            return;
        // Comes before EnableMotionDetection, so the state manager has heard of leakage detection
        // by the time motion detection starts.
        m_stateManager->EnableLeakageDetection(enable);
        if (enable && !m_stateManager->GetMotionDetectionParameters().enable_md)
            EnableMotionDetection(true);
    });
}

// Sets the node only; the state manager is not told about the heat map.
void DataMachine::ShowLeakageHeatMap(bool show) {
    if (!_QueueToMachineThread("ShowLeakageHeatMap", Qt::QueuedConnection, Q_ARG(bool, show)))
        return;
    _Guarded("ShowLeakageHeatMap", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->ShowLeakageHeatMap(show);
    });
}

void DataMachine::SetLeakageDetectionPars(LeakageDetectionParameters val) {
    if (!_QueueToMachineThread("SetLeakageDetectionPars", Qt::QueuedConnection,
                               Q_ARG(LeakageDetectionParameters, val)))
        return;
    _Guarded("SetLeakageDetectionPars", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->SetLeakageDetectionPars(val);
        if (m_stateManager)
            m_stateManager->SetLeakageDetectionPars(val);
    });
}

// Changes just the enabled flag of the current settings. Since those come from the state manager,
// nothing happens without one, not even in the graph. The node gets the settings first: if
// applying them throws, they are not passed to the state manager.
void DataMachine::EnableSerialMessenger(bool connect) {
    if (!_QueueToMachineThread("EnableSerialMessenger", Qt::QueuedConnection, Q_ARG(bool, connect)))
        return;
    _Guarded("EnableSerialMessenger", [&] {
        if (!m_stateManager)
            return;
        LeakageSerialMessengerParameters settings = m_stateManager->GetSerialMessengerSettings();
        settings.enabled = connect;
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->ApplySerialSettings(settings);
        m_stateManager->SetSerialMessengerSettings(settings);
    });
}

// Replaces port and baud rate and carries the enabled flag over, so a messenger that is switched
// off stays off.
void DataMachine::SetSerialParams(std::string port, int baudRate) {
    if (!_QueueToMachineThread("SetSerialParams", Qt::QueuedConnection, Q_ARG(std::string, port),
                               Q_ARG(int, baudRate)))
        return;
    _Guarded("SetSerialParams", [&] {
        if (!m_stateManager)
            return;
        LeakageSerialMessengerParameters settings = m_stateManager->GetSerialMessengerSettings();
        settings.port_name = port;
        settings.baud_rate = baudRate;
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->ApplySerialSettings(settings);
        m_stateManager->SetSerialMessengerSettings(settings);
    });
}

// Unpacks the struct into the overload above, which does the queueing, so what is held under this
// name is a string and an int. The struct's own enabled flag is not used; EnableSerialMessenger
// sets that.
void DataMachine::SetSerialParams(LeakageSerialMessengerParameters parameters) {
    SetSerialParams(parameters.port_name, parameters.baud_rate);
}

// Works as EnableSerialMessenger does, on the Ethernet settings: address and port are kept and
// only the flag changes.
void DataMachine::EnableEthernetMessenger(bool connect) {
    if (!_QueueToMachineThread("EnableEthernetMessenger", Qt::QueuedConnection, Q_ARG(bool, connect)))
        return;
    _Guarded("EnableEthernetMessenger", [&] {
        if (!m_stateManager)
            return;
        LeakageEthernetMessengerParameters settings = m_stateManager->GetEthernetMessengerSettings();
        settings.enabled = connect;
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->ApplyEthernetSettings(settings);
        m_stateManager->SetEthernetMessengerSettings(settings);
    });
}

// The address is handed on as the number given, with no change of byte order here. The enabled
// flag keeps its current value.
void DataMachine::SetEthernetParams(uint32_t ip, int port) {
    if (!_QueueToMachineThread("SetEthernetParams", Qt::QueuedConnection, Q_ARG(uint32_t, ip), Q_ARG(int, port)))
        return;
    _Guarded("SetEthernetParams", [&] {
        if (!m_stateManager)
            return;
        LeakageEthernetMessengerParameters settings = m_stateManager->GetEthernetMessengerSettings();
        settings.address = ip;
        settings.port = port;
        if (Builder* builder = GetBuilder())
            builder->GetLeakageDetectionNode()->ApplyEthernetSettings(settings);
        m_stateManager->SetEthernetMessengerSettings(settings);
    });
}

// Only address and port are taken from the struct; its enabled flag is ignored, as in the serial
// case.
void DataMachine::SetEthernetParams(LeakageEthernetMessengerParameters parameters) {
    SetEthernetParams(parameters.address, parameters.port);
}

void DataMachine::SetSLSParameters(SLSParameters parameters) {
    if (!_QueueToMachineThread("SetSLSParameters", Qt::QueuedConnection, Q_ARG(SLSParameters, parameters)))
        return;
    _Guarded("SetSLSParameters", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetSideLobeSuppressionNode()->SetSLSParameters(parameters);
        if (m_stateManager)
            m_stateManager->SetSLSParameters(parameters);
    });
}

void DataMachine::SetGraphicsPreferences(GraphicsParameters parameters) {
    if (!_QueueToMachineThread("SetGraphicsPreferences", Qt::QueuedConnection,
                               Q_ARG(GraphicsParameters, parameters)))
        return;
    _Guarded("SetGraphicsPreferences", [&] {
        if (Builder* builder = GetBuilder())
            builder->GetImageProcessor()->SetGraphicsPreferences(parameters);
        if (m_stateManager)
            m_stateManager->SetGraphicsPreferences(parameters);
    });
}

// The choice goes to the state manager as a plain int32_t. The builder's band selector nodes are
// not set from here.
void DataMachine::SetMsbDisplayedData(MsbDisplayedFrequency displayed) {
    if (!_QueueToMachineThread("SetMsbDisplayedData", Qt::QueuedConnection,
                               Q_ARG(MsbDisplayedFrequency, displayed)))
        return;
    _Guarded("SetMsbDisplayedData", [&] {
        if (m_stateManager)
            m_stateManager->SetMsbDisplayedData(int32_t(displayed));
    });
}

#include "moc_DataMachine.cpp"
