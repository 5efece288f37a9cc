/*
 * Exports a range of pings from the recording open in the playback to a 7k file. It opens its own
 * RecordedSession on the same folder and feeds pings, setups and navigation through its own node
 * graph to the S7kExportNode. StartExport checks the request, opens a partial file beside the
 * target and queues _ExportScan, which handles one frame per event and queues itself again, so a
 * cancel gets through between frames. _CommitOutput renames the partial at the end, while _Fail
 * and the destructor discard it. m_partial names an output only while there is one to commit or
 * remove.
 */
#include "machines/S7kExporter.h"

#include "Engine/PlaybackStateManager.h"
#include "Engine/SonarInfo.h"
#include "Export/S7kDeviceInfo.h"
#include "Export/S7kExportNode.h"
#include "Export/S7kNavigationRecords.h"
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/SessionFiles.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "machines/PlaybackBuilder.h"
#include "navigation/PositionCompensationNode.h"
#include "machines/PlaybackSnapshot.h"
#include "machines/RecordedDataMachine.h"
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"
#include "nodes/AdaptWCNode.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

log4cpp::Category& S7kExporterLog() { return log4cpp::Category::getInstance("S7kExporter"); }

QString ErrorText(const char* signature, const QString& detail) {
    return QStringLiteral("Error in ") + QString::fromUtf8(signature) + QStringLiteral(":\n\n") + detail;
}

const QString kInvalidMachine = QStringLiteral("Invalid DataMachine!");

// "<folder>/.<stem>.export-partial<extension>" beside the target: hidden, a name of the export's own.
std::string PartialPathOf(const std::string& target) {
    // "/data/a.s7k" gives "/data/.a.export-partial.s7k". Staying in the target's folder keeps the
    // final rename within one directory, with no copying between file systems.
    const std::filesystem::path t(target);
    return (t.parent_path() / ("." + t.stem().string() + ".export-partial" + t.extension().string())).string();
}

// A partial file an export left (one that was killed): a regular file of this user, empty or
// beginning with a 7k file header record.
bool IsLeftPartial(const std::string& path) {
    // lstat does not follow links, so a symbolic link under this name fails the regular-file test
    // and is not taken for a partial.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // An export can end after creating the file and before writing its header.
    if (st.st_size == 0)
        return true;
    std::ifstream in(path, std::ios::binary);
    // 36 bytes reach just to the end of the record type, which occupies bytes 32 to 35. A shorter
    // file is not recognised as a partial.
    unsigned char head[36] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    uint16_t version = 0, offset = 0;
    uint32_t sync = 0, type = 0;
    // memcpy avoids unaligned reads. The fields are taken in host byte order, so the comparison
    // below relies on a little-endian host.
    std::memcpy(&version, head, 2);
    std::memcpy(&offset, head + 2, 2);
    std::memcpy(&sync, head + 4, 4);
    std::memcpy(&type, head + 32, 4);
    return version == 5 && offset == 60 && sync == 0x0000FFFFu && type == 7200;
}

// The partial of the target and its numbered parts that are there: each removed when an export
// left it; the first that is not such a file is returned (empty when none is in the way).
std::string ClearLeftPartials(const std::string& partial) {
    // Works in two passes, first listing and testing, then removing, so one foreign file among the
    // names means that nothing at all is deleted.
    std::vector<std::string> found;
    std::error_code ec;
    // symlink_status counts a dangling link as present, where exists() would overlook it. A name
    // whose status cannot be read is listed too and then fails IsLeftPartial.
    if (std::filesystem::symlink_status(partial, ec).type() != std::filesystem::file_type::not_found)
        found.push_back(partial);
    for (int part = 1; part < 100000; ++part) {
        const std::string name = S7kExportNode::PartName(partial, part);
        // Parts are numbered without gaps, so the first missing number ends the search.
        if (std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::not_found)
            break;
        found.push_back(name);
    }
    for (const std::string& path : found)
        if (!IsLeftPartial(path))
            return path;
    for (const std::string& path : found) {
        S7kExporterLog().warn("Removing " + path + ", left by an export that did not end");
        std::filesystem::remove(path, ec);
        // A partial that cannot be removed is reported like a foreign file, since it blocks the
        // new export just the same.
        if (ec)
            return path;
    }
    return std::string();
}

// The band of a ping: bits 4 and 5 of its header flag byte.
constexpr double kBandTimeStep = 0.00001;

