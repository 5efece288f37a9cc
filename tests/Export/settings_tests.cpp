// Sonar settings, configuration, installation, file header and remote-control records.

#include "S7kTestSupport.h"
#include "support/LogCapture.h"

#include "Export/S7kSettingsRecords.h"
#include "model/SonarSetup.h"
#include "services/FilePath.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace S7kDataDefinitions;

namespace {

// Degrees to radians, kept as a float so that the expected widths are worked out in the same
// precision as the floats they are compared with.
constexpr float kRad = 0.017453292f;

// Builds a setup from a part number, a stop range and a power step. The defaults suit tests that
// don't look at range or power; a negative range is accepted and used below to make a template
// without a range of its own.
std::unique_ptr<SonarSetup> TestSetup(const std::string& id, double stopRange = 50.0, int power = 10)
{
    auto s = std::make_unique<SonarSetup>();
    SonarSetupData& d = s->GetSetupData();
    std::memset(d.sonar_id, 0, sizeof d.sonar_id);
    // Copies at most one byte less than the field holds. With the memset before it, this keeps the
    // id null-terminated even when it is too long, in which case the end is cut off.
    std::memcpy(d.sonar_id, id.data(), std::min(id.size(), sizeof d.sonar_id - 1));
    d.pulse_amplitude = power;
    s->SetStopRange(stopRange);
    return s;
}

// The values here are the ones the tests expect back in the records: device 13004, enumerator 1,
// sonar_id 4321 and sample_rate 78125. Change them together.
S7kDeviceInfo TestDevice()
{
    S7kDeviceInfo d;
    d.device_id = 13004;
    d.serial_number = 4321;
    d.sample_rate = 78125.0f;
    d.system_enumerator = 1;
    return d;
}

}  // namespace

// Each row pairs a part number with both results, so the two lookups are checked on the same text.
// The 0.9 degree rows start with 628, with or without a leading '#'; a 628 later in the text
// doesn't count, as "x#628" gives 0.5. A seventh option character of 2, 7 or 1 selects 200, 700 or
// 100 kHz, while 'G' leaves 400 kHz. Short and empty texts must still give the defaults.
TEST(S7kModelRules, NominalFrequencyAndReceiveBeamWidth)
{
    struct Case { const char* text; float frequency, receiveWidth; };
    const Case cases[] = {
        {"62810-1-ABCDEF2X", 200000, 0.9f}, {"62810-1-ABCDEF7", 700000, 0.9f}, {"62810-1-ABCDEF1", 100000, 0.9f},
        {"62810-1-ABCDEFG", 400000, 0.9f},  {"62820-1-ABCDEF", 200000, 0.9f},  {"62820-1", 200000, 0.9f},
        {"#62841-2-AB_#77", 100000, 0.9f},  {"#62810-2-AB", 400000, 0.9f},     {"62810", 400000, 0.9f},
        {"ABCDE-1", 400000, 0.5f},          {"6282-1", 400000, 0.9f},          {"41550-1-AB", 400000, 0.5f},
        {"62", 400000, 0.5f},               {"62810-1-AB_#628", 400000, 0.9f},               {"", 400000, 0.5f},                {"x#628", 400000, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NominalFrequencyByPartNumber(c.text), c.frequency) << c.text;
        EXPECT_FLOAT_EQ(ReceiveBeamWidthByPartNumber(c.text), c.receiveWidth) << c.text;
    }
    // The result fits 182 + 3 * power: 182 + 30 = 212. PerPingCopies spells out the same sum for a
    // power of 12.
    EXPECT_EQ(TransmitPowerToDecibel(10), 212.0f);
}

