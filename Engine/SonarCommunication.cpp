/*
 * Turns calls into text commands for a head, reads the replies back into the caller's variables
 * and retries the connection after a loss. As a rule a getter sends the bare command word and a
 * setter the word with values, and both end in _ParseValueN, which checks the model's limits
 * before an output changes. The link's status arrives in _OnConnectionStatusChanged, which moves
 * m_connectionState on, starts or stops the retry timer and passes the status to listeners with a
 * message. ConnectToHost works only from Idle, and nothing here returns to Idle, so
 * DisconnectFromHost is final.
 */
#include "Engine/SonarCommunication.h"

#include "Engine/SonarDataParser.h"
#include "Engine/SonarStateManager.h"
#include "model/TimeSources.h"

#include <QHostInfo>
#include <QRegularExpression>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

namespace {
log4cpp::Category& s_sonarCommunicationLog = log4cpp::Category::getInstance("SonarCommunication");

// The text is passed as an argument to "%s", so a percent sign in a head's reply is not read as a
// format. It is converted only when the priority is enabled.
void Log(log4cpp::Priority::Value priority, const QString& text) {
    if (s_sonarCommunicationLog.isPriorityEnabled(priority)) s_sonarCommunicationLog.log(priority, "%s", text.toStdString().c_str());
}

// Reply value to output type: integers by truncation toward zero, float by rounding, bool as
// "not zero". A value the type cannot hold (not finite, out of its range) is refused.
bool Assign(int& out, double v) {
    // The bounds lie one beyond the type's range because the cast truncates: 2147483647.9 still
    // gives 2147483647, while 2147483648.0 is refused. The test must come before the cast, since
    // converting a double that does not fit is undefined behaviour.
    if (!std::isfinite(v) || v >= double(std::numeric_limits<int>::max()) + 1.0 ||
        v <= double(std::numeric_limits<int>::min()) - 1.0)
        return false;
    out = int(v);
    return true;
}
bool Assign(unsigned& out, double v) {
    // Truncation toward zero lets -0.5 through as 0, while -1.0 is refused.
    if (!std::isfinite(v) || v <= -1.0 || v >= double(std::numeric_limits<unsigned>::max()) + 1.0) return false;
    out = unsigned(v);
    return true;
}
bool Assign(float& out, double v) {
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    out = float(v);
    return true;
}
bool Assign(double& out, double v) {
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}
bool Assign(bool& out, double v) {
    // NaN compares unequal to zero and would otherwise become true.
    if (!std::isfinite(v)) return false;
    out = v != 0.0;
    return true;
}

// All given values or none: the outputs change only when every value fits its output.
template <typename... T, size_t... I>
bool AssignGiven(const QList<double>& values, std::index_sequence<I...>, T&... outs) {
    // The staged copies start from the outputs' present values, so an output for which the reply
    // has no value is written back unchanged.
    std::tuple<T...> staged(outs...);
    // The fold below tries the values from left to right, and one failure keeps ok false to the
    // end. With the values 5 and 1e12 for two ints, the 5 fits but the second does not, so neither
    // output changes.
    bool ok = true;
    ((ok = (int(I) < values.size() ? Assign(std::get<I>(staged), values[int(I)]) : true) && ok), ...);
    if (!ok) return false;
    ((outs = std::get<I>(staged)), ...);
    return true;
}

// Stores the values of a reply to the word. Heads answer some words in a shorter or longer form
// than they are sent in (one total gain for four gain values, the two- or four-value range by
// gate mode): the values the reply carries fill the outputs in order, outputs beyond them keep
// what they held and values beyond the outputs are not used. A reply without a value is incorrect.
template <typename... T>
bool TakeValues(const SonarCommunication::CommandReply& parsed, const QString& word, T&... outs) {
    // The word must match exactly, so a reply that belongs to another command changes nothing. One
    // non-finite number refuses the whole reply, even when it stands beyond the last output.
    if (parsed.word != word || parsed.values.isEmpty() || !parsed.finite) return false;
    return AssignGiven(parsed.values, std::make_index_sequence<sizeof...(T)>(), outs...);
}

// The result is false on every path, so the call can stand after || as the failure branch of the
// parsers and log on the way.
bool IncorrectReply(const char* operation, const QString& reply) {
    // A command held back (a reply is owed) is told by the link and by the command's caller; a
    // time-out the link has told already is no incorrect reply.
    if (reply.toLatin1() == Communicator::kNotSent) return false;
    if (reply == QLatin1String("[Timeout]")) {
        Log(log4cpp::Priority::INFO, QString::fromLatin1(operation) + QStringLiteral(" - no reply within the wait"));
        return false;
    }
    Log(log4cpp::Priority::ERROR,
        QString::fromLatin1(operation) + QStringLiteral(" - Incorrect reply: ") + reply + QStringLiteral("\n"));
    return false;
}

// The capture runs to the end of its line; the code that uses it trims the rest.
const QRegularExpression kDspVersion(QStringLiteral("DSP Version: (?<fw>.*)$"), QRegularExpression::MultilineOption);
const QRegularExpression kFpgaVersion(QStringLiteral("FPGA Version: (?<fw>.*)$"),
                                      QRegularExpression::MultilineOption);
// The line may hold nothing besides the label, an optional # and a part number of 1 to 32
// characters that begins with a digit: "Partno: #12-A" gives "12-A".
const QRegularExpression kWelcomePartNumber(QStringLiteral("^\\s*Partno:\\s*#?(?<part>[0-9][0-9A-Za-z-]{0,31})\\s*$"),
                                            QRegularExpression::MultilineOption);
// A serial may begin with a letter, but unlike the part number it takes no hyphen.
const QRegularExpression kWelcomeSerial(QStringLiteral("^\\s*Serial number:\\s*#?(?<serial>[0-9A-Za-z]{1,32})\\s*$"),
                                        QRegularExpression::MultilineOption);
// Dots, colons, underscores and hyphens pass, so IPv4 and IPv6 addresses match as well as names;
// an empty text or one with a space inside does not.
const QRegularExpression kHostText(QStringLiteral("^[A-Za-z0-9._:\\-]+$"));
}  // namespace

SonarCommunication::SonarCommunication(QObject* parent, QObject* dataReceiver)
    : SonarCommunication(parent, dataReceiver, Timing()) {}

