/*
 * Copies an inclusive span of frames from one recording into a new session folder by replaying
 * them through a recorder. The session's cursor drives the copy: it is set to the first frame, and
 * each frame's packets go to the recorder as the cursor moves to the last one. Setup changes are
 * passed on along the way, and tags follow once the frames are through. Failures inside the replay
 * are logged rather than thrown, so the recorder is shut down either way before the result is
 * judged by the file on disk.
 */
#include "machines/ExportRecordingSpan.h"

#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/ZelkFileThreadManager.h"
#include "machines/RecordedImageProducer.h"
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SonarScan.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <exception>
#include <memory>

namespace {
log4cpp::Category& ExportRecordingSpanLog() { return log4cpp::Category::getInstance("ExportRecordingSpan"); }

// Keeps the low 29 bits of a frame's unique ping, so 0x20000005 compares as ping 5.
constexpr std::uint32_t kUniquePingMask = 0x1FFFFFFF;

// A session name of the time now that no folder below the target folder has yet.
QString FreeSessionName(const QDir& target)
{
    const QString base = QString::fromStdString(RecordingInfo::MakeSessionName(QDateTime::currentDateTime()));
    QString name = base;
    // The first clash gives "-2", the next "-3". The name is only checked here, not reserved.
    for (int n = 2; target.exists(name); ++n) name = QString("%1-%2").arg(base).arg(n);
    return name;
}

// Hands the frame at the session's cursor (advanced first when asked) to the recorder: its
// scan, then its bathymetry, as the playback source does.
void HandFrame(RecordedSession& session, ImageRecorder& recorder, bool advance)
{
    std::shared_ptr<BathyPoints> bathy = session.GetNextBathy(advance);
    std::shared_ptr<SonarScan> scan = session.GetNextScan(advance);
    if (scan) recorder.ProcessPacket(std::make_shared<SonarScanPacket>(scan));
    if (bathy) recorder.ProcessPacket(std::make_shared<BathyPointsPacket>(bathy));
}
}  // namespace

// Frame numbers start at 0 and may come in either order. writtenFolder may be null and is set only
// on success.
bool ExportRecordingSpan(QString sessionFolder, QString targetFolder, uint32_t firstFrame, uint32_t lastFrame,
                         QString* writtenFolder)
{
    auto session = std::make_unique<RecordedSession>();
    if (!session->OpenRecording(sessionFolder) || session->GetNumberOfFrames() == 0) {
        ExportRecordingSpanLog().error("Export of a span: no recording in " + sessionFolder.toStdString());
        return false;
    }
    if (firstFrame > lastFrame) std::swap(firstFrame, lastFrame);
    // An empty recording was refused above, so the subtraction can't wrap. With 100 frames, a
    // request for 120 to 90 becomes 90 to 99, while 120 to 150 leaves 120 above 99 and is refused
    // below.
    lastFrame = std::min(lastFrame, session->GetNumberOfFrames() - 1);
    if (firstFrame > lastFrame) {
        ExportRecordingSpanLog().error("Export of a span: frame " + std::to_string(firstFrame) + " is beyond the recording");
        return false;
    }
    auto producer = std::make_unique<RecordedImageProducer>();
    producer->SetSession(session.get());
    auto recorder = std::make_unique<ImageRecorder>();

    QString folder, file;
    try {
        const QDir target(targetFolder);
        if (!target.exists() && !QDir().mkpath(targetFolder))
            throw std::runtime_error("Can not create the folder " + targetFolder.toStdString());
        folder = target.filePath(FreeSessionName(target));

        session->SetCurrentFrame(int(firstFrame));
        std::shared_ptr<ISonarSetup> setup = session->GetSonarSetup();
        if (!setup) throw std::runtime_error("The recording has no sonar setup at frame " + std::to_string(firstFrame));
        // The start records the span's first setup; a later one (another run file) is handed on.
        recorder->StartRecording({setup}, RecordingInfo(folder.toStdString()));
        // The cursor already stands on the first frame, so this call must not advance or that
        // frame would be lost. For 10 to 12, frame 10 goes here and the loop adds 11 and 12; a
        // span of one frame skips the loop.
        HandFrame(*session, *recorder, false);
        while (session->GetCurrentFramenumber() < int(lastFrame)) {
            HandFrame(*session, *recorder, true);
            const std::shared_ptr<ISonarSetup> now = session->GetSonarSetup();
            // Compares pointers, not contents: a different setup object counts as a change even if
            // its values are equal.
            if (now && now != setup) {
                setup = now;
                recorder->ProcessPacket(std::make_shared<SonarSetupPacket>(setup, SonarSetupPacket::kAllChanged));
            }
        }

        // The span starts at its tag's own ping: first ping <= tag <= last ping.
        const std::uint32_t firstPing = session->AbsalouteFrame2UniquePing(int(firstFrame)) & kUniquePingMask;
        const std::uint32_t lastPing = session->AbsalouteFrame2UniquePing(int(lastFrame)) & kUniquePingMask;
        for (const TAG_INFO& tag : session->GetAllTags()) {
            const std::uint64_t ping = std::uint64_t(tag->GetPingNumber());
            // A ping number that needs more than 32 bits can't match a frame's ping, so its tag is
            // left out.
            if ((ping >> 32) == 0 && firstPing <= ping && ping <= lastPing) recorder->TagScan(tag);
        }
        recorder->StopRecording(true);
        if (recorder->GetManager()->HasCurrentRecordingFailed()) throw std::runtime_error("writing the recording failed");
        // Set last in the block, so an empty path afterwards means that some earlier step threw.
        file = QString::fromStdString(RecordingInfo(folder.toStdString()).GetZqmFilePath(
            recorder->GetRunFolderPath().toStdString()).string());
    } catch (const std::exception& e) {
        ExportRecordingSpanLog().error(std::string("Export of a span failed: ") + e.what());
    }
    try {
        recorder->Shutdown();
    } catch (const std::exception& e) {
        ExportRecordingSpanLog().error(std::string("Export of a span: closing the recording failed: ") + e.what());
        // A recording that did not close properly counts as not written, even if its file exists.
        file.clear();
    }
    const bool written = !file.isEmpty() && QFileInfo(file).isFile() && QFileInfo(file).size() > 0;
    if (!written && !file.isEmpty()) ExportRecordingSpanLog().error("Export of a span wrote no recording file " + file.toStdString());
    // The producer was given a raw pointer to the session, so the session goes last.
    recorder.reset();
    producer.reset();
    session.reset();
    if (written) {
        ExportRecordingSpanLog().notice("Exported frames " + std::to_string(firstFrame) + " to " + std::to_string(lastFrame) + " into " +
                     folder.toStdString());
        if (writtenFolder) *writtenFolder = folder;
    }
    return written;
}
