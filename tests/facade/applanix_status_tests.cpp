// The POS MV status pages: mode, logging and satellite texts, faults, the RTK text, the DMS
// position texts (against GeoConvert) and the bounded reads of the stored set-up messages.

#include "facade/ApplanixStatusVeduru.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace zelk_gui_facade;
using Info = ApplanixStatusInfo;

namespace {

// The part number decides whether the status record reacts at all: the fixture sets this one, and
// NovatelSystemChangesNothing swaps in the other to show that notices are then ignored.
constexpr const char* kApplanixPart = "62810-1";
constexpr const char* kNovatelPart = "62811-1";

// Drives the status record without hardware. A test fills an INSStatus, passes it to Notice with
// the flag bits of the parts that changed, and checks the returned record. Two kinds of time are
// at work: the short timers run in real milliseconds and need the Qt event loop, while the age of
// the satellite lists follows the clock the test moves by hand.
struct StatusFixture : ::testing::Test {
    StatusFixture()
    {
        ApplanixStatusVeduru::Timing t;
        // The timers are cut to a few milliseconds so that tests can wait for them. The long RTK
        // time must stay above the short one, and waits in the tests must exceed both.
        t.rtkShortMs = 5;
        t.rtkLongMs = 10;
        t.faultMs = 5;
        // The lambda reads the member through this, so a test changes the time the record sees
        // just by adding to now.
        t.clock = [this] { return now; };
        veduru = std::make_unique<ApplanixStatusVeduru>(&emitter, t);
        veduru->SetPartNumber(kApplanixPart);
    }

    // Sends a copy of the status, so a test can go on editing its own object without touching what
    // was handed over. Parts whose flag bit is missing are not refreshed from the new values,
    // which lets the tests update one list and leave the other to age.
    Info Notice(const INSStatus& status, uint64_t flags)
    {
        veduru->OnINSStatusChanged(std::make_shared<INSStatus>(status), flags);
        return veduru->GetApplanixStatus();
    }

    // Seconds on the hand-driven clock. The start value is arbitrary; the tests depend on
    // differences alone.
    double now = 100.0;
    IVeduruSignals emitter;
    // Declared last and therefore destroyed first, while the emitter it signals through and the
    // clock value it reads still exist.
    std::unique_ptr<ApplanixStatusVeduru> veduru;
};

// Builds a raw group 10 message with just the fault words filled in, so the fault rules are tested
// through the same byte layout a received message has. A zero word means no bit set, which for gsb
// is itself a fault: pass kGsbOk for a clean message.
std::shared_ptr<ApplanixDataDefinitions::ApplanixGroup10> Group10(uint32_t gsb, uint32_t fdir1, uint16_t imu = 0,
                                                                 uint16_t fdir5 = 0)
{
    std::vector<uint8_t> g(72, 0);
    std::memcpy(g.data(), "$GRP", 4);
    // The count covers what follows the first 8 bytes (4 of tag, 2 of id, 2 of count): 8 + 64
    // gives the 72 bytes allocated above. Change one and the other must follow, as must the
    // closing characters at 70 and 71.
    const uint16_t id = 10, count = 64;
    std::memcpy(g.data() + 4, &id, 2);
    std::memcpy(g.data() + 6, &count, 2);
    // The fields are copied byte by byte because offsets such as 38 and 46 are not multiples of 4,
    // so a uint32_t pointer to them could be misaligned.
    std::memcpy(g.data() + 38, &gsb, 4);
    std::memcpy(g.data() + 46, &fdir1, 4);
    std::memcpy(g.data() + 50, &imu, 2);
    std::memcpy(g.data() + 58, &fdir5, 2);
    g[70] = '$';
    g[71] = '#';
    return std::make_shared<ApplanixDataDefinitions::ApplanixGroup10>(Version{11, 2, 0}, g.data(), 0.0, 0.0);
}

constexpr uint32_t kGsbOk = 0x100;  // general status B bit 8 set: no fault from it

}  // namespace

