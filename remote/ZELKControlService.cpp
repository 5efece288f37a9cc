/*
 * Takes JSON commands from WebSocket clients and turns them into Qt signals or calls on the
 * rotator. A message is parsed in _OnMessage and its "method" looked up in m_methods;
 * "rotator_control" then goes on to m_actions by its "action". The getters and parsers refuse bad
 * input by throwing std::invalid_argument, which becomes a -32602 answer echoing the request.
 * Results that come later arrive in callbacks that hold the shared Lifeline instead of the service
 * itself, and their answers go through PostBinaryMessage to the service's thread. Start requests
 * are kept by number, so that a recording that fails later can still be answered.
 */
#include "remote/ZELKControlService.h"

#include <algorithm>

#include "remote/branches/DesignTemplateReader.h"

#include "SettingsPanelControls/PeripheralControl/IRotator.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

#include <log4cpp/Category.hh>

#include <climits>
#include <cmath>
#include <stdexcept>

namespace {
// Looked up by name at each use, so no static reference has to be initialised before the first log
// line.
log4cpp::Category& ZELKControlServiceLog() { return log4cpp::Category::getInstance("ZELKControlService"); }

// Must list the same names as the keys of m_methods: a method added there but not here still
// works, but its log lines call it "unknown".
const char* const kMethods[] = {"start_recording", "stop_recording", "process_sonar_data", "rotator_control",
                                "design_template"};
// Stands as the "source" of design-template errors, because SendDesignTemplateError gets the
// socket but not the client's request.
const QString kDesignTemplate = QStringLiteral("Design template");
// Bytes of an unparsable message echoed as the "source" of its error answer.
constexpr int kEchoedSourceBytes = 256;

// Client texts go into log lines only as one of our own names.
std::string MethodLabel(const QJsonObject& request)
{
    // A missing method and one that is not a string both give "none"; a string outside kMethods
    // gives "unknown", so the client's own spelling stays out of the log.
    const QJsonValue method = request.value(QStringLiteral("method"));
    if (!method.isString()) return "none";
    for (const char* known : kMethods)
        if (method.toString() == QLatin1String(known)) return known;
    return "unknown";
}

// A text of the network for a log line: control characters become '?'.
std::string Printable(const QString& text)
{
    // Cut to 256 UTF-16 units before the conversion; the UTF-8 result can be longer in bytes.
    std::string out = text.left(256).toStdString();
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative, compare below 0x20 and turn into '?'. With it, "a\nb" becomes "a?b" and accented
    // letters pass unchanged.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

QByteArray Indented(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Indented); }

// Builds {"error": {"code", "message", "source"}}. The log line gets the code, the label and the
// size but not the message or the source, which may hold client text; callers must pass a label
// that is already fit for the log.
QByteArray ErrorMessage(int code, const QString& message, const QJsonValue& source, const std::string& method)
{
    QJsonObject error;
    error.insert(QStringLiteral("code"), code);
    error.insert(QStringLiteral("message"), message);
    error.insert(QStringLiteral("source"), source);
    QJsonObject answer;
    answer.insert(QStringLiteral("error"), error);
    const QByteArray bytes = Indented(answer);
    ZELKControlServiceLog().error("Responding with an error: code %d, method %s, %d bytes", code, method.c_str(), int(bytes.size()));
    return bytes;
}

// A queued signal copies its arguments by metatype, found under the name written in the signal's
// signature. Without these entries a connection to a receiver on another thread would not deliver.
void RegisterControlServiceTypes()
{
    // The static initialiser runs once, however many services are constructed, and is thread-safe
    // by the language's rules.
    static const bool once = [] {
        qRegisterMetaType<GridGeneratorParams>("GridGeneratorParams");
        // The name is in Qt's normalised form, with no space after the comma; that is the form in
        // which the signature is looked up.
        qRegisterMetaType<std::map<std::string, bool>>("std::map<std::string,bool>");
        qRegisterMetaType<Rotator::ScanningParams>("Rotator::ScanningParams");
        qRegisterMetaType<Rotator::Callback>("Rotator::Callback");
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<std::vector<double>>("std::vector<double>");
        qRegisterMetaType<QPointer<QWebSocket>>("QPointer<QWebSocket>");
        // A second name for the same type, for signatures that use the alias.
        qRegisterMetaType<QPointer<QWebSocket>>("websocketptr");
        return true;
    }();
    (void)once;
}
}  // namespace

