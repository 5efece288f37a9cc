/*
 * Builds the widgets that export dialogs share and supplies the small helpers around them:
 * refreshing on playback changes, following the ping range and the proposed path, and showing
 * questions, errors and the outcome. The form's widgets belong to the dialog, which deletes them;
 * ExportForm only carries pointers. The followers remember the last value they were given and
 * leave the widgets alone while it stays the same, so a user's entries survive repeated refreshes.
 */
#include "Export/S7kExport/ExportForm.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/api/IVeduruSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace zelk_gui_facade {

// refresh isn't called here, only on later signals whose hint contains part, so the caller fills
// the dialog the first time. With the dialog as context object the connection ends when the dialog
// is destroyed, and refresh can't run on a dead one.
void RefreshOnPlaybackChange(QDialog* dialog, IVeduruSignals& playback, uint64_t part, std::function<void()> refresh)
{
    QObject::connect(&playback, &IVeduruSignals::PlaybackChanged, dialog,
                     [part, refresh = std::move(refresh)](PlaybackHint hint) {
                         if (hint.Has(part))
                             refresh();
                     });
}

namespace {

// While a path field is not being edited, a path wider than it shows its start and its end with
// "…" in the middle (the folder and the file both read); the whole path is its tool tip.
class MiddleElidedPathField : public QObject {
public:
    // The field is the parent and deletes the filter with itself.
    explicit MiddleElidedPathField(QLineEdit* edit) : QObject(edit)
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) { edit->setToolTip(text); });
    }

protected:
    // Returning true for a paint event keeps the line edit from drawing its full text over the
    // shortened one. With focus the normal painting runs, so cursor and selection match the real
    // text.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
        // Gaining or losing focus switches between the two ways of drawing, so a repaint is
        // requested.
        case QEvent::FocusOut: edit->update(); break;
        case QEvent::Paint: return !edit->hasFocus() && _PaintElided(edit);
        default: break;
        }
        return false;
    }

private:
    // Returns false without having drawn anything when the text fits, and the line edit then
    // paints itself.
    static bool _PaintElided(QLineEdit* edit)
    {
        // The option is filled by hand because QLineEdit's own initStyleOption is protected.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (edit->isReadOnly())
            option.state |= QStyle::State_ReadOnly;
        // The line edit's own text room: its contents less its text margins and 2 pixels a side.
        const QRect room = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins())
                               .adjusted(2, 0, -2, 0);
        const QFontMetrics metrics = edit->fontMetrics();
        if (metrics.horizontalAdvance(edit->text()) <= room.width())
            return false;
        QPainter painter(edit);
        // The frame and background must be drawn too, since the line edit's whole paint event is
        // suppressed.
        edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, edit);
        painter.setPen(edit->palette().color(edit->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(edit->text(), Qt::ElideMiddle, room.width()));
        return true;
    }
};

}  // namespace

