/*
 * Starts, watches and stops a 7k export through the playback facade. The widgets follow the
 * facade's export record: a change with S7kExportChanged makes UpdateFromExportInfo read the
 * record and pass its fields through the slots. User input goes the other way, from the widgets
 * through OnExport or OnCancel into the facade. The flags canceled and failed outlive single
 * records, because a later record may no longer tell how the export ended. SetPlayback has to come
 * first; without a living playback the buttons reach no export.
 */
#include "Export/S7kExport/S7kExportDialog.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/SelectedPlaybackVeduru.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <exception>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& S7kExportDialogLog() { return log4cpp::Category::getInstance("S7kExportDialog"); }
QString S7kExportTr(const char* text) { return QCoreApplication::translate("S7kExportDialog", text); }
}  // namespace

S7kExportDialog::S7kExportDialog(QWidget* parent) : QDialog(parent), extension(QStringLiteral("s7k"))
{
    setObjectName("S7kExportDialog");
    setWindowTitle(S7kExportTr("Export s7k Session"));
    ui = BuildExportForm(this, "S7kExportDialog", "Export to s7k file:");
    ui.pingRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* cropRow = new QHBoxLayout;
    cropRow->setObjectName("horizontalLayout_2");
    cropRow->setContentsMargins(5, 5, 5, 5);
    auto* cropLabel = new QLabel(S7kExportTr("Crop WC to Gates"), this);
    cropLabel->setObjectName("label_4");
    checkBoxFollowBDA = new QCheckBox(this);
    checkBoxFollowBDA->setObjectName("checkBoxFollowBDA");
    cropRow->addWidget(cropLabel);
    cropRow->addWidget(checkBoxFollowBDA);
    cropRow->addStretch(1);
    ui.inner->insertLayout(ui.inner->indexOf(ui.progressBar), cropRow);

    infoLabel = new QLabel(this);
    infoLabel->setObjectName("infoLabel");
    // The text shown here comes partly from the facade; as plain text, angle brackets in it are
    // not taken for rich text.
    infoLabel->setTextFormat(Qt::PlainText);
    ui.buttonRow->insertWidget(0, infoLabel);

    connect(ui.cancelButton, &QPushButton::clicked, this, &S7kExportDialog::OnCancel);
    connect(ui.exportButton, &QPushButton::clicked, this, &S7kExportDialog::OnExport);
    connect(ui.chooseButton, &QPushButton::clicked, this, &S7kExportDialog::OnChooseFileLocation);
    OnExportStatus(false);
}

S7kExportDialog::~S7kExportDialog() = default;

void S7kExportDialog::SetPlayback(std::shared_ptr<SelectedPlaybackVeduru> p)
{
    // The dialog can be given another playback, so the old connection goes first; otherwise
    // changes of the former one would still trigger updates. A null pointer leaves the dialog
    // detached.
    disconnect(connection);
    playback = p;
    if (!p)
        return;
    connection = connect(p.get(), &IVeduruSignals::PlaybackChanged, this, [this](PlaybackHint hint) {
        if (hint.Has(PlaybackHint::S7kExportChanged))
            UpdateFromExportInfo();
    });
    // Called after connecting, so a change it signals at once already reaches
    // UpdateFromExportInfo.
    p->InitializeS7kExport();
}

// Works on one snapshot of the record, so the widgets agree with each other. The info text is
// chosen last, by falling priority: canceled, failed, done, then the facade's own text. Done needs
// both primaryDone and secondaryDone.
void S7kExportDialog::UpdateFromExportInfo()
{
    const std::shared_ptr<SelectedPlaybackVeduru> p = playback.lock();
    if (!p)
        return;
    const S7kExportStatus s = p->GetS7kExportStatus();
    OnExportStatus(s.exporting);
    // A negative progress wraps to a large unsigned number, -1 to 4294967295, and OnUpdateProgress
    // ignores it just as it ignores 0.
    OnUpdateProgress(uint32_t(s.progress));
    OnS7KFile(s.s7kFile);
    // Latched, not assigned: a later record with an empty error must not turn a failed export into
    // a finished one. OnExport clears it.
    failed = failed || !s.error.isEmpty();
    OnExportError(s.error);
    OnStartPingNumber(uint32_t(s.startPing));
    OnStopPingNumber(uint32_t(s.stopPing));
    OnFollowBDA(s.followBda);
    // A cancelled or failed export says so until the next export starts.
    if (canceled)
        OnExportInfo(S7kExportTr("Export canceled"));
    else if (failed)
        OnExportInfo(S7kExportTr("Export failed"));
    else if (s.primaryDone && s.secondaryDone)
        OnDone();
    else
        OnExportInfo(s.statusText);
}

