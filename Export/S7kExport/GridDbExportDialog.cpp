/*
 * Lets the user choose a ping range and a grid size, starts the export on the weakly held veduru
 * and mirrors that object's state in the widgets. SetExportVeduru and PardoExportChanged both lead
 * to _Refresh, which takes one state snapshot and derives the limits, enabled controls, bar and
 * info text from it. OnExport stays on the stack for the whole run with m_inExport set, so
 * refreshes and OnCancel arrive nested inside it. That flag blocks a second start and keeps reject
 * and closeEvent from ending the dialog under the running call.
 */
#include "Export/S7kExport/GridDbExportDialog.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/api/IPardoExportVeduru.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace zelk_gui_facade {

namespace {
// The texts' translation context is the form's.
QString Tr(const char* text) { return QCoreApplication::translate("GridDbExportDialog", text); }
}  // namespace

GridDbExportDialog::GridDbExportDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Tr("Export to grid DB"));
    resize(537, 301);
    auto* top = new QVBoxLayout(this);

    auto* rangeRow = new QHBoxLayout;
    auto* fromLabel = new QLabel(Tr("Pings from:"), this);
    fromLabel->setObjectName("label_2");
    m_from = new EditableDoubleSlider(this);
    m_from->setObjectName("spinFrom");
    auto* toLabel = new QLabel(Tr("to:"), this);
    toLabel->setObjectName("label_3");
    m_to = new EditableDoubleSlider(this);
    m_to->setObjectName("spinTo");
    // Ping numbers are whole; the row keeps the fields at their own height, so the focus frame
    // wraps the field and not the space the row gives it.
    for (EditableDoubleSlider* field : {m_from, m_to}) {
        field->SetDecimals(0);
        field->setSizePolicy(field->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
    auto* sizeLabel = new QLabel(Tr("Grid size:"), this);
    sizeLabel->setObjectName("label_5");
    m_gridSize = new QComboBox(this);
    m_gridSize->setObjectName("comboBoxGridSize");
    // The size in metres travels as item data, so OnExport reads 0.5 or 1.0 whatever the
    // translated label says.
    m_gridSize->addItem(Tr("0.5 m"), 0.5);
    m_gridSize->addItem(Tr("1 m"), 1.0);
    m_gridSize->setCurrentIndex(0);
    rangeRow->addWidget(fromLabel);
    rangeRow->addWidget(m_from);
    rangeRow->addWidget(toLabel);
    rangeRow->addWidget(m_to);
    rangeRow->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rangeRow->addWidget(sizeLabel);
    rangeRow->addWidget(m_gridSize);
    top->addLayout(rangeRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progressBar");
    m_progress->setMinimum(1);
    m_progress->setValue(1);
    m_progress->setMinimumHeight(31);
    top->addWidget(m_progress);

    auto* buttonRow = new QHBoxLayout;
    m_info = new QLabel(this);
    m_info->setObjectName("infoLabel");
    // Error texts come from outside the dialog; as plain text, a "<" in them is shown and not
    // taken for markup.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);  // an export's error can be long: it takes the height it needs
    m_info->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_close = new QPushButton(Tr("Close"), this);
    m_close->setObjectName("closeButton");
    m_cancel = new QPushButton(Tr("Stop"), this);
    m_cancel->setObjectName("cancelButton");
    m_export = new QPushButton(Tr("Export"), this);
    m_export->setObjectName("exportButton");
    // Buttons in a QDialog are auto-default unless told otherwise; with it off, Enter pressed in a
    // ping field does not trigger one of them.
    m_export->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_close->setAutoDefault(false);
    buttonRow->addWidget(m_info, 1);
    buttonRow->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonRow->addWidget(m_close);
    buttonRow->addWidget(m_cancel);
    buttonRow->addWidget(m_export);
    top->addLayout(buttonRow);

    // Close ends the dialog through accept, not through reject; OnExportStatus(true) disables the
    // button for the time of a run.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &GridDbExportDialog::OnCancel);
    connect(m_export, &QPushButton::clicked, this, &GridDbExportDialog::OnExport);
    OnExportStatus(false);
    // The height its rows need at its width, no empty band under the buttons.
    const int height = top->hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    resize(width(), std::max(height, minimumSizeHint().height()));
}

// QObject's own destructor would drop the connection too, but only after the members are gone;
// cutting it here means no signal finds a half-destroyed dialog.
GridDbExportDialog::~GridDbExportDialog() { disconnect(m_connection); }

void GridDbExportDialog::SetExportVeduru(std::shared_ptr<IPardoExportVeduru> veduru)
{
    // Without this a second veduru would leave the first one still driving _Refresh. Disconnecting
    // an empty connection does nothing, so the first call needs no special case.
    disconnect(m_connection);
    m_veduru = veduru;
    // The direct connection runs _Refresh inside the emit, so the widgets are current when the
    // emit returns, also in the middle of StartExport. The signal therefore has to be emitted in
    // the GUI thread.
    if (veduru)
        m_connection = connect(veduru.get(), &IVeduruSignals::PardoExportChanged, this, &GridDbExportDialog::_Refresh,
                               Qt::DirectConnection);
    _Refresh();
}

void GridDbExportDialog::_OnlyClose()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_from, m_to, m_gridSize, m_cancel, m_export})
        w->setEnabled(false);
    m_close->setEnabled(true);
}

