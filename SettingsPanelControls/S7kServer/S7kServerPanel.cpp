#include "SettingsPanelControls/S7kServer/S7kServerPanel.h"

#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"
#include "ui_S7kServerPanel.h"

#include "facade/api/BathyRecords.h"
#include "facade/api/IBathy.h"
#include "facade/api/IVeduruSignals.h"

#include <QIntValidator>
#include <QSignalBlocker>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& S7kServerPanelLog() { return log4cpp::Category::getInstance("S7kServerPanel"); }

// The server state word of the 7k settings: 0 stopped, 1 listening, 2 failed to listen.
constexpr int serverStateWord = 5;
constexpr int32_t serverListening = 1;

// Whole numbers 0 to 65535. QIntValidator lets a number above the top through as intermediate
// text when it has no more digits than the top (99999); here such a text is refused.
class PortValidator : public QIntValidator {
public:
    explicit PortValidator(QObject* parent) : QIntValidator(0, 65535, parent) {}
    State validate(QString& input, int& pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        bool ok = false;
        const qlonglong value = input.toLongLong(&ok);
        if (state == Intermediate && ok && value > top())
            return Invalid;
        return state;
    }
};

}  // namespace

S7kServerPanel::S7kServerPanel(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::S7kServerPanel>())
{
    m_ui->setupUi(this);
    m_ui->SetPortLineEdit->setValidator(new PortValidator(m_ui->SetPortLineEdit));
    m_ui->SetPortLineEdit->insert(QStringLiteral("7000"));
    m_ui->SetPortLineEdit->setModified(false);

    connect(m_ui->StartServerButton, &QPushButton::clicked, this, &S7kServerPanel::_OnStartServerButtonClicked);
    connect(m_ui->OpenMessageWindowButton, &QPushButton::clicked, this,
            &S7kServerPanel::_OnToggleMessageWindowButtonClicked);
    connect(m_ui->SetPortLineEdit, &QLineEdit::editingFinished, this, &S7kServerPanel::_OnPortChanged);
    connect(m_ui->AutoStartCheckBox, &QCheckBox::stateChanged, this, &S7kServerPanel::_OnAutoStartChanged);
    connect(m_ui->ForcePushCheckBox, &QCheckBox::stateChanged, this, &S7kServerPanel::_OnForcePushChanged);
    connect(m_ui->exportS7kCheckBox, &QCheckBox::stateChanged, this, &S7kServerPanel::_OnExportChanged);
}

S7kServerPanel::~S7kServerPanel() = default;

void S7kServerPanel::SetVeduru(const std::shared_ptr<IBathy>& veduru)
{
    for (const auto& c : m_facadeConnections)
        disconnect(c);
    m_facadeConnections.clear();
    m_veduru = veduru;
    if (!veduru)
        return;
    auto* emitter = dynamic_cast<IVeduruSignals*>(veduru.get());
    if (!emitter) {
        S7kServerPanelLog().error("SetVeduru: the facade has no change signals; the panel will not follow it");
        return;
    }
    m_facadeConnections.push_back(
        connect(emitter, &IVeduruSignals::BathyChanged, this, &S7kServerPanel::_OnBathyChanged));
    // The message signal belongs to the bathymetric facades themselves, not to an interface.
    const QMetaObject::Connection lines =
        connect(emitter, SIGNAL(S7kMessage(QString)), this, SIGNAL(WriteToMessageWindow(QString)));
    if (lines)
        m_facadeConnections.push_back(lines);
    else
        S7kServerPanelLog().error("SetVeduru: the facade has no S7kMessage signal; no message lines will be shown");
    // Show what the facade holds now, not the form's placeholders until its next change.
    _OnBathyChanged(BathyHint(BathyHint::S7kChanged | BathyHint::AllChanged));
}

void S7kServerPanel::AddWidget(QWidget* widget)
{
    if (!widget)
        return;
    m_ui->gridLayout->addWidget(widget, m_ui->gridLayout->rowCount(), 0, 1, 2);
}

std::shared_ptr<IBathy> S7kServerPanel::_Facade() const { return m_veduru.lock(); }

void S7kServerPanel::_OnBathyChanged(BathyHint hint)
{
    if (!_Facade())
        return;
    if (hint.Has(BathyHint::S7kChanged))
        _ShowS7kSettings();
    if (hint.Has(BathyHint::AllChanged))
        _ShowExportAvailability();
}

