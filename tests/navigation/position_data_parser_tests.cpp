// The position data parser node: packets into the graph, status and set-up signals, GGA relay.
#include "navigation/PositionDataParser.h"

#include "model/SonarStatus.h"
#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/PosMvGroups.h"
#include "navigation/ScriptedStatusParser.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QMetaType>

#include <atomic>
#include <thread>

namespace {

// Sits at the node's output and keeps every packet in arrival order as a shared pointer, so a test
// can check both the order and whether the very same object came through.
class Collector : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override { packets.push_back(packet); }
    std::string Types() const {
        std::string out;
        for (const auto& p : packets) out += (out.empty() ? "" : " ") + std::to_string(p->GetType());
        return out;
    }
    std::vector<std::shared_ptr<ZELKPacket>> packets;
};

// The order of the members matters: `status` must exist before `node`, whose initializer wraps it
// in the unique_ptr. The node owns the parser from then on, and `status` is only a borrowed
// pointer, valid while `node` lives.
struct Fixture {
    ScriptedStatusParser* status = new ScriptedStatusParser;
    PositionDataParser node{std::make_unique<ApplanixDataParserUtil>(), std::unique_ptr<PositionStatusParserUtil>(status)};
    Collector out;
    std::vector<std::pair<std::shared_ptr<INSStatus>, uint64_t>> statusSignals;
    std::vector<std::pair<std::shared_ptr<INSSetup>, uint64_t>> setupSignals;
    std::vector<std::shared_ptr<NmeaGGA>> ggas;

    // The lambdas have no context object, so Qt calls them directly in the emitting thread; the
    // vectors are filled before the node's call returns and no event loop is needed. They capture
    // `this`, so a Fixture must stay where it was built.
    Fixture() {
        node.AddOutput(&out);
        QObject::connect(&node, &PositionDataParser::INSStatusChanged,
                         [this](std::shared_ptr<INSStatus> s, uint64_t h) { statusSignals.emplace_back(s, h); });
        QObject::connect(&node, &PositionDataParser::INSSetupChanged,
                         [this](std::shared_ptr<INSSetup> s, uint64_t h) { setupSignals.emplace_back(s, h); });
        QObject::connect(&node, &PositionDataParser::NmeaGGAReceived, [this](std::shared_ptr<NmeaGGA> g) { ggas.push_back(g); });
    }
    // The explicit length keeps zero bytes in the binary records; a plain C string conversion
    // would stop at the first one.
    void Data(const std::string& bytes) { node.AddData(QByteArray(bytes.data(), int(bytes.size()))); }
};

TEST(PositionDataParserNode, PacketsLeaveInStreamOrder) {
    using namespace posmv;
    Fixture f;
    // Group 1 before any group 3 is dropped as not ready.
    f.Data(Vessel(100, 1) + Gnss(2000, 18) + Sensor(100, 1));
    // Three records went in and two packets came out: 16 for the Gnss record and 14 for the Sensor
    // record.
    EXPECT_EQ(f.out.Types(), "16 14");
    // The General record is the group 3 that was lacking before, so the same Vessel record that
    // was dropped above now gives the last 14.
    f.Data(Versions("SW10.21-") + General(72, 3) + Accuracy(100, 1) + Heave(100, 1) + Vessel(100, 1));
    EXPECT_EQ(f.out.Types(), "16 14 18 17 15 14 14");
    auto pos = std::static_pointer_cast<PosDataPacket>(f.out.packets[1]);
    EXPECT_EQ(pos->GetData()->GetDataType(), IPosData::PosDataType::ApplanixSensor1);
    auto info = std::static_pointer_cast<ApplanixInfoPacket>(f.out.packets[2]);
    // The digits after the dot are split: "10.21" becomes 10, 2, 1.
    EXPECT_EQ(info->GetData()->GetVersion(), (Version{10, 2, 1}));
    EXPECT_TRUE(f.ggas.empty());

    // Group 112: a signal and no packet.
    const std::string gga = "$GPGGA,120304,5930.00000,N,01015.00000,E,1,10,1.0,000.0,M,00.0,M,,*4C\r\n";
    f.Data(Nmea(gga));
    // Still the two packets of the first batch and the five of the second.
    EXPECT_EQ(f.out.packets.size(), 7u);
    ASSERT_EQ(f.ggas.size(), 1u);
    EXPECT_EQ(f.ggas[0]->GetSentence(), gga);
}

