// The POS MV display port: the status parser (INSStatus and INSSetup from groups and messages),
// the configuration watch with an injected clock, and the python display-port simulator through
// UDP 5600 inside the test's own network namespace.
#include "navigation/ApplanixConfigMonitor.h"
#include "navigation/ApplanixConfigurator.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/PositionDataParser.h"

#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/GroupBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <atomic>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <thread>

namespace {

// EXPECT_EQ(+record.field, ...): the unary plus copies a field of a packed record, so that no
// reference binds to a misaligned member.

using namespace ApplanixDataDefinitions;
using testgroups::Put;
using Bytes = std::vector<std::uint8_t>;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Works on its own copy, so the caller's bytes stay unsealed. Sealing has to be the last edit: a
// byte changed afterwards leaves a wrong sum, which the tests use on purpose to damage a frame.
std::string Sealed(Bytes g) {
    ApplanixFrame::WriteChecksum(g.data(), g.size());
    return Str(g);
}

// The length is that of the whole frame, start and footer included: in Group(1, 140) the last
// footer byte is at index 139. The fill callback runs before the checksum is written, so whatever
// it puts in is covered by the sum. An empty callback leaves the body as MakeGroup built it.
std::string Group(std::uint16_t id, std::size_t length, const std::function<void(Bytes&)>& fill = {}) {
    Bytes g = testgroups::MakeGroup(id, length);
    if (fill) fill(g);
    return Sealed(g);
}

template <typename T>
std::string Message(T record, std::uint16_t transaction = 0xFFFE) {
    // Has to come before UpdateRecordChecksum, because the transaction number is part of the
    // summed bytes.
    record.header.transactionNumber = transaction;
    UpdateRecordChecksum(record);
    return Str(ToBytes(record));
}

// Puts the text at byte 34 and cuts it at 120 characters, so that a long text cannot run on into
// the rest of the 420-byte group.
std::string Versions(const std::string& text) {
    return Group(99, 420, [&](Bytes& g) { testgroups::PutText(g, 34, text.substr(0, 120)); });
}

// Places five status words in group 10. The first three lie side by side at 34, 38 and 42, the
// last two at 60 and 64; the bytes between stay as MakeGroup left them.
std::string General(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0, std::uint32_t e = 0, std::uint32_t f = 0) {
    return Group(10, 72, [&](Bytes& g) {
        Put(g, 34, a);
        Put(g, 38, b);
        Put(g, 42, c);
        Put(g, 60, e);
        Put(g, 64, f);
    });
}

// The parser keeps an unfinished frame between calls, so feeding one parser twice acts like one
// stream cut at that point. The result holds just the frames completed by this call.
std::vector<StatusInfo> Feed(ApplanixStatusParserUtil& p, const std::string& bytes) {
    p.AddData(bytes.data(), int(bytes.size()));
    return p.ExtractStatusInfos();
}

TEST(PosMvStatusParser, FramingDropsGarbageAndBadFramesAndGoesOn) {
    ApplanixStatusParserUtil p;
    LogCapture log("ApplanixStatusParserUtil");
    LogCapture base("PositionStatusParserUtil");

    // No header at all: emptied.
    EXPECT_TRUE(Feed(p, "no header here").empty());
    EXPECT_EQ(p.GetBufferSize(), 0u);

    // A group of 33 bytes is never complete; a 10-byte message with byte count 2 is.
    std::string g = Group(29, 80);
    // 37 bytes go in: 4 of garbage and the first 33 of an 80-byte group. The garbage is dropped at
    // once, while the started frame waits for its other 47 bytes.
    EXPECT_TRUE(Feed(p, "junk" + g.substr(0, 33)).empty());
    EXPECT_EQ(p.GetBufferSize(), 33u) << "the garbage before the header is gone";
    EXPECT_EQ(Feed(p, g.substr(33)).size(), 1u);
    // Its checksum would sit on its byte count: read without verification.
    ApplanixStatusParserUtil lenient(false);
    // The id is little-endian: 0xF4, 0x01 is 0x01F4 = 500. The byte count leaves out the first 8
    // bytes, so 2 covers just the footer and the frame is 8 + 2 = 10 bytes long.
    const Bytes tiny{'$', 'M', 'S', 'G', 0xF4, 0x01, 2, 0, '$', '#'};  // id 500
    std::vector<StatusInfo> infos = Feed(lenient, Str(tiny));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].kind, StatusInfo::Nothing) << "an id without a handler";
    EXPECT_EQ(infos[0].hint, 0u);

    // A wrong footer, a wrong sum, a too-high id: each dropped up to the next header, which parses.
    std::string badFooter = Group(1, 140);
    // Damaged after sealing, so the sum is off too; the message expected for this frame is still
    // the one about the footer.
    badFooter[139] = '!';
    std::string badSum = Group(2, 88);
    badSum[50] ^= 1;
    // Footer and sum are right here, so the id is the sole reason for dropping it.
    const std::string highId = Group(20101, 40);
    infos = Feed(p, badFooter + badSum + highId + Message(HeaveFilterSetup{}));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].kind, StatusInfo::SetupChanged);
    // Hints add up within a call, so exactly 0x2000 also proves that the dropped groups 1 and 2
    // left no trace; they would have added 0x20 and 0x400.
    EXPECT_EQ(infos[0].hint, 0x2000u);
    EXPECT_TRUE(log.Has("Corrupt status - Wrong footer format"));
    EXPECT_TRUE(log.Has("Corrupt status - Nonzero 16-bit sum over group. Sum = "));
    EXPECT_TRUE(log.Has("Corrupt status - Too high group ID :20101"));
    EXPECT_EQ(base.Count("Removed "), 3u);

    // Without checksum verification a wrong sum is accepted.
    EXPECT_EQ(Feed(lenient, badSum).size(), 1u);
}

