// POS MV control messages, the INS set-up model and the message builder, checked against the
// independent python model of the messages (posmv_messages.py).
#include "navigation/ApplanixConfigurator.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/INSSetup.h"

#include "model/INSSystem.h"
#include "navigation/ToolRun.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

// EXPECT_EQ(+record.field, ...): the unary plus copies a field of a packed record, so that no
// reference binds to a misaligned member.

using namespace ApplanixDataDefinitions;
using Bytes = std::vector<std::uint8_t>;

// Shell command prefix. The trailing space matters, because RunModel appends the model's
// subcommand and its arguments directly.
const std::string kModel = std::string("/usr/bin/python3 ") + ZELK_NAV_TEST_DIR + "/posmv_messages.py ";

// Runs the model and parses its standard output as JSON. The helper returns a value, so it can use
// only EXPECT, not ASSERT, and a parse failure does not stop the caller: it goes on with a null
// document, whose object or array is empty. The tests that look up frames by key therefore assert
// the size first.
QJsonDocument RunModel(const std::string& args) {
    const std::string out = RunCommand(kModel + args);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    return doc;
}

// A key the model does not have yields an undefined value, hence an empty string and an empty byte
// vector, so a missing frame shows up as a mismatch and not as a crash.
Bytes FromHex(const QJsonValue& v) {
    const QByteArray b = QByteArray::fromHex(v.toString().toLatin1());
    return Bytes(b.begin(), b.end());
}

template <typename T>
Bytes Of(const T& record) {
    return ToBytes(record);
}

// The frame with transaction number 0 and its checksum recomputed, as the model writes it.
Bytes Unnumbered(Bytes frame) {
    // The number sits in bytes 8 and 9. It has to be cleared before the checksum is written, since
    // the checksum covers those two bytes.
    frame[8] = frame[9] = 0;
    ApplanixFrame::WriteChecksum(frame.data(), frame.size());
    return frame;
}

// Low byte first, independent of the host: bytes 0xFD 0xFF give 0xFFFD.
std::uint16_t Transaction(const Bytes& frame) { return std::uint16_t(frame[8] | (frame[9] << 8)); }

// Builds the string from the iterator range and not from a C string, so zero bytes inside a frame
// survive. The result is passed on to the model as the path to read.
std::string WriteFile(const std::string& name, const Bytes& bytes) {
    return WriteTempFile(name, std::string(bytes.begin(), bytes.end()));
}

// An installed system in which only the IMU code varies between tests. The heave filter and
// accuracy builders are called with different codes, while the angles and the lever arm stay fixed
// so that the model can repeat them.
INSSystem System(std::int16_t imu) {
    INSSystem s("400-0001", false, 1, {0.0, 180.0, -90.0}, {0.0, 0.0, 0.0});
    s.SetImuCode(imu);
    s.SetLeverArm1({0.5, -1.25, 2.0});
    return s;
}

