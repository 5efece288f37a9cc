// The control service's requests: the error answers, the signals of the accepted requests, the
// error functions handed to the web service, and what its log lines leave out.

#include "WsTestSupport.h"

#include "remote/branches/DesignTemplateReader.h"
#include "support/LogCapture.h"

#include <QJsonArray>

#include <iterator>

#include <thread>

namespace {

// Builds the whole expected answer, so that the tests compare it byte for byte, layout included.
// The source is a QJsonValue because it may be a string (the text of an unparsable request, or
// "Design template") or the parsed request object. QJsonObject keeps its keys sorted, so the order
// in which members are written here has no effect.
QByteArray ErrorAnswer(int code, const QString& message, const QJsonValue& source)
{
    QJsonObject error{{"code", code}, {"message", message}, {"source", source}};
    return Indented(QJsonObject{{"error", error}});
}

// A plan step that sends text and expects one answer (binary when asked to send binary).
QJsonObject Send(const QByteArray& text, bool binary, int expect = 1)
{
    // The key alone chooses the frame type; the payload is the same either way. An expect of 0
    // marks a request that must stay silent, and the client then goes on without waiting for an
    // answer.
    QJsonObject step{{binary ? "bytes" : "text", QString::fromUtf8(text)}, {"expect", expect}};
    return step;
}

// Packs the steps into the one-string JSON that RunClient takes. The tests here keep the default
// of one connection, so the answers come back in the order of the steps and can be matched by
// index.
std::string Plan(const QJsonArray& steps, int clients = 1)
{
    return QJsonDocument(QJsonObject{{"clients", clients}, {"steps", steps}}).toJson(QJsonDocument::Compact).toStdString();
}

// What the control service's signals brought, recorded on the thread that emitted them.
struct Signals {
    // Held by Add for each write. The tests read the lists without it, after RunClient has
    // returned, and so rely on the last awaited answer coming after the last signal.
    std::mutex mutex;
    // One entry per signal of whatever kind, in order of emission. The lists below grow only with
    // their own signal, so the indexes differ: in the accepted-requests test names[6] belongs to
    // templates[0].
    std::vector<std::string> names;
    std::vector<GridGeneratorParams> recordings;
    std::vector<std::map<std::string, bool>> selections;
    struct Template {
        std::string filename, database;
        std::vector<double> binSizes;
        // Whether the socket pointer was set at the moment of the signal. The pointer itself is
        // not kept, since a QPointer turns null once its socket is destroyed.
        bool hasSender;
    };
    std::vector<Template> templates;

    // Direct connections run each slot inside the emit, on the emitting thread, so the emitter
    // waits for the slot and for the callback given here. The slots capture this object's address
    // while the connections last as long as c, so this object must still exist whenever a signal
    // can come.
    void Connect(ZELKControlService* c, const std::function<void(const GridGeneratorParams&)>& onRecording = {},
                 const std::function<void(const std::string&, QPointer<QWebSocket>)>& onTemplate = {})
    {
        QObject::connect(c, &ZELKControlService::StartRecordingRequest, c, [this, onRecording](GridGeneratorParams p) {
            Add("StartRecording", [&] { recordings.push_back(p); });
            // Called after Add has released the mutex, so a callback may block or join a thread
            // without holding up another recording.
            if (onRecording) onRecording(p);
        }, Qt::DirectConnection);
        QObject::connect(c, &ZELKControlService::StopRecordingRequest, c, [this] { Add("StopRecording", [] {}); },
                         Qt::DirectConnection);
        QObject::connect(c, &ZELKControlService::ProcessSonarDataProcessRequest, c,
                         [this](std::map<std::string, bool> s) { Add("Process", [&] { selections.push_back(s); }); },
                         Qt::DirectConnection);
        QObject::connect(c, &ZELKControlService::DesignTemplateRequest, c,
                         [this, onTemplate](std::string f, std::string d, std::vector<double> b, QPointer<QWebSocket> s) {
                             // The sender is tested for null here, inside the emit, and not later
                             // when the client may have disconnected.
                             Add("DesignTemplate", [&] { templates.push_back({f, d, b, !s.isNull()}); });
                             if (onTemplate) onTemplate(f, s);
                         },
                         Qt::DirectConnection);
        // Records the name only and calls neither callback, so a scan requested under this
        // recorder gets no further. Tests that need the scan to run connect their own slot.
        QObject::connect(c, &ZELKControlService::StartScanningRequest, c,
                         [this](Rotator::ScanningParams, Rotator::Callback, Rotator::Callback) {
                             Add("StartScanning", [] {});
                         },
                         Qt::DirectConnection);
    }
    // Pushes the name and the data under one lock, so that both lists always agree. The function
    // runs with the mutex held and must not call Add again, because std::mutex is not recursive.
    template <typename F>
    void Add(const char* name, F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        names.push_back(name);
        f();
    }
};

struct ErrorCase {
    const char* request;
    int code;
    const char* message;
    bool textSource;  // the source is the request text itself, not the parsed object
};

}  // namespace