TEST_F(StatusFixture, NavigationAndGnssModesGiveTheirTextsAndColours)
{
    struct Case {
        uint64_t flag;
        uint8_t value;
        int part;
        const char* text;
        uint16_t colour;
    };
    // Values without a text are included on purpose: navigation 6 gives an empty text with colour
    // 0xFFFF, while GNSS codes 20 and 30 give an empty text with colour 255. The two parts use
    // different numbers for "no colour".
    const Case cases[] = {
        {0x4, 0, Info::Navigation, "Nav: None", 5},     {0x4, 2, Info::Navigation, "Nav: Levelling", 7},
        {0x4, 3, Info::Navigation, "Nav: Degraded", 18}, {0x4, 5, Info::Navigation, "Nav: Full", 8},
        {0x4, 6, Info::Navigation, "", 0xFFFF},          {0x2, 1, Info::GnssMode, "FIXED RTK", 8},
        {0x2, 6, Info::GnssMode, "DR", 7},               {0x2, 19, Info::GnssMode, "Pri. MarineStar G2", 18},
        {0x2, 20, Info::GnssMode, "", 255},              {0x2, 22, Info::GnssMode, "Pri. PPP", 18},
        {0x2, 29, Info::GnssMode, "Pri. MarineStar G4+", 18}, {0x2, 30, Info::GnssMode, "", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + "/" + std::to_string(c.value));
        INSStatus s;
        // Both fields get the same value and the flag picks the one under test: 0x4 has the
        // navigation status read, 0x2 the GNSS solution code.
        s.navigationStatus = c.value;
        s.gnssSolutionCode = c.value;
        const Info info = Notice(s, c.flag);
        EXPECT_EQ(info.parts[c.part].text, QString::fromLatin1(c.text));
        EXPECT_EQ(info.parts[c.part].colour, c.colour);
    }
}

TEST_F(StatusFixture, GnssPageEscapesTextsAndCombinesColours)
{
    INSStatus s;
    s.gnssSolutionCode = 1;  // green
    Info info = Notice(s, 0x2);
    // With one entry on the page, the page colour equals that entry's colour, 8. The same colour
    // appears in the markup as the background of the narrow first cell, beside the text of the
    // mode.
    EXPECT_EQ(info.parts[Info::GnssPage].colour, 8);
    EXPECT_EQ(info.parts[Info::GnssPage].text,
              "<table><tr><td bgcolor=\"#00FF77\" width=\"13\"></td><td style=\"white-space:pre\">FIXED "
              "RTK</td></tr></table>");
}

