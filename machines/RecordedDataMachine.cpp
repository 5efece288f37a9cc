/*
 * Plays a recording through a processing graph that lives on the machine's own thread. A command
 * called from another thread is posted and returns at once; its body runs when the posted call
 * comes round, and a failure goes to the log and to the Error signal. A query blocks its caller
 * instead, and a failure leaves a preset value as the answer. The graph is built when the thread
 * starts, OpenRecording gives its source a session and pushes the stored settings into the nodes,
 * and tear-down ends the thread before the session and the graph are released.
 */
#include "machines/RecordedDataMachine.h"

#include "Engine/PlaybackStateManager.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarInfoManager.h"
#include "RecordedSession/RecordedSession.h"
#include "imaging/ImagePresenter.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "machines/PlaybackBuilder.h"
#include "machines/RecordedImageProducer.h"
#include "nodes/ThresholdNode.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <log4cpp/Category.hh>

#include <exception>
#include <limits>
#include <stdexcept>

namespace {
log4cpp::Category& RecordedDataMachineLog() { return log4cpp::Category::getInstance("RecordedDataMachine"); }

// Keeps the low 29 bits of a ping key and drops the head index above them: 0x20000005 becomes 5.
constexpr std::uint32_t kPingNumberMask = 0x1FFFFFFFu;
// The hint bit of a unit-system change: the only presenter state change the GUI takes.
constexpr uint64_t kUnitSystemBit = 0x400000000ull;
constexpr int32_t kRecordingOpen = 3;

// The part after the last "::" of a full command name.
std::string ShortName(const std::string& fullName) {
    // In "RecordedDataMachine::StartPlayback" the last "::" is at index 19, so the text from index
    // 21 on, "StartPlayback", is returned. A name without "::" comes back whole.
    const size_t at = fullName.rfind("::");
    return at == std::string::npos ? fullName : fullName.substr(at + 2);
}

// Sets the wait cursor while it lives, when there is a GUI and this is its thread.
class WaitCursor {
public:
    // The cast gives null without an application object and also for a plain QCoreApplication; the
    // && then skips the thread test, which needs an instance to ask.
    WaitCursor()
        : m_set(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                QThread::currentThread() == QCoreApplication::instance()->thread()) {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    // Fixed at construction, so the destructor restores exactly when the constructor set. Qt keeps
    // override cursors on a stack, and an unmatched push would leave the wait cursor showing.
    const bool m_set;
};
}  // namespace

RecordedDataMachine::RecordedDataMachine() {
    // Commands travel by these names.
    static const bool registered = [] {
        // A queued call stores copies of its arguments by type name, so these names must match the
        // type text given to Q_ARG in SetPrivilege and the tag commands.
        qRegisterMetaType<TAG_INFO>("TAG_INFO");
        qRegisterMetaType<uint32_t>("uint32_t");
        return true;
    }();
    (void)registered;
    SonarInfoManager::ReadSonarInfo(QString(), m_sonarInfo.get());
    // Made once, before the thread starts, so that anyone may connect to it as soon as the
    // constructor returns; it lives on the machine thread with the machine.
    m_stateManager = std::make_unique<PlaybackStateManager>();
    // Stays the last step: OnThreadStarted runs on the new thread and uses m_stateManager, so
    // whatever it needs must exist by now.
    StartThread(QStringLiteral("RecordedDataMachineThread"), {m_stateManager.get()});
}

RecordedDataMachine::~RecordedDataMachine() {
    // The order matters. The thread ends first, then the producer lets go of its plain session
    // pointer, then the session is destroyed, and the builder, which owns the producer, goes last.
    // m_producer is null here when the graph could not be built.
    _StopMachine();
    if (m_producer)
        m_producer->SetSession(nullptr);
    m_session.reset();
    m_producer = nullptr;
    m_builder.reset();
}

PlaybackStateManager* RecordedDataMachine::GetPlaybackStateManager() const {
    // The cast holds because the constructor makes a PlaybackStateManager and keeps it in the
    // base's pointer.
    return static_cast<PlaybackStateManager*>(m_stateManager.get());
}

Builder* RecordedDataMachine::GetBuilder() { return m_builder.get(); }

int RecordedDataMachine::GetModelKind() {
    if (m_session)
        return m_session->IsScanIndexed() ? 1 : 0;
    return DataMachine::GetModelKind();
}

// Throws instead of returning null so that command and query bodies need no checks of their own:
// _ExecuteCommand turns the exception into an Error signal, _ExecuteCommandX into a log entry.
// _Session works the same way.
RecordedImageProducer& RecordedDataMachine::_Producer() const {
    if (!m_producer)
        throw std::logic_error("Playback graph missing");
    return *m_producer;
}

RecordedSession& RecordedDataMachine::_Session() const {
    if (!m_session)
        throw std::logic_error("No recording open");
    return *m_session;
}

// ---- start-up and tear-down

void RecordedDataMachine::OnThreadStarted() {
    try {
        m_builder = std::make_unique<PlaybackBuilder>();
        m_builder->CreateNodes();
        m_builder->ConnectNodes();
    } catch (const std::exception& e) {
        RecordedDataMachineLog().error(std::string("RecordedDataMachine: the playback graph failed: ") + e.what());
        // m_producer is still null at this point. The thread keeps running without a graph, and a
        // command that needs one fails in _Producer with a message.
        m_builder.reset();
        return;
    }
    m_producer = m_builder->GetRecordedImageProducer();
    connect(m_producer, &RecordedImageProducer::PlaybackFinished, this, &RecordedDataMachine::_OnPlaybackFinished);
    connect(m_producer, &RecordedImageProducer::PlayBackError, this, &RecordedDataMachine::_OnPlayBackError);
    m_producer->SetStateManager(m_stateManager.get());

    ImagePresenter* presenter = m_builder->GetImagePresenter();
    connect(presenter, &ImagePresenter::WCReady, this, &DataMachine::WCReady);
    connect(presenter, &ImagePresenter::BathyReady, this, &DataMachine::BathyReady);
    // The presenter emits on the processing thread; the state manager is the machine thread's.
    connect(presenter, &ImagePresenter::DisplaySetupChanged, this,
            [this](std::shared_ptr<ISonarSetup> setup, uint64_t hint) {
                // Stored before the signal goes out, because the move below gives setup away and
                // because a directly connected receiver may ask the state manager for the new
                // set-up.
                m_stateManager->SetDisplaySetup(setup);
                emit DisplaySetupChanged(std::move(setup), hint);
            });
    connect(presenter, &ImagePresenter::SystemStateChanged, this,
            [this](std::shared_ptr<SystemState> state, uint64_t hint) {
                if (hint & kUnitSystemBit)
                    emit SystemStateChanged(std::move(state), hint);
            });
    connect(m_builder->GetMotionProcessPresenter(), &MotionProcessPresenter::MotionDetectImageReady, this,
            &DataMachine::MotionDetectImageReady);
    connect(m_builder->GetTimeTraceProducer(), &TimeTraceProducer::TimeTraceReady, this,
            &DataMachine::TimeTraceReady);
    connect(m_builder->GetLeakageDetectionNode(), &LeakageDetectionNode::HeatMapReady, this,
            &DataMachine::HeatMapReady);
    RecordedDataMachineLog().info("RecordedDataMachine initialized");
}

void RecordedDataMachine::Cleanup() {
    // A blocking queued call from the machine thread to itself would wait for ever.
    if (QThread::currentThread() == thread())
        return;
    // Once the thread has ended there is no event loop to answer a blocking call, so only the stop
    // and the save are left to do.
    if (IsThreadRunning())
        QMetaObject::invokeMethod(this, "_Cleanup", Qt::BlockingQueuedConnection);
    _StopMachine();
    // The thread has ended: nothing else touches the state now.
    m_stateManager->SaveSystemState();
}

void RecordedDataMachine::_Cleanup() {
    // The source is told to stop before the graph it feeds.
    StopPlayback();
    if (m_builder)
        m_builder->Stop();
}

void RecordedDataMachine::_StopMachine() { StopThread(); }

// ---- the command gate and the query runner

bool RecordedDataMachine::_QueueToMachineThread(const char* fullName, QGenericArgument a0, QGenericArgument a1) {
    // Qt finds a slot by its bare name, so each command that uses this gate must be a slot or
    // invokable whose parameters match the given arguments. The posted call enters the same
    // command again on the machine thread and passes the gate a second time. If seeks to 10, 20
    // and 30 are all posted before the thread gets to them, the first two get false and only 30
    // runs.
    const std::string slot = ShortName(fullName);
    const bool posting = thread() != QThread::currentThread();
    if (posting)
        RecordedDataMachineLog().info("Invoking " + slot);
    const bool run = DataMachine::_QueueToMachineThread(slot, Qt::QueuedConnection, a0, a1);
    if (!posting)
        RecordedDataMachineLog().info(std::string(fullName) + " -- Count : " + std::to_string(PendingCalls(slot)));
    return run;
}

// Exceptions are caught here because the command is usually entered from the event loop, and Qt
// does not support exceptions leaving a slot. The original caller has long returned, so the Error
// signal is how it can learn of the failure.
void RecordedDataMachine::_ExecuteCommand(const std::function<void()>& body, const char* fullName) {
    try {
        body();
    } catch (const std::exception& e) {
        RecordedDataMachineLog().error("RecordedDataMachine::_ExecuteCommand");
        RecordedDataMachineLog().info(std::string("Failed executing command in ") + fullName);
        RecordedDataMachineLog().info(e.what());
        emit Error(QString("Error in ") + fullName + " : " + QString::fromStdString(e.what()));
    }
}

// Emits no Error, unlike _ExecuteCommand: the waiting caller sees the failure as an unchanged
// result. func points to a std::function owned by that caller and is valid only while the caller
// is blocked.
void RecordedDataMachine::_ExecuteCommandX(void* func, QString callerFunction) {
    try {
        (*static_cast<std::function<void()>*>(func))();
    } catch (const std::exception& e) {
        RecordedDataMachineLog().error("RecordedDataMachine::_ExecuteCommandX");
        RecordedDataMachineLog().info("Failed executing command in " + callerFunction.toStdString());
        RecordedDataMachineLog().info(e.what());
    }
}

void RecordedDataMachine::_RunOnMachineThread(const char* fullName, std::function<void()>& work) const {
    auto* self = const_cast<RecordedDataMachine*>(this);
    // Work runs directly when the caller is already on the machine thread, as a blocking queued
    // call would deadlock there. This also lets command bodies use the queries.
    if (thread() == QThread::currentThread()) {
        self->_ExecuteCommandX(&work, fullName);
        return;
    }
    // Without a running thread the blocking call would never be answered. Skipping work leaves
    // _Query with its preset.
    if (!IsThreadRunning()) {
        RecordedDataMachineLog().warn(std::string(fullName) + ": the machine thread has ended");
        return;
    }
    QMetaObject::invokeMethod(self, "_ExecuteCommandX", Qt::BlockingQueuedConnection,
                              Q_ARG(void*, static_cast<void*>(&work)), Q_ARG(QString, QString(fullName)));
}

template <class R, class F>
R RecordedDataMachine::_Query(const char* fullName, R preset, F work) const {
    // The preset survives when work throws or does not run: with no recording open, _Session
    // throws, so GetNumberOfFrames gives 0 and FindNextAbsoluteFrameUp gives -1. R is deduced from
    // the preset, which is why the callers write 0u or std::string() and not a bare 0 or "".
    // Capturing locals by reference is sound because _RunOnMachineThread returns only after work
    // has finished or was skipped.
    R result = preset;
    std::function<void()> func = [&] { result = work(); };
    _RunOnMachineThread(fullName, func);
    return result;
}

// ---- opening a recording

bool RecordedDataMachine::OpenRecording(const QString& folderPath) {
    WaitCursor cursor;
    return _Query("RecordedDataMachine::OpenRecording", false, [&] {
        // The new session is opened before the current one is touched, so a folder that cannot be
        // opened leaves the present recording attached.
        auto session = std::make_unique<RecordedSession>();
        if (!session->OpenRecording(folderPath))
            return false;
        _AttachSession(std::move(session));
        return true;
    });
}

void RecordedDataMachine::_AttachSession(std::unique_ptr<RecordedSession> session) {
    RecordedImageProducer& producer = _Producer();
    // The old session is disconnected first, so that a late signal from it cannot overwrite the
    // set-up of the new one.
    if (RecordedSession* old = producer.GetSession()) {
        disconnect(old, &RecordedSession::SonarSetupChanged, this, &RecordedDataMachine::_OnSetupChangedFromSession);
        disconnect(old, &RecordedSession::tagsChanged, this, &RecordedDataMachine::tagsChanged);
    }
    if (!session) {
        m_stateManager->SetMachineState(0);
        return;
    }
    // The producer is given the new session first. The old one is destroyed only after both the
    // producer and m_session have moved on, so neither is left pointing to a dead object.
    producer.SetSession(session.get());
    std::unique_ptr<RecordedSession> previous = std::move(m_session);
    m_session = std::move(session);
    previous.reset();
    connect(m_session.get(), &RecordedSession::SonarSetupChanged, this,
            &RecordedDataMachine::_OnSetupChangedFromSession);
    connect(m_session.get(), &RecordedSession::tagsChanged, this, &RecordedDataMachine::tagsChanged);

    GetPlaybackStateManager()->SetSonarSetup(m_session->GetSonarSetup());
    StateManager& state = *m_stateManager;
    // Loading fills only the state manager. The setters that follow read each value back from it
    // and pass it on to the graph, which would otherwise keep the settings of the previous
    // recording or its defaults.
    state.LoadSystemState();
    DataMachine::SetDisplayWaterColumn(true);
    SetNoiseThreshold(state.GetNoiseThreshold());
    SetBrightnessContrast(state.GetBrightness(), state.GetContrast());
    SetTVG(state.GetTVGDisplay(), state.GetTVGData(), state.GetTVGSpreading(), state.GetTVGAbsorption(),
           state.GetTVGGain());
    SetGammaCorrection(state.GetGammaCorrection());
    SetColorMap(state.GetColorMap());
    SetImageQuality(state.GetImageQuality());
    EnableSLS(state.IsSLSEnabled());
    SetSLSParameters(state.GetSLSParameters());
    SetLeakageDetectionPars(state.GetLeakageDetectionPars());
    SetMotionDetectionParameters(state.GetMotionDetectionParameters());
    // The base version is called on purpose of scope: the override in this class would also
    // refresh the current image in the middle of attaching.
    DataMachine::SetMedianFilterMaskSize(state.GetMedianFilterMaskSize());
    state.NotifyAllSystemState();
    // Comes after everything else, when the session, the graph and the stored settings agree.
    state.SetMachineState(kRecordingOpen);
}

// ---- events of the producer and the session

void RecordedDataMachine::_OnSetupChangedFromSession(std::shared_ptr<ISonarSetup> setup) {
    GetPlaybackStateManager()->SetSonarSetup(setup);
    m_stateManager->SetOrientationOverride(false);
}

void RecordedDataMachine::_OnPlaybackFinished() { StopPlayback(); }

void RecordedDataMachine::_OnPlayBackError(QString msg) {
    // Playback is stopped before the message goes out, so a receiver of Error does not meet a
    // machine that is still being told to play.
    StopPlayback();
    emit Error(msg);
}

// ---- commands

void RecordedDataMachine::StartPlayback() {
    if (!_QueueToMachineThread("RecordedDataMachine::StartPlayback"))
        return;
    _ExecuteCommand(
        [&] {
            // The producer goes first: if the graph is missing or the start throws, SetPlaying is
            // not reached and the state does not claim a playback that never began. StopPlayback,
            // SetPlayBackSpeed and SetRepeatPlay keep the same order.
            _Producer().StartPlayback();
            m_stateManager->SetPlaying(true);
        },
        "RecordedDataMachine::StartPlayback");
}

void RecordedDataMachine::StopPlayback() {
    if (!_QueueToMachineThread("RecordedDataMachine::StopPlayback"))
        return;
    _ExecuteCommand(
        [&] {
            _Producer().StopPlayback();
            m_stateManager->SetPlaying(false);
        },
        "RecordedDataMachine::StopPlayback");
}

void RecordedDataMachine::RefreshCurrentImage() {
    if (!_QueueToMachineThread("RecordedDataMachine::RefreshCurrentImage"))
        return;
    _ExecuteCommand([&] { _Producer().RefreshCurrentImage(); }, "RecordedDataMachine::RefreshCurrentImage");
}

void RecordedDataMachine::SeekToFramenumber(int index) {
    if (!_QueueToMachineThread("RecordedDataMachine::SeekToFramenumber", Q_ARG(int, index)))
        return;
    _ExecuteCommand([&] { _Producer().SeekToFramenumber(index); }, "RecordedDataMachine::SeekToFramenumber");
}

void RecordedDataMachine::SetPlayBackSpeed(double playBackSpeed) {
    if (!_QueueToMachineThread("RecordedDataMachine::SetPlayBackSpeed", Q_ARG(double, playBackSpeed)))
        return;
    _ExecuteCommand(
        [&] {
            _Producer().SetPlayBackSpeed(playBackSpeed);
            GetPlaybackStateManager()->SetPlayBackSpeed(playBackSpeed);
        },
        "RecordedDataMachine::SetPlayBackSpeed");
}

void RecordedDataMachine::SetRepeatPlay(bool repeatOn) {
    if (!_QueueToMachineThread("RecordedDataMachine::SetRepeatPlay", Q_ARG(bool, repeatOn)))
        return;
    _ExecuteCommand(
        [&] {
            _Producer().SetRepeatPlay(repeatOn);
            GetPlaybackStateManager()->SetRepeatPlay(repeatOn);
        },
        "RecordedDataMachine::SetRepeatPlay");
}

void RecordedDataMachine::SetPrivilege(uint32_t id) {
    if (!_QueueToMachineThread("RecordedDataMachine::SetPrivilege", Q_ARG(uint32_t, id)))
        return;
    _ExecuteCommand(
        [&] {
            // Playback stops before the session is reopened under the producer. The privilege is
            // set before OpenRecording so that the reopening takes place under it. The session
            // object stays the same, so the producer's pointer and the signal connections remain
            // valid, and the position then returns to frame 0. With no recording open, playback is
            // still stopped, and _Session then raises the error.
            StopPlayback();
            RecordedSession& session = _Session();
            session.SetPrivilege(int(id));
            session.OpenRecording(session.CurrentFolderPath());
            SeekToFramenumber(0);
        },
        "RecordedDataMachine::SetPrivilege");
}

void RecordedDataMachine::SetMedianFilterMaskSize(int pixels) {
    if (!_QueueToMachineThread("RecordedDataMachine::SetMedianFilterMaskSize", Q_ARG(int, pixels)))
        return;
    _ExecuteCommand(
        [&] {
            // The base changes the filter; without the refresh, a paused image would keep the old
            // filtering until another frame is played.
            DataMachine::SetMedianFilterMaskSize(pixels);
            _Producer().RefreshCurrentImage();
        },
        "RecordedDataMachine::SetMedianFilterMaskSize");
}

void RecordedDataMachine::SetNoiseThreshold(double threshold) {
    if (!_QueueToMachineThread("RecordedDataMachine::SetNoiseThreshold", Q_ARG(double, threshold)))
        return;
    _ExecuteCommand(
        [&] {
            if (!m_builder)
                throw std::logic_error("Playback graph missing");
            // The node is set before the state is, so a missing graph leaves the stored threshold
            // as it was. _AttachSession also comes through here with the stored value, which is
            // then simply written back.
            m_builder->GetNoiseThresholdNode()->SetThreshold(threshold);
            m_stateManager->SetNoiseThreshold(threshold);
        },
        "RecordedDataMachine::SetNoiseThreshold");
}

void RecordedDataMachine::SetOrientationAngleOverride(float value) {
    if (!_QueueToMachineThread("RecordedDataMachine::SetOrientationAngleOverride", Q_ARG(float, value)))
        return;
    _ExecuteCommand(
        [&] {
            RecordedSession* session = _Producer().GetSession();
            if (!session)
                throw std::logic_error("No recording open");
            // The value is kept by the session, not by the state manager; ReadPlaybackSnapshot
            // reads it from there for exporters.
            session->SetOrientationAngleOverride(value);
        },
        "RecordedDataMachine::SetOrientationAngleOverride");
}

void RecordedDataMachine::TagScan(TAG_INFO tag) {
    if (!_QueueToMachineThread("RecordedDataMachine::TagScan", Q_ARG(TAG_INFO, tag)))
        return;
    // The caller gets no result here: without an open recording, _Session throws and Error is
    // emitted. DeleteTag, by contrast, is a query and answers false in that case.
    _ExecuteCommand([&] { _Session().TagScan(tag); }, "RecordedDataMachine::TagScan");
}

void RecordedDataMachine::ModifyTag(TAG_INFO tag) {
    if (!_QueueToMachineThread("RecordedDataMachine::ModifyTag", Q_ARG(TAG_INFO, tag)))
        return;
    _ExecuteCommand([&] { _Session().ModifyTag(tag); }, "RecordedDataMachine::ModifyTag");
}

// ---- queries

bool RecordedDataMachine::HasPrivilege(uint32_t id) {
    return _Query("RecordedDataMachine::HasPrivilege", false, [&] { return _Session().HasPrivilege(int(id)); });
}

std::string RecordedDataMachine::GetRecordingId() const {
    return _Query("RecordedDataMachine::GetRecordingId", std::string(), [&] { return _Session().GetRecordingId(); });
}

QString RecordedDataMachine::CurrentFolderPath() const {
    return _Query("RecordedDataMachine::CurrentFolderPath", QString(), [&] { return _Session().CurrentFolderPath(); });
}

unsigned RecordedDataMachine::GetNumberOfFrames() const {
    return _Query("RecordedDataMachine::GetNumberOfFrames", 0u, [&] { return _Session().GetNumberOfFrames(); });
}

int RecordedDataMachine::GetCurrentFramenumber() const {
    return _Query("RecordedDataMachine::GetCurrentFramenumber", 0, [&] { return _Session().GetCurrentFramenumber(); });
}

int RecordedDataMachine::FindNextAbsoluteFrameUp(unsigned pingNumber) const {
    // The preset is -1 because 0 is a valid frame number. The other lookups that return a frame
    // use it too.
    return _Query("RecordedDataMachine::FindNextAbsoluteFrameUp", -1,
                  [&] { return _Session().FindNextAbsoluteFrameUp(pingNumber); });
}

int RecordedDataMachine::FindNextAbsoluteFrameDown(unsigned pingNumber) const {
    return _Query("RecordedDataMachine::FindNextAbsoluteFrameDown", -1,
                  [&] { return _Session().FindNextAbsoluteFrameDown(pingNumber); });
}

int RecordedDataMachine::UniquePing2AbsoluteFrame(std::uint32_t pingNumber) const {
    return _Query("RecordedDataMachine::UniquePing2AbsoluteFrame", -1,
                  [&] { return _Session().UniquePing2AbsoluteFrame(pingNumber); });
}

int RecordedDataMachine::Time2AbsoluteFrame(double time) const {
    return _Query("RecordedDataMachine::Time2AbsoluteFrame", -1, [&] { return _Session().Time2AbsoluteFrame(time); });
}

std::uint32_t RecordedDataMachine::AbsalouteFrame2UniquePing(int frameNumber) const {
    return _Query("RecordedDataMachine::AbsalouteFrame2UniquePing", std::uint32_t(0),
                  [&] { return _Session().AbsalouteFrame2UniquePing(frameNumber) & kPingNumberMask; });
}

void RecordedDataMachine::GetStartAndStopPingNumbers(int& rStart, int& rStop) const {
    // The session writes straight into the caller's variables while the caller waits. If the query
    // fails before that, they keep their earlier values, so they should be initialised beforehand.
    // The returned true only gives _Query a result type to carry.
    _Query("RecordedDataMachine::GetStartAndStopPingNumbers", true, [&] {
        _Session().GetStartAndStopPingNumbers(rStart, rStop);
        return true;
    });
}

bool RecordedDataMachine::DeleteTag(TAG_INFO tag) {
    return _Query("RecordedDataMachine::DeleteTag", false, [&] { return _Session().DeleteTag(tag); });
}

bool RecordedDataMachine::DeleteTagFromFile(TAG_INFO tag) {
    return _Query("RecordedDataMachine::DeleteTagFromFile", false, [&] { return _Session().DeleteTagFromFile(tag); });
}

ZELK_PING_TIME RecordedDataMachine::GetCurrentPingTime() {
    // Time 0.0 with the largest 64-bit number is the answer when no session can be asked.
    return _Query("RecordedDataMachine::GetCurrentPingTime",
                  ZELK_PING_TIME(0.0, std::numeric_limits<std::uint64_t>::max()),
                  [&] { return _Session().GetCurrentPingTime(); });
}

TagInfoSet RecordedDataMachine::GetAllTags() {
    RecordedSession* session = m_session.get();
    return session ? session->GetAllTags() : TagInfoSet();
}

// ---- the data controls this machine does not take from the base

void RecordedDataMachine::StopLearning(bool) {}
// The empty bodies keep the base versions from running, also when the call is made through a
// DataMachine pointer.
void RecordedDataMachine::SetPitchStabilization(bool) {}
void RecordedDataMachine::SetStreamingMode(StreamingMode) {}

#include "moc_RecordedDataMachine.cpp"
