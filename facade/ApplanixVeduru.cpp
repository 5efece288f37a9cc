/*
 * Copies the parts of an INS setup that a notice marks as changed into the ApplanixGUI record
 * m_gui, turning numeric codes into display texts, and signals listeners when the record differs.
 * OnINSSetupChanged tests bits of flags block by block, and most blocks write through Set, which
 * gathers differences in one local flag that decides on a single _Emit at the end. The COM3 block
 * stores the port's input and output types in members, and later blocks depend on them, so it has
 * to run before them. A parser change resets the record to its defaults and announces that at
 * once.
 */
#include "facade/ApplanixVeduru.h"

#include "facade/PosMessageView.h"
#include "navigation/INSSetup.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& ApplanixVeduruLog() { return log4cpp::Category::getInstance("ApplanixVeduru"); }

// Assigns when different; remembers that something changed.
template <typename T, typename V>
void Set(T& field, const V& value, bool& changed)
{
    // The flag is only ever raised here, so one variable can collect the result of many calls; an
    // equal value leaves both field and flag alone.
    if (!(field == value)) {
        field = value;
        changed = true;
    }
}

ApplanixVector ToVector(const INSSetup::Vector3& v) { return {v[0], v[1], v[2]}; }

// Codes outside 1 to 7, including 0, give 2400.
int BaudRate(uint8_t code)
{
    switch (code) {
    case 1: return 4800;
    case 2: return 9600;
    case 3: return 19200;
    case 4: return 38400;
    case 5: return 57600;
    case 6: return 76800;
    case 7: return 115200;
    default: return 2400;
    }
}

QString Parity(uint8_t code)
{
    switch (code) {
    case 1: return QStringLiteral("Even");
    case 2: return QStringLiteral("Odd");
    default: return QStringLiteral("None");
    }
}

// One code carries both stop bits and data bits, so this reads the same value as DataBits. Code 1
// means 7 data bits with 2 stop bits, code 2 means 8 data bits with 1 stop bit. Codes above 3 give
// -1 in both functions.
int StopBits(uint8_t code)
{
    switch (code) {
    case 0:
    case 2: return 1;
    case 1:
    case 3: return 2;
    default: return -1;
    }
}

int DataBits(uint8_t code)
{
    switch (code) {
    case 0:
    case 1: return 7;
    case 2:
    case 3: return 8;
    default: return -1;
    }
}

// An unknown code gives a null string rather than a mode name.
QString ModemMode(uint8_t code)
{
    switch (code) {
    case 0: return QStringLiteral("Auto");
    case 1: return QStringLiteral("Manual");
    case 2: return QStringLiteral("Command");
    default: return QString();
    }
}

// The sentence mask is passed on as raw bits; the sense flags become texts, with zero standing for
// Port Up, Bow Up and Heave Up.
NmeaOutput ToNmea(const ApplanixDataDefinitions::NMEAPortDefinition& d)
{
    NmeaOutput out;
    out.talker = d.talker ? QStringLiteral("GP") : QStringLiteral("IN");
    out.formulaBits = int32_t(d.sentenceMask);
    out.updateRate = d.updateRate;
    out.rollSense = d.rollSense ? QStringLiteral("Stbd Up") : QStringLiteral("Port Up");
    out.pitchSense = d.pitchSense ? QStringLiteral("Stern Up") : QStringLiteral("Bow Up");
    out.heaveSense = d.heaveSense ? QStringLiteral("Heave Down") : QStringLiteral("Heave Up");
    return out;
}

// True only when the definition exists, belongs to the given port, has the wanted sentence bit,
// and has both update rate and talker equal to 1. With bit 0x2, a mask of 0xA passes (0xA & 0x2 is
// 2) while 0x8 fails. Other sentences may be enabled as well, but a different update rate fails.
bool IsRtkNmeaOutput(const std::shared_ptr<ApplanixDataDefinitions::NMEAPortDefinition>& d, uint8_t port,
                     uint32_t bit)
{
    return d && d->portNumber == port && (d->sentenceMask & bit) && d->updateRate == 1 && d->talker == 1;
}

}  // namespace

ApplanixVeduru::ApplanixVeduru(IVeduruSignals* emitter) : IApplanixVeduru(emitter) {}

ApplanixVeduru::~ApplanixVeduru() = default;

void ApplanixVeduru::_BeforeParserChange()
{
    // The whole record is replaced and sent without comparing, so listeners drop the values of the
    // previous parser.
    m_gui = ApplanixGUI();
    _Emit();
}

void ApplanixVeduru::_Emit()
{
    // Without an emitter the record is still updated, only no signal goes out.
    if (signalEmitter)
        emit signalEmitter->ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged));
}