// Status and setup hints add up separately. Group 1 gives 0x20 and group 2 adds 0x400, hence
// 0x420; the accuracy message gives 0x4 and the heave filter adds 0x2000, hence 0x2004. Neither
// sum contains bits of the other kind, although the frames alternate.
TEST(PosMvStatusParser, HintsAccumulateUntilReset) {
    ApplanixStatusParserUtil p;
    const std::vector<StatusInfo> infos =
        Feed(p, Group(1, 140) + Message(UserAccuracySpecs{}) + Group(2, 88) + Message(HeaveFilterSetup{}));
    ASSERT_EQ(infos.size(), 4u);
    EXPECT_EQ(infos[0].hint, 0x20u);
    EXPECT_EQ(infos[1].hint, 0x4u);
    EXPECT_EQ(infos[2].hint, 0x420u);
    EXPECT_EQ(infos[3].hint, 0x2004u);
    // Same parser, new call: group 2 alone gives 0x400, without the 0x20 left from group 1 in the
    // call before.
    EXPECT_EQ(Feed(p, Group(2, 88)).at(0).hint, 0x400u) << "cleared at the start of every call";
}

TEST(PosMvStatusParser, GroupNinetyNineGivesSerialTypeAndVersion) {
    struct Case {
        std::string text;
        int serial;
        std::uint16_t type;
        Version version;
    };
    // The keys are found in any order and independently of each other. The number after IMU
    // selects the type (69 gives 1, 42 gives 2, 89 gives 7, an unlisted one 0). In the version,
    // the two digits after the point are separate parts: 10.21 becomes {10, 2, 1}. A missing
    // serial reads as -1, a missing version as the default one.
    const std::vector<Case> cases{
        {"POS MV V5 SW10.21-Jan01/20,S/N123,IMU69,x", 123, 1, {10, 2, 1}},
        {"SW09.20-,IMU42,S/N 77,", 77, 2, {9, 2, 0}},
        {"IMU89,SW11.20-", -1, 7, {11, 2, 0}},  // no "S/N": unknown serial
        {"S/N5,IMU70", 5, 0, {}},               // unknown IMU, no "SW"
        {"S/N,IMU", -1, 0, {}},                  // keys without numbers
        {"S/N4", 4, 0, {}},
        {"x", -1, 0, {}},  // too short for any extraction
        {"", -1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ApplanixStatusParserUtil p;
        const std::vector<StatusInfo> infos = Feed(p, Versions(c.text) + Message(HeaveFilterSetup{}));
        // The valid message behind each group shows that even a text without usable keys does not
        // stop the parser or cost it the following frame.
        ASSERT_EQ(infos.size(), 2u) << "the frame is consumed and the next one parsed";
        EXPECT_EQ(infos[0].kind, StatusInfo::SetupChanged);
        EXPECT_EQ(infos[0].hint, ApplanixStatusParserUtil::kVersionsHint);
        const std::shared_ptr<INSSetup> s = p.CopyINSSetup();
        EXPECT_EQ(s->GetPosSerialNumber(), c.serial);
        EXPECT_EQ(s->GetSystemType(), c.type);
        EXPECT_EQ(s->GetFirmwareVersion(), c.version);
        // Compares just the leading part, because the stored text may be longer than the text put
        // in.
        EXPECT_EQ(s->GetSystemVersionText().substr(0, c.text.size()), c.text);
        EXPECT_EQ(s->GetInsType(), 1);
    }
}

TEST(PosMvStatusParser, GroupTenStatusCodes) {
    struct Case {
        std::uint32_t a, b, c, e, f;
        std::uint8_t solution;
        std::uint8_t navigation;
    };
    // Each row is A, B, C, E, F, then the expected solution and navigation codes. The rows also
    // fix the precedence: in the first, bit 29 of B gives 12 although all bits of E are set, and
    // in A the 0x20 within 0x21 wins over 0x01, giving 4 and not 2. With bit 25 or 13 of B set,
    // single bits of E and F refine the code (25, 19, 29). With none set, the solution is 6.
    const std::vector<Case> cases{
        {0x21, (1u << 25) | (1u << 29), 0, 0xFFFFFFFF, 0, 12, 4},
        {0x80, (1u << 25) | (1u << 26), 0, 0, 0, 15, 5},
        {0x40, (1u << 25), 0, 1u << 6, 0, 25, 3},
        {0x01, (1u << 25), 0, 0, 0, 6, 2},
        {0x00, (1u << 13), 0, 1u << 12, 0, 19, 1},
        {0x02, (1u << 13), 0, 0, 1u << 1, 29, 0},
        {0x00, (1u << 13) | (1u << 22), 0, 0, 0, 7, 1},
        {0x00, (1u << 13) | (1u << 18), 0, 0, 0, 11, 1},
        {0x00, 0, 1u << 17, 0, 0, 1, 1},
        {0x00, 0, 1u << 12, 0, 0, 5, 1},
        {0x00, 0, 0, 0, 0, 6, 1},
    };
    for (const Case& k : cases) {
        ApplanixStatusParserUtil p;
        // Has to come first: group 10 is read by a layout chosen from the firmware version, and
        // without one the status stays as it was, as the loop below shows.
        Feed(p, Versions("SW10.21-"));
        // 0x1235 is added to B for the GAMS fields: shifted right by 4 it is 0x123, and its low
        // digit 5 sets bits 0 and 2, which goes with the indicators 1, 0, 1. The table uses bits
        // 13 and up of B, so the two never overlap.
        const std::vector<StatusInfo> infos = Feed(p, General(k.a, k.b | 0x1235, k.c, k.e, k.f));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].kind, StatusInfo::StatusChanged);
        EXPECT_EQ(infos[0].hint, 0x24Eu);
        const std::shared_ptr<INSStatus> s = p.CopyINSStatus();
        EXPECT_EQ(s->gnssSolutionCode, k.solution) << std::hex << k.b << " " << k.e;
        EXPECT_EQ(s->navigationStatus, k.navigation) << std::hex << k.a;
        EXPECT_EQ(s->gamsStatus, 0x123) << "bits 4 to 12 of B";
        EXPECT_EQ(s->gamsIndicatorA, 1);
        EXPECT_EQ(s->gamsHeadingIndicator, 0);
        EXPECT_EQ(s->gamsIndicatorB, 1);
        // Stops the test here when the group was not stored, since the next line goes through the
        // pointer.
        ASSERT_TRUE(s->group10);
        EXPECT_EQ(s->group10->GetGeneralStatusA(), k.a);
    }

    // Before any version, with a version without a layout, or with an unsupported one: nothing
    // changes, but the group is still reported.
    for (const std::string& version : {std::string(), std::string("SW09.50-"), std::string("SW12.00-"),
                                       std::string("SW11.30-")}) {
        ApplanixStatusParserUtil p;
        if (!version.empty()) Feed(p, Versions(version));
        // A and B carry bits that give nonzero codes in the table above, so a solution code of 0
        // means that the words were not read at all.
        const std::vector<StatusInfo> infos = Feed(p, General(0x80, 1u << 25 | 1u << 29));
        ASSERT_EQ(infos.size(), 1u) << version;
        EXPECT_EQ(infos[0].hint, 0x24Eu);
        EXPECT_FALSE(p.CopyINSStatus()->group10) << version;
        EXPECT_EQ(p.CopyINSStatus()->gnssSolutionCode, 0) << version;
    }
}