// The rotator is not owned and is used without a null test, so it must be valid and outlive the
// service.
ZELKControlService::ZELKControlService(IRotator* rotator, QObject* parent)
    : ZELKWebSocketServer("ZELKControl", 40804, parent), m_rotator(rotator), m_life(std::make_shared<Lifeline>())
{
    RegisterControlServiceTypes();
    // From here on callbacks can reach the service; the destructor sets the pointer back to null.
    m_life->service = this;

    // Handlers get the service as their first argument, so member functions and lambdas without
    // captures fit the same table. A handler refuses a request by throwing std::invalid_argument,
    // before it emits or starts anything that the bad value would affect.
    m_methods[QStringLiteral("start_recording")] = &ZELKControlService::_StartRecording;
    m_methods[QStringLiteral("stop_recording")] = [](ZELKControlService* s, const QJsonObject&, QPointer<QWebSocket>) {
        // Cleared before the signal, so a failure reported after the stop finds no client waiting
        // for an answer.
        s->m_recordingRequests.clear();
        emit s->StopRecordingRequest();
    };
    m_methods[QStringLiteral("process_sonar_data")] = [](ZELKControlService* s, const QJsonObject& request,
                                                         QPointer<QWebSocket>) {
        // The selection is parsed in full before the signal goes out: one bad packet name refuses
        // the whole request and changes nothing.
        emit s->ProcessSonarDataProcessRequest(ParsePacketSelection(request, QStringLiteral("packets")));
    };
    m_methods[QStringLiteral("rotator_control")] = &ZELKControlService::_RotatorControl;
    m_methods[QStringLiteral("design_template")] = [](ZELKControlService* s, const QJsonObject& request,
                                                      QPointer<QWebSocket> sender) {
        // The signal carries the guarded socket along, since errors of the job are answered later,
        // through SendDesignTemplateError.
        DesignTemplateRequestParams p = ParseDesignTemplateRequest(request);
        emit s->DesignTemplateRequest(p.filename, p.database, p.binSizes, sender);
    };

    m_actions[QStringLiteral("connect")] = [](ZELKControlService* s, const QJsonObject& request,
                                              QPointer<QWebSocket> sender) {
        // Success is answered with plain text, not JSON; a failed connection gets the JSON error
        // that _RotatorCallback builds.
        Rotator::Callback done = s->_RotatorCallback(request, sender, [sender](ZELKControlService* svc, const auto&) {
            svc->PostBinaryMessage(sender, QByteArrayLiteral("Connected\n"));
        });
        // Three forms: without "ip_address" the configured address is used and a "port" in the
        // request is not read; with an address alone the configured port is used; with both, both
        // are taken from the request.
        if (!HasKey(request, QStringLiteral("ip_address"))) {
            ZELKControlServiceLog().info("Rotator connection requested to the configured address");
            s->m_rotator->Connect(done);
            return;
        }
        const QString address = QString::fromStdString(GetString(request, QStringLiteral("ip_address")));
        if (!HasKey(request, QStringLiteral("port"))) {
            ZELKControlServiceLog().info("Rotator connection requested to %s, configured port", Printable(address).c_str());
            s->m_rotator->Connect(address, done);
            return;
        }
        const int port = GetInt(request, QStringLiteral("port"));
        // Checked before Connect is called: 0 and 65536 are refused with -32602, 1 and 65535 pass.
        if (port < 1 || port > 65535) throw std::invalid_argument("port out of range");
        ZELKControlServiceLog().info("Rotator connection requested to %s port %d", Printable(address).c_str(), port);
        s->m_rotator->Connect(address, port, done);
    };
    // Disconnect and the three actions after it hand the rotator no callback, so their handlers
    // send the client nothing on success.
    m_actions[QStringLiteral("disconnect")] = [](ZELKControlService* s, const QJsonObject&, QPointer<QWebSocket>) {
        s->m_rotator->Disconnect();
    };
    m_actions[QStringLiteral("global_stop")] = [](ZELKControlService* s, const QJsonObject&, QPointer<QWebSocket>) {
        s->m_rotator->StopAction();
    };
    m_actions[QStringLiteral("factory_defaults")] = [](ZELKControlService* s, const QJsonObject&,
                                                       QPointer<QWebSocket>) { s->m_rotator->FactoryDefaults(); };
    m_actions[QStringLiteral("set_motor_speed")] = [](ZELKControlService* s, const QJsonObject& request,
                                                      QPointer<QWebSocket>) {
        s->m_rotator->SetSpeed(GetDouble(request, QStringLiteral("speed")));
    };
    m_actions[QStringLiteral("move_to_location")] = [](ZELKControlService* s, const QJsonObject& request,
                                                       QPointer<QWebSocket> sender) {
        // A missing pan counts as 0.0, whereas a pan that is present but not a number throws and
        // the rotator is not moved.
        const double pan = GetDoubleOr(request, QStringLiteral("pan"), 0.0);
        GetDoubleOr(request, QStringLiteral("tilt"), 0.0);  // checked; the rotator has no tilt axis
        s->m_rotator->Move(pan, s->_RotatorCallback(request, sender,
                                                    [request, sender](ZELKControlService* svc,
                                                                      const Rotator::CallbackParams& p) {
                                                        // The answer is the request with the rotator's
                                                        // reported angles put in, but only for keys the
                                                        // client sent. A request with pan 30 and no tilt,
                                                        // reported back as 29.9, is answered with pan 29.9
                                                        // and still no tilt.
                                                        QJsonObject answer = request;
                                                        if (answer.contains(QStringLiteral("pan")))
                                                            answer.insert(QStringLiteral("pan"), p.pan);
                                                        if (answer.contains(QStringLiteral("tilt")))
                                                            answer.insert(QStringLiteral("tilt"), p.tilt);
                                                        svc->PostBinaryMessage(sender, Indented(answer));
                                                    }));
    };
    m_actions[QStringLiteral("get_current_location")] = [](ZELKControlService* s, const QJsonObject& request,
                                                           QPointer<QWebSocket> sender) {
        s->m_rotator->ReadAngle(s->_RotatorCallback(
            request, sender, [request, sender](ZELKControlService* svc, const Rotator::CallbackParams& p) {
                // Unlike the move's answer, both angles are inserted whether or not the request
                // had such keys.
                QJsonObject answer = request;
                answer.insert(QStringLiteral("pan"), p.pan);
                answer.insert(QStringLiteral("tilt"), p.tilt);
                svc->PostBinaryMessage(sender, Indented(answer));
            }));
    };
    m_actions[QStringLiteral("start_scanning")] = [](ZELKControlService* s, const QJsonObject& request,
                                                     QPointer<QWebSocket> sender) {
        // Parsed first, so bad angles are refused before any signal. The scan is started by the
        // signal's receiver, not by a direct call on the rotator.
        const Rotator::ScanningParams params = ParseScanningParams(request);
        Rotator::Callback started =
            s->_RotatorCallback(request, sender, [request, sender](ZELKControlService* svc, const auto&) {
                svc->PostBinaryMessage(sender, Indented(request));
            });
        // The empty callback means that nothing here reacts to the end of the scan; a scan that
        // belongs to a recording is started in _StartRecording instead.
        emit s->StartScanningRequest(params, started, Rotator::Callback());
    };
}

