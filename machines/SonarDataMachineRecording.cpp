// Recording and tags of the live machine: the graph's recorder records the head's data, the 7k
// export node writes a 7k file beside the recording when real-time export is on, and tags go to
// the recorder.

#include "machines/SonarDataMachine.h"
#include "machines/SonarDataMachineInternal.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "Export/S7kDeviceInfo.h"
#include "Export/S7kExportNode.h"
#include "Export/server/S7kServerNode.h"
#include "RecordedSession/ImageRecorder.h"
#include "machines/Branches.h"
#include "machines/Builder.h"
#include "machines/SonarBuilder.h"
#include "model/ISonarSetup.h"

#include <QFileInfo>
#include <QThread>
#include <log4cpp/Category.hh>

#include <cerrno>
#include <cstring>
#include <exception>

using live_machine::Log;

// The playing and connected tests run on the machine thread, after the commands queued before:
// a StartPlaying issued just before is in effect.
void SonarDataMachine::StartRecording(RecordingInfo info) {
    // On a call from another thread the macro queues the call and returns, so the lines below run
    // only on the machine's thread. Code placed above it would run on the caller's thread as well.
    QUEUED("StartRecording", Q_ARG(RecordingInfo, info));
    _Guarded("StartRecording", [&] {
        // The connected test comes first, so IsPlaying is not asked before initialisation. The
        // message repeats the split: "not connected" before initialisation, "not pinging" after
        // it.
        if (!m_initialised || !m_stateManager->IsPlaying()) {
            const QString text =
                QStringLiteral("Recording not started: the head %1 is %2")
                    .arg(m_sonarInfo->GetIpAddress(),
                         m_initialised ? QStringLiteral("not pinging") : QStringLiteral("not connected"));
            Log().error("%s", text.toLocal8Bit().constData());
            emit RecordingFailed(text);
            return;
        }
        ImageRecorder* recorder = _Recorder();
        if (!recorder) {
            Log().error("StartRecording: the graph has no recorder");
            return;
        }
        // A running recording and its 7k file are left as they are.
        if (recorder->IsRecording()) {
            // The session name is the last part of the folder path: "area/Line7" gives "Line7". A
            // path ending in a slash, "area/Line7/", gives an empty name, and the name kept from
            // the last start is used instead.
            QString session = QFileInfo(recorder->GetSessionFolderPath()).fileName();
            if (session.isEmpty() && m_lastRecordingInfo)
                session = QString::fromStdString(m_lastRecordingInfo->sessionName);
            const QString text = QStringLiteral("Already recording %1: stop it first").arg(session);
            Log().error("%s", text.toLocal8Bit().constData());
            emit RecordingFailed(text);
            return;
        }
        // Stored only past the refusal above, so a second start during a recording does not
        // overwrite the running session's info. It is stored before the recorder is tried, so it
        // also stays after a start that throws.
        m_lastRecordingInfo = std::make_unique<RecordingInfo>(info);
        try {
            recorder->StartRecording({m_stateManager->GetSonarSetup()}, info);
        } catch (const std::exception& e) {
            // A read-only area, a file or device in place of the folder, a session name taken.
            const QString text = QStringLiteral("The recording could not start in %1: %2")
                                     .arg(QString::fromStdString(info.GetSessionFolder().string()),
                                          QString::fromLocal8Bit(e.what()));
            Log().error("%s", text.toLocal8Bit().constData());
            emit RecordingFailed(text);
            return;
        }
        // Reached only when the recorder has started, so a refused recording opens no 7k file. The
        // reverse does not hold: if the 7k file fails, RecordingFailed is emitted but the recorder
        // is left running.
        StartS7kRecording(info, std::string());
    });
}