TEST(PosMvStatusParser, FramesShorterThanTheirHandlerReadsChangeNothing) {
    // Each frame is well formed (footer, sum) but shorter than the fields its handler reads.
    struct Case {
        std::string frame;
        std::string name;
    };
    // Builds a message of any length whose byte count (length - 8), footer and sum all agree, so
    // that it passes the framing and fails only in its handler. The footer is written after the
    // fill callback and the sum last, so a callback cannot spoil either.
    const auto shortMessage = [](std::uint16_t id, std::size_t length, std::function<void(Bytes&)> fill = {}) {
        Bytes m(length, 0);
        std::memcpy(m.data(), "$MSG", 4);
        Put<std::uint16_t>(m, 4, id);
        Put<std::uint16_t>(m, 6, std::uint16_t(length - 8));
        if (fill) fill(m);
        m[length - 2] = '$';
        m[length - 1] = '#';
        return Sealed(m);
    };
    // Two kinds of shortness: a fixed part that is cut off, and a count that announces more than
    // the frame holds. For message 51, 20 bytes have room for two group ids, as in the frame of
    // RealTime({1, 3}) further down, but byte 10 announces three. For message 30000 the used
    // length 41 exceeds the whole 40-byte frame.
    const std::vector<Case> cases{
        {Group(1, 92), "group 1"},
        {Group(2, 68), "group 2"},
        {Group(3, 84 + 20, [](Bytes& g) { g[35] = 2; }), "group 3 channel count"},
        {Group(11, 34), "group 11"},
        {Group(10, 68), "group 10 of firmware 10"},
        {Group(29, 70), "group 29"},
        {Group(99, 412), "group 99"},
        {Group(20000, 292), "group 20000"},
        {shortMessage(20, 88), "message 20"},
        {shortMessage(34, 20, [](Bytes& m) { m[10] = 2; }), "message 34 port count"},
        {shortMessage(37, 252), "message 37"},
        {shortMessage(39, 18), "message 39 with a float but no room"},
        {shortMessage(51, 20, [](Bytes& m) { m[10] = 3; }), "message 51 group count"},
        {shortMessage(52, 24, [](Bytes& m) { m[10] = 1; }), "message 52 block"},
        {shortMessage(135, 36, [](Bytes& m) { m[19] = 2; }), "message 135 port count"},
        {shortMessage(136, 24, [](Bytes& m) { m[17] = 1; }), "message 136 port count"},
        {shortMessage(30000, 40, [](Bytes& m) { m[10] = 41; }), "message 30000 used length"},
        {shortMessage(30000, 4096, [](Bytes& m) { Put<std::uint16_t>(m, 10, 4093); }), "message 30000 too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplanixStatusParserUtil p;
        // The version lets group 10 get as far as its length check instead of being passed over
        // for lack of a layout. Serial 9 is a known value that must survive the short frame.
        Feed(p, Versions("SW10.21-,S/N9"));
        // A copy by value, so later changes in the parser cannot reach it.
        const INSSetup setupBefore = *p.CopyINSSetup();
        // Created after the versions group went in, so that the single expected line can only come
        // from the short frame or the message behind it.
        LogCapture log("ApplanixStatusParserUtil");
        const std::vector<StatusInfo> infos = Feed(p, c.frame + Message(HeaveFilterSetup{}));
        ASSERT_EQ(infos.size(), 2u) << "the next frame is still parsed";
        EXPECT_EQ(infos[0].kind, StatusInfo::Nothing);
        EXPECT_EQ(infos[1].hint, 0x2000u) << "the short frame added no hint";
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines().at(0).priority, log4cpp::Priority::ERROR);
        const std::shared_ptr<INSStatus> status = p.CopyINSStatus();
        // NaN marks a position that was never written. It has to be tested with isnan, because NaN
        // compares unequal even to itself.
        EXPECT_TRUE(std::isnan(status->latitude) && std::isnan(status->latitudeRms));
        EXPECT_TRUE(status->primaryChannels.empty() && status->secondaryChannels.empty());
        EXPECT_FALSE(status->group10);
        EXPECT_EQ(status->rtkRunningTotal, 0u);
        INSSetup after = *p.CopyINSSetup();
        // The valid message at the end did change the setup. Putting the old heave filter back
        // lets the rest be compared as a whole: any other difference comes from the short frame.
        after.SetHeaveFilterSetup(setupBefore.GetHeaveFilterSetup());
        EXPECT_EQ(after.Serialize(), setupBefore.Serialize());
        EXPECT_EQ(ToBytes(after.GetSonarSpecificData()), ToBytes(setupBefore.GetSonarSpecificData()));
        EXPECT_EQ(after.GetPosSerialNumber(), 9);
    }
}

