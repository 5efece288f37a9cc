/*
 * Drives S7kListener over loopback TCP and checks the frames it sends, its messages and the
 * subscription counts in the state manager. Tests build request bytes with Request7500 or
 * Subscribe and write them through a Connection, which cuts the reply stream into frames. The
 * listener answers on its own thread, while its signals and the count changes run on the test's
 * thread and become visible when WaitFor processes events. Checks on such state therefore poll,
 * and the frame count passed to Send is the total since the connection opened.
 */
#include "Engine/StateManager.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kSettingsRecords.h"
#include "Export/server/S7kListener.h"
#include "model/SonarSetup.h"
#include "model/SystemStateRecords.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>
#include <functional>
#include <sstream>
#include <memory>
#include <thread>
#include <vector>

using namespace S7kDataDefinitions;

namespace {

// Writes in the host's byte order, and offset need not be aligned. There is no range check, so
// offset + 4 must lie within the array.
void PutU32(QByteArray& b, int offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }
template <typename T>
T GetAt(const QByteArray& b, int offset)
{
    T v;
    std::memcpy(&v, b.constData() + offset, sizeof v);
    return v;
}

// The layout is a 36-byte network header, a 64-byte record frame, a 24-byte type header, the data
// words and 4 closing bytes. Without data that makes 128 bytes, and the data starts at 36 + 64 +
// 24 = 124. Fields not set here stay zero, the closing bytes included.
QByteArray Request7500(uint32_t remoteId, const std::vector<uint32_t>& data, uint32_t ticket = 77)
{
    QByteArray f(36 + 64 + 24 + int(4 * data.size()) + 4, '\0');
    PutU32(f, 12, uint32_t(f.size()));
    PutU32(f, 40, 0x0000FFFF);
    PutU32(f, 68, 7500);
    PutU32(f, 100, remoteId);
    PutU32(f, 104, ticket);
    for (size_t i = 0; i < data.size(); ++i) PutU32(f, 124 + int(4 * i), data[i]);
    return f;
}

// Puts the number of types before the list: {7006, 9999} becomes the words 2, 7006, 9999. An empty
// list still sends the word 0.
QByteArray Subscribe(const std::vector<uint32_t>& types)
{
    std::vector<uint32_t> d{uint32_t(types.size())};
    d.insert(d.end(), types.begin(), types.end());
    return Request7500(1051, d);
}

// QCoreApplication refers to argc and argv for its whole life, so they are static. A process may
// hold one application object, which the tests share.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "s7kserver_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Polls while running the event loop, without which queued signals would not reach this thread.
// The condition is tested before the clock, so it runs at least once; it may have side effects, as
// the one in WaitForFrames does.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class Manager : public StateManager {
public:
    explicit Manager(int mode)
    {
        auto setup = std::make_shared<SonarSetup>();
        setup->GetSetupData().mode = mode;
        _SetSonarSetup(setup);
    }
};

// Keeps the raw descriptor and creates no socket for it, which leaves the connection free for the
// listener to adopt. -1 means that no client has come yet.
class Handoff : public QTcpServer {
public:
    qintptr descriptor = -1;

protected:
    void incomingConnection(qintptr d) override { descriptor = d; }
};

struct Frame {
    uint32_t type;
    uint16_t transmission;
    QByteArray bytes;
};

// A listener serving one loopback client; its signals reach the test's thread queued.
struct Connection {
    // The order matters: prepare changes the manager before the listener is created with it, and
    // the descriptor must have arrived before it is passed on. With shared set, several
    // connections count in one manager.
    explicit Connection(int mode = 1, std::function<void(Manager&)> prepare = {}, Manager* shared = nullptr)
        : own(mode), manager(shared ? *shared : own)
    {
        EnsureApp();
        if (prepare) prepare(manager);
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(WaitFor([&] { return server.descriptor >= 0; }));
        listener = std::make_unique<S7kListener>(int(server.descriptor), device, &profile, S7kInstallationInfo(),
                                                 &manager);
        // With client as the context object the lambdas run on the test's thread, so messages and
        // removed need no lock.
        QObject::connect(listener.get(), &S7kListener::Send_Message, &client, [this](QString m) { messages << m; });
        QObject::connect(listener.get(), &S7kListener::RemoveListener, &client,
                         [this](const S7kListener*) { ++removed; });
    }
    // The counts are given back and the listener destroyed while the manager and the profile it
    // points to are still alive.
    ~Connection()
    {
        if (listener) listener->ReleaseSubscriptionCounts();
        listener.reset();
    }