// The two connections made here last as long as the communicator and are not part of m_wiring, so
// DisconnectFromHost leaves them in place.
SonarCommunication::SonarCommunication(QObject* parent, QObject* dataReceiver, const Timing& timing)
    : QObject(parent), m_communicator(new Communicator(timing.link)), m_dataParser(dataReceiver), m_timing(timing) {
    _BuildCommandTable();
    connect(m_communicator.get(), &Communicator::AsyncResult, this,
            [this](const QByteArray& data) { emit AsyncResult(QString::fromLocal8Bit(data)); });
    // A late reply is first announced as an ordinary pair of command and reply, so listeners that
    // follow only those two signals see it too, and then as late.
    connect(m_communicator.get(), &Communicator::LateReply, this, [this](const QString& command, const QByteArray& reply) {
        const QString text = QString::fromLocal8Bit(reply);
        emit SendingCommand(command);
        emit ReceivingCommandReply(text);
        emit LateReply(command, text);
    });
}

// The status and data signals are cut before the communicator is destroyed, so none that it emits
// while closing reaches the parser or a handler of an object already being torn down.
SonarCommunication::~SonarCommunication() {
    for (const auto& c : qAsConst(m_wiring)) disconnect(c);
    m_communicator.reset();
}

// The manager is kept as a plain pointer and not deleted here, and it may be null: the handlers
// test it before use. The parser receives it only if the data receiver really is a
// SonarDataParser.
void SonarCommunication::SetStateManager(SonarStateManager* manager) {
    m_stateManager = manager;
    if (auto* parser = qobject_cast<SonarDataParser*>(m_dataParser)) parser->SetStateManager(manager);
}

// ---- connection (reconnection and unsolicited control text)

void SonarCommunication::ConnectToHost(const QString& address) {
    Log(log4cpp::Priority::INFO, QStringLiteral("SonarCommunication::ConnectToHost: ") + address);
    // A second pass would connect the same signals again and deliver each packet twice. Retries
    // therefore do not come through here: _TryReconnect calls the communicator directly and keeps
    // the wiring.
    if (m_connectionState != Idle) {
        Log(log4cpp::Priority::ERROR, QStringLiteral("SonarCommunication::ConnectToHost: already connected once"));
        return;
    }
    Communicator* c = m_communicator.get();
    m_wiring << connect(c, &Communicator::ConnectionStatusChanged, this, &SonarCommunication::_OnConnectionStatusChanged);
    m_wiring << connect(c, &Communicator::AsyncControlData, this, &SonarCommunication::_OnAsyncControlData);
    // The receiver is known only as a QObject, so its slots are looked up by name at run time.
    // Renaming one of them still compiles, but the connection then fails with nothing more than a
    // Qt warning.
    if (m_dataParser) {
        m_wiring << connect(c, SIGNAL(SonarBathyData(QByteArray)), m_dataParser, SLOT(OnSonarBathyData(QByteArray)));
        m_wiring << connect(c, SIGNAL(SonarWaterData(QByteArray)), m_dataParser, SLOT(OnSonarWaterData(QByteArray)));
        m_wiring << connect(c, SIGNAL(SonarSnippetData(QByteArray)), m_dataParser,
                            SLOT(OnSonarSnippetData(QByteArray)));
        m_wiring << connect(c, SIGNAL(SideScanData(QByteArray)), m_dataParser, SLOT(OnSideScanData(QByteArray)));
    }
    // The wiring above comes first, so that no signal raised from this call onward is missed.
    c->ConnectToHost(address);
    m_connectionState = Connecting;
}

void SonarCommunication::DisconnectFromHost() {
    Log(log4cpp::Priority::INFO, QStringLiteral("SonarCommunication::DisconnectFromHost"));
    // The wiring is still in place while the link closes, so a status reported at that moment
    // reaches the handler, which may save the settings and start the retry timer. That is why the
    // signals are cut afterwards and _StopReconnecting comes last.
    m_communicator->StopReading();
    m_communicator->DisconnectFromHost();
    for (const auto& c : qAsConst(m_wiring)) disconnect(c);
    m_wiring.clear();
    m_connectionState = Closed;
    // A deliberate disconnection is not followed by reconnection attempts.
    _StopReconnecting();
}

// Acts on the control link's event alone. Whatever the event, the status is then given the current
// message and sent on, so listeners also hear of changes that need no action here.
void SonarCommunication::_OnConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status) {
    Log(log4cpp::Priority::DEBUG, QStringLiteral("SonarCommunication::_OnConnectionStatusChanged"));
    switch (status->control.event) {
        case SocketState::Disconnected:
            // A rejected connection is dropped and retried already; nothing it did is saved.
            if (m_rejected) break;
            // The state stays Established throughout the retries that follow. The next Connected
            // event uses that to tell a regained link from a first one.
            if (m_connectionState == Established) {
                // The settings are stored under the id found in the setup itself, and only for a
                // link that had been established; a first attempt that fails has nothing to save.
                if (m_stateManager && m_stateManager->GetSonarSetup())
                    m_stateManager->SaveSonarSettings(
                        QString::fromStdString(GetSonarId(m_stateManager->GetSonarSetup()->GetSetupData())));
                m_connectionMessage = QStringLiteral("Disconnected \n Reconnecting");
                m_communicator->DisconnectFromHost();
                _StartReconnecting();
            }
            break;
        case SocketState::SocketError:
            if (m_rejected) break;
            // A first attempt that fails is retried as well, hence Connecting. Unlike a
            // disconnection, an error does not save the settings.
            if (m_connectionState == Connecting || m_connectionState == Established) {
                m_connectionMessage = QStringLiteral("Communication Error \n Resetting Connection");
                m_communicator->DisconnectFromHost();
                _StartReconnecting();
            }
            break;
        case SocketState::Connected:
            m_connectionMessage = QStringLiteral("Connected");
            // Only a regained link passes here: the side-scan mode is sent again if side scan is
            // enabled, and reading is restarted. After a first connection, reading waits for
            // StartReading.
            if (m_connectionState == Established) {
                m_connectionMessage = QStringLiteral("Reconnected");
                if (m_communicator->IsSideScanEnabled()) {
                    // A named variable is needed because _SetValues takes references and writes
                    // the head's answer into them; the answer is not used here.
                    int mode = 9;
                    _SetValues(QStringLiteral("set_sidescan_mode"), mode);
                }
                m_communicator->RestartReading();
            }
            m_connectionState = Established;
            // Clearing the flag lets the new connection be rejected in its turn. The count
            // m_rejections is kept, because a head that connects and is rejected again and again
            // must go on lengthening the wait.
            m_rejected = false;
            _StopReconnecting();
            break;
        default: break;
    }
    // The message is written into the shared status object itself, so it must be set before the
    // signal goes out.
    status->statusText = m_connectionMessage;
    emit ConnectionStatusChanged(status);
}