// The splitter hands out raw frames without applying them. Bytes behind a valid frame stay
// attached to it, so "tail" ends up in the first result, while "lead" has no frame before it and
// is dropped. A frame with a broken footer is removed entirely, so four frames go in and three
// come out.
TEST(PosMvStatusParser, SplitFramesKeepsBytesUpToTheNextHeader) {
    ApplanixStatusParserUtil p(false);
    const std::string a = Message(GeneralInstallationParameters{}, 1);
    std::string b = Message(HeaveFilterSetup{}, 2);
    b[12] ^= 0x7F;  // wrong sum: kept, the splitter does not verify
    std::string bad = Message(UserAccuracySpecs{}, 3);
    // The last footer byte is wrong, which the splitter does check, unlike the sum. This message
    // accounts for the 32 removed bytes in the log.
    bad[bad.size() - 1] = 'x';
    const std::string c = Group(1, 140);
    const std::string stream = "lead" + a + "tail" + b + bad + c;
    p.AddData(stream.data(), int(stream.size()));
    LogCapture log("ApplanixStatusParserUtil");
    const std::vector<Bytes> frames = p.SplitFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Str(frames[0]), a + "tail");
    EXPECT_EQ(Str(frames[1]), b);
    EXPECT_EQ(Str(frames[2]), c);
    EXPECT_TRUE(log.Has("Removed 32 bytes from buffer."));
}