// The leading decimal number (after blanks and a sign) as std::stoi reads it.
int32_t LeadingNumber(const std::string& text) { return int32_t(std::stoi(text)); }

}  // namespace

// Reads "key=value" lines: "a=1\nb=2" gives a: 1 and b: 2. Only the first equals sign splits a
// line, so "a=b=c" gives a: "b=c". A key that occurs twice keeps its last value, and a last line
// without a line break still counts.
SonarInfo ParseSonarInfoText(const std::string& text) {
    SonarInfo info;
    size_t lineStart = 0;
    size_t eq = text.find('=');
    while (eq != std::string::npos) {
        size_t lineEnd = text.find('\n', eq);
        const bool last = lineEnd == std::string::npos;
        if (last)
            lineEnd = text.size();
        const std::string key = text.substr(lineStart, eq - lineStart);
        const std::string value = text.substr(eq + 1, lineEnd - eq - 1);
        info.values[QString::fromUtf8(key.data(), int(key.size()))] = QString::fromUtf8(value.data(), int(value.size()));
        if (last)
            break;
        lineStart = lineEnd + 1;
        // The search runs on past line ends, so a line without an equals sign becomes the front
        // part of the next key.
        eq = text.find('=', lineStart);
    }
    return info;
}

// Takes the numbers around the first two dots and the revision from the parentheses that follow a
// blank: "Version=4.2.17 (r812)" gives 4, 2, 17 and "r812". If one of these marks is missing, the
// default version is returned.
SoftwareVersion ParseSoftwareVersion(const std::string& text) {
    SoftwareVersion version;
    const size_t e = text.find('=');
    const size_t d1 = text.find('.');
    if (d1 == std::string::npos)
        return version;
    const size_t d2 = text.find('.', d1 + 1);
    if (d2 == std::string::npos)
        return version;
    const size_t s = text.find(' ', d2 + 1);
    if (s == std::string::npos)
        return version;
    const size_t l = text.find('(', s + 1);
    if (l == std::string::npos)
        return version;
    const size_t r = text.find(')', l + 1);
    if (r == std::string::npos)
        return version;
    // An equals sign counts as the end of a name only before the first dot. In "4.2.17 (a=b)" it
    // belongs to the revision, and the major number starts at the beginning.
    const size_t majorStart = (e == std::string::npos || e > d1) ? 0 : e + 1;
    try {
        // Filled apart from the returned default, so a number that std::stoi rejects does not
        // leave a half-read version.
        SoftwareVersion parsed;
        parsed.major = LeadingNumber(text.substr(majorStart, d1 - majorStart));
        parsed.minor = LeadingNumber(text.substr(d1 + 1, d2 - d1 - 1));
        parsed.patch = LeadingNumber(text.substr(d2 + 1, s - d2 - 1));
        parsed.revision = text.substr(l + 1, r - l - 1);
        return parsed;
    } catch (const std::exception& ex) {
        S7kExporterLog().warnStream() << "Software version \"" << text << "\" does not convert: " << ex.what();
        return version;
    }
}

// Does not throw when the recording cannot be opened: the reason is kept in m_openProblem and told
// when StartExport is called. The machine is held weakly, so an exporter does not keep a closed
// playback alive.
S7kExporter::S7kExporter(std::shared_ptr<RecordedDataMachine> machine, QObject* parent)
    : QObject(parent), builder(std::make_unique<S7kExportBuilder>()), dataMachine(machine) {
    builder->CreateNodes();
    builder->ConnectNodes();
    const PlaybackSnapshot playback = ReadPlaybackSnapshot(machine, "S7kExporter::S7kExporter");
    if (playback.open) {
        auto session = std::make_unique<RecordedSession>();
        session->SetPrivilege(playback.privilege);
        if (session->OpenRecording(playback.folder)) {
            session->SetOrientationAngleOverride(playback.orientationOverride);
            m_session = std::move(session);
            // Connected after opening, so setups announced while the recording opens are not
            // forwarded; StartExport sends the current setup itself.
            connect(m_session.get(), &RecordedSession::SonarSetupChanged, this, &S7kExporter::_OnSonarSetupChanged);
        } else {
            m_openProblem = QStringLiteral("The recording in %1 cannot be opened for the 7k export: the folder was "
                                           "moved or deleted, or its recording cannot be read")
                                .arg(playback.folder);
            S7kExporterLog().error(m_openProblem.toStdString());
        }
    } else {
        m_openProblem = QStringLiteral("The playback has no recording open");
    }
}