void SonarDataMachine::StartS7kRecording(RecordingInfo info, std::string filePrefix) {
    QUEUED("StartS7kRecording", Q_ARG(RecordingInfo, info), Q_ARG(std::string, filePrefix));
    _Guarded("StartS7kRecording", [&] {
        if (!m_stateManager->IsPlaying())
            return;
        // Kept even when real-time export is off, but not when the head is not playing.
        m_lastS7kPrefix = filePrefix;
        if (!m_stateManager->GetS7kSettings().real_time_export)
            return;
        // The cast gives null for a missing builder and for one of another type. Both cases end in
        // the same "no 7k export node" branch as a live builder without the node.
        auto* live = dynamic_cast<SonarBuilder*>(m_builder.get());
        S7kRealTimeExportNode* exporter = live ? live->GetS7kRealTimeExportNode() : nullptr;
        if (!exporter) {
            Log().error("StartS7kRecording: the graph has no 7k export node");
            return;
        }
        const std::string path = info.GetS7kFilePath(filePrefix).string();
        // A write that fails midway ends the 7k file; the user is told, as of a failed open.
        exporter->SetWriteFailureHandler([this](const std::string& file, const std::string& cause) {
            const QString text = QStringLiteral("The 7k file could not be written: %1 (%2)")
                                     .arg(QString::fromStdString(file), QString::fromLocal8Bit(cause.c_str()));
            // The handler may be called off the machine's thread, so the signals are posted to the
            // thread that owns this object. The text is captured by value because the handler has
            // returned by the time the event is delivered.
            QMetaObject::invokeMethod(
                this,
                [this, text] {
                    emit Error(text);
                    emit RecordingFailed(text);
                },
                Qt::QueuedConnection);
        });
        // The write handler is already in place here, so a failure in the first writes is reported
        // too.
        if (!exporter->OpenFile(path)) {
            // Read before anything else, because building the strings below may change errno. With
            // EACCES the message ends in the system's text for it, in brackets; with 0 no cause is
            // added.
            const int cause = errno;  // left by the failed open
            QString text = QStringLiteral("The 7k file could not be opened: %1").arg(QString::fromStdString(path));
            if (cause != 0)
                text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(cause)));
            Log().error("%s", text.toLocal8Bit().constData());
            emit Error(text);
            emit RecordingFailed(text);
            return;
        }
        // Export is switched on only after the open succeeded; a failed open returns above and
        // leaves the switch as it was.
        live->SetS7kRealTimeExport(true);
        // Read once and given to both nodes, so the file and the server describe the same
        // installation. The server node is optional.
        const S7kInstallationInfo installation = _S7kInstallationInfo();
        exporter->SetInstallationInfo(installation);
        if (S7kServerNode* server = live->GetS7kServerNode())
            server->SetInstallationInfo(installation);
        // The graph gets its own copy, since info ends with this call. Without a profile in info
        // the pointer stays null and is still passed on.
        std::shared_ptr<ZqmFile::SoundVelocityProfile> profile;
        if (info.soundVelocityProfile)
            profile = std::make_shared<ZqmFile::SoundVelocityProfile>(*info.soundVelocityProfile);
        live->SetSoundVelocityProfile(profile);
    });
}

void SonarDataMachine::StartS7kRecording(RecordingInfo info) { StartS7kRecording(std::move(info), std::string()); }

void SonarDataMachine::StopS7kRecording() {
    QUEUED("StopS7kRecording");
    _Guarded("StopS7kRecording", [&] {
        // The setting is tested as it stands at the stop. StopRecording and _OnRecordingError call
        // _StopS7kFile without this test.
        if (m_stateManager->GetS7kSettings().real_time_export)
            _StopS7kFile();
    });
}

// Ends the 7k file by switching the builder's export off. It takes no lock and does not queue, and
// does nothing when the builder is missing or not a live one.
void SonarDataMachine::_StopS7kFile() {
    if (auto* live = dynamic_cast<SonarBuilder*>(m_builder.get()))
        live->SetS7kRealTimeExport(false);
}

// The interrupt is sent from the caller's thread before queueing, because a machine thread blocked
// on a reply could not reach the queued stop. A call already on the machine's thread has no such
// wait to break.
void SonarDataMachine::StopRecording() {
    // A stop does not wait behind a reply that a silent head owes.
    if (m_communication && QThread::currentThread() != thread())
        m_communication->InterruptReplyWait();
    QUEUED("StopRecording");
    _Guarded("StopRecording", [&] {
        // Takes back the interrupt sent before queueing, now that the stop is running, so that it
        // does not carry over to later reply waits.
        if (m_communication)
            m_communication->ClearInterrupt();
        if (ImageRecorder* recorder = _Recorder())
            recorder->StopRecording(false);
        _StopS7kFile();
        // The builder is given a plain pointer to the branch, so the branch is disconnected before
        // it is destroyed. Swapping the two steps would leave the graph holding a dead pointer.
        if (m_gridGeneratorBranch) {
            if (m_builder)
                m_builder->DisconnectExternalBranch(m_gridGeneratorBranch.get());
            m_gridGeneratorBranch.reset();
        }
        m_gridParams.reset();
    });
}