TEST(PosMvStatusParser, CopiesOnAnotherThreadSeeEveryMessageWhole) {
    // Every message 20 carries one number in all nine lever-arm and angle floats; a copy taken
    // while a message is being applied would show two numbers.
    PositionDataParser node(std::make_unique<ApplanixDataParserUtil>(), std::make_unique<ApplanixStatusParserUtil>());
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::atomic<int> torn{0};
    // The reader captures locals by reference, so it has to be joined before they go out of scope.
    // No ASSERT may stand between here and the join: it would return early, and destroying a
    // joinable std::thread ends the program.
    std::thread reader([&] {
        while (!done) {
            const std::shared_ptr<INSSetup> s = node.GetINSSetup();
            const GeneralInstallationParameters m = s->GetGeneralInstallationParameters();
            // The first float is the reference for the others. Copies taken before the first
            // message are checked as well, so the default parameters also have to be equal in
            // these fields.
            const float k = m.referenceToImuLeverArm.x;
            for (float v : {m.referenceToImuLeverArm.y, m.referenceToImuLeverArm.z, m.referenceToPrimaryGnssLeverArm.x,
                            m.referenceToAuxGnssLeverArm.z, m.imuToReferenceMountingAngles.y})
                if (v != k) ++torn;
            ++copies;
        }
    });
    while (copies == 0) std::this_thread::yield();
    // Starts at 0 and is incremented in the loop condition, so the first message carries 1. The
    // yield loop before it makes sure that the reader is already running when the writing starts.
    int i = 0;
    // Write until the reader has copied often enough to overlap many updates.
    while (++i <= 3000 || copies < 500) {
        GeneralInstallationParameters m;
        const float k = float(i);
        m.referenceToImuLeverArm = {k, k, k};
        m.referenceToPrimaryGnssLeverArm = {k, k, k};
        m.referenceToAuxGnssLeverArm = {k, k, k};
        m.imuToReferenceMountingAngles = {k, k, k};
        const std::string frame = Message(m);
        node.AddStatusData(QByteArray(frame.data(), int(frame.size())));
    }
    // Set before the join; the reader leaves its loop only when it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // The failing loop test has already incremented i, so the last number written is i - 1: if 500
    // copies are reached early, i ends at 3001 and the lever arm holds 3000. Floats represent such
    // whole numbers exactly, so plain equality works.
    EXPECT_EQ(node.GetINSSetup()->GetImuLeverArm()[0], double(i - 1));
}

// ---- configuration watch ----

struct Watch {
    // The time seen by the monitor, in units of 100 ns. It is declared before the monitor so that
    // it has its value before the monitor is built. The clock lambda holds the address of this
    // object, so a Watch must not be copied or moved.
    std::int64_t now = 1000;
    ApplanixConfigMonitor monitor{[this] { return now; }};

    // Returns the new warning, or -1 when Process reports no change.
    int Process(const std::string& batch) {
        // A filler that no test expects: if Process reported a change without writing the warning,
        // 238 would come back and the comparison would fail.
        std::uint8_t warning = 0xEE;
        return monitor.Process(batch, warning) ? int(warning) : -1;
    }
    // One second is 1e7 ticks, so Advance(2.5) adds 25,000,000. Time moves only through this call,
    // which keeps the deadlines independent of the machine's speed.
    void Advance(double seconds) { now += std::int64_t(seconds * 1e7); }
};

// The default is the lowest transaction number that still counts as a display-port copy. With the
// defaults of Mode and RealTime, the tests cover 0xFFFD, 0xFFFE and 0xFFFF.
std::string TimeTypes(std::uint8_t types, std::uint16_t transaction = 0xFFFD) {
    GeneralInstallationParameters m;
    m.timeTypes = types;
    return Message(m, transaction);
}
std::string Mode(std::uint8_t mode, std::uint16_t transaction = 0xFFFE) {
    NavigationModeControl m;
    m.mode = mode;
    return Message(m, transaction);
}
// The id list makes this message variable in length, so it serializes itself instead of going
// through Message; the transaction number has to be set before that.
std::string RealTime(std::vector<std::uint16_t> groups, std::uint16_t transaction = 0xFFFF) {
    RealTimeDataPortControlMessage m;
    m.AddGroups(groups);
    m.SetTransactionNumber(transaction);
    return Str(m.Serialize());
}