TEST_F(StatusFixture, LoggingStatesFollowTheRules)
{
    // One row per outcome of the logging rules. In these rows the on flag follows bit 0 of the
    // state: 0x23 and 0x2B have it set and count as on even though their texts report trouble,
    // while 2 and 0x10 lack it and count as off.
    struct Case {
        uint8_t state;
        const char* file;
        const char* text;
        uint16_t colour;
        bool on;
    };
    // The file name matters as well as the bits. State 7 with a name is normal logging in colour
    // 8, but the same state with an empty name gives an empty text in colour 18. State 0 ignores
    // the name "x".
    const Case cases[] = {
        {7, "/data/pos/log1", "Logging to file /data/pos/log1", 8, true},
        {7, "", "", 18, true},  // bits 0, 1 and 2 without bit 3: the not-logging rules
        {0, "x", "Logging off", 5, false},
        {2, "", "Logging while should not be", 18, false},
        {0x10, "", "Logger has not received any data for a while.\nIs the network cable connected?", 7, false},
        {0x23, "", "Logger has not received any data for a while - attempting to restart logging.\nIs the network "
                   "cable connected?", 7, true},
        {1, "f.000", "Log file error: f.000", 7, true},
        {0x2B, "", "Cannot connect to the logging data port - attempting to restart logging.\nIs the network cable "
                   "connected?", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        INSStatus s;
        s.loggingStatus = c.state;
        s.loggingStatusText = c.file;
        const Info info = Notice(s, 0x10);
        EXPECT_EQ(info.parts[Info::Logging].text, QString::fromLatin1(c.text));
        EXPECT_EQ(info.parts[Info::Logging].colour, c.colour);
        EXPECT_EQ(info.loggingOn, c.on);
    }
}

TEST_F(StatusFixture, SatelliteCountsAndStaleLists)
{
    INSStatus s;
    s.primaryChannels.resize(3);
    s.secondaryChannels.resize(4);
    // Bit 0x80 refreshes the primary list and 0x100 the secondary one. Three satellites give
    // colour 7 and four give colour 8, so these sizes sit on both sides of the limit.
    Info info = Notice(s, 0x80 | 0x100);
    EXPECT_EQ(info.parts[Info::PrimarySatellites].text2, "3");
    EXPECT_EQ(info.parts[Info::PrimarySatellites].colour, 7);
    EXPECT_EQ(info.parts[Info::SecondarySatellites].text2, "4");
    EXPECT_EQ(info.parts[Info::SecondarySatellites].colour, 8);
    EXPECT_EQ(info.secondarySatellites.size(), 4u);

    now += 2.0;  // the secondary list is refreshed, the primary not
    info = Notice(s, 0x100);
    EXPECT_EQ(info.parts[Info::PrimarySatellites].text2, "3");
    // The primary list was last refreshed at 100.0. At 102.0 it was 2 seconds old and still shown;
    // now, at 103.5, it is 3.5 seconds old and dropped. The notice carries the secondary bit
    // alone, so it is the arrival of any such notice that exposes the stale primary list. The
    // secondary list was refreshed at 102.0 and again here, so it stays.
    now += 1.5;
    info = Notice(s, 0x100);
    EXPECT_EQ(info.parts[Info::PrimarySatellites].text2, "-");
    EXPECT_EQ(info.parts[Info::PrimarySatellites].colour, 0);
    EXPECT_TRUE(info.primarySatellites.empty());
    EXPECT_EQ(info.parts[Info::SecondarySatellites].text2, "4");

    // A fresh but empty list shows the same dash as a stale one. The colour tells them apart: 5
    // for no satellites, 0 for no recent data.
    s.primaryChannels.clear();
    info = Notice(s, 0x80);
    EXPECT_EQ(info.parts[Info::PrimarySatellites].text2, "-");
    EXPECT_EQ(info.parts[Info::PrimarySatellites].colour, 5);
}

TEST_F(StatusFixture, FaultsTurnPersistingAndClearAtOnce)
{
    INSStatus s;
    // One FDIR1 bit is enough for a fault. The first report counts as temporary and keeps colour
    // 8, the colour of the fault-free state, so a short disturbance does not alarm the user.
    s.group10 = Group10(kGsbOk, 1u << 5);
    Info info = Notice(s, 0x200);
    EXPECT_EQ(info.parts[Info::Faults].text, "Temporary faults detected - see System Status dialog for details");
    EXPECT_EQ(info.parts[Info::Faults].colour, 8);
    EXPECT_EQ(info.faults[Fdir1Bit5], 1);

    // The spy is created after the first notice, so that notice's own signal cannot satisfy the
    // wait. The wait also runs the event loop, without which the fault timer could not fire.
    QSignalSpy spy(&emitter, &IVeduruSignals::ApplanixChanged);
    ASSERT_TRUE(spy.wait(2000));  // the fault timer of 5 ms
    info = veduru->GetApplanixStatus();
    EXPECT_EQ(info.parts[Info::Faults].text, "Persisting faults detected - see System Status dialog for details");
    EXPECT_EQ(info.parts[Info::Faults].colour, 7);

    info = Notice(s, 0x200);  // still a fault: stays persisting
    EXPECT_EQ(info.parts[Info::Faults].colour, 7);

    // Clearing needs no timer: one clean group 10 takes the text from persisting straight back to
    // no faults.
    s.group10 = Group10(kGsbOk, 0);
    info = Notice(s, 0x200);
    EXPECT_EQ(info.parts[Info::Faults].text, "No faults detected");
    EXPECT_EQ(info.parts[Info::Faults].colour, 8);
}

TEST_F(StatusFixture, FaultRulesForImuGsbAuxAndGscFlags)
{
    struct Case {
        uint32_t gsb, fdir1;
        uint16_t imu, fdir5;
        bool fault;
        const char* name;
    };
    // Each row changes one thing against the clean first row. Bit 25 of FDIR1 is the exception
    // that must not count, since no set-up with an auxiliary GNSS input was sent. The value 0x10
    // is bit 4, the middle one of the three FDIR5 bits named.
    const Case cases[] = {
        {kGsbOk, 0, 0, 0, false, "nothing set"},
        {0, 0, 0, 0, true, "general status B bit 8 clear"},
        {kGsbOk, 0, 1, 0, true, "IMU failure word"},
        {kGsbOk, 1u << 25, 0, 0, false, "FDIR1 bit 25 without auxiliary GNSS input"},
        {kGsbOk, 0, 0, 0x10, true, "FDIR5 bits 3-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INSStatus s;
        s.group10 = Group10(c.gsb, c.fdir1, c.imu, c.fdir5);
        const Info info = Notice(s, 0x200);
        EXPECT_EQ(info.parts[Info::Faults].text.startsWith("Temporary"), c.fault);
        // A clean message ends the fault before the next row, so that each row starts from the
        // fault-free state and a new fault is again reported as temporary.
        s.group10 = Group10(kGsbOk, 0);
        Notice(s, 0x200);
    }
}

TEST_F(StatusFixture, RtkTextWithoutInputPortIsOfflineAndNewCorrectionsAreOnline)
{
    INSStatus s;
    Info info = Notice(s, 0x1000);
    EXPECT_EQ(info.parts[Info::RtkCorrections].text, "RTK/DGNSS: Offline");
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 5);

    // The sums are compared with those of the previous notice: going from 0 to 3 is what counts as
    // new corrections. This works without a known input port, which is why the text leaves Offline
    // although the input type stays Unknown.
    s.rtkSumA = 3;  // new corrections, no base position yet
    info = Notice(s, 0x1000);
    EXPECT_EQ(info.parts[Info::RtkCorrections].text, "RTK/DGNSS: Waiting for base position\nInput type: Unknown");
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 18);
    // Both sums must move here. The step from 3 to 4 shows that corrections keep coming, and the
    // first count in rtkSumC supplies the base position that was still missing, so the text turns
    // to Online.
    s.rtkSumA = 4;
    s.rtkSumC = 1;
    info = Notice(s, 0x1000);
    EXPECT_EQ(info.parts[Info::RtkCorrections].text, "RTK/DGNSS: Online\nInput type: Unknown");
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 8);
    EXPECT_TRUE(info.parts[Info::GnssPage].text.contains("RTK/DGNSS: Online"));
}