// Has no QUEUED guard, so it runs on the thread that calls it. If the recorder is still recording
// after the error, the 7k file goes on too, but both signals are emitted either way.
void SonarDataMachine::_OnRecordingError(QString error) {
    const QString text = QStringLiteral("Recording failed: %1").arg(error);
    Log().error("%s", text.toLocal8Bit().constData());
    ImageRecorder* recorder = _Recorder();
    // The recorder ends a recording whose write failed; the 7k file ends with it.
    if (recorder && !recorder->IsRecording())
        _StopS7kFile();
    emit Error(text);
    emit RecordingFailed(text);
}

// The queued call shares the caller's SessionInfo and keeps it alive. It is not a copy, so changes
// made before the call runs are seen by the recorder.
void SonarDataMachine::UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> pSessionInfo) {
    QUEUED("UpdateCurrentSessionInfo", Q_ARG(std::shared_ptr<SessionInfo>, pSessionInfo));
    _Guarded("UpdateCurrentSessionInfo", [&] {
        if (ImageRecorder* recorder = _Recorder())
            recorder->UpdateCurrentSessionInfo(pSessionInfo);
    });
}

double SonarDataMachine::GetRecordingTimeRemaining() {
    // Answered on the caller's thread: the machine thread may be waiting for a head reply.
    double time = 0.0;
    // Held for the whole query, so the recorder cannot go away with its graph between being found
    // and being asked.
    const std::lock_guard<std::mutex> lock(m_graphLock);
    _GetRemainingRecordingTime(time);
    return time;
}

// Takes no lock itself: the caller must hold m_graphLock, and locking that std::mutex again here
// would be an error. Without a recorder the time is 0.0.
void SonarDataMachine::_GetRemainingRecordingTime(double& time) {
    ImageRecorder* recorder = _Recorder();
    time = recorder ? recorder->GetRecordingTimeRemaining() : 0.0;
}

// ---- tags

void SonarDataMachine::TagScan(TAG_INFO tag) {
    QUEUED("TagScan", Q_ARG(TAG_INFO, tag));
    _Guarded("TagScan", [&] {
        if (ImageRecorder* recorder = _Recorder())
            recorder->TagScan(tag);
    });
}

// Queued like TagScan, whereas DeleteTag runs at once on the caller's thread. A DeleteTag issued
// right after this from another thread can therefore run first.
void SonarDataMachine::ModifyTag(TAG_INFO tag) {
    QUEUED("ModifyTag", Q_ARG(TAG_INFO, tag));
    _Guarded("ModifyTag", [&] {
        if (ImageRecorder* recorder = _Recorder())
            recorder->ModifyTag(tag);
    });
}

bool SonarDataMachine::DeleteTag(TAG_INFO tag) {
    // On the caller's thread: the graph stays while the lock is held.
    const std::lock_guard<std::mutex> lock(m_graphLock);
    ImageRecorder* recorder = _Recorder();
    if (!recorder)
        return false;
    // There is no _Guarded here, so exceptions are caught by hand. False covers a missing
    // recorder, a throw and the recorder's own refusal; only the throw is logged.
    try {
        return recorder->DeleteTag(tag);
    } catch (const std::exception& e) {
        Log().error("DeleteTag: %s", e.what());
        return false;
    }
}

ZELK_PING_TIME SonarDataMachine::GetCurrentPingTime() {
    const std::lock_guard<std::mutex> lock(m_graphLock);
    ImageRecorder* recorder = _Recorder();
    // Without a recorder the result is the zero pair, with no log entry.
    if (!recorder)
        return {0.0, 0};
    return recorder->GetCurrentPingTime();
}

TagInfoSet SonarDataMachine::GetAllTags() {
    const std::lock_guard<std::mutex> lock(m_graphLock);
    ImageRecorder* recorder = _Recorder();
    if (!recorder)
        return {};
    try {
        // The set is returned by value, so the caller can read it after the lock is released. An
        // empty set may also mean no recorder or a failed read.
        return recorder->GetAllTags();
    } catch (const std::exception& e) {
        Log().error("GetAllTags: %s", e.what());
        return {};
    }
}
