// The POS MV settings record: the COM port 3, base GPS, NMEA and version fields from set-up
// notices, the change rule (including the RTK NMEA notifier), NovAtel systems, bounded reads of
// a truncated message 37, and the real position data parser's notices reaching the record.

#include "facade/ApplanixVeduru.h"
#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/INSSetup.h"
#include "navigation/PositionDataParser.h"
#include "support/LogCapture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace zelk_gui_facade;
using namespace ApplanixDataDefinitions;

namespace {

// Keeps one editable INSSetup and sends it on request. The spy is declared last because it
// connects to the emitter, which must be constructed first.
struct SetupFixture : ::testing::Test {
    SetupFixture() : spy(&emitter, &IVeduruSignals::ApplanixChanged)
    {
        veduru.SetPartNumber("62810-1");
    }
    ApplanixGUI Notice(uint64_t flags)
    {
        // Clearing first makes spy.count() the number of signals from this one notice, whatever
        // earlier calls or the part number caused.
        spy.clear();
        veduru.OnINSSetupChanged(std::make_shared<INSSetup>(setup), flags);
        return veduru.GetApplanixGUI();
    }
    void Com3(uint8_t baud, uint8_t parity, uint8_t dataStop, uint16_t input, uint16_t output)
    {
        COMPortParameters p;
        p.baudRate = baud;
        p.parity = parity;
        p.dataStopBits = dataStop;
        p.inputSelect = input;
        p.outputSelect = output;
        setup.SetCOMPortParameters(3, p);
    }

    IVeduruSignals emitter;
    ApplanixVeduru veduru{&emitter};
    INSSetup setup;
    QSignalSpy spy;
};

// Fills a base GPS message by byte offset. The phone number must fit, with its terminator, into
// the 32 bytes from 15 to 46, or it would run into the redial count at 47.
BaseGPS1Setup Modem(uint16_t format, uint16_t timeout, const char* phone)
{
    BaseGPS1Setup m;
    m.inputType = format;
    uint8_t* b = reinterpret_cast<uint8_t*>(&m);
    b[12] = 1;  // modem
    b[13] = 2;  // command mode
    std::strcpy(reinterpret_cast<char*>(b + 15), phone);
    b[47] = 3;
    std::strcpy(reinterpret_cast<char*>(b + 48), "ATDT");
    std::memcpy(b + 240, &timeout, 2);
    return m;
}

}  // namespace

TEST_F(SetupFixture, ComPort3ParametersAndAbsence)
{
    // The set-up holds no port 3 yet. The record then reports it as absent and unused, with the
    // names of input and output type 0 instead of empty texts.
    ApplanixGUI g = Notice(0x20);
    EXPECT_FALSE(g.com3Present);
    EXPECT_EQ(g.com3Input, QString::fromLatin1(PortInputTypeName(0)));
    EXPECT_EQ(g.com3Output, QString::fromLatin1(PortOutputTypeName(0)));
    EXPECT_FALSE(g.com3Used);

    struct Case {
        uint8_t baud, parity, dataStop;
        int baudRate;
        const char* parityText;
        int dataBits, stopBits;
    };
    // The last row is out of range throughout. Baud code 9 falls back to 2400 and parity 5 to
    // "None", but data and stop bits become -1, so an unknown code is visible there. In the valid
    // rows one code carries both: 0 is 7 data bits and 1 stop bit, 3 is 8 and 2.
    const Case cases[] = {{0, 0, 3, 2400, "None", 8, 2},
                          {7, 1, 0, 115200, "Even", 7, 1},
                          {4, 2, 2, 38400, "Odd", 8, 1},
                          {9, 5, 7, 2400, "None", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.baud));
        Com3(c.baud, c.parity, c.dataStop, 4, 0);
        g = Notice(0x20);
        EXPECT_TRUE(g.com3Present && g.com3Used && g.com3InputRtk);
        EXPECT_FALSE(g.com3InputAuxGnss || g.com3OutputUsed);
        EXPECT_EQ(g.com3BaudRate, c.baudRate);
        EXPECT_EQ(g.com3Parity, c.parityText);
        EXPECT_EQ(g.com3DataBits, c.dataBits);
        EXPECT_EQ(g.com3StopBits, c.stopBits);
    }
}

TEST_F(SetupFixture, BaseGpsFieldsOnlyWithRtkInputAndShortMessageLeavesFields)
{
    setup.SetBaseGPS1Setup(Modem(3, 30, "0123456"));
    ApplanixGUI g = Notice(0x40);
    EXPECT_FALSE(g.baseModem) << "port 3 is no RTK input yet";
    EXPECT_EQ(spy.count(), 0);

    // Port 3 must be known as an RTK input (type 4) before the base GPS notice arrives. The
    // message was already in the set-up, yet it had no effect until this notice came first.
    Com3(2, 0, 3, 4, 0);
    Notice(0x20);
    g = Notice(0x40);
    EXPECT_TRUE(g.baseModem && g.modemCommandMode);
    EXPECT_EQ(g.baseLineType, "Modem");
    EXPECT_EQ(g.modemMode, "Command");
    EXPECT_EQ(g.modemPhoneNumber, "0123456");
    EXPECT_EQ(g.modemCommand, "ATDT");
    EXPECT_EQ(g.modemRedials, 3);
    EXPECT_EQ(g.modemDataTimeout, 30);
    EXPECT_EQ(g.correctionFormat, QString::fromLatin1(CorrectionFormatName(3)));
    EXPECT_EQ(spy.count(), 1);

    // A message 37 that ends at byte 200: the fields behind it keep their values.
    BaseGPS1Setup shortOne = Modem(1, 99, "999");
    // The count excludes the 8 header bytes, so 192 ends the message at byte 200. The structure
    // still holds 99 at byte 240; that the record keeps 30 shows that the reader goes by the
    // stated length, not by the size of the structure.
    shortOne.header.byteCount = 192;
    setup.SetBaseGPS1Setup(shortOne);
    LogCapture log("PosMessageView");
    g = Notice(0x40);
    EXPECT_EQ(g.correctionFormat, QString::fromLatin1(CorrectionFormatName(1)));
    EXPECT_EQ(g.modemPhoneNumber, "999");
    EXPECT_EQ(g.modemDataTimeout, 30) << "byte 240 lies beyond the message";
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines().at(0).priority, log4cpp::Priority::ERROR);
}