// Follows one monitor through its deadlines. A missing message is tolerated for two seconds, then
// sets its own bit: 0x80 for the navigation mode, 0x04 for the time types and 0x20 for the
// real-time groups. Process reports only a change, so the same warning a second time gives -1.
TEST(PosMvConfigWatch, MissingNavigationModeAfterTwoSecondsThenNavigate) {
    Watch w;
    EXPECT_EQ(w.Process(TimeTypes(0x21) + RealTime({1, 3})), -1) << "everything fine: no change from 0";
    Watch fresh;
    fresh.Advance(2.5);
    EXPECT_EQ(fresh.Process("no message in here"), -1) << "no $MSG: nothing reported, whatever the deadlines";
    w.Advance(2.5);
    // The time types and groups arrive again in this batch and count as fresh; the mode was never
    // seen, so its bit stands alone.
    EXPECT_EQ(w.Process(TimeTypes(0x21) + RealTime({1, 3})), 0x80);
    w.Advance(0.1);
    EXPECT_EQ(w.Process(TimeTypes(0x21) + RealTime({1, 3})), -1) << "unchanged";
    // The last message of a batch stays and is read again with the next one (here the 52).
    EXPECT_EQ(w.Process(Mode(2)), 0);
    w.Advance(2.5);  // 20 and 52 last seen 2.5 s ago
    // 0x24 is 0x04 for the time types plus 0x20 for the groups. The mode is in this batch, so 0x80
    // stays clear.
    EXPECT_EQ(w.Process(Mode(2)), 0x24);
}

