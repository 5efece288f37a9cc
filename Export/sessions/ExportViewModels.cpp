/*
 * Runs an operator's video or image export: it turns a ping range and a target into a frame range
 * and hands both to an exporter. The constructors refuse a machine that is not playing a
 * recording; afterwards only a weak reference is held, so the methods lock it and report when it
 * is gone. The export methods test their input, a running export, the machine, the ping range and
 * the target before the exporter is initialized and started. Progress, the end and errors come
 * back as exporter signals, and the slots at the end of each class pass them on to the facade.
 */
#include "Export/sessions/ExportViewModels.h"

#include "Engine/PlaybackStateManager.h"
#include "Export/sessions/FFMpegWrapper.h"
#include "Export/sessions/RecordedSessionExporter.h"
#include "RecordedSession/SessionFiles.h"
#include "machines/RecordedDataMachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <log4cpp/Category.hh>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

log4cpp::Category& ExportViewModelsLog() { return log4cpp::Category::getInstance("ExportViewModel"); }

// The machine state that Playing accepts; a machine in another state counts as not playing.
constexpr int32_t kRecordingOpen = 3;

// The signature comes from Q_FUNC_INFO, which has to be expanded in the caller: written in here it
// would name this function. The detail follows after an empty line.
QString ErrorText(const char* signature, const QString& detail)
{
    return QStringLiteral("Error in ") + QString::fromUtf8(signature) + QStringLiteral(":\n\n") + detail;
}

const QString kInvalidMachine = QStringLiteral("Invalid DataMachine!");

// The handle is an opaque pointer type, so a stream is used to turn it into text for the debug
// log.
std::string ThreadId()
{
    std::ostringstream s;
    s << QThread::currentThreadId();
    return s.str();
}

// The machine, when it plays a recording; std::logic_error otherwise.
std::shared_ptr<RecordedDataMachine> Playing(std::shared_ptr<RecordedDataMachine> machine)
{
    // A null machine and one without a playback manager leave this false, so both end in the same
    // exception as a stopped one.
    bool playing = false;
    if (machine) {
        // The lambda writes to a local by reference, which holds only because the call waits for
        // the machine thread; queued without waiting, it would write to a dead stack frame and the
        // test below would read too early.
        std::function<void()> work = [&] {
            PlaybackStateManager* state = machine->GetPlaybackStateManager();
            playing = state && state->GetMachineState() == kRecordingOpen;
        };
        machine->_RunOnMachineThread("ExportViewModel::Playing", work);
    }
    if (!playing)
        throw std::logic_error("Cannot export without playing back");
    return machine;
}

// The frames of a ping range; an empty range (first after last) when an end has no frame.
std::pair<uint32_t, uint32_t> Frames(RecordedDataMachine& m, unsigned firstPing, unsigned lastPing)
{
    // The ends are searched inwards. With pings 10 and 20 recorded, a request for 12..18 finds the
    // frame of 20 going up and that of 10 going down, so first lies after last and the callers
    // report an empty range.
    const int first = m.FindNextAbsoluteFrameUp(firstPing);
    const int last = m.FindNextAbsoluteFrameDown(lastPing);
    // The callers test first > second. {0, 0} would not do as the empty range, because it means
    // frame 0 alone.
    if (first < 0 || last < 0)
        return {1, 0};
    return {uint32_t(first), uint32_t(last)};
}

}  // namespace

// ---- VideoExportViewModel

VideoExportViewModel::VideoExportViewModel(std::shared_ptr<RecordedDataMachine> m) : machine(Playing(m))
{
    // Playing has already run in the initializer list, so its exception leaves before an exporter
    // is made. It took a copy of the pointer, and m is still valid here.
    exporter = std::make_unique<VideoRecordedSessionExporter>(m);
    connect(exporter.get(), &RecordedSessionExporter::updateProgress, this, &VideoExportViewModel::OnUpdateProgress);
    connect(exporter.get(), &RecordedSessionExporter::Finished, this, &VideoExportViewModel::OnFinished);
    connect(exporter.get(), &RecordedSessionExporter::exportImageError, this, &VideoExportViewModel::OnExportError);
}

// Defined here, where the exporter's class is complete: the header only declares it, and the
// unique_ptr needs the full type to delete it.
VideoExportViewModel::~VideoExportViewModel() = default;