S7kExporter::~S7kExporter() {
    if (builder) {
        // The file is closed before it is removed, and the removal comes while the builder is
        // still there, because _DiscardOutput asks its export node for the number of parts.
        builder->GetS7kExportNode()->CloseFile();
        _DiscardOutput();  // an export that did not end is no 7k file
        builder->Stop();
    }
}

// The proposed range and file name go out as signals, so a listener has to be connected before
// this call.
void S7kExporter::Initialize() {
    const std::shared_ptr<RecordedDataMachine> dm = dataMachine.lock();
    if (!dm) {
        emit ExportError(ErrorText(Q_FUNC_INFO, kInvalidMachine));
        return;
    }
    int start = 0;
    int stop = 0;
    dm->GetStartAndStopPingNumbers(start, stop);
    emit StartPingNumber(uint32_t(start));
    emit StopPingNumber(uint32_t(stop));
    emit S7KFile(DefaultFilePath());
}

QString S7kExporter::DefaultFilePath() {
    const std::shared_ptr<RecordedDataMachine> dm = dataMachine.lock();
    if (!dm)
        return QString();
    return DefaultExportPath(dm->CurrentFolderPath());
}

// For "/rec/s1" the first proposal is "/rec/s1/s1_export1.s7k". The number rises until that name,
// its M_ and S_ forms and the split part "s1_export1_1.s7k" are all unused. An empty folder gives
// an empty path.
QString S7kExporter::DefaultExportPath(const QString& sessionFolder) {
    if (sessionFolder.isEmpty())
        return QString();
    const QFileInfo folder(sessionFolder);
    const QString stem = folder.absoluteFilePath() + QLatin1Char('/') + folder.fileName() + QStringLiteral("_export");
    // A name no file has: neither the single-head file nor the files of a head pair.
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::number(n) + QStringLiteral(".s7k");
        const QString name = QFileInfo(candidate).fileName();
        const QString dir = folder.absoluteFilePath() + QLatin1Char('/');
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(dir + "M_" + name) &&
            !QFileInfo::exists(dir + "S_" + name) && !QFileInfo::exists(stem + QString::number(n) + "_1.s7k"))
            return candidate;
    }
}