// Being connected is not enough to end a run of rejections; this call does, and the next wait then
// starts from firstRetryMs again.
void SonarCommunication::ConfirmConnection() { m_rejections = 0; }

// Drops a link that connected but that the caller cannot use, and schedules another attempt. Calls
// without an established link, or repeated for the same connection, are ignored, so one connection
// raises the count by one at most.
void SonarCommunication::RejectConnection(const QString& reason) {
    if (m_connectionState != Established || m_rejected) return;
    // Must be set before the communicator disconnects below: the handler then ignores the
    // resulting events, which would otherwise save the settings of a rejected head and start the
    // retries a second time.
    m_rejected = true;
    ++m_rejections;
    // A first connection stays a first one: its next success initialises the head again.
    if (m_connectionMessage != QLatin1String("Reconnected")) m_connectionState = Connecting;
    // The comparison above reads the old message to tell a reconnection from a first connection,
    // so the message may be replaced only after it.
    m_connectionMessage = QStringLiteral("Communication Error \n Resetting Connection");
    Log(log4cpp::Priority::ERROR, QStringLiteral("Connection to %1 rejected (%2 in a row): %3; next attempt in %4 ms")
                                      .arg(m_communicator->GetHost())
                                      .arg(m_rejections)
                                      .arg(reason)
                                      .arg(_BackOffMs()));
    m_communicator->DisconnectFromHost();
    _StartReconnecting();
}

// Doubles firstRetryMs once for each rejection in a row, up to maxRetryMs. With 1000 and 5000 ms
// and three rejections the wait goes 2000, 4000, 8000 and is cut to 5000. If firstRetryMs is the
// larger of the two, it is used as it is. The 64-bit type keeps the last doubling from
// overflowing.
int SonarCommunication::_BackOffMs() const {
    qint64 wait = m_timing.firstRetryMs;
    for (int i = 0; i < m_rejections && wait < m_timing.maxRetryMs; ++i) wait *= 2;
    return int(std::min<qint64>(wait, std::max(m_timing.maxRetryMs, m_timing.firstRetryMs)));
}

// This is the full length of the current wait, not the time left of it, and 0 when no retry is
// scheduled.
int SonarCommunication::RetryDelayMs() const { return m_reconnectTimer ? m_reconnectTimer->interval() : 0; }

// The timer is created on first use; a further call while it runs restarts the wait instead of
// adding a second timer. The hold on data retries set here lasts until _StopReconnecting lifts it.
void SonarCommunication::_StartReconnecting() {
    m_communicator->HoldDataRetries(true);
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        connect(m_reconnectTimer, &QTimer::timeout, this, &SonarCommunication::_TryReconnect);
    }
    m_reconnectTimer->setInterval(_BackOffMs());
    m_reconnectTimer->start();
}

void SonarCommunication::_TryReconnect() {
    Log(log4cpp::Priority::DEBUG, QStringLiteral("SonarCommunication::_TryReconnect"));
    // An attempt whose welcome is being read is let finish.
    if (!m_communicator->IsReadingWelcome()) m_communicator->ConnectToHost(m_communicator->GetHost());
    // From the second attempt on, the wait is the longer of retryMs and the back-off, so the first
    // attempt may come sooner than the later ones. The pointer is tested again because a Connected
    // event handled during the call above removes the timer.
    if (m_reconnectTimer) m_reconnectTimer->start(std::max(m_timing.retryMs, _BackOffMs()));
}

// This can run inside the timer's own timeout, through _TryReconnect, so the timer is left to
// deleteLater. Clearing the pointer at once makes the next _StartReconnecting create a new one.
void SonarCommunication::_StopReconnecting() {
    m_communicator->HoldDataRetries(false);
    if (!m_reconnectTimer) return;
    m_reconnectTimer->disconnect(this);
    m_reconnectTimer->stop();
    m_reconnectTimer->deleteLater();
    m_reconnectTimer = nullptr;
}

// Picks the versions and the head's identity out of text that no command asked for. Each item is
// looked for on its own, so a text that carries just one of them is still used.
void SonarCommunication::_OnAsyncControlData(QByteArray data) {
    Log(log4cpp::Priority::INFO, QStringLiteral("SonarCommunication::_OnAsyncControlData"));
    const QString text = QString::fromUtf8(data);
    const QRegularExpressionMatch dsp = kDspVersion.match(text);
    if (dsp.hasMatch()) {
        const QString fw = dsp.captured(QStringLiteral("fw")).trimmed();
        // The version is also announced as if it were a reply, so it appears among the commands
        // and replies that listeners follow.
        emit ReceivingCommandReply(QStringLiteral("FW Version: ") + fw);
        if (m_stateManager) m_stateManager->SetDspVersion(fw);
    }
    // The welcome of a connection names the head's model; later unsolicited text does not.
    if (text.startsWith(QLatin1String("Welcome"))) {
        const QRegularExpressionMatch part = kWelcomePartNumber.match(text);
        const QRegularExpressionMatch serial = kWelcomeSerial.match(text);
        // A welcome that lacks a number, or has one in another form, clears the stored value, so
        // that nothing from an earlier welcome is taken for the present head.
        m_welcomePartNumber = part.hasMatch() ? part.captured(QStringLiteral("part")) : QString();
        m_welcomeSerial = serial.hasMatch() ? serial.captured(QStringLiteral("serial")) : QString();
    }
    const QRegularExpressionMatch fpga = kFpgaVersion.match(text);
    if (fpga.hasMatch() && m_stateManager) m_stateManager->SetFirmwareVersion(fpga.captured(QStringLiteral("fw")).trimmed());
    Log(log4cpp::Priority::NOTICE, QStringLiteral("Version checking:\n") + text);
}