// Publishes the ping range and the codecs. No file name is proposed here; that comes with
// SelectCodec or SetStartPing.
void VideoExportViewModel::Initialize()
{
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    if (!m) {
        emit ExportError(ErrorText(Q_FUNC_INFO, kInvalidMachine));
        return;
    }
    int first = 0, last = 0;
    m->GetStartAndStopPingNumbers(first, last);
    // The start ping and the codec are stored before the first signal, since a slot connected to
    // one may call straight back into SelectCodec or SetStartPing, which build the file name from
    // both.
    startPing = uint32_t(first);
    const std::vector<VideoCodecInfo>& codecs = exporter->GetCodecs();
    codecId = codecs.empty() ? 0 : codecs.front().codec;
    zelk_gui_facade::VideoCodecList list;
    // The list carries name and identifier; the extension stays with the exporter's codecs and is
    // announced by SelectCodec.
    for (const VideoCodecInfo& c : codecs)
        list.append(qMakePair(c.name, c.codec));
    emit StartPingNumber(first);
    emit StopPingNumber(last);
    emit AvailableCodecs(list);
}

// For a recording in /data/rec, start ping 120 and the codec VP8 this gives
// /data/rec/export_120_vp8.webm, or /data/rec/export_120_vp8_2.webm when the first is taken. A
// codecId that matches no codec drops the codec part.
QString VideoExportViewModel::_DefaultFile(const QString& extension) const
{
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    const QString folder = m ? m->CurrentFolderPath() : QString();
    QString codec;
    for (const VideoCodecInfo& c : exporter->GetCodecs())
        if (c.codec == codecId)
            codec = c.name.toLower();
    // Each codec its own name, and never a file that is there already.
    const QString stem = folder + QStringLiteral("/export_") + QString::number(startPing) +
                         (codec.isEmpty() ? QString() : QLatin1Char('_') + codec);
    QString file = stem + QLatin1Char('.') + extension;
    // exists() follows links and is false for a link whose target is gone, hence the second test:
    // such a name is taken as well.
    for (int n = 2; QFileInfo::exists(file) || QFileInfo(file).isSymLink(); ++n)
        file = stem + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extension;
    return file;
}

void VideoExportViewModel::SelectCodec(int id)
{
    QString extension;
    for (const VideoCodecInfo& c : exporter->GetCodecs())
        if (c.codec == id) {
            extension = c.extension;
            break;
        }
    // Stored before the name is built, because _DefaultFile reads codecId for the codec part.
    codecId = id;
    emit SelectedFormat(extension);
    emit VideoFile(_DefaultFile(extension));
}

// Only renews the proposed file name, which contains the start ping; the range that is exported
// comes with the arguments of Export.
void VideoExportViewModel::SetStartPing(int ping)
{
    startPing = uint32_t(ping);
    QString extension;
    for (const VideoCodecInfo& c : exporter->GetCodecs())
        if (c.codec == codecId) {
            extension = c.extension;
            break;
        }
    emit VideoFile(_DefaultFile(extension));
}