TEST(S7kSonarSettings, TemplatesFromTheSetup)
{
    // Option letters: 2nd 'B' (0.9 deg vertical), 3rd 'C' (150 deg sector).
    const auto setup = TestSetup("62820-1-ABC_#1234", 75.0, 10);
    SonarSettings s(*setup, TestDevice());
    RemoteControlSonarSettings r(*setup, TestDevice());
    EXPECT_FLOAT_EQ(s.GetNominalFrequency(), 200000.0f);
    EXPECT_FLOAT_EQ(s.GetReceiveBeamWidth(), 0.9f * kRad);
    EXPECT_FLOAT_EQ(s.GetVerticalBeamWidth(), 0.9f * kRad);
    EXPECT_FLOAT_EQ(r.GetVerticalBeamWidth(), 0.9f * kRad);
    const QJsonArray recs = ReadRecords({&s, &r});
    ASSERT_EQ(recs.size(), 2);
    const QJsonObject a = recs[0].toObject(), b = recs[1].toObject();
    EXPECT_EQ(a["type"].toInt(), 7000);
    // Both records carry the same 64 bytes in front and 4 behind; only the body differs, 156
    // against 260 bytes.
    EXPECT_EQ(a["size"].toInt(), 64 + 156 + 4);
    EXPECT_EQ(b["size"].toInt(), 64 + 260 + 4);
    for (const QJsonObject& o : {a, b}) {
        EXPECT_EQ(o["device"].toInt(), 13004);
        EXPECT_EQ(o["enumerator"].toInt(), 1);
        EXPECT_EQ(Num(o, "sonar_id"), 4321);
        EXPECT_EQ(Num(o, "sample_rate"), 78125);
        EXPECT_EQ(Num(o, "range"), 75);
        EXPECT_EQ(Num(o, "power"), 212);
        EXPECT_EQ(Num(o, "pulse_type"), 1);
        EXPECT_EQ(Num(o, "max_ping_rate"), 50);
        EXPECT_EQ(Num(o, "control_flags"), 0x0010A800);
        EXPECT_EQ(Num(o, "projector"), 1);
        // The template record holds 0.0332 here although GetVerticalBeamWidth gives 0.9 degrees,
        // about 0.0157 rad. The getter's value reaches the record only once a ping's frequency
        // scales it, as PerPingCopies shows.
        EXPECT_FLOAT_EQ(float(Num(o, "projector_bw_v")), 0.0332f);
        EXPECT_FLOAT_EQ(float(Num(o, "projector_bw_h")), 150.0f * kRad);
        EXPECT_EQ(Num(o, "focal_point"), 1e7);
        EXPECT_EQ(Num(o, "bd_max_range"), 5);
        EXPECT_EQ(Num(o, "bd_max_depth"), 5);
    }
    // The literal 0.0157 is not 0.9f * kRad (about 0.015708); the difference is larger than
    // EXPECT_FLOAT_EQ allows, so the two can't be swapped.
    EXPECT_FLOAT_EQ(float(Num(a, "receive_bw")), 0.0157f);
    // The setters act on the template itself, so serialising it a second time must show the new
    // values.
    s.SetTxPulseModeSingle();
    s.SetAbsorption(12.5f);
    s.SetSpreading(30.0f);
    s.SetProjectorSteeringVertical(0.25f);
    const QJsonObject c = ReadOne(s);
    EXPECT_EQ(Num(c, "pulse_mode"), 1);
    EXPECT_EQ(Num(c, "absorption"), 12.5);
    EXPECT_EQ(Num(c, "spreading"), 30);
    EXPECT_EQ(Num(c, "steering_v"), 0.25);
}

// A 7503 handed to listeners is read on their threads: a change goes into a copy, which is the
// same record until changed, and the record sent before stays as it was.
TEST(S7kSonarSettings, RemoteSettingsChangeInACopy)
{
    const auto setup = TestSetup("62820-1-ABC_#1234", 75.0, 10);
    RemoteControlSonarSettings sent(*setup, TestDevice());
    const std::string before = Serialise(sent);
    const std::shared_ptr<RemoteControlSonarSettings> copy = sent.Copy();
    EXPECT_EQ(Serialise(*copy), before);
    // Compared separately because equal bytes don't prove it: the template record's projector_bw_v
    // is 0.0332 whatever this getter returns.
    EXPECT_EQ(copy->GetVerticalBeamWidth(), sent.GetVerticalBeamWidth());
    copy->SetRangeSelection(42.0f);
    copy->SetAbsorption(30.0f);
    EXPECT_EQ(Serialise(sent), before);
    EXPECT_FLOAT_EQ(copy->GetRangeSelection(), 42.0f);
    EXPECT_FLOAT_EQ(Num(ReadOne(*copy), "range"), 42.0f);
}