TEST(PosMvConfigWatch, ChecksOfTheWatchedMessages) {
    struct Case {
        std::string batch;
        int warning;
    };
    // Bits of the warning: 0x02 for unsuitable time types, 0x08 for group 1 missing, 0x10 for
    // group 3 missing, 0x40 for a mode other than 2. They combine, so mode 0 with neither group
    // gives 0x40 + 0x10 + 0x08 = 0x58; groups 2 and 102 do not stand in for 1 and 3.
    const std::vector<Case> cases{
        {TimeTypes(0x00) + Mode(2) + RealTime({1, 3}), 0x02},
        {TimeTypes(0x30) + Mode(2) + RealTime({1, 3}), 0x02},
        {TimeTypes(0x13) + Mode(2) + RealTime({1, 3}), 0},
        {TimeTypes(0x21) + Mode(2) + RealTime({3}), 0x08},
        {TimeTypes(0x21) + Mode(2) + RealTime({1}), 0x10},
        {TimeTypes(0x21) + Mode(2) + RealTime({}), 0x18},
        {TimeTypes(0x21) + Mode(0) + RealTime({2, 102}), 0x58},
        // Only the first valid message of each kind counts.
        {Mode(1) + Mode(2) + TimeTypes(0x21) + RealTime({1, 3}), 0x40},
        // Transaction numbers below 0xFFFD are not display-port copies.
        {TimeTypes(0x00, 0xFFFC) + Mode(2) + RealTime({1, 3}) + TimeTypes(0x21), 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A new monitor for each case, because warnings, deadlines and buffered bytes carry over
        // between calls.
        Watch w;
        const int got = w.Process(cases[i].batch);
        EXPECT_EQ(got == -1 ? 0 : got, cases[i].warning) << "case " << i;  // -1: still the initial 0
    }
}

TEST(PosMvConfigWatch, MalformedFramesAndTheBufferBound) {
    Watch w;
    std::string tooMany = RealTime({1, 3});
    tooMany[10] = 60;  // 60 ids announced in a 20-byte frame; the sum is no longer zero either
    // Sealed again so that the id count is the only thing wrong; otherwise the bad sum alone could
    // explain why the message is ignored.
    ApplanixFrame::WriteChecksum(reinterpret_cast<std::uint8_t*>(&tooMany[0]), tooMany.size());
    // Past the two-second limit, so that a message 52 that was not accepted shows up as 0x20
    // instead of being tolerated.
    w.Advance(3.0);
    EXPECT_EQ(w.Process(TimeTypes(0x21) + Mode(2) + tooMany + Mode(2)), 0x20) << "the count does not fit: ignored";

    ApplanixConfigMonitor& m = w.monitor;
    std::uint8_t warning = 0;
    const std::string junk(70000, 'x');
    m.Process(junk, warning);
    // The oversized input leaves exactly the maximum, and the second round shows that the buffer
    // does not grow beyond it.
    EXPECT_EQ(m.GetBufferSize(), ApplanixConfigMonitor::kMaxBuffer);
    m.Process(junk, warning);
    EXPECT_EQ(m.GetBufferSize(), ApplanixConfigMonitor::kMaxBuffer);
    // The valid messages come after the junk, so reading them shows that a full buffer gives up
    // its oldest bytes and keeps the newest. The 0 is a reported change from the 0x20 above.
    EXPECT_EQ(w.Process(TimeTypes(0x21) + RealTime({1, 3}) + Mode(2) + Mode(2)), 0) << "the tail is still read";
}

// ---- display port simulator ----

TEST(PosMvDisplayPort, SimulatorDatagramsKeepStatusSetupAndWarning) {
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    // The port number is fixed, so outside a private namespace another program could hold the port
    // or send to it. The test is then skipped, not failed.
    if (!netns || std::string(netns) != "1") GTEST_SKIP() << "no private network namespace";

    PositionDataParser node(std::make_unique<ApplanixDataParserUtil>(), std::make_unique<ApplanixStatusParserUtil>());
    // Setup hints are kept in order because the first one is checked at the end; status hints are
    // only merged, so their order does not matter.
    std::vector<std::uint64_t> setupHints;
    std::uint64_t statusHints = 0;
    QObject::connect(&node, &PositionDataParser::INSSetupChanged,
                     [&](std::shared_ptr<INSSetup>, uint64_t h) { setupHints.push_back(h); });
    QObject::connect(&node, &PositionDataParser::INSStatusChanged,
                     [&](std::shared_ptr<INSStatus>, uint64_t h) { statusHints |= h; });
    std::int64_t now = 0;
    ApplanixConfigMonitor monitor([&] { return now; });
    int warning = -1;

    QUdpSocket socket;
    // Bound before the simulator starts, because UDP datagrams sent to a port that nobody listens
    // on are lost.
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, 5600)) << socket.errorString().toStdString();
    QProcess sim;
    sim.start("/usr/bin/python3", {QString(ZELK_NAV_TEST_DIR) + "/posmv_sim.py"});
    ASSERT_TRUE(sim.waitForStarted(10000));
    int datagrams = 0;
    bool ended = false;
    QDeadlineTimer deadline(30000);
    while (!ended && !deadline.hasExpired()) {
        // Waits only when nothing is queued, and never longer than what is left of the 30 seconds,
        // so a silent simulator ends the loop and fails at the check of the end marker.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            EXPECT_EQ(d.senderAddress(), QHostAddress("127.0.0.2"));
            // The end marker is not counted and not fed to the parsers; the flag then also ends
            // the outer loop.
            if (d.data() == "END") {
                ended = true;
                break;
            }
            ++datagrams;
            node.AddStatusData(d.data());
            // The monitor's clock runs on datagrams, not on real time: its two-second limit
            // corresponds to 20 datagrams however slowly the test runs.
            now += 1000000;  // 0.1 s per datagram
            std::uint8_t w = 0;
            // Keeps the last reported change. The variable is still -1 at the end only if the
            // warning never moved from its initial 0.
            if (monitor.Process(d.data().toStdString(), w)) warning = w;
        }
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(sim.waitForFinished(10000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    // Read after the process has finished, so the JSON text is complete.
    const QJsonObject report = QJsonDocument::fromJson(sim.readAllStandardOutput()).object();
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(datagrams, report["datagrams"].toInt());

    const QJsonObject st = report["status"].toObject();
    const std::shared_ptr<INSStatus> s = node.GetINSStatus();
    EXPECT_EQ(s->insSystemType, 1);
    EXPECT_EQ(s->latitude, st["latitude"].toDouble());
    EXPECT_EQ(s->longitude, st["longitude"].toDouble());
    EXPECT_EQ(s->altitude, st["altitude"].toDouble());
    EXPECT_EQ(s->roll, st["roll"].toDouble());
    EXPECT_EQ(s->pitch, st["pitch"].toDouble());
    EXPECT_EQ(s->heading, st["heading"].toDouble());
    EXPECT_EQ(s->latitudeRms, st["latitude_rms"].toDouble());
    EXPECT_EQ(s->longitudeRms, st["longitude_rms"].toDouble());
    EXPECT_EQ(s->altitudeRms, st["altitude_rms"].toDouble());
    EXPECT_EQ(s->rollRms, st["roll_rms"].toDouble());
    EXPECT_EQ(s->pitchRms, st["pitch_rms"].toDouble());
    EXPECT_EQ(s->headingRms, st["heading_rms"].toDouble());
    EXPECT_EQ(int(s->primaryChannels.size()), st["primary_channels"].toInt());
    EXPECT_EQ(int(s->secondaryChannels.size()), st["secondary_channels"].toInt());
    EXPECT_EQ(s->gnssSolutionCode, st["gnss_solution"].toInt());
    EXPECT_EQ(s->navigationStatus, st["navigation_status"].toInt());
    EXPECT_EQ(s->gamsStatus, st["gams_status"].toInt());
    EXPECT_EQ(s->gamsIndicatorA, st["gams_a"].toInt());
    EXPECT_EQ(s->gamsHeadingIndicator, st["gams_heading"].toInt());
    EXPECT_EQ(s->gamsIndicatorB, st["gams_b"].toInt());
    const QJsonArray marine = st["marinestar_tail"].toArray();
    // The report lists only the tail of the MarineStar bytes, so its element 0 belongs to index 34
    // of the status array.
    for (int i = 0; i < marine.size(); ++i) EXPECT_EQ(s->marineStarStatus[std::size_t(34 + i)], marine[i].toInt());
    EXPECT_EQ(s->rtkRunningTotal, std::uint64_t(st["rtk_total"].toInt()));
    EXPECT_EQ(s->rtkLastValue, std::uint64_t(st["rtk_last"].toInt()));
    EXPECT_EQ(s->rtkSumA + s->rtkSumB + s->rtkSumC + s->rtkSumD, 0u);
    EXPECT_EQ(s->rtkFlag, st["rtk_flag"].toInt());
    EXPECT_EQ(statusHints, 0x1FEEu);

    const QJsonObject su = report["setup"].toObject();
    const std::shared_ptr<INSSetup> setup = node.GetINSSetup();
    EXPECT_EQ(setup->GetPosSerialNumber(), su["serial"].toInt());
    EXPECT_EQ(setup->GetSystemType(), su["system_type"].toInt());
    const QJsonArray fw = su["firmware"].toArray();
    // The outer parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as separators of macro arguments.
    EXPECT_EQ(setup->GetFirmwareVersion(), (Version{std::uint16_t(fw[0].toInt()), std::uint16_t(fw[1].toInt()),
                                                    std::uint16_t(fw[2].toInt())}));
    EXPECT_EQ(setup->GetMarineStarSerialNumber(), su["marinestar"].toString().toStdString());
    EXPECT_EQ(setup->GetGeneralInstallationParameters().timeTypes, su["time_types"].toInt());
    const QJsonArray lever = su["imu_lever"].toArray();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(setup->GetImuLeverArm()[std::size_t(i)], lever[i].toDouble());
    // JSON numbers are doubles while the setup holds a float, so the expected value is narrowed
    // before the exact comparison.
    EXPECT_EQ(setup->GetHeadingThreshold(), float(su["heading_threshold"].toDouble()));
    EXPECT_EQ(+setup->GetUserAccuracySpecs().positionAccuracy, float(su["accuracy_position"].toDouble()))
        << "the corrupt message 24 was dropped";
    const QJsonObject com = su["com_ports"].toObject();
    // Equal sizes here and a record for each reported port below together mean that the table
    // holds no extra port.
    ASSERT_EQ(setup->GetCOMPortTable().size(), std::size_t(com.size()));
    for (const QString& port : com.keys()) {
        const auto record = setup->GetCOMPortParameters(std::uint8_t(port.toInt()));
        ASSERT_TRUE(record) << port.toStdString();
        const QJsonArray v = com[port].toArray();
        EXPECT_EQ(record->baudRate, v[0].toInt());
        EXPECT_EQ(record->inputSelect, v[4].toInt());
        EXPECT_EQ(record->outputSelect, v[5].toInt());
    }
    EXPECT_EQ(setup->HasRtkViaEthernetInput(), su["rtk_via_ethernet"].toBool());
    const BaseGPS1Setup base = setup->GetBaseGPS1Setup();
    EXPECT_EQ(base.inputType, su["base_input_type"].toInt());
    EXPECT_EQ(+base.port, su["base_port"].toInt());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(base.address[i], su["base_address"].toArray()[i].toInt());
    // The set iterates in ascending order and the arrays are compared element by element, so the
    // report has to list its groups in ascending order too.
    const auto groups = [](const std::set<std::uint16_t>& held) {
        QJsonArray a;
        for (std::uint16_t g : held) a.append(int(g));
        return a;
    };
    EXPECT_EQ(groups(setup->GetDisplayPortControl().GetGroups()), su["display_groups"].toArray());
    EXPECT_EQ(groups(setup->GetRealTimeDataPortControl().GetGroups()), su["realtime_groups"].toArray());
    EXPECT_EQ(groups(setup->GetLoggingDataPortControl().GetGroups()), su["logging_groups"].toArray());
    const QJsonObject nmea = su["nmea_ports"].toObject();
    ASSERT_EQ(setup->GetNmeaPortTable().size(), std::size_t(nmea.size()));
    EXPECT_EQ(+setup->GetCom2NmeaDefinition()->sentenceMask, std::uint32_t(nmea["2"].toInt()));
    EXPECT_EQ(+setup->GetCom4NmeaDefinition()->sentenceMask, std::uint32_t(nmea["4"].toInt()));
    EXPECT_EQ(setup->GetBinaryOutputPortCount(), su["binary_ports"].toInt());

    ASSERT_FALSE(setupHints.empty());
    EXPECT_EQ(setupHints.front(), 0xF80000u) << "the versions group came first";
    EXPECT_EQ(warning, -1) << "time types, navigate mode and groups 1 and 3 are all as required";
}

}  // namespace