// Works from its arguments alone: the ping and codec kept for the file name proposal are not
// consulted.
void VideoExportViewModel::Export(QString file, int firstPing, int lastPing, QSize size, int codec)
{
    ExportViewModelsLog().debug(std::string(Q_FUNC_INFO) + ": " + ThreadId());
    if (file.trimmed().isEmpty()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("No video file is given.")));
        return;
    }
    // One exporter serves all runs of this view model, so a second Initialize must not reach it
    // while a run is going.
    if (exporter->IsExporting()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("An export is already running.")));
        return;
    }
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    if (!m) {
        emit ExportError(ErrorText(Q_FUNC_INFO, kInvalidMachine));
        return;
    }
    // Equal pings pass: they are a range of one ping.
    if (firstPing > lastPing) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("The first ping %1 is after the last ping %2: nothing to export.")
                                                    .arg(firstPing)
                                                    .arg(lastPing)));
        return;
    }
    const auto frames = Frames(*m, unsigned(firstPing), unsigned(lastPing));
    // The numbers may be in order and still enclose no recorded ping.
    if (frames.first > frames.second) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("No ping of the recording lies in %1..%2: nothing to export.")
                                                    .arg(firstPing)
                                                    .arg(lastPing)));
        return;
    }
    // Checked before anything opens it: a pipe or a device would block the window, and no file
    // the recording wrote is ever replaced.
    const QString target = QFileInfo(file).absoluteFilePath();
    const SessionFiles own(m->CurrentFolderPath().toLocal8Bit().toStdString());
    const std::string problem = own.TargetProblem(QFile::encodeName(target).toStdString());
    if (!problem.empty()) {
        // The message quotes the name as it was given, while the checks and the exporter work on
        // the absolute path.
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("The video file %1 cannot be written: %2")
                                                    .arg(file, QString::fromLocal8Bit(problem.c_str()))));
        return;
    }
    // A container that cannot hold the codec fails only after the file was made: said first.
    const std::string container = FFMpegWrapper::ContainerProblem(QFile::encodeName(target).toStdString(), codec);
    // An empty answer also covers what the wrapper cannot tell, an unknown codec or libraries that
    // did not load; those cases are left to Initialize.
    if (!container.empty()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("The video file %1 cannot be written: %2.")
                                                    .arg(file, QString::fromLocal8Bit(container.c_str()))));
        return;
    }
    // Sent before Initialize, whose failure is reported through OnExportError with
    // ExportStatus(false). The other way round, the status would end as running with no run behind
    // it.
    emit ExportStatus(true);
    // A file that cannot be opened is reported by the exporter (OnExportError).
    if (!exporter->Initialize(target, size, codec))
        return;
    // Both ends belong to the range: ExportCurrentPing passes one frame twice to get one image.
    exporter->StartExport(frames.first, frames.second);
}

// Sends no status itself; ExportStatus(false) comes from OnFinished or OnExportError.
void VideoExportViewModel::Cancel()
{
    ExportViewModelsLog().debug(std::string(Q_FUNC_INFO) + ": " + ThreadId());
    exporter->cancelExport();
}

void VideoExportViewModel::OnUpdateProgress(int current) { emit UpdateProgress(current); }

void VideoExportViewModel::OnFinished() { emit ExportStatus(false); }

// The run is cancelled and the status set to idle before the message goes out, so a slot that
// shows the error, perhaps in a blocking dialog, finds the export already over.
void VideoExportViewModel::OnExportError(QString message)
{
    exporter->cancelExport();
    emit ExportStatus(false);
    emit ExportError(message);
}

// ---- ImageExportViewModel

ImageExportViewModel::ImageExportViewModel(std::shared_ptr<RecordedDataMachine> m) : machine(Playing(m))
{
    exporter = std::make_unique<ImageRecordedSessionExporter>(m);
    connect(exporter.get(), &RecordedSessionExporter::Finished, this, &ImageExportViewModel::OnFinished);
    connect(exporter.get(), &RecordedSessionExporter::updateProgress, this, &ImageExportViewModel::OnUpdateProgress);
    connect(exporter.get(), &RecordedSessionExporter::exportImageError, this, &ImageExportViewModel::OnExportError);
}

ImageExportViewModel::~ImageExportViewModel() = default;

QString ImageExportViewModel::_DefaultFolder() const
{
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    return (m ? m->CurrentFolderPath() : QString()) + QStringLiteral("/export");
}

// The folder is only proposed here; FolderProblem makes it when an export needs it.
void ImageExportViewModel::Initialize()
{
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    if (!m) {
        emit ExportError(ErrorText(Q_FUNC_INFO, kInvalidMachine));
        return;
    }
    int first = 0, last = 0;
    m->GetStartAndStopPingNumbers(first, last);
    emit StartPingNumber(first);
    emit StopPingNumber(last);
    emit ImageFileFolder(_DefaultFolder());
}

