// The rotator actions of the control service against the rotator double: what each action calls,
// the automatic connection before every action but "connect", and the answers of the callbacks.

#include "WsTestSupport.h"

#include <QJsonArray>

#include <iterator>

namespace {

// The source is always an object here, since every request in these tests is valid JSON.
QByteArray ErrorAnswer(int code, const QString& message, const QJsonObject& source)
{
    return Indented(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}, {"source", source}}}});
}

std::string Plan(const QJsonArray& steps)
{
    return QJsonDocument(QJsonObject{{"clients", 1}, {"steps", steps}}).toJson(QJsonDocument::Compact).toStdString();
}

// The request, with members set, as indented JSON.
QByteArray Echo(const char* request, const QJsonObject& set = {})
{
    // Inserting replaces a member that is already there: a move sent with pan 5 is expected back
    // with pan 5.25. Without a set the request comes back unchanged but for its layout.
    QJsonObject o = Json(request);
    for (auto it = set.begin(); it != set.end(); ++it) o.insert(it.key(), it.value());
    return Indented(o);
}

// Its method is unknown, so it is answered without the rotator. Whatever arrives before this
// answer belongs to the request under test.
const QByteArray kSentinelAnswer = ErrorAnswer(-32601, "Method not found", Json(R"({"method": "sentinel"})"));

// Sends the request, waits for its answers, then for the answer of a request that is answered at
// once, so that the request has been handled when the client returns.
std::vector<ClientEvent> Exchange(const char* request, int answers)
{
    // With 0 answers the client sends the sentinel straight away, so an unexpected answer to a
    // silent action turns up as a surplus event.
    const QJsonArray steps{QJsonObject{{"text", request}, {"expect", answers}},
                           QJsonObject{{"text", R"({"method": "sentinel"})"}, {"expect", 1}}};
    return RunClient(40804, Plan(steps));
}

using Calls = std::vector<std::string>;

// One row: the state of the rotator, the results it is told to give, and what must come of the
// request on both sides, towards the client and towards the rotator.
struct ActionCase {
    const char* name;
    bool connected;
    // Null leaves the double's normal result, a success; the same goes for readResult.
    std::exception_ptr connectResult;
    std::exception_ptr readResult;
    const char* request;
    // The complete answers in order, without the sentinel's. Empty for actions that succeed
    // silently, such as set_motor_speed.
    std::vector<QByteArray> answers;
    // The calls the rotator must have seen, in order. Empty when the request is refused before it
    // gets there.
    Calls calls;
};

}  // namespace

