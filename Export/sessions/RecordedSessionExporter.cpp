/*
 * Runs a recording frame by frame through a processing chain of its own and saves what comes out
 * as image files, PGM files of raw samples, or a video. The constructor opens a second session on
 * the playback's recording and copies the playback's display settings into the chain. StartExport
 * queues _ProcessImage, which exports one frame and queues itself for the next until the range
 * ends or m_stop is set; _EndExport then drains, restores and finishes. Packets enter at the
 * source node, the presenter signals the view, and the view's ExportDataReady leads to
 * OnWaterColumnDataReady, where the derived exporters write. Their Initialize must come before
 * StartExport, as it sets the target, the size and the sonar setup.
 */
#include "Export/sessions/RecordedSessionExporter.h"

#include "Engine/PlaybackStateManager.h"
#include "Export/sessions/ExportImageAndInfoView.h"
#include "Export/sessions/FFMpegWrapper.h"
#include "RecordedSession/RecordedSession.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ProcessedData.h"
#include "machines/PlaybackBuilder.h"
#include "machines/PlaybackSnapshot.h"
#include "machines/RecordedDataMachine.h"
#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/NodePackets.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"
#include "facade/api/UserNotice.h"
#include "navigation/PositionCompensationNode.h"
#include "navigation/records/IPosData.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/SideLobeSuppressionNode.h"
#include "nodes/ThresholdNode.h"

#include <QFile>
#include <QImageWriter>
#include <QMetaObject>
#include <QThread>

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

log4cpp::Category& RecordedSessionExporterLog() { return log4cpp::Category::getInstance("RecordedSessionExporter"); }

// Keeps the low 29 bits of a ping identifier and drops the top three: 0x20000005 becomes 5.
constexpr uint32_t kUniquePingBits = 0x1FFFFFFF;

void RegisterTypes()
{
    // A static local runs the registration once per process. The name "uint32_t" must match the
    // spelling in Q_ARG, because a queued call looks its argument types up by name and cannot be
    // queued without them.
    static const bool registered = [] {
        qRegisterMetaType<uint32_t>("uint32_t");
        qRegisterMetaType<std::shared_ptr<ProcessedWaterColData>>("std::shared_ptr<ProcessedWaterColData>");
        qRegisterMetaType<std::shared_ptr<ISonarSetup>>("std::shared_ptr<ISonarSetup>");
        return true;
    }();
    (void)registered;
}


}  // namespace

// ---- RecordedSessionExporter

RecordedSessionExporter::RecordedSessionExporter(std::shared_ptr<RecordedDataMachine> machine)
{
    RegisterTypes();
    const PlaybackSnapshot playback = ReadPlaybackSnapshot(machine, "RecordedSessionExporter::RecordedSessionExporter");
    // With no open playback, or a recording that cannot be opened, m_session stays null and
    // construction still succeeds. The missing session shows up at the first exported frame, when
    // _Session throws.
    if (playback.open) {
        auto session = std::make_unique<RecordedSession>();
        session->SetPrivilege(playback.privilege);
        if (session->OpenRecording(playback.folder)) {
            session->SetOrientationAngleOverride(playback.orientationOverride);
            m_session = std::move(session);
        } else {
            RecordedSessionExporterLog().error("Cannot open the recording " + playback.folder.toStdString() + " for the export");
        }
    }

    m_builder = std::make_unique<ExportBuilder>();
    // The null test comes first, so that IsScanIndexed is not called without a session; no session
    // counts as not indexed.
    m_view = std::make_unique<zelk_gui_facade::ExportImageAndInfoView>(!m_session || !m_session->IsScanIndexed());
    m_builder->CreateNodes();
    m_builder->ConnectNodes();

    if (ImagePresenter* presenter = m_builder->GetImagePresenter()) {
        connect(presenter, &ImagePresenter::DisplaySetupChanged, m_view.get(),
                &zelk_gui_facade::ExportImageAndInfoView::OnDisplaySetupChanged);
        // The handler asks the builder for the presenter each time instead of keeping the pointer,
        // and pulls the finished picture from it.
        connect(presenter, &ImagePresenter::WCReady, this, [this] {
            if (ImagePresenter* p = m_builder->GetImagePresenter())
                m_view->OnWaterColumnDataReady(p->GetWaterColumnImage());
        });
        connect(presenter, &ImagePresenter::BathyReady, this, [this] {
            if (ImagePresenter* p = m_builder->GetImagePresenter())
                m_view->OnBathyDataReady(p->GetProcessedBathyData());
        });
    }
    connect(m_view.get(), &zelk_gui_facade::ExportImageAndInfoView::ExportDataReady, this,
            &RecordedSessionExporter::OnWaterColumnDataReady);

    // A view of the playback's state, held on this thread.
    PlaybackStateManager state;
    state.ViewRecords(playback.setup, playback.state);
    _SetColorMap(state.GetColorMap());
    _ApplyPlaybackState(state);

    if (m_session) {
        connect(m_session.get(), &RecordedSession::endOfStream, this, &RecordedSessionExporter::onEndOfStream);
        // The hint about what changed is dropped; OnSonarSetupChanged passes each change on as a
        // complete one.
        connect(m_session.get(), &RecordedSession::SonarSetupChanged, this,
                [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) { OnSonarSetupChanged(setup); });
    }
}

