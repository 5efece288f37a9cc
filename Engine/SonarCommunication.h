#pragma once
// The program's side of the head's text-command protocol for one head: builds each command
// line, sends it through the link's reply wait, checks the reply against the command and reads
// its numbers back; keeps the control link alive and reads the firmware versions from the
// head's welcome text. Lives on the data machine's thread.

#include "Engine/Communicator.h"
#include "Engine/ConnectionStatus.h"
#include "model/SonarSetupData.h"
#include "services/SonarModelCatalogue.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class QHostInfo;
class QTimer;
class SonarStateManager;

class SonarCommunication : public QObject {
    Q_OBJECT
public:
    enum ConnectionState { Idle, Connecting, Established, Closed };

    struct Timing {
        int firstRetryMs = 500;  // first control reconnection attempt after a loss
        int retryMs = 5000;      // further attempts
        // After each connection the head took but did not answer, the next attempt waits twice as
        // long (from firstRetryMs), up to this.
        int maxRetryMs = 60000;
        Communicator::Timing link;
    };

    // One reply line: the first word and the numbers that follow it (comment dropped).
    struct CommandReply {
        QString word;
        QList<double> values;
        bool finite = true;  // false: a value is not a finite number (nan, inf)
    };

    // Reply or command line to its word and numbers: the comment from "#" on dropped, the rest
    // trimmed and split at single blanks, parts that are no number skipped.
    static CommandReply _ParseReply(const QString& reply);

    SonarCommunication(QObject* parent, QObject* dataReceiver);
    SonarCommunication(QObject* parent, QObject* dataReceiver, const Timing& timing);
    ~SonarCommunication() override;

    // Set from any thread before tear-down: no further command is sent.
    void SetClosing(bool on) {
        m_closing.store(on);
        if (on && m_communicator) m_communicator->InterruptReplyWait();
    }
    // From any thread: a call is queued that must not wait behind a reply the head owes (see
    // Communicator::InterruptReplyWait); the call clears it when it runs.
    void InterruptReplyWait() {
        if (m_communicator) m_communicator->InterruptReplyWait();
    }
    void ClearInterrupt() {
        if (m_communicator && !m_closing.load()) m_communicator->ClearInterrupt();
    }
    // A reply is owed: commands are not sent until it is in or the link is renewed.
    bool IsStalled() const { return m_communicator && m_communicator->IsAwaitingLateReply(); }
    // Commands that got no answer so far (see Communicator::UnansweredCount).
    int UnansweredCount() const { return m_communicator ? m_communicator->UnansweredCount() : 0; }
    // Reply wait of the commands that follow (0: the link's adaptive wait).
    void SetReplyWaitLimit(double secs) { m_replyWaitLimit = secs; }
    void SetStateManager(SonarStateManager* manager);
    // The model's limits: a reply whose word carries a value beyond them is refused as a reply
    // that does not fit its outputs (they keep what they held) and told once by
    // ValueOutsideLimits, until the word's value lies within them again.
    void SetValueLimits(const HeadValueLimits& limits) { m_limits = limits; }
    // The last reply read was refused only for a value beyond the limits: the head did answer.
    bool LastReplyBeyondLimits() const { return m_lastBeyondLimits; }
    void ConnectToHost(const QString& address);
    void DisconnectFromHost();
    // The part number and serial of the last welcome's "Partno:" and "Serial number:" lines
    // ("#" left out); empty when the welcome had none.
    QString GetWelcomePartNumber() const { return m_welcomePartNumber; }
    QString GetWelcomeSerial() const { return m_welcomeSerial; }

    QString SendCommand(const QString& line);
    void SendCommandAsync(const QString& line);
    void StartReading();
    void StopReading();
    void EnableBathyData(bool on);
    void EnableWaterColumnData(bool on);
    void EnableSnippetData(bool on);
    void EnableSideScanData(bool on);
    void SetSonarOrientation(double a, double b, double c);
    QString GetHost() const;
    int GetCommandId(const QString& word) const;
    ConnectionState GetConnectionState() const { return m_connectionState; }
    QString GetConnectionMessage() const { return m_connectionMessage; }
    bool IsReconnecting() const { return m_reconnectTimer != nullptr; }
    // The owner's verdict on a connection after its initial exchange. A rejected one (the head took
    // it but gave no valid replies) is dropped and tried again, each time after a longer wait;
    // settings are not saved for it and its next success counts as the kind it was (first or not).
    void ConfirmConnection();
    void RejectConnection(const QString& reason);
    int RejectedConnections() const { return m_rejections; }
    // The wait before the next reconnection attempt (0 while none is planned).
    int RetryDelayMs() const;
    Communicator* GetCommunicator() const { return m_communicator.get(); }