ZELKControlService::~ZELKControlService()
{
    std::lock_guard<std::recursive_mutex> lock(m_life->mutex);  // waits for a running callback
    // A callback that comes later still shares the Lifeline, finds null in it and does nothing.
    m_life->service = nullptr;
}

// Runs f with the mutex held, so the service can't be destroyed halfway through it. The mutex is
// recursive because f may itself end up in another guarded call on the same thread, which a plain
// mutex would deadlock.
void ZELKControlService::_WithService(const std::shared_ptr<Lifeline>& life, const Guarded& f)
{
    std::lock_guard<std::recursive_mutex> lock(life->mutex);
    if (life->service) f(life->service);
}

void ZELKControlService::_OnNewConnection()
{
    QWebSocket* socket = _AddClient();
    // Null when no client was added; there is then nothing to listen to.
    if (!socket) return;
    // The raw pointer is fine to capture: the socket is the sender of the signal, so it exists
    // whenever the lambda runs.
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& message) { _OnMessage(message, socket); });
    // Text is turned back into UTF-8, so both kinds of message take the same path.
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { _OnMessage(message.toUtf8(), socket); });
}

void ZELKControlService::_OnMessage(const QByteArray& message, QWebSocket* sender)
{
    // Handlers keep this guarded pointer for answers sent later; it becomes null if the client's
    // socket is deleted meanwhile.
    const QPointer<QWebSocket> client(sender);
    const QJsonDocument document = QJsonDocument::fromJson(message);
    const QJsonObject request = document.object();  // an array gives an empty object
    if (ZELKControlServiceLog().isInfoEnabled())
        ZELKControlServiceLog().info("Message received to the Control Service. Sender: %s Method: %s, %d bytes",
                   sender->peerAddress().toString().toStdString().c_str(),
                   document.isNull() ? "unparsable" : MethodLabel(request).c_str(), int(message.size()));
    // An empty message counts as unparsable too. A valid array does not: it passes this test and
    // is answered as an invalid request, since its object has no method.
    if (document.isNull()) {
        // The echoed source is cut short: an unparsable message may be large and mostly escapes.
        _Send(sender, CreateErrorMessage(-32700, QStringLiteral("Parse error"),
                                         QString::fromUtf8(message.left(kEchoedSourceBytes))));
        return;
    }
    const QJsonValue method = request.value(QStringLiteral("method"));
    if (!method.isString()) {
        _Send(sender, CreateErrorMessageForCode(-32600, request));
        return;
    }
    try {
        // An unknown name makes at() throw std::out_of_range, answered with -32601. The same
        // exception leaving a handler would be answered as a missing method as well, so handlers
        // must report bad input as std::invalid_argument.
        const Handler& handler = m_methods.at(method.toString());
        handler(this, request, client);
    } catch (const std::out_of_range&) {
        _Send(sender, CreateErrorMessageForCode(-32601, request));
    } catch (const std::invalid_argument&) {
        _Send(sender, CreateErrorMessageForCode(-32602, request));
    }
}