// ---- forwarding

QString SonarCommunication::SendCommand(const QString& line) { return _SendCommand(line); }

// Announces the line before it is sent, whereas _SendCommand does so afterwards, and neither waits
// nor parses. Results the communicator reports by AsyncResult are re-emitted as text by the
// connection made in the constructor.
void SonarCommunication::SendCommandAsync(const QString& line) {
    if (!m_communicator) return;
    emit SendingCommand(line);
    m_communicator->SendCommandAsync(line, 5000);
}

void SonarCommunication::StartReading() { m_communicator->StartReading(); }
void SonarCommunication::StopReading() { m_communicator->StopReading(); }
void SonarCommunication::EnableBathyData(bool on) { m_communicator->EnableBathyData(on); }
void SonarCommunication::EnableWaterColumnData(bool on) { m_communicator->EnableWaterColumnData(on); }
void SonarCommunication::EnableSnippetData(bool on) { m_communicator->EnableSnippetData(on); }
void SonarCommunication::EnableSideScanData(bool on) { m_communicator->EnableSideScanData(on); }

// The angles are narrowed to float and go to the parser, not to the head; with another kind of
// receiver the call has no effect.
void SonarCommunication::SetSonarOrientation(double a, double b, double c) {
    if (!m_communicator) return;
    if (auto* parser = qobject_cast<SonarDataParser*>(m_dataParser))
        parser->SetSonarOrientation(float(a), float(b), float(c));
}

QString SonarCommunication::GetHost() const { return m_communicator ? m_communicator->GetHost() : QString(); }

// The table's ids start at 1, so 0 means that the word is unknown.
int SonarCommunication::GetCommandId(const QString& word) const { return m_commandIds.value(word, 0); }

// ---- protocol mechanics

QString SonarCommunication::_SendCommand(const QString& line) {
    // The empty reply fails the word comparison in TakeValues, so while closing, the getters and
    // setters that parse it return false and leave their arguments as they were.
    if (!m_communicator || m_closing.load()) return QString();
    Log(log4cpp::Priority::DEBUG, QStringLiteral("SonarCommunication::_SendCommand: ") + line);
    // A positive m_replyWaitLimit is passed on as the wait for this reply; otherwise the
    // communicator uses its own.
    const QByteArray bytes = m_replyWaitLimit > 0 ? m_communicator->SendCommandResponseTimeout(line, m_replyWaitLimit)
                                                  : m_communicator->SendCommandResponse(line);
    const QString reply = QString::fromLocal8Bit(bytes);
    // A command held back is not reported as sent.
    if (bytes == Communicator::kNotSent) return reply;
    // Both signals follow the exchange, so listeners get a command together with its outcome; the
    // text "[Timeout]" is passed on as a reply like any other.
    emit SendingCommand(line);
    emit ReceivingCommandReply(reply);
    Log(log4cpp::Priority::INFO, QStringLiteral("\t: ") + reply);
    return reply;
}

// Neither logs nor signals the exchange, and takes no account of m_closing or m_replyWaitLimit.
QString SonarCommunication::_SendCommandQuiet(const QString& line) {
    if (!m_communicator) return QString();
    return QString::fromLocal8Bit(m_communicator->SendCommandResponseQuiet(line));
}

void SonarCommunication::_SendTelnetCommand(const QString& line) {
    if (!m_communicator) return;
    Log(log4cpp::Priority::DEBUG, QStringLiteral("SonarCommunication::_SendTelnetCommand: ") + line);
    emit SendingCommand(line);
    m_communicator->SendTelnetCommand(line);
}

// Cuts the text at the first #, takes the first part as the word and collects the numbers after
// it. Parts that are not numbers are skipped: "range 1.5 m 30 # ok" gives the word "range" and the
// values 1.5 and 30. An empty reply gives an empty word and no values.
SonarCommunication::CommandReply SonarCommunication::_ParseReply(const QString& reply) {
    CommandReply out;
    QString text = reply;
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) text.truncate(hash);
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::KeepEmptyParts);
    out.word = parts.value(0);
    for (int i = 1; i < parts.size(); ++i) {
        bool ok = false;
        const double v = parts[i].toDouble(&ok);
        if (!ok) continue;
        out.values.append(v);
        if (!std::isfinite(v)) out.finite = false;
    }
    return out;
}

// At most six significant digits are sent: 0.1234567 becomes "0.123457" and 1000000 becomes
// "1e+06". Integers and bools are converted to double on the way, so true goes out as "1".
QString SonarCommunication::FormatValue(double value) { return QString::asprintf("%g", value); }

bool SonarCommunication::IsValidHostText(const QString& text) { return kHostText.match(text).hasMatch(); }

// Above 800 the factor doubles each time x does: 800 gives 1, 801 gives 2, 3200 gives 4 and 3201
// gives 8. Anything outside 12 to 6400 falls back to 1.
int SonarCommunication::MatchedFilterDecimation(double x) {
    if (x >= 12 && x <= 800) return 1;
    if (x > 800 && x <= 1600) return 2;
    if (x > 1600 && x <= 3200) return 4;
    if (x > 3200 && x <= 6400) return 8;
    return 1;
}

// The five versions differ in the number of outputs and in the name logged. IncorrectReply runs
// only when TakeValues has refused the reply, and its false becomes the result.
template <typename A>
bool SonarCommunication::_ParseValue1(const QString& reply, const QString& word, A& a) {
    return TakeValues(_ParseReply(reply), word, a) || IncorrectReply("SonarCommunication::_ParseValue1", reply);
}

template <typename A, typename B>
bool SonarCommunication::_ParseValue2(const QString& reply, const QString& word, A& a, B& b) {
    return TakeValues(_ParseReply(reply), word, a, b) || IncorrectReply("SonarCommunication::_ParseValue2", reply);
}

template <typename A, typename B, typename C>
bool SonarCommunication::_ParseValue3(const QString& reply, const QString& word, A& a, B& b, C& c) {
    return TakeValues(_ParseReply(reply), word, a, b, c) ||
           IncorrectReply("SonarCommunication::_ParseValue3", reply);
}