// Builds each frame once under the name the model uses for it, then compares byte for byte. One
// configurator makes the Prepare frames in sequence, because the end of the test also checks the
// numbers it handed out. Adding a builder here needs an entry in the model and a higher expected
// last number.
TEST(PosMvMessages, BuilderFramesAgreeWithTheModel) {
    const QJsonObject model = RunModel("factory").object();
    ApplanixConfigurator c;
    INSSetup empty;
    std::map<std::string, Bytes> built;
    built["PrepareTerminateConnectionMessage"] = Of(c.PrepareTerminateConnectionMessage());
    built["PrepareStandbyMessage"] = Of(c.PrepareStandbyMessage());
    built["PrepareNavigateMessage"] = Of(c.PrepareNavigateMessage());
    built["PrepareSaveParametersMessage"] = Of(c.PrepareSaveParametersMessage());
    built["PrepareRestoreFactorySettingsMessage"] = Of(c.PrepareRestoreFactorySettingsMessage());
    built["PrepareGAMSCalibrationControlMessage"] = Of(c.PrepareGAMSCalibrationControlMessage(1));
    built["PrepareEventDiscreteSetupMessage"] = Of(c.PrepareEventDiscreteSetupMessage());
    built["PrepareCOMPortSetupMessage"] = Of(c.PrepareCOMPortSetupMessage());
    built["PrepareNMEAOutputSetupMessage"] = Of(c.PrepareNMEAOutputSetupMessage());
    built["PrepareBaseGPS1SetupMessage"] = Of(c.PrepareBaseGPS1SetupMessage());
    built["PrepareSensorParameterSetupMessage"] = Of(c.PrepareSensorParameterSetupMessage());
    built["PrepareVesselInstallationParameterSetupMessage"] = Of(c.PrepareVesselInstallationParameterSetupMessage());
    built["PrepareDisplayPortControlMessage"] = Of(c.PrepareDisplayPortControlMessage());
    built["PrepareRealTimeDataPortControlMessage"] = Of(c.PrepareRealTimeDataPortControlMessage());
    built["PrepareLoggingDataPortControlMessage"] = Of(c.PrepareLoggingDataPortControlMessage());
    built["PrepareGAMSInstallationParamsMessage(0.75)"] = Of(c.PrepareGAMSInstallationParamsMessage(0.75));
    built["PrepareHeaveFilterSetupMessage(imu 3)"] = Of(c.PrepareHeaveFilterSetupMessage(System(3)));
    built["PrepareUserAccuracySpecsMessage(imu 1)"] = Of(c.PrepareUserAccuracySpecsMessage(System(1)));
    built["PrepareGeneralInstallationParametersMessage(system)"] =
        Of(c.PrepareGeneralInstallationParametersMessage(System(2)));
    {
        // The empty set-up holds nothing for COM2 or COM7, so the two RTK builders log what they
        // miss and still return a frame. The capture lives only in this block, around those two
        // calls.
        LogCapture log("ApplanixConfigurator");
        built["PrepareRtkViaEthernetCOMPortSetupMessage"] = Of(c.PrepareRtkViaEthernetCOMPortSetupMessage(empty));
        built["PrepareRtkViaEthernetNMEAOutputSetupMessage"] = c.PrepareRtkViaEthernetNMEAOutputSetupMessage(empty);
        EXPECT_EQ(log.Count("ApplanixConfigurator::PrepareRtkViaEthernetCOMPortSetupMessage : No COM port parameters for COM2"), 1u);
        EXPECT_EQ(log.Count("ApplanixConfigurator::PrepareRtkViaEthernetCOMPortSetupMessage : No COM port parameters for COM7"), 1u);
        EXPECT_EQ(log.Count("ApplanixConfigurator::PrepareRtkViaEthernetNMEAOutputSetupMessageNo NMEA port definition for COM2"), 1u);
    }
    // These four are serialised straight from default objects and never pass through the
    // configurator, so they take no transaction number.
    built["AuxGnssSetup()"] = AuxGnssSetup().Serialize();
    built["DisplayPortControlMessage()"] = DisplayPortControlMessage().Serialize();
    built["RealTimeDataPortControlMessage()"] = RealTimeDataPortControlMessage().Serialize();
    built["LoggingDataPortControlMessage()"] = LoggingDataPortControlMessage().Serialize();

    // Equal sizes together with the lookup of each built name below prove that both sides hold the
    // same set of names. Without this check, a frame known only to the model would go unnoticed.
    ASSERT_EQ(std::size_t(model.size()), built.size());
    std::set<std::uint16_t> numbers;
    for (const auto& [name, frame] : built) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(model.contains(QString::fromStdString(name)));
        // The checksum field is chosen so that the 16-bit sum over the whole frame, checksum
        // included, is zero. This looks at the frame as built, before Unnumbered rewrites the
        // checksum.
        EXPECT_EQ(ApplanixFrame::Sum16(frame.data(), frame.size()), 0);
        if (name.find("Prepare") == 0) numbers.insert(Transaction(frame));
        const Bytes expected = FromHex(model[QString::fromStdString(name)]);
        // Prepare frames carry a running number that the model writes as 0, so they are normalised
        // first. The others are compared untouched, which also tests the checksum that Serialize
        // wrote.
        EXPECT_EQ(name.find("Prepare") == 0 ? Unnumbered(frame) : frame, expected);
    }
    // Every builder took its own number, 1 to 21 in the order of the calls.
    EXPECT_EQ(*numbers.begin(), 1);
    // A smallest value of 1, a largest of 21 and 21 distinct values together leave no room for a
    // gap or a duplicate.
    EXPECT_EQ(*numbers.rbegin(), 21);
    EXPECT_EQ(numbers.size(), 21u);
}

// Compares what a fresh set-up holds for each message number with the model's defaults. The frames
// are compared as they stand, without normalising the transaction number or the checksum.
TEST(PosMvMessages, SetupDefaultsAgreeWithTheModel) {
    const QJsonObject model = RunModel("defaults").object();
    const INSSetup s;
    const std::map<std::string, Bytes> held{
        {"20", Of(s.GetGeneralInstallationParameters())}, {"21", Of(s.GetGAMSInstallationParams())},
        {"24", Of(s.GetUserAccuracySpecs())},            {"30", Of(s.GetPrimaryGPSSetup())},
        {"32", Of(s.GetPosIpAddressMessage())},          {"33", Of(s.GetEventDiscreteSetup())},
        {"34", s.GetCOMPortSetupMessage()},              {"37", Of(s.GetBaseGPS1Setup())},
        {"38", Of(s.GetBaseGPS2Setup())},                {"41", Of(s.GetIntegratedDGPSSourceControl())},
        {"106", Of(s.GetHeaveFilterSetup())},            {"120", Of(s.GetSensorParameterSetup())},
        {"121", Of(s.GetVesselInstallationParameterSetup())}, {"135", s.GetNmeaOutputSetupMessage()},
        {"136", s.GetBinaryOutputSetup()},               {"30000", Of(s.GetSonarSpecificData())},
    };
    ASSERT_EQ(std::size_t(model.size()), held.size());
    for (const auto& [id, frame] : held) EXPECT_EQ(frame, FromHex(model[QString::fromStdString(id)])) << "message " << id;
}