// The order matters: signals of the session and the presenter are cut first, so that nothing
// emitted while the builder stops reaches a half-destroyed exporter or view. The view and the
// session go after the builder that fed them.
RecordedSessionExporter::~RecordedSessionExporter()
{
    RecordedSessionExporterLog().debug("RecordedSessionExporter::~RecordedSessionExporter");
    if (m_session)
        disconnect(m_session.get(), nullptr, this, nullptr);
    if (m_builder) {
        if (ImagePresenter* presenter = m_builder->GetImagePresenter())
            disconnect(presenter, nullptr, nullptr, nullptr);
        m_builder->Stop();
        m_builder.reset();
    }
    m_view.reset();
    m_session.reset();
}

// For callers that cannot work without a recording. During an export the exception is caught in
// _ProcessImage, which reports it and ends the export.
RecordedSession& RecordedSessionExporter::_Session() const
{
    if (!m_session)
        throw std::logic_error("No recording open");
    return *m_session;
}

// Null without a session. Callers cope with that: OnSonarSetupChanged ignores a null setup, and
// the video exporter falls back to a ping rate of 0.
std::shared_ptr<ISonarSetup> RecordedSessionExporter::_CurrentSetup() const
{
    return m_session ? m_session->GetSonarSetup() : nullptr;
}

// Copies the settings once, at construction; later changes in the playback do not reach this
// export. The nodes and the view must already exist, since their pointers are used unchecked.
void RecordedSessionExporter::_ApplyPlaybackState(PlaybackStateManager& state)
{
    ExportBuilder& b = *m_builder;
    b.GetNoiseThresholdNode()->SetThreshold(state.GetNoiseThreshold());
    b.GetMedianFilterNode()->SetMedianFilterMaskSize(state.GetMedianFilterMaskSize());
    b.SetBrightnessContrast(state.GetBrightness(), state.GetContrast());
    b.SetGammaCorrection(state.GetGammaCorrection());
    b.GetSideLobeSuppressionNode()->EnableSLS(state.IsSLSEnabled());
    b.GetSideLobeSuppressionNode()->SetSLSParameters(state.GetSLSParameters());
    // The two TVG switches travel as numbers, 1.0 for on and 0.0 for off.
    b.SetTVG(state.GetTVGDisplay() ? 1.0 : 0.0, state.GetTVGData() ? 1.0 : 0.0, double(state.GetTVGSpreading()),
             double(state.GetTVGAbsorption()), state.GetTVGGain());
    m_view->SetSystemState(state.GetSystemState());
}