// Starts a recording at once, or, if the request has a "rotator_message", when the rotator reports
// that the scan has started. In the first case no success answer is sent from here; in the second
// the request is echoed back.
void ZELKControlService::_StartRecording(const QJsonObject& request, QPointer<QWebSocket> sender)
{
    GridGeneratorParams params;
    const std::shared_ptr<Lifeline> life = m_life;
    // May be called long after this method has returned, so it holds copies of the request and the
    // guarded socket, and reaches the service through the Lifeline.
    params.error_function = [life, request, sender](std::exception_ptr error) {
        _WithService(life, [&](ZELKControlService* s) {
            s->PostBinaryMessage(sender, CreateGridErrorMessage(error, request));
        });
    };
    const double binSize = GetDouble(request, QStringLiteral("bin_size"));
    // Zero is accepted and passed on; -0.5 is refused with -32602.
    if (binSize < 0.0) throw std::invalid_argument("bin_size value is not positive or 0.0");
    params.bin_size = binSize;
    // Optional texts: an absent key leaves the value that GridGeneratorParams was built with.
    if (HasKey(request, QStringLiteral("database_name")))
        params.database_name = request.value(QStringLiteral("database_name")).toString().toStdString();
    if (HasKey(request, QStringLiteral("record_type")))
        params.record_type = request.value(QStringLiteral("record_type")).toString().toStdString();
    if (HasKey(request, QStringLiteral("datum")))
        params.georeferencing.datum = request.value(QStringLiteral("datum")).toString().toStdString();

    // Kept for a failure's answer; a client that repeats its request is kept once.
    constexpr size_t kKeptRequests = 16;
    // Drops the entries of closed sockets as well as this client's earlier one, so the list holds
    // at most one request for each client.
    m_recordingRequests.erase(std::remove_if(m_recordingRequests.begin(), m_recordingRequests.end(),
                                             [&](const KeptRequest& r) { return !r.sender || r.sender == sender; }),
                              m_recordingRequests.end());
    // The newest go to the back, so the front is the oldest. With 16 other clients kept, the first
    // is dropped and the new one makes 16 again; the dropped client gets no answer if the
    // recording fails.
    if (m_recordingRequests.size() >= kKeptRequests) m_recordingRequests.erase(m_recordingRequests.begin());
    // The number travels with the signal, so the receiver can name this very request to
    // ForgetRecordingRequest.
    const quint64 number = ++m_nextRequest;
    m_recordingRequests.push_back({number, sender, request});
    if (!HasKey(request, QStringLiteral("rotator_message"))) {
        emit StartRecordingRequest(params, number);
        return;
    }
    // A "rotator_message" that is not an object reads as an empty one, and the missing
    // "start_angle" then throws.
    const Rotator::ScanningParams scan =
        ParseScanningParams(request.value(QStringLiteral("rotator_message")).toObject());
    // If the scan can't start, _RotatorCallback answers with the error and this function is not
    // run, so no recording begins.
    Rotator::Callback started =
        _RotatorCallback(request, sender, [params, request, sender, number](ZELKControlService* s, const auto&) {
            emit s->StartRecordingRequest(params, number);
            s->PostBinaryMessage(sender, Indented(request));
        });
    Rotator::Callback finished;
    // A scan with an end also ends the recording, whatever error its callback carries. A
    // continuous scan leaves the callback empty, and the recording runs until it is stopped
    // otherwise.
    if (!scan.continuous)
        finished = Rotator::Callback([life](const Rotator::CallbackParams&) {
            _WithService(life, [](ZELKControlService* s) { emit s->StopRecordingRequest(); });
        });
    emit StartScanningRequest(scan, started, finished);
}