template <typename A, typename B, typename C, typename D>
bool SonarCommunication::_ParseValue4(const QString& reply, const QString& word, A& a, B& b, C& c, D& d) {
    return TakeValues(_ParseReply(reply), word, a, b, c, d) ||
           IncorrectReply("SonarCommunication::_ParseValue4", reply);
}

template <typename A, typename B, typename C, typename D, typename E>
bool SonarCommunication::_ParseValue5(const QString& reply, const QString& word, A& a, B& b, C& c, D& d, E& e) {
    return TakeValues(_ParseReply(reply), word, a, b, c, d, e) ||
           IncorrectReply("SonarCommunication::_ParseValue5", reply);
}

// Tells whether a reply carries a value beyond the model's limits. A check applies only while its
// upper limit is above zero, and words not listed below are not judged. The first excess for a
// word is logged as a warning and signalled; repeats are only logged at a lower level, until a
// reply within the limits ends the run.
bool SonarCommunication::_OutsideLimits(const QString& reply, const QString& word) {
    const CommandReply parsed = _ParseReply(reply);
    // A reply to another word or with a non-finite number is not judged here, because TakeValues
    // refuses it anyway.
    if (parsed.word != word || !parsed.finite) return false;
    const HeadValueLimits& l = m_limits;
    const QList<double>& v = parsed.values;
    // Index of the first value beyond the limits, or -1.
    const auto beyond = [&v](int from, int to, double lower, double upper) {
        // The end is capped at the number of values received, so a range reply of two values is
        // checked as far as it goes. A value equal to a limit still passes: with maxRange 500,
        // "range 1 600" gives index 1 and "range 1 500" gives -1.
        for (int i = from; i < std::min(to, int(v.size())); ++i)
            if (v[i] < lower || v[i] > upper) return i;
        return -1;
    };
    // For range, up to four values are checked against 0 to maxRange; for the other words, just
    // the first. Direction, tilt and rate are symmetric about zero, so a maxTilt of 30 admits -30
    // to 30.
    int at = -1;
    if (word == QLatin1String("range") && l.maxRange > 0)
        at = beyond(0, 4, 0.0, l.maxRange);
    else if (word == QLatin1String("direction") && l.maxDirection > 0)
        at = beyond(0, 1, -l.maxDirection, l.maxDirection);
    else if ((word == QLatin1String("opening_angle") || word == QLatin1String("set_gate_opening_angle")) &&
             l.maxOpeningAngle > 0)
        at = beyond(0, 1, 0.0, l.maxOpeningAngle);
    else if ((word == QLatin1String("set_gate_tilt") || word == QLatin1String("set_sidescan_split")) && l.maxTilt > 0)
        at = beyond(0, 1, -l.maxTilt, l.maxTilt);
    else if (word == QLatin1String("set_rate") && l.maxPingRate > 0)
        at = beyond(0, 1, -l.maxPingRate, l.maxPingRate);
    else if (word == QLatin1String("set_tx") && l.upperFrequency > 0)
        at = beyond(0, 1, l.lowerFrequency, l.upperFrequency);
    if (at < 0) {
        // Forgetting the word here makes the next excess a new one, to be signalled again.
        m_toldOutsideLimits.remove(word);
        return false;
    }
    // The value as the head wrote it.
    QString text = reply;
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) text.truncate(hash);
    QStringList numbers = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // At least the word and one number are present, or no value could have been out of range, so
    // there is an element to remove.
    numbers.removeFirst();
    QString value = FormatValue(v[at]);
    // Looks for the number in the head's own spelling: for "range 1 600.000" the 1 does not match
    // and "600.000" does, where FormatValue would have said "600".
    for (const QString& n : qAsConst(numbers)) {
        bool ok = false;
        if (n.toDouble(&ok) == v[at] && ok) {
            value = n;
            break;
        }
    }
    if (m_toldOutsideLimits.contains(word)) {
        Log(log4cpp::Priority::INFO, QStringLiteral("The head reports %1 %2 again, outside the model's limits: not taken")
                                         .arg(word, value));
        return true;
    }
    // Recorded before the signal, so that a command sent from a slot and answered in the same way
    // is treated as a repeat.
    m_toldOutsideLimits.insert(word);
    Log(log4cpp::Priority::WARN,
        QStringLiteral("The head reports %1 %2, outside the model's limits: not taken").arg(word, value));
    emit ValueOutsideLimits(word, value);
    return true;
}

// The common end of queries and setters. The limits come first, so a refused value never reaches
// the outputs. m_lastBeyondLimits records whether the latest reply failed for that reason or for
// another, and the next parsed reply overwrites it. The version to call is chosen at compile time
// from the number of outputs.
template <typename... T>
bool SonarCommunication::_ParseValueN(const QString& reply, const QString& word, T&... outputs) {
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 5, "a reply carries one to five values");
    m_lastBeyondLimits = _OutsideLimits(reply, word);
    if (m_lastBeyondLimits) return false;
    if constexpr (sizeof...(T) == 1)
        return _ParseValue1(reply, word, outputs...);
    else if constexpr (sizeof...(T) == 2)
        return _ParseValue2(reply, word, outputs...);
    else if constexpr (sizeof...(T) == 3)
        return _ParseValue3(reply, word, outputs...);
    else if constexpr (sizeof...(T) == 4)
        return _ParseValue4(reply, word, outputs...);
    else
        return _ParseValue5(reply, word, outputs...);
}

// Outputs should hold meaningful values before the call, since a failure leaves them all as they
// are and a short reply leaves the last ones.
template <typename... T>
bool SonarCommunication::_QueryValues(const QString& word, T&... outputs) {
    return _ParseValueN(_SendCommand(word), word, outputs...);
}

// The arguments serve both ways: they form the command line, and the reply then replaces them with
// what the head reports. Sending 1, 50, 0, 10 with the word range gives "range 1 50 0 10"; if the
// head answers "range 1 40 0 10", the second argument becomes 40. On false they keep the values
// asked for, which the head may not be using.
template <typename... T>
bool SonarCommunication::_SetValues(const QString& word, T&... values) {
    QString line = word;
    ((line += QLatin1Char(' ') + FormatValue(values)), ...);
    return _ParseValueN(_SendCommand(line), word, values...);
}

