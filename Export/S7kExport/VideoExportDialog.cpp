/*
 * Starts, watches and stops a video export through the playback facade. A change with
 * VideoExportChanged runs _Refresh, which spreads the facade's record over the widgets; OnExport
 * and OnCancel carry the user's wishes back. The codec list works in both directions: the record
 * fills it, and a selection in it goes to the facade, which can bring on a second refresh inside
 * the first. The counter refreshes guards against the outer one then applying its older record.
 * SetVeduru has to be called before an export can start.
 */
#include "Export/S7kExport/VideoExportDialog.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/SelectedPlaybackVeduru.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <log4cpp/Category.hh>

#include <exception>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& VideoExportDialogLog() { return log4cpp::Category::getInstance("VideoExportDialog"); }
QString VideoExportTr(const char* text) { return QCoreApplication::translate("VideoExportDialog", text); }
}  // namespace

VideoExportDialog::VideoExportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("VideoExportDialog");
    setWindowTitle(VideoExportTr("Export Video Session"));
    ui = BuildExportForm(this, "VideoExportDialog", "Export to video file:");
    auto* resolutionLabel = new QLabel(VideoExportTr("Resolution:"), this);
    resolution = new QComboBox(this);
    resolution->setObjectName("comboBoxResolution");
    // Each entry carries its frame size as item data, which OnExport reads back; the visible text
    // can change or be translated without touching the export.
    resolution->addItem(VideoExportTr("720p"), QSize(1280, 720));
    resolution->addItem(VideoExportTr("1080p"), QSize(1920, 1080));
    resolution->setCurrentIndex(0);
    auto* compressionLabel = new QLabel(VideoExportTr("Compression:"), this);
    compression = new QComboBox(this);
    compression->setObjectName("comboBoxCompression");
    ui.pingRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.pingRow->addWidget(resolutionLabel);
    ui.pingRow->addWidget(resolution);
    ui.pingRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.pingRow->addWidget(compressionLabel);
    ui.pingRow->addWidget(compression);

    connect(ui.cancelButton, &QPushButton::clicked, this, &VideoExportDialog::OnCancel);
    connect(ui.exportButton, &QPushButton::clicked, this, &VideoExportDialog::OnExport);
    connect(ui.chooseButton, &QPushButton::clicked, this, &VideoExportDialog::OnChooseVideoFile);
    // Connected while the list is still empty, so the automatic selection of the first codec, when
    // the list is filled, also reaches SelectVideoCodec.
    connect(compression, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnCurrentIndexChanged(compression->itemText(index)); });
    OnExportStatus(false);
}

VideoExportDialog::~VideoExportDialog() = default;

void VideoExportDialog::SetVeduru(std::shared_ptr<SelectedPlaybackVeduru> v)
{
    veduru = v;
    if (!v)
        return;
    RefreshOnPlaybackChange(this, *v, PlaybackHint::VideoExportChanged, [this] { _Refresh(); });
    // Comes after the subscription, so a change it signals at once is not missed.
    v->InitializeVideoExport();
}

void VideoExportDialog::_Refresh()
{
    const std::shared_ptr<SelectedPlaybackVeduru> v = veduru.lock();
    if (!v)
        return;
    // Tells whether another refresh ran inside this one. If this call takes number 1 and filling
    // the codecs starts a nested refresh, that one takes 2; back here 1 != 2, and the older record
    // s is left alone.
    const int generation = ++refreshes;
    const MediaExportStatus s = v->GetVideoExportStatus();
    OnExportStatus(s.exporting);
    OnUpdateProgress(s.progress);
    OnVideoFile(s.videoFile);
    // Stays true through later records with an empty error, until OnExport starts the next export.
    failed = failed || !s.error.isEmpty();
    OnExportError(s.error);
    OnStartPingNumber(uint32_t(s.startPing));
    OnStopPingNumber(uint32_t(s.stopPing));
    OnAvailableCodecs(s.availableCodecs);
    // Filling the codecs selects the first one, whose refresh has brought the newer record.
    if (generation != refreshes)
        return;
    OnSelectedFormat(s.selectedFormat);
    // The running export's codec, whatever the list selected.
    if (s.exporting) {
        // findData gives -1 for a codec that is not in the list; the selection then stays as it
        // is.
        const int index = compression->findData(s.codec);
        if (index >= 0 && index != compression->currentIndex()) {
            // Without the blocker this selection would run OnCurrentIndexChanged and send a codec
            // choice to the facade in the middle of an export.
            const QSignalBlocker blocker(compression);
            compression->setCurrentIndex(index);
        }
    }
    _ShowOutcome();
}

void VideoExportDialog::_ShowOutcome()
{
    ShowOutcome(ui.progressBar, canceled, failed);
}