// Answers every client still waiting, each with its own request as the source.
void ZELKControlService::AnswerRecordingFailure(const QString& text)
{
    std::vector<KeptRequest> requests;
    // The swap empties the member list before the first answer is sent, so a second failure does
    // not answer the same requests again.
    requests.swap(m_recordingRequests);
    for (const KeptRequest& r : requests)
        if (r.sender) PostBinaryMessage(r.sender, CreateErrorMessage(kRecordingFailedCode, text, r.request));
}

// Removes one request by number, so a later failure no longer answers it; a number that is not in
// the list changes nothing.
void ZELKControlService::ForgetRecordingRequest(quint64 request)
{
    m_recordingRequests.erase(std::remove_if(m_recordingRequests.begin(), m_recordingRequests.end(),
                                             [&](const KeptRequest& r) { return r.number == request; }),
                              m_recordingRequests.end());
}

void ZELKControlService::_RotatorControl(const QJsonObject& request, QPointer<QWebSocket> sender)
{
    const QJsonValue actionValue = request.value(QStringLiteral("action"));
    // An absent action or one that is not a string becomes a null name, which matches no entry and
    // gets the -32014 answer.
    const QString action = actionValue.isString() ? actionValue.toString() : QString();
    const auto it = m_actions.find(action);
    // Tested before the connection, so a misspelt action does not make the rotator connect.
    if (it == m_actions.end()) {
        if (sender) _Send(sender, CreateErrorMessage(-32014, QStringLiteral("Rotator Action not found"), request));
        return;
    }
    // A copy, because the callback below may run after this method has returned.
    const Handler handler = it->second;
    // "connect" is left out, since it makes the connection itself, possibly to another address.
    // The other actions wait for the connection, and if that fails the client gets its error and
    // the action is not run.
    if (action != QLatin1String("connect") && !m_rotator->GetState().connected) {
        ZELKControlServiceLog().info("Rotator not connected: connecting to the configured address before \"%s\"",
                   action.toStdString().c_str());
        m_rotator->Connect(_RotatorCallback(request, sender,
                                            [handler, request, sender](ZELKControlService* s, const auto&) {
                                                // When the callback runs later, the try block in
                                                // _OnMessage is gone. A bad parameter, such as a
                                                // text for "speed", has to be caught here to get the
                                                // same -32602 answer.
                                                try {
                                                    handler(s, request, sender);
                                                } catch (const std::invalid_argument&) {
                                                    s->PostBinaryMessage(sender,
                                                                         CreateErrorMessageForCode(-32602, request));
                                                }
                                            }));
        return;
    }
    handler(this, request, sender);
}

