/*
 * Edits the options of a facade: time source, trigger edge, display settings, recording folder and
 * INS logging. _ReadOptions copies the facade's options into the controls and members, and
 * _ShowPreferences then loads the timing page and opens the window. Display controls write to the
 * facade at once, while timing, trigger and path changes wait for an Apply button and lock the
 * other tabs meanwhile. The enabled state of the two Apply buttons records what is unapplied, and
 * _OnClose relies on it. The facade is held weakly and locked for each use.
 */
#include "Dialogs/OptionsDialog.h"

#include "ui_OptionsDialog.h"

#include "CustomControls/ChooseFolder.h"
#include "CustomControls/StyleSheets.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/OptionsVeduru.h"
#include "model/TimeSources.h"
#include "services/FilePath.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QHostAddress>
#include <QListView>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QUdpSocket>

namespace zelk_gui_facade {

namespace {

// Item data of the "(Custom)" entry and the preset number sent with the user's own colours. The
// built-in presets are 0 to 2.
constexpr int kCustomPreset = 3;
constexpr quint16 kHeadControlPort = 2209;
constexpr int kStandardColorCount = 48;

const char* const kNtpPool[] = {"0.pool.ntp.org", "1.pool.ntp.org", "2.pool.ntp.org"};

// The local address this host would use towards the head's control port; empty when the address
// is not one or no route leads there. A connected UDP socket sends nothing and never blocks.
QString LocalAddressTowards(const QString& head)
{
    // Only a literal address parses here. A host name gives a null address, and so an empty result
    // without any name lookup.
    const QHostAddress address(head.trimmed());
    if (head.isEmpty() || address.isNull())
        return QString();
    QUdpSocket socket;
    socket.connectToHost(address, kHeadControlPort);
    if (socket.state() != QAbstractSocket::ConnectedState)
        return QString();
    // Connecting made the system choose a route, so this is the address of the interface that
    // leads to the head.
    return socket.localAddress().toString();
}

// Moves a colour to index 0 of a palette reached through get and set. It swaps instead of
// inserting, so no entry is lost: A, B, C with C wanted becomes C, B, A. A colour that isn't in
// the palette changes nothing.
void SwapToFront(const QColor& color, int count, QColor (*get)(int), void (*set)(int, QColor))
{
    for (int i = 0; i < count; ++i) {
        if (get(i) == color) {
            set(i, get(0));
            set(0, color);
            return;
        }
    }
}

}  // namespace

// Numbers other than 1 and 2 give the default colours, kCustomPreset included, so callers must
// handle the custom preset themselves. The values are 0xAARRGGBB, all fully opaque.
BathyPointsColor OptionsDialog::PresetColors(int preset)
{
    BathyPointsColor colors;  // "Default"
    if (preset == 1)
        colors = {0xFF2C7BB6u, 0xFFFDDF34u, 0xFFFFFFFFu, 0xFFD7191Cu, 0xFFFF93ACu};
    else if (preset == 2)
        colors = {0xFF4DAC26u, 0xFFB8E186u, 0xFFF1B6DAu, 0xFFD01C8Bu, 0xFFF7F7F7u};
    else
        colors = {0xFF00FF00u, 0xFFFF8C00u, 0xFFFFFF00u, 0xFF800000u, 0xFF55FFFFu};
    return colors;
}

OptionsDialog::OptionsDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(new Ui::OptionsDialog)
{
    m_customColors = PresetColors(0);
    ui->setupUi(this);
    setStyleSheet(StyleSheets::TabDialogStyle());

    connect(ui->closeButton, &QPushButton::clicked, this, &OptionsDialog::_OnClose);
    connect(ui->applyTimingButton, &QPushButton::clicked, this, &OptionsDialog::_OnApplyPreference);
    connect(ui->timingButtonGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &OptionsDialog::_OnTimingChanged);
    connect(ui->ntpComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OptionsDialog::_OnNTPServerChanged);
    connect(ui->ntpComboBox, &QComboBox::editTextChanged, this, &OptionsDialog::_OnNTPEditChanged);
    connect(ui->extTriggerButtonGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &OptionsDialog::_OnTriggerChanged);
    connect(ui->_bottomPointsize, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OptionsDialog::_OnBottomPointSize);
    connect(ui->textSizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &OptionsDialog::_OnDisplayTextSize);
    connect(ui->comboRollRotation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OptionsDialog::_OnRollRotation);
    connect(ui->wcQualityButtonGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &OptionsDialog::_OnWCQualityChanged);
    connect(ui->unitsButtonGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &OptionsDialog::_OnUnitsChanged);
    connect(ui->bathyColorsButtonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &OptionsDialog::_OnBathyButtonColorChanged);
    connect(ui->colorPresets, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OptionsDialog::_OnBathyPresetColorsChanged);
    connect(ui->colorMapComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OptionsDialog::_OnColorMapChanged);
    connect(ui->gammaCorrectionControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            &OptionsDialog::_OnGammaCorrectionChanged);
    connect(ui->recAreaText, &QLineEdit::textChanged, this, &OptionsDialog::_OnUnappliedPaths);
    connect(ui->applyPathsButton, &QPushButton::clicked, this, &OptionsDialog::_OnApplyPaths);
    connect(ui->insLoggingCheckBox, &QCheckBox::toggled, this, &OptionsDialog::_OnInsLoggingChanged);
    connect(ui->recAreaBrowseButton, &QToolButton::clicked, this, [this] {
        // Setting the text fires textChanged, which marks the path as unapplied. The chosen folder
        // takes effect only with Apply or on closing. A cancelled choice returns an empty string
        // and changes nothing.
        const QString folder = ChooseDataFolder(this, tr("Select data directory"), ui->recAreaText->text());
        if (!folder.isEmpty())
            ui->recAreaText->setText(QDir::toNativeSeparators(folder));
    });
    // Both Apply buttons start disabled, which _OnClose reads as nothing left to apply.
    ui->applyTimingButton->setEnabled(false);
    ui->applyPathsButton->setEnabled(false);

    // Plain list views, so that the style sheets reach the pop-ups.
    ui->ntpComboBox->setView(new QListView(ui->ntpComboBox));
    ui->ntpComboBox->setStyleSheet(StyleSheets::ComboBoxStyle());
    ui->comboRollRotation->setView(new QListView(ui->comboRollRotation));
    ui->colorPresets->setView(new QListView(ui->colorPresets));
    ui->colorMapComboBox->setView(new QListView(ui->colorMapComboBox));

    {
        // The first item added to an empty combo box becomes current and fires
        // currentIndexChanged, so the signals are blocked while it is filled.
        const QSignalBlocker block(ui->colorPresets);
        ui->colorPresets->addItem(tr("Default"), 0);
        ui->colorPresets->addItem(tr("Blue/red"), 1);
        ui->colorPresets->addItem(tr("Green/pink"), 2);
    }

    for (QAbstractButton* button : ui->bathyColorsButtonGroup->buttons()) {
        QPalette palette = button->palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, QColor(204, 204, 204));
        // The background roles are transparent, leaving the Button role to carry the point colour
        // that _SetButtonColor sets.
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            palette.setColor(role, Qt::transparent);
        // Comes after the first loop, because setColor() without a group sets all groups and would
        // overwrite the grey for the disabled state.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, QColor(119, 119, 119));
        button->setPalette(palette);
    }