    // Sends bytes and waits until at least count frames arrived in all.
    bool Send(const QByteArray& bytes, size_t count)
    {
        client.write(bytes);
        return WaitForFrames(count);
    }
    // TCP keeps no frame boundaries, so bytes gather in received and are cut by the size field at
    // offset 12. A partial frame stays for the next pass, and one read may give several frames. A
    // size below 72 stops the cutting, as the type at offset 68 would not fit in the frame.
    bool WaitForFrames(size_t count, int ms = 5000)
    {
        return WaitFor([&] {
            received += client.readAll();
            while (received.size() >= 36) {
                const uint32_t size = GetAt<uint32_t>(received, 12);
                if (uint32_t(received.size()) < size || size < 72) break;
                frames.push_back({GetAt<uint32_t>(received, 68), GetAt<uint16_t>(received, 10), received.left(size)});
                received.remove(0, int(size));
            }
            return frames.size() >= count;
        }, ms);
    }
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> t;
        for (const Frame& f : frames) t.push_back(f.type);
        return t;
    }
    bool HasMessage(const QString& text) const
    {
        for (const QString& m : messages)
            if (m.contains(" - " + text + "\n")) return true;
        return false;
    }
    int Count(int i) const { return manager.GetS7kSettings().values[i]; }

    // Declared before manager, because members are initialised in declaration order and manager
    // may refer to it.
    Manager own;
    Manager& manager;
    S7kDeviceInfo device;
    S7kListener::ProfilePtr profile;
    Handoff server;
    QTcpSocket client;
    std::unique_ptr<S7kListener> listener;
    QByteArray received;
    std::vector<Frame> frames;
    QStringList messages;
    int removed = 0;
};

std::shared_ptr<RemoteControlSonarSettings> Settings7503(float frequency)
{
    SonarSetup setup;
    setup.GetSetupData().frequency = int(frequency);
    auto r = std::make_shared<RemoteControlSonarSettings>(setup, S7kDeviceInfo());
    return r;
}

}  // namespace

TEST(S7kListener, SubscriptionRepliesAndCounts)
{
    Connection c(1);
    // One supported type is enough for an acknowledge (7501); 9999 is reported in a message.
    ASSERT_TRUE(c.Send(Subscribe({7006, 9999}), 1));
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501}));
    EXPECT_EQ(c.frames[0].transmission, 1);
    EXPECT_EQ(GetAt<uint32_t>(c.frames[0].bytes, 100), 77u);  // ticket copied
    // Count changes run on the state manager's thread, here the test's.
    EXPECT_TRUE(WaitFor([&] { return c.Count(0) == 1; }));
    EXPECT_TRUE(c.HasMessage("Adding record 7006 to subscription"));
    EXPECT_TRUE(c.HasMessage("Record Subscription to record of type 9999 not supported"));
    EXPECT_TRUE(c.messages.first().contains("IP: 127.0.0.1. Desc: "));

    // The same request again: acknowledged, counts unchanged.
    ASSERT_TRUE(c.Send(Subscribe({7006}), 2));
    EXPECT_EQ(c.frames[1].type, 7501u);
    EXPECT_EQ(c.frames[1].transmission, 2);
    EXPECT_EQ(c.Count(0), 1);

    // Two requests in one read, answered in order: nothing supported, then an unknown kind.
    ASSERT_TRUE(c.Send(Subscribe({}) + Request7500(1234, {}), 4));
    EXPECT_EQ(c.frames[2].type, 7502u);
    EXPECT_EQ(c.frames[3].type, 7502u);
    // The type header starts at 100 with the ticket, and the code lies 20 bytes further on, at
    // 120.
    EXPECT_EQ(GetAt<uint32_t>(c.frames[3].bytes, 120), 0x7007u);  // error code
    EXPECT_TRUE(c.HasMessage("Remote Control Type 1234 is not supported"));

    // End all: acknowledged, counts released, only the always-sent types remain.
    ASSERT_TRUE(c.Send(Request7500(1052, {}), 5));
    EXPECT_EQ(c.frames[4].type, 7501u);
    // The reset follows the acknowledge on the listener's thread.
    EXPECT_TRUE(WaitFor([&] { return c.Count(0) == 0; }));
    EXPECT_EQ(c.listener->GetSubscriptions(), (std::set<uint32_t>{7001, 7501, 7502}));
}