// Of the sixteen messages in the defaults test, Serialize leaves out 32, 33 and 30000. The model
// reads the stream back, so the byte counts, end marks and order of the frames are judged by
// independent code.
TEST(PosMvMessages, FreshSetupSerialisesToTheThirteenDefaultFrames) {
    const Bytes bytes = INSSetup().Serialize();
    EXPECT_EQ(bytes.size(), 960u);
    const QJsonArray frames = RunModel("read " + WriteFile("fresh.bin", bytes)).array();
    std::vector<int> ids;
    for (const QJsonValue& f : frames) {
        ids.push_back(f["id"].toInt());
        EXPECT_TRUE(f["count_ok"].toBool() && f["end_ok"].toBool()) << f["id"].toInt();
        EXPECT_EQ(f["transaction"].toInt(), 0);
    }
    EXPECT_EQ(ids, (std::vector<int>{20, 21, 24, 30, 34, 37, 38, 41, 106, 120, 121, 135, 136}));
}

// Sends model frames through the parser into a set-up, serialises that set-up and lets the model
// judge the result. A field lost either on reading or on writing shows up in the model's list of
// problems.
TEST(PosMvMessages, ModelFramesRoundTripThroughTheSetup) {
    const std::string in = ::testing::TempDir() + "model_stream.bin";
    const QJsonArray written = RunModel("write " + in)["ids"].toArray();
    ASSERT_EQ(written.size(), 20);
    // Reads the file back as raw bytes. The stream contains zero bytes, so its length must come
    // from size() and not from a terminator.
    const std::string stream = RunCommand("cat " + in);

    ApplanixStatusParserUtil parser;
    LogCapture log("ApplanixStatusParserUtil");
    parser.AddData(stream.data(), int(stream.size()));
    const std::vector<StatusInfo> infos = parser.ExtractStatusInfos();
    ASSERT_EQ(infos.size(), 20u);
    for (const StatusInfo& i : infos) EXPECT_EQ(i.kind, StatusInfo::SetupChanged);
    // The constant has 20 bits set, one for each of the 20 messages in the stream.
    EXPECT_EQ(infos.back().hint, 0x307FFEFull);  // every message bit, accumulated
    // The streamed call to front() is evaluated only when the expectation fails, and then there is
    // at least one line to show.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;

    const std::shared_ptr<INSSetup> setup = parser.CopyINSSetup();
    Bytes out = setup->Serialize();
    // Serialize does not write these three, so they are appended by hand to let the model check
    // them too.
    for (const Bytes& extra : {Of(setup->GetPosIpAddressMessage()), Of(setup->GetEventDiscreteSetup()),
                               Of(setup->GetSonarSpecificData())})
        out.insert(out.end(), extra.begin(), extra.end());
    const QJsonObject check = RunModel("check " + WriteFile("setup_out.bin", out)).object();
    EXPECT_TRUE(check["ok"].toBool()) << QJsonDocument(check["problems"].toArray()).toJson().toStdString();
}

