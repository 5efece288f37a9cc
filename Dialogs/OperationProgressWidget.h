#pragma once
// The course of one device operation as four pages (pending, in progress, completed, failed),
// driven by a state machine that runs on the operation's thread. The pages, the progress bar and
// the error text change on the GUI thread.

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class DeviceOperationProgress;
class QStateMachine;
class QTimer;

namespace Ui {
class OperationProgressWidget;
}

class OperationProgressWidget : public QWidget {
    Q_OBJECT
public:
    explicit OperationProgressWidget(QWidget* parent = nullptr);
    ~OperationProgressWidget() override;

    // Binds the widget to the operation (not owned) and starts the state machine.
    void SetOperation(DeviceOperationProgress* operation);
    // Milliseconds between the completed page and Finished (2000 until set).
    void SetFinishDelay(int milliseconds);

signals:
    // The user may leave the widget.
    void Finished();

private slots:
    void _ShowProgress(float progress);
    void _ShowError(QString longMessage, QString shortMessage, QString help, QString details);

private:
    void _BuildStateMachine();
    void _DropStateMachine();

    Ui::OperationProgressWidget* ui;
    // Lives on the operation's thread, without parent; deleted there.
    QStateMachine* m_stateMachine = nullptr;
    std::vector<QMetaObject::Connection> m_pageConnections;  // its states to the pages
    QPointer<DeviceOperationProgress> m_operation;
    QTimer* m_finishTimer;
    int m_finishDelay = 2000;
};