    // One command value as the head reads it: C locale, printf "%g" for floating point.
    static QString FormatValue(double value);
    static QString FormatValue(float value) { return FormatValue(double(value)); }
    static QString FormatValue(int value) { return QString::number(value); }
    static QString FormatValue(unsigned value) { return QString::number(value); }
    static QString FormatValue(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    // A text that may stand as one word of a command line: a host name or an address.
    static bool IsValidHostText(const QString& text);
    // Matched-filter decimation for a pulse length in microseconds.
    static int MatchedFilterDecimation(double pulseLength);

    // ---- queries
    bool GetAutoGain(int& mode);
    bool GetAutoGatePreset(int& preset);
    bool GetDirection(double& direction);
    bool GetFocus(float& focus);
    bool GetGain(double& gain);
    bool GetGains(double& gain, int& a, int& b, int& c);
    bool GetGateOpeningAngle(double& angle);
    bool GetGateTilt(double& tilt);
    bool GetMix(int& mix);
    bool GetMsb(float& frequency, float& bandwidth, int& amplitude, float& sweepTime);
    bool GetOpeningAngle(double& angle);
    bool GetPingRate(float& rate);
    bool GetRange(double& startRange, double& stopRange, double& startDepth, double& stopDepth);
    bool GetRange(double& start, double& stop);
    bool GetResample(int& mode);
    bool GetResolution(int& vertical, int& horizontal);
    bool GetRollComp(int& on);
    bool GetSideScanMode(int& mode);
    bool GetSideScanSplit(float& direction, float& width);
    bool GetSnippetRate(float& rate);
    void GetGateMode(int& mode);
    bool GetMode(int& mode);
    bool GetSoundVelocity(float& velocity);
    bool GetStatThreshold(int& groupSize, int& colinearity, int& snr);
    bool GetTxBeamNumber(int& beams);
    bool GetTxDirection(float& direction);
    bool GetTxOpeningAngle(float& angle);
    bool GetTestPoint(int& point);
    bool GetTimeSource(int& source);
    bool GetTriggerMode(unsigned& mode);
    bool GetTxAperture(int& elements, int& apodisation);
    bool GetTx(double& frequency, double& bandwidth, int& amplitude, double& length, bool& matchedFilter);
    bool GetVga(double& ramp, double& second);
    bool GetTpRate(float& rate);

    // ---- setters: the variables receive the values the head echoed; true when the reply
    // confirmed the command
    bool SetAutoGain(int mode);
    bool SetAutoGatePreset(int& preset);
    bool SetBeamformer(float& focus, double& openingAngle, double& direction);
    bool SetDirection(double& direction);
    bool SetFocus(float& focus);
    bool SetGain(double& gain);
    bool SetGains(double gain, int a, int b, int c);
    bool SetGateOpeningAngle(double& angle);
    bool SetGateTilt(double& tilt);
    void SetGateTiltQuiet(double& tilt);
    bool SetMix(int& mix);
    bool SetMix(int& a, int& b);
    bool SetMsb1(float& frequency, float& bandwidth, int& amplitude, float& sweepTime);
    bool SetMsb2(float& frequency, float& bandwidth, int& amplitude, float& sweepTime);
    bool SetOpeningAngle(double& angle);
    bool SetPingRate(float& rate);
    bool SetRange(double& startRange, double& stopRange, double& startDepth, double& stopDepth);
    bool SetResample(int& mode);
    bool SetResolution(int& vertical, int& horizontal);
    bool SetRollComp(int& on);
    bool SetSideScanMode(int& mode);
    bool SetSideScanSplit(float& direction, float& width);
    bool SetSideScanSplitQuiet(float& direction, float& width);
    bool SetSnippetRate(float& rate);
    void SetDefault();
    bool SetGateMode(int& mode);
    bool SetMode(int& mode);
    bool SetSoundVelocity(float& velocity);
    bool SetStatThreshold(int& groupSize, int& colinearity, int& snr);
    bool SetStatThresholdMd(int& a, int& b, int& c, int& d, int& e);
    bool SetTxBeamNumber(int& beams);
    bool SetTxDirection(float& direction);
    bool SetTxDirectionQuiet(double& direction);
    bool SetTxOpeningAngle(float& angle);
    bool SetTpRange(double& start);
    bool SetTestPoint(int& point);
    bool SetTimeSource(TimingSource& source);
    bool SetTriggerMode(unsigned& mode);
    bool SetTxAperture(int& elements, int& apodisation);
    bool SetTx(double& frequency, double& bandwidth, int& amplitude, double& length, bool& matchedFilter);
    bool SetVga(double& ramp, double& second);
    bool SetTpRate(float& rate);
    // True when the head answered.
    bool SetPower(bool on);

signals:
    void ConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status);
    void SendingCommand(QString command);
    void ReceivingCommandReply(QString command);
    void AsyncResult(QString result);
    // A reply that came after its command's wait: the command's answer (see Communicator::LateReply).
    void LateReply(QString command, QString reply);
    // word: the reply's word; value: the value beyond the limits as the head wrote it.
    void ValueOutsideLimits(QString word, QString value);

private slots:
    void _SetNTPHost(const QHostInfo& host);
    void _OnAsyncControlData(QByteArray data);
    void _OnConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status);
    void _StartReconnecting();
    void _StopReconnecting();
    void _TryReconnect();