namespace {
// Makes the folder (one level) when it is missing; why it cannot take the image files, empty
// when it can.
QString FolderProblem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("The folder %1 cannot be created: a file of that name is there.").arg(folder);
    // A failed mkdir is accepted when the folder is there after all, made by someone else since
    // the first look. That takes a new QFileInfo, because info may answer from its cache. A
    // missing parent folder stays an error, as mkdir makes one level only.
    if (!info.isDir() && ::mkdir(path.constData(), 0777) != 0 && !QFileInfo(folder).isDir())
        return QStringLiteral("The folder %1 cannot be created: %2.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    // Creating files in a folder needs both write and search permission on it. A folder that was
    // there before is tested too.
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("The folder %1 cannot take the image files: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}
}  // namespace

void ImageExportViewModel::Export(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size)
{
    ExportViewModelsLog().debug(std::string(Q_FUNC_INFO) + ": " + ThreadId());
    if (folder.trimmed().isEmpty()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("No image folder is given.")));
        return;
    }
    if (exporter->IsExporting()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("An export is already running.")));
        return;
    }
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    if (!m) {
        emit ExportError(ErrorText(Q_FUNC_INFO, kInvalidMachine));
        return;
    }
    if (firstPing > lastPing) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("The first ping %1 is after the last ping %2: nothing to export.")
                                                    .arg(firstPing)
                                                    .arg(lastPing)));
        return;
    }
    const auto frames = Frames(*m, firstPing, lastPing);
    if (frames.first > frames.second) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("No ping of the recording lies in %1..%2: nothing to export.")
                                                    .arg(firstPing)
                                                    .arg(lastPing)));
        return;
    }
    // The last check, because it may create the folder: a request refused for its range leaves no
    // empty folder behind.
    const QString problem = FolderProblem(folder);
    if (!problem.isEmpty()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, problem));
        return;
    }
    emit ExportStatus(true);
    exporter->Initialize(folder, format, size);
    exporter->StartExport(frames.first, frames.second);
}

// Zeros pad the number to five digits and longer numbers keep all of theirs: 42 gives 00042.PNG,
// 123456 gives 123456.PNG.
QString ImageExportViewModel::CurrentPingFile(int pingNumber) const
{
    // The name the image exporter gives the file of a ping.
    return QStringLiteral("%1/%2.PNG").arg(_DefaultFolder()).arg(pingNumber, 5, 10, QLatin1Char('0'));
}

// Sends no ExportStatus(true), unlike Export; the end of the run still arrives as
// ExportStatus(false).
void ImageExportViewModel::ExportCurrentPing(int pingNumber)
{
    const std::shared_ptr<RecordedDataMachine> m = machine.lock();
    if (!m) {
        emit ExportError(ErrorText(Q_FUNC_INFO, kInvalidMachine));
        return;
    }
    // Tested before the conversion to unsigned below, which would turn -1 into a huge ping number.
    if (pingNumber < 0) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("No current ping.")));
        return;
    }
    if (exporter->IsExporting()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("An export is already running.")));
        return;
    }
    const QString folder = _DefaultFolder();
    const QString problem = FolderProblem(folder);
    if (!problem.isEmpty()) {
        emit ExportError(ErrorText(Q_FUNC_INFO, problem));
        return;
    }
    // The frame of that very ping: the playback's own frame number is the one it reads next.
    const int frame = m->FindNextAbsoluteFrameUp(unsigned(pingNumber));
    // The search goes up to the next recorded ping when the wanted one is missing: asked for 120,
    // it may return the frame of 121, and the comparison refuses that. The mask keeps the low 29
    // bits of the unique ping, the part compared with the plain number.
    if (frame < 0 || int(m->AbsalouteFrame2UniquePing(frame) & 0x1FFFFFFFu) != pingNumber) {
        emit ExportError(ErrorText(Q_FUNC_INFO, QStringLiteral("Ping %1 is not in the recording.").arg(pingNumber)));
        return;
    }
    // Folder and format have to agree with CurrentPingFile, which tells callers where the image
    // will be.
    exporter->Initialize(folder, QStringLiteral("PNG"), QSize(1920, 1080));
    exporter->StartExport(uint32_t(frame), uint32_t(frame));
}

void ImageExportViewModel::Cancel()
{
    ExportViewModelsLog().debug(std::string(Q_FUNC_INFO) + ": " + ThreadId());
    exporter->cancelExport();
}

void ImageExportViewModel::OnUpdateProgress(int current) { emit UpdateProgress(current); }

void ImageExportViewModel::OnFinished() { emit ExportStatus(false); }

// Keeps the same order as the video view model: cancel, idle status, then the message.
void ImageExportViewModel::OnExportError(QString message)
{
    exporter->cancelExport();
    emit ExportStatus(false);
    emit ExportError(message);
}

#include "moc_ExportViewModels.cpp"