// The mode decides: 7006 is refused in mode 3 but accepted in mode 6, where 7007 is refused. Each
// case needs a new connection, since the manager takes its mode when constructed.
TEST(S7kListener, SupportedTypesFollowTheMode)
{
    struct Case {
        int mode;
        uint32_t type;
        uint32_t reply;
    } cases[] = {{6, 7007, 7502}, {3, 7006, 7502}, {6, 7006, 7501}, {7, 7042, 7501}};
    for (const Case& k : cases) {
        Connection c(k.mode);
        ASSERT_TRUE(c.Send(Subscribe({k.type}), 1)) << k.mode << " " << k.type;
        EXPECT_EQ(c.frames[0].type, k.reply) << k.mode << " " << k.type;
    }
}

TEST(S7kListener, SingleRecordRequests)
{
    Connection c(1);
    // 7001: acknowledged, then the configuration.
    ASSERT_TRUE(c.Send(Request7500(1050, {7001}), 2));
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501, 7001}));
    // 1009 and 7503 held by nobody, and 7030: refused.
    ASSERT_TRUE(c.Send(Request7500(1050, {1009}) + Request7500(1050, {7503}) + Request7500(1050, {7030}), 5));
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501, 7001, 7502, 7502, 7502}));
    EXPECT_TRUE(c.HasMessage("Single Remote Control Request for record of type 7030 is not supported"));
    // A held 7503 follows its acknowledge.
    c.listener->SetSonarSettingsRecord(Settings7503(400000.0f));
    ASSERT_TRUE(c.Send(Request7500(1050, {7503}), 7));
    EXPECT_EQ(c.frames[5].type, 7501u);
    EXPECT_EQ(c.frames[6].type, 7503u);
    // A single request sends the record without adding its type to the subscriptions.
    EXPECT_TRUE(c.listener->GetSubscriptions().count(7503) == 0);
}

TEST(S7kListener, SoundVelocityProfileIsReadAtRequestTime)
{
    Connection c(1);
    std::istringstream text("h1\nh2\nh3\n0 1500\n10 1490\n");
    // The listener was given the address of this pointer, not a profile, so it can find one
    // assigned after its construction.
    c.profile = std::make_shared<SoundVelocityProfile>(text);
    ASSERT_TRUE(c.Send(Request7500(1050, {1009}), 1));
    // Unlike 7001 and 7503, a held profile comes without an acknowledge before it: the first frame
    // is the 1009 itself.
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{1009}));
}

TEST(S7kListener, InstallationParametersFollowA7030Subscription)
{
    {
        Connection c(1);
        ASSERT_TRUE(c.Send(Subscribe({7030}), 1));
        // Without a held 7503 nothing follows: a second request shows what came next.
        ASSERT_TRUE(c.Send(Request7500(1234, {}), 2));
        EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501, 7502}));
    }
    Connection c(1);
    const auto held = Settings7503(200000.0f);
    c.listener->SetSonarSettingsRecord(held);
    ASSERT_TRUE(c.Send(Subscribe({7030}), 2));
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501, 7030}));
    EXPECT_EQ(GetAt<float>(c.frames[1].bytes, 100), held->GetFrequency());
}

