#include "Dialogs/ConnectionDialog/ConnectionStateLines.h"

#include "Dialogs/ConnectionDialog/LinkStateWidget.h"
#include "Engine/ConnectionStatus.h"
#include "services/static/Branding.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace zelk_gui_facade {

namespace {

const char kLogErrorsMarker[] = "The Sonar Log contains errors";

QString StateLinesTr(const char* text) { return QApplication::translate("ConnectionStateLines", text); }

LinkStateWidget* MakeIndicator(QWidget* parent, const char* name, const char* style)
{
    auto* indicator = new LinkStateWidget(parent);
    indicator->setObjectName(QString::fromLatin1(name));
    indicator->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum));
    indicator->setMinimumSize(16, 16);
    indicator->setMaximumSize(18, 18);
    indicator->setStyleSheet(QString::fromLatin1(style));
    return indicator;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const char* style, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred));
    label->setFont(font);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setTextFormat(Qt::PlainText);
    label->setText(StateLinesTr(text));
    return label;
}

QHBoxLayout* MakeLine(const char* name, int left, int top, int right, int bottom)
{
    auto* line = new QHBoxLayout;
    line->setObjectName(QString::fromLatin1(name));
    line->setContentsMargins(left, top, right, bottom);
    return line;
}

}  // namespace

bool LogContainsErrors(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString first = line.section(QLatin1Char('\t'), 0, 0);
        if (first == QLatin1String("ERROR") || first == QLatin1String("CRITICAL")) return true;
    }
    return false;
}

// ---- ConnectionStateLines

ConnectionStateLines::ConnectionStateLines(QWidget* parent, int connectTimeoutMs)
    : QWidget(parent), m_connectTimeoutMs(connectTimeoutMs)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("ConnectionStateLines"));
    setWindowTitle(StateLinesTr("Form"));
    resize(405, 175);
    QFont font(QStringLiteral("Segoe UI"), 11);

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto* controlLine = MakeLine("controlStateLineLayout", 2, 9, 2, 2);
    m_controlState = MakeIndicator(this, "controlState", ".QWidget{background-color: rgba(0, 255, 127, 75%);}");
    m_controlLineLabel = MakeLabel(this, "controlLineLabel", "Control Line Connection", " .QLabel{color:white;} ", font);
    controlLine->addWidget(m_controlState);
    controlLine->addWidget(m_controlLineLabel);
    verticalLayout->addLayout(controlLine);

    auto* fwLine = MakeLine("fwVersionLineLayout", 2, 2, 2, 2);
    m_fwState = MakeIndicator(this, "fwState", ".QWidget{background-color: rgba(255, 127, 127, 75%);}");
    m_fwVersionLabel = MakeLabel(this, "fwVersionLabel", "Firmware Version", " .QLabel{color:white;} ", font);
    fwLine->addWidget(m_fwState);
    fwLine->addWidget(m_fwVersionLabel);
    verticalLayout->addLayout(fwLine);

    auto* logLine = MakeLine("kestroLogLineLayout", 2, 2, 2, 12);
    m_logState = MakeIndicator(this, "logState", ".QWidget{background-color: rgba(255, 255, 127, 75%);}");
    m_kestroLogLabel = MakeLabel(this, "kestroLogLabel", "Sonar Log", " .QLabel{color:white} ", font);
    logLine->addWidget(m_logState);
    logLine->addWidget(m_kestroLogLabel);
    verticalLayout->addLayout(logLine);

    m_labelConnectionState =
        MakeLabel(this, "labelConnectionState", "* Connecting to Sonar\n      ", " .QLabel{color:white;} ", font);
    m_labelConnectionState->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
    m_labelConnectionState->setMinimumSize(0, 0);
    m_labelConnectionState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelConnectionState->setMargin(5);
    verticalLayout->addWidget(m_labelConnectionState);
}

ConnectionStateLines::~ConnectionStateLines() = default;

void ConnectionStateLines::Update(const std::shared_ptr<ConnectionStatus>& status)
{
    if (!status) return;
    const SocketState& control = status->control;
    const bool controlConnected = control.state == SocketState::Connected && control.event == SocketState::Connected;
    if (controlConnected) {
        m_lastError.clear();
        _DiscardTimer();
        m_state = Connected;
        m_controlLineLabel->setText(StateLinesTr("Connected to the Control Line"));
        m_controlState->SetOk();
        m_labelConnectionState->setText(StateLinesTr("Connected to the Sonar"));
        if (status->dspFirmware && status->fpgaFirmware) {
            if (status->FirmwareCompatible())
                m_fwState->SetOk();
            else if (!status->dspFirmware->Passes())
                _ShowIncompatibleFirmware(QStringLiteral("DSP"), status->dspFirmware->expected,
                                          status->dspFirmware->actual);
            else
                _ShowIncompatibleFirmware(QStringLiteral("FPGA"), status->fpgaFirmware->expected,
                                          status->fpgaFirmware->actual);
        }
    } else if (m_state == Idle) {
        m_controlLineLabel->setText(StateLinesTr("Connecting to the Control Line"));
        m_labelConnectionState->setText(StateLinesTr("Connecting to the Sonar"));
        _StartConnecting();
        if (control.event == SocketState::SocketError) return;
    } else if (control.event == SocketState::SocketError) {
        if (m_state == Connected) _ShowReconnecting(control.errorText);
        return;
    }

    const SonarLogReport* log = status->sonarLog.get();
    if (!log) return;
    if (log->failed) {
        if (m_state != Connected) {
            m_logState->SetError();
            m_kestroLogLabel->setText(StateLinesTr("Error retrieving the Sonar Log"));
            m_labelConnectionState->setText(
                StateLinesTr("Unable to connect to the Sonar:\n%1\n\nThe user is advised to power cycle the Sonar.")
                    .arg(log->text));
        }
    } else if (LogContainsErrors(log->text)) {
        _ShowLogErrors();
    } else {
        m_logState->SetOk();
        m_kestroLogLabel->setText(StateLinesTr("Sonar Log"));
    }
}