// Checks how the group count drives the frame size. For message 51 the fixed parts take 18 bytes
// and each group two, rounded up to a multiple of four: one group gives 20, five give 28, and six
// give 30, padded to 32.
TEST(PosMvMessages, PortControlSizesAndGroupSets) {
    struct Case {
        std::function<Bytes()> build;
        std::size_t size;
    };
    // Starts from a default message, so the given groups are added to the five default ones and do
    // not replace them.
    const auto display = [](std::vector<std::uint16_t> groups) {
        DisplayPortControlMessage m;
        m.AddGroups(groups);
        return m;
    };
    // The byte count 12 is the frame's 20 bytes less the 8-byte header. The two zeros before the
    // end mark are the checksum field, filled in by WriteChecksum.
    const Bytes oneGroup = [] {
        // Message 51 with the single group 1, as a POS MV sends it.
        Bytes f{'$', 'M', 'S', 'G', 51, 0, 12, 0, 0xFD, 0xFF, 1, 0, 1, 0, 0, 0, 0, 0, '$', '#'};
        ApplanixFrame::WriteChecksum(f.data(), f.size());
        return f;
    }();
    const std::vector<Case> cases{
        {[&] { return DisplayPortControlMessage(oneGroup.data(), oneGroup.size()).Serialize(); }, 20},
        {[&] { return display({}).Serialize(); }, 28},               // five default groups
        {[&] { return display({1, 2, 3}).Serialize(); }, 28},        // already held: no change
        {[&] { return display({8}).Serialize(); }, 32},
        {[] {
             RealTimeDataPortControlMessage m;
             m.AddGroups(ApplanixConfigurator::RealTimePortGroups());
             return m.Serialize();
         }, 52},
        {[] {
             const Bytes f{'$', 'M', 'S', 'G', 39, 0, 8, 0, 0, 0, 1, 7, 0, 0, '$', '#'};
             return AuxGnssSetup(f.data(), f.size()).Serialize();
         }, 16},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Bytes b = cases[i].build();
        EXPECT_EQ(b.size(), cases[i].size) << "case " << i;
        // The count in bytes 6 and 7 leaves out the first 8 bytes of the frame, so a 28-byte frame
        // must carry 20. This catches padding that was added without being counted.
        EXPECT_EQ(std::size_t(b[6] | (b[7] << 8)) + 8, b.size()) << "case " << i;
    }
    DisplayPortControlMessage m = display({8});
    EXPECT_TRUE(m.HasGroup(8));
    EXPECT_FALSE(m.HasGroup(9));
    // Copies are deep.
    DisplayPortControlMessage copy(m);
    // The original is changed after the copy was made. If the two shared their group list, group 9
    // would appear in the copy as well.
    m.AddGroups({9});
    EXPECT_FALSE(copy.HasGroup(9));
}

TEST(PosMvMessages, FramesShorterThanTheirCountsAreRefused) {
    // Message 51 announcing 20 groups in a 20-byte frame; an AuxGnss frame with a float but no room.
    Bytes display{'$', 'M', 'S', 'G', 51, 0, 12, 0, 0, 0, 20, 0, 1, 0, 0, 0, 0, 0, '$', '#'};
    // Group ids start at byte 12 and take two bytes each, so 20 of them would end at byte 52, far
    // beyond the 20 bytes given.
    EXPECT_THROW(DisplayPortControlMessage(display.data(), display.size()), std::invalid_argument);
    // The byte count runs past the bytes given.
    Bytes aux{'$', 'M', 'S', 'G', 39, 0, 12, 0, 0, 0, 1, 7, 0, 0, '$', '#'};
    // A count of 12 calls for 20 bytes in all, but the frame has 16.
    EXPECT_THROW(AuxGnssSetup(aux.data(), aux.size()), std::invalid_argument);
    // Nine bytes end in the middle of the transaction number, before the group count at byte 10
    // can be read.
    EXPECT_THROW(RealTimeDataPortControlMessage(display.data(), 9), std::invalid_argument);

    INSSetup s;
    // Port 3 is stored beforehand so that the check after the refusal can tell whether the table
    // was cleared before the frame was validated.
    s.SetCOMPortParameters(3, COMPortParameters{});
    // Twenty bytes is the size of a message with no port records. Five records of 8 bytes would
    // need 60.
    Bytes com(20, 0);  // announces 5 ports
    std::memcpy(com.data(), "$MSG", 4);
    com[4] = 34;
    com[6] = 12;
    com[10] = 5;
    EXPECT_THROW(s.SetCOMPortSetup(com.data(), com.size()), std::invalid_argument);
    EXPECT_TRUE(s.GetCOMPortParameters(3)) << "a refused frame changes nothing";

    Bytes block = Of(SonarSpecificData{});
    for (std::uint16_t used : {std::uint16_t(11), std::uint16_t(4093)}) {
        std::memcpy(block.data() + 10, &used, 2);
        EXPECT_THROW(s.SetSonarSpecificData(block.data(), block.size()), std::invalid_argument) << used;
    }
    EXPECT_THROW(s.SetBinaryOutputSetup(3, block.data(), 51), std::invalid_argument);
}