void RecordedSessionExporter::_SetColorMap(QString name)
{
    if (ImagePresenter* presenter = m_builder->GetImagePresenter())
        presenter->SetColorMap(name);
    m_view->SetColorMap(name);
}

// Truncated share of the range: begin 100, current 150, end 300 gives 50 / 200, so 25. A range of
// one frame gives 100 and avoids dividing by zero. The subtraction is unsigned, so current must
// not be below begin; _ProcessImage checks this beforehand.
int RecordedSessionExporter::Percent(uint32_t begin, uint32_t current, uint32_t end)
{
    if (end <= begin)
        return 100;
    return int(double(current - begin) / double(end - begin) * 100.0);
}

// Only queues the first step and returns; the frames are exported later from the event loop. Both
// ends of the range are included, and a first frame above the last ends the export without a
// picture.
bool RecordedSessionExporter::StartExport(uint32_t firstFrame, uint32_t lastFrame)
{
    if (m_exporting) {
        RecordedSessionExporterLog().warn("StartExport during an export is refused");
        return false;
    }
    m_exporting = true;
    m_stop = false;
    // Back to the start of the recording, so that the first ping reads the positions from time 0
    // up to its own.
    m_positionTime = 0.0;
    m_closingNote.clear();
    if (PositionCompensationNode* compensation = m_builder->GetPositionCompensationNode())
        compensation->ResetUncompensatedCount();
    // Exporting may move the session's current frame; _EndExport returns to this one.
    m_savedFrame = m_session ? uint32_t(m_session->GetCurrentFramenumber()) : 0;
    const bool queued = QMetaObject::invokeMethod(this, "_ProcessImage", Qt::QueuedConnection,
                                                  Q_ARG(uint32_t, firstFrame), Q_ARG(uint32_t, firstFrame),
                                                  Q_ARG(uint32_t, lastFrame));
    if (!queued)
        throw std::logic_error("RecordedSessionExporter::_ProcessImage cannot be queued");
    return true;
}

// Only sets the flag. The frame in progress is completed, and the next _ProcessImage step ends the
// export.
void RecordedSessionExporter::cancelExport() { m_stop = true; }

void RecordedSessionExporter::onEndOfStream() { m_stop = true; }

// Does nothing here; the derived exporters save the picture in their own version.
void RecordedSessionExporter::OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData>) {}

// Also called by the Initialize methods, so that the chain has a setup before the first ping
// arrives.
void RecordedSessionExporter::OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup)
{
    if (!setup)
        return;
    m_builder->GetSourceNode()->ProcessPacket(std::make_shared<SonarSetupPacket>(setup, SonarSetupPacket::kAllChanged));
}

// One step of the export. For frames 10 to 12 it runs with current 10, 11 and 12, and the step
// with 13 ends the export.
void RecordedSessionExporter::_ProcessImage(uint32_t begin, uint32_t current, uint32_t end)
{
    try {
        if (begin > current || current > end || m_stop) {
            _EndExport();
            return;
        }
        _ExportFrame(current);
        emit updateProgress(Percent(begin, current, end));
        // Queued rather than looped, so that the event loop can handle a cancel or a repaint
        // between two frames. A stop set by _FrameError is likewise noticed at the start of the
        // next step.
        QMetaObject::invokeMethod(this, "_ProcessImage", Qt::QueuedConnection, Q_ARG(uint32_t, begin),
                                  Q_ARG(uint32_t, current + 1), Q_ARG(uint32_t, end));
    } catch (const std::exception& e) {
        emit exportImageError(QStringLiteral("Error in RecordedSessionExporter::_ProcessImage:\n\n") +
                              QString::fromLocal8Bit(e.what()));
        // The failed step ends the export as a stop would.
        if (m_exporting)
            _EndExport();
    }
}