TEST(S7kListener, ServerRecordsPassOnlyWhenSubscribed)
{
    Connection c(1);
    // Makes sure the three types that pass without a request are in place; before that the
    // acknowledge below might be dropped too.
    ASSERT_TRUE(WaitFor([&] { return c.listener->GetSubscriptions().size() == 3; }));
    c.listener->SendRecord(Settings7503(1.0f));  // 7503 not subscribed: dropped
    RemoteControlRequest req;
    c.listener->SendRecord(std::make_shared<RemoteControlAcknowledge>(req, S7kDeviceInfo()));  // always passes
    ASSERT_TRUE(c.WaitForFrames(1));
    ASSERT_TRUE(c.Send(Subscribe({7503}), 2));
    c.listener->SendRecord(Settings7503(1.0f));
    ASSERT_TRUE(c.WaitForFrames(3));
    // The first 7501 is the record handed in, the second answers the subscription. Had the first
    // 7503 passed, it would stand at the front.
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501, 7501, 7503}));
}

TEST(S7kListener, BadFramesGetMessagesAndTheConnectionStays)
{
    Connection c(1);
    QByteArray other = Request7500(1052, {});
    PutU32(other, 68, 7000);
    // The one reply belongs to the last request. Before it come 150 bytes without a sync pattern,
    // a whole frame of type 7000, which gets a message but no answer, and 12 stray bytes.
    ASSERT_TRUE(c.Send(QByteArray(150, 'x') + other + QByteArray(12, 'g') + Request7500(1052, {}), 1));
    EXPECT_EQ(c.Types(), (std::vector<uint32_t>{7501}));
    EXPECT_TRUE(c.HasMessage("Receiving data"));
    EXPECT_TRUE(c.HasMessage("Can't respond to Data Record Frames with record type id 7000"));
    EXPECT_TRUE(c.HasMessage("Garbage data before Network Frame, discarding 12 bytes"));
    // A request in two reads is answered after the second.
    const QByteArray r = Request7500(1052, {});
    // 70 bytes hold the size field and the sync pattern but end inside the record type at 68 to
    // 71. The figure 70 in the message also shows that nothing of the earlier input was left in
    // the queue.
    c.client.write(r.left(70));
    ASSERT_TRUE(WaitFor([&] {
        return c.HasMessage(
            "The packet size is 128 bytes but there are only 70 bytes in the receiving queue. Some of the packet "
            "still not arrived");
    }));
    ASSERT_TRUE(c.Send(r.mid(70), 2));
    EXPECT_EQ(c.frames[1].type, 7501u);
}

TEST(S7kListener, DisconnectClosesOnce)
{
    Connection c(1);
    ASSERT_TRUE(c.Send(Subscribe({7006, 7027}), 1));
    // 7006 and 7027 raise the same counter, hence 2. Waiting for it means there is something to
    // release after the disconnect.
    EXPECT_TRUE(WaitFor([&] { return c.Count(0) == 2; }));
    c.client.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return c.removed > 0; }));
    EXPECT_TRUE(c.listener->IsClosing());
    c.listener->ReleaseSubscriptionCounts();
    c.listener->ReleaseSubscriptionCounts();  // the owner's repeat releases nothing more
    EXPECT_EQ(c.Count(0), 0);
    EXPECT_EQ(c.removed, 1);
}

TEST(S7kListener, ForcedRecordsRaiseTheirCounts)
{
    auto force = [](Manager& m) {
        S7kSettings s = m.GetS7kSettings();
        s.force_push = true;
        s.forced_s7k_records = {7006, 7007, 1003};
        m.SetS7kSettings(s);
        m.SetSideScanStreaming(false);
    };
    Connection c(1, force);
    // 7007 is forced too but missing here, because side-scan streaming is off. 7006 and 1003 join
    // the three base types without a request from the client.
    std::set<uint32_t> expected{7001, 7501, 7502, 7006, 1003};
    EXPECT_EQ(c.listener->GetSubscriptions(), expected);
    EXPECT_EQ(c.Count(0), 1);
    EXPECT_EQ(c.Count(2), 0);  // side-scan streaming off
    EXPECT_EQ(c.Count(4), 1);
}