// The message holds port records without port numbers; the mask after the records says which ports
// they belong to. Records are dealt out in order to the set bits from the lowest up, so mask 132
// (4 + 128) gives the first record to port 2 and the second to port 7.
TEST(InsSetup, ComPortMaskFillsPortsFromBitOne) {
    // Builds a message 34 with n records of 8 bytes and the mask behind them. For n = 2 the frame
    // is 36 bytes with a count of 28. The count is written to one byte only, so n must not exceed
    // 30.
    const auto frame = [](std::uint16_t n, std::uint16_t mask) {
        Bytes f(20 + 8 * n, 0);
        std::memcpy(f.data(), "$MSG", 4);
        f[4] = 34;
        f[6] = std::uint8_t(12 + 8 * n);
        f[10] = std::uint8_t(n);
        for (std::uint16_t i = 0; i < n; ++i) f[12 + 8 * i] = std::uint8_t(10 + i);  // baud code marks the record
        std::memcpy(f.data() + 12 + 8 * n, &mask, 2);
        return f;
    };
    struct Case {
        std::uint16_t n;
        std::uint16_t mask;
        std::vector<std::uint16_t> ports;
        bool warns;
    };
    const std::vector<Case> cases{
        {2, 132, {2, 7}, false},
        {2, 6, {1, 2}, false},
        {2, 0x8001, {15}, true},  // bit 0 is never a port; one record is left over
        {3, 0, {}, true},
    };
    for (const Case& c : cases) {
        LogCapture log("INSSetup");
        INSSetup s;
        const Bytes f = frame(c.n, c.mask);
        s.SetCOMPortSetup(f.data(), f.size());
        std::vector<std::uint16_t> ports;
        std::uint8_t code = 10;
        // The table runs in ascending port order, so the codes must rise from 10 without a gap.
        // With mask 0x8001, port 15 has to hold code 10, the first record, and the second one is
        // dropped.
        for (const auto& [port, record] : s.GetCOMPortTable()) {
            ports.push_back(port);
            EXPECT_EQ(record.baudRate, code++);
        }
        EXPECT_EQ(ports, c.ports) << "mask " << c.mask;
        EXPECT_EQ(log.Has("the rest are dropped"), c.warns) << "mask " << c.mask;
        const Bytes back = s.GetCOMPortSetupMessage();
        // Only the records that found a port are written back: two give 36 bytes, one gives 28,
        // none gives 20.
        EXPECT_EQ(back.size(), 20 + 8 * c.ports.size());
    }
}

// Follows the messages kept as objects through three stages: a default with a log line before
// anything is received, replacement only by a message that differs, and independent copies of the
// whole set-up.
TEST(InsSetup, ClassMessagesKeepTheStoredCopyUnlessItDiffers) {
    INSSetup s;
    {
        LogCapture log("INSSetup");
        EXPECT_EQ(s.GetDisplayPortControl().GetSize(), 28u);
        s.GetRealTimeDataPortControl();
        s.GetLoggingDataPortControl();
        s.GetAuxGnssSetup();
        for (const char* text : {"MSG51 has not yet been received but has been requested, return default initialized",
                                 "MSG52 has not yet been received but has been requested, return default initialized",
                                 "MSG61 has not yet been received but has been requested, return default initialized",
                                 "Message 39 has not yet been received but has been requested, return default initialized"})
            EXPECT_TRUE(log.Has(text)) << text;
    }
    DisplayPortControlMessage sent;
    sent.SetTransactionNumber(0xFFFD);
    Bytes frame = sent.Serialize();
    s.SetDisplayPortControl(frame.data(), frame.size());
    // Only the transaction number changes, and with it the checksum. The comparison must ignore
    // both, so the stored message still shows 0xFFFD afterwards.
    sent.SetTransactionNumber(0xFFFE);
    frame = sent.Serialize();
    s.SetDisplayPortControl(frame.data(), frame.size());
    EXPECT_EQ(s.GetDisplayPortControl().GetTransactionNumber(), 0xFFFD) << "an equal message keeps the stored one";
    // A new group is a real difference, so this time the stored message must be replaced.
    sent.AddGroups({99});
    sent.SetTransactionNumber(0xFFFF);
    frame = sent.Serialize();
    s.SetDisplayPortControl(frame.data(), frame.size());
    EXPECT_TRUE(s.GetDisplayPortControl().HasGroup(99));

    // Copies are deep: the copy keeps its own port message.
    INSSetup copy(s);
    // A default message lacks group 99, so storing it replaces the one in the original set-up. The
    // copy must still have the group.
    DisplayPortControlMessage other;
    frame = other.Serialize();
    s.SetDisplayPortControl(frame.data(), frame.size());
    EXPECT_FALSE(s.GetDisplayPortControl().HasGroup(99));
    EXPECT_TRUE(copy.GetDisplayPortControl().HasGroup(99));
    // Assignment is checked apart from copy construction, as the two are separate operations and
    // either could share the message.
    INSSetup assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.GetDisplayPortControl().HasGroup(99));
}