// Closing and cancelling are separate: whatever the answer, the dialog closes, and after a "no"
// the export goes on in the facade.
void S7kExportDialog::reject()
{
    const std::shared_ptr<SelectedPlaybackVeduru> p = playback.lock();
    if (p && p->GetS7kExportStatus().exporting && ConfirmCancel(this))
        OnCancel();
    QDialog::reject();
}

void S7kExportDialog::OnCancel()
{
    try {
        if (const auto p = playback.lock()) {
            // Read before CancelS7kExport, since afterwards the record may already say that
            // nothing runs. An earlier true is kept.
            canceled = canceled || p->GetS7kExportStatus().exporting;
            p->CancelS7kExport();
        }
        infoLabel->setText(S7kExportTr("Export canceled"));
        ui.progressBar->setValue(1);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void S7kExportDialog::OnExport()
{
    try {
        const QString path = ui.lineEdit->text();
        const unsigned first = unsigned(ui.spinFrom->GetValue());
        const unsigned last = unsigned(ui.spinTo->GetValue());
        const bool crop = checkBoxFollowBDA->isChecked();
        S7kExportDialogLog().debug(std::string(Q_FUNC_INFO) + ": " + path.toStdString());
        const auto p = playback.lock();
        if (!p)
            return;
        // No file the session recorded is replaced, another existing one only when the user says so.
        QStringList existing;
        // The whole list is checked before the user is asked anything: one recorded file among the
        // targets ends the attempt, so no replacement is confirmed for an export that can't start.
        for (const QString& target : p->GetS7kExportFiles(path)) {
            const QString own = p->GetRecordedFileAt(target);
            if (!own.isEmpty()) {
                ShowMessage(this, true, S7kExportTr("Export Error"),
                            S7kExportTr("The 7k file %1 is the recorded file %2 of the session: choose another file")
                                .arg(target, own));
                return;
            }
            if (QFileInfo::exists(target))
                existing << target;
        }
        if (!existing.isEmpty() && !ConfirmReplace(this, existing))
            return;
        // The old outcome is dropped before ExportToS7k, because that call may change the record
        // at once; a reset after it could wipe out a failure just reported.
        errors.Forget();
        canceled = false;
        failed = false;
        infoLabel->clear();
        ui.progressBar->setValue(1);
        p->ExportToS7k(path, int(first), int(last), crop);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void S7kExportDialog::OnExportStatus(bool exporting)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui.exportButton, ui.closeButton, ui.spinFrom, ui.spinTo})
        w->setEnabled(!exporting);
    ui.cancelButton->setEnabled(exporting);
}

void S7kExportDialog::OnUpdateProgress(uint32_t i)
{
    if (i >= 1 && i <= 100)
        ui.progressBar->setValue(int(i));
}

void S7kExportDialog::OnStartPingNumber(uint32_t start) { pings.Start(ui, int(start)); }

void S7kExportDialog::OnStopPingNumber(uint32_t stop) { pings.Stop(ui, int(stop)); }

void S7kExportDialog::OnFollowBDA(bool followBDA)
{
    const QSignalBlocker blocker(checkBoxFollowBDA);
    checkBoxFollowBDA->setChecked(followBDA);
}

void S7kExportDialog::OnS7KFile(QString s7kFile) { proposedPath.Apply(ui.lineEdit, s7kFile); }

void S7kExportDialog::OnChooseFileLocation()
{
    try {
        const QString current = ui.lineEdit->text();
        const QString filter = QStringLiteral("s7k (*.%1)").arg(extension);
        const QString chosen = QFileDialog::getSaveFileName(this, S7kExportTr("S7K File"), current, filter);
        S7kExportDialogLog().debug("Selected s7k file: " + chosen.toStdString());
        // An empty result means the file dialog was dismissed; the path already in the field
        // stays.
        if (!chosen.isEmpty())
            ui.lineEdit->setText(chosen);
    } catch (const std::exception& e) {
        ShowHandlerError(this, Q_FUNC_INFO, e.what());
    }
}

void S7kExportDialog::OnExportError(QString message)
{
    if (errors.Take(message))
        ShowMessage(this, true, S7kExportTr("Export Error"), message);
}

void S7kExportDialog::OnDone() { infoLabel->setText(S7kExportTr("Done!")); }

void S7kExportDialog::OnExportInfo(QString info) { infoLabel->setText(info); }

void S7kExportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Stop starts disabled, unless the dialog shows a running export.
    const auto running = playback.lock();
    OnExportStatus(running && running->GetS7kExportStatus().exporting);
}

}  // namespace zelk_gui_facade

#include "moc_S7kExportDialog.cpp"
