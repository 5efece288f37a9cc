#pragma once
// The program's side of the head's text-command protocol for one head: builds each command
// line, sends it through the link's reply wait, checks the reply against the command and reads
// its numbers back; keeps the control link alive and reads the firmware versions from the
// head's welcome text. Lives on the data machine's thread.

#include "Engine/Communicator.h"
#include "Engine/ConnectionStatus.h"
#include "model/SonarSetupData.h"

#include <QList>
#include <QMap>
#include <QObject>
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
        Communicator::Timing link;
    };

    // One reply line: the first word and the numbers that follow it (comment dropped).
    struct CommandReply {
        QString word;
        QList<double> values;
    };

    SonarCommunication(QObject* parent, QObject* dataReceiver);
    SonarCommunication(QObject* parent, QObject* dataReceiver, const Timing& timing);
    ~SonarCommunication() override;

    // Set from any thread before tear-down: no further command is sent.
    void SetClosing(bool on) { m_closing.store(on); }
    void SetStateManager(SonarStateManager* manager);
    void ConnectToHost(const QString& address);
    void DisconnectFromHost();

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
    void GetAutoGain(int& mode);
    void GetAutoGatePreset(int& preset);
    void GetDirection(double& direction);
    void GetFocus(float& focus);
    void GetGain(double& gain);
    void GetGains(double& gain, int& a, int& b, int& c);
    void GetGateOpeningAngle(double& angle);
    void GetGateTilt(double& tilt);
    void GetMix(int& mix);
    void GetMsb(float& frequency, float& bandwidth, int& amplitude, float& sweepTime);
    void GetOpeningAngle(double& angle);
    void GetPingRate(float& rate);
    void GetRange(double& startRange, double& stopRange, double& startDepth, double& stopDepth);
    void GetRange(double& start, double& stop);
    void GetResample(int& mode);
    void GetResolution(int& vertical, int& horizontal);
    void GetRollComp(int& on);
    void GetSideScanMode(int& mode);
    void GetSideScanSplit(float& direction, float& width);
    void GetSnippetRate(float& rate);
    void GetGateMode(int& mode);
    void GetMode(int& mode);
    void GetSoundVelocity(float& velocity);
    void GetStatThreshold(int& groupSize, int& colinearity, int& snr);
    void GetTxBeamNumber(int& beams);
    void GetTxDirection(float& direction);
    void GetTxOpeningAngle(float& angle);
    void GetTestPoint(int& point);
    void GetTimeSource(int& source);
    void GetTriggerMode(unsigned& mode);
    void GetTxAperture(int& elements, int& apodisation);
    void GetTx(double& frequency, double& bandwidth, int& amplitude, double& length, bool& matchedFilter);
    void GetVga(double& ramp, double& second);
    void GetTpRate(float& rate);

    // ---- setters: the variables receive the values the head echoed
    void SetAutoGain(int mode);
    void SetAutoGatePreset(int& preset);
    void SetBeamformer(float& focus, double& openingAngle, double& direction);
    void SetDirection(double& direction);
    void SetFocus(float& focus);
    void SetGain(double& gain);
    void SetGains(double gain, int a, int b, int c);
    void SetGateOpeningAngle(double& angle);
    void SetGateTilt(double& tilt);
    void SetGateTiltQuiet(double& tilt);
    void SetMix(int& mix);
    void SetMix(int& a, int& b);
    void SetMsb1(float& frequency, float& bandwidth, int& amplitude, float& sweepTime);
    void SetMsb2(float& frequency, float& bandwidth, int& amplitude, float& sweepTime);
    void SetOpeningAngle(double& angle);
    void SetPingRate(float& rate);
    void SetRange(double& startRange, double& stopRange, double& startDepth, double& stopDepth);
    void SetResample(int& mode);
    void SetResolution(int& vertical, int& horizontal);
    void SetRollComp(int& on);
    void SetSideScanMode(int& mode);
    void SetSideScanSplit(float& direction, float& width);
    void SetSideScanSplitQuiet(float& direction, float& width);
    void SetSnippetRate(float& rate);
    void SetDefault();
    void SetGateMode(int& mode);
    void SetMode(int& mode);
    void SetSoundVelocity(float& velocity);
    void SetStatThreshold(int& groupSize, int& colinearity, int& snr);
    void SetStatThresholdMd(int& a, int& b, int& c, int& d, int& e);
    void SetTxBeamNumber(int& beams);
    void SetTxDirection(float& direction);
    void SetTxDirectionQuiet(double& direction);
    void SetTxOpeningAngle(float& angle);
    void SetTpRange(double& start);
    void SetTestPoint(int& point);
    void SetTimeSource(TimingSource& source);
    void SetTriggerMode(unsigned& mode);
    void SetTxAperture(int& elements, int& apodisation);
    void SetTx(double& frequency, double& bandwidth, int& amplitude, double& length, bool& matchedFilter);
    void SetVga(double& ramp, double& second);
    void SetTpRate(float& rate);
    void SetPower(bool on);

signals:
    void ConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status);
    void SendingCommand(QString command);
    void ReceivingCommandReply(QString command);
    void AsyncResult(QString result);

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
    // Reply line to its word and numbers: comment dropped, parts that are no number skipped.
    static CommandReply _ParseReply(const QString& reply);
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
    static int _CheckGateMode(int mode);

    std::unique_ptr<Communicator> m_communicator;
    std::atomic<bool> m_closing{false};
    QObject* m_dataParser;
    SonarStateManager* m_stateManager = nullptr;
    QMap<QString, int> m_commandIds;
    QTimer* m_reconnectTimer = nullptr;
    ConnectionState m_connectionState = Idle;
    QString m_connectionMessage;
    const Timing m_timing;
    QList<QMetaObject::Connection> m_wiring;
};
