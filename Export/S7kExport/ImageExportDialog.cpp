/*
 * Holds two dialogs that export images through a weakly held SelectedPlaybackVeduru: one writes a
 * ping range to a folder, the other is a small popup that starts exporting the current ping as
 * soon as it is shown. Both subscribe to ImageExportChanged and then call InitializeImageExport.
 * Their _Refresh methods read one status snapshot and hand its parts to the On... slots. Files
 * that would be overwritten are asked about before a start, and errors pass through ErrorOnce
 * because every refresh reports the current error again.
 */
#include "Export/S7kExport/ImageExportDialog.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/SelectedPlaybackVeduru.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>

#include <log4cpp/Category.hh>

#include <exception>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& ImageExportDialogLog() { return log4cpp::Category::getInstance("ImageExportDialog"); }
QString ImageExportTr(const char* text) { return QCoreApplication::translate("ImageExportDialog", text); }

// Upper limit of file names listed in the replace question; the rest is summed up in one line.
constexpr int kListedImages = 10;

// The files in the folder that an export of the pings would write: "%05d.<format>", or
// "<ping>-<ping>.PGM".
QStringList ExistingImages(const QString& folder, const QString& format, unsigned from, unsigned to)
{
    QStringList out;
    const QDir dir(folder);
    // A reversed range or a folder that does not exist yet has nothing to replace, so no question
    // follows.
    if (from > to || !dir.exists())
        return out;
    // Takes in hidden and system entries as well as folders; System also brings in broken links.
    // An entry of any kind that occupies a target name is therefore found.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QString stem = QFileInfo(name).completeBaseName();
        if (QFileInfo(name).suffix() != format)
            continue;
        bool ok = false;
        // "12-12.PGM" gives the part before the dash, 12; "00012.PNG" gives its whole stem, also
        // 12.
        const unsigned ping = format == QLatin1String("PGM") ? stem.section('-', 0, 0).toUInt(&ok) : stem.toUInt(&ok);
        // The name is built again from the parsed number and must match exactly, which rules out
        // look-alikes: "12.PNG" parses to 12 but the export's name is "00012.PNG", and "12-13.PGM"
        // is not "12-12.PGM". Five digits is a minimum width, so ping 123456 gives "123456.PNG".
        const QString expected = format == QLatin1String("PGM")
                                     ? QStringLiteral("%1-%1.%2").arg(ping).arg(format)
                                     : QStringLiteral("%1.%2").arg(ping, 5, 10, QLatin1Char('0')).arg(format);
        if (ok && ping >= from && ping <= to && name == expected)
            out << dir.filePath(name);
    }
    return out;
}
}  // namespace

ImageExportDialog::ImageExportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ImageExportDialog");
    setWindowTitle(ImageExportTr("Export Image Session"));
    // Comes before everything that uses ui: until this call the form's pointers, pingRow and the
    // buttons included, are null.
    ui = BuildExportForm(this, "ImageExportDialog", "Export to image folder:");
    auto* resolutionLabel = new QLabel(ImageExportTr("Resolution:"), this);
    resolution = new QComboBox(this);
    resolution->setObjectName("comboBoxResolution");
    // The pixel size is the item's data, so the translated label has no influence on what OnExport
    // passes on.
    resolution->addItem(ImageExportTr("720p"), QSize(1280, 720));
    resolution->addItem(ImageExportTr("1080p"), QSize(1920, 1080));
    resolution->setCurrentIndex(0);
    auto* formatLabel = new QLabel(ImageExportTr("Format:"), this);
    imageFormat = new QComboBox(this);
    imageFormat->setObjectName("comboBoxFormat");
    // Left untranslated on purpose of use: OnExport takes the visible text as the format, and
    // ExistingImages compares it with the file suffix.
    imageFormat->addItems({"PNG", "JPG", "PGM"});
    imageFormat->setCurrentIndex(0);
    ui.pingRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.pingRow->addWidget(resolutionLabel);
    ui.pingRow->addWidget(resolution);
    ui.pingRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.pingRow->addWidget(formatLabel);
    ui.pingRow->addWidget(imageFormat);

    connect(ui.cancelButton, &QPushButton::clicked, this, &ImageExportDialog::OnCancel);
    connect(ui.exportButton, &QPushButton::clicked, this, &ImageExportDialog::OnExport);
    connect(ui.chooseButton, &QPushButton::clicked, this, &ImageExportDialog::OnChooseImageFileFolder);
    OnExportStatus(false);
}

ImageExportDialog::~ImageExportDialog() = default;

void ImageExportDialog::SetVeduru(std::shared_ptr<SelectedPlaybackVeduru> v)
{
    veduru = v;
    if (!v)
        return;
    // Subscribed before InitializeImageExport, so that a change reported during that call already
    // reaches _Refresh.
    RefreshOnPlaybackChange(this, *v, PlaybackHint::ImageExportChanged, [this] { _Refresh(); });
    v->InitializeImageExport();
}