// Runs for a completed, a cancelled and a failed export alike. Flushing must come before
// _FinishExport, because the released pings can still produce pictures and the video file has to
// be open for them.
void RecordedSessionExporter::_EndExport()
{
    // Cleared first: if something below throws, the handler in _ProcessImage sees the flag down
    // and does not run the ending a second time.
    m_exporting = false;
    // The pings still waiting for attitude go on too; those without any are told.
    if (PositionCompensationNode* compensation = m_builder->GetPositionCompensationNode()) {
        compensation->Flush();
        // Counted after the flush, so that pings released there without attitude are included.
        m_closingNote = QString::fromStdString(
            PositionCompensationNode::UncompensatedText(compensation->GetUncompensatedCount()));
        if (!m_closingNote.isEmpty())
            zelk_gui_facade::PostUserNotice({QString(), QStringLiteral("Export"), m_closingNote});
    }
    // Failing to return to the old frame is only logged, since the output must still be finished.
    try {
        if (m_session)
            m_session->SetCurrentFrame(int(m_savedFrame));
    } catch (const std::exception& e) {
        RecordedSessionExporterLog().warn(std::string("Cannot return to frame ") + std::to_string(m_savedFrame) + ": " + e.what());
    }
    // An error here is reported but does not keep Finished from being emitted, so a listener
    // waiting for it is released either way.
    try {
        _FinishExport();
    } catch (const std::exception& e) {
        emit exportImageError(QStringLiteral("Error in RecordedSessionExporter::_FinishExport:\n\n") +
                              QString::fromLocal8Bit(e.what()));
    }
    emit Finished();
}

// Nothing to do by default: image files are closed one by one as they are written. The video
// exporter closes its file in its own version.
void RecordedSessionExporter::_FinishExport() {}

// Bathymetry and scan are handled separately, and a frame that lacks either is no error. Positions
// are sent ahead of each ping, so that the compensation node has them when the ping arrives.
void RecordedSessionExporter::_ExportFrame(uint32_t frame)
{
    RecordedSession& session = _Session();
    IProcessPacketNode* source = m_builder->GetSourceNode();
    if (std::unique_ptr<BathyPoints> bathy = session.GetBathyAtAbsoluteFrame(frame)) {
        // The time must be read here, before the next statement moves the ping into its packet and
        // leaves the pointer null.
        _SendPositionData(bathy->GetTime());
        source->ProcessPacket(std::make_shared<BathyPointsPacket>(std::shared_ptr<BathyPoints>(std::move(bathy))));
    }
    if (std::unique_ptr<SonarScan> scan = session.GetScanAtAbsoluteFrame(frame)) {
        _SendPositionData(scan->GetTime());
        source->ProcessPacket(std::make_shared<SonarScanPacket>(std::shared_ptr<SonarScan>(std::move(scan))));
    }
}

void RecordedSessionExporter::_SendPositionData(double time)
{
    const double until = time + 0.5;
    // Written as a negated comparison so that a time that is not a number also returns here.
    if (!(m_positionTime < until))
        return;
    IProcessPacketNode* source = m_builder->GetSourceNode();
    for (const std::shared_ptr<IPosData>& position : _Session().ReadPositionData(m_positionTime, until))
        source->ProcessPacket(std::make_shared<PosDataPacket>(position));
    // Moved on only after the packets are sent; the node is then told how far the positions are
    // complete.
    m_positionTime = until;
    if (PositionCompensationNode* compensation = m_builder->GetPositionCompensationNode())
        compensation->RecordingReadTo(until);
}

// Reports a failed picture and stops the export at the next step. The reason appears only together
// with a file name; without one the message names just the operation and the ping.
void RecordedSessionExporter::_FrameError(const char* operation, int ping, const QString& file, const QString& reason)
{
    m_stop = true;
    QString text = QStringLiteral("Error in %1\nPing: %2").arg(QString::fromLatin1(operation)).arg(ping);
    if (!file.isEmpty())
        text += QStringLiteral("\nThe file %1 cannot be written: %2").arg(file, reason);
    emit exportImageError(text);
}

// ---- ImageRecordedSessionExporter

ImageRecordedSessionExporter::ImageRecordedSessionExporter(std::shared_ptr<RecordedDataMachine> machine)
    : RecordedSessionExporter(std::move(machine))
{
}

