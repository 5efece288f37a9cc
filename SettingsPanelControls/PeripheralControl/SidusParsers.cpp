/*
 * Turns the reply bytes of two Sidus units into signals that carry text for a history and numbers
 * for a display. TryParseIncoming is the entry in both classes: it has the bytes cut into lines,
 * hands each line to _TryParse and reports the outcome as a bool. An SS109 line names its own
 * motor and command. An SS350 line holds just a status and a number, so its meaning comes from
 * _Context(), the query it answers. Counts become degrees or speeds through the calibration the
 * parser holds.
 */
#include "SettingsPanelControls/PeripheralControl/SidusParsers.h"

#include "SettingsPanelControls/PeripheralControl/SidusCommandHelper.h"

#include <QRegExp>

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& SidusParsersLog() { return log4cpp::Category::getInstance("Rotator"); }
void SidusInfo(const QString& text) { SidusParsersLog().info(text.toStdString()); }
}  // namespace

// ---------------------------------------------------------------- SS109

SidusSS109Parser::SidusSS109Parser(QObject* parent)
    : DefaultParser(parent), m_helper(std::make_shared<SidusCommandHelper>())
{
}

SidusSS109Parser::~SidusSS109Parser() = default;

// The number of lines is dropped and the last line decides: a good line followed by a bad one in
// the same chunk gives false.
bool SidusSS109Parser::TryParseIncoming(const QByteArray& bytes)
{
    if (_Debug()) SidusInfo(QStringLiteral("SidusSS109Parser::TryParseIncoming"));
    bool last = false;
    _SplitOnNewLine(bytes, last);
    return last;
}

// A line that fails is logged and reported without stopping the lines after it. lastResult is
// cleared first, so a chunk that completes no line leaves it false.
int SidusSS109Parser::_SplitOnNewLine(const QByteArray& bytes, bool& lastResult)
{
    if (_Debug()) SidusInfo(QStringLiteral("SidusSS109Parser::_SplitOnNewLine"));
    lastResult = false;
    const int n = _CutLines(bytes, [&](const QString& line) {
        lastResult = _TryParse(line);
        if (!lastResult) {
            const QString context = _Context();
            SidusInfo(QStringLiteral("Calling UnSuccessFulParse( ") + context + QStringLiteral(" , ") + line +
                      QStringLiteral(" )"));
            emit UnSuccessFulParse(context, line);
        }
    });
    if (_Debug()) SidusInfo(QStringLiteral("Found %1 lines").arg(n));
    return n;
}

// The fields sit at fixed places: motor at 0, device at 1, mnemonic at 2 to 4, data at 5 to 8 and
// one closing character at 9. "$AMRL0905R" gives motor $, mnemonic MRL and 905 counts, which go
// out as TiltAngle in degrees; with # in front the same line would give PanAngle.
bool SidusSS109Parser::_TryParse(const QString& line)
{
    const bool debug = _Debug();
    if (debug) SidusInfo(QStringLiteral("SidusSS109Parser::_TryParse"));
    // Ten characters are the least that hold the five fields; with fewer, at(9) below would read
    // past the end.
    if (line.size() < 10) return false;
    if (debug) SidusInfo(QStringLiteral("Parsing packet"));
    const QChar motor = line.at(0);
    const QChar device = line.at(1);
    const QString mnemonic = line.mid(2, 3);
    // Four characters that do not form a whole number give 0, the value toInt returns on failure.
    const int data = line.mid(5, 4).toInt();
    const QChar terminator = line.at(9);
    const QString context = _Context();
    // MRL is the one reply whose data is used. With another motor character it is not in the list
    // of acknowledgements either, so it ends as an unexpected packet.
    if (mnemonic == QLatin1String("MRL") && (motor == QLatin1Char('$') || motor == QLatin1Char('#'))) {
        const bool tilt = motor == QLatin1Char('$');
        if (debug) SidusInfo(tilt ? QStringLiteral("Found a tilt angle") : QStringLiteral("found a pan angle"));
        const double angle = tilt ? m_helper->TiltCmdToAngle(data) : m_helper->PanCmdToAngle(data);
        const QString hint = tilt ? QStringLiteral("TiltAngle") : QStringLiteral("PanAngle");
        emit SuccessfulParse(context, line, hint + QStringLiteral("=%1").arg(angle));
        emit ParsedValue(hint, QVariant(angle));
        return true;
    }
    // These mnemonics confirm a command and bring no value: the line counts as handled, but no
    // signal goes out.
    static const QStringList acknowledgements{"MST", "MML", "MMF", "MMB", "MSP", "MRS", "MBS", "MBR"};
    if (acknowledgements.contains(mnemonic)) return true;
    // The log gets the fields as they were split; the false result then makes _SplitOnNewLine emit
    // UnSuccessFulParse with the whole line.
    SidusInfo(QStringLiteral("Found an unexpected packet"));
    SidusInfo(QStringLiteral("motor: %1 device: %2 data: %3 command: %4 terminator: %5")
                  .arg(motor)
                  .arg(device)
                  .arg(data)
                  .arg(mnemonic)
                  .arg(terminator));
    return false;
}