TEST(S7kListener, ConcurrentSubscriptionsEndWithExactCounts)
{
    // Declared before clients, so it is destroyed after the listeners that were given its address.
    Manager shared(1);
    std::vector<std::unique_ptr<Connection>> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<Connection>(1, nullptr, &shared));
    for (auto& c : clients) c->client.write(Subscribe({7006, 7027, 7042, 1003}));
    for (auto& c : clients) ASSERT_TRUE(c->WaitForFrames(1));
    EXPECT_TRUE(WaitFor([&] {
        const S7kSettings s = shared.GetS7kSettings();
        // Eight clients with 7006 and 7027 give 8 * 2 = 16 in counter 0; 7042 and 1003 give 8 in
        // counters 1 and 4. A lost update would leave a sum short, and the wait would time out.
        return s.values[0] == 16 && s.values[1] == 8 && s.values[4] == 8;
    }));
    for (auto& c : clients) c->client.write(Request7500(1052, {}));
    for (auto& c : clients) ASSERT_TRUE(c->WaitForFrames(2));
    // The acknowledge goes out before the subscriptions are reset, so the second frame does not
    // yet prove that the reset is done.
    for (auto& c : clients) ASSERT_TRUE(WaitFor([&] { return c->listener->GetSubscriptions().size() == 3; }));
    EXPECT_TRUE(WaitFor([&] {
        const S7kSettings e = shared.GetS7kSettings();
        return e.values[0] == 0 && e.values[1] == 0 && e.values[4] == 0;
    }));
}

TEST(S7kListener, TransmissionIdentifierWrapsAfter65535)
{
    Connection c(1);
    ASSERT_TRUE(WaitFor([&] { return c.listener->GetSubscriptions().size() == 3; }));
    RemoteControlRequest req;
    const auto ack = std::make_shared<RemoteControlAcknowledge>(req, S7kDeviceInfo());
    for (int i = 0; i < 65537; ++i) c.listener->SendRecord(ack);  // one record shared by every frame
    ASSERT_TRUE(c.WaitForFrames(65537, 60000) || (ADD_FAILURE() << c.frames.size(), false));
    // Frame i carries (i + 1) modulo 65536, as the field has 16 bits: index 65534 gives 65535,
    // index 65535 gives 0 and index 65536 gives 1. Zero is used, not skipped.
    EXPECT_EQ(c.frames[0].transmission, 1);
    EXPECT_EQ(c.frames[65534].transmission, 65535);
    EXPECT_EQ(c.frames[65535].transmission, 0);
    EXPECT_EQ(c.frames[65536].transmission, 1);
}

// Records handed in from two other threads at once reach the client whole and each thread's in
// the order it handed them in, however many are taken together.
TEST(S7kListener, RecordsFromOtherThreadsKeepTheirOrder)
{
    Connection c(1);
    ASSERT_TRUE(WaitFor([&] { return c.listener->GetSubscriptions().size() == 3; }));
    constexpr uint32_t kEach = 3000;
    auto sender = [&](uint32_t base) {
        // base is captured by value because the parameter is gone once sender returns, while the
        // thread still runs.
        return std::thread([&c, base] {
            for (uint32_t i = 0; i < kEach; ++i) {
                RemoteControlRequest req;
                req.ticket = base + i;
                c.listener->SendRecord(std::make_shared<RemoteControlAcknowledge>(req, S7kDeviceInfo()));
            }
        });
    };
    std::thread a = sender(0), b = sender(1u << 20);
    a.join();
    b.join();
    ASSERT_TRUE(c.WaitForFrames(2 * kEach, 60000) || (ADD_FAILURE() << c.frames.size(), false));
    ASSERT_EQ(c.frames.size(), size_t(2 * kEach));
    std::vector<uint32_t> next = {0, 1u << 20};
    for (const Frame& f : c.frames) {
        ASSERT_EQ(f.type, 7501u);
        const uint32_t ticket = GetAt<uint32_t>(f.bytes, 36 + 64);
        // The upper bits tell the sender: tickets 0 to 2999 shift to 0, those from 1048576 on
        // shift to 1. This needs kEach to stay at or below 1 << 20. A lost, doubled or swapped
        // record fails the comparison with the next ticket due from that sender.
        uint32_t& expected = next[ticket >> 20];
        ASSERT_EQ(ticket, expected);
        ++expected;
    }
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], (1u << 20) + kEach);
}