// Prepares an export and returns before the first frame is handled; results arrive as signals.
// Once m_exporting is set, each failure has to leave through _Fail, or later exports would be
// refused as still running.
void S7kExporter::StartExport(QString file, int firstPing, int lastPing, bool followBDA) {
    const std::shared_ptr<RecordedDataMachine> dm = dataMachine.lock();
    if (!dm || !m_session) {
        emit ExportError(ErrorText(Q_FUNC_INFO, dm ? m_openProblem : kInvalidMachine));
        return;
    }
    // Must come before the resets below, which would otherwise wipe the progress of the running
    // export.
    if (m_exporting) {
        S7kExporterLog().warn("StartExport during an export is refused");
        return;
    }
    // A cancel left from an earlier export would end this one at its first frame.
    cancelRequested.exchange(false);
    m_exporting = true;
    emit ExportStatus(true);
    lastInsTime = 0.0;
    insQueue.clear();
    // -1 lies below the smallest key, so ping 0 of band 0, whose key is 0, still counts as new.
    for (int64_t& last : m_lastPing)
        last = -1;
    m_note.clear();
    builder->GetTrunk()->GetPositionCompensationNode()->ResetUncompensatedCount();

    S7kExportNode* node = builder->GetS7kExportNode();
    try {
        // The playback's state as it is now, read on its thread; the crop flag stays here.
        const PlaybackSnapshot playback = ReadPlaybackSnapshot(dm, "S7kExporter::StartExport");
        if (!playback.open || !playback.state)
            throw std::runtime_error("The playback has no recording open");
        PlaybackStateManager state;
        state.ViewRecords(nullptr, playback.state);
        m_crop = followBDA;

        // No file the recording wrote is ever the output, nor what is not a regular file.
        m_target = file.toLocal8Bit().toStdString();
        // Stays empty until all checks have passed. _Fail discards whatever is named here, so
        // naming the partial earlier could delete a file that this export did not create.
        m_partial.clear();
        if (firstPing > lastPing) {
            _Fail(ErrorText(Q_FUNC_INFO, QStringLiteral("The first ping %1 is after the last ping %2: nothing to export")
                                             .arg(firstPing)
                                             .arg(lastPing)));
            return;
        }
        m_sessionFiles = SessionFiles(m_session->CurrentFolderPath().toLocal8Bit().toStdString());
        const std::string partial = PartialPathOf(m_target);
        // Both names are tested, because the partial is the file written first and the target the
        // one replaced at the end.
        for (const std::string& path : {m_target, partial}) {
            const std::string problem = m_sessionFiles.TargetProblem(path);
            if (!problem.empty()) {
                _Fail(ErrorText(Q_FUNC_INFO, QStringLiteral("The 7k file %1 cannot be written: %2")
                                                 .arg(file, QString::fromLocal8Bit(problem.c_str()))));
                return;
            }
        }
        // What an export that did not end left beside the target goes; anything else stays.
        const std::string inTheWay = ClearLeftPartials(partial);
        if (!inTheWay.empty()) {
            _Fail(ErrorText(Q_FUNC_INFO, QStringLiteral("The 7k file %1 cannot be written: %2 is in the way of the "
                                                        "export and was not left by one; it is left as it is")
                                             .arg(file, QString::fromLocal8Bit(inTheWay.c_str()))));
            return;
        }
        {
            const int first = m_session->FindNextAbsoluteFrameUp(unsigned(firstPing));
            const int last = m_session->FindNextAbsoluteFrameDown(unsigned(lastPing));
            // A range that falls between two recorded pings can resolve to a first frame behind
            // the last one, and this is refused before any file is created.
            if (first < 0 || last < 0 || first > last) {
                _Fail(ErrorText(Q_FUNC_INFO, QStringLiteral("No ping of the recording lies in %1..%2: nothing to export")
                                                 .arg(firstPing)
                                                 .arg(lastPing)));
                return;
            }
        }
        // From here on _Fail and the destructor remove the partial.
        m_partial = partial;
        {
            // The text is shared with the write-failure handler, so it is read and written under
            // the lock.
            const std::lock_guard<std::mutex> lock(m_writeFailureLock);
            m_writeFailure.clear();
        }
        // A failed write is told with the file the user chose and the cause; the export stops
        // at the next frame.
        node->SetWriteFailureHandler([this, node, partial](const std::string& written, const std::string& cause) {
            // Translates the partial's name back to the one the user chose. A name that matches no
            // part from 2 upwards is shown as the target itself.
            std::string shown = m_target;
            for (int part = 2; written != partial && part <= node->GetPartNumber(); ++part)
                if (written == S7kExportNode::PartName(partial, part)) {
                    shown = S7kExportNode::PartName(m_target, part);
                    break;
                }
            const std::lock_guard<std::mutex> lock(m_writeFailureLock);
            // Only the first failure is kept, so the message gives the original cause and not its
            // consequences.
            if (m_writeFailure.isEmpty())
                m_writeFailure = QStringLiteral("The 7k file %1 could not be written: %2")
                                     .arg(QString::fromLocal8Bit(shown.c_str()), QString::fromLocal8Bit(cause.c_str()));
        });
        if (!node->OpenFile(m_partial)) {
            _Fail(ErrorText(Q_FUNC_INFO, QStringLiteral("Can't open file ") + file));
            return;
        }
        RecordedSession& session = *m_session;
        // The cursor of the exporter's own session, put back when the export ends.
        savedFrame = session.GetCurrentFramenumber();
        const int firstFrame = session.FindNextAbsoluteFrameUp(unsigned(firstPing));
        const int lastFrame = session.FindNextAbsoluteFrameDown(unsigned(lastPing));

        // The profile is optional; a recording without one gets no such record.
        if (std::unique_ptr<ZqmFile::SoundVelocityProfile> profile = session.ReadSoundVelocityProfile()) {
            std::istringstream text(profile->text);
            node->WriteRecord(S7kDataDefinitions::SoundVelocityProfile(text));
        }

        std::string firmware;
        SoftwareVersion version;
        SystemComponentsInfo components;
        session.ReadSystemComponentsInfo(components);
        if (components.GetCount() > 0) {
            // Privilege 0 selects the primary sonar's text, any other value the secondary's.
            const bool primary = session.GetPrivilege() == 0;
            const std::vector<std::string> sonar = components.Get(
                unsigned(primary ? SystemComponentsType::PrimarySonarInfo : SystemComponentsType::SecondarySonarInfo));
            // Recordings without this information are still exported, with an empty firmware text
            // and the default version.
            if (!sonar.empty())
                firmware = ParseSonarInfoText(sonar.front()).GetFirmwareString().toStdString();
            const std::vector<std::string> gui = components.Get(unsigned(SystemComponentsType::ZelkGuiInfo));
            if (!gui.empty())
                version = ParseSoftwareVersion(gui.front());
        }
        const std::shared_ptr<GeoreferencingSettings> geo = ReadGeoreferencingSettings();
        // The draft is passed as a magnitude, so -1.5 and 1.5 both give 1.5.
        node->SetInstallationInfo(S7kInstallationInfo(firmware, version.major, version.minor, version.patch,
                                                      version.revision, geo->rollOffset, geo->pitchOffset,
                                                      geo->headingOffset, std::fabs(geo->sonarDraft)));

        if (firstFrame >= 0)
            session.SetCurrentFrame(firstFrame);

        // Correction on the display or on the data alone is enough. The same flag goes to the
        // graph and to the export node so that the two agree.
        const bool applied = state.GetTVGDisplay() || state.GetTVGData();
        builder->SetTVG(applied, state.GetTVGSpreading(), state.GetTVGAbsorption(), state.GetTVGGain());
        node->SetTvg(applied, state.GetTVGSpreading(), state.GetTVGAbsorption());

        // Sent by hand because the session's signal reports changes only; without it the first
        // ping would enter the graph before any setup.
        _OnSonarSetupChanged(session.GetSonarSetup(), SonarSetupHint::All);

        emit StartPingNumber(uint32_t(firstPing));
        emit StopPingNumber(uint32_t(lastPing));
        emit FollowBDA(followBDA);
        // The first frame is passed twice, as the start of the range and as the current frame.
        // Only the latter moves on from event to event.
        QMetaObject::invokeMethod(this, "_ExportScan", Qt::QueuedConnection, Q_ARG(int, firstFrame),
                                  Q_ARG(int, firstFrame), Q_ARG(int, lastFrame));
    } catch (const std::exception& ex) {
        _Fail(ErrorText(Q_FUNC_INFO, QString::fromUtf8(ex.what())));
    }
}