void ConnectionStateLines::ShowRetrievingLog()
{
    m_kestroLogLabel->setText(StateLinesTr("Retrieving Sonar Log"));
    m_logState->SetBusy();
}

void ConnectionStateLines::_StartConnecting()
{
    m_state = Connecting;
    m_controlState->SetBusy();
    m_logState->SetIdle();
    m_kestroLogLabel->setText(StateLinesTr("Sonar Log"));
    _DiscardTimer();
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(m_connectTimeoutMs);
    connect(m_connectTimer, &QTimer::timeout, this, [this] { _OnConnectTimeout(); });
    m_connectTimer->start();
}

void ConnectionStateLines::_ShowReconnecting(const QString& errorText)
{
    m_fwVersionLabel->setText(StateLinesTr("Firmware Version"));
    m_fwState->SetIdle();
    m_kestroLogLabel->setText(StateLinesTr("Sonar Log"));
    m_logState->SetIdle();
    m_controlLineLabel->setText(StateLinesTr("Reconnecting to the Control Line"));
    m_lastError = errorText;
    m_labelConnectionState->setText(
        StateLinesTr("Lost connection to the Control Line:\n\t%1\n\nReconnecting to the Sonar").arg(m_lastError));
    _StartConnecting();
}

void ConnectionStateLines::_ShowIncompatibleFirmware(const QString& unit, const QString& expected,
                                                     const QString& current)
{
    m_fwVersionLabel->setText(StateLinesTr("Firmware Incompatible"));
    m_fwState->SetError();
    m_labelConnectionState->setText(
        StateLinesTr("Invalid %1 firmware version detected:\n* Expecting firmware version %2.\n* Current firmware "
                     "version is %3\n\nConnecting to this sonar can result in unexpected\nbehaviour or even "
                     "crashes.\nThe user is advised to perform an update.")
            .arg(unit, expected, current));
}

void ConnectionStateLines::_ShowLogErrors()
{
    QString message = m_labelConnectionState->text();
    if (!message.isEmpty()) {
        if (message.contains(QLatin1String(kLogErrorsMarker), Qt::CaseSensitive)) return;
        message += QStringLiteral("\n\n");
    }
    message += StateLinesTr("The Sonar Log contains errors.\nProceed to the Sonar Log tab to examine them.\nThe user "
                            "is advised to power cycle the Sonar\nand send the log to ") +
               Branding::GetSupportEmail() + StateLinesTr("\nif the error persists.");
    m_labelConnectionState->setText(message);
    m_kestroLogLabel->setText(StateLinesTr("Error(s) in Sonar Log"));
    m_logState->SetError();
}

void ConnectionStateLines::_OnConnectTimeout()
{
    if (!m_lastError.isEmpty())
        m_labelConnectionState->setText(StateLinesTr("Lost connection to the Control Line:\n\t%1\n\nError connecting "
                                                     "to the Sonar.\n\nThe user is advised to power cycle the Sonar.")
                                            .arg(m_lastError));
    else
        m_labelConnectionState->setText(
            StateLinesTr("Error connecting to the Sonar.\n\nThe user is advised to power cycle the Sonar."));
    m_lastError.clear();
    m_controlState->SetBusyFail();
    _DiscardTimer();
}

void ConnectionStateLines::_DiscardTimer()
{
    if (!m_connectTimer) return;
    m_connectTimer->stop();
    // The timer may be the sender of the running slot: delete it once its emission is done.
    m_connectTimer->deleteLater();
    m_connectTimer = nullptr;
}

// ---- LogWidget

LogWidget::LogWidget(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("LogWidget"));
    setWindowTitle(QApplication::translate("LogWidget", "Form"));
    resize(413, 250);
    QFont font(QStringLiteral("Segoe UI"), 9);

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout"));
    outer->addLayout(inner);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setMinimumSize(393, 140);
    m_log->setFont(font);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long lines wrap at the view's width: every line reads whole without a sideways scroll.
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setReadOnly(true);
    m_log->setBackgroundVisible(true);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_log->setPlainText(QApplication::translate("LogWidget", "Empty"));
    inner->addWidget(m_log);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("buttonsLayout"));
    m_copyLogButton = new QPushButton(this);
    m_copyLogButton->setObjectName(QStringLiteral("copyLogButton"));
    m_copyLogButton->setMinimumSize(62, 27);
    m_copyLogButton->setFont(font);
    m_copyLogButton->setText(QApplication::translate("LogWidget", "Copy to Clipboard"));
    buttons->addWidget(m_copyLogButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    inner->addLayout(buttons);

    connect(m_copyLogButton, &QPushButton::clicked, this, [this] { _CopyToClipboard(); });
}

LogWidget::~LogWidget() = default;

void LogWidget::SetLog(const QString& text) { m_log->setPlainText(text); }

void LogWidget::ShowRetrieving() { m_log->setPlainText(QApplication::translate("LogWidget", "Retrieving Log...")); }

QString LogWidget::GetLog() const { return m_log->toPlainText(); }

void LogWidget::_CopyToClipboard() { QApplication::clipboard()->setText(m_log->toPlainText(), QClipboard::Clipboard); }

}  // namespace zelk_gui_facade