// Records handed in between HoldWake and ReleaseWake are all written after the release, in
// order, with those handed in after it; holds with nothing handed in and releases without a
// hold leave nothing owed.
TEST(S7kListener, HeldRecordsAreWrittenAfterTheRelease)
{
    Connection c(1);
    ASSERT_TRUE(WaitFor([&] { return c.listener->GetSubscriptions().size() == 3; }));
    const struct {
        bool hold;
        uint32_t whileHeld, afterRelease;
    } rounds[] = {{true, 10, 0}, {true, 1, 5}, {true, 0, 0}, {false, 4, 0}, {true, 0, 3}, {true, 200, 2}};
    uint32_t ticket = 0;
    // The thread is joined inside the call, so ticket is touched by one thread at a time and needs
    // no lock.
    const auto send = [&](uint32_t n) {
        std::thread([&c, &ticket, n] {
            for (uint32_t i = 0; i < n; ++i) {
                RemoteControlRequest req;
                req.ticket = ticket++;
                c.listener->SendRecord(std::make_shared<RemoteControlAcknowledge>(req, S7kDeviceInfo()));
            }
        }).join();
    };
    for (const auto& r : rounds) {
        if (r.hold) c.listener->HoldWake();
        send(r.whileHeld);
        c.listener->ReleaseWake();
        send(r.afterRelease);
        // ticket is the running total: 10, 16, 16, 20, 23 and 225 after the six rounds. Waiting in
        // every round matters, since a record left behind could otherwise go out with the next
        // round's records and stay unnoticed.
        ASSERT_TRUE(c.WaitForFrames(ticket, 60000) || (ADD_FAILURE() << c.frames.size() << " of " << ticket, false));
    }
    ASSERT_EQ(c.frames.size(), size_t(ticket));
    for (uint32_t i = 0; i < ticket; ++i) {
        ASSERT_EQ(c.frames[i].type, 7501u);
        ASSERT_EQ(GetAt<uint32_t>(c.frames[i].bytes, 36 + 64), i);
    }
}

TEST(S7kListener, DescriptorThatCannotBeAdoptedCloses)
{
    EnsureApp();
    Manager m(1);
    S7kListener::ProfilePtr profile;
    S7kListener l(-1, S7kDeviceInfo(), &profile, S7kInstallationInfo(), &m);
    // The owner finds the flag at its next record, even when the signal went out before it connected.
    ASSERT_TRUE(WaitFor([&] { return l.IsClosing(); }));
    RemoteControlRequest req;
    l.SendRecord(std::make_shared<RemoteControlAcknowledge>(req, S7kDeviceInfo()));  // nothing to write to
}

// The python client, written from the wire format alone, talks to a listener.
TEST(S7kListener, PythonClientSession)
{
    EnsureApp();
    Manager m(1);
    Handoff server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QProcess client;
    client.start("/usr/bin/python3", {QString(ZELK_S7KSERVER_TEST_DIR) + "/s7k_client.py", "127.0.0.1",
                                      QString::number(server.serverPort()), "5", "sub:7006,9999", "single:7001",
                                      "sub:", "end"});
    ASSERT_TRUE(WaitFor([&] { return server.descriptor >= 0; }, 10000));
    S7kListener::ProfilePtr profile;
    auto l = std::make_unique<S7kListener>(int(server.descriptor), S7kDeviceInfo(), &profile,
                                           S7kInstallationInfo(), &m);
    // Polling keeps the event loop running, which QProcess needs here to notice the exit.
    ASSERT_TRUE(WaitFor([&] { return client.state() == QProcess::NotRunning; }, 20000));
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    EXPECT_EQ(client.exitCode(), 0) << out.toStdString();
    // Four requests give tickets 100 to 103 but five frames, because the acknowledge for 7001 is
    // followed by the record. Code 28679 is 0x7007, here for the empty subscription.
    EXPECT_EQ(out, "7501 1 ticket 100\n7501 2 ticket 101\n7001 3\n7502 4 ticket 102 code 28679\n7501 5 ticket 103\n")
        << out.toStdString();
    l->ReleaseSubscriptionCounts();
    EXPECT_EQ(m.GetS7kSettings().values[0], 0);
}