private:
    QString _SendCommand(const QString& line);
    QString _SendCommandQuiet(const QString& line);
    void _SendTelnetCommand(const QString& line);
    // A correct reply (the word, exactly N values) is stored into the N outputs; otherwise an
    // ERROR line and the outputs stay as they are.
    template <typename A>
    bool _ParseValue1(const QString& reply, const QString& word, A& a);
    template <typename A, typename B>
    bool _ParseValue2(const QString& reply, const QString& word, A& a, B& b);
    template <typename A, typename B, typename C>
    bool _ParseValue3(const QString& reply, const QString& word, A& a, B& b, C& c);
    template <typename A, typename B, typename C, typename D>
    bool _ParseValue4(const QString& reply, const QString& word, A& a, B& b, C& c, D& d);
    template <typename A, typename B, typename C, typename D, typename E>
    bool _ParseValue5(const QString& reply, const QString& word, A& a, B& b, C& c, D& d, E& e);
    // True when the reply to the word carries a value beyond the model's limits (told once).
    bool _OutsideLimits(const QString& reply, const QString& word);
    // The _ParseValue operation for as many outputs as given.
    template <typename... T>
    bool _ParseValueN(const QString& reply, const QString& word, T&... outputs);
    template <typename... T>
    bool _QueryValues(const QString& word, T&... outputs);
    template <typename... T>
    bool _SetValues(const QString& word, T&... values);
    template <typename... T>
    bool _SetValuesQuiet(const QString& word, T&... values);
    void _BuildCommandTable();
    int _BackOffMs() const;
    static int _CheckGateMode(int mode);

    std::unique_ptr<Communicator> m_communicator;
    std::atomic<bool> m_closing{false};
    QObject* m_dataParser;
    SonarStateManager* m_stateManager = nullptr;
    QString m_welcomePartNumber;
    QString m_welcomeSerial;
    HeadValueLimits m_limits;
    QSet<QString> m_toldOutsideLimits;
    bool m_lastBeyondLimits = false;
    QMap<QString, int> m_commandIds;
    QTimer* m_reconnectTimer = nullptr;
    int m_rejections = 0;      // connections rejected in a row
    bool m_rejected = false;   // the current connection was rejected
    ConnectionState m_connectionState = Idle;
    QString m_connectionMessage;
    const Timing m_timing;
    QList<QMetaObject::Connection> m_wiring;
    double m_replyWaitLimit = 0.0;
};