ImageRecordedSessionExporter::~ImageRecordedSessionExporter() = default;

// Refused during an export, because the pictures still to come use the folder, format and size set
// here.
bool ImageRecordedSessionExporter::Initialize(QString folder, QString format, QSize size)
{
    if (IsExporting()) {
        RecordedSessionExporterLog().warn("Initialize during an export is refused");
        return false;
    }
    m_format = format;
    m_folder = folder;
    // Knows the recording's own folder, or an empty path without a session; _OpenTarget asks it
    // about each target before writing.
    m_sessionFiles = SessionFiles(GetSession() ? GetSession()->CurrentFolderPath().toLocal8Bit().toStdString() : std::string());
    OnSonarSetupChanged(_CurrentSetup());
    GetExportView()->SetExportSize(size);
    return true;
}

void ImageRecordedSessionExporter::OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> dta)
{
    if (!dta)
        return;
    static const char* const kOperation = "ImageRecordedSessionExporter::OnWaterColumnDataReady";
    // The ping number is padded to five digits: ping 42 as PNG becomes 00042.PNG. Longer numbers
    // are not cut.
    const QString name = QStringLiteral("%1/%2.%3")
                             .arg(m_folder)
                             .arg(dta->ping_number, 5, 10, QLatin1Char('0'))
                             .arg(m_format);
    QFile file(name);
    if (!_OpenTarget(file, kOperation, dta->ping_number))
        return;
    QImageWriter writer(&file, m_format.toLatin1());
    if (!writer.write(dta->image)) {
        // The reason is copied before the file is closed and removed, as those calls can change
        // the error state.
        const QString reason = writer.errorString();
        file.close();
        file.remove();
        _FrameError(kOperation, dta->ping_number, name, reason);
        return;
    }
    // Buffered data may fail only when it reaches the disk, for example when that is full, so a
    // successful write alone is not enough.
    if (!file.flush()) {
        const QString reason = file.errorString();
        // A torn image is no image.
        file.close();
        file.remove();
        _FrameError(kOperation, dta->ping_number, name, reason);
        return;
    }
    file.close();
}