// Sends each malformed or unknown request once as text and once as binary, then checks that the
// answers are the same and that neither a signal nor a rotator call came of them.
TEST_F(ServicesTest, RefusedRequestsGetTheirErrorAnswerAsBinaryForTextAndBinaryFrames)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    Signals emitted;
    emitted.Connect(control);
    // Created before the requests are sent, as the lines checked at the end are written while they
    // are handled.
    LogCapture log("ZELKControlService");

    // The rows go from the outside in: text that is no JSON, JSON without a string method, a
    // method name in the wrong case, then known methods with missing, mistyped or out-of-range
    // members. A bin_size of -0.5 is refused here, while the next test shows 0 accepted. One bad
    // element is enough to refuse a list, as "2" in [1, "2"].
    const ErrorCase cases[] = {
        {"not json", -32700, "Parse error", true},
        {"[1,2]", -32600, "Invalid request", false},
        {"{\"method\": 5}", -32600, "Invalid request", false},
        {"{\"params\": 1}", -32600, "Invalid request", false},
        {"{\"method\": \"Start_recording\"}", -32601, "Method not found", false},
        {"{\"method\": \"start_recording\"}", -32602, "Invalid parameters", false},
        {"{\"method\": \"start_recording\", \"bin_size\": -0.5}", -32602, "Invalid parameters", false},
        {"{\"method\": \"start_recording\", \"bin_size\": \"1\"}", -32602, "Invalid parameters", false},
        {"{\"method\": \"start_recording\", \"bin_size\": 1, \"rotator_message\": {\"start_angle\": 10}}", -32602,
         "Invalid parameters", false},
        {"{\"method\": \"process_sonar_data\", \"packets\": [{\"packet\": \"Bathy\", \"process\": true}]}", -32602,
         "Invalid parameters", false},
        {"{\"method\": \"process_sonar_data\", \"packets\": {\"packet\": \"bathy\"}}", -32602, "Invalid parameters",
         false},
        {"{\"method\": \"process_sonar_data\"}", -32602, "Invalid parameters", false},
        {"{\"method\": \"design_template\", \"filename\": \"a.txt\", \"database_name\": \"d\", \"bin_sizes\": [1, \"2\"]}",
         -32602, "Invalid parameters", false},
        {"{\"method\": \"design_template\", \"filename\": \"a.txt\", \"bin_sizes\": [1]}", -32602, "Invalid parameters",
         false},
        {"{\"method\": \"rotator_control\"}", -32014, "Rotator Action not found", false},
        {"{\"method\": \"rotator_control\", \"action\": \"Connect\"}", -32014, "Rotator Action not found", false},
        {"{\"method\": \"rotator_control\", \"action\": 3}", -32014, "Rotator Action not found", false},
        {"{\"method\": \"rotator_control\", \"action\": \"connect\", \"ip_address\": \"127.0.0.1\", \"port\": 40.5}",
         -32602, "Invalid parameters", false},
        {"{\"method\": \"rotator_control\", \"action\": \"connect\", \"ip_address\": 7}", -32602, "Invalid parameters",
         false},
    };
    QJsonArray steps;
    // Text and binary are adjacent steps, which is what the index arithmetic below depends on.
    for (const ErrorCase& c : cases)
        for (bool binary : {false, true}) steps.append(Send(c.request, binary));
    const std::vector<ClientEvent> events = RunClient(40804, Plan(steps));

    // An assertion that stops the test, because the loop uses the event index to reach into cases
    // and a surplus event would read past its end.
    ASSERT_EQ(events.size(), 2 * std::size(cases));
    for (size_t i = 0; i < events.size(); ++i) {
        // Events 0 and 1 belong to cases[0], events 2 and 3 to cases[1]; the odd ones answer the
        // binary frame.
        const ErrorCase& c = cases[i / 2];
        SCOPED_TRACE(std::string(c.request) + (i % 2 ? " (binary)" : " (text)"));
        // For "[1,2]" the document holds an array, so object() gives an empty object and the
        // expected source is {}, not the array.
        const QJsonValue source = c.textSource ? QJsonValue(QString::fromUtf8(c.request))
                                               : QJsonValue(QJsonDocument::fromJson(c.request).object());
        // Holds for the text requests too: the answer's frame type does not follow that of the
        // request.
        EXPECT_TRUE(events[i].binary);
        EXPECT_EQ(events[i].data.toStdString(), ErrorAnswer(c.code, c.message, source).toStdString());
    }
    EXPECT_TRUE(emitted.names.empty());
    EXPECT_TRUE(rotator.Calls().empty());  // nothing queued or retried, no connection attempted

    // The log names the method and the size, never the request or the answer text.
    EXPECT_TRUE(log.Has("Responding with an error: code -32601, method unknown"));
    // "not json" is 8 characters long, space included.
    EXPECT_TRUE(log.Has("Method: unparsable, 8 bytes"));
    // Cut at the comma because the size that follows differs between the start_recording rows.
    EXPECT_TRUE(log.Has("Method: start_recording, "));
    for (const LogCapture::Line& line : log.Lines()) {
        // These two are text chosen by the client, one unparsable and one an unknown method. The
        // search is case-sensitive, so the logged name start_recording does not count as a match
        // for "Start_recording".
        EXPECT_EQ(line.message.find("not json"), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find("Start_recording"), std::string::npos) << line.message;
    }
}

