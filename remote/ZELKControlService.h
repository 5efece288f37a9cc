#pragma once
// The WebSocket control service "ZELKControl" (port 40804): one JSON request per message,
// looked up by its "method" and turned into a Qt signal or a rotator call. Answers go only to the
// requesting client, always as binary messages; errors are {"error": {"code", "message", "source"}}.

#include "remote/ZELKWebSocketServer.h"
#include "remote/nodes/GridGenerator.h"

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QPointer>
#include <QWebSocket>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IRotator;

class ZELKControlService : public ZELKWebSocketServer {
    Q_OBJECT
public:
    using Handler = std::function<void(ZELKControlService*, const QJsonObject&, QPointer<QWebSocket>)>;

    ZELKControlService(IRotator* rotator, QObject* parent);
    ~ZELKControlService() override;

    // Called from inside a catch block of a design template job: rethrows the exception being
    // handled, classifies it and answers the sender.
    void SendDesignTemplateError(const std::exception& error, QPointer<QWebSocket> sender);

    // The readers throw std::invalid_argument with their refusal text.
    static QJsonValue FindKey(const QJsonObject& request, const QString& key);
    static bool HasKey(const QJsonObject& request, const QString& key);
    static int GetInt(const QJsonObject& request, const QString& key);
    static double GetDouble(const QJsonObject& request, const QString& key);
    static std::string GetString(const QJsonObject& request, const QString& key);
    static bool GetBool(const QJsonObject& request, const QString& key);
    static int GetIntOr(const QJsonObject& request, const QString& key, int defaultValue);
    static double GetDoubleOr(const QJsonObject& request, const QString& key, double defaultValue);
    static bool GetBoolOr(const QJsonObject& request, const QString& key, bool defaultValue);
    static Rotator::ScanningParams ParseScanningParams(const QJsonObject& object);
    static std::map<std::string, bool> ParsePacketSelection(const QJsonObject& request, const QString& key);
    struct DesignTemplateRequestParams {
        std::string filename;
        std::string database;
        std::vector<double> binSizes;
    };
    static DesignTemplateRequestParams ParseDesignTemplateRequest(const QJsonObject& request);

    static QByteArray CreateErrorMessage(int code, const QString& message, const QJsonObject& source);
    static QByteArray CreateErrorMessage(int code, const QString& message, const QString& source);
    static QByteArray CreateErrorMessageForCode(int code, const QJsonObject& request);
    static QByteArray CreateGridErrorMessage(const std::exception_ptr& error, const QJsonObject& request);
    static QByteArray CreateRotatorErrorMessage(const std::exception_ptr& error, const QJsonObject& request);
    // Sends on the socket's thread; nothing when the socket is gone.
    void PostBinaryMessage(QPointer<QWebSocket> socket, const QByteArray& bytes);
    // A recording that failed (text: folder or file and cause): each client whose start_recording
    // came since the last failure or stop gets an error answer (kRecordingFailedCode, the text, its
    // request as source). On the service's thread.
    void AnswerRecordingFailure(const QString& text);
    // A start_recording the program refused (its client has its answer): a later failure no
    // longer answers it. On the service's thread.
    void ForgetRecordingRequest(quint64 request);
    static constexpr int kRecordingFailedCode = -32000;

signals:
    // request: the kept request's number, for ForgetRecordingRequest.
    void StartRecordingRequest(GridGeneratorParams params, quint64 request);
    void StopRecordingRequest();
    void ProcessSonarDataProcessRequest(std::map<std::string, bool> selection);
    void StartScanningRequest(Rotator::ScanningParams params, Rotator::Callback onScanStarted,
                              Rotator::Callback onScanFinished);
    void DesignTemplateRequest(std::string filename, std::string database, std::vector<double> binSizes,
                               QPointer<QWebSocket> sender);

protected slots:
    void _OnNewConnection() override;

private:
    // What callbacks hold of the service: they run only while the service exists (its
    // destructor clears the pointer, waiting for a callback that is running).
    struct Lifeline {
        std::recursive_mutex mutex;
        ZELKControlService* service = nullptr;
    };
    using Guarded = std::function<void(ZELKControlService*)>;
    // Runs f with the service if it still exists; from any thread.
    static void _WithService(const std::shared_ptr<Lifeline>& life, const Guarded& f);

    void _OnMessage(const QByteArray& message, QWebSocket* sender);
    void _StartRecording(const QJsonObject& request, QPointer<QWebSocket> sender);
    void _RotatorControl(const QJsonObject& request, QPointer<QWebSocket> sender);
    // A completion callback that answers failures with CreateRotatorErrorMessage and passes a
    // success to onSuccess, with the service.
    Rotator::Callback _RotatorCallback(const QJsonObject& request, QPointer<QWebSocket> sender,
                                       std::function<void(ZELKControlService*, const Rotator::CallbackParams&)> onSuccess);

    std::map<QString, Handler> m_methods;
    std::map<QString, Handler> m_actions;
    // The start_recording requests a failure answers, the newest kept of a long run.
    struct KeptRequest {
        quint64 number;
        QPointer<QWebSocket> sender;
        QJsonObject request;
    };
    std::vector<KeptRequest> m_recordingRequests;
    quint64 m_nextRequest = 0;
    IRotator* m_rotator;
    std::shared_ptr<Lifeline> m_life;
};