// A per-ping record is built from a scan or bathymetry plus a template. What the ping knows
// (number, time, range, power, frequency) comes from the ping, and the rest, such as the
// absorption of 40, from the template.
TEST(S7kSonarSettings, PerPingCopies)
{
    const auto setup = TestSetup("62810-1-ABC", 50.0, 10);
    SonarSettings tmpl(*setup, TestDevice());
    tmpl.SetAbsorption(40.0f);

    SonarScan scan = TestScan(4, 8);
    scan.header.ping.flags = 0x40 | 0x10;  // joint numbering, head 1
    scan.header.ping.ping_number = 10;
    scan.header.ping.ping_rate = -4.0f;
    scan.header.ping.sound_velocity = NAN;
    scan.header.ping.tx_frequency = 200000.0f;
    SonarSettings fromScan(scan, tmpl);
    const QJsonObject o = ReadOne(fromScan);
    // With joint numbering the two heads share one sequence: 2 * 10 + head 1 = 21.
    EXPECT_EQ(Num(o, "ping"), 21);
    EXPECT_NEAR(Num(o, "time"), 1700000100.5, 1e-3);  // no band offset on settings
    // The sign of the ping rate is dropped before it is inverted: 1 / |-4| = 0.25 s.
    EXPECT_EQ(Num(o, "ping_period"), 0.25);
    EXPECT_FLOAT_EQ(float(Num(o, "gain")), 20.0f);
    // The NaN sound velocity set above is replaced by 1500 and must not reach the record.
    EXPECT_EQ(Num(o, "sound_velocity"), 1500);
    EXPECT_FLOAT_EQ(float(Num(o, "range")), float(scan.MaxRange()));
    // 218, while the template's power of 10 would give 212, so the scan's own power is used.
    EXPECT_EQ(Num(o, "power"), 3 * 12 + 182);
    EXPECT_EQ(Num(o, "absorption"), 40);
    EXPECT_EQ(Num(o, "frequency"), 200000);
    // Beam width grows as frequency falls. This part number is nominally 400 kHz, so 0.9 degrees
    // becomes 1.8 degrees, about 0.0314 rad, at 200 kHz. The receive width below scales the same
    // way.
    EXPECT_FLOAT_EQ(float(Num(o, "projector_bw_v")), 400000.0f * 0.9f * kRad / 200000.0f);
    EXPECT_FLOAT_EQ(float(Num(o, "receive_bw")), 0.9f * kRad * 400000.0f / 200000.0f);
    EXPECT_EQ(o["frequency"].toDouble(), 200000);

    // A ping rate of 0 keeps the template's period (0 here).
    scan.header.ping.ping_rate = 0.0f;
    EXPECT_EQ(Num(ReadOne(SonarSettings(scan, tmpl)), "ping_period"), 0);

    // 7503 from bathymetry: negative template range takes the points' maximum range.
    const auto negSetup = TestSetup("62810-1-ABC", -1.0, 10);
    RemoteControlSonarSettings rneg(*negSetup, TestDevice()), rpos(*setup, TestDevice());
    const BathyPoints bathy = TestBathy({TestPoint(1000, 0.1f), TestPoint(2000, 0.2f)});
    const QJsonObject n = ReadOne(RemoteControlSonarSettings(bathy, rneg));
    EXPECT_FLOAT_EQ(float(Num(n, "range")), float(bathy.GetMaxRange()));
    EXPECT_EQ(Num(n, "power"), 212);  // the template's
    // A positive template range wins over the points' range, so the stop range of 50 stays.
    EXPECT_EQ(Num(ReadOne(RemoteControlSonarSettings(bathy, rpos)), "range"), 50);
    EXPECT_EQ(Num(n, "ping"), 10);
}

// Scaling divides by the ping's frequency, so zero, a negative value, NaN or infinity would give a
// meaningless width. For these the record keeps the template's two widths and one message is
// logged.
TEST(S7kSonarSettings, UnusableFrequencyKeepsTheTemplateBeamWidths)
{
    const auto setup = TestSetup("62810-1-ABC");
    SonarSettings tmpl(*setup, TestDevice());
    for (float f : {0.0f, -5.0f, NAN, INFINITY}) {
        // Created anew for each frequency, so the count of 1 below belongs to that frequency
        // alone.
        LogCapture log("SonarSettings");
        SonarScan scan = TestScan(2, 2);
        scan.header.ping.tx_frequency = f;
        const QJsonObject o = ReadOne(SonarSettings(scan, tmpl));
        EXPECT_FLOAT_EQ(float(Num(o, "projector_bw_v")), 0.0332f) << f;
        EXPECT_FLOAT_EQ(float(Num(o, "receive_bw")), 0.0157f) << f;
        EXPECT_EQ(log.Count("no usable frequency"), 1u) << f;
    }
}