TEST_F(StatusFixture, RtkWaitingTextsFollowTheTimers)
{
    // An RTK input port over a serial line: the waiting texts apply.
    auto setup = std::make_shared<INSSetup>();
    ApplanixDataDefinitions::COMPortParameters rtk;
    // Input type 4 makes the port an RTK input. Without it the record would report Offline, as in
    // the test above, and never reach the waiting texts.
    rtk.inputSelect = 4;
    setup->SetCOMPortParameters(1, rtk);
    veduru->OnINSSetupChanged(setup, 0x20);

    INSStatus s;
    // Before any data has arrived both timeout marks are already set, so the first text is the one
    // for the long timeout and not a plain wait.
    Info info = Notice(s, 0x1000);
    EXPECT_EQ(info.parts[Info::RtkCorrections].text,
              "RTK/DGNSS: Waiting for data (>10 sec timeout)\nInput type: Unknown");
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 7);

    s.rtkSumB = 1;  // data: both marks cleared, timers of 5 and 10 ms run
    // The first notice sees rtkSumB change and restarts the timers. The second carries the same
    // sums, so nothing new has arrived and the plain waiting text appears. No event loop runs
    // between the two calls, so neither timer can fire early.
    Notice(s, 0x1000);
    info = Notice(s, 0x1000);
    EXPECT_EQ(info.parts[Info::RtkCorrections].text, "RTK/DGNSS: Waiting for data\nInput type: Unknown");
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 8);

    // 30 ms leaves room for the 10 ms timer and runs the event loop that delivers both timeouts.
    // The sums in the next notice are unchanged, so the marks stay set.
    QTest::qWait(30);  // both timers fire
    info = Notice(s, 0x1000);
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 7);
    EXPECT_TRUE(info.parts[Info::RtkCorrections].text.contains(">10 sec"));
}