    EditableDoubleSlider* gamma = ui->gammaCorrectionControl;
    gamma->SetIdentifier(QStringLiteral("FwdGamma"));
    gamma->SetName(tr("Gamma Correction"));
    gamma->SetRange(0.25, 4.0);
    gamma->SetInputMethod(false);
    gamma->SetDecimals(2);
    gamma->SetSingleStep(0.05);
    gamma->SetValue(1.0);

    {
        const QSignalBlocker block(ui->colorMapComboBox);
        ui->colorMapComboBox->addItems(GetPovrayFiles());
    }
    {
        // Unblocked, filling in the current folder would look like an edit: the paths' Apply
        // button would be enabled and the other tabs locked.
        const QSignalBlocker block(ui->recAreaText);
        ui->recAreaText->setText(GetRecordingArea());
    }
    // Stays hidden until SetVeduru gets a facade that also implements IINSVeduru.
    ui->insLoggingCheckBox->hide();
}

OptionsDialog::~OptionsDialog() { delete ui; }

void OptionsDialog::SetVeduru(const std::shared_ptr<OptionsVeduru>& veduru)
{
    m_veduru = veduru;
    // The cast of a null facade gives null, so the box is hidden in that case too.
    ui->insLoggingCheckBox->setVisible(dynamic_cast<IINSVeduru*>(veduru.get()) != nullptr);
    // Must run before _ShowPreferences, which loads the timing page from the members set here.
    _ReadOptions();
    if (veduru && veduru->signalEmitter)
        connect(veduru->signalEmitter, &IVeduruSignals::OptionsChanged, this, [this](OptionsHint hint) {
            // A later change updates the controls and the remembered timing values. The widgets of
            // the timing page are left alone, since only _ShowPreferences reloads them.
            if (hint.Has(OptionsHint::AllChanged))
                _ReadOptions();
        });
    _ShowPreferences();
}