// Runs every row against the same service and rotator double, so state must be set before a row
// and cleared after it.
TEST_F(ServicesTest, RotatorActionsCallTheRotatorAndAnswerFromItsCallbacks)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    // Takes the exception by its concrete type, so the pointer carries that type and not a base
    // class; the expected codes depend on it.
    auto error = [](auto e) { return std::make_exception_ptr(e); };
    const char* read = R"({"method": "rotator_control", "action": "get_current_location"})";
    // The answer reports the pan the rotator gives, not the one asked for: 5 comes back as 5.25
    // and -3 as -2.75. Pan and tilt are filled in only if the request had them, so a move with
    // neither is echoed as it was.
    const char* move = R"({"method": "rotator_control", "action": "move_to_location", "pan": 5})";
    // Used while up and while down. Up, it is refused without any call; down, "Connect" comes
    // first, because the automatic connection precedes the check of the parameters.
    const char* noSpeed = R"({"method": "rotator_control", "action": "set_motor_speed"})";
    // Only "connect" skips the automatic connection; even "disconnect" connects first when the
    // rotator is down. A port counts only together with an address, so port 4001 alone leads to a
    // plain "Connect". A failed connection is answered with -32015 and the action itself is never
    // called. Tilt is checked for its type but not passed on: pan -3 with tilt 7 calls "Move -3".
    const ActionCase cases[] = {
        {"read while down connects first", false, nullptr, nullptr, read, {Echo(read, {{"pan", 12.5}, {"tilt", 0}})},
         {"Connect", "ReadAngle"}},
        {"read while up", true, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "get_current_location", "pan": "old"})",
         {Echo(R"({"method": "rotator_control", "action": "get_current_location"})", {{"pan", 12.5}, {"tilt", 0}})},
         {"ReadAngle"}},
        {"connect to a named address and port", true, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "connect", "ip_address": "10.1.2.3", "port": 4001})",
         {"Connected\n"}, {"Connect 10.1.2.3:4001"}},
        {"connect to a named address", false, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "connect", "ip_address": "10.1.2.3"})", {"Connected\n"},
         {"Connect 10.1.2.3"}},
        {"connect with a port only uses the configuration", false, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "connect", "port": 4001})", {"Connected\n"}, {"Connect"}},
        {"connect fails", false, error(Rotator::ConnectionError("Connection refused")), nullptr,
         R"({"method": "rotator_control", "action": "connect"})",
         {ErrorAnswer(-32015, "Connection refused", Json(R"({"method": "rotator_control", "action": "connect"})"))},
         {"Connect"}},
        {"move with pan only", true, nullptr, nullptr, move, {Echo(move, {{"pan", 5.25}})}, {"Move 5"}},
        {"move with pan and tilt", true, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "move_to_location", "pan": -3, "tilt": 7})",
         {Echo(R"({"method": "rotator_control", "action": "move_to_location"})", {{"pan", -2.75}, {"tilt", 0}})},
         {"Move -3"}},
        {"move with neither goes to 0", true, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "move_to_location"})",
         {Echo(R"({"method": "rotator_control", "action": "move_to_location"})")}, {"Move 0"}},
        {"move refuses a tilt that is not a number", true, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "move_to_location", "tilt": "up"})",
         {ErrorAnswer(-32602, "Invalid parameters",
                      Json(R"({"method": "rotator_control", "action": "move_to_location", "tilt": "up"})"))},
         {}},
        {"failed automatic connection: the action does not run", false,
         error(Rotator::ConnectionError("Connection refused")), nullptr, move,
         {ErrorAnswer(-32015, "Connection refused", Json(move))}, {"Connect"}},
        {"speed", true, nullptr, nullptr, R"({"method": "rotator_control", "action": "set_motor_speed", "speed": 12.5})",
         {}, {"SetSpeed 12.5"}},
        {"speed missing while up", true, nullptr, nullptr, noSpeed,
         {ErrorAnswer(-32602, "Invalid parameters", Json(noSpeed))}, {}},
        {"speed missing while down", false, nullptr, nullptr, noSpeed,
         {ErrorAnswer(-32602, "Invalid parameters", Json(noSpeed))}, {"Connect"}},
        {"disconnect while down connects first", false, nullptr, nullptr,
         R"({"method": "rotator_control", "action": "disconnect"})", {}, {"Connect", "Disconnect"}},
        {"stop", true, nullptr, nullptr, R"({"method": "rotator_control", "action": "global_stop", "x": 1})", {},
         {"StopAction"}},
        {"factory defaults", true, nullptr, nullptr, R"({"method": "rotator_control", "action": "factory_defaults"})",
         {}, {"FactoryDefaults"}},
        // The rotator's failures by type.
        {"not connected", true, nullptr, error(Rotator::NotConnected()), read,
         {ErrorAnswer(-32015, "Rotator is not connected", Json(read))}, {"ReadAngle"}},
        {"parsing", true, nullptr, error(Rotator::ParsingError()), read,
         {ErrorAnswer(-32010, "Failed parsing response", Json(read))}, {"ReadAngle"}},
        {"queue full", true, nullptr, error(Rotator::CommandQueueFullError()), read,
         {ErrorAnswer(-32012, "Rotator Command Queue Full", Json(read))}, {"ReadAngle"}},
        {"scanning", true, nullptr, error(Rotator::ScanningError("Unknown Speed: 7")), read,
         {ErrorAnswer(-32013, "Unknown Speed: 7", Json(read))}, {"ReadAngle"}},
        {"timeout", true, nullptr, error(Rotator::TimeoutError()), read,
         {ErrorAnswer(-32019, "Unknown RotatorError: Rotator command response timed out", Json(read))}, {"ReadAngle"}},
        {"runtime error", true, nullptr, error(std::runtime_error("socket gone")), read,
         {ErrorAnswer(-32019, "Unknown runtime_error: socket gone", Json(read))}, {"ReadAngle"}},
        {"anything else", true, nullptr, error(17), read, {ErrorAnswer(-32019, "Unknown error", Json(read))},
         {"ReadAngle"}},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every row, because a connect or disconnect in an earlier row may have changed
        // it.
        rotator.SetConnected(c.connected);
        // A scripted result serves one call only: the rows after the failed connections that start
        // while down are expected to connect normally.
        if (c.connectResult) rotator.Script("Connect", c.connectResult);
        if (c.readResult) rotator.Script("ReadAngle", c.readResult);
        const std::vector<ClientEvent> events = Exchange(c.request, int(c.answers.size()));
        // One more than the row's answers, for the sentinel. The test stops on a mismatch because
        // the loop indexes the events by the row's answers.
        ASSERT_EQ(events.size(), c.answers.size() + 1);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_TRUE(events[i].binary);
            EXPECT_EQ(events[i].data.toStdString(), c.answers[i].toStdString());
        }
        // Being last, it shows that all of the row's answers came before it.
        EXPECT_EQ(events.back().data, kSentinelAnswer);
        // Lets the double finish its work before the calls are read; a silent action has no answer
        // that could mark its end.
        rotator.Drain();
        EXPECT_EQ(rotator.Calls(), c.calls);
        // Without this the next row would find this row's calls in front of its own.
        rotator.ClearCalls();
    }
}

TEST_F(ServicesTest, ConnectedIsTenBytes)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    const std::vector<ClientEvent> events = Exchange(R"({"method": "rotator_control", "action": "connect"})", 1);
    ASSERT_GE(events.size(), 1u);
    EXPECT_TRUE(events[0].binary);
    EXPECT_EQ(events[0].data, QByteArray("Connected\n"));
    // Nine letters and the newline: no terminating zero is sent, and the text is not wrapped in
    // JSON.
    EXPECT_EQ(events[0].data.size(), 10);
}