// Wraps onSuccess for the rotator: an error in the result is answered to the client with the
// request as its source, otherwise onSuccess runs. Both happen under the Lifeline's lock, and
// neither happens once the service is gone.
Rotator::Callback ZELKControlService::_RotatorCallback(
    const QJsonObject& request, QPointer<QWebSocket> sender,
    std::function<void(ZELKControlService*, const Rotator::CallbackParams&)> onSuccess)
{
    const std::shared_ptr<Lifeline> life = m_life;
    return Rotator::Callback([life, request, sender, onSuccess](const Rotator::CallbackParams& p) {
        _WithService(life, [&](ZELKControlService* s) {
            if (p.error)
                s->PostBinaryMessage(sender, CreateRotatorErrorMessage(p.error, request));
            else
                onSuccess(s, p);
        });
    });
}

// Callable from any thread while the service exists. On the service's own thread the send happens
// at once, on another it is queued with its own copy of the bytes; a call still queued when the
// service is destroyed is dropped.
void ZELKControlService::PostBinaryMessage(QPointer<QWebSocket> socket, const QByteArray& bytes)
{
    // Posted to the service, whose thread owns the sockets: the guarded pointer is only tested
    // where a socket can be deleted.
    QMetaObject::invokeMethod(
        this, [this, socket, bytes] {
            if (socket) _Send(socket, bytes);
        },
        Qt::AutoConnection);
}

void ZELKControlService::SendDesignTemplateError(const std::exception& error, QPointer<QWebSocket> sender)
{
    // Stays for a ProcessingException and for unknown types alike; these two differ only in the
    // prefix of the log line.
    int code = -32605;
    bool known = true;
    auto classify = [&](const std::exception& e) {
        if (dynamic_cast<const DesignTemplateReader::FileNotFoundException*>(&e))
            code = -32603;
        else if (dynamic_cast<const DesignTemplateReader::FileParseException*>(&e))
            code = -32604;
        else if (!dynamic_cast<const DesignTemplateReader::ProcessingException*>(&e))
            known = false;
    };
    std::string what = error.what();
    // Inside a catch block the exception being handled takes precedence over the argument, for
    // both the code and the text: rethrowing it gives back its real type, even if the caller
    // passed a copy cut down to a base class.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            classify(e);
            what = e.what();
        } catch (...) {
            // What is being handled has no what() to read, so the argument supplies both type and
            // text.
            classify(error);
        }
    } else {
        classify(error);
    }
    if (ZELKControlServiceLog().isErrorEnabled())
        ZELKControlServiceLog().error("%s%s", known ? "Design template error: " : "Unknown design template error: ", what.c_str());
    PostBinaryMessage(sender, ErrorMessage(code, QString::fromStdString(what), kDesignTemplate, "design_template"));
}

// The thrown exception turns a missing required key into a -32602 answer. A key whose value is
// null is found, and is then refused by the typed getters.
QJsonValue ZELKControlService::FindKey(const QJsonObject& request, const QString& key)
{
    const auto it = request.constFind(key);
    if (it == request.constEnd()) throw std::invalid_argument("key not found in message");
    return it.value();
}

// True for a key with a null value too, so the getters with a default throw on null instead of
// using the default.
bool ZELKControlService::HasKey(const QJsonObject& request, const QString& key) { return request.contains(key); }

