/*
 * Fills the NTRIP form from the record behind a weak pointer, writes it back when a command needs
 * it, and starts the fetch, connect and disconnect commands. Widget signals lead to the form
 * slots, which keep the source list, the buttons and the Cancel/Close pair in step with the edits.
 * Changes of the record arrive as hint bits in _OnNTRIPChanged, which refreshes the matching
 * widgets. Methods that use the record lock the pointer anew and do nothing with it once it has
 * expired. Code that sets widgets from the record blocks their signals, so that a refresh is not
 * taken for a user's edit.
 */
#include "navigation/gui/NtripClientDialog.h"

#include "ui_NtripClientDialog.h"

#include "CustomControls/StyleSheets.h"
#include "facade/api/NTRIPVeduru.h"
#include "navigation/DeviceOperation.h"
#include "navigation/NtripTypes.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLCDNumber>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace zelk_gui_facade {

namespace {

// Both texts also serve as markers: IsPlaceholder and _UpdatePlaceholder recognise a placeholder
// row by its exact text. Translating or altering the text at only one of these places would let a
// placeholder pass for a real source.
const char* const kSelectPlaceholder = "--- Please select a mount point ---";
const char* const kFetchPlaceholder = "--- Please fetch sources for full selection ---";

// The 1 is 64 bits wide because hints use bits above 31; an int shifted by 40 would be undefined.
// n has to stay within 0 to 63.
constexpr uint64_t Bit(int n) { return uint64_t(1) << n; }

bool IsPlaceholder(const QString& text)
{
    return text == QLatin1String(kSelectPlaceholder) || text == QLatin1String(kFetchPlaceholder);
}

// Inserts a text at index 0 that cannot be chosen, and selects it.
void InsertPlaceholder(QComboBox* box, const QString& text)
{
    box->insertItem(0, text);
    // The flags can only be changed on a QStandardItemModel, which is what a QComboBox uses by
    // default. They stop the user from picking the row, while setCurrentIndex can still select it
    // from code.
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model())) {
        if (QStandardItem* item = model->item(0))
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    box->setCurrentIndex(0);
}

}  // namespace

void NtripClientDialog::ShowByteCount(QLCDNumber* display, uint64_t count)
{
    const QString text = QString::number(count);
    // With five digits, 99999 is shown and 100000 becomes "Err". The count is handed over as text
    // because the display's integer overload takes an int, which is too narrow for a 64-bit count.
    if (text.size() > display->digitCount()) {
        display->display(QStringLiteral("Err"));
        emit display->overflow();
        return;
    }
    display->display(text);
}