// Texts are translated in the caller's context. Only the close button is connected here; choosing
// a path, stopping and exporting are left to the caller.
ExportForm BuildExportForm(QDialog* dialog, const char* context, const char* labelText)
{
    const auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    ExportForm f;
    dialog->resize(537, 301);
    auto* outer = new QVBoxLayout(dialog);
    outer->setObjectName("verticalLayout_2");
    // Ties the dialog to its layout's size hint: the user can't resize it, and it follows when
    // rows are added, shown or hidden.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* inner = new QVBoxLayout;
    inner->setObjectName("verticalLayout");
    inner->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(inner);

    f.label = new QLabel(tr(labelText), dialog);
    f.label->setObjectName("label");
    f.label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    f.label->setMaximumHeight(53);
    inner->addWidget(f.label);

    auto* pathRow = new QHBoxLayout;
    pathRow->setObjectName("horizontalLayout");
    pathRow->setContentsMargins(0, 0, 0, 5);
    f.lineEdit = new QLineEdit(dialog);
    f.lineEdit->setObjectName("lineEdit");
    f.lineEdit->setMinimumSize(314, 23);
    f.lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Not leaked: the line edit owns it.
    new MiddleElidedPathField(f.lineEdit);
    f.chooseButton = new QPushButton(dialog);
    f.chooseButton->setObjectName("chooseButton");
    f.chooseButton->setMinimumSize(32, 32);
    f.chooseButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    f.chooseButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the path field
    // would then press one.
    f.chooseButton->setAutoDefault(false);
    pathRow->addWidget(f.lineEdit);
    pathRow->addWidget(f.chooseButton);
    inner->addLayout(pathRow);

    f.pingRow = new QHBoxLayout;
    f.pingRow->setObjectName("horizontalLayout_5");
    f.pingRow->setContentsMargins(5, 5, 5, 5);
    auto* fromLabel = new QLabel(tr("Pings from:"), dialog);
    fromLabel->setObjectName("label_2");
    f.spinFrom = new EditableDoubleSlider(dialog);
    f.spinFrom->setObjectName("spinFrom");
    auto* toLabel = new QLabel(tr("to:"), dialog);
    toLabel->setObjectName("label_3");
    f.spinTo = new EditableDoubleSlider(dialog);
    f.spinTo->setObjectName("spinTo");
    f.pingRow->addWidget(fromLabel);
    f.pingRow->addWidget(f.spinFrom);
    f.pingRow->addWidget(toLabel);
    f.pingRow->addWidget(f.spinTo);
    inner->addLayout(f.pingRow);
    f.inner = inner;

    f.progressBar = new QProgressBar(dialog);
    f.progressBar->setObjectName("progressBar");
    // The percentage is counted from the minimum, so the starting value 1 reads as 0%.
    f.progressBar->setMinimum(1);
    f.progressBar->setMaximum(100);
    f.progressBar->setValue(1);
    f.progressBar->setMinimumHeight(31);
    f.progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    inner->addWidget(f.progressBar);

    f.buttonRow = new QHBoxLayout;
    f.buttonRow->setObjectName("horizontalLayout_3");
    f.buttonRow->setContentsMargins(0, 10, 0, 0);
    f.closeButton = new QPushButton(tr("Close"), dialog);
    f.closeButton->setObjectName("closeButton");
    f.cancelButton = new QPushButton(tr("Stop"), dialog);
    f.cancelButton->setObjectName("cancelButton");
    f.exportButton = new QPushButton(tr("Export"), dialog);
    f.exportButton->setObjectName("exportButton");
    for (QPushButton* b : {f.closeButton, f.cancelButton, f.exportButton}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setAutoDefault(false);
    }
    // The expanding spacer takes the free width and keeps the buttons at the right edge.
    f.buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.buttonRow->addWidget(f.closeButton);
    f.buttonRow->addWidget(f.cancelButton);
    f.buttonRow->addWidget(f.exportButton);
    inner->addLayout(f.buttonRow);
    QObject::connect(f.closeButton, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    return f;
}

// Acts only when the start differs from the last one given, so a repeated refresh doesn't undo the
// user's choice. The limits move before the value, so that the new value lies within them.
void PingRangeFollower::Start(ExportForm& form, int start)
{
    if (m_start == start)
        return;
    m_start = start;
    form.spinTo->SetMinimum(start);
    form.spinFrom->SetMinimum(start);
    form.spinFrom->SetValue(start);
}

// Mirrors Start for the upper end: when the last ping goes from 100 to 150, "to" jumps to 150,
// while "from" gets only the new limit.
void PingRangeFollower::Stop(ExportForm& form, int stop)
{
    if (m_stop == stop)
        return;
    m_stop = stop;
    form.spinTo->SetMaximum(stop);
    form.spinFrom->SetMaximum(stop);
    form.spinTo->SetValue(stop);
}

// True when the message should be shown. An empty message means the error is gone and arms it
// again: A, A, empty, A gives true, false, false, true. Only the latest message is remembered, so
// A, B, A shows all three.
bool ErrorOnce::Take(const QString& message)
{
    if (message.isEmpty()) {
        m_shown.clear();
        return false;
    }
    if (message == m_shown)
        return false;
    m_shown = message;
    return true;
}

void PathFollower::Apply(QLineEdit* edit, const QString& proposed)
{
    if (m_last == proposed)
        return;
    // Text equal to the last proposal hasn't been edited and follows the new one; an emptied field
    // is filled again. Other text is the user's and stays. The first proposal replaces whatever
    // the field holds.
    if (!m_last || edit->text() == *m_last || edit->text().isEmpty())
        edit->setText(proposed);
    // Remembered even when the user's text was kept, so the next comparison is with the newest
    // proposal.
    m_last = proposed;
}

// Blocks until answered. Only an explicit Yes returns true; closing the box or pressing Escape
// counts as No.
bool ConfirmReplace(QDialog* dialog, const QStringList& existing)
{
    const QString text = (existing.size() == 1 ? QCoreApplication::translate("ExportForm", "This file exists already:")
                                               : QCoreApplication::translate("ExportForm", "These files exist already:")) +
                         QStringLiteral("\n\n") + existing.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                         QCoreApplication::translate("ExportForm", "Replace with the export?");
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ExportForm", "Replace File"), text,
                    QMessageBox::Yes | QMessageBox::No, dialog);
    // No is the default, so a stray Enter doesn't overwrite files.
    box.setDefaultButton(QMessageBox::No);
    // Plain text shows file names with characters such as "<" or "&" as they are and keeps the
    // line breaks.
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

// True asks the caller to cancel the export. False covers No and Escape, after which, as the text
// promises, the export must go on.
bool ConfirmCancel(QDialog* dialog)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ExportForm", "Export Running"),
                    QCoreApplication::translate("ExportForm", "The export is still running. Cancel it?\n\n"
                                                              "No closes the window and the export goes on."),
                    QMessageBox::Yes | QMessageBox::No, dialog);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

// Cancellation takes precedence over failure. The last branch restores the percentage, which would
// otherwise stay hidden by the text of an earlier run.
void ShowOutcome(QProgressBar* bar, bool canceled, bool failed)
{
    if (canceled)
        bar->setFormat(QCoreApplication::translate("ExportForm", "Export canceled"));
    else if (failed)
        bar->setFormat(QCoreApplication::translate("ExportForm", "Export failed"));
    else
        bar->setFormat(QStringLiteral("%p%"));
}

// Returns only after the user has closed the box.
void ShowMessage(QDialog* dialog, bool critical, const QString& title, const QString& text)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Warning, title, text, QMessageBox::Ok, dialog);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// For exceptions caught in a handler: signature names the handler and what is the exception's
// text, both read as UTF-8. Shown as a warning, not as critical.
void ShowHandlerError(QDialog* dialog, const char* signature, const char* what)
{
    ShowMessage(dialog, false, QStringLiteral("Export Error"),
                QStringLiteral("Error in ") + QString::fromUtf8(signature) + QStringLiteral(":\n\n") +
                    QString::fromUtf8(what));
}

}  // namespace zelk_gui_facade