// Only raises a flag that _ExportScan reads at its next event, so the frame in progress is
// finished first.
void S7kExporter::CancelExport() { cancelRequested.exchange(true); }

QString S7kExporter::_WriteFailure() {
    const std::lock_guard<std::mutex> lock(m_writeFailureLock);
    return m_writeFailure;
}

// Closes the file before removing it and clears m_exporting before the signals, so an _ExportScan
// still queued returns without doing anything.
void S7kExporter::_Fail(const QString& message) {
    S7kExporterLog().error(message.toStdString());
    builder->GetS7kExportNode()->CloseFile();
    _DiscardOutput();
    m_exporting = false;
    emit ExportError(message);
    emit ExportStatus(false);
}

// Moves the closed partial, or each of its parts, to the chosen name. If a later part fails, the
// parts already renamed stay in place and the caller discards the rest. With no partial there is
// nothing to do, which counts as success.
bool S7kExporter::_CommitOutput(QString& error) {
    namespace fs = std::filesystem;
    if (m_partial.empty())
        return true;
    const int parts = builder->GetS7kExportNode()->GetPartNumber();
    std::error_code ec;
    for (int part = 1; part <= parts; ++part) {
        // A single file keeps the plain name. Once the output was split, the first part is
        // numbered as well.
        const std::string from = parts == 1 ? m_partial : S7kExportNode::PartName(m_partial, part);
        const std::string to = parts == 1 ? m_target : S7kExportNode::PartName(m_target, part);
        // Part names arise only while writing, and StartExport tested just the unnumbered ones, so
        // each name is compared with the session's files here.
        const std::string own = m_sessionFiles.Find(to);
        if (!own.empty()) {
            error = QStringLiteral("The 7k file %1 is the recorded file %2 of the session: it is left as it was")
                        .arg(QString::fromLocal8Bit(to.c_str()), QString::fromLocal8Bit(own.c_str()));
            return false;
        }
        // rename replaces the target in one step: readers see the old file or the new one.
        fs::rename(from, to, ec);
        if (ec) {
            error = QStringLiteral("The 7k file %1 could not be put in place: %2")
                        .arg(QString::fromLocal8Bit(to.c_str()), QString::fromLocal8Bit(ec.message().c_str()));
            return false;
        }
    }
    // With the name cleared, a later _DiscardOutput, such as the destructor's, has nothing to
    // remove.
    m_partial.clear();
    return true;
}