// Keeps only a weak reference to the record, so an open dialog does not prolong its life. The
// buttons are created before _LoadSettings, which ends in _UpdateButtons and uses all three of
// them.
NtripClientDialog::NtripClientDialog(std::shared_ptr<NTRIPVeduru> v, QWidget* parent)
    : QDialog(parent), form(new Ui::NtripClientDialog), veduru(v)
{
    setStyleSheet(StyleSheets::DialogStyle());
    form->setupUi(this);
    form->sourcesComboBox->setView(new QListView(form->sourcesComboBox));
    form->positionWarning->setPlainText(tr("The position seems to be incorrect (0,0).") + QLatin1Char('\n') +
                                        tr("Please check the GPS connection.") + QLatin1Char('\n') +
                                        QLatin1Char('\n') +
                                        tr("If the problem persists, please Connect/Disconnect the NTRIP Client "
                                           "and try again."));
    form->positionWarning->setStyleSheet(QStringLiteral("QFrame { border: 3px solid red; }"));
    // The filter sees the resize events of the warning, from which eventFilter derives its height.
    form->positionWarning->installEventFilter(this);
    _UpdatePositionWarning();
    // Said when the credential store refused the password: it is used until the program ends.
    passwordNotice = new QLabel(this);
    passwordNotice->setObjectName(QStringLiteral("passwordNotice"));
    // Plain text keeps the refusal reason inserted by _LoadSettings literal, even if it contains
    // characters that look like markup.
    passwordNotice->setTextFormat(Qt::PlainText);
    passwordNotice->setWordWrap(true);
    passwordNotice->setStyleSheet(QStringLiteral("QLabel { border: 2px solid #c08000; padding: 3px; }"));
    passwordNotice->hide();
    form->verticalLayout->insertWidget(1, passwordNotice);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connectButton = form->buttonBox->addButton(tr("Connect"), QDialogButtonBox::ActionRole);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    disconnectButton = form->buttonBox->addButton(tr("Disconnect"), QDialogButtonBox::ActionRole);
    disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    fetchButton = form->buttonBox->addButton(tr("Fetch Sources"), QDialogButtonBox::ActionRole);
    fetchButton->setObjectName(QStringLiteral("fetchButton"));
    _ShowCloseButton();
    // The button row stays whole at the smallest width.
    ensurePolished();
    // The width is measured after the three extra buttons are in the box and the style sheet is
    // applied, as both change the size hint. A hint of 420 with margins of 9 and 9 gives a minimum
    // of 438, unless the minimum was already larger.
    if (layout()) {
        const QMargins m = layout()->contentsMargins();
        setMinimumWidth(std::max(minimumWidth(), form->buttonBox->sizeHint().width() + m.left() + m.right()));
    }

    _LoadSettings();

    if (v && v->signalEmitter)
        connect(v->signalEmitter, &IVeduruSignals::NTRIPChanged, this, &NtripClientDialog::_OnNTRIPChanged);
    // textEdited is emitted only for the user's typing, whereas valueChanged, toggled and
    // currentIndexChanged also follow changes made by code. That is why the refresh code needs
    // signal blockers on those widgets.
    connect(form->serverLineEdit, &QLineEdit::textEdited, this, &NtripClientDialog::_OnServerChange);
    connect(form->serverLineEdit, &QLineEdit::textEdited, this, &NtripClientDialog::_ShowCancelButton);
    connect(form->portSpinBox, qOverload<int>(&QSpinBox::valueChanged), this, &NtripClientDialog::_OnPortChange);
    connect(form->portSpinBox, qOverload<int>(&QSpinBox::valueChanged), this, &NtripClientDialog::_ShowCancelButton);
    connect(form->userLineEdit, &QLineEdit::textEdited, this, &NtripClientDialog::_OnUserChange);
    connect(form->userLineEdit, &QLineEdit::textEdited, this, &NtripClientDialog::_ShowCancelButton);
    connect(form->passwordLineEdit, &QLineEdit::textEdited, this, &NtripClientDialog::_OnPwdChange);
    connect(form->passwordLineEdit, &QLineEdit::textEdited, this, &NtripClientDialog::_ShowCancelButton);
    connect(form->fromPosRadioButton, &QRadioButton::toggled, this, &NtripClientDialog::_OnOutPosChange);
    connect(form->fromPosRadioButton, &QRadioButton::toggled, this, &NtripClientDialog::_ShowCancelButton);
    connect(form->latitudeSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &NtripClientDialog::_ShowCancelButton);
    connect(form->longitudeSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &NtripClientDialog::_ShowCancelButton);
    connect(form->sourcesComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NtripClientDialog::_OnSourceSelected);
    connect(form->sourcesComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &NtripClientDialog::_ShowCancelButton);
    connect(form->showHistoryCheckBox, &QCheckBox::toggled, this, &NtripClientDialog::_OnShowHistory);
    // Slots run in the order they were connected, so the command runs first and the Close button
    // returns afterwards.
    connect(fetchButton, &QPushButton::clicked, this, &NtripClientDialog::_OnFetchSources);
    connect(fetchButton, &QPushButton::clicked, this, &NtripClientDialog::_ShowCloseButton);
    connect(connectButton, &QPushButton::clicked, this, &NtripClientDialog::_OnConnect);
    connect(connectButton, &QPushButton::clicked, this, &NtripClientDialog::_ShowCloseButton);
    connect(disconnectButton, &QPushButton::clicked, this, &NtripClientDialog::_OnDisconnect);
    connect(disconnectButton, &QPushButton::clicked, this, &NtripClientDialog::_ShowCloseButton);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &NtripClientDialog::reject);
}

// Only the Ui structure is deleted here; the widgets it points to are children of the dialog and
// go with it.
NtripClientDialog::~NtripClientDialog()
{
    delete form;
}