TEST_F(StatusFixture, AttitudePageCarriesPositionTextsAndHeadingParagraph)
{
    INSStatus s;
    // Half a degree is 30 minutes and a quarter is 15, so both positions come out with zero
    // seconds. The negative latitude must give S and a positive number, and the longitude is
    // padded to three digits.
    s.latitude = -59.5;
    s.longitude = 5.25;
    // Rounded to three decimals, 12.3456 becomes 12.346; plain truncation would give 12.345.
    s.altitude = 12.3456;
    s.heading = 90.0;
    s.gamsHeadingIndicator = 1;
    s.gamsStatus = 0x70;
    Info info = Notice(s, 0x20);
    const QString page = info.parts[Info::AttitudePage].text;
    EXPECT_TRUE(page.contains(QString::fromUtf8(" 59°30'00.00\" S")));
    EXPECT_TRUE(page.contains(QString::fromUtf8(" 005°15'00.00\" E")));
    EXPECT_TRUE(page.contains("<td width='150'>12.346</td>"));
    EXPECT_TRUE(page.contains("<td width='150'>90.000</td>"));
    EXPECT_TRUE(page.endsWith("<p style='font-weight:bold; color:red'>Heading aligned</p>"));
    EXPECT_TRUE(page.startsWith("<table><tr><td width='150'><table ><tr><td width='150'><b>Position</b>"));

    // The step from 0x70 to 0x30 clears bit 0x40 alone, with the heading indicator still 1. That
    // one bit switches the closing paragraph from aligned to the list of checks.
    s.gamsStatus = 0x30;
    info = Notice(s, 0x20);
    EXPECT_TRUE(info.parts[Info::AttitudePage].text.endsWith(
        "Heading unaligned:</p><ul><li>Check antenna, cable and connections</li><li>Ensure full open sky view for "
        "antennas</li></ul>"));
    EXPECT_TRUE(info.parts[Info::AttitudePage].text.contains("<td width='150'>N/A</td>") == false);
}