// The exchange is not announced, but the limits are still checked, so ValueOutsideLimits can be
// emitted here as well.
template <typename... T>
bool SonarCommunication::_SetValuesQuiet(const QString& word, T&... values) {
    QString line = word;
    ((line += QLatin1Char(' ') + FormatValue(values)), ...);
    return _ParseValueN(_SendCommandQuiet(line), word, values...);
}

// The cast turns a negative mode into a very large number, so one comparison admits just 0, 1 and
// 2: -1 becomes 4294967295 and is refused.
int SonarCommunication::_CheckGateMode(int mode) {
    if (unsigned(mode) <= 2u) return mode;
    Log(log4cpp::Priority::ERROR, QStringLiteral("Gate mode out of range"));
    return -1;
}

// Only the first address found is sent, and a failed or empty lookup sends nothing, so the head
// keeps the server it had.
void SonarCommunication::_SetNTPHost(const QHostInfo& host) {
    if (host.error() != QHostInfo::NoError) {
        Log(log4cpp::Priority::ERROR, QStringLiteral("Error host lookup: ") + host.errorString());
        return;
    }
    if (host.addresses().isEmpty()) {
        Log(log4cpp::Priority::ERROR, QStringLiteral("No addresses in host lookup."));
        return;
    }
    _SendCommand(QStringLiteral("set_ntp_server %1").arg(host.addresses().first().toString()));
}

// The ids are fixed numbers, not positions in the table: 13, 25, 28 and 29 are not assigned, so an
// entry can be added or moved without renumbering the others.
void SonarCommunication::_BuildCommandTable() {
    static const std::pair<const char*, int> table[] = {
        {"set_mix", 1},         {"start_depth", 2},
        {"stop_depth", 3},      {"opening_angle", 4},
        {"set_gate_opening_angle", 5}, {"direction", 6},
        {"set_focus", 7},       {"set_rate", 8},
        {"set_tx", 9},          {"set_gain", 10},
        {"set_vga", 11},        {"stat_threshold", 12},
        {"set_autogate_preset", 14}, {"set_tp", 15},
        {"start_range", 16},    {"stop_range", 17},
        {"set_range", 18},      {"range", 19},
        {"set_mode", 20},       {"set_sound_velocity", 21},
        {"set_resolution", 22}, {"set_resample", 23},
        {"set_rollcomp", 24},   {"set_gate_mode", 26},
        {"autogain", 27},       {"set_gate_tilt", 30},
        {"set_trigger_mode", 31}, {"set_tx_direction", 32},
        {"set_tx_opening_angle", 33}, {"set_tx_beam_number", 34},
        {"set_tp_range", 35},   {"set_msb1", 36},
        {"set_msb2", 37},
    };
    for (const auto& e : table) m_commandIds.insert(QString::fromLatin1(e.first), e.second);
}

// ---- queries

bool SonarCommunication::GetAutoGain(int& mode) { return _QueryValues(QStringLiteral("autogain"), mode); }
bool SonarCommunication::GetAutoGatePreset(int& preset) { return _QueryValues(QStringLiteral("set_autogate_preset"), preset); }
bool SonarCommunication::GetDirection(double& direction) { return _QueryValues(QStringLiteral("direction"), direction); }
bool SonarCommunication::GetFocus(float& focus) { return _QueryValues(QStringLiteral("set_focus"), focus); }
bool SonarCommunication::GetGain(double& gain) { return _QueryValues(QStringLiteral("set_gain"), gain); }
// Uses the same word as GetGain. When the head answers "set_gain 20", gain becomes 20 and the
// other three keep what the caller put there.
bool SonarCommunication::GetGains(double& gain, int& a, int& b, int& c) {
    return _QueryValues(QStringLiteral("set_gain"), gain, a, b, c);
}
bool SonarCommunication::GetGateOpeningAngle(double& angle) {
    return _QueryValues(QStringLiteral("set_gate_opening_angle"), angle);
}
// The head counts tilt with the opposite sign: "set_gate_tilt 5" gives -5. On failure the caller's
// value is left alone.
bool SonarCommunication::GetGateTilt(double& tilt) {
    double v = tilt;
    if (!_QueryValues(QStringLiteral("set_gate_tilt"), v)) return false;
    tilt = -v;
    return true;
}
bool SonarCommunication::GetMix(int& mix) { return _QueryValues(QStringLiteral("set_mix"), mix); }
bool SonarCommunication::GetMsb(float& frequency, float& bandwidth, int& amplitude, float& sweepTime) {
    return _QueryValues(QStringLiteral("set_msb2"), frequency, bandwidth, amplitude, sweepTime);
}
bool SonarCommunication::GetOpeningAngle(double& angle) { return _QueryValues(QStringLiteral("opening_angle"), angle); }
bool SonarCommunication::GetPingRate(float& rate) { return _QueryValues(QStringLiteral("set_rate"), rate); }
bool SonarCommunication::GetRange(double& startRange, double& stopRange, double& startDepth, double& stopDepth) {
    return _QueryValues(QStringLiteral("range"), startRange, stopRange, startDepth, stopDepth);
}
// Reads the first two values of the reply that the four-value version takes whole. The limits are
// still applied to as many as four, so a later value out of range refuses these two as well.
bool SonarCommunication::GetRange(double& start, double& stop) { return _QueryValues(QStringLiteral("range"), start, stop); }
bool SonarCommunication::GetResample(int& mode) { return _QueryValues(QStringLiteral("set_resample"), mode); }
bool SonarCommunication::GetResolution(int& vertical, int& horizontal) {
    return _QueryValues(QStringLiteral("set_resolution"), vertical, horizontal);
}
bool SonarCommunication::GetRollComp(int& on) { return _QueryValues(QStringLiteral("set_rollcomp"), on); }
bool SonarCommunication::GetSideScanMode(int& mode) { return _QueryValues(QStringLiteral("set_sidescan_mode"), mode); }
bool SonarCommunication::GetSideScanSplit(float& direction, float& width) {
    return _QueryValues(QStringLiteral("set_sidescan_split"), direction, width);
}
bool SonarCommunication::GetSnippetRate(float& rate) { return _QueryValues(QStringLiteral("set_snippet_rate"), rate); }
// There is no result to tell of a failure. Called with mode 1, a missing reply leaves 1, while a
// reply of 5 gives -1.
void SonarCommunication::GetGateMode(int& mode) {
    int v = mode;
    _QueryValues(QStringLiteral("set_gate_mode"), v);
    mode = _CheckGateMode(v);
}
bool SonarCommunication::GetMode(int& mode) { return _QueryValues(QStringLiteral("set_mode"), mode); }
// Goes straight to _ParseValue1, so no limits are checked and m_lastBeyondLimits still speaks of
// an earlier reply.
bool SonarCommunication::GetSoundVelocity(float& velocity) {
    const QString word = QStringLiteral("sound_velocity");
    return _ParseValue1(_SendCommandQuiet(word), word, velocity);
}
bool SonarCommunication::GetStatThreshold(int& groupSize, int& colinearity, int& snr) {
    return _QueryValues(QStringLiteral("stat_threshold"), groupSize, colinearity, snr);
}
bool SonarCommunication::GetTxBeamNumber(int& beams) { return _QueryValues(QStringLiteral("set_tx_beam_number"), beams); }
bool SonarCommunication::GetTxDirection(float& direction) {
    return _QueryValues(QStringLiteral("set_tx_direction"), direction);
}
bool SonarCommunication::GetTxOpeningAngle(float& angle) { return _QueryValues(QStringLiteral("set_tx_opening_angle"), angle); }
bool SonarCommunication::GetTestPoint(int& point) { return _QueryValues(QStringLiteral("set_tp"), point); }
bool SonarCommunication::GetTimeSource(int& source) { return _QueryValues(QStringLiteral("set_time_source"), source); }
// A negative reply such as -1 does not fit the unsigned output; it is refused and mode stays as it
// was.
bool SonarCommunication::GetTriggerMode(unsigned& mode) { return _QueryValues(QStringLiteral("set_trigger_mode"), mode); }
bool SonarCommunication::GetTxAperture(int& elements, int& apodisation) {
    return _QueryValues(QStringLiteral("set_tx_aperture"), elements, apodisation);
}
// The outputs stand in the order of the values in the reply, and a last number other than zero
// makes matchedFilter true. Only the first value, the frequency, is held against the model's
// limits.
bool SonarCommunication::GetTx(double& frequency, double& bandwidth, int& amplitude, double& length,
                               bool& matchedFilter) {
    return _QueryValues(QStringLiteral("set_tx"), frequency, bandwidth, amplitude, length, matchedFilter);
}
bool SonarCommunication::GetVga(double& ramp, double& second) { return _QueryValues(QStringLiteral("set_vga"), ramp, second); }
bool SonarCommunication::GetTpRate(float& rate) { return _QueryValues(QStringLiteral("set_tp_rate"), rate); }