bool NtripClientDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The warning is as high as its wrapped lines at its width.
    if (watched == form->positionWarning && event->type() == QEvent::Resize) {
        QTextEdit* w = form->positionWarning;
        // The text is wrapped at the viewport's width first, because the document's height depends
        // on it. A document height of 61.2 with a frame of 3 gives 62 + 6 = 68.
        w->document()->setTextWidth(w->viewport()->width());
        const int height = int(std::ceil(w->document()->size().height())) + 2 * w->frameWidth();
        // Setting the height causes another resize event. The comparison ends that cycle as soon
        // as the height is right.
        if (height != w->height())
            w->setFixedHeight(height);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- form from the record

void NtripClientDialog::_LoadSettings()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    const NtripSettings s = v->GetNtripSettings();
    {
        // Without the blockers, setting the port would run _OnPortChange and empty the source
        // list, and several of the other calls would swap Close for Cancel although nobody edited
        // anything.
        const QSignalBlocker b1(form->serverLineEdit), b2(form->portSpinBox), b3(form->userLineEdit),
            b4(form->passwordLineEdit), b5(form->fromPosRadioButton), b6(form->manualRadioButton),
            b7(form->latitudeSpinBox), b8(form->longitudeSpinBox);
        form->serverLineEdit->setText(s.server);
        form->portSpinBox->setValue(s.port);
        form->userLineEdit->setText(s.user);
        form->passwordLineEdit->setText(s.password);
        form->fromPosRadioButton->setChecked(s.positionFromPOS);
        form->manualRadioButton->setChecked(!s.positionFromPOS);
        form->latitudeSpinBox->setValue(s.latitude);
        form->longitudeSpinBox->setValue(s.longitude);
        // The blocked toggled signal does not reach _OnOutPosChange, so the position boxes are
        // switched here.
        form->latitudeSpinBox->setEnabled(!s.positionFromPOS);
        form->longitudeSpinBox->setEnabled(!s.positionFromPOS);
    }
    // _SetSources finds the saved choice by its description; the mount point and input type only
    // tell it whether there is a saved choice at all.
    NtripSource selected;
    selected.mountpoint = s.mountPoint;
    selected.description = s.source;
    selected.inputType = s.inputType;
    _SetSources(s.sources, selected);
    {
        const QSignalBlocker block(form->showHistoryCheckBox);
        form->showHistoryCheckBox->setChecked(s.showHistory);
    }
    form->historyTextEdit->setVisible(s.showHistory);
    form->historyLineEdit->setVisible(!s.showHistory);
    form->historyTextEdit->clear();
    for (const QString& message : s.messages)
        form->historyTextEdit->appendPlainText(message);
    if (!s.messages.isEmpty())
        form->historyLineEdit->setText(s.messages.last());
    ShowByteCount(form->bytesReceivedLcd, s.bytesReceived);
    passwordNotice->setText(s.passwordNotRemembered.isEmpty()
                                ? QString()
                                : tr("The password will not be remembered when the program ends: %1. It is used "
                                     "until then; enter it again at the next start.")
                                      .arg(s.passwordNotRemembered));
    passwordNotice->setVisible(!s.passwordNotRemembered.isEmpty());
    _UpdateButtons();
}

// Rebuilds the list and selects the entry whose description matches exactly, including case.
// Without a match findText returns -1, which also undoes the automatic selection of the first
// added item and makes _UpdatePlaceholder insert the prompt to select.
void NtripClientDialog::_SetSources(const NtripSourceList& sources, const NtripSource& selected)
{
    QComboBox* box = form->sourcesComboBox;
    const QSignalBlocker block(box);
    box->clear();
    for (const NtripSource& source : sources.sources)
        box->addItem(source.description);
    box->setCurrentIndex(box->findText(selected.description, Qt::MatchExactly | Qt::MatchCaseSensitive));
    _UpdatePlaceholder(sources.IsEmpty() && (selected.mountpoint.isEmpty() || selected.inputType == 0));
}