TEST(PositionDataParserNode, InputPacketsPassThrough) {
    Fixture f;
    auto packet = std::make_shared<SonarStatusPacket>(std::make_shared<SonarStatus>(), 1);
    f.node.ProcessPacket(packet);
    ASSERT_EQ(f.out.packets.size(), 1u);
    // Compares pointers, so a forwarded copy would fail.
    EXPECT_EQ(f.out.packets[0], packet);
}

// A scripted frame is `<kind hint>` with the hint in hex: kind 1 is status, kind 2 set-up. Hints
// of one kind are ORed over the whole call, so 0x10 and 0x100 leave as one signal with 0x110. Only
// the low 32 bits count, and a hint with bit 31 set raises no signal here: 0x700000000 has an
// empty low word and is silent, while 0x100000001 reports 1.
TEST(PositionDataParserNode, OneSignalPerCallWithTheOredHints) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint64_t> status, setup;
        size_t unknownKinds;
    };
    const Case cases[] = {
        {"two status frames", "<1 1><1 4>", {5}, {}, 0},
        {"two set-up frames", "xx<2 2><2 8>", {}, {10}, 0},
        {"status and set-up", "<1 10><2 20><1 100>", {0x110}, {0x20}, 0},
        {"bit 31 only", "<1 80000000>", {}, {}, 0},
        {"bit 31 with others", "<1 80000001>", {}, {}, 0},
        {"high word ignored", "<1 700000000><2 100000001>", {}, {1}, 0},
        {"nothing to report and unknown kinds", "<-1 1><7 1><1 2>", {2}, {}, 1},
        {"corrupt frame skipped", "<bad><1 40>", {0x40}, {}, 0},
        {"incomplete frame waits", "<1 4", {}, {}, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        LogCapture log("PositionDataParser");
        // All frames of a case go in with a single call, since the ORing is per call.
        f.node.AddStatusData(QByteArray(c.bytes.data(), int(c.bytes.size())));
        std::vector<uint64_t> status, setup;
        for (auto& [s, h] : f.statusSignals) {
            status.push_back(h);
            ASSERT_TRUE(s);
            EXPECT_NE(s.get(), f.status->Held()) << c.name;  // a copy, not the held status
            EXPECT_EQ(s->latitude, f.status->Held()->latitude) << c.name;
        }
        for (auto& [s, h] : f.setupSignals) {
            setup.push_back(h);
            ASSERT_TRUE(s);
            EXPECT_NE(s.get(), f.status->HeldSetup()) << c.name;
        }
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(setup, c.setup) << c.name;
        EXPECT_EQ(log.Count("Got status info of unknown type, type: 7 This should definitely not happen"), c.unknownKinds)
            << c.name;
    }
    // The rest of a frame split over two calls completes it.
    Fixture f;
    // The unfinished frame has to be kept between calls; neither half means anything alone.
    f.node.AddStatusData("<1 ");
    f.node.AddStatusData("4>");
    ASSERT_EQ(f.statusSignals.size(), 1u);
    EXPECT_EQ(f.statusSignals[0].second, 4u);
}