// The inputs are fractions that binary floating point holds exactly, so the sums can be compared
// for equality.
TEST(InsSetup, GeometryAndDerivedValues) {
    INSSetup s;
    s.SetReferenceOffset({1.0, 2.0, 3.0});
    EXPECT_EQ(s.GetPrimaryAntennaMeasurePoint(), (INSSetup::Vector3{0.0, 0.0, 0.0})) << "zero lever arm";
    s.SetPrimaryAntennaPosition({1.5, -2.0, 0.5}, {0.25, 0.75, -1.0}, 2.0f);
    EXPECT_EQ(s.GetPrimaryAntennaMeasurePoint(), (INSSetup::Vector3{0.25, 0.75, -1.0}));
    EXPECT_EQ(s.GetAntennaOffset()[2], -2.0);
    s.SetGamsBaselineVector({2.0, 0.0, 0.0});
    // Sum of antenna position, measure point, antenna offset and baseline. Along x it is 1.5 +
    // 0.25 + 2.0 = 3.75, and along z it is 0.5 - 1.0 - 2.0 = -2.5, as the height of 2.0 enters
    // with a negative sign. The reference offset has no part in it.
    EXPECT_EQ(s.GetSecondaryGnssLeverArm(), (INSSetup::Vector3{3.75, -1.25, -2.5}));
    s.SetCentreOfRotation({0.5, 0.5, 0.5});
    EXPECT_TRUE(s.HasCentreOfRotation());
    EXPECT_EQ(s.GetCentreOfRotationOffset(), (INSSetup::Vector3{0.5, 0.5, 0.5}));
    s.ClearCentreOfRotation();
    EXPECT_FALSE(s.HasCentreOfRotation());
    // Without a centre of rotation of its own, the set-up falls back to the reference offset, here
    // {1, 2, 3}.
    EXPECT_EQ(s.GetCentreOfRotationOffset(), s.GetReferenceOffset());

    struct Threshold {
        std::uint16_t type;
        bool useDefault;
        float expected;
    };
    for (const Threshold& t : {Threshold{7, true, 0.5f}, Threshold{2, true, 0.5f}, Threshold{1, true, 3.0f},
                               Threshold{0, true, 3.0f}, Threshold{7, false, 1.25f}}) {
        // Reset on each round, so that a threshold left by the previous type cannot make this one
        // pass. The type and the flag must be set before the default is applied, because the
        // outcome depends on both.
        s.SetHeadingThreshold(1.25);
        s.SetSystemType(t.type);
        s.SetDefaultHeadingThreshold(t.useDefault);
        s.ApplyDefaultHeadingThreshold();
        EXPECT_EQ(s.GetHeadingThreshold(), t.expected) << t.type << " " << t.useDefault;
    }

    std::uint8_t record[INSSetup::kVersionRecordSize] = {};
    std::memcpy(record + 132, "BD982 OMNSN:12345,rest", 22);
    s.SetVersionInfo(record);
    // The number is the text between the OMNSN: mark and the following comma.
    EXPECT_EQ(s.GetMarineStarSerialNumber(), "12345");
    // These 24 characters fully cover the 22 written before, so nothing of the old number remains
    // in the record. The serial number must then become empty and not keep its earlier value.
    std::memcpy(record + 132, "BD982 without the number", 24);
    s.SetVersionInfo(record);
    EXPECT_EQ(s.GetMarineStarSerialNumber(), "");
    // The record has only 24 non-zero characters, so a length of 80 shows that the text is not cut
    // where the written characters end.
    EXPECT_EQ(s.GetPrimaryGnssVersionText().size(), 80u);
}

TEST(InsSetup, ParameterGroupAndValueNames) {
    EXPECT_TRUE(INSSetup::GetParameterGroupNames(0).empty());
    // Names come in ascending bit order, and a set bit without a name still yields an entry: bit 0
    // is the general group and bit 4 is undefined.
    EXPECT_EQ(INSSetup::GetParameterGroupNames(1 | 16),
              (std::vector<std::string>{"General installation parameters", "Undefined"}));
    // Bits 19 to 23 and bit 63 give six entries. The top bit shows that the full 64-bit mask is
    // scanned, and it needs the ull suffix because shifting a plain int that far is undefined.
    EXPECT_EQ(INSSetup::GetParameterGroupNames(0xF80000ull | (1ull << 63)),
              (std::vector<std::string>{"Serial number", "OEM model", "Firmware version", "Undefined", "Undefined",
                                        "Undefined"}));
    // EXPECT_STREQ compares characters, where EXPECT_EQ on C strings would compare addresses. The
    // trailing space is part of the expected name.
    EXPECT_STREQ(CorrectionFormatName(2), "RTCM 2.3 or msg 18/19 ");
    EXPECT_STREQ(CorrectionFormatName(4), "None");
    EXPECT_STREQ(AntennaTypeName(9), "Unknown");
    EXPECT_STREQ(AuxGnssTypeName(2), "[Error!]");
    EXPECT_STREQ(PortInputTypeName(4), "RTK/DGNSS");
    EXPECT_STREQ(PortOutputTypeName(3), "");
    EXPECT_STREQ(MarineStarServiceName(16), "G2+");
    EXPECT_STREQ(SbasServiceName(9), "EGNOS (Europe)");
}

