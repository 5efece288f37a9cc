#include "Dialogs/OperationProgressWidget.h"

#include "ui_OperationProgressWidget.h"

#include "navigation/DeviceOperation.h"
#include "services/static/Branding.h"

#include <QAbstractTransition>
#include <QFinalState>
#include <QIcon>
#include <QState>
#include <QStateMachine>
#include <QTimer>

OperationProgressWidget::OperationProgressWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::OperationProgressWidget), m_finishTimer(new QTimer(this))
{
    ui->setupUi(this);
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    ui->stackedWidget->setCurrentWidget(ui->pendingStatePage);
    m_finishTimer->setSingleShot(true);
    connect(m_finishTimer, &QTimer::timeout, this, &OperationProgressWidget::Finished);
    connect(ui->okButton, &QPushButton::clicked, this, &OperationProgressWidget::Finished);
}

OperationProgressWidget::~OperationProgressWidget()
{
    // The operation's thread may be signalling right now: cut its roads here first, so that
    // nothing is posted to a widget that is being taken apart.
    if (m_operation)
        disconnect(m_operation, nullptr, this, nullptr);
    _DropStateMachine();
    delete ui;
}

void OperationProgressWidget::SetOperation(DeviceOperationProgress* operation)
{
    // The operation's thread may be signalling right now: cut its roads here first, so that
    // nothing is posted to a widget that is being taken apart.
    if (m_operation)
        disconnect(m_operation, nullptr, this, nullptr);
    _DropStateMachine();
    m_operation = operation;
    if (!operation)
        return;
    const QString name = operation->GetName();
    setWindowTitle(name);
    ui->operationPendingLabel->setText(name + QLatin1Char(' ') + tr("pending"));
    ui->operationInProgressLabel->setText(name + QLatin1Char(' ') + tr("in progress"));
    ui->operationCompletedLabel->setText(name + QLatin1Char(' ') + tr("completed"));
    ui->operationFailedLabel->setText(name + QLatin1Char(' ') + tr("failed"));
    // The widget as receiver: queued to the GUI thread, dropped when the widget goes.
    connect(operation, &DeviceOperationProgress::ProgressChanged, this, &OperationProgressWidget::_ShowProgress,
            Qt::QueuedConnection);
    connect(operation, &DeviceOperationProgress::Failed, this, &OperationProgressWidget::_ShowError,
            Qt::QueuedConnection);
    _BuildStateMachine();
}

void OperationProgressWidget::SetFinishDelay(int milliseconds) { m_finishDelay = milliseconds; }

void OperationProgressWidget::_BuildStateMachine()
{
    DeviceOperationProgress* operation = m_operation.data();
    m_stateMachine = new QStateMachine;
    auto* pending = new QState(m_stateMachine);
    auto* inProgress = new QState(m_stateMachine);
    auto* completed = new QFinalState(m_stateMachine);
    auto* failed = new QFinalState(m_stateMachine);

    pending->addTransition(operation, &DeviceOperationProgress::ProgressChanged, inProgress);
    pending->addTransition(operation, &DeviceOperationProgress::Completed, completed);
    inProgress->addTransition(operation, &DeviceOperationProgress::Completed, completed);
    pending->addTransition(operation, &DeviceOperationProgress::Failed, failed);
    inProgress->addTransition(operation, &DeviceOperationProgress::Failed, failed);

    // The states emit on the operation's thread; the page changes run queued here.
    auto showOnEntry = [this](QAbstractState* state, QWidget* page, bool finish) {
        m_pageConnections.push_back(connect(state, &QAbstractState::entered, this, [this, page, finish] {
            ui->stackedWidget->setCurrentWidget(page);
            if (finish)
                m_finishTimer->start(m_finishDelay);
        }, Qt::QueuedConnection));
    };
    showOnEntry(pending, ui->pendingStatePage, false);
    showOnEntry(inProgress, ui->processingStatePage, false);
    showOnEntry(completed, ui->completedStatePage, true);
    showOnEntry(failed, ui->failedStatePage, false);

    m_stateMachine->setInitialState(pending);
    // An operation deleted before the machine's start has run on its thread would leave the
    // start registering transitions from a deleted sender: they go with the operation. Its
    // destruction runs on that thread, as the machine does.
    QStateMachine* machine = m_stateMachine;
    connect(operation, &QObject::destroyed, machine, [machine] {
        for (QAbstractState* state : machine->findChildren<QAbstractState*>())
            if (auto* s = qobject_cast<QState*>(state))
                for (QAbstractTransition* transition : s->transitions()) {
                    s->removeTransition(transition);
                    delete transition;
                }
    }, Qt::DirectConnection);
    m_stateMachine->moveToThread(operation->thread());
    // start() posts its work to the machine's thread.
    m_stateMachine->start();
}

void OperationProgressWidget::_DropStateMachine()
{
    if (!m_stateMachine)
        return;
    for (const QMetaObject::Connection& connection : m_pageConnections)
        disconnect(connection);
    m_pageConnections.clear();
    // Destroyed on its own thread, never while that thread runs one of its transitions.
    m_stateMachine->deleteLater();
    m_stateMachine = nullptr;
}

void OperationProgressWidget::_ShowProgress(float progress)
{
    ui->progressBar->setValue(static_cast<int>(progress * 100.0f));
}

void OperationProgressWidget::_ShowError(QString longMessage, QString shortMessage, QString help, QString details)
{
    QString text = shortMessage.isEmpty() ? longMessage : shortMessage;
    if (!help.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += help;
    }
    if (!details.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("Details:\n") + details;
    }
    ui->errorMessageLabel->setText(text);
}

#include "moc_OperationProgressWidget.cpp"