TEST(PositionDataParserNode, StatusPacketsIntoTheGraph) {
    struct Case {
        void (PositionDataParser::*send)(std::uint8_t);
        std::uint8_t value;
        int index;
        uint64_t hint;
        const char* log;
    };
    const Case cases[] = {
        {&PositionDataParser::Notify, 2, SonarStatus::NavigationData, 0x10, "PositionDataParser::Notify: 2"},
        {&PositionDataParser::SendConfigStatus, 1, SonarStatus::NavigationConfigStatus, 0x80,
         "PositionDataParser::SendConfigStatus: 1"},
        {&PositionDataParser::SendConfigWarning, 6, SonarStatus::NavigationConfigWarning, 0x40,
         "PositionDataParser::SendConfigWarning: 6"},
    };
    // The table below uses the enumerators by name, so a renumbering would pass unnoticed without
    // these three checks.
    EXPECT_EQ(SonarStatus::NavigationData, 5);
    EXPECT_EQ(SonarStatus::NavigationConfigWarning, 12);
    EXPECT_EQ(SonarStatus::NavigationConfigStatus, 13);
    for (const Case& c : cases) {
        Fixture f;
        LogCapture log("PositionDataParser");
        (f.node.*c.send)(c.value);
        ASSERT_EQ(f.out.packets.size(), 1u);
        ASSERT_EQ(f.out.packets[0]->GetType(), SonarStatusType);
        auto packet = std::static_pointer_cast<SonarStatusPacket>(f.out.packets[0]);
        EXPECT_EQ(packet->GetHint(), c.hint);
        // The expected array has one code set and the rest at their defaults; comparing it whole
        // also catches a sender that touches a neighbouring code.
        SonarStatus expected;
        expected.codes[c.index] = c.value;
        EXPECT_EQ(std::memcmp(packet->GetData()->codes, expected.codes, sizeof expected.codes), 0) << c.log;
        EXPECT_TRUE(log.Has(c.log));
    }
}

// One thread copies the status while this one updates it. The scripted parser derives its fields
// from one counter, so a mixed copy shows: at count 52 there must be 3 channels (52 % 7) and 2
// characters of text (52 % 50).
TEST(PositionDataParserNode, CopiesAreConsistentWhileTheParserUpdates) {
    Fixture f;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread gui([&] {
        while (!done) {
            auto s = f.node.GetINSStatus();
            // NaN is the only value unequal to itself; it is mapped to 0 because converting it to
            // int is undefined. Zero also skips the checks below for a status not yet updated.
            const int count = int(s->latitude == s->latitude ? s->latitude : 0);
            if (s->longitude != s->latitude && count != 0) ++torn;
            if (count && (s->primaryChannels.size() != size_t(count % 7) || s->loggingStatusText.size() != size_t(count % 50)))
                ++torn;
            auto setup = f.node.GetINSSetup();
            if (!setup) ++torn;
        }
    });
    for (int i = 0; i < 20000; ++i) f.node.AddStatusData("<1 1>");
    // Must be set before the join, or the reading loop would never end.
    done = true;
    gui.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(f.statusSignals.size(), 20000u);
}

// Qt can carry an argument through a queued connection only if its type is registered, and the
// lookup goes by the name as spelled.
TEST(PositionDataParserNode, SignalTypesAreRegistered) {
    Fixture f;  // the node registers them
    for (const char* name : {"std::shared_ptr<NmeaGGA>", "std::shared_ptr<INSStatus>", "std::shared_ptr<INSSetup>", "uint64_t"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}

TEST(PositionDataParserNode, GarbageNeverThrows) {
    Fixture f;
    std::string junk;
    // 251 is prime and does not divide 7919, so the bytes run through all values from 0 to 250,
    // zero included.
    for (int i = 0; i < 5000; ++i) junk += char((i * 7919) % 251);
    // Plants fifty group starts with nonsense behind them, so the parser gets past its search for
    // a start.
    for (int i = 0; i < 50; ++i) junk.insert(size_t(i) * 97, "$GRP");
    EXPECT_NO_THROW(f.Data(junk));
    EXPECT_NO_THROW(f.node.AddStatusData(QByteArray(junk.data(), int(junk.size()))));
    EXPECT_TRUE(f.out.packets.empty());
}

}  // namespace