TEST(ApplanixPositionText, MatchesGeoConvertForASpreadOfValues)
{
    // Several values sit on rounding edges. 10.0166665 is 10 degrees and 59.9994 seconds, which
    // must carry to 10°01'00.00" and not print 60.00 seconds. 89.999999 carries through minutes
    // and degrees to 90°00'00.00". -0.00001 is 0.036 seconds, shown as 00.04, and must keep its
    // southern or western letter.
    const double values[] = {0.0,      -59.5,     5.25,       12.3456789, -123.987654, 89.999999,
                             -0.00001, 179.99999, 45.1234567, -33.8688,   151.2093,    7.000001, 10.0166665};
    QString input;
    // A latitude must stay within 90 degrees, so the longitudes in the list are folded:
    // -123.987654 becomes -33.987654, as fmod keeps the sign. The same folding is used for our own
    // text below, or the two would describe different points.
    for (double v : values)
        input += QString::number(std::fmod(v, 90.0), 'f', 9) + " " + QString::number(v, 'f', 9) + "\n";
    QProcess geo;
    geo.start("GeoConvert", {"-d", "-p", "1"});
    ASSERT_TRUE(geo.waitForStarted()) << "GeoConvert (geographiclib-tools) is needed";
    geo.write(input.toLatin1());
    // End of input is what makes the tool finish; without it the wait below would run into its
    // timeout.
    geo.closeWriteChannel();
    ASSERT_TRUE(geo.waitForFinished());
    const QStringList lines = QString::fromLatin1(geo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // One output line per value is required, because the loop below pairs lines and values by
    // index.
    ASSERT_EQ(lines.size(), int(std::size(values)));
    // GeoConvert: 59d30'00.00"S 005d15'00.00"E; ours: " 59°30'00.00\" S".
    const QRegularExpression geoForm(R"((\d+)d(\d+)'([\d.]+)\"([NSEW]) (\d+)d(\d+)'([\d.]+)\"([NSEW]))");
    // The pattern also fixes the layout: a leading blank, two digits each for minutes and seconds,
    // two decimals, and a blank before the letter.
    const QRegularExpression ourForm(QString::fromUtf8(R"(^ (\d+)°(\d\d)'(\d\d\.\d\d)\" ([NSEW])$)"));
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const auto g = geoForm.match(lines[i]);
        ASSERT_TRUE(g.hasMatch()) << lines[i].toStdString();
        const QString texts[2] = {ApplanixStatusVeduru::LatitudeText(std::fmod(values[i], 90.0)),
                                  ApplanixStatusVeduru::LongitudeText(values[i])};
        for (int k = 0; k < 2; ++k) {
            const auto o = ourForm.match(texts[k]);
            ASSERT_TRUE(o.hasMatch()) << texts[k].toStdString();
            // The latitude uses groups 1 to 4 of the tool's line and the longitude 5 to 8, hence
            // the step of 4. Degrees are compared as numbers because the padding may differ;
            // minutes and seconds must match as text.
            EXPECT_EQ(o.captured(1).toInt(), g.captured(1 + 4 * k).toInt());
            EXPECT_EQ(o.captured(2), g.captured(2 + 4 * k));
            EXPECT_EQ(o.captured(3), g.captured(3 + 4 * k));
            // At exactly zero neither hemisphere is more right than the other, so the letter is
            // not compared.
            const bool zero = o.captured(1).toInt() == 0 && o.captured(2) == "00" && o.captured(3) == "00.00";
            if (!zero) {
                EXPECT_EQ(o.captured(4), g.captured(4 + 4 * k));
            }
        }
        // The part before the degree sign is the leading blank plus three digits, which makes four
        // characters.
        EXPECT_EQ(texts[1].section(QString::fromUtf8("°"), 0, 0).size(), 4) << "three longitude digits";
    }
    EXPECT_EQ(ApplanixStatusVeduru::LatitudeText(std::nan("")), "N/A");
}

TEST_F(StatusFixture, NovatelSystemChangesNothing)
{
    veduru->SetPartNumber(kNovatelPart);
    INSStatus s;
    s.navigationStatus = 5;
    s.primaryChannels.resize(5);
    // Set up after the part number change, so that only signals caused by the notice are counted.
    // The notice sets all 32 low flag bits, so no part can be left out merely for lack of its
    // flag.
    QSignalSpy spy(&emitter, &IVeduruSignals::ApplanixChanged);
    const Info info = Notice(s, 0xFFFFFFFF);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(info.parts[Info::Navigation].text.isEmpty());
    EXPECT_TRUE(info.parts[Info::PrimarySatellites].text2.isEmpty());
}