void S7kExporter::_DiscardOutput() {
    if (m_partial.empty())
        return;
    // Both the plain and the numbered names are tried, since either may exist. A missing file is
    // no error for remove, and other errors are ignored.
    const int parts = builder->GetS7kExportNode()->GetPartNumber();
    std::error_code ec;
    std::filesystem::remove(m_partial, ec);
    for (int part = 1; part <= parts; ++part)
        std::filesystem::remove(S7kExportNode::PartName(m_partial, part), ec);
    m_partial.clear();
}

// Lets each ping through once per kind: 0 bathymetry, 1 scan, 2 snippets, 3 side scan. Keys must
// rise, so a repeated or older ping is refused.
bool S7kExporter::_IsNewPing(int kind, int pingNumber, int band) {
    // Ping 7 gives 28 for band 0 and 29 for band 1, and ping 8 starts at 32. The band must stay
    // within 0 to 3 or it would run into the next ping; the 64-bit type keeps the product from
    // overflowing.
    const int64_t key = int64_t(pingNumber) * 4 + band;
    if (key <= m_lastPing[kind]) {
        S7kExporterLog().debugStream() << "Ping " << pingNumber << " (band " << band << ", kind " << kind
                            << ") already written";
        return false;
    }
    m_lastPing[kind] = key;
    return true;
}

