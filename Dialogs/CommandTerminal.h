#pragma once
// A terminal for engineers: raw text commands for the head, sent through the bound live data
// machine, and two running lists of the commands the machine sends and of the replies it gets.
// Closing the window only hides it. GUI thread only; the machine's signals arrive queued.

#include <QMetaObject>
#include <QWidget>

#include <cstdint>
#include <memory>

class DataMachine;
class QCloseEvent;
class QModelIndex;
class QStringListModel;
class SonarDataMachine;
class SystemState;

namespace Ui {
class CommandTerminal;
}

class CommandTerminal : public QWidget {
    Q_OBJECT
public:
    explicit CommandTerminal(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Dialog);
    ~CommandTerminal() override;

    // Binds the terminal to a live data machine (any other kind, or none, unbinds it).
    void SetMachine(const std::shared_ptr<DataMachine>& machine);

public slots:
    void onCmdSent(QString command);
    void onCmdReceived(QString reply);

private slots:
    void _SendCommand();
    void _resendCommand(const QModelIndex& index);
    void _OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _Unbind();
    void _AddLine(QStringListModel* model, const QString& text);

    Ui::CommandTerminal* ui;
    QStringListModel* m_sentModel;
    QStringListModel* m_repliesModel;
    std::weak_ptr<SonarDataMachine> m_machine;
    QMetaObject::Connection m_sentConnection;
    QMetaObject::Connection m_replyConnection;
    QMetaObject::Connection m_stateConnection;
    bool m_enabled = false;
};