// Keeps the placeholder row in line with the list. With sources A and B and no selection, the
// prompt goes in at index 0 and the sources move to 1 and 2. Once the user picks B, the prompt is
// removed and B is at index 1 again, its position in the record's list, which _SaveSettings relies
// on when it passes the index to Find.
void NtripClientDialog::_UpdatePlaceholder(bool noSavedChoice)
{
    QComboBox* box = form->sourcesComboBox;
    const QSignalBlocker block(box);
    if (box->count() > 0 && box->itemText(0) == QLatin1String(kSelectPlaceholder) && box->currentIndex() >= 1) {
        box->removeItem(0);
    } else if (box->currentIndex() < 0 && box->count() > 0) {
        InsertPlaceholder(box, QString::fromLatin1(kSelectPlaceholder));
    } else if (box->count() == 0) {
        // An empty list gets the prompt to fetch at index 0. A saved mount point is then offered
        // at index 1 and selected, so the user can connect without fetching first. noSavedChoice
        // suppresses this after an address edit, when the record still holds the choice made for
        // the old address.
        InsertPlaceholder(box, QString::fromLatin1(kFetchPlaceholder));
        if (noSavedChoice)
            return;
        const auto v = veduru.lock();
        if (!v)
            return;
        const NtripSettings s = v->GetNtripSettings();
        if (!s.mountPoint.isEmpty() && s.inputType != 0) {
            box->addItem(s.source);
            box->setCurrentIndex(1);
        }
    }
}

// Sets the buttons from the server field, the record's idle flag and the selected row. While idle,
// Connect needs a real source: a placeholder as the current text keeps it disabled, but Fetch
// Sources stays available. Call it after the list has changed, since it reads the current row.
void NtripClientDialog::_UpdateButtons()
{
    if (form->serverLineEdit->text().isEmpty()) {
        connectButton->setEnabled(false);
        disconnectButton->setEnabled(false);
        fetchButton->setEnabled(false);
        return;
    }
    const auto v = veduru.lock();
    if (!v)
        return;
    if (v->GetNtripSettings().idle) {
        const QComboBox* box = form->sourcesComboBox;
        connectButton->setEnabled(box->currentIndex() >= 0 && !IsPlaceholder(box->currentText()));
        disconnectButton->setEnabled(false);
        fetchButton->setEnabled(true);
    } else {
        connectButton->setEnabled(false);
        disconnectButton->setEnabled(true);
        fetchButton->setEnabled(false);
    }
}

// ---- record from the form

void NtripClientDialog::_SaveSettings(bool takeSource)
{
    const auto v = veduru.lock();
    if (!v)
        return;
    // Starting from the whole record preserves the fields that this form does not set, such as the
    // source list and the messages.
    NtripSettings s = v->GetNtripSettings();
    static const QRegularExpression space(QStringLiteral("\\s"));
    // All whitespace goes, not just at the ends: "my caster" is stored as "mycaster".
    const QString server = form->serverLineEdit->text().remove(space);
    // The spin box's range must stay within 65535, as the cast would turn 70000 into 4464.
    const uint16_t port = uint16_t(form->portSpinBox->value());
    // The comparison has to come before s.server and s.port are overwritten.
    const bool accessChanged = server != s.server || port != s.port;
    s.server = server;
    s.port = port;
    s.user = form->userLineEdit->text();
    s.password = form->passwordLineEdit->text();
    s.positionFromPOS = form->fromPosRadioButton->isChecked();
    s.latitude = form->latitudeSpinBox->value();
    s.longitude = form->longitudeSpinBox->value();
    // A mount point belongs to one caster. If only the port changes from 2101 to 2102 and
    // takeSource is false, the default-constructed source replaces the old choice. If neither
    // server nor port changes, a save without takeSource leaves the choice as it was.
    if (takeSource || accessChanged) {
        NtripSource chosen;
        if (takeSource)
            chosen = s.sources.Find(form->sourcesComboBox->currentIndex(), form->sourcesComboBox->currentText());
        s.mountPoint = chosen.mountpoint;
        s.source = chosen.description;
        s.inputType = chosen.inputType;
    }
    s.showHistory = form->showHistoryCheckBox->isChecked();
    v->SetNtripSettings(s);
}

// ---- commands

void NtripClientDialog::_OnFetchSources()
{
    // The form is stored first so that the fetch uses the address and account now shown. The
    // selected row is not taken, so with an unchanged address the earlier choice remains and can
    // be selected again in the new list.
    _SaveSettings(false);
    if (const auto v = veduru.lock())
        v->FetchSources();
}