// Silence cannot be awaited directly, so the accepted requests expect 0 answers and a final
// unknown method, which is answered, marks the end.
TEST_F(ServicesTest, AcceptedRequestsEmitTheirSignalsWithoutAnswer)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    Signals emitted;
    emitted.Connect(control);

    const QJsonArray steps{
        Send(R"({"method": "start_recording", "bin_size": 0})", false, 0),
        Send(R"({"method": "start_recording", "bin_size": 0.5, "database_name": "grid2", "record_type": "mb",
                 "datum": "altitude"})", true, 0),
        Send(R"({"method": "start_recording", "bin_size": 2, "database_name": 4})", false, 0),
        Send(R"({"method": "stop_recording", "whatever": 1})", false, 0),
        Send(R"({"method": "process_sonar_data", "packets": []})", false, 0),
        Send(R"({"method": "process_sonar_data", "packets": [{"packet": "bathy", "process": true},
                 {"packet": "snippet"}, {"packet": "watercolumn", "process": true},
                 {"packet": "bathy", "process": false}, {"packet": "sidescan", "process": "yes"}]})", false, 0),
        Send(R"({"method": "design_template", "filename": "t.txt", "database_name": "d", "bin_sizes": []})", false, 0),
        Send(R"({"method": "design_template", "filename": "t.txt", "database_name": "d", "bin_sizes": [0.5, 2]})",
             true, 0),
        // Answered at once: had any request above been answered, that answer would come first.
        Send(R"({"method": "none"})", false, 1),
    };
    const std::vector<ClientEvent> events = RunClient(40804, Plan(steps));
    // Exactly one event: a second one would mean that an accepted request had been answered.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].data.contains("-32601"));

    const std::vector<std::string> expected = {"StartRecording", "StartRecording", "StartRecording", "StopRecording",
                                               "Process",        "Process",        "DesignTemplate", "DesignTemplate"};
    // Stops the test on a mismatch, since the indexes used below exist only if each signal came as
    // often as listed.
    ASSERT_EQ(emitted.names, expected);
    EXPECT_EQ(emitted.recordings[0].bin_size, 0.0);
    // An absent database_name takes this default, whereas the third request, where it is the
    // number 4, gets the empty text.
    EXPECT_EQ(emitted.recordings[0].database_name, "pardo");
    EXPECT_EQ(emitted.recordings[0].record_type, "");
    // Compared with a default-constructed object, so the test does not repeat the default's value.
    EXPECT_EQ(emitted.recordings[0].georeferencing.datum, GridGeneratorParams().georeferencing.datum);
    // Set although this request raised no error; the web service needs it for failures that come
    // later.
    EXPECT_TRUE(bool(emitted.recordings[0].error_function));
    EXPECT_EQ(emitted.recordings[1].bin_size, 0.5);
    EXPECT_EQ(emitted.recordings[1].database_name, "grid2");
    EXPECT_EQ(emitted.recordings[1].record_type, "mb");
    EXPECT_EQ(emitted.recordings[1].georeferencing.datum, "altitude");
    EXPECT_EQ(emitted.recordings[2].database_name, "");  // not a string: the empty text
    // An empty packet list is valid and still emits the signal, with an empty map.
    EXPECT_TRUE(emitted.selections[0].empty());
    // Bathy comes twice, first true and then false, and the last entry wins. Snippet has no
    // process member and sidescan has the text "yes"; both count as false, without the request
    // being refused.
    const std::map<std::string, bool> selection = {
        {"bathy", false}, {"snippet", false}, {"watercolumn", true}, {"sidescan", false}};
    EXPECT_EQ(emitted.selections[1], selection);
    EXPECT_EQ(emitted.templates[0].binSizes, std::vector<double>{});
    EXPECT_EQ(emitted.templates[1].filename, "t.txt");
    EXPECT_EQ(emitted.templates[1].database, "d");
    EXPECT_EQ(emitted.templates[1].binSizes, (std::vector<double>{0.5, 2.0}));
    EXPECT_TRUE(emitted.templates[1].hasSender);
}