// Handles a single frame, or the end of the export when the range is used up or a cancel was asked
// for, and then returns to the event loop.
void S7kExporter::_ExportScan(int firstFrame, int currentFrame, int lastFrame) {
    // A step still queued when the export failed arrives here and must not touch the closed
    // output.
    if (!m_exporting)
        return;
    // The playback ends with its machine: so does an export of it.
    const std::shared_ptr<RecordedDataMachine> dm = dataMachine.lock();
    if (!dm || !m_session) {
        _Fail(ErrorText(Q_FUNC_INFO, dm ? m_openProblem : kInvalidMachine));
        return;
    }
    RecordedSession& session = *m_session;
    try {
        // The first failed write ends the export: what is left is removed.
        if (const QString failure = _WriteFailure(); !failure.isEmpty()) {
            session.SetCurrentFrame(savedFrame);
            _Fail(ErrorText(Q_FUNC_INFO, failure));
            return;
        }
        // Becomes false when the current frame is one past the last, which is the regular end of
        // an export.
        const bool inRange = firstFrame >= 0 && firstFrame <= currentFrame && currentFrame <= lastFrame;
        if (!inRange || cancelRequested.load()) {
            // Done unless cancelled: the range was walked, or it holds no frame at all.
            const bool done = !cancelRequested.load();
            session.SetCurrentFrame(savedFrame);
            m_exporting = false;
            // Pings still waiting for attitude or for a kind that will not come now are written
            // as they are.
            if (PositionCompensationNode* compensation = builder->GetTrunk()->GetPositionCompensationNode()) {
                // Both flushes have to come before CloseFile, or the pings still held in the nodes
                // would be missing from the file.
                compensation->Flush();
                m_note = QString::fromStdString(
                    PositionCompensationNode::UncompensatedText(compensation->GetUncompensatedCount()));
                if (!m_note.isEmpty())
                    S7kExporterLog().warn(m_note.toStdString());
            }
            builder->GetAdaptWCNode()->Flush();
            // A stopped export keeps what it wrote, as a whole 7k file; a failed one replaces nothing.
            const bool closed = builder->GetS7kExportNode()->CloseFile();
            QString error;
            // A failed close means an incomplete file, so it is removed and the existing target
            // stays untouched.
            if (!closed) {
                _DiscardOutput();
            } else if (!_CommitOutput(error)) {
                _DiscardOutput();
                emit ExportError(ErrorText(Q_FUNC_INFO, error));
                emit ExportStatus(false);
                return;
            }
            // An incomplete file is reported only if the range was walked to its end; after a
            // cancel it is removed without an error signal.
            if (!closed && done) {
                const QString failure = _WriteFailure();
                emit ExportError(ErrorText(Q_FUNC_INFO, failure.isEmpty()
                                                            ? QStringLiteral("The 7k file could not be written completely")
                                                            : failure));
                emit ExportStatus(false);
                return;
            }
            emit ExportStatus(false);
            // A cancelled export ends with the status signal alone.
            if (done)
                emit Done();
            return;
        }

        const unsigned frame = unsigned(currentFrame);
        std::shared_ptr<BathyPoints> bathy = session.GetBathyAtAbsoluteFrame(frame);
        std::shared_ptr<SonarScan> scan = session.GetRecordedScanAtAbsoluteFrame(frame);
        std::shared_ptr<SnippetScan> snippet = session.GetSnippetAtAbsoluteFrame(frame);
        std::shared_ptr<SideScan> sideScan = session.GetSideScanAtAbsoluteFrame(frame);
        // A record already sent with an earlier frame is dropped by itself, so the frame's other
        // kinds still go out.
        if (bathy && !_IsNewPing(0, bathy->GetPingNumber(), bathy->GetHeadIndex()))
            bathy.reset();
        if (scan && !_IsNewPing(1, scan->GetPingNumber(), scan->GetHeadIndex()))
            scan.reset();
        if (snippet && !_IsNewPing(2, snippet->GetPingNumber(), snippet->GetHeadIndex()))
            snippet.reset();
        if (sideScan && !_IsNewPing(3, sideScan->GetPingNumber(), sideScan->GetHeadIndex()))
            sideScan.reset();

        const bool crop = m_crop;
        S7kSettings demand;
        // Set after repeated records were dropped: a dropped one must not be announced, since the
        // nodes would wait for something that never comes.
        demand.values[0] = bathy ? 1 : 0;
        // 8-bit water column goes into no 7k record: a ping never waits for it.
        demand.values[1] = scan && scan->BytesPerSample() != 1 ? 1 : 0;
        // Counts how many of the two kinds this frame brings, from 0 to 2.
        demand.values[2] = (snippet ? 1 : 0) + (sideScan ? 1 : 0);
        demand.values[3] = snippet ? 1 : 0;
        demand.values[4] = 0;
        demand.values[5] = 0;
        for (int i = 6; i < 10; ++i)
            demand.values[i] = 1;
        demand.port = 7000;
        demand.auto_start = true;
        demand.force_push = false;
        demand.limit_7042 = crop;
        demand.real_time_export = true;
        demand.forced_s7k_records.clear();
        demand.md_enable_upper = true;
        demand.md_enable_lower = true;
        // Both nodes get the demand before the frame's packets, so they know what belongs to the
        // ping when its first packet arrives.
        builder->GetAdaptWCNode()->SetRequirements(demand);
        builder->GetS7kExportNode()->SetBundleSettings(demand);

        IProcessPacketNode* input = builder->GetSourceNode();
        if (bathy) {
            // Each head's ping gets a slightly later time: at 1000.0, head index 1 gives
            // 1000.00001.
            const ZELK_TIME_POINT stop = bathy->GetTimeStamp() + bathy->GetHeadIndex() * kBandTimeStep;
            // Navigation goes in ahead of the ping so that the attitude around its time is already
            // in the graph.
            _ExportINSData(stop, dm);
            // Past the recording's navigation (or without any) all attitude there is has been read.
            const bool allRead = session.GetNavigationStartTime() == 0.0 || stop >= session.GetNavigationEndTime();
            // Tells the node how far attitude has been read. Infinity says that no more will come,
            // so pings do not go on waiting for it.
            builder->GetTrunk()->GetPositionCompensationNode()->RecordingReadTo(
                allRead ? std::numeric_limits<double>::infinity() : lastInsTime);
            input->ProcessPacket(std::make_shared<BathyPointsPacket>(bathy));
        }
        if (scan) {
            // When the bathymetry of the same time has already brought in this stretch, the call
            // returns without reading.
            _ExportINSData(scan->GetTimeStamp() + scan->GetHeadIndex() * kBandTimeStep, dm);
            input->ProcessPacket(std::make_shared<SonarScanPacket>(scan));
        }
        if (snippet) {
            _ExportINSData(snippet->GetTimeStamp() + snippet->GetHeadIndex() * kBandTimeStep, dm);
            input->ProcessPacket(std::make_shared<SnippetScanPacket>(snippet));
        }
        if (sideScan) {
            _ExportINSData(sideScan->GetTimeStamp() + sideScan->GetHeadIndex() * kBandTimeStep, dm);
            input->ProcessPacket(std::make_shared<SideScanPacket>(sideScan));
        }

        // A one-frame range is complete with its only frame.
        const int progress = lastFrame == firstFrame
                                 ? 100
                                 : int(double(currentFrame - firstFrame) / double(lastFrame - firstFrame) * 100.0);
        // For the range 10 to 20, frame 15 reports 50. The separate one-frame case also avoids
        // dividing zero by zero.
        emit UpdateProgress(progress);
        // Queued as the last step, so a frame that throws has no successor. Queuing instead of
        // calling keeps the stack flat over long ranges.
        QMetaObject::invokeMethod(this, "_ExportScan", Qt::QueuedConnection, Q_ARG(int, firstFrame),
                                  Q_ARG(int, currentFrame + 1), Q_ARG(int, lastFrame));
    } catch (const std::exception& ex) {
        _Fail(ErrorText(Q_FUNC_INFO, QString::fromUtf8(ex.what())));
        // Putting the cursor back can throw as well, and an exception must not leave a slot that
        // the event loop called.
        try {
            session.SetCurrentFrame(savedFrame);
        } catch (const std::exception& restore) {
            S7kExporterLog().warnStream() << "Could not return to frame " << savedFrame << ": " << restore.what();
        }
    }
}

