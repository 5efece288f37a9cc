// The reply parsers: line cutting, the SS109 and SS350 reply frames, contexts and the bound on
// text without line ends.

#include "SettingsPanelControls/PeripheralControl/SidusParsers.h"
#include "SidusTestSupport.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The four signals of a parser, as text lines in arrival order.
struct Signals {
    QStringList lines;
    // The lambdas hold this and have no context object, so they run directly inside the parse call
    // and the lines are complete when it returns. The recorder must therefore not be copied, and
    // must outlive the last parse; declare it after the parser and feed the parser nothing once it
    // is gone.
    explicit Signals(ICommunicationParser& p)
    {
        QObject::connect(&p, &ICommunicationParser::SuccessfulParse, [this](QString c, QString d, QString m) {
            lines << "ok|" + c + "|" + d + "|" + m;
        });
        QObject::connect(&p, &ICommunicationParser::UnSuccessFulParse,
                         [this](QString c, QString d) { lines << "bad|" + c + "|" + d; });
        QObject::connect(&p, &ICommunicationParser::UnfinishedParse,
                         [this](QString c, QString d) { lines << "unfinished|" + c + "|" + d; });
        QObject::connect(&p, &ICommunicationParser::ParsedValue, [this](QString h, QVariant v) {
            // Seventeen significant digits tell any two doubles apart, and the type name shows
            // whether the value came as an int or a double.
            lines << "value|" + h + "|" + QString::number(v.toDouble(), 'g', 17) + "|" + v.typeName();
        });
    }
};

TEST(SidusParser, SS109AngleRepliesAcrossReadsAndLines)
{
    sidustest::AppFolder folder;
    SidusSS109Parser parser;
    Signals s(parser);
    // The context is the command as it was queued, with its escaped line end; the parser hands it
    // back in its signals so that a reply can be matched to its question.
    parser.SetCurrentContext(R"(#AMRL0000R\r\n)");
    // A whole frame without its line end is still incomplete: the call returns false, gives no
    // signal and keeps the 10 characters for the next read.
    EXPECT_FALSE(parser.TryParseIncoming("#AMRL5119R"));
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_EQ(parser.GetUnparsedLength(), 10);
    EXPECT_TRUE(parser.TryParseIncoming("\r\n"));
    ASSERT_EQ(s.lines.size(), 2);
    // The message shows the angle with six significant digits, while the value signal below
    // carries it in full: (5119 - 4095) / 11.375.
    EXPECT_EQ(s.lines[0], R"(ok|#AMRL0000R\r\n|#AMRL5119R|PanAngle=90.022)");
    EXPECT_EQ(s.lines[1], "value|PanAngle|90.021978021978029|double");
    EXPECT_EQ(parser.GetUnparsedLength(), 0);

    // Two lines in one chunk, in order; the result is the second's.
    s.lines.clear();
    // The first line gives an ok and a value, the second a bad, and the unended "#AMR" stays in
    // the buffer. The false comes from the second line, although the first one parsed.
    EXPECT_FALSE(parser.TryParseIncoming("$AMRL3072R\r\n#AXXX0000R\r\n#AMR"));
    ASSERT_EQ(s.lines.size(), 3);
    EXPECT_TRUE(s.lines[0].endsWith("|$AMRL3072R|TiltAngle=-89.9341")) << s.lines[0].toStdString();
    EXPECT_TRUE(s.lines[2].startsWith("bad|"));
    EXPECT_EQ(parser.GetUnparsedText(), "#AMR");
    s.lines.clear();
    EXPECT_TRUE(parser.TryParseIncoming("\r\n#AMST0000W\r\n"));  // "#AMR" is short; then an acknowledgement
    EXPECT_EQ(s.lines, QStringList{R"(bad|#AMRL0000R\r\n|#AMR)"});
}

