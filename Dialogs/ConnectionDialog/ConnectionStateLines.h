#pragma once
// What one head of the connection dialog is doing: three indicator lines (control line,
// firmware check, sonar log) and a message, driven by the head's connection statuses; the log
// view with its copy button; and the test for error lines in a head's log. GUI thread only.

#include <QString>
#include <QWidget>

#include <memory>

class ConnectionStatus;
class LinkStateWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zelk_gui_facade {

// True at the first line whose first tab-separated field is exactly "ERROR" or "CRITICAL".
bool LogContainsErrors(const QString& text);

class ConnectionStateLines : public QWidget {
public:
    enum State : int { Idle = 0, Connecting = 1, Connected = 2 };
    static constexpr int kConnectTimeoutMs = 20000;

    // connectTimeoutMs: how long a control line may take to connect before the failure shows.
    explicit ConnectionStateLines(QWidget* parent = nullptr, int connectTimeoutMs = kConnectTimeoutMs);
    ~ConnectionStateLines() override;

    void Update(const std::shared_ptr<ConnectionStatus>& status);
    int GetState() const { return m_state; }
    void ShowRetrievingLog();

    bool IsTiming() const { return m_connectTimer != nullptr; }

private:
    void _StartConnecting();
    void _ShowReconnecting(const QString& errorText);
    void _ShowIncompatibleFirmware(const QString& unit, const QString& expected, const QString& current);
    void _ShowLogErrors();
    void _OnConnectTimeout();
    void _DiscardTimer();

    LinkStateWidget* m_controlState;
    QLabel* m_controlLineLabel;
    LinkStateWidget* m_fwState;
    QLabel* m_fwVersionLabel;
    LinkStateWidget* m_logState;
    QLabel* m_kestroLogLabel;
    QLabel* m_labelConnectionState;

    int m_connectTimeoutMs;
    QTimer* m_connectTimer = nullptr;
    QString m_lastError;
    int m_state = Idle;
};

class LogWidget : public QWidget {
public:
    explicit LogWidget(QWidget* parent = nullptr);
    ~LogWidget() override;

    void SetLog(const QString& text);
    void ShowRetrieving();
    QString GetLog() const;

private:
    void _CopyToClipboard();

    QPlainTextEdit* m_log;
    QPushButton* m_copyLogButton;
};

}  // namespace zelk_gui_facade