void GridDbExportDialog::_Refresh()
{
    const std::shared_ptr<IPardoExportVeduru> v = m_veduru.lock();
    if (!v)
        return;
    const PardoExportState s = v->GetExportState();
    // Has to be set before OnExportStatus, which reads it to decide on the Export button. First 7
    // and last 7 is a range of one ping; first 1 and last 0 is empty.
    m_emptyRange = s.lastPing < s.firstPing;
    // A cancelled export that is still winding down takes the other branch, so the controls stay
    // in their running state until exporting turns false.
    if (s.cancelled && !s.exporting) {
        // The bar stays where the cancel put it.
        _OnlyClose();
    } else {
        OnExportStatus(s.exporting);
        OnUpdateProgress(s.progress);
    }
    if (m_emptyRange) {
        // Nothing to export: an empty range at 0.
        OnStartPingNumber(0);
        OnStopPingNumber(0);
    } else {
        OnStartPingNumber(int(s.firstPing));
        OnStopPingNumber(int(s.lastPing));
    }
    // An error wins over done, and done over a wait text. OnDone has to come after OnExportStatus
    // above, which would otherwise enable the controls again. When no branch applies, the label
    // keeps its text, such as the one OnCancel wrote.
    if (!s.error.isEmpty())
        m_info->setText(s.error);
    else if (s.done)
        OnDone();
    else if (s.exporting && !s.waiting.isEmpty())
        m_info->setText(s.waiting);  // Stop ends the wait
    else if (s.exporting && m_info->text() == m_shownWaiting)
        m_info->clear();
    // Remembered for the next refresh: the label is cleared only if it still shows this wait text.
    // A message written over it in the meantime differs and stays.
    m_shownWaiting = s.exporting ? s.waiting : QString();
}

void GridDbExportDialog::OnCancel()
{
    try {
        if (const std::shared_ptr<IPardoExportVeduru> v = m_veduru.lock())
            v->CancelExport();
        // Written after CancelExport, so it replaces whatever a refresh during that call put into
        // the label.
        m_info->setText(Tr("Export canceled, partially exported grid can be deleted in Pardo"));
        m_progress->setValue(1);
    } catch (const std::exception& e) {
        _ShowError("void zelk_gui_facade::GridDbExportDialog::OnCancel()", e.what());
    }
}

void GridDbExportDialog::OnExport()
{
    // An exception must not escape from a slot into Qt's event loop, so it ends here as a message
    // box.
    try {
        m_info->clear();
        // Both ends are read before StartExport, because refreshes during the run set the fields
        // back to the record's range.
        const uint32_t first = uint32_t(m_from->GetValue());
        const uint32_t last = uint32_t(m_to->GetValue());
        const double gridSize = m_gridSize->currentData().toDouble();
        // Held for the length of the export, which runs in here.
        if (const std::shared_ptr<IPardoExportVeduru> v = m_veduru.lock()) {
            if (m_inExport || m_emptyRange)
                return;
            m_inExport = true;
            // Clears the flag on return and also when StartExport throws. Unwinding does this
            // before the catch block runs, so a failed export does not leave the dialog impossible
            // to close.
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{m_inExport};
            v->StartExport(first, last, gridSize);
        }
    } catch (const std::exception& e) {
        _ShowError("void zelk_gui_facade::GridDbExportDialog::OnExport()", e.what());
    }
}

void GridDbExportDialog::OnExportStatus(bool exporting)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_close, m_gridSize, m_from, m_to})
        w->setEnabled(!exporting);
    m_export->setEnabled(!exporting && !m_emptyRange);
    m_cancel->setEnabled(exporting);
}

// QProgressBar ignores values outside its range, here 1 to Qt's default maximum of 100, so a
// progress of 0 leaves the bar where it is.
void GridDbExportDialog::OnUpdateProgress(int progress) { m_progress->setValue(progress); }

// Works as a pair with OnStopPingNumber: for a record of pings 100 to 250 both fields end up
// limited to 100..250, with "from" at 100 and "to" at 250.
void GridDbExportDialog::OnStartPingNumber(int ping)
{
    m_from->SetMinimum(ping);
    m_to->SetMinimum(ping);
    m_from->SetValue(ping);
}

void GridDbExportDialog::OnStopPingNumber(int ping)
{
    m_from->SetMaximum(ping);
    m_to->SetMaximum(ping);
    m_to->SetValue(ping);
}

void GridDbExportDialog::OnDone()
{
    _OnlyClose();
    m_info->setText(Tr("Done!"));
}

void GridDbExportDialog::reject()
{
    if (m_inExport)
        return;
    QDialog::reject();
}

void GridDbExportDialog::closeEvent(QCloseEvent* event)
{
    if (m_inExport) {
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void GridDbExportDialog::_ShowError(const char* handler, const char* what)
{
    QMessageBox box(QMessageBox::Warning, Tr("Export Error"),
                    QString("Error in ") + handler + ":\n\n" + QString::fromUtf8(what), QMessageBox::Ok, this);
    // By default the box guesses the format, and an exception text containing tags would be
    // rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace zelk_gui_facade

#include "moc_GridDbExportDialog.cpp"
