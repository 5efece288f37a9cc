#pragma once
// The service window of a Sidus pan/tilt unit on a serial port: typed commands, jog, stop,
// home, brakes, speeds and absolute positions, a degrees <-> counts calculator, the replies in a
// history with the current angles and the line load, and four automatic modes (angle polling,
// alternating commands, stepping, periodic motion). Closing the window hides it. Settings store
// "rotor_terminal".

#include <QModelIndex>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "services/SettingsStore.h"

class ICommandFormatter;
class QStringListModel;
class QTimer;
class Serial;
class SidusCommandHelper;

struct RotatorTerminalForm;

class RotatorTerminal : public QWidget {
    Q_OBJECT
public:
    explicit RotatorTerminal(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~RotatorTerminal() override;

    // Where the port list comes from (tests: pseudo-terminals are not listed); empty restores
    // the system's list.
    static void SetPortLister(std::function<QStringList()> lister);

signals:
    void SendCmd(QString cmd);
    void ConnectionChanged(bool connected);
    void _NewAngles();
    void PortsReady(QStringList ports);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void _OnSerialErrorMessage(QString msg);
    void _OnParsedValue(QString hint, QVariant value);
    void _AppendSentCommands(QString cmd);
    void _AppendCommandHistory(QString cmd);
    void _OnReloadPorts();
    void _OnPortsReady(QStringList ports);
    void _SendCommand();
    void _restoreCommandFromHistory(QModelIndex index);
    void _ConnectionChanged(bool connected);
    void _OnSerialError();
    void _AutoSamplingCheckBoxChanged(bool checked);
    void _SampleAngles();
    void _AlternatingCmdCheckBoxChanged(int state);
    void _SendNextAlternatingCmd();
    void _SteppingCmdsCheckBoxChanged(int state);
    void _PauseSteppingCheckBoxChanged(int state);
    void _SendNextSteppingCmd();
    void _SendPeriodicCheckBoxChanged(bool checked);
    void _StartPeriodicMotion(bool start);
    void _CheckPositionForPeriodic();
    bool _CheckIfClose(double measured, double limit);
    void _PeriodicSendMotorToPos(double angle);
    void _CalculatePanCmdFromAngle();
    void _CalculatePanAngleFromCmd();
    void _CalculateTiltCmdFromAngle();
    void _CalculateTiltAngleFromCmd();
    void _SetPanAngleDeg(double panAngleDeg);
    void _SetTiltAngleDeg(double tiltAngleDeg);
    void _OnLoadReport(double load, int queueDepth);
    void _OnMoveLeftPreessed();
    void _OnMoveRightPressed();
    void _OnMoveUpPressed();
    void _OnMoveDownPressed();
    void _OnStopPressed();
    void _StopPan();
    void _StopTilt();
    void _Home();
    void _OnPanMotorSpeedChange(int index);
    void _OnTiltMotorSpeedChange(int index);
    void _EnablePanMotorBrake(bool enable);
    void _EnableTiltMotorBrake(bool enable);
    void _DisableAllAuto();
    void _DisengageAutoMotion();

private:
    void LoadSettings();
    void SaveSettings();
    void ConnectSignals();
    void SetUpSerial();
    void SetUpCalculator();
    void SetUpBasicControls();
    void SetUpPolling();
    void SetUpPeriodic();
    void ShowUnitInfo();
    void ReloadPorts(bool waitCursor);
    void SaveComPort();
    SettingsPtr OpenTerminalSettings() const;
    void RunAnglePolling(bool run);
    void RunAlternating(bool run);
    void UpdateStepping();
    void RunStepping(bool run);
    // The window's one sending path: queued on the worker, then SendCmd. The formatters' texts
    // for operations a model lacks are no commands: they go to the history as "Not sent: ".
    void _Queue(const QString& command);
    bool _Overflow() const;
    bool _LinkUp() const;

    std::unique_ptr<RotatorTerminalForm> m_ui;
    std::unique_ptr<Serial> m_serial;
    QStringListModel* m_sentCommands;
    QStringListModel* m_history;
    QTimer* m_pollTimer;
    QTimer* m_alternatingTimer;
    QTimer* m_steppingTimer;
    std::shared_ptr<SidusCommandHelper> m_helper;
    std::unique_ptr<ICommandFormatter> m_formatter;
    double m_tiltAngle = 0.0;
    double m_panAngle = 0.0;
    int m_stepIndex = 0;
    bool m_steppingForward = true;
    bool m_headingToAngle2 = false;
    // Wait cursors set by ReloadPorts and not yet restored.
    int m_waitCursors = 0;

    // Reply rows gathered on the serial thread until the window takes them (_FlushReplies).
    struct ReplyBatch {
        void Add(std::initializer_list<QString> rows);
        std::mutex mutex;
        RotatorTerminal* owner = nullptr;  // cleared by the window's destructor
        std::deque<QString> lines;         // at most the history's length
        bool flushQueued = false;
    };
    void _FlushReplies();
    std::shared_ptr<ReplyBatch> m_replies;
};