// The web service reports grid failures through the parameters' error function and design
// template failures through SendDesignTemplateError, from its own threads.
TEST_F(ServicesTest, LaterFailuresReachTheRequestingClient)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    Signals emitted;
    // Keyed by the record_type of the request, so each request picks its own failure. The 42 is
    // not a std::exception and so has no message to pass on.
    const std::map<std::string, std::exception_ptr> gridFailures = {
        {"line", std::make_exception_ptr(GridGeneration::CreatingGridLineError("Failed creating new DB grid line"))},
        {"branch", std::make_exception_ptr(GridGeneration::CreatingGridGeneratorBranchError())},
        {"runtime", std::make_exception_ptr(std::runtime_error("disk full"))},
        {"other", std::make_exception_ptr(42)},
    };
    // A local copy of the pointer, so that the lambdas can capture it by value instead of
    // capturing the fixture.
    ZELKControlService* service = control;
    emitted.Connect(
        control,
        [&](const GridGeneratorParams& p) {
            // Calls the error function from a foreign thread while the emitting thread waits in
            // join. The error function must therefore not wait for that thread, or neither would
            // go on. An unlisted record_type would make at() throw.
            std::thread([p, e = gridFailures.at(p.record_type)] { p.error_function(e); }).join();
        },
        [service](const std::string& file, QPointer<QWebSocket> sender) {
            std::thread([service, file, sender] {
                // The exception is thrown and caught within the thread, because one that leaves a
                // thread function ends the process.
                try {
                    if (file == "missing") throw DesignTemplateReader::FileNotFoundException("Error opening file: missing");
                    if (file == "bad") throw DesignTemplateReader::FileParseException("Empty file: bad");
                    if (file == "flat") throw DesignTemplateReader::ProcessingException("Triangulation failed: flat");
                    // Reached for the file name "odd": a type the reader does not define, expected
                    // to get the same code as a processing failure, -32605.
                    throw std::logic_error("odd");
                } catch (const std::exception& e) {
                    // Passed by reference from the catch, which keeps the thrown type; the code in
                    // the answer depends on it. The exception lives only until the handler ends,
                    // so nothing may refer to it after the call returns.
                    service->SendDesignTemplateError(e, sender);
                }
            }).join();
        });

    struct Case {
        const char* request;
        int code;
        const char* message;
        // Template failures name a fixed text as their source, whereas grid failures give back the
        // request object.
        bool templateSource;
    };
    // The two grid error types keep their own text, other std::exceptions get "Unknown error: " in
    // front of it, and the int leaves "Unknown error" alone.
    const Case cases[] = {
        {R"({"method": "start_recording", "bin_size": 1, "record_type": "line"})", -32101,
         "Failed creating new DB grid line", false},
        {R"({"method": "start_recording", "bin_size": 1, "record_type": "branch", "datum": "sea"})", -32102,
         "Failed creating grid generation branch", false},
        {R"({"method": "start_recording", "bin_size": 1, "record_type": "runtime"})", -32100, "Unknown error: disk full",
         false},
        {R"({"method": "start_recording", "bin_size": 1, "record_type": "other"})", -32100, "Unknown error", false},
        {R"({"method": "design_template", "filename": "missing", "database_name": "d", "bin_sizes": [1]})", -32603,
         "Error opening file: missing", true},
        {R"({"method": "design_template", "filename": "bad", "database_name": "d", "bin_sizes": [1]})", -32604,
         "Empty file: bad", true},
        {R"({"method": "design_template", "filename": "flat", "database_name": "d", "bin_sizes": [1]})", -32605,
         "Triangulation failed: flat", true},
        {R"({"method": "design_template", "filename": "odd", "database_name": "d", "bin_sizes": [1]})", -32605, "odd",
         true},
    };
    QJsonArray steps;
    // Each step waits for its answer, so event i belongs to cases[i] even though the failures are
    // raised on other threads.
    for (const Case& c : cases) steps.append(Send(c.request, false));
    const std::vector<ClientEvent> events = RunClient(40804, Plan(steps));
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < events.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.request);
        const QJsonValue source = c.templateSource ? QJsonValue(QStringLiteral("Design template"))
                                                   : QJsonValue(QJsonDocument::fromJson(c.request).object());
        EXPECT_TRUE(events[i].binary);
        EXPECT_EQ(events[i].data.toStdString(), ErrorAnswer(c.code, c.message, source).toStdString());
    }
}