TEST(PosMvBuilder, TransactionCounterWrapsAndNeverRepeatsAcrossThreads) {
    ApplanixConfigurator c;
    EXPECT_EQ(c.PrepareStandbyMessage().header.transactionNumber, 1);
    // One frame before the loop and 65534 in it make 65535, so the next call is where the 16-bit
    // counter wraps to 0.
    for (int i = 2; i < 65536; ++i) c.PrepareStandbyMessage();
    EXPECT_EQ(c.PrepareStandbyMessage().header.transactionNumber, 0) << "the 65536th frame";

    // The number needs bytes 8 and 9, so ten bytes is the least that can take one. A nine-byte
    // buffer must stay as it is, and the counter must not advance.
    Bytes nine(9, 0xAB);
    c.AssignTransactionNumber(nine.data(), 9);
    EXPECT_EQ(nine, Bytes(9, 0xAB));
    EXPECT_EQ(c.PrepareStandbyMessage().header.transactionNumber, 1) << "a short frame takes no number";

    // Two threads draw from one counter by different routes, a builder and FinalizeMessage.
    // Together they take 40000 numbers, fewer than 65536, so the counter cannot wrap and a
    // duplicate can only come from a race. Each thread fills its own vector, which is read only
    // after the joins.
    ApplanixConfigurator shared;
    std::vector<std::uint16_t> a, b;
    std::thread t1([&] {
        for (int i = 0; i < 20000; ++i) a.push_back(shared.PrepareNavigateMessage().header.transactionNumber);
    });
    std::thread t2([&] {
        for (int i = 0; i < 20000; ++i) {
            Bytes f = Of(SaveRestoreParametersControl{});
            shared.FinalizeMessage(f);
            EXPECT_EQ(ApplanixFrame::Sum16(f.data(), f.size()), 0);
            b.push_back(Transaction(f));
        }
    });
    t1.join();
    t2.join();
    std::set<std::uint16_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 40000u);
}