TEST_F(SetupFixture, UnchangedNoticeIsSilentExceptWhileNotifierUnnotified)
{
    Com3(2, 0, 3, 0, 1);
    Notice(0x20);
    EXPECT_EQ(spy.count(), 1);
    Notice(0x20);
    EXPECT_EQ(spy.count(), 0);

    // No RTK NMEA outputs on ports 2 and 4: a notifier is held and every notice counts.
    ApplanixGUI g = Notice(0x10000);
    ASSERT_TRUE(g.rtkNmeaNotice);
    EXPECT_EQ(spy.count(), 1);
    // The set-up is the same as before, but the notifier has not been notified, so the notice
    // still counts as a change and signals again.
    Notice(0x10000);
    EXPECT_EQ(spy.count(), 1);
    // Called on the notifier in the returned copy, yet it silences the record's next notice: copy
    // and record share one notifier object.
    g.rtkNmeaNotice->Notify();
    Notice(0x10000);
    EXPECT_EQ(spy.count(), 0);

    // With the sentence bits set here on ports 2 and 4, the RTK NMEA outputs exist and the
    // notifier is dropped. Port 3 feeds the com3Nmea texts instead; its pitch sense is left at the
    // default, which reads "Bow Up".
    NMEAPortDefinition p2, p3, p4;
    p2.portNumber = 2;
    p2.sentenceMask = 0x2;
    p4.portNumber = 4;
    p4.sentenceMask = 0x8 | 0x1;
    p3.portNumber = 3;
    p3.talker = 0;
    p3.rollSense = 1;
    setup.SetNmeaPortDefinition(2, p2);
    setup.SetNmeaPortDefinition(3, p3);
    setup.SetNmeaPortDefinition(4, p4);
    g = Notice(0x10000);
    EXPECT_FALSE(g.rtkNmeaNotice);
    EXPECT_EQ(g.com3Nmea.talker, "IN");
    EXPECT_EQ(g.com3Nmea.rollSense, "Stbd Up");
    EXPECT_EQ(g.com3Nmea.pitchSense, "Bow Up");
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SetupFixture, VersionTextsAndEventInput)
{
    setup.SetFirmwareVersion(Version{10, 41, 5});
    ApplanixGUI g = Notice(0x400000);
    // The second and third numbers are joined without a point: 41 and 5 give "415".
    EXPECT_EQ(g.firmwareVersion, "10.415");

    EventDiscreteSetup m33;
    setup.SetEventDiscreteSetup(m33);
    EXPECT_FALSE(Notice(0x1000000).eventInputChanged);
    EXPECT_EQ(spy.count(), 0) << "the event input does not mark a change";
    // Moving the pulse setting away from its default is what sets eventInputChanged. Callers must
    // read the flag from the record, as no signal announces it.
    m33.ppsOutputPulse = 2;
    setup.SetEventDiscreteSetup(m33);
    EXPECT_TRUE(Notice(0x1000000).eventInputChanged);
}

TEST_F(SetupFixture, NovatelSystemChangesNothing)
{
    veduru.SetPartNumber("62811-1");
    Com3(7, 0, 3, 4, 1);
    setup.SetFirmwareVersion(Version{10, 41, 5});
    // Port and version are both valid here and every low flag bit is set, so the part number alone
    // keeps the record empty.
    const ApplanixGUI g = Notice(0xFFFFFFFF);
    EXPECT_FALSE(g.com3Present);
    EXPECT_TRUE(g.firmwareVersion.isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

TEST(ApplanixVeduruParser, ParserNoticesReachTheRecordAndANewParserResetsIt)
{
    IVeduruSignals emitter;
    ApplanixVeduru veduru(&emitter);
    veduru.SetPartNumber("62810-1");
    PositionDataParser parser(std::make_unique<ApplanixDataParserUtil>(), std::make_unique<ApplanixStatusParserUtil>());
    veduru.SetParser(&parser);

    COMPortSetup<1> m34;
    m34.ports[0].baudRate = 7;
    m34.ports[0].dataStopBits = 3;
    m34.ports[0].inputSelect = 1;
    // Bit 3 of the mask assigns the single entry to COM port 3; entry 0 does not mean port 0.
    m34.portMask = 1 << 3;
    // The checksum covers the fields above, so it is computed after the last of them is set.
    UpdateRecordChecksum(m34);
    const std::vector<uint8_t> bytes = ToBytes(m34);
    parser.AddStatusData(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    // The notice may reach the record later through the event loop, so the check is repeated until
    // it holds and not made once.
    QTRY_VERIFY(veduru.GetApplanixGUI().com3Present);
    const ApplanixGUI g = veduru.GetApplanixGUI();
    EXPECT_TRUE(g.com3InputAuxGnss);
    EXPECT_EQ(g.com3BaudRate, 115200);

    QSignalSpy spy(&emitter, &IVeduruSignals::ApplanixChanged);
    // Detaching empties the record and signals this once. It also lets go of the parser, which is
    // declared after the record and so destroyed before it.
    veduru.SetParser(nullptr);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(veduru.GetApplanixGUI().com3Present);
}