int ZELKControlService::GetInt(const QJsonObject& request, const QString& key)
{
    const QJsonValue v = FindKey(request, key);
    const double d = v.toDouble();
    // JSON has one number type, so a whole number is recognised by its value: 3.0 gives 3, while
    // 2.5 and 1e10 are refused. The range must be tested before the cast, which is undefined for
    // values an int can't hold.
    if (!v.isDouble() || d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        throw std::invalid_argument("value is not int");
    return int(d);
}

double ZELKControlService::GetDouble(const QJsonObject& request, const QString& key)
{
    const QJsonValue v = FindKey(request, key);
    // Whole numbers pass as well: 5 is read as 5.0. A number written as a text is refused.
    if (!v.isDouble()) throw std::invalid_argument("value is not double");
    return v.toDouble();
}

std::string ZELKControlService::GetString(const QJsonObject& request, const QString& key)
{
    const QJsonValue v = FindKey(request, key);
    if (!v.isString()) throw std::invalid_argument("value is not string");
    return v.toString().toStdString();
}

bool ZELKControlService::GetBool(const QJsonObject& request, const QString& key)
{
    const QJsonValue v = FindKey(request, key);
    // Strict: 1 and "true" are refused, not converted.
    if (!v.isBool()) throw std::invalid_argument("value is not bool");
    return v.toBool();
}

int ZELKControlService::GetIntOr(const QJsonObject& request, const QString& key, int defaultValue)
{
    // The default stands in for an absent key alone; a value of the wrong type still throws. The
    // two getters below do the same.
    return HasKey(request, key) ? GetInt(request, key) : defaultValue;
}

double ZELKControlService::GetDoubleOr(const QJsonObject& request, const QString& key, double defaultValue)
{
    return HasKey(request, key) ? GetDouble(request, key) : defaultValue;
}

bool ZELKControlService::GetBoolOr(const QJsonObject& request, const QString& key, bool defaultValue)
{
    return HasKey(request, key) ? GetBool(request, key) : defaultValue;
}

// Both angles are required, the rest is optional. {"start_angle": -45, "stop_angle": 45} gives a
// scan that is not continuous, at speed 1; a speed of 2.5 is refused because it must be whole. The
// angles' range and order are not checked here.
Rotator::ScanningParams ZELKControlService::ParseScanningParams(const QJsonObject& object)
{
    Rotator::ScanningParams p;
    p.continuous = GetBoolOr(object, QStringLiteral("is_continuous"), false);
    p.startAngle = GetDouble(object, QStringLiteral("start_angle"));
    p.stopAngle = GetDouble(object, QStringLiteral("stop_angle"));
    p.speed = GetIntOr(object, QStringLiteral("speed"), 1);
    return p;
}

std::map<std::string, bool> ZELKControlService::ParsePacketSelection(const QJsonObject& request, const QString& key)
{
    const QJsonValue value = FindKey(request, key);
    // An empty array is accepted and gives an empty selection.
    if (!value.isArray()) throw std::invalid_argument("value is not array");
    std::map<std::string, bool> selection;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject entry = element.toObject();
        const QJsonValue packet = entry.value(QStringLiteral("packet"));
        // An element that is not an object reads as an empty one, so it fails the name test below
        // and the request is refused.
        const QString name = packet.isString() ? packet.toString() : QString();
        if (name != QLatin1String("bathy") && name != QLatin1String("sidescan") && name != QLatin1String("snippet") &&
            name != QLatin1String("watercolumn"))
            throw std::invalid_argument("packet name must be: bathy, sidescan, snippet, watercolumn");
        const QJsonValue process = entry.value(QStringLiteral("process"));
        // A missing "process", or one that is not a bool, counts as false. If a packet is named
        // twice, the last entry wins.
        selection[name.toStdString()] = process.isBool() && process.toBool();
    }
    return selection;
}

// All three keys are required. One bin size that is not a number refuses the whole request; an
// empty list passes, and the sizes keep the client's order.
ZELKControlService::DesignTemplateRequestParams ZELKControlService::ParseDesignTemplateRequest(
    const QJsonObject& request)
{
    DesignTemplateRequestParams p;
    p.filename = GetString(request, QStringLiteral("filename"));
    p.database = GetString(request, QStringLiteral("database_name"));
    const QJsonValue sizes = FindKey(request, QStringLiteral("bin_sizes"));
    if (!sizes.isArray()) throw std::invalid_argument("value is not array");
    for (const QJsonValue& size : sizes.toArray()) {
        if (!size.isDouble()) throw std::invalid_argument("value is not double");
        p.binSizes.push_back(size.toDouble());
    }
    return p;
}

