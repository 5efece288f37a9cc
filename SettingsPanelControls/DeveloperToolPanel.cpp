#include "SettingsPanelControls/DeveloperToolPanel.h"

#include "CustomControls/Ipv4Address.h"
#include "Dialogs/CommandTerminal.h"
#include "facade/api/DeveloperVeduru.h"
#include "facade/api/VeduruHints.h"
#include "facade/api/VeduruInterfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

const char* const kPosServers[] = {"192.168.53.100", "192.168.53.200", "192.168.20.222", "127.0.0.1"};
const char kNotAnAddress[] = "Not an IPv4 address";

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // At least the form's 100 x 20, and as wide as its text.
    label->setMinimumSize(std::max(100, label->sizeHint().width()), 20);
    return label;
}

}  // namespace

DeveloperToolPanel::DeveloperToolPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DeveloperToolPanel"));
    setWindowTitle(QStringLiteral("Form"));
    setMinimumSize(200, 50);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    cmdLaunchButton = new QPushButton(QStringLiteral("KESTRO Terminal"), this);
    cmdLaunchButton->setObjectName(QStringLiteral("cmdLaunchButton"));
    grid->addWidget(cmdLaunchButton, 0, 0, 1, 2);
    grid->addWidget(MakeLabel("label", QStringLiteral("Only File Activity"), this), 2, 0);
    dataFlow = new QCheckBox(this);
    dataFlow->setObjectName(QStringLiteral("dataFlow"));
    grid->addWidget(dataFlow, 2, 1, Qt::AlignCenter);
    grid->addWidget(MakeLabel("label_2", QStringLiteral("Stop GUI Wedge"), this), 3, 0);
    wedgeFlow = new QCheckBox(this);
    wedgeFlow->setObjectName(QStringLiteral("wedgeFlow"));
    grid->addWidget(wedgeFlow, 3, 1, Qt::AlignCenter);
    grid->addWidget(MakeLabel("label_5", QStringLiteral("INS Server"), this), 6, 0);
    posComboBox = new QComboBox(this);
    posComboBox->setObjectName(QStringLiteral("posComboBox"));
    posComboBox->setEditable(true);
    posComboBox->setView(new QListView(posComboBox));
    grid->addWidget(posComboBox, 6, 1);

    terminal = new CommandTerminal(this, Qt::Dialog);

    connect(cmdLaunchButton, &QPushButton::clicked, this, &DeveloperToolPanel::_LaunchCommandTerminal);
    connect(dataFlow, &QCheckBox::toggled, this, &DeveloperToolPanel::_ToggleDataFlow);
    connect(wedgeFlow, &QCheckBox::toggled, this, &DeveloperToolPanel::_ToggleWedgeFlow);
    connect(posComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DeveloperToolPanel::_OnPOSServerChanged);
    // A typed text that is refused and typed again gives no new index: check each finished edit.
    connect(posComboBox->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { _OnPOSServerChanged(posComboBox->currentIndex()); });
    ReadDeveloperTools(flags);
}

DeveloperToolPanel::~DeveloperToolPanel() = default;

void DeveloperToolPanel::SetVeduru(const std::shared_ptr<IDeveloperVeduru>& veduru)
{
    const auto part = veduru ? veduru->GetDeveloper() : nullptr;
    developer = part;
    if (!part)
        return;
    if (part->signalEmitter)
        connect(part->signalEmitter, &IVeduruSignals::DeveloperChanged, this, [this](DeveloperHint hint) {
            if (hint.Has(1))
                _Refresh();
        });
    _Refresh();
}

void DeveloperToolPanel::SetTerminalMachine(const std::shared_ptr<DataMachine>& machine)
{
    terminal->SetMachine(machine);
}

void DeveloperToolPanel::_LaunchCommandTerminal() { terminal->setVisible(terminal->isHidden()); }

void DeveloperToolPanel::_StoreFlag(bool DeveloperTools::*flag, bool on)
{
    // Two pages carry this panel: read the store first so the other's change stays.
    DeveloperTools stored;
    ReadDeveloperTools(stored);
    stored.*flag = on;
    WriteDeveloperTools(stored);
    flags = stored;
}

void DeveloperToolPanel::_ToggleDataFlow(bool on)
{
    const auto part = developer.lock();
    if (!part)
        return;
    _StoreFlag(&DeveloperTools::onlyFileActivity, on);
    part->SetDataFlow(on);
}

void DeveloperToolPanel::_ToggleWedgeFlow(bool on)
{
    const auto part = developer.lock();
    if (!part)
        return;
    _StoreFlag(&DeveloperTools::stopWedgeGUI, on);
    part->SetWedgeFlow(on);
}

void DeveloperToolPanel::_ShowServerError(bool error)
{
    posComboBox->setStyleSheet(error ? QStringLiteral("QComboBox{border: 1px solid red;}") : QString());
    posComboBox->setToolTip(error ? QString::fromLatin1(kNotAnAddress) : QString());
}

void DeveloperToolPanel::_OnPOSServerChanged(int)
{
    const auto part = developer.lock();
    if (!part)
        return;
    uint32_t address = 0;
    if (!ParseIPv4Address(posComboBox->currentText().trimmed(), &address)) {
        _ShowServerError(true);
        return;
    }
    _ShowServerError(false);
    if (part->GetDeveloperSettings().providerAddress != address)
        part->SetPositionProviderAddress(address);
}

void DeveloperToolPanel::_Refresh()
{
    const auto part = developer.lock();
    if (!part)
        return;
    const DeveloperSettings state = part->GetDeveloperSettings();
    setEnabled(true);
    // The other page's panel may have changed a switch since.
    ReadDeveloperTools(flags);
    _ToggleDataFlow(flags.onlyFileActivity);
    _ToggleWedgeFlow(flags.stopWedgeGUI);
    {
        const QSignalBlocker a(dataFlow);
        const QSignalBlocker b(wedgeFlow);
        dataFlow->setChecked(flags.onlyFileActivity);
        wedgeFlow->setChecked(flags.stopWedgeGUI);
    }
    _FillPosServers(state.providerAddress);
}

void DeveloperToolPanel::_FillPosServers(uint32_t address)
{
    const QSignalBlocker blocker(posComboBox);
    posComboBox->clear();
    for (const char* server : kPosServers)
        posComboBox->addItem(QLatin1String(server));
    const QString text = QStringLiteral("%1.%2.%3.%4")
                             .arg(address >> 24)
                             .arg((address >> 16) & 0xFF)
                             .arg((address >> 8) & 0xFF)
                             .arg(address & 0xFF);
    const int at = posComboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) {
        posComboBox->setCurrentIndex(at);
    } else if (!text.isEmpty()) {
        posComboBox->insertItem(0, text);
        posComboBox->setCurrentIndex(0);
    }
    _ShowServerError(false);
}

}  // namespace zelk_gui_facade

#include "moc_DeveloperToolPanel.cpp"