// The text is split at the dots. A text without four parts, the empty one included, is not an
// error and leaves the default address. With four parts, a leading space and trailing letters are
// tolerated, a part that is no number or lies outside 0 to 255 throws invalid_argument, and one
// too large for an integer throws out_of_range.
TEST(PosMvBuilder, BaseGnssAddressTexts) {
    ApplanixConfigurator c;
    INSSetup s;
    struct Case {
        std::string text;
        std::array<std::uint8_t, 4> address;
        int error;  // 0 none, 1 invalid_argument, 2 out_of_range
    };
    const std::vector<Case> cases{
        {"10.0.0.5", {10, 0, 0, 5}, 0},       {" 10.0.0.5x", {10, 0, 0, 5}, 0},   {"10.0.5", {192, 168, 53, 0}, 0},
        {"10.0.0.a", {}, 1},                  {"10.0.0.300", {}, 1},              {"10.-1.0.1", {}, 1},
        {"10.0.0.99999999999", {}, 2},        {"", {192, 168, 53, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        if (k.error == 1) {
            EXPECT_THROW(c.PrepareBaseGPS1SetupMessage(s, k.text, 2101), std::invalid_argument);
            continue;
        }
        if (k.error == 2) {
            EXPECT_THROW(c.PrepareBaseGPS1SetupMessage(s, k.text, 2101), std::out_of_range);
            continue;
        }
        const BaseGPS1Setup m = c.PrepareBaseGPS1SetupMessage(s, k.text, 2101);
        EXPECT_EQ(std::vector<std::uint8_t>(m.address, m.address + 4), std::vector<std::uint8_t>(k.address.begin(), k.address.end()));
        EXPECT_EQ(+m.port, 2101);
    }
    // The meaning of the second argument depends on the overload: here it is the Ethernet protocol
    // and the last argument is the input type, while in the two-argument call below it is the
    // input type itself.
    const BaseGPS1Setup full = c.PrepareBaseGPS1SetupMessage(s, 1, "10.1.2.3", 7, 5);
    EXPECT_EQ(full.ethernetProtocol, 1);
    EXPECT_EQ(full.inputType, 5);
    EXPECT_EQ(c.PrepareBaseGPS1SetupMessage(s, 2).inputType, 2);
    EXPECT_EQ(c.PrepareBaseGPS1SetupMessage(s).inputType, 1) << "the set-up's own value";
}

TEST(PosMvBuilder, FramesForTheInstalledSystemAndFromTheSetup) {
    ApplanixConfigurator c;
    // Corner period by IMU code. Codes without an entry of their own, negative ones included, get
    // 200.
    const std::vector<std::pair<std::int16_t, float>> periods{{1, 60.0f}, {2, 100.0f}, {4, 100.0f}, {3, 120.0f},
                                                              {7, 120.0f}, {0, 200.0f}, {5, 200.0f}, {6, 200.0f},
                                                              {8, 200.0f}, {-1, 200.0f}};
    for (const auto& [imu, period] : periods) {
        const HeaveFilterSetup m = c.PrepareHeaveFilterSetupMessage(System(imu));
        EXPECT_EQ(+m.cornerPeriod, period) << imu;
        EXPECT_EQ(+m.dampingRatio, 0.707f);
    }
    EXPECT_EQ(+c.PrepareUserAccuracySpecsMessage(System(2)).headingAccuracy, 0.05f);

    INSSetup s;
    GAMSInstallationParams gams = s.GetGAMSInstallationParams();
    gams.antennaSeparation = 2.5f;
    gams.maxHeadingErrorRms = 0.5f;
    s.SetGAMSInstallationParams(gams);
    // The overload that takes the set-up sends an antenna separation of zero whatever is stored,
    // and passes the other values on. The 2.5 set above makes the difference visible.
    const GAMSInstallationParams sent = c.PrepareGAMSInstallationParamsMessage(s);
    EXPECT_EQ(+sent.antennaSeparation, 0.0f);
    EXPECT_EQ(+sent.maxHeadingErrorRms, 0.5f);
    EXPECT_EQ(+s.GetGAMSInstallationParams().antennaSeparation, 2.5f) << "the set-up is not changed";

    const RealTimeDataPortControlMessage rt = c.PrepareRealTimeDataPortControlMessage(s);
    EXPECT_EQ(rt.GetSize(), 52u);
    const LoggingDataPortControlMessage logging = c.PrepareLoggingDataPortControlMessage(s);
    EXPECT_EQ(logging.GetSize(), 140u);
    EXPECT_EQ(logging.GetGroups().size(), 60u);
    // The list type is spelled out because the two pointers have different types, from which no
    // common element type could be deduced.
    for (const IApplanixMessage* m : std::initializer_list<const IApplanixMessage*>{&rt, &logging}) {
        const Bytes b = m->Serialize();
        EXPECT_EQ(ApplanixFrame::Sum16(b.data(), b.size()), 0);
        EXPECT_EQ(std::size_t(b[6] | (b[7] << 8)) + 8, b.size());
    }

    // The RTK output messages keep what the set-up holds for COM2 and COM7.
    COMPortParameters com2;
    com2.baudRate = 7;
    com2.outputSelect = COMPortParameters::OutputBinary;
    s.SetCOMPortParameters(2, com2);
    NMEAPortDefinition nmea2;
    nmea2.portNumber = 2;
    nmea2.sentenceMask = 0x10;
    nmea2.talker = 0;
    s.SetNmeaPortDefinition(2, nmea2);
    NMEAPortDefinition nmea3 = nmea2;
    nmea3.portNumber = 3;
    s.SetNmeaPortDefinition(3, nmea3);
    // The stored COM2 record is the starting point: its baud rate of 7 is kept, while the output
    // is switched from binary to NMEA. COM7 is not in the set-up, yet its record still selects RTK
    // corrections as input.
    const COMPortSetup<2> rtk = c.PrepareRtkViaEthernetCOMPortSetupMessage(s);
    EXPECT_EQ(rtk.ports[0].baudRate, 7);
    EXPECT_EQ(rtk.ports[0].outputSelect, COMPortParameters::OutputNmea);
    EXPECT_EQ(rtk.ports[1].inputSelect, COMPortParameters::InputRtkCorrections);
    EXPECT_EQ(rtk.portMask, 132);
    const Bytes nmea = c.PrepareRtkViaEthernetNMEAOutputSetupMessage(s);
    ASSERT_EQ(nmea.size(), 44u);
    EXPECT_EQ(nmea[19], 2);
    NMEAPortDefinition first;
    // The definition is copied out and not accessed through a cast pointer, since the frame is a
    // plain byte vector with no guarantee of type or alignment at byte 20.
    std::memcpy(&first, nmea.data() + 20, sizeof first);
    // The builder adds its own bit to the stored mask and does not replace it: 0x10 with 0x02
    // gives 0x12. The talker, in contrast, is overwritten from 0 to 1.
    EXPECT_EQ(+first.sentenceMask, 0x12u);
    EXPECT_EQ(first.talker, 1);
    EXPECT_EQ(ApplanixFrame::Sum16(nmea.data(), nmea.size()), 0);
    EXPECT_EQ(s.GetCom2NmeaDefinition()->talker, 0) << "the set-up is not changed";
}

}  // namespace