// With sources in the record, the form is saved together with the chosen row and _Connect follows;
// with an empty list, StartQuickConnect works from the record as it stands.
void NtripClientDialog::_OnConnect()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    if (v->GetNtripSettings().sources.IsEmpty()) {
        StartQuickConnect();
        return;
    }
    _SaveSettings(true);
    // A returned operation means the POS must be set up first: its completion triggers _Connect,
    // and its failure is passed on through this dialog's own signal. A null pointer means there is
    // nothing to wait for.
    if (DeviceOperationProgress* op = v->EnsureRtkViaEthernet()) {
        connect(op, &DeviceOperationProgress::Completed, this, &NtripClientDialog::_Connect);
        connect(op, &DeviceOperationProgress::Failed, this, &NtripClientDialog::EnsureRtkViaEthernetFailed);
        return;
    }
    _Connect();
}

// Reached from _OnConnect and from hint bit 31. It waits for the Ethernet operation in the same
// way as _OnConnect but ends in _QuickConnect.
void NtripClientDialog::StartQuickConnect()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    if (DeviceOperationProgress* op = v->EnsureRtkViaEthernet()) {
        connect(op, &DeviceOperationProgress::Completed, this, &NtripClientDialog::_QuickConnect);
        connect(op, &DeviceOperationProgress::Failed, this, &NtripClientDialog::EnsureRtkViaEthernetFailed);
        return;
    }
    _QuickConnect();
}

// Can run long after the click, when an operation completes, so it locks the record again instead
// of relying on an earlier check.
void NtripClientDialog::_Connect()
{
    if (const auto v = veduru.lock())
        v->Connect();
}

void NtripClientDialog::_QuickConnect()
{
    if (const auto v = veduru.lock())
        v->QuickConnect();
}

void NtripClientDialog::_OnDisconnect()
{
    if (const auto v = veduru.lock())
        v->Disconnect();
}

// ---- form slots

void NtripClientDialog::_OnServerChange(QString)
{
    // Sources fetched from another address no longer apply. Two empty arguments leave just the
    // prompt to fetch, which in turn disables Connect. The record itself is unchanged until the
    // form is saved.
    _SetSources(NtripSourceList(), NtripSource());
    _UpdateButtons();
}

void NtripClientDialog::_OnPortChange(int)
{
    _SetSources(NtripSourceList(), NtripSource());
    _UpdateButtons();
}

void NtripClientDialog::_OnUserChange(QString)
{
    _UpdateButtons();
}

void NtripClientDialog::_OnPwdChange(QString)
{
    _UpdateButtons();
}

// Listening to one radio button is enough, since choosing the other one unchecks it.
void NtripClientDialog::_OnOutPosChange(bool fromPOS)
{
    form->latitudeSpinBox->setEnabled(!fromPOS);
    form->longitudeSpinBox->setEnabled(!fromPOS);
}

void NtripClientDialog::_OnSourceSelected(int)
{
    // The placeholder is settled first because _UpdateButtons judges the current row by its text.
    _UpdatePlaceholder(false);
    _UpdateButtons();
}

void NtripClientDialog::_OnShowHistory(bool show)
{
    form->historyLineEdit->setVisible(!show);
    form->historyTextEdit->setVisible(show);
}

// Signals a pending edit by offering Cancel in place of Close. button() returns null for a
// standard button the box lacks, so the form has to contain both.
void NtripClientDialog::_ShowCancelButton()
{
    form->buttonBox->button(QDialogButtonBox::Close)->hide();
    form->buttonBox->button(QDialogButtonBox::Cancel)->show();
}

void NtripClientDialog::_ShowCloseButton()
{
    form->buttonBox->button(QDialogButtonBox::Cancel)->hide();
    form->buttonBox->button(QDialogButtonBox::Close)->show();
}

// ---- change hints

