#include "SettingsPanelControls/PeripheralControl/SidusCommandFormatter.h"

#include "SettingsPanelControls/PeripheralControl/SidusCommandHelper.h"

#include <cstdint>

const char kSidusNoHomeText[] = "No Home for ss109";
const char kSidusNotImplementedText[] = "Command not Implemented \r\n";

bool IsUnsupportedSidusCommand(const QString& text)
{
    return text == QLatin1String(kSidusNoHomeText) || text == QLatin1String(kSidusNotImplementedText);
}

// ---------------------------------------------------------------- SS109

SidusSS109CommandFormatter::SidusSS109CommandFormatter(std::shared_ptr<SidusCommandHelper> helper)
    : m_helper(std::move(helper))
{
}

QString SidusSS109CommandFormatter::FormatSS109Frame(int motor, const QString& device, const QString& mnemonic,
                                                     int value, const QString& access)
{
    QString frame;
    if (motor == 0)
        frame = QStringLiteral("#%1%2%3%4\\r\\n");
    else if (motor == 1)
        frame = QStringLiteral("$%1%2%3%4\\r\\n");
    else
        return QString();
    return frame.arg(device, mnemonic).arg(value, 4, 10, QLatin1Char('0')).arg(access);
}

namespace {
const QString kDevice = QStringLiteral("A");
const QString kWrite = QStringLiteral("W");
const QString kRead = QStringLiteral("R");
}  // namespace

QString SidusSS109CommandFormatter::JogForward(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MMF"), 0, kWrite);
}
QString SidusSS109CommandFormatter::JogBackward(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MMB"), 0, kWrite);
}
QString SidusSS109CommandFormatter::Stop(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MST"), 0, kWrite);
}
QString SidusSS109CommandFormatter::MoveToAngle(int motor, double degrees) const
{
    const int counts = motor == 0 ? m_helper->PanAngleToCmd(degrees) : m_helper->TiltAngleToCmd(degrees);
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MML"), counts, kWrite);
}
QString SidusSS109CommandFormatter::QueryAngle(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MRL"), 0, kRead);
}
QString SidusSS109CommandFormatter::SetSpeed(int motor, int speed) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MSP"), speed, kWrite);
}
QString SidusSS109CommandFormatter::QuerySpeed(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MRS"), 0, kRead);
}
QString SidusSS109CommandFormatter::EngageBrake(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MBS"), 0, kWrite);
}
QString SidusSS109CommandFormatter::ReleaseBrake(int motor) const
{
    return FormatSS109Frame(motor, kDevice, QStringLiteral("MBR"), 0, kWrite);
}
QString SidusSS109CommandFormatter::Home(int) const { return QString::fromLatin1(kSidusNoHomeText); }

// ---------------------------------------------------------------- SS350

SidusSS350CommandFormatter::SidusSS350CommandFormatter(std::shared_ptr<SidusCommandHelper> helper)
    : m_helper(std::move(helper))
{
}

QString SidusSS350CommandFormatter::FormatSS350Frame(int motor, const QString& letter, int value,
                                                     const QString& suffix)
{
    QString frame;
    if (motor == 0)
        frame = QStringLiteral("/1%1%2%3\\r\\n");
    else if (motor == 1)
        frame = QStringLiteral("/2%1%2%3\\r\\n");
    else
        return QString();
    // A negative count goes out as its 32-bit two's complement.
    return frame.arg(letter).arg(static_cast<std::uint32_t>(value), 4, 10, QLatin1Char('0')).arg(suffix);
}

namespace {
QString Fixed350(int motor, const char* pan, const char* tilt)
{
    if (motor == 0) return QString::fromLatin1(pan);
    if (motor == 1) return QString::fromLatin1(tilt);
    return QString();
}

QString Query350(int motor, const char* code)
{
    return Fixed350(motor, "/1?%2\\r\\n", "/2?%2\\r\\n").replace(QStringLiteral("%2"), QLatin1String(code));
}
}  // namespace

QString SidusSS350CommandFormatter::JogForward(int motor) const
{
    return FormatSS350Frame(motor, QStringLiteral("P"), 0, kRead);
}
QString SidusSS350CommandFormatter::JogBackward(int motor) const
{
    return FormatSS350Frame(motor, QStringLiteral("D"), 0, kRead);
}
QString SidusSS350CommandFormatter::Stop(int motor) const { return Fixed350(motor, "/1T\\r\\n", "/2T\\r\\n"); }
QString SidusSS350CommandFormatter::MoveToAngle(int motor, double degrees) const
{
    const int counts = motor == 0 ? m_helper->PanAngleToCmd(degrees) : m_helper->TiltAngleToCmd(degrees);
    return FormatSS350Frame(motor, QStringLiteral("A"), counts, kRead);
}
QString SidusSS350CommandFormatter::QueryAngle(int motor) const { return Query350(motor, "8"); }
QString SidusSS350CommandFormatter::SetSpeed(int motor, int speed) const
{
    return FormatSS350Frame(motor, QStringLiteral("V"), m_helper->SpeedToCmd(speed), kRead);
}
QString SidusSS350CommandFormatter::QuerySpeed(int motor) const { return Query350(motor, "2"); }
QString SidusSS350CommandFormatter::EngageBrake(int) const { return QString::fromLatin1(kSidusNotImplementedText); }
QString SidusSS350CommandFormatter::ReleaseBrake(int) const { return QString::fromLatin1(kSidusNotImplementedText); }
QString SidusSS350CommandFormatter::Home(int motor) const
{
    return FormatSS350Frame(motor, QStringLiteral("Z"), 10000, kRead);
}
