#include "Dialogs/CommandTerminal.h"

#include "ui_CommandTerminal.h"

#include "CustomControls/ToolWindow.h"

#include "Engine/SonarStateManager.h"
#include "machines/SonarDataMachine.h"
#include "model/SystemState.h"

#include <QCloseEvent>
#include <QRegularExpression>
#include <QStringListModel>

namespace {

constexpr int kListLimit = 100;
constexpr uint64_t kMachineStateBit = 0x2000;
constexpr int kReadyMachineState = 3;

}  // namespace

// Carries a snapshot of the system state, taken on the state manager's thread, to the terminal.
// The connection is dropped when the terminal goes, so a late snapshot reaches no one.
class SystemStateRelay : public QObject {
    Q_OBJECT
signals:
    void Snapshot(std::shared_ptr<SystemState> state, uint64_t hint);
};

CommandTerminal::CommandTerminal(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::CommandTerminal), m_sentModel(new QStringListModel(this)),
      m_repliesModel(new QStringListModel(this))
{
    ui->setupUi(this);
    tool_window::AddCloseButton(this, ui->verticalLayout);
    tool_window::Manage(this);
    // The form's small minimum is a floor only: below its layout's minimum the prompt, the button
    // and the lists would be squeezed away.
    setMinimumSize(minimumSize().expandedTo(layout()->totalMinimumSize()));
    ui->sentCommandsListView->setModel(m_sentModel);
    ui->repliesListView->setModel(m_repliesModel);
    connect(ui->sendButton, &QPushButton::clicked, this, &CommandTerminal::_SendCommand);
    connect(ui->commandEdit, &QLineEdit::returnPressed, this, &CommandTerminal::_SendCommand);
    connect(ui->sentCommandsListView, &QListView::doubleClicked, this, &CommandTerminal::_resendCommand);
}

CommandTerminal::~CommandTerminal()
{
    _Unbind();
    delete ui;
}

void CommandTerminal::_Unbind()
{
    m_enabled = false;
    disconnect(m_sentConnection);
    disconnect(m_replyConnection);
    disconnect(m_stateConnection);
    m_machine.reset();
}

void CommandTerminal::SetMachine(const std::shared_ptr<DataMachine>& machine)
{
    _Unbind();
    const std::shared_ptr<SonarDataMachine> sonar = std::dynamic_pointer_cast<SonarDataMachine>(machine);
    m_machine = sonar;
    if (!sonar)
        return;
    m_sentConnection = connect(sonar.get(), &SonarDataMachine::SendingCommand, this, &CommandTerminal::onCmdSent,
                               Qt::QueuedConnection);
    m_replyConnection = connect(sonar.get(), &SonarDataMachine::ReceivingCommandReply, this,
                                &CommandTerminal::onCmdReceived, Qt::QueuedConnection);
    SonarStateManager* manager = sonar->GetSonarStateManager();
    if (!manager)
        return;
    m_stateConnection = connect(manager, &StateManager::SystemStateChanged, this,
                                &CommandTerminal::_OnSystemStateChanged, Qt::QueuedConnection);
    // The held state belongs to the manager's thread: the snapshot is taken there and comes back
    // queued, after any change announced before it. The call dies with the manager, and the relay
    // with the call, on that thread.
    auto relay = std::make_shared<SystemStateRelay>();
    connect(relay.get(), &SystemStateRelay::Snapshot, this, &CommandTerminal::_OnSystemStateChanged,
            Qt::QueuedConnection);
    relay->moveToThread(manager->thread());
    QMetaObject::invokeMethod(manager, [relay, manager] {
        emit relay->Snapshot(manager->SnapshotSystemState(), StateManager::kAllChanged);
    }, Qt::QueuedConnection);
}

void CommandTerminal::_SendCommand()
{
    const QString text = ui->commandEdit->text();
    if (text.contains(QLatin1String("Switch_Ui"))) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        if (text.split(blanks, Qt::KeepEmptyParts).size() > 1)
            return;
    }
    const std::shared_ptr<SonarDataMachine> machine = m_machine.lock();
    if (!m_enabled || !machine)
        return;
    machine->SendCommand(text);
}

void CommandTerminal::_resendCommand(const QModelIndex& index)
{
    if (index.isValid())
        ui->commandEdit->setText(index.data(Qt::DisplayRole).toString());
}

void CommandTerminal::onCmdSent(QString command)
{
    _AddLine(m_sentModel, command);
    ui->sentCommandsListView->scrollToBottom();
}

void CommandTerminal::onCmdReceived(QString reply)
{
    _AddLine(m_repliesModel, reply);
    ui->repliesListView->scrollToBottom();
}

void CommandTerminal::_AddLine(QStringListModel* model, const QString& text)
{
    QString line = text;
    const int lineFeed = line.indexOf(QLatin1Char('\n'));
    if (lineFeed >= 0)
        line.truncate(lineFeed);
    const int carriageReturn = line.indexOf(QLatin1Char('\r'));
    if (carriageReturn >= 0)
        line.truncate(carriageReturn);
    if (line.isEmpty())
        return;
    const int row = model->rowCount();
    model->insertRows(row, 1);
    model->setData(model->index(row), line);
    if (model->rowCount() > kListLimit)
        model->removeRows(0, model->rowCount() - kListLimit);
}

void CommandTerminal::_OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint)
{
    if (!state || !(hint & kMachineStateBit))
        return;
    if (m_machine.expired())
        return;
    m_enabled = state->GetMachineState() == kReadyMachineState;
}

void CommandTerminal::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

#include "CommandTerminal.moc"

#include "moc_CommandTerminal.cpp"