TEST_F(StatusFixture, NtripTextsAndEscapedCasterErrorsOnTheGnssPage)
{
    // Corrections over Ethernet from the relay the client announced.
    auto setup = std::make_shared<INSSetup>();
    ApplanixDataDefinitions::BaseGPS1Setup m37;
    m37.inputType = 5;
    m37.ethernetProtocol = 1;
    const uint8_t address[4] = {10, 77, 0, 2};
    std::memcpy(m37.address, address, 4);
    m37.port = 5000;
    setup->SetBaseGPS1Setup(m37);
    veduru->OnINSSetupChanged(setup, 0x40);

    auto status = std::make_shared<NtripStatus>();
    // Address and port repeat those of the base GPS message above. That match ties the corrections
    // to this relay, so its error shows up in the RTK text.
    status->reservedText = "10.77.0.2";
    status->rtkServerPort = 5000;
    status->rtkServerError = "<b>relay refused</b>";
    veduru->OnNtripStatusChanged(status, NtripStatusHint::Hint(0x100));
    Info info = veduru->GetApplanixStatus();
    // The status text keeps the caster's characters as they came, because it is plain text. The
    // page is HTML, so there the same error must appear as &lt;b&gt; and must not act as markup.
    EXPECT_EQ(info.parts[Info::RtkCorrections].text,
              QString("RTK/DGNSS: <b>relay refused</b>\nInput type: %1").arg(CorrectionFormatName(5)));
    EXPECT_EQ(info.parts[Info::RtkCorrections].colour, 7);
    EXPECT_EQ(info.parts[Info::RtkCorrections].text2, "<b>relay refused</b>");
    EXPECT_TRUE(info.parts[Info::GnssPage].text.contains("RTK/DGNSS: &lt;b&gt;relay refused&lt;/b&gt;"));
    EXPECT_FALSE(info.parts[Info::GnssPage].text.contains("<b>"));

    // With the error gone, one client connected and the flag set, the text falls to the next
    // reason, missing data. Only the first line is compared, as the input type follows on the
    // second.
    status->rtkServerError.clear();
    status->rtkClientCount = 1;
    status->reservedFlag = true;
    veduru->OnNtripStatusChanged(status, NtripStatusHint::Hint(0x800));
    info = veduru->GetApplanixStatus();
    EXPECT_EQ(info.parts[Info::RtkCorrections].text.section('\n', 0, 0),
              "RTK/DGNSS: No data received for more than 5 seconds");

    struct Case {
        const char* error;
        bool active;
        uint8_t state;
        bool wait5, wait10;
        uint64_t bytes;
        const char* text;
        uint16_t colour;
    };
    // The text is built from an optional reason, a blank line, the connection state and the byte
    // count. The reason also sets the colour: waiting gives 18, or 7 once the 10 second mark is
    // set too, with the same words. An error gives 7 while the client is active, but 5, the colour
    // of a plain disconnect, when it is not.
    const Case cases[] = {
        {"", false, 2, false, false, 42, "Connected\nBytes received: 42", 8},
        {"", false, 1, false, false, 0, "Attempting to connect\nBytes received: 0", 18},
        {"", false, 0, false, false, 7, "Disconnected\nBytes received: 7", 5},
        {"", false, 2, true, false, 9, "Waiting for data\n\nConnected\nBytes received: 9", 18},
        {"", false, 2, true, true, 9, "Waiting for data\n\nConnected\nBytes received: 9", 7},
        {"NTRIP error: Login failed!", true, 0, false, false, 0,
         "NTRIP error: Login failed!\n\nDisconnected\nBytes received: 0", 7},
        {"NTRIP error: Login failed!", false, 0, false, false, 0,
         "NTRIP error: Login failed!\n\nDisconnected\nBytes received: 0", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new status for every row, so no error or wait mark is carried over from the row
        // before.
        auto s = std::make_shared<NtripStatus>();
        s->errorText = c.error;
        s->active = c.active;
        s->connectionState = c.state;
        s->noDataFor5s = c.wait5;
        s->noDataFor10s = c.wait10;
        s->bytesReceived = int64_t(c.bytes);
        veduru->OnNtripStatusChanged(s, NtripStatusHint::Hint(0x4));
        info = veduru->GetApplanixStatus();
        EXPECT_EQ(info.parts[Info::NtripClient].text, c.text);
        EXPECT_EQ(info.parts[Info::NtripClient].colour, c.colour);
        EXPECT_EQ(info.parts[Info::NtripClient].text2, c.error);
    }
}