// ---------------------------------------------------------------- SS350

SidusSS350Parser::SidusSS350Parser(QObject* parent)
    : DefaultParser(parent), m_helper(std::make_shared<SidusCommandHelper>())
{
}

SidusSS350Parser::~SidusSS350Parser() = default;

// A line that _TryParse refuses goes out with its report below it, so the unit's status can still
// be read when the number was not interpreted.
bool SidusSS350Parser::TryParseIncoming(const QByteArray& bytes)
{
    const int n = _CutLines(bytes, [this](const QString& line) {
        QString report;
        if (!_TryParse(line, report)) emit UnSuccessFulParse(_Context(), line + QLatin1Char('\n') + report);
    });
    // Every complete reply line ends the wait, interpreted or not: the unit answers each
    // command with one line, and only the query replies are interpreted.
    return n > 0;
}

// For "/0", the status byte 0x60, "4095" and ETX, the marker is at 0 and ETX at 7, so the body is
// the 5 bytes from 2: the first is the status, the other four the payload. The outputs are written
// on success and left alone otherwise.
bool SidusSS350Parser::_SplitReply(const QString& line, unsigned char& status, QString& payload)
{
    // The line holds the received bytes as Latin-1 characters: back to the same bytes.
    const QByteArray bytes = line.toLatin1();
    if (bytes.size() <= 2) return false;
    const int p = bytes.indexOf("/0");
    if (p < 0) return false;
    // The search starts behind the marker, so an ETX in front of it, left from other bytes, does
    // not end the body.
    const int e = bytes.indexOf('\x03', p + 2);
    if (e <= 0) return false;
    const QByteArray body = bytes.mid(p + 2, e - p - 2);
    if (body.isEmpty()) return false;
    status = static_cast<unsigned char>(body.at(0));
    payload = QString::fromLatin1(body.mid(1));
    return true;
}

// Bit 0x20 tells ready from not ready and the low four bits hold the error number. 0x62 gives
// "Status: Ready, BadCommand"; a number without a case, such as 4, adds no name and leaves the
// text ending after the comma.
QString SidusSS350Parser::_StatusText(unsigned char status)
{
    QString text = QStringLiteral("Status: ");
    text += (status & 0x20) ? QStringLiteral("Ready, ") : QStringLiteral("Not Ready, ");
    switch (status & 0x0F) {
    case 0: text += QStringLiteral("NoError"); break;
    case 1: text += QStringLiteral("InitError"); break;
    case 2: text += QStringLiteral("BadCommand"); break;
    case 3: text += QStringLiteral("BadOperand"); break;
    case 5: text += QStringLiteral("CommunicationError"); break;
    case 7: text += QStringLiteral("NotInitialized"); break;
    case 9: text += QStringLiteral("OverloadError"); break;
    case 10: text += QStringLiteral("MoveNotAllowed"); break;
    default: break;
    }
    return text;
}

// The report is filled before the first return, because the caller shows it whenever the result is
// false. A reply to something other than a position or speed query also gives false, which
// TryParseIncoming does not count as a failed wait.
bool SidusSS350Parser::_TryParse(const QString& line, QString& report)
{
    unsigned char status = 0;
    QString payload;
    const bool split = _SplitReply(line, status, payload);
    if (!split) status = 0;
    report = _StatusText(status) + QStringLiteral("\n  Payload: ") + payload;
    if (!split) return false;
    const QString context = _Context();
    // The reply does not say what was asked, so motor and query code are taken from the sent
    // command: "/1?8" gives motor 1 and code 8, the pan position, and "/2?5" gives the tilt speed.
    QRegExp expression(QStringLiteral("^/([12])\\?([a-z]?\\d)"), Qt::CaseSensitive, QRegExp::RegExp2);
    if (expression.indexIn(context) != 0) {
        report = QStringLiteral("--Could Not Resolve Context--\n  ") + report;
        return false;
    }
    const QString motor = expression.cap(1);
    const QString code = expression.cap(2);
    const double value = payload.toDouble();
    // The conversions take whole counts, so a fraction in the payload is cut off.
    const int counts = int(value);
    const QString message = QStringLiteral("%1\n") + _StatusText(status);
    QString hint;
    QVariant parsed;
    if (code == QLatin1String("8")) {
        const bool pan = motor == QLatin1String("1");
        hint = pan ? QStringLiteral("PanAngle") : QStringLiteral("TiltAngle");
        parsed = pan ? m_helper->PanCmdToAngle(counts) : m_helper->TiltCmdToAngle(counts);
    } else if (code == QLatin1String("5")) {
        hint = motor == QLatin1String("1") ? QStringLiteral("PanSpeed") : QStringLiteral("TiltSpeed");
        parsed = m_helper->CmdToSpeed(counts);
    } else {
        return false;
    }
    // The text shows the number as the unit sent it; the converted one travels in ParsedValue.
    emit SuccessfulParse(context, payload, message.arg(hint + QStringLiteral("=%1").arg(value)));
    emit ParsedValue(hint, parsed);
    return true;
}

#include "moc_SidusParsers.cpp"