TEST(S7kConfiguration, DeviceInformationFromTheConfigurationFolder)
{
    QTemporaryDir app;
    OverrideApplicationFolder(app.path() + "/");
    QDir().mkpath(GetConfigFolder());
    {
        QFile f(GetConfigFolder() + "Configuration.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Mixed line ends on purpose: the bare \n must become \r\n, while the existing \r\n must
        // not gain a second \r.
        f.write("<a>\r\n<b/>\n</a>");
    }
    Configuration c(TestDevice());
    QJsonObject o = ReadOne(c);
    EXPECT_EQ(o["info"].toString(), QString("<a>\r\n<b/>\r\n</a>"));
    EXPECT_EQ(Num(o, "sonar_id"), 4321);
    EXPECT_EQ(Num(o, "devices"), 1);
    // The text is 15 bytes after conversion, one more than was written: 3 + 2 + 4 + 2 + 4.
    EXPECT_EQ(o["size"].toInt(), 160 + 15);
    QFile::remove(GetConfigFolder() + "Configuration.xml");
    // Without the file the record is still written, with no text after its 160 bytes.
    EXPECT_EQ(ReadOne(Configuration(TestDevice()))["size"].toInt(), 160);
    // Ends the override, since the temporary folder is deleted when this test returns.
    OverrideApplicationFolder(QString());
}

TEST(S7kInstallation, TextsAndOffsets)
{
    // The firmware text is longer than its field on purpose: 200 characters go in and 128 come
    // out. The last four numbers are roll, pitch, heading and waterline.
    const S7kInstallationInfo info(std::string(200, 'f'), 2, 10, 3, "abc", 0.01, -0.02, 0.5, 1.25);
    EXPECT_EQ(info.software_version, "2.10.3 (abc)");
    EXPECT_EQ(S7kInstallationInfo().software_version, "0.0.0 ()");
    SonarInstallationParameters p(400000.0f, info, TestDevice());
    const QJsonObject o = ReadOne(p);
    EXPECT_EQ(o["size"].toInt(), 684);
    EXPECT_EQ(Num(o, "frequency"), 400000);
    EXPECT_EQ(o["firmware"].toString(), QString(128, 'f'));
    EXPECT_EQ(o["software"].toString(), QString("2.10.3 (abc)"));
    EXPECT_EQ(o["protocol"].toString(), QString("2.43"));
    EXPECT_EQ(Num(o, "k7_len"), 0);
    // Roll is read from the transmitter, pitch and heading from the receiver, so one set of angles
    // has to fill both.
    EXPECT_FLOAT_EQ(float(Num(o, "tx_roll")), 0.01f);
    EXPECT_FLOAT_EQ(float(Num(o, "rx_pitch")), -0.02f);
    EXPECT_FLOAT_EQ(float(Num(o, "rx_heading")), 0.5f);
    EXPECT_FLOAT_EQ(float(Num(o, "waterline")), 1.25f);
}

TEST(S7kFileHeader, SizesEntriesAndFreshIdentifiers)
{
    const S7kTime t = ToS7kTime(1700000000.0);
    // Both headers get the same time and device, so identifiers derived from those alone would
    // repeat and fail the set check at the end.
    FileHeader a(t, TestDevice()), b(t, TestDevice());
    const QJsonArray recs = ReadRecords({&a, &b});
    ASSERT_EQ(recs.size(), 2);
    const QJsonObject o = recs[0].toObject();
    EXPECT_EQ(o["size"].toInt(), 456);
    // The total of 456 is this 388 plus the same 64 and 4 bytes that frame the settings records.
    EXPECT_EQ(Num(o, "data_size"), 388);
    EXPECT_EQ(Num(o, "devices"), 12);
    EXPECT_NEAR(Num(o, "time"), 1700000000.0, 1e-3);
    const QJsonArray e = o["entries"].toArray();
    const int expect[] = {1003, 1012, 1013, 1015, 1016, 7000, 7200, 7018, 7004, 7007, 7027, 7610};
    ASSERT_EQ(e.size(), 12);
    // Compared by index, so the order of the entries matters as well as their values.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(e[i].toInt(), expect[i]);
    const std::set<QString> ids{o["file_id"].toString(), o["session_id"].toString(),
                                recs[1].toObject()["file_id"].toString(), recs[1].toObject()["session_id"].toString()};
    EXPECT_EQ(ids.size(), 4u);
}

TEST(S7kRemoteControl, AcknowledgementsCopyTheRequest)
{
    RemoteControlRequest req;
    req.ticket = 99;
    // Sixteen different bytes, 1 to 16, so a shifted, reversed or shortened copy shows in the hex
    // text below.
    for (int i = 0; i < 16; ++i) req.tracking_number[i] = uint8_t(i + 1);
    RemoteControlAcknowledge ack(req, TestDevice());
    RemoteControlNotAcknowledge nak(req, TestDevice());
    const QJsonArray recs = ReadRecords({&ack, &nak});
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].toObject()["size"].toInt(), 88);
    // Four bytes longer than the acknowledgement, which leaves room for the error code checked at
    // the end.
    EXPECT_EQ(recs[1].toObject()["size"].toInt(), 92);
    for (const auto& r : recs) {
        EXPECT_EQ(Num(r.toObject(), "ticket"), 99);
        EXPECT_EQ(r.toObject()["tracking"].toString(), QString("0102030405060708090a0b0c0d0e0f10"));
    }
    EXPECT_EQ(Num(recs[1].toObject(), "error_code"), 28679);
}