// Reports its failures itself through _FrameError, so callers simply return on false. The target
// is checked before opening, because Truncate would already have emptied an existing file.
bool ImageRecordedSessionExporter::_OpenTarget(QFile& file, const char* operation, int ping)
{
    const std::string problem = m_sessionFiles.TargetProblem(QFile::encodeName(file.fileName()).toStdString());
    if (!problem.empty()) {
        RecordedSessionExporterLog().error("Cannot write " + file.fileName().toStdString() + ": " + problem);
        _FrameError(operation, ping, file.fileName(), QString::fromLocal8Bit(problem.c_str()));
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        RecordedSessionExporterLog().error("Cannot write " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
        _FrameError(operation, ping, file.fileName(), file.errorString());
        return false;
    }
    return true;
}

void ImageRecordedSessionExporter::_ExportFrame(uint32_t frame)
{
    // PGM files hold the raw samples, so this path bypasses the processing chain and the view. The
    // comparison is case-sensitive.
    if (m_format == QLatin1String("PGM"))
        _WritePGM(frame);
    else
        RecordedSessionExporter::_ExportFrame(frame);
}

void ImageRecordedSessionExporter::_WritePGM(uint32_t frame)
{
    static const char* const kOperation = "ImageRecordedSessionExporter::_ExportFrame";
    RecordedSession& session = _Session();
    const std::unique_ptr<SonarScan> scan = session.GetScanAtAbsoluteFrame(frame);
    // A frame without a scan is skipped silently; the export goes on.
    if (!scan)
        return;
    const int ping = int(session.AbsalouteFrame2UniquePing(int(frame)) & kUniquePingBits);
    // 64-bit, so that the product of beams, samples and bytes per sample is not computed in 32
    // bits.
    const int64_t width = scan->header.ping.beam_count;
    const int64_t height = scan->header.ping.sample_count;
    const int64_t b = scan->StoredBytesPerSample();
    const std::vector<uint8_t>& samples = scan->GetSamples();
    if (width < 0 || height < 0 || b < 1 || b > 2) {
        RecordedSessionExporterLog().error("Ping " + std::to_string(ping) + ": no PGM form for " + std::to_string(b) + "-byte samples");
        _FrameError(kOperation, ping);
        return;
    }
    const int64_t bytes = b * width * height;
    // A shorter buffer would be read past its end below; extra bytes at the end are tolerated and
    // ignored.
    if (int64_t(samples.size()) < bytes) {
        RecordedSessionExporterLog().error("Ping " + std::to_string(ping) + ": " + std::to_string(samples.size()) + " sample bytes, " +
                    std::to_string(bytes) + " expected");
        _FrameError(kOperation, ping);
        return;
    }

    // For 512 beams and 4000 two-byte samples the header reads P5, then 512 4000, then 65535, each
    // on a line of its own. The maximum value tells a reader the sample width: 255 means one byte,
    // 65535 two.
    QByteArray out = QByteArrayLiteral("P5\n");
    out += QStringLiteral("%1 %2\n").arg(width).arg(height).toLatin1();
    out += QByteArray::number(b == 1 ? 255 : 65535) + '\n';
    const int header = out.size();
    out.resize(header + int(bytes));
    char* to = out.data() + header;
    if (b == 1) {
        std::memcpy(to, samples.data(), size_t(bytes));
    } else {
        // PGM's 16-bit samples are most significant byte first.
        for (int64_t i = 0; i < bytes; i += 2) {
            // Swaps each pair: 0x1234 is stored as 34 12 and written as 12 34. The byte count is
            // even here, so the second index stays in range.
            to[i] = char(samples[size_t(i) + 1]);
            to[i + 1] = char(samples[size_t(i)]);
        }
    }

    // The ping number appears twice and unpadded: ping 42 becomes 42-42.PGM.
    const QString name = QStringLiteral("%1/%2-%3.%4").arg(m_folder).arg(ping).arg(ping).arg(m_format);
    QFile file(name);
    if (!_OpenTarget(file, kOperation, ping))
        return;
    if (file.write(out) != out.size() || !file.flush()) {
        const QString reason = file.errorString();
        RecordedSessionExporterLog().error("Cannot write " + name.toStdString() + ": " + reason.toStdString());
        file.close();
        file.remove();
        _FrameError(kOperation, ping, name, reason);
        return;
    }
    file.close();
}

// ---- VideoRecordedSessionExporter

VideoRecordedSessionExporter::VideoRecordedSessionExporter(std::shared_ptr<RecordedDataMachine> machine)
    : RecordedSessionExporter(std::move(machine)), m_writer(std::make_unique<FFMpegWrapper>())
{
}

VideoRecordedSessionExporter::~VideoRecordedSessionExporter()
{
    RecordedSessionExporterLog().debug("VideoRecordedSessionExporter::~VideoRecordedSessionExporter");
    // An open file is finished, so that what was written stays a valid video.
    m_writer.reset();
}

// The constructor already makes a writer, so the list is available before Initialize.
const std::vector<VideoCodecInfo>& VideoRecordedSessionExporter::GetCodecs() const { return m_writer->GetCodecs(); }

int VideoRecordedSessionExporter::FrameRateFor(double pingRate)
{
    const double rate = std::fabs(pingRate);
    if (!(rate > 1.0))
        return 1;
    return rate < 1000000.0 ? int(rate) : 1000000;
}

// Prepares a new file and can be called again after an export. The frame rate is taken from the
// current setup and stays fixed for the whole file, even if the ping rate changes later.
bool VideoRecordedSessionExporter::Initialize(QString file, QSize size, int codec)
{
    if (IsExporting()) {
        RecordedSessionExporterLog().warn("Initialize during an export is refused");
        return false;
    }
    m_frameCounter = 0;
    m_file = file;
    m_writeFailed = false;
    m_writer.reset();  // finishes an open file first
    m_writer = std::make_unique<FFMpegWrapper>();
    const std::shared_ptr<ISonarSetup> setup = _CurrentSetup();
    m_frameRate = FrameRateFor(setup ? double(setup->GetPingRate()) : 0.0);
    RecordedSessionExporterLog().debug("FPS: " + std::to_string(m_frameRate));
    OnSonarSetupChanged(setup);
    m_size = size;
    GetExportView()->SetExportSize(size);
    // On failure the writer remains but is not open; a picture that arrives anyway is reported as
    // an error, and _FinishExport leaves the file of that name alone.
    if (!m_writer->Open(file.toLocal8Bit().toStdString(), size.width(), size.height(), m_frameRate, codec)) {
        const std::string& cause = m_writer->LastError();
        emit exportImageError(QStringLiteral("Error in VideoRecordedSessionExporter::Initialize:\n\nCannot open the video file ") +
                              file + (cause.empty() ? QString() : QStringLiteral(": ") + QString::fromLocal8Bit(cause.c_str())));
        return false;
    }
    return true;
}

void VideoRecordedSessionExporter::OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> dta)
{
    static const char* const kOperation = "VideoRecordedSessionExporter::OnWaterColumnDataReady";
    if (!dta)
        return;
    if (!m_writer->IsOpen()) {
        _FrameError(kOperation, dta->ping_number);
        return;
    }
    // The writer takes width × height BGRA pixels: other sizes and formats (the 8-bit crops) are
    // converted first.
    QImage image = dta->image;
    // Converted to 32 bits before smooth scaling; the aspect ratio is ignored so that the result
    // has exactly the size the encoder was opened with.
    if (image.size() != m_size)
        image = image.convertToFormat(QImage::Format_ARGB32).scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // Time follows the count of pictures, not the ping times: picture 50 at 25 frames per second
    // gets 2.0 s, which the writer turns back into time stamp 50. Missing pings therefore leave no
    // gap in the video.
    const double t = double(m_frameCounter) / double(m_frameRate);
    ++m_frameCounter;
    RecordedSessionExporterLog().debug("Processing " + std::to_string(dta->ping_number) + " (" + std::to_string(t) + ")");
    // Catches a failed conversion, which gives an empty image, and padded rows, which the writer
    // would misread as pixels.
    if (image.size() != m_size || image.bytesPerLine() != m_size.width() * 4) {
        _FrameError(kOperation, dta->ping_number);
        return;
    }
    if (m_writeFailed)
        return;  // told once; the export stops
    if (!m_writer->WriteFrame(image.constBits(), t)) {
        const std::string& cause = m_writer->LastError();
        // Without a cause from the writer only the picture is reported and the file may still be
        // finished normally. With a cause, m_writeFailed is set and _FinishExport removes the
        // file.
        if (cause.empty()) {
            _FrameError(kOperation, dta->ping_number);
            return;
        }
        m_writeFailed = true;
        _FrameError(kOperation, dta->ping_number, m_file, QString::fromLocal8Bit(cause.c_str()));
    }
}

void VideoRecordedSessionExporter::_FinishExport()
{
    // A writer that is not open counts as finished. After a failed write Finish is still called,
    // which closes the file before it is removed.
    const bool finished = !m_writer->IsOpen() || m_writer->Finish();
    if (finished && !m_writeFailed)
        return;
    // What could not be written whole is no video: it goes (a failed write was told already).
    const std::string cause = m_writer->LastError();
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    // The exception reaches the user through the handler in _EndExport; after a failed write
    // nothing is thrown, so the user is not told twice.
    if (!m_writeFailed)
        throw std::runtime_error("The video file " + QFile::encodeName(m_file).toStdString() + " could not be finished" +
                                 (cause.empty() ? std::string() : ": " + cause) + "; it was removed");
}

#include "moc_RecordedSessionExporter.cpp"