// ---- setters

bool SonarCommunication::SetAutoGain(int mode) { return _SetValues(QStringLiteral("autogain"), mode); }
bool SonarCommunication::SetAutoGatePreset(int& preset) { return _SetValues(QStringLiteral("set_autogate_preset"), preset); }
bool SonarCommunication::SetBeamformer(float& focus, double& openingAngle, double& direction) {
    return _SetValues(QStringLiteral("set_beamformer"), focus, openingAngle, direction);
}
bool SonarCommunication::SetDirection(double& direction) { return _SetValues(QStringLiteral("direction"), direction); }
bool SonarCommunication::SetFocus(float& focus) { return _SetValues(QStringLiteral("set_focus"), focus); }
bool SonarCommunication::SetGain(double& gain) { return _SetValues(QStringLiteral("set_gain"), gain); }
// The gains are taken by value, so a correction in the head's reply is lost to the caller; query
// them with GetGains to learn what is in force.
bool SonarCommunication::SetGains(double gain, int a, int b, int c) {
    return _SetValues(QStringLiteral("set_gain"), gain, a, b, c);
}
bool SonarCommunication::SetGateOpeningAngle(double& angle) {
    return _SetValues(QStringLiteral("set_gate_opening_angle"), angle);
}
// The sign is turned on the way out and back: a tilt of 5 is sent as -5, and a reply of -4 returns
// 4. If the reply is refused, v is unchanged and the caller gets its own value back.
bool SonarCommunication::SetGateTilt(double& tilt) {
    double v = -tilt;
    const bool confirmed = _SetValues(QStringLiteral("set_gate_tilt"), v);
    tilt = -v;
    return confirmed;
}
// Without a result the caller cannot tell a confirmed tilt from a refused reply, since both may
// leave the value as asked.
void SonarCommunication::SetGateTiltQuiet(double& tilt) {
    double v = -tilt;
    _SetValuesQuiet(QStringLiteral("set_gate_tilt"), v);
    tilt = -v;
}
bool SonarCommunication::SetMix(int& mix) { return _SetValues(QStringLiteral("set_mix"), mix); }
bool SonarCommunication::SetMix(int& a, int& b) { return _SetValues(QStringLiteral("set_mix"), a, b); }
bool SonarCommunication::SetMsb1(float& frequency, float& bandwidth, int& amplitude, float& sweepTime) {
    return _SetValues(QStringLiteral("set_msb1"), frequency, bandwidth, amplitude, sweepTime);
}
bool SonarCommunication::SetMsb2(float& frequency, float& bandwidth, int& amplitude, float& sweepTime) {
    return _SetValues(QStringLiteral("set_msb2"), frequency, bandwidth, amplitude, sweepTime);
}
bool SonarCommunication::SetOpeningAngle(double& angle) { return _SetValues(QStringLiteral("opening_angle"), angle); }
bool SonarCommunication::SetPingRate(float& rate) { return _SetValues(QStringLiteral("set_rate"), rate); }
bool SonarCommunication::SetRange(double& startRange, double& stopRange, double& startDepth, double& stopDepth) {
    return _SetValues(QStringLiteral("range"), startRange, stopRange, startDepth, stopDepth);
}
bool SonarCommunication::SetResample(int& mode) { return _SetValues(QStringLiteral("set_resample"), mode); }
bool SonarCommunication::SetResolution(int& vertical, int& horizontal) {
    return _SetValues(QStringLiteral("set_resolution"), vertical, horizontal);
}
bool SonarCommunication::SetRollComp(int& on) { return _SetValues(QStringLiteral("set_rollcomp"), on); }
bool SonarCommunication::SetSideScanMode(int& mode) { return _SetValues(QStringLiteral("set_sidescan_mode"), mode); }
bool SonarCommunication::SetSideScanSplit(float& direction, float& width) {
    return _SetValues(QStringLiteral("set_sidescan_split"), direction, width);
}
bool SonarCommunication::SetSideScanSplitQuiet(float& direction, float& width) {
    return _SetValuesQuiet(QStringLiteral("set_sidescan_split"), direction, width);
}
bool SonarCommunication::SetSnippetRate(float& rate) { return _SetValues(QStringLiteral("set_snippet_rate"), rate); }
// The reply is not examined, and no variable of the caller follows the change; query the settings
// again afterwards.
void SonarCommunication::SetDefault() { _SendCommand(QStringLiteral("default")); }
// The result says only that the reply could be read. An answer of 5 returns true with mode set to
// -1, so a caller has to look at both.
bool SonarCommunication::SetGateMode(int& mode) {
    int v = mode;
    const bool confirmed = _SetValues(QStringLiteral("set_gate_mode"), v);
    mode = _CheckGateMode(v);
    return confirmed;
}
// Uses a fixed wait of 10.0 in place of m_replyWaitLimit and bypasses _SendCommand, so neither the
// command nor the reply is signalled. Without a communicator the reply stays empty and the result
// is false.
bool SonarCommunication::SetMode(int& mode) {
    const QString word = QStringLiteral("set_mode");
    QString reply;
    if (m_communicator)
        reply = QString::fromLocal8Bit(
            m_communicator->SendCommandResponseTimeout(word + QLatin1Char(' ') + FormatValue(mode), 10.0));
    return _ParseValue1(reply, word, mode);
}
bool SonarCommunication::SetSoundVelocity(float& velocity) { return _SetValues(QStringLiteral("sound_velocity"), velocity); }
bool SonarCommunication::SetStatThreshold(int& groupSize, int& colinearity, int& snr) {
    return _SetValues(QStringLiteral("stat_threshold"), groupSize, colinearity, snr);
}
bool SonarCommunication::SetStatThresholdMd(int& a, int& b, int& c, int& d, int& e) {
    return _SetValues(QStringLiteral("stat_threshold_md"), a, b, c, d, e);
}
bool SonarCommunication::SetTxBeamNumber(int& beams) { return _SetValues(QStringLiteral("set_tx_beam_number"), beams); }
bool SonarCommunication::SetTxDirection(float& direction) { return _SetValues(QStringLiteral("set_tx_direction"), direction); }
bool SonarCommunication::SetTxDirectionQuiet(double& direction) {
    return _SetValuesQuiet(QStringLiteral("set_tx_direction"), direction);
}
bool SonarCommunication::SetTxOpeningAngle(float& angle) { return _SetValues(QStringLiteral("set_tx_opening_angle"), angle); }
bool SonarCommunication::SetTpRange(double& start) { return _SetValues(QStringLiteral("set_tp_range"), start); }
bool SonarCommunication::SetTestPoint(int& point) { return _SetValues(QStringLiteral("set_tp"), point); }
// Sends up to two commands, the time source first and then its server. The result concerns the
// first one; the reply to set_ntp_server is not judged.
bool SonarCommunication::SetTimeSource(TimingSource& source) {
    int s = source.source;
    const bool confirmed = _SetValues(QStringLiteral("set_time_source"), s);
    // The head's answer replaces the requested source before the test below, so it is the source
    // the head reports that decides whether a server is sent.
    source.source = s;
    const QString server = QString::fromStdString(source.server);
    // IRIG-B and a free-running clock name no server; nor is an empty one sent.
    if (source.source == 0 || source.source == kFreeRunTimeSource || server.isEmpty()) return confirmed;
    if (!IsValidHostText(server)) {
        // The name goes into the command line: it must stay one word.
        Log(log4cpp::Priority::ERROR, QStringLiteral("NTP server name refused (not a host name or address): \"") +
                                          server + QStringLiteral("\""));
        // The source has been sent by now, so false here does not mean that the head still uses
        // its former one.
        return false;
    }
    _SendCommand(QStringLiteral("set_ntp_server %1").arg(server));
    return confirmed;
}
bool SonarCommunication::SetTriggerMode(unsigned& mode) { return _SetValues(QStringLiteral("set_trigger_mode"), mode); }
bool SonarCommunication::SetTxAperture(int& elements, int& apodisation) {
    return _SetValues(QStringLiteral("set_tx_aperture"), elements, apodisation);
}
// The decimation is derived from the requested length and goes out first, so a length of 1000
// sends "set_mf_decimation 2" before set_tx. Its outcome is ignored; the result and the corrected
// values come from set_tx alone.
bool SonarCommunication::SetTx(double& frequency, double& bandwidth, int& amplitude, double& length,
                               bool& matchedFilter) {
    int decimation = MatchedFilterDecimation(length);
    _SetValues(QStringLiteral("set_mf_decimation"), decimation);
    return _SetValues(QStringLiteral("set_tx"), frequency, bandwidth, amplitude, length, matchedFilter);
}
bool SonarCommunication::SetVga(double& ramp, double& second) { return _SetValues(QStringLiteral("set_vga"), ramp, second); }
bool SonarCommunication::SetTpRate(float& rate) { return _SetValues(QStringLiteral("set_tp_rate"), rate); }
// True means that the head answered, not that it is transmitting: a refusal to turn on in its own
// words counts as well.
bool SonarCommunication::SetPower(bool on) {
    // The head answers in words of its own ("Turning Tx and ADCs on", "Keeping off, waiting for
    // data clients"): any reply is its answer.
    const QString reply = _SendCommand(on ? QStringLiteral("on") : QStringLiteral("off"));
    // The three cases without an answer are an empty reply, as when closing, a command held back
    // and a time-out.
    return !reply.isEmpty() && reply.toLatin1() != Communicator::kNotSent && reply != QLatin1String("[Timeout]");
}

#include "moc_SonarCommunication.cpp"