void S7kServerPanel::_ShowS7kSettings()
{
    const std::shared_ptr<IBathy> facade = _Facade();
    if (!facade)
        return;
    const S7kSettings s7k = facade->GetS7kInfo().settings;
    const bool listening = s7k.values[serverStateWord] == serverListening;
    m_ui->StartServerButton->setText(listening ? QStringLiteral("Stop Server") : QStringLiteral("Start Server"));
    m_ui->SetPortLineEdit->setEnabled(!listening);
    m_ui->ServerStatusLabel->setText(listening ? QStringLiteral("Server Started") : QStringLiteral("Server Stopped"));
    m_serverRunning = listening;
    {
        const QSignalBlocker block(m_ui->AutoStartCheckBox);
        m_ui->AutoStartCheckBox->setChecked(s7k.auto_start);
    }
    {
        const QSignalBlocker block(m_ui->ForcePushCheckBox);
        m_ui->ForcePushCheckBox->setChecked(s7k.force_push);
    }
    {
        const QSignalBlocker block(m_ui->SetPortLineEdit);
        m_ui->SetPortLineEdit->setText(QString::number(s7k.port));  // clears the modified flag
    }
    {
        const QSignalBlocker block(m_ui->exportS7kCheckBox);
        m_ui->exportS7kCheckBox->setChecked(s7k.real_time_export);
    }
}

void S7kServerPanel::_ShowExportAvailability()
{
    const std::shared_ptr<IBathy> facade = _Facade();
    if (!facade)
        return;
    // While a recording runs its 7k file is already decided: the switch would take effect only
    // at the next recording, so it is locked until then.
    const bool locked = facade->GetBathyState().recording;
    const QSignalBlocker blockLabel(m_ui->exportS7kLabel);
    const QSignalBlocker blockBox(m_ui->exportS7kCheckBox);
    m_ui->exportS7kLabel->setEnabled(!locked);
    m_ui->exportS7kCheckBox->setEnabled(!locked);
}

void S7kServerPanel::_OnToggleMessageWindowButtonClicked()
{
    if (m_messageWindow) {
        _CloseMessageWindow();
        return;
    }
    m_messageWindow = new S7kServerMessageWindow(this, Qt::Dialog);
    connect(m_messageWindow.data(), &S7kServerMessageWindow::IsClosing, this, &S7kServerPanel::_CloseMessageWindow);
    connect(this, &S7kServerPanel::WriteToMessageWindow, m_messageWindow.data(),
            &S7kServerMessageWindow::WriteToMessageWindow);
}

void S7kServerPanel::_CloseMessageWindow()
{
    if (!m_messageWindow)
        return;
    m_messageWindow->disconnect(this);
    disconnect(this, &S7kServerPanel::WriteToMessageWindow, m_messageWindow.data(), nullptr);
    m_messageWindow->deleteLater();
    m_messageWindow = nullptr;
}

void S7kServerPanel::_OnPortChanged()
{
    QLineEdit* edit = m_ui->SetPortLineEdit;
    // Only what the user typed since the field last showed a value, and only once.
    if (!edit->isModified())
        return;
    edit->setModified(false);
    bool ok = false;
    const uint port = edit->text().toUInt(&ok, 10);
    if (!ok || port > 65535)
        return;
    if (const std::shared_ptr<IBathy> facade = _Facade())
        facade->S7kServerSetPort(uint16_t(port));
}

void S7kServerPanel::_OnAutoStartChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    if (const std::shared_ptr<IBathy> facade = _Facade())
        facade->S7kServerSetAutoStart(state == Qt::Checked);
}

void S7kServerPanel::_OnForcePushChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    if (const std::shared_ptr<IBathy> facade = _Facade())
        facade->S7kServerSetForcePush(state == Qt::Checked);
}

void S7kServerPanel::_OnStartServerButtonClicked()
{
    if (const std::shared_ptr<IBathy> facade = _Facade())
        facade->S7kServerOn(!m_serverRunning);
}

void S7kServerPanel::_OnExportChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    if (const std::shared_ptr<IBathy> facade = _Facade())
        facade->SetS7kRealTimeExport(state == Qt::Checked);
}

}  // namespace zelk_gui_facade

#include "moc_S7kServerPanel.cpp"