// Feeds the graph with navigation from the last time reached up to half a second past the stop
// time. With navigation until 2000, a stop of 1000.0 reads to 1000.5, so attitude after the ping
// is there too.
void S7kExporter::_ExportINSData(ZELK_TIME_POINT stop, const std::shared_ptr<RecordedDataMachine>& dm) {
    RecordedSession& session = *m_session;
    // 0.0 means nothing has been read in this export; reading then begins at the start of the
    // navigation. A start of 0.0 stands for a recording without any.
    if (lastInsTime == 0.0) {
        const double start = session.GetNavigationStartTime();
        if (start == 0.0)
            return;
        lastInsTime = start;
    }
    ZELK_TIME_POINT end = stop;
    const double navEnd = session.GetNavigationEndTime();
    // Limited before the margin is added, so the last stretch reaches half a second past the end
    // of the navigation and takes in its final records.
    if (end > navEnd)
        end = navEnd;
    end += 0.5;
    // Nothing new to read. Written as a negation so that a time that is not a number returns here
    // too.
    if (!(end > lastInsTime))
        return;
    // Splits a long gap so that the queue stays small. Each inner call advances by 9.5 s, 9.0 plus
    // the margin, which is below the limit and so does not split again: from 100 to 130 it goes to
    // 109.5, 119 and 128.5, and the last 1.5 s are read below.
    while (end - lastInsTime > 10.0)
        _ExportINSData(lastInsTime + 9.0, dm);

    _ReadSortedINSData(end, dm);
    IProcessPacketNode* input = builder->GetSourceNode();
    for (const auto& entry : insQueue)
        input->ProcessPacket(entry.second);
    // Moved on only after the packets have been passed, so the next stretch starts where this one
    // ended.
    lastInsTime = end;
    insQueue.clear();
}

// Reads four kinds of record over the same stretch into one queue keyed by time, so that they
// reach the graph mixed in time order and not kind by kind.
void S7kExporter::_ReadSortedINSData(ZELK_TIME_POINT stop, const std::shared_ptr<RecordedDataMachine>& dm) {
    (void)dm;
    RecordedSession& session = *m_session;
    for (const std::shared_ptr<IPosData>& pos : session.ReadPositionData(lastInsTime, stop))
        insQueue.emplace(pos->GetTime(), std::make_shared<PosDataPacket>(pos));
    for (const auto& accuracy : session.ReadNavigationAccuracy(lastInsTime, stop))
        insQueue.emplace(accuracy->GetVesselNavPerfMetrics()->timeStamps.time,
                         std::make_shared<NavigationAccuracyPacket>(accuracy));
    for (const auto& gnss : session.ReadGNSSStatus(lastInsTime, stop))
        insQueue.emplace(gnss->GetTimeDistance()->time, std::make_shared<GNSSPacket>(gnss));
    for (const auto& status : session.ReadGeneralStatus(lastInsTime, stop))
        insQueue.emplace(status->GetTime(), std::make_shared<GeneralStatusPacket>(status));
}

// Reached both from the session's signal and directly from StartExport. A missing setup is
// ignored, and the nodes keep the one they have.
void S7kExporter::_OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint) {
    if (!setup)
        return;
    builder->GetSourceNode()->ProcessPacket(std::make_shared<SonarSetupPacket>(setup, hint));
}

#include "moc_S7kExporter.cpp"