TEST(SidusParser, SS109LinesThatFail)
{
    sidustest::AppFolder folder;
    // The flags are the return value and whether the unexpected-packet message is logged. A line
    // of the wrong length fails without that message; a line of ten characters that makes no sense
    // fails with it.
    struct Case {
        const char* line;
        bool result;
        bool unexpectedLog;
    } cases[] = {
        {"#AMRL5119", false, false},   // 9 characters
        {"#AXYZ0001W", false, true},   // unknown mnemonic
        {"%AMRL0001R", false, true},   // MRL of no motor
        {"#AMRLabcdR", true, false},   // not a number: 0 counts
        {"$AMSP0005W", true, false},   // acknowledgements give no signal
        {"#AMRS0003R", true, false},
    };
    for (const Case& c : cases) {
        LogCapture log("Rotator");
        SidusSS109Parser parser;
        Signals s(parser);
        parser.SetCurrentContext("ctx");
        EXPECT_EQ(parser.TryParseIncoming(QByteArray(c.line) + "\r\n"), c.result) << c.line;
        EXPECT_EQ(log.Has("Found an unexpected packet"), c.unexpectedLog) << c.line;
        if (!c.result) {
            // Both kinds of failure give exactly one signal, with the context and the line without
            // its line end.
            EXPECT_EQ(s.lines, QStringList{QString("bad|ctx|") + c.line}) << c.line;
        }
    }
    LogCapture log("Rotator");
    SidusSS109Parser parser;
    parser.TryParseIncoming("#AXYZ0042W\r\n");
    // The ten characters split into motor, device, three command letters, four digits and a
    // terminator. The digits are logged as a number, so 0042 shows as 42.
    EXPECT_TRUE(log.Has("motor: # device: A data: 42 command: XYZ terminator: W"));
}

TEST(SidusParser, DefaultParserLinesContextsAndFlush)
{
    DefaultParser parser;
    Signals s(parser);
    parser.SetCurrentContext("c1");
    EXPECT_FALSE(parser.TryParseIncoming("abc"));
    // The first line end completes the "abc" of the earlier read, and the next two close empty
    // lines, which count as lines too. This parser interprets nothing, so each is reported as bad,
    // yet the call returns true because the wait is over.
    EXPECT_TRUE(parser.TryParseIncoming("\r\n\r\n\r\nrest"));
    EXPECT_EQ(s.lines, (QStringList{"bad|c1|abc", "bad|c1|", "bad|c1|"}));
    // Handled lines end the wait: the flush reports nothing, and drops the rest.
    s.lines.clear();
    parser.FlushContext();
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_EQ(parser.GetUnparsedLength(), 0);
    // A context without any reply is unfinished with empty data; one with partial text carries it.
    parser.SetCurrentContext("c2");
    parser.FlushContext();
    parser.SetCurrentContext("c3");
    parser.TryParseIncoming("par");
    parser.FlushContext();
    // The first flush used up the context, so a second one in a row has nothing to report.
    parser.FlushContext();
    EXPECT_EQ(s.lines, (QStringList{"unfinished|c2|", "unfinished|c3|par"}));
}