QByteArray ZELKControlService::CreateErrorMessage(int code, const QString& message, const QJsonObject& source)
{
    return ErrorMessage(code, message, source, MethodLabel(source));
}

QByteArray ZELKControlService::CreateErrorMessage(int code, const QString& message, const QString& source)
{
    // The source is a plain text here, so it doubles as the log label once its control characters
    // are replaced. For a parse error the text is raw client input, and a fixed word is logged
    // instead.
    return ErrorMessage(code, message, source, code == -32700 ? "unparsable" : Printable(source));
}

QByteArray ZELKControlService::CreateErrorMessageForCode(int code, const QJsonObject& request)
{
    // Stays for any code other than the three below.
    QString message = QStringLiteral("Unknown error");
    if (code == -32600)
        message = QStringLiteral("Invalid request");
    else if (code == -32601)
        message = QStringLiteral("Method not found");
    else if (code == -32602)
        message = QStringLiteral("Invalid parameters");
    return CreateErrorMessage(code, message, request);
}

// Rethrows the stored exception to find its type. The two grid errors come before
// std::runtime_error because the first matching handler wins. An exception of any other type is
// answered without its text.
QByteArray ZELKControlService::CreateGridErrorMessage(const std::exception_ptr& error, const QJsonObject& request)
{
    if (!error) return CreateErrorMessage(-32100, QStringLiteral("Unknown error"), request);
    try {
        std::rethrow_exception(error);
    } catch (const GridGeneration::CreatingGridLineError& e) {
        return CreateErrorMessage(-32101, QString::fromStdString(e.what()), request);
    } catch (const GridGeneration::CreatingGridGeneratorBranchError& e) {
        return CreateErrorMessage(-32102, QString::fromStdString(e.what()), request);
    } catch (const std::runtime_error& e) {
        return CreateErrorMessage(-32100, QStringLiteral("Unknown error: ") + QString::fromStdString(e.what()), request);
    } catch (...) {
        return CreateErrorMessage(-32100, QStringLiteral("Unknown error"), request);
    }
}

// Works like CreateGridErrorMessage, with the rotator's own error types first and the broader ones
// after them. NotConnected and ConnectionError share -32015, so a client tells them apart by the
// message alone.
QByteArray ZELKControlService::CreateRotatorErrorMessage(const std::exception_ptr& error, const QJsonObject& request)
{
    if (!error) return CreateErrorMessage(-32019, QStringLiteral("Unknown error"), request);
    auto answer = [&](int code, const QString& prefix, const std::exception& e) {
        return CreateErrorMessage(code, prefix + QString::fromStdString(e.what()), request);
    };
    try {
        std::rethrow_exception(error);
    } catch (const Rotator::NotConnected& e) {
        return answer(-32015, QString(), e);
    } catch (const Rotator::ConnectionError& e) {
        return answer(-32015, QString(), e);
    } catch (const Rotator::ParsingError& e) {
        return answer(-32010, QString(), e);
    } catch (const Rotator::CommandQueueFullError& e) {
        return answer(-32012, QString(), e);
    } catch (const Rotator::ScanningError& e) {
        return answer(-32013, QString(), e);
    } catch (const Rotator::RotatorError& e) {
        // The general types get a prefix naming what was caught: a RotatorError saying "jam" is
        // answered as "Unknown RotatorError: jam".
        return answer(-32019, QStringLiteral("Unknown RotatorError: "), e);
    } catch (const std::runtime_error& e) {
        return answer(-32019, QStringLiteral("Unknown runtime_error: "), e);
    } catch (...) {
        return CreateErrorMessage(-32019, QStringLiteral("Unknown error"), request);
    }
}

#include "moc_ZELKControlService.cpp"