void VideoExportDialog::OnCancel()
{
    try {
        if (const auto v = veduru.lock()) {
            // The running state is read before the cancel call, which may change it. Cancelling
            // with nothing running does not mark the last export as canceled.
            canceled = canceled || v->GetVideoExportStatus().exporting;
            v->CancelVideoExport();
        }
        _ShowOutcome();
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

// The answer decides only about the export: the dialog closes either way, and an export that is
// not cancelled goes on without it.
void VideoExportDialog::reject()
{
    const std::shared_ptr<SelectedPlaybackVeduru> v = veduru.lock();
    if (v && v->GetVideoExportStatus().exporting && ConfirmCancel(this))
        OnCancel();
    QDialog::reject();
}

void VideoExportDialog::OnExport()
{
    try {
        const QString file = ui.lineEdit->text();
        const QSize size = resolution->currentData().toSize();
        // The id comes from the item data, not from the shown name. With no codec in the list
        // currentData is invalid and toInt gives 0.
        const int codec = compression->currentData().toInt();
        VideoExportDialogLog().debug(QStringLiteral("%1: %2 - %3 - %4x%5")
                        .arg(QString::fromUtf8(Q_FUNC_INFO), file, compression->currentText())
                        .arg(size.width())
                        .arg(size.height())
                        .toStdString());
        const unsigned from = unsigned(ui.spinFrom->GetValue());
        const unsigned to = unsigned(ui.spinTo->GetValue());
        const auto v = veduru.lock();
        if (!v)
            return;
        // No file the session recorded is replaced, another existing one only when the user says so.
        const QString own = v->GetRecordedFileAt(file);
        // Checked before the question about replacing, so a recorded file is refused outright and
        // can't be confirmed away.
        if (!own.isEmpty()) {
            ShowMessage(this, true, VideoExportTr("Export Error"),
                        VideoExportTr("The video file %1 is the recorded file %2 of the session: choose another file")
                            .arg(file, own));
            return;
        }
        if (QFileInfo(file).isFile() && !ConfirmReplace(this, {file}))
            return;
        errors.Forget();  // this export's error shows even when the last one had its text
        // The flags, the bar and the outcome are reset before ExportVideo, which may signal
        // changes at once; resetting later could hide a failure from inside that call.
        canceled = false;
        failed = false;
        ui.progressBar->setValue(ui.progressBar->minimum());
        _ShowOutcome();
        v->ExportVideo(file, int(from), int(to), size, codec);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void VideoExportDialog::OnExportStatus(bool exporting)
{
    ui.exportButton->setEnabled(!exporting);
    ui.closeButton->setEnabled(!exporting);
    ui.cancelButton->setEnabled(exporting);
}

// No range check is needed: QProgressBar ignores values outside its minimum and maximum.
void VideoExportDialog::OnUpdateProgress(int i) { ui.progressBar->setValue(i); }

void VideoExportDialog::OnChooseVideoFile()
{
    try {
        // The file filter uses format, which is the selectedFormat of the last applied record.
        const QString chosen = QFileDialog::getSaveFileName(this, VideoExportTr("Video File"), ui.lineEdit->text(),
                                                            QStringLiteral("Video (*.") + format + QStringLiteral(")"));
        VideoExportDialogLog().debug("Selected video file: " + chosen.toStdString());
        if (!chosen.isEmpty())
            ui.lineEdit->setText(chosen);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void VideoExportDialog::OnStartPingNumber(uint32_t start) { pings.Start(ui, int(start)); }

void VideoExportDialog::OnStopPingNumber(uint32_t stop) { pings.Stop(ui, int(stop)); }

void VideoExportDialog::OnVideoFile(QString videoFile) { proposedPath.Apply(ui.lineEdit, videoFile); }

void VideoExportDialog::OnExportError(QString message)
{
    if (errors.Take(message))
        ShowMessage(this, true, VideoExportTr("Export Error"), message);
}

void VideoExportDialog::OnAvailableCodecs(VideoCodecList codecs)
{
    // The list is filled once, so later records keep the user's selection. An empty list adds
    // nothing and leaves the next record free to fill it.
    if (compression->count() != 0)
        return;
    for (const auto& codec : codecs)
        compression->addItem(codec.first, codec.second);
}

void VideoExportDialog::OnCurrentIndexChanged(QString codec)
{
    // Turns the text back into an index; among equal texts the first entry wins. A text that is
    // not found selects nothing at the facade.
    const int index = compression->findText(codec, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    const int id = compression->itemData(index).toInt();
    if (const auto v = veduru.lock())
        v->SelectVideoCodec(id);
}

void VideoExportDialog::OnSelectedFormat(QString f) { format = f; }

void VideoExportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Stop starts disabled, unless the dialog shows a running export.
    const auto running = veduru.lock();
    OnExportStatus(running && running->GetVideoExportStatus().exporting);
}

}  // namespace zelk_gui_facade

#include "moc_VideoExportDialog.cpp"