TEST(SidusParser, SS350RepliesByContext)
{
    // The literal is split because a hex escape takes all the hex digits that follow; joined, \x60
    // would swallow 4095. A frame is "/0", a status byte, the payload and the end byte 0x03.
    sidustest::AppFolder folder;
    const QByteArray line = QByteArray("/0\x60") + "4095\x03";
    const QString shown = QString::fromLatin1(line);
    // An SS350 reply does not say what it answers, so the same bytes become an angle, a speed or a
    // failure by context alone. Angles are converted, so 4095 gives 0 degrees, while a speed keeps
    // its number as an int. Text around the frame is skipped, and a line without a full frame
    // reads as not ready with an empty payload.
    struct Case {
        const char* context;
        QByteArray reply;
        QStringList expected;
    } cases[] = {
        {R"(/1?8\r\n)", line + "\r\n",
         {R"(ok|/1?8\r\n|4095|PanAngle=4095)" "\nStatus: Ready, NoError", "value|PanAngle|0|double"}},
        {R"(/2?8\r\n)", QByteArray("xx/0\x60") + "5119\x03yy\r\n",
         {R"(ok|/2?8\r\n|5119|TiltAngle=5119)" "\nStatus: Ready, NoError", "value|TiltAngle|90.021978021978029|double"}},
        {R"(/1?5\r\n)", line + "\r\n",
         {R"(ok|/1?5\r\n|4095|PanSpeed=4095)" "\nStatus: Ready, NoError", "value|PanSpeed|4095|int"}},
        {R"(/1A4095R\r\n)", line + "\r\n",
         {R"(bad|/1A4095R\r\n|)" + shown + "\n--Could Not Resolve Context--\n  Status: Ready, NoError\n  Payload: 4095"}},
        {R"(/1?2\r\n)", line + "\r\n", {R"(bad|/1?2\r\n|)" + shown + "\nStatus: Ready, NoError\n  Payload: 4095"}},
        {R"(/1?8\r\n)", "/0\x60" "4095\r\n", {R"(bad|/1?8\r\n|)" "/0\x60" "4095\nStatus: Not Ready, NoError\n  Payload: "}},
        // A status byte above 0x7F is read as the byte that came.
        {R"(/1?5\r\n)", "/0\xE3" "2\x03\r\n",
         {R"(ok|/1?5\r\n|2|PanSpeed=2)" "\nStatus: Ready, BadOperand", "value|PanSpeed|2|int"}},
        {R"(/1?8\r\n)", "/0\x03\r\n", {"bad|" R"(/1?8\r\n)" "|/0\x03\nStatus: Not Ready, NoError\n  Payload: "}},
    };
    for (const Case& c : cases) {
        SidusSS350Parser parser;
        Signals s(parser);
        parser.SetCurrentContext(c.context);
        // Every complete line ends the wait, interpreted or not.
        EXPECT_TRUE(parser.TryParseIncoming(c.reply)) << c.context;
        EXPECT_EQ(s.lines, c.expected) << c.context;
    }
    SidusSS350Parser parser;
    // The frame's own end byte does not end the wait; the line end does.
    EXPECT_FALSE(parser.TryParseIncoming(line));
}

TEST(SidusParser, SS350StatusTexts)
{
    // Bit 0x20 means ready and the low four bits pick the error, so 0x23 is ready with error 3,
    // BadOperand. Codes without a text, such as 4 and 15, leave the part after the comma empty.
    const struct {
        unsigned char status;
        const char* text;
    } cases[] = {
        {0x60, "Status: Ready, NoError"},          {0x40, "Status: Not Ready, NoError"},
        {0x21, "Status: Ready, InitError"},        {0x02, "Status: Not Ready, BadCommand"},
        {0x23, "Status: Ready, BadOperand"},       {0x25, "Status: Ready, CommunicationError"},
        {0x27, "Status: Ready, NotInitialized"},   {0x29, "Status: Ready, OverloadError"},
        {0x2A, "Status: Ready, MoveNotAllowed"},   {0x24, "Status: Ready, "},
        {0x6F, "Status: Ready, "},
    };
    // The cast prints the status as a number; an unsigned char would be streamed as a character.
    for (const auto& c : cases) EXPECT_EQ(SidusSS350Parser::_StatusText(c.status), c.text) << int(c.status);
}

TEST(SidusParser, TextWithoutLineEndsIsBounded)
{
    LogCapture log("Rotator");
    SidusSS109Parser parser;
    parser.SetCurrentContext("q");
    const QByteArray chunk(1000, 'x');
    // Ten reads bring 10000 characters without a line end. The buffer stops at its bound, and the
    // warning is logged once rather than per read.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(parser.TryParseIncoming(chunk));
    EXPECT_EQ(parser.GetUnparsedLength(), DefaultParser::kMaxUnparsed);
    EXPECT_EQ(log.Count("dropping its oldest text"), 1u);
    // The line that finally ends is handled (as one line) and nothing is left over.
    QSignalSpy bad(&parser, &ICommunicationParser::UnSuccessFulParse);
    EXPECT_FALSE(parser.TryParseIncoming("\r\n"));
    ASSERT_EQ(bad.size(), 1);
    // The line still has its full bounded length, so the two line-end bytes pushed none of its
    // text out.
    EXPECT_EQ(bad[0][1].toString().size(), DefaultParser::kMaxUnparsed);
    EXPECT_EQ(parser.GetUnparsedLength(), 0);
}

}  // namespace