void OptionsDialog::_ShowPreferences()
{
    _LoadTimingPage();
    _LoadTriggerEdge();
    ui->tabWidget->setTabEnabled(ui->tabWidget->indexOf(ui->tabUserPrefs), true);
    ui->tabWidget->setCurrentWidget(ui->tabUserPrefs);
    // Closing with Discard leaves the other tabs locked, so they are all enabled again each time
    // the dialog is shown.
    _SetTabsEnabled(true);
    show();
    activateWindow();
    raise();
    setFocus(Qt::OtherFocusReason);
}

// Copies the facade's options into the dialog. The signals of most controls are blocked meanwhile,
// because their handlers would send the values straight back to the facade as if the user had
// changed them.
void OptionsDialog::_ReadOptions()
{
    const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const OptionsSettings options = veduru->GetOptions();

    m_timingMode = options.timingSource;
    m_timingServer = options.timingServer;
    m_otherTimingSource = options.otherTimingSource;
    // An empty address list keeps the address known from before.
    if (!options.sonarAddresses.isEmpty())
        m_primaryAddress = options.sonarAddresses.first();
    m_fallingEdge = options.triggerEdge != 0;

    {
        // The handler listens to the group, so the group is blocked along with its buttons. A
        // quality outside 0 to 2 leaves the checked button as it is.
        const QSignalBlocker group(ui->wcQualityButtonGroup);
        const QSignalBlocker high(ui->_highQuality), medium(ui->_mediumQuality), low(ui->_lowQuality);
        if (options.imageQuality == 2)
            ui->_highQuality->setChecked(true);
        else if (options.imageQuality == 1)
            ui->_mediumQuality->setChecked(true);
        else if (options.imageQuality == 0)
            ui->_lowQuality->setChecked(true);
    }
    {
        const QSignalBlocker points(ui->_bottomPointsize), text(ui->textSizeSpinBox);
        ui->_bottomPointsize->setValue(options.bottomPointSize);
        ui->textSizeSpinBox->setValue(static_cast<int>(options.displayTextSize));
    }
    {
        const QSignalBlocker block(ui->comboRollRotation);
        ui->comboRollRotation->clear();
        ui->comboRollRotation->addItem(tr("Earth Ref."), 2);
        ui->comboRollRotation->addItem(tr("No Roll"), 1);
        ui->comboRollRotation->addItem(tr("Wobbly"), 3);
        // The preference is stored as item data and differs from the index: preference 2 selects
        // index 0, and preference 3 selects index 2. An unknown value gives -1, which selects
        // nothing.
        ui->comboRollRotation->setCurrentIndex(ui->comboRollRotation->findData(options.wedgeDisplayPreference));
    }
    {
        const QSignalBlocker group(ui->unitsButtonGroup);
        const QSignalBlocker metric(ui->radioButtonMetric), imperial(ui->radioButtonImperial);
        (options.metric ? ui->radioButtonMetric : ui->radioButtonImperial)->setChecked(true);
    }
    const BathyPointsColor& colors = options.bathyPointColors;
    _SetButtonColor(ui->pushButtonGood, QColor::fromRgba(colors.good));
    _SetButtonColor(ui->pushButtonLowSNR, QColor::fromRgba(colors.low_snr));
    _SetButtonColor(ui->pushButtonFlyer, QColor::fromRgba(colors.flyer));
    _SetButtonColor(ui->pushButtonBad, QColor::fromRgba(colors.bad));
    _SetButtonColor(ui->pushButtonMD, QColor::fromRgba(colors.md));
    {
        const QSignalBlocker block(ui->colorPresets);
        if (options.bathyPresetColors == kCustomPreset) {
            // The custom entry must exist before findData() looks for it, or the search would give
            // -1 and the box would show nothing.
            _AddCustomPreset();
            m_customColors = colors;
        }
        ui->colorPresets->setCurrentIndex(ui->colorPresets->findData(options.bathyPresetColors));
    }
    ui->gammaCorrectionControl->SetValue(options.gamma);
    {
        const QSignalBlocker block(ui->colorMapComboBox);
        // A colour map that isn't in the list gives -1 and leaves the box without a selection.
        ui->colorMapComboBox->setCurrentIndex(
            ui->colorMapComboBox->findText(options.colorMap, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    {
        // Unblocked, clearing the box here would bring up the question that _OnInsLoggingChanged
        // asks the user.
        const QSignalBlocker block(ui->insLoggingCheckBox);
        ui->insLoggingCheckBox->setChecked(options.positionFlag);
    }
}

// Rebuilds the timing page from the remembered mode and server. The blockers below last until the
// function returns, so none of its changes count as the user's choice.
void OptionsDialog::_LoadTimingPage()
{
    ui->applyTimingButton->setEnabled(false);
    const QSignalBlocker combo(ui->ntpComboBox);
    ui->ntpComboBox->clear();
    for (const char* host : kNtpPool)
        ui->ntpComboBox->addItem(QString::fromLatin1(host));

    const QSignalBlocker group(ui->timingButtonGroup);
    const QSignalBlocker zda(ui->radioButton1PPSZDA), ntp(ui->radioButtonNTP), pos(ui->radioButtonNTPPPSpos),
        neg(ui->radioButtonNTPPPSneg), held(ui->radioButtonHeldSource);
    // What the page shows now was loaded, not picked. Until the user changes something,
    // _ApplyTiming sends no time source.
    m_timingPicked = false;
    // A source without a button of its own (Free run, ZDA, ...) shows under its name once the
    // head has run it, and stays selectable after another source is applied.
    // A source the head names that no head runs shows checked and read-only.
    QRadioButton* mode = ui->radioButtonHeldSource;
    // Modes 0, 1, 3 and 4 have buttons of their own; 0 to 9 are the known modes.
    const bool offered = m_timingMode == 0 || m_timingMode == 1 || m_timingMode == 3 || m_timingMode == 4;
    const bool known = m_timingMode >= 0 && m_timingMode <= 9;
    if (!offered && known)
        m_otherTimingSource = m_timingMode;
    // Mode 5 is known but has no button, so it is remembered and the held button shows it. If mode
    // 1 is loaded later, the held button still offers the remembered 5. Mode 12 is unknown: the
    // held button shows it checked but disabled, and it isn't remembered.
    m_heldEntrySource = !offered && !known ? m_timingMode : m_otherTimingSource;
    if (m_timingMode == 0)
        mode = ui->radioButton1PPSZDA;
    else if (m_timingMode == 1)
        mode = ui->radioButtonNTP;
    else if (m_timingMode == 3)
        mode = ui->radioButtonNTPPPSpos;
    else if (m_timingMode == 4)
        mode = ui->radioButtonNTPPPSneg;
    // Hidden only when the current mode has its own button and no other source is remembered.
    ui->radioButtonHeldSource->setVisible(!offered || m_otherTimingSource >= 0);
    ui->radioButtonHeldSource->setEnabled(m_heldEntrySource >= 0 && m_heldEntrySource <= 9);
    ui->radioButtonHeldSource->setText(QString::fromLatin1(TimeSourceName(m_heldEntrySource)));
    mode->setChecked(true);
    // Asked after the button is checked, because the answer comes from the buttons.
    const bool server = _ServerSourceChecked();
    ui->label->setEnabled(server);
    ui->ntpComboBox->setEnabled(server);

    // Added before the search below, so a server equal to this host's own address is found and not
    // inserted twice.
    ui->ntpComboBox->addItem(LocalAddressTowards(m_primaryAddress));

    const int found = ui->ntpComboBox->findText(m_timingServer, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        ui->ntpComboBox->setCurrentIndex(found);
    } else if (!m_timingServer.isEmpty()) {
        // A server outside the list goes to the top and is selected, so the page shows what the
        // head uses.
        ui->ntpComboBox->insertItem(0, m_timingServer);
        ui->ntpComboBox->setCurrentIndex(0);
    }
}

void OptionsDialog::_LoadTriggerEdge()
{
    const QSignalBlocker group(ui->extTriggerButtonGroup);
    const QSignalBlocker rising(ui->radioTriggerRising), falling(ui->radioTriggerFalling);
    (m_fallingEdge ? ui->radioTriggerFalling : ui->radioTriggerRising)->setChecked(true);
}

// Passing false disables all tabs but the current one, which holds the user on the page with
// unapplied changes. Passing true enables them all.
void OptionsDialog::_SetTabsEnabled(bool enabled)
{
    const int current = ui->tabWidget->currentIndex();
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        ui->tabWidget->setTabEnabled(i, enabled || i == current);
}

// These three sources use a time server; for the others the server box is disabled.
bool OptionsDialog::_ServerSourceChecked() const
{
    return ui->radioButtonNTP->isChecked() || ui->radioButtonNTPPPSpos->isChecked() ||
           ui->radioButtonNTPPPSneg->isChecked();
}

// Turns the checked button back into the mode number, the reverse of the choice in
// _LoadTimingPage. With none of the four checked the result is 0, the mode of the 1PPS ZDA button.
int OptionsDialog::_PickedTimingSource() const
{
    if (ui->radioButtonNTP->isChecked())
        return 1;
    if (ui->radioButtonNTPPPSpos->isChecked())
        return 3;
    if (ui->radioButtonNTPPPSneg->isChecked())
        return 4;
    if (ui->radioButtonHeldSource->isChecked())
        return m_heldEntrySource;
    return 0;
}

bool OptionsDialog::_TimingSourcePending() const
{
    // Needs both a pick and a difference. Going from mode 1 to 3 and back to 1 with the same
    // server sets the flag, yet nothing is pending.
    return m_timingPicked &&
           (_PickedTimingSource() != m_timingMode || ui->ntpComboBox->currentText() != m_timingServer);
}

void OptionsDialog::_ApplyTiming()
{
    const int mode = _PickedTimingSource();
    const QString server = ui->ntpComboBox->currentText();
    const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock();
    // Only a source the user picked goes to the head, never the one the page happens to show.
    const bool picked = m_timingPicked;
    // Cleared even when the pick equals the current source, so that a later trigger change doesn't
    // count as a new choice of source.
    m_timingPicked = false;
    if (picked && (mode != m_timingMode || server != m_timingServer)) {
        // The remembered values change first and even without a facade. They are what the next
        // comparison starts from.
        m_timingMode = mode;
        m_timingServer = server;
        if (veduru)
            veduru->SetSonarTiming(mode, server);
    }
    const bool falling = !ui->radioTriggerRising->isChecked();
    // The edge is sent only when it differs from the remembered one, apart from the time source.
    if (falling != m_fallingEdge) {
        m_fallingEdge = falling;
        if (veduru)
            veduru->SetTriggerEdge(static_cast<TriggerEdge>(falling ? 1 : 0));
    }
}

void OptionsDialog::_ApplyPaths()
{
    const QString folder = ui->recAreaText->text();
    // An empty folder is ignored, and the recording area stays as it was.
    if (!folder.isEmpty() && folder != GetRecordingArea())
        SetRecordingArea(folder);
    const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    // The options are read afresh, so logging is started or stopped only when the box differs from
    // the facade's present state.
    const OptionsSettings options = veduru->GetOptions();
    auto* ins = dynamic_cast<IINSVeduru*>(veduru.get());
    if (ins && ui->insLoggingCheckBox->isChecked() != options.positionFlag) {
        if (ui->insLoggingCheckBox->isChecked())
            ins->StartLogging();
        else
            ins->StopLogging();
    }
}

void OptionsDialog::_AddCustomPreset()
{
    // Three presets are built in, so a count of 3 means the custom entry is missing. With it the
    // count is 4, and further calls add nothing.
    if (ui->colorPresets->count() < 4)
        ui->colorPresets->addItem(tr("(Custom)"), kCustomPreset);
}

// Lets the user choose a button's colour and paints the button with it. True means the colour has
// really changed; cancelling or choosing the same colour gives false, and the caller then sends
// nothing.
bool OptionsDialog::_PickColor(QAbstractButton* button)
{
    const QColor current = button->palette().color(QPalette::Button);
    // The button's colour first among the dialog's standard and custom colours.
    SwapToFront(current, kStandardColorCount, &QColorDialog::standardColor, &QColorDialog::setStandardColor);
    SwapToFront(current, QColorDialog::customCount(), &QColorDialog::customColor, &QColorDialog::setCustomColor);
    // Qt's own dialog is asked for because it shows the standard and custom colours just
    // rearranged.
    const QColor chosen =
        QColorDialog::getColor(current, this, tr("Select Color"), QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return false;
    _SetButtonColor(button, chosen);
    return chosen != current;
}

void OptionsDialog::_SetButtonColor(QAbstractButton* button, const QColor& color)
{
    QPalette palette = button->palette();
    // The palette is also where the colour is stored: _PickColor and _OnBathyButtonColorChanged
    // read it back from the Button role.
    palette.setColor(QPalette::Button, color);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
    button->repaint();
}

// ---- slots

void OptionsDialog::_OnClose()
{
    // An enabled Apply button means unapplied changes. The other tabs are locked while changes
    // wait, so one page at most is expected to be pending, and the paths are looked at only when
    // timing is not.
    if (ui->applyTimingButton->isEnabled()) {
        // The clock moves only on an explicit choice.
        if (_TimingSourcePending()) {
            // Asked only if the time source would really change. A changed trigger edge on its own
            // is applied without a question.
            QMessageBox box(QMessageBox::Question, QStringLiteral("Time source"),
                            QStringLiteral("Apply the time source %1 (the head runs %2)?")
                                .arg(QString::fromLatin1(TimeSourceName(_PickedTimingSource())),
                                     QString::fromLatin1(TimeSourceName(m_timingMode))),
                            QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, this);
            box.setObjectName(QStringLiteral("closeTimeSourceQuestion"));
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::Cancel);
            const int answer = box.exec();
            // Any answer other than Apply or Discard keeps the dialog open with its changes.
            // Discard skips _ApplyTiming altogether, so a trigger edge changed at the same time is
            // dropped too.
            if (answer == QMessageBox::Cancel || (answer != QMessageBox::Apply && answer != QMessageBox::Discard))
                return;
            if (answer == QMessageBox::Apply)
                _ApplyTiming();
        } else {
            _ApplyTiming();
        }
    } else if (ui->applyPathsButton->isEnabled())
        _ApplyPaths();
    done(QDialog::Accepted);
}

void OptionsDialog::_OnApplyPreference()
{
    // Applies first, then takes back what the change handlers did: the button is disabled and the
    // tabs are unlocked.
    _ApplyTiming();
    ui->applyTimingButton->setEnabled(false);
    _SetTabsEnabled(true);
}

// One click toggles two buttons, the old and the new one, so this can run twice for a single
// choice. It only sets states, so a repeat does no harm.
void OptionsDialog::_OnTimingChanged()
{
    m_timingPicked = true;
    _SetTabsEnabled(false);
    ui->applyTimingButton->setEnabled(true);
    const bool ntp = _ServerSourceChecked();
    ui->label->setEnabled(ntp);
    ui->ntpComboBox->setEnabled(ntp);
}

void OptionsDialog::_OnNTPServerChanged(int)
{
    // Changing the server counts as picking the source, since mode and server are sent together.
    m_timingPicked = true;
    _SetTabsEnabled(false);
    ui->applyTimingButton->setEnabled(true);
}

// Needed beside _OnNTPServerChanged, because typing a server changes the text without moving the
// index.
void OptionsDialog::_OnNTPEditChanged(const QString&)
{
    m_timingPicked = true;
    _SetTabsEnabled(false);
    ui->applyTimingButton->setEnabled(true);
}

// Leaves m_timingPicked alone, so a new trigger edge by itself doesn't send a time source to the
// head.
void OptionsDialog::_OnTriggerChanged()
{
    _SetTabsEnabled(false);
    ui->applyTimingButton->setEnabled(true);
}

// This and the other display handlers below take effect at once, without Apply. If the facade is
// gone, the change isn't sent.
void OptionsDialog::_OnBottomPointSize(int value)
{
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetBottomPointSize(value);
}

void OptionsDialog::_OnDisplayTextSize(int value)
{
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetDisplayTextSize(value);
}

// Sends the item data and not the index: the first entry, "Earth Ref.", has index 0 but stands for
// preference 2.
void OptionsDialog::_OnRollRotation(int index)
{
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetWedgeDisplayPreference(
            static_cast<WedgeDisplayPreference>(ui->comboRollRotation->itemData(index).toInt()));
}

void OptionsDialog::_OnWCQualityChanged()
{
    const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    // Low quality is the fallback when neither of the other two buttons is checked.
    int quality = 0;
    if (ui->_highQuality->isChecked())
        quality = 2;
    else if (ui->_mediumQuality->isChecked())
        quality = 1;
    veduru->SetImageQuality(quality);
}

void OptionsDialog::_OnUnitsChanged()
{
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetUnitSystem(static_cast<UnitSystem>(ui->radioButtonMetric->isChecked() ? 0 : 1));
}

void OptionsDialog::_OnBathyButtonColorChanged(QAbstractButton* button)
{
    if (!_PickColor(button))
        return;
    const int preset = ui->colorPresets->currentData().toInt();
    // The first edit of a built-in preset copies all its colours and then replaces one. Changing
    // one colour of "Blue/red" keeps its other four. When the custom preset is already selected,
    // edits add up in m_customColors.
    if (preset != kCustomPreset)
        m_customColors = PresetColors(preset);
    const uint32_t color = button->palette().color(QPalette::Button).rgba();
    if (button == ui->pushButtonGood)
        m_customColors.good = color;
    else if (button == ui->pushButtonLowSNR)
        m_customColors.low_snr = color;
    else if (button == ui->pushButtonFlyer)
        m_customColors.flyer = color;
    else if (button == ui->pushButtonBad)
        m_customColors.bad = color;
    else if (button == ui->pushButtonMD)
        m_customColors.md = color;
    // The preset box isn't switched here. It moves to "(Custom)" when the facade reports
    // AllChanged and _ReadOptions runs.
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetBathyPointColors(static_cast<BathyPresetColors>(kCustomPreset), m_customColors);
}

void OptionsDialog::_OnBathyPresetColorsChanged()
{
    const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const int preset = ui->colorPresets->currentData().toInt();
    // PresetColors would answer the custom number with the default colours, so the stored custom
    // ones are sent instead.
    veduru->SetBathyPointColors(static_cast<BathyPresetColors>(preset),
                                preset == kCustomPreset ? m_customColors : PresetColors(preset));
}

void OptionsDialog::_OnColorMapChanged(int index)
{
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetColorMap(ui->colorMapComboBox->itemText(index));
}

void OptionsDialog::_OnGammaCorrectionChanged(double value)
{
    if (const std::shared_ptr<OptionsVeduru> veduru = m_veduru.lock())
        veduru->SetGamma(value);
}

// Runs for an edited folder and for the logging box alike; both wait for the same Apply button.
void OptionsDialog::_OnUnappliedPaths()
{
    _SetTabsEnabled(false);
    ui->applyPathsButton->setEnabled(true);
}

void OptionsDialog::_OnApplyPaths()
{
    _ApplyPaths();
    ui->applyPathsButton->setEnabled(false);
    _SetTabsEnabled(true);
}

void OptionsDialog::_OnInsLoggingChanged(bool checked)
{
    // Only switching logging off is questioned. Either way nothing starts or stops yet:
    // _ApplyPaths does that once the change is applied.
    if (!checked) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            window(), tr("Stop logging GNSS/INS data?"),
            tr("No acquisition of GNSS/INS will make it impossibleto post process the GNSS/INS data. Are you sure "
               "you want to disable this option?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::No) {
            // Blocked, because ticking the box again would call this slot once more and mark a
            // change that was just declined.
            const QSignalBlocker block(ui->insLoggingCheckBox);
            ui->insLoggingCheckBox->setChecked(true);
            return;
        }
    }
    _OnUnappliedPaths();
}

}  // namespace zelk_gui_facade

#include "moc_OptionsDialog.cpp"