void ImageExportDialog::_Refresh()
{
    const std::shared_ptr<SelectedPlaybackVeduru> v = veduru.lock();
    if (!v)
        return;
    const MediaExportStatus s = v->GetImageExportStatus();
    OnExportStatus(s.exporting);
    OnUpdateProgress(s.progress);
    OnImageFileFolder(s.imageFolder);
    // Stays set through later refreshes without an error, until OnExport starts a new run. It is
    // set before OnExportError, whose modal box can let further refreshes in while it is open.
    failed = failed || !s.error.isEmpty();
    OnExportError(s.error);
    OnStartPingNumber(uint32_t(s.startPing));
    OnStopPingNumber(uint32_t(s.stopPing));
    // Last, so that the bar's text reflects the value and the failed flag set above.
    _ShowOutcome();
}

void ImageExportDialog::_ShowOutcome()
{
    ShowOutcome(ui.progressBar, canceled, failed);
}

void ImageExportDialog::OnCancel()
{
    try {
        if (const auto v = veduru.lock()) {
            // The status is read before the cancel call, which may end the export. Stopping when
            // nothing runs does not count as canceled, and an earlier true is kept.
            canceled = canceled || v->GetImageExportStatus().exporting;
            v->CancelImageExport();
        }
        _ShowOutcome();
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void ImageExportDialog::reject()
{
    const std::shared_ptr<SelectedPlaybackVeduru> v = veduru.lock();
    if (v && v->GetImageExportStatus().exporting && ConfirmCancel(this))
        OnCancel();
    QDialog::reject();
}

void ImageExportDialog::OnExport()
{
    try {
        // Folder, size, format and range are read once, before the replace question, so the files
        // the user agrees to replace are those of the export that then starts.
        const QString folder = ui.lineEdit->text();
        const QSize size = resolution->currentData().toSize();
        const QString format = imageFormat->currentText();
        ImageExportDialogLog().debug(QStringLiteral("%1: %2 - %3 - %4x%5")
                        .arg(QString::fromUtf8(Q_FUNC_INFO), folder, format)
                        .arg(size.width())
                        .arg(size.height())
                        .toStdString());
        const unsigned from = unsigned(ui.spinFrom->GetValue());
        const unsigned to = unsigned(ui.spinTo->GetValue());
        // Images of earlier exports that this one would write again are replaced only when the
        // user says so.
        const QStringList existing = ExistingImages(folder, format, from, to);
        if (!existing.isEmpty()) {
            // With 13 existing files the question lists 10 names and "and 3 more".
            QStringList shown = existing.mid(0, kListedImages);
            if (existing.size() > kListedImages)
                shown << ImageExportTr("and %1 more").arg(existing.size() - kListedImages);
            // Declining leaves the dialog as it was: the flags, the bar and the remembered error
            // are reset only below.
            if (!ConfirmReplace(this, shown))
                return;
        }
        // The resets come before ExportImages, since a refresh during that call may already bring
        // this run's error or progress. Forget lets an error with the same text as in the last run
        // be shown again.
        errors.Forget();
        canceled = false;
        failed = false;
        ui.progressBar->setValue(ui.progressBar->minimum());
        _ShowOutcome();
        if (const auto v = veduru.lock())
            v->ExportImages(folder, format, from, to, size);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void ImageExportDialog::OnExportStatus(bool exporting)
{
    ImageExportDialogLog().debug(std::string(Q_FUNC_INFO) + (exporting ? ": exporting" : ": idle"));
    ui.exportButton->setEnabled(!exporting);
    ui.closeButton->setEnabled(!exporting);
    ui.cancelButton->setEnabled(exporting);
}

void ImageExportDialog::OnUpdateProgress(int i) { ui.progressBar->setValue(i); }

void ImageExportDialog::OnChooseImageFileFolder()
{
    try {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, ImageExportTr("Choose Export Directory"), ui.lineEdit->text(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        ImageExportDialogLog().debug("Selected image folder: " + chosen.toStdString());
        // The path is empty when the user dismisses the chooser; the line edit then keeps its
        // text.
        if (!chosen.isEmpty())
            ui.lineEdit->setText(chosen);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void ImageExportDialog::OnStartPingNumber(uint32_t start) { pings.Start(ui, int(start)); }

void ImageExportDialog::OnStopPingNumber(uint32_t stop) { pings.Stop(ui, int(stop)); }

void ImageExportDialog::OnImageFileFolder(QString imageFile) { proposedFolder.Apply(ui.lineEdit, imageFile); }

// Called on each refresh with the current error, empty or not; Take lets through only a text not
// yet shown, so progress updates do not reopen the box.
void ImageExportDialog::OnExportError(QString message)
{
    if (errors.Take(message))
        ShowMessage(this, true, ImageExportTr("Export Error"), message);
}

void ImageExportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Stop starts disabled, unless the dialog shows a running export.
    const auto running = veduru.lock();
    // Asks for the live status because the dialog may be shown long after SetVeduru; without a
    // veduru it counts as idle.
    OnExportStatus(running && running->GetImageExportStatus().exporting);
}

// ---- ExportCurrentPingDialog

ExportCurrentPingDialog::ExportCurrentPingDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName("ProgressDialogPopup");
    setWindowModality(Qt::WindowModal);
    setModal(true);
    // The children are placed by fixed coordinates without a layout, so the popup must not change
    // its size.
    setFixedSize(266, 96);
    setWindowOpacity(0.85);
    setWindowTitle(QCoreApplication::translate("ProgressDialogPopup", "Dialog"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName("progressBar");
    progressBar->setGeometry(10, 10, 251, 41);
    // Three steps rather than a percentage: 0 when built, 1 once shown, 2 from a refresh through
    // OnUpdateProgress.
    progressBar->setRange(0, 2);
    progressBar->setValue(0);
    cancelButton = new QPushButton(QCoreApplication::translate("ProgressDialogPopup", "Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setGeometry(180, 60, 75, 23);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ExportCurrentPingDialog::~ExportCurrentPingDialog() = default;

// Refreshes may arrive before the popup is shown. They do no harm to the later start: m_started is
// still false, so no ImageWritten is sent, and OnExportStatus does not close a hidden popup.
void ExportCurrentPingDialog::SetVeduru(std::shared_ptr<SelectedPlaybackVeduru> v)
{
    veduru = v;
    if (!v)
        return;
    RefreshOnPlaybackChange(this, *v, PlaybackHint::ImageExportChanged, [this] { _Refresh(); });
    v->InitializeImageExport();
}

void ExportCurrentPingDialog::showEvent(QShowEvent* event)
{
    ImageExportDialogLog().debug(Q_FUNC_INFO);
    QDialog::showEvent(event);
    progressBar->setValue(1);
    const auto v = veduru.lock();
    if (!v)
        return;
    // An image there already, of an earlier export or the user's: replaced only after a question.
    const QString file = v->GetCurrentPingImageFile();
    // exists follows links and is false for a broken one, hence the separate isSymLink test. An
    // empty name skips the question.
    if (!file.isEmpty() && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) && !ConfirmReplace(this, {file})) {
        // Queued because exec shows the dialog before it enters its event loop, and a reject from
        // inside showEvent would come before there is a loop to end. The visibility test covers a
        // popup closed in the meantime.
        QMetaObject::invokeMethod(this, [this] {
            if (isVisible())
                reject();
        }, Qt::QueuedConnection);
        return;
    }
    // All three are set before ExportCurrentPing, because a refresh may come from within that call
    // and _Refresh reads them to decide whether to send ImageWritten.
    m_file = file;
    m_started = true;
    m_told = false;
    v->ExportCurrentPing();
}

void ExportCurrentPingDialog::_Refresh()
{
    const std::shared_ptr<SelectedPlaybackVeduru> v = veduru.lock();
    if (!v)
        return;
    const MediaExportStatus s = v->GetImageExportStatus();
    // The frame is written before its step reports 100.
    if (m_started && !m_told && s.progress >= 100 && s.error.isEmpty() && !m_file.isEmpty() && QFileInfo::exists(m_file)) {
        // Set before the emit, so a refresh caused by a receiver does not announce the file a
        // second time; there is at most one ImageWritten for each start.
        m_told = true;
        emit ImageWritten(m_file);
    }
    // An idle status only queues the close, so the two calls below are still reached while the
    // popup is up.
    OnExportStatus(s.exporting);
    OnUpdateProgress(s.progress);
    OnExportError(s.error);
}

void ExportCurrentPingDialog::OnExportStatus(bool exporting)
{
    ImageExportDialogLog().debug(std::string(Q_FUNC_INFO) + (exporting ? ": exporting" : ": idle"));
    // Before the popup is shown a close has no effect; once shown, the close is queued, since the
    // refresh may come while it is being shown, before its event loop runs.
    if (!exporting && isVisible())
        QMetaObject::invokeMethod(this, [this] {
            // Several idle refreshes can queue several closes; the first one hides the popup and
            // the others then find it hidden and do nothing.
            if (isVisible())
                reject();
        }, Qt::QueuedConnection);
}

void ExportCurrentPingDialog::OnUpdateProgress(int) { progressBar->setValue(2); }

void ExportCurrentPingDialog::OnExportError(QString message)
{
    if (errors.Take(message))
        ShowMessage(this, true, QCoreApplication::translate("ImageExportDialog", "Export Current Ping Error"), message);
}

}  // namespace zelk_gui_facade

#include "moc_ImageExportDialog.cpp"