// The web service's part: every scanning request goes to IRotator::Scan with its two callbacks.
TEST_F(ServicesTest, ScanningAnswersOnceStartedAndASweepStopsItsRecording)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    // Guards order, which the signal slots fill on whichever thread emits while the test thread
    // reads it.
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(s);
    };
    // Takes the web service's place by handing both callbacks on to the rotator. Without it
    // neither callback would be called, and the client would wait for an answer that never comes.
    QObject::connect(control, &ZELKControlService::StartScanningRequest, control,
                     [&](Rotator::ScanningParams p, Rotator::Callback started, Rotator::Callback finished) {
                         // Noted before Scan is called, so the request stands first in order even
                         // if a callback runs during the call.
                         note(std::string("scan requested") + (finished.IsEmpty() ? "" : " with finish"));
                         rotator.Scan(p, started, finished);
                     },
                     Qt::DirectConnection);
    QObject::connect(control, &ZELKControlService::StartRecordingRequest, control,
                     [&](GridGeneratorParams p) { note("start recording " + QString::number(p.bin_size).toStdString()); },
                     Qt::DirectConnection);
    QObject::connect(control, &ZELKControlService::StopRecordingRequest, control, [&] { note("stop recording"); },
                     Qt::DirectConnection);
    // Already connected, so no automatic "Connect" appears among the calls compared below.
    rotator.SetConnected(true);

    struct Case {
        const char* request;
        std::vector<std::string> order;
        std::string scan;
    };
    // A plain scan has no finish callback and touches no recording. A sweep asked for by
    // start_recording carries one, which stops the recording at the end of the sweep. A continuous
    // scan has no end, so it starts the recording and passes no finish callback. The last number
    // of a scan call is the speed, 2 as requested or 1 when left out.
    const Case cases[] = {
        {R"({"method": "rotator_control", "action": "start_scanning", "start_angle": -10, "stop_angle": 10})",
         {"scan requested"}, "Scan sweep -10 10 20 1"},
        {R"({"method": "start_recording", "bin_size": 2,
             "rotator_message": {"start_angle": -40, "stop_angle": 40, "speed": 2}})",
         {"scan requested with finish", "start recording 2", "stop recording"}, "Scan sweep -40 40 20 2"},
        {R"({"method": "start_recording", "bin_size": 2,
             "rotator_message": {"start_angle": -40, "stop_angle": 40, "is_continuous": true}})",
         {"scan requested", "start recording 2"}, "Scan continuous -40 40 20 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // The single answer comes from the started callback and repeats the request.
        const std::vector<ClientEvent> events = Exchange(c.request, 1);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].data, Echo(c.request));
        // The answer tells only that the scan has started. "stop recording" comes from the finish
        // callback, so the double must be drained before order is compared.
        rotator.Drain();
        EXPECT_EQ(rotator.Calls(), Calls{c.scan});
        // Taken only now: held during the exchange, it would block the slots that write to order.
        // It is released at the end of each round, before the next request.
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(order, c.order);
        order.clear();
        rotator.ClearCalls();
    }

    // A refused scan starts no recording.
    rotator.Script("Scan", std::make_exception_ptr(Rotator::ScanningError("Invalid sectorSize: 0")));
    // The line break lies between two members, where JSON ignores it, so the parsed source is not
    // affected by it.
    const char* refused = R"({"method": "start_recording", "bin_size": 1,
                              "rotator_message": {"start_angle": 1, "stop_angle": 2}})";
    const std::vector<ClientEvent> events = Exchange(refused, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data, ErrorAnswer(-32013, "Invalid sectorSize: 0", Json(refused)));
    rotator.Drain();
    std::lock_guard<std::mutex> lock(mutex);
    // Neither "start recording" nor "stop recording" follows, so the recording depends on the
    // started callback reporting success.
    EXPECT_EQ(order, std::vector<std::string>{"scan requested with finish"});
}

TEST_F(ServicesTest, AClientGoneBeforeItsCallbackGetsNothingAndTheServiceGoesOn)
{
    REQUIRE_PRIVATE_NETWORK();
    StartServices();
    rotator.SetConnected(true);
    // Keeps the read pending, so that the client can leave between its request and the callback.
    rotator.holdReads = true;
    // Expects no answer to the read; the sentinel's answer shows that it was handled, and then the
    // client disconnects.
    Exchange(R"({"method": "rotator_control", "action": "get_current_location"})", 0);
    // The service must have dropped the client before the read is released, or the answer might
    // still find its socket.
    ASSERT_TRUE(WaitForClients(control, 0));
    // The order matters: the release lets the callback run, the drain waits for the double, and
    // the empty call below waits for what was posted to the service's thread.
    rotator.ReleaseReads();
    rotator.Drain();
    RunOn(control, [] {});  // the posted answer has found its socket gone

    // The same request from a new client, now answered in full, shows that the lost one left the
    // service and the rotator working.
    const char* read = R"({"method": "rotator_control", "action": "get_current_location"})";
    const std::vector<ClientEvent> events = Exchange(read, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data, Echo(read, {{"pan", 12.5}, {"tilt", 0}}));
}