void NtripClientDialog::_OnNTRIPChanged(NTRIPHint hint)
{
    // The tests are independent, so one hint can refresh several parts. The full reload comes
    // last: it clears and rebuilds the history, so a message appended for bit 34 in the same pass
    // does not appear twice.
    if (hint.Has(Bit(31)))
        StartQuickConnect();
    if (hint.Has(Bit(32)))
        _UpdateButtons();
    if (hint.Has(Bit(33)))
        _UpdateSourceList();
    if (hint.Has(Bit(35)))
        _UpdateEditable();
    if (hint.Has(Bit(34)))
        _AppendHistory();
    if (hint.Has(Bit(36)) || hint.Has(Bit(37))) {
        const auto v = veduru.lock();
        if (v) {
            const NtripSettings s = v->GetNtripSettings();
            if (hint.Has(Bit(36)))
                ShowByteCount(form->bytesReceivedLcd, s.bytesReceived);
            if (hint.Has(Bit(37)))
                ShowByteCount(form->bytesSentLcd, s.bytesWritten);
        }
    }
    if (hint.Has(Bit(40)))
        _UpdatePositionWarning();

    // Bits 5 and 6 without bit 4 refresh just the two position boxes, and only while the position
    // comes from the POS. Leaving out _LoadSettings here matters, as it would overwrite what the
    // user is typing in the other fields.
    if (hint.Has(Bit(5) | Bit(6)) && !hint.Has(Bit(4))) {
        if (form->fromPosRadioButton->isChecked()) {
            if (const auto v = veduru.lock()) {
                const NtripSettings s = v->GetNtripSettings();
                const QSignalBlocker b1(form->latitudeSpinBox), b2(form->longitudeSpinBox);
                form->latitudeSpinBox->setValue(s.latitude);
                form->longitudeSpinBox->setValue(s.longitude);
            }
        }
    } else if (hint.Has(NTRIPHint::SettingsStored)) {
        _LoadSettings();
    }
}

// Bit 31 is left out because it would start a connection. Bit 4 is set along with 5 and 6, so the
// position-only branch is passed over and the test for SettingsStored is reached.
void NtripClientDialog::RefreshAll()
{
    _OnNTRIPChanged(NTRIPHint(~Bit(31)));
}

void NtripClientDialog::_UpdateSourceList()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    const NtripSettings s = v->GetNtripSettings();
    NtripSource selected;
    selected.mountpoint = s.mountPoint;
    selected.description = s.source;
    selected.inputType = s.inputType;
    _SetSources(s.sources, selected);

    // The popup is widened to its longest entry so that long descriptions are not cut to the width
    // of the box. With a widest text of 300, more rows than are visible at once and a scroll bar
    // of 17, the minimum is 300 + 20 + 17 = 337.
    QComboBox* box = form->sourcesComboBox;
    QAbstractItemView* popup = box->view();
    const QFontMetrics metrics(popup->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    int width = widest + 20;
    if (box->count() > box->maxVisibleItems())
        width += popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    popup->setMinimumWidth(width);
    _UpdateButtons();
}

// Settings can be edited only while the record reports disconnected. The position boxes also need
// manual mode, so they are handled apart from the other widgets.
void NtripClientDialog::_UpdateEditable()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    const bool editable = v->GetNtripSettings().disconnected;
    for (QWidget* w : std::initializer_list<QWidget*>{form->serverLineEdit, form->portSpinBox, form->userLineEdit,
                                                      form->passwordLineEdit, form->fromPosRadioButton,
                                                      form->manualRadioButton, form->sourcesComboBox})
        w->setEnabled(editable);
    const bool manual = editable && form->manualRadioButton->isChecked();
    form->latitudeSpinBox->setEnabled(manual);
    form->longitudeSpinBox->setEnabled(manual);
    _UpdateButtons();
}

void NtripClientDialog::_AppendHistory()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    // Only the last message is added: with a, b and c in the record, c is appended. Earlier ones
    // are expected to be in the view already, from previous hints or from _LoadSettings.
    const QStringList messages = v->GetNtripSettings().messages;
    const QString newest = messages.isEmpty() ? QString() : messages.last();
    form->historyLineEdit->setText(newest);
    form->historyTextEdit->appendPlainText(newest);
}

// The warning stays up until the record reports a first GGA, the NMEA sentence that carries a
// position fix.
void NtripClientDialog::_UpdatePositionWarning()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    form->positionWarning->setVisible(!v->GetNtripSettings().firstGgaReceived);
}

// ---- open and close

void NtripClientDialog::open()
{
    // The enabled states are refreshed before the dialog appears. hide() comes first because Qt
    // applies a change of window modality only when a window is shown again, and open() makes the
    // dialog window-modal.
    _UpdateEditable();
    hide();
    QDialog::open();
}

// Discards unsaved edits by loading the record again, so the next opening starts from the stored
// values with Close showing. The button box and the Escape key both end up here.
void NtripClientDialog::reject()
{
    _LoadSettings();
    _ShowCloseButton();
    QDialog::reject();
}

}  // namespace zelk_gui_facade

#include "moc_NtripClientDialog.cpp"