void ApplanixVeduru::OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags)
{
    // The base class gets every notice first, including those this method then ignores because the
    // setup is null or the system type is neither 0 nor 1.
    PositionVeduruBase::OnINSSetupChanged(setup, flags);
    if (!setup || (m_system.GetType() != 0 && m_system.GetType() != 1))
        return;
    const INSSetup& s = *setup;
    ApplanixGUI& g = m_gui;
    bool changed = false;

    // Matches bit 0x1 or bit 0x40000. The latter also selects the system block below, so that one
    // bit refreshes both the geometry and the system.
    if (flags & 0x40001) {
        Set(g.imuMountingAngles, ToVector(s.GetImuMountingAngles()), changed);
        Set(g.imuLeverArm, ToVector(s.GetImuLeverArm()), changed);
        const INSSetup::Vector3 r = s.GetReferenceOffset();
        // The reference offset is shown with opposite signs: (1, -2, 0.5) is stored as (-1, 2,
        // -0.5). The other vectors keep their signs.
        Set(g.referenceOffset, ApplanixVector{-r[0], -r[1], -r[2]}, changed);
        Set(g.primaryAntennaMeasurePoint, ToVector(s.GetPrimaryAntennaMeasurePoint()), changed);
        Set(g.primaryGnssLeverArm, ToVector(s.GetPrimaryGnssLeverArm()), changed);
        Set(g.secondaryGnssLeverArm, ToVector(s.GetSecondaryGnssLeverArm()), changed);
        Set(g.antennaType, QString::fromLatin1(AntennaTypeName(s.GetAntennaType())), changed);
        Set(g.measurePoint,
            s.IsCustomMeasurePoint() ? QStringLiteral("Custom") : QStringLiteral("Top Center of Bracket"), changed);
    }
    if (flags & 0x2) {
        const auto gams = s.GetGAMSInstallationParams();
        const PosMessageView m21(gams);
        float threshold = 0.0f;
        // A field is written only when its read succeeds, so a failed read keeps the earlier
        // value. The other message blocks follow the same pattern.
        if (m21.Read(26, threshold))
            Set(g.headingThreshold, threshold, changed);
        Set(g.gamsBaselineVector, ToVector(s.GetGamsBaselineVector()), changed);
    }
    if (flags & (0x100000 | 0x40000)) {
        if (m_system != g.insSystem) {
            g.insSystem = m_system;
            ApplanixVeduruLog().info("Updating ApplanixGUI::insSystem >>\n" + m_system.ToText());
            changed = true;
        }
    }
    if (flags & 0x200) {
        const auto dgps = s.GetIntegratedDGPSSourceControl();
        const PosMessageView m41(dgps);
        uint8_t service = 0;
        uint8_t sbas = 0;
        if (m41.Read(10, service)) {
            Set(g.marineStarService, QString::fromLatin1(MarineStarServiceName(service)), changed);
            Set(g.marineStarEnabled, service != 0, changed);
        }
        if (m41.Read(54, sbas))
            Set(g.sbasService, QString::fromLatin1(SbasServiceName(sbas)), changed);
        // service starts at 0, so the satellite details are skipped both when the service is off
        // and when it could not be read; they then keep their last values.
        if (service != 0) {
            uint8_t automatic = 0;
            double frequency = 0.0;
            uint16_t satellite = 0;
            if (m41.Read(16, automatic)) {
                Set(g.marineStarSatellite, automatic ? QStringLiteral("Auto") : QStringLiteral("Custom"), changed);
                Set(g.marineStarCustom, automatic == 0, changed);
            }
            if (m41.Read(19, frequency))
                Set(g.marineStarFrequency, frequency, changed);
            if (m41.Read(17, satellite))
                Set(g.marineStarSatelliteId, satellite, changed);
        }
    }
    if (flags & 0x20) {
        const auto port = s.GetCOMPortParameters(3);
        Set(g.com3Present, port != nullptr, changed);
        if (port) {
            Set(g.com3Input, QString::fromLatin1(PortInputTypeName(port->inputSelect)), changed);
            Set(g.com3Output, QString::fromLatin1(PortOutputTypeName(port->outputSelect)), changed);
            // Kept as members because later notices may carry the base station, auxiliary GNSS or
            // NMEA bits without the port bit, and those blocks still need to know how COM3 is
            // used.
            m_com3InputType = port->inputSelect;
            m_com3OutputType = port->outputSelect;
            // One active direction is enough: input 0 with output 1 counts as used. The serial
            // parameters below are refreshed only for a used port.
            const bool used = port->inputSelect != 0 || port->outputSelect != 0;
            Set(g.com3Used, used, changed);
            Set(g.com3InputRtk, port->inputSelect == 4, changed);
            Set(g.com3InputAuxGnss, port->inputSelect == 1, changed);
            Set(g.com3OutputUsed, port->outputSelect != 0, changed);
            if (used) {
                Set(g.com3BaudRate, BaudRate(port->baudRate), changed);
                Set(g.com3Parity, Parity(port->parity), changed);
                Set(g.com3DataBits, DataBits(port->dataStopBits), changed);
                Set(g.com3StopBits, StopBits(port->dataStopBits), changed);
            }
        } else {
            Set(g.com3Input, QString::fromLatin1(PortInputTypeName(0)), changed);
            Set(g.com3Output, QString::fromLatin1(PortOutputTypeName(0)), changed);
            Set(g.com3Used, false, changed);
        }
    }
    // The base station setup matters only while COM3 takes input type 4, the type that also sets
    // com3InputRtk.
    if ((flags & 0x40) && m_com3InputType == 4) {
        const auto base = s.GetBaseGPS1Setup();
        const PosMessageView m37(base);
        uint16_t format = 0;
        uint8_t line = 0;
        if (m37.Read(10, format))
            Set(g.correctionFormat, QString::fromLatin1(CorrectionFormatName(format)), changed);
        if (m37.Read(12, line)) {
            Set(g.baseModem, line == 1, changed);
            Set(g.baseLineType, line == 1 ? QStringLiteral("Modem") : QStringLiteral("Serial"), changed);
        }
        // Tests the stored flag, so when the line type could not be read, the last known one
        // decides whether modem fields are refreshed.
        if (g.baseModem) {
            uint8_t mode = 0;
            uint8_t redials = 0;
            uint16_t timeout = 0;
            QString text;
            if (m37.Read(13, mode)) {
                Set(g.modemMode, ModemMode(mode), changed);
                Set(g.modemCommandMode, mode == 2, changed);
            }
            if (m37.Text(48, 192, text))
                Set(g.modemCommand, text, changed);
            if (m37.Text(15, 32, text))
                Set(g.modemPhoneNumber, text, changed);
            if (m37.Read(240, timeout))
                Set(g.modemDataTimeout, timeout, changed);
            if (m37.Read(47, redials))
                Set(g.modemRedials, redials, changed);
        }
    }
    if ((flags & 0x100) && m_com3InputType == 1)
        Set(g.auxGnssType, QString::fromLatin1(AuxGnssTypeName(s.GetAuxGnssType())), changed);
    if ((flags & 0x1) && m_com3InputType == 1)
        Set(g.auxGnssLeverArm, ToVector(s.GetAuxGnssLeverArm()), changed);
    if (flags & 0x10000) {
        // Both ports must qualify: COM2 with sentence bit 0x2 and COM4 with bit 0x8. If either
        // falls short, the notice is raised.
        const bool configured = IsRtkNmeaOutput(s.GetCom2NmeaDefinition(), 2, 0x2) &&
                                IsRtkNmeaOutput(s.GetCom4NmeaDefinition(), 4, 0x8);
        if (configured) {
            if (g.rtkNmeaNotice) {
                g.rtkNmeaNotice.reset();
                changed = true;
            }
        } else {
            // An existing notice is kept instead of being replaced, so its notified state survives
            // repeated setups. Until it reports IsNotified, each notice with this bit counts as a
            // change and signals again.
            if (!g.rtkNmeaNotice)
                g.rtkNmeaNotice = std::make_shared<Notifier>();
            if (!g.rtkNmeaNotice->IsNotified())
                changed = true;
        }
        // Output type 1 on COM3 is the NMEA case. A missing definition is logged and the previous
        // NMEA values stay.
        if (m_com3OutputType == 1) {
            const auto nmea = s.GetCom3NmeaDefinition();
            if (nmea)
                Set(g.com3Nmea, ToNmea(*nmea), changed);
            else
                ApplanixVeduruLog().error("Could not retrieve NMEA output parameters!");
        }
    }
    if (flags & 0x1000000) {
        const auto events = s.GetEventDiscreteSetup();
        const PosMessageView m33(events);
        uint8_t mode = 0;
        uint16_t pulse = 0;
        // Both values must be readable, otherwise the flag stays as it was. Mode 0 with pulse 1 is
        // the unchanged state; mode 0 with pulse 2 gives true.
        if (m33.Read(28, mode) && m33.Read(29, pulse))
            g.eventInputChanged = !(mode == 0 && pulse == 1);
    }
    if (flags & 0x400000) {
        Set(g.marineStarSerial, QString::fromStdString(s.GetMarineStarSerialNumber()), changed);
        const auto v = s.GetFirmwareVersion();
        // There is no separator between the last two parts: major 5, minor 0 and third 3 give
        // "5.03".
        Set(g.firmwareVersion, QStringLiteral("%1.%2%3").arg(v.major).arg(v.minor).arg(v.third), changed);
        Set(g.systemVersion, QString::fromStdString(s.GetSystemVersionText()), changed);
        Set(g.primaryGnssVersion, QString::fromStdString(s.GetPrimaryGnssVersionText()), changed);
        QString secondary = QString::fromStdString(s.GetSecondaryGnssVersionText());
        // Removes one leading comma, so ",ABC" becomes "ABC"; commas further on stay.
        if (secondary.startsWith(QLatin1Char(',')))
            secondary.remove(0, 1);
        Set(g.secondaryGnssVersion, secondary, changed);
    }
    // However many fields differ, listeners get one signal from here, after all blocks have run,
    // and so see the record with the whole notice applied.
    if (changed) {
        ApplanixVeduruLog().debug("Emitting ApplanixChanged");
        _Emit();
    }
}

}  // namespace zelk_gui_facade
