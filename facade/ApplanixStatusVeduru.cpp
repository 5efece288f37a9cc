/*
 * Turns notifications about the INS setup, the INS status and NTRIP into texts, HTML pages and
 * colour numbers in m_info, then tells listeners through _Emit. Flag bits choose which parts are
 * rebuilt; the others keep their earlier content. Setup notifications store settings that later
 * status updates consult. The RTK text joins both sources: each handler passes its new data to
 * _UpdateRtkText and stores it afterwards, so growing counters can be recognised. Single-shot
 * timers supply the waiting and persisting-fault states.
 */
#include "facade/ApplanixStatusVeduru.h"

#include "app/colourmaps/ColorName.h"
#include "facade/PosMessageView.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace zelk_gui_facade {

namespace {

using Info = ApplanixStatusInfo;

// The bit number must be below 32, since a larger shift of a 32-bit word is undefined.
bool Bit(uint32_t word, unsigned bit) { return (word >> bit) & 1u; }

// One pass over a template: %N (N up to two digits, longest match first) becomes values[N].
QString Fill(const QString& pattern, const QString* values, int count)
{
    QString out;
    out.reserve(pattern.size() + 256);
    const int n = pattern.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        // A percent sign without a digit after it is ordinary text, as is one at the very end.
        if (c != QLatin1Char('%') || i + 1 >= n || !pattern.at(i + 1).isDigit()) {
            out += c;
            continue;
        }
        int index = pattern.at(i + 1).digitValue();
        int used = 1;
        if (i + 2 < n && pattern.at(i + 2).isDigit()) {
            // Two digits count as one index only when that index exists. With 11 values %10 gives
            // values[10]; with 10 values it would give values[1] followed by a literal 0.
            const int two = index * 10 + pattern.at(i + 2).digitValue();
            if (two < count) {
                index = two;
                used = 2;
            }
        }
        // A marker without a value stays in the text unchanged. Inserted values go straight to the
        // output and are not scanned again, so a percent sign inside one is harmless.
        if (index < count)
            out += values[index];
        else
            out += pattern.mid(i, used + 1);
        // Skips the digits just used; the loop's own increment passes the percent sign.
        i += used;
    }
    return out;
}

// Expects 11 values: %0 is the title, %1 to %3 the row labels and %4 the heading of the accuracy
// column. The rows then take pairs, the value from %5, %7 and %9 and its accuracy from %6, %8 and
// %10.
const QString& TableTemplate()
{
    static const QString t = QStringLiteral(
        "<table><tr><td width='150'><table ><tr><td width='150'><b>%0</b></td></tr><tr><td "
        "width='150'>%1</td></tr><tr><td width='150'>%2</td></tr><tr><td width='150'>%3</td></tr></table></td><td "
        "width='150'><table style='font-weight:bold'><tr /><tr><td width='150'>%5</td></tr><tr><td "
        "width='150'>%7</td></tr><tr><td width='150'>%9</td></tr></table></td><td width='150'><table "
        "style='font-weight:bold; color: DarkBlue'><tr><td style='font-weight:normal; color: "
        "Black'>%4</td></tr><tr><td width='150'>%6</td></tr><tr><td width='150'>%8</td></tr><tr><td "
        "width='150'>%10</td></tr></table></td></tr></table>");
    return t;
}

QString Fixed3(double v) { return QString::number(v, 'f', 3); }

QString Dms(double degrees, int degreeDigits, QChar positive, QChar negative)
{
    // NaN has to be caught before llround, whose result for it is unspecified.
    if (std::isnan(degrees))
        return QStringLiteral("N/A");
    // Whole hundredths of an arc second: rounding to the shown precision carries into the
    // minutes and degrees, so no "60.00" seconds or 60 minutes are ever shown.
    const long long total = std::llround(std::fabs(degrees) * 360000.0);
    // A degree holds 360000 hundredths and a minute 6000. So 12.5125 degrees is 4504500, giving 12
    // degrees, 30 minutes and 45.00 seconds, while 59.999999 rounds to 21600000 and shows as
    // exactly 60 degrees.
    const long long deg = total / 360000;
    const long long minutes = (total % 360000) / 6000;
    const long long hundredths = total % 6000;
    // The sign appears only as the hemisphere letter. A negative angle that rounds to zero takes
    // the positive letter, so zero is shown in one way.
    return QStringLiteral(" %1%2%3'%4.%5\" %6")
        .arg(deg, degreeDigits, 10, QLatin1Char('0'))
        .arg(QChar(0xB0))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(hundredths / 100, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'))
        .arg(degrees < 0 && total != 0 ? negative : positive);
}

// The text points to a string literal and needs no freeing. The colour is a Qt::GlobalColor
// number, as ColourCell casts it: 5 is gray, 7 red, 8 green and 18 dark yellow.
struct ModeText {
    const char* text;
    uint16_t colour;
};

// An unknown mode yields an empty text and a number beyond the Qt::GlobalColor values, rather than
// the text of some other mode.
ModeText NavigationMode(uint8_t mode)
{
    switch (mode) {
    case 0: return {"Nav: None", 5};
    case 1: return {"Nav: Standby", 5};
    case 2: return {"Nav: Levelling", 7};
    case 3: return {"Nav: Degraded", 18};
    case 4: return {"Nav: Aligned", 8};
    case 5: return {"Nav: Full", 8};
    default: return {"", 0xFFFF};
    }
}

// The mode code is the index, so the order of the entries must not change. The empty entries at 20
// and 21 hold their places and keep 22 at "Pri. PPP". Codes from 30 on get the same blank result.
ModeText GnssMode(uint8_t mode)
{
    static const ModeText table[] = {
        {"None", 5}, {"FIXED RTK", 8}, {"FLOAT RTK", 18}, {"CODE DGNSS", 18}, {"RTCM DGNSS", 18},
        {"C/A", 7}, {"DR", 7}, {"Pri. Fixed RTK", 8}, {"Pri. Float RTK", 18}, {"Pri. DGNSS", 18},
        {"Pri. P Code", 7}, {"Pri. C/A", 7}, {"Aux. Fixed RTK", 8}, {"Aux. Float RTK", 18}, {"Aux. DGNSS", 18},
        {"Aux. P Code", 7}, {"Pri. MarineStar HP", 18}, {"Pri. MarineStar XP", 18}, {"Pri. MarineStar VBS", 18},
        {"Pri. MarineStar G2", 18}, {"", 255}, {"", 255}, {"Pri. PPP", 18}, {"Aux. MarineStar HP", 18},
        {"Aux. MarineStar XP", 18}, {"Aux. MarineStar VBS", 18}, {"Aux. PPP", 18}, {"Pri. MarineStar G4", 18},
        {"Pri. MarineStar G2+", 18}, {"Pri. MarineStar G4+", 18}};
    if (mode < sizeof(table) / sizeof(table[0]))
        return table[mode];
    return {"", 255};
}

// The codes have gaps: 4 to 6 fall to "Unknown" together with everything above 9.
QString EngineMode(uint8_t mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Not Ready");
    case 1: return QStringLiteral("HP");
    case 2: return QStringLiteral("XP");
    case 3: return QStringLiteral("G2");
    case 7: return QStringLiteral("G4");
    case 8: return QStringLiteral("G2+");
    case 9: return QStringLiteral("G4+");
    default: return QStringLiteral("Unknown");
    }
}

// A zero year stands for a missing date. Otherwise the month comes first, so year 2020, month 3,
// day 7 gives 03/07/2020; month and day are not range-checked.
QString DateText(uint16_t year, uint8_t month, uint8_t day)
{
    if (year == 0)
        return QStringLiteral("N/A");
    return QStringLiteral("%1/%2/%3")
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

// The L-band fields of the stored MarineStar status (group 29 after its header and time block).
struct LbandFields {
    // The zero defaults matter: ReadLband leaves a field untouched when the block is too short for
    // it, and zero then displays as "Not Ready" or "N/A" in several of the texts.
    uint8_t receiverStatus = 0;
    // In hertz; _UpdateLband divides by a million for display.
    uint32_t frequency = 0;
    uint16_t bitRate = 0;
    uint8_t libraryActive = 0;
    uint8_t engineMode = 0;
    uint16_t startYear = 0;
    uint8_t startMonth = 0, startDay = 0;
    uint16_t expiryYear = 0;
    uint8_t expiryMonth = 0, expiryDay = 0;
    uint8_t subscribedEngineMode = 0;
    uint8_t receiverOperationMode = 0;
    uint8_t marineStarOperationMode = 0;
    uint8_t snr = 0;
};

// Reads the fields one after another without padding, from byte 34 to byte 54. The order of the
// calls is therefore the layout: receiverStatus takes byte 34, frequency 35 to 38, bitRate 39 and
// 40.
LbandFields ReadLband(const std::array<uint8_t, INSStatus::kMarineStarStatusSize>& b)
{
    LbandFields f;
    std::size_t at = 34;
    // Each call copies as many bytes as its variable holds and advances even if nothing was
    // copied, so changing a field's type shifts all that follow. memcpy is needed because fields
    // such as frequency start at odd offsets.
    auto take = [&](auto& v) {
        if (at + sizeof(v) <= b.size())
            std::memcpy(&v, b.data() + at, sizeof(v));
        at += sizeof(v);
    };
    take(f.receiverStatus);
    take(f.frequency);
    take(f.bitRate);
    take(f.libraryActive);
    take(f.engineMode);
    take(f.startYear);
    take(f.startMonth);
    take(f.startDay);
    take(f.expiryYear);
    take(f.expiryMonth);
    take(f.expiryDay);
    take(f.subscribedEngineMode);
    take(f.receiverOperationMode);
    take(f.marineStarOperationMode);
    take(f.snr);
    return f;
}

// Numbers above Qt::transparent, such as the 255 of an unnamed GNSS mode, are drawn as transparent
// instead of being cast to an invalid colour.
QString ColourCell(uint16_t colour)
{
    return QStringLiteral("<td bgcolor=\"%1\" width=\"13\"></td>")
        .arg(StyleSheets::ColorName(colour <= Qt::transparent ? static_cast<Qt::GlobalColor>(colour) : Qt::transparent));
}

// Only the first line carries the colour cell; later lines get an empty cell so that their text
// stays aligned. Each line is escaped, since file and server texts could contain markup
// characters. An empty text still produces one row with its colour.
void AppendLines(QString& html, const QString& text, uint16_t colour)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).toHtmlEscaped();
        if (i == 0)
            html += QStringLiteral("<tr>") + ColourCell(colour) + QStringLiteral("<td style=\"white-space:pre\">") +
                    line + QStringLiteral("</td></tr>");
        else
            html += QStringLiteral("<tr><td></td><td>") + line + QStringLiteral("</td></tr>");
    }
}

}  // namespace

ApplanixStatusVeduru::ApplanixStatusVeduru(IVeduruSignals* emitter) : ApplanixStatusVeduru(emitter, Timing()) {}

// The timers have no parent, so this object owns them and deletes them in the destructor. Each
// fires once per start.
ApplanixStatusVeduru::ApplanixStatusVeduru(IVeduruSignals* emitter, Timing timing)
    : IApplanixStatusVeduru(emitter), m_timer5(new QTimer), m_timer10(new QTimer), m_faultTimer(new QTimer),
      m_timing(std::move(timing))
{
    for (auto [timer, ms] : {std::pair<QTimer*, int>{m_timer5, m_timing.rtkShortMs},
                             std::pair<QTimer*, int>{m_timer10, m_timing.rtkLongMs},
                             std::pair<QTimer*, int>{m_faultTimer, m_timing.faultMs}}) {
        timer->setSingleShot(true);
        timer->setInterval(ms);
    }
    // m_receiver is the context object, so the slot runs in its thread. The flags only record that
    // the time has passed; the text changes when _UpdateRtkText next reads them.
    QObject::connect(m_timer5, &QTimer::timeout, m_receiver, [this] { m_dataWait5 = true; });
    QObject::connect(m_timer10, &QTimer::timeout, m_receiver, [this] { m_dataWait10 = true; });
    QObject::connect(m_faultTimer, &QTimer::timeout, m_receiver, [this] { _PersistFaults(); });
}

// Stopping and deleting the timers here also ends their connections, whose lambdas hold a pointer
// to this object.
ApplanixStatusVeduru::~ApplanixStatusVeduru()
{
    for (QTimer* t : {m_timer5, m_timer10, m_faultTimer}) {
        t->stop();
        delete t;
    }
}

// Seconds, either from the clock supplied in the timing or from the system time. The satellite
// time stamps must come from this same source for their age to be meaningful.
double ApplanixStatusVeduru::_Now() const
{
    if (m_timing.clock)
        return m_timing.clock();
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// Without an emitter, m_info is still updated but nobody is told.
void ApplanixStatusVeduru::_Emit()
{
    if (signalEmitter)
        emit signalEmitter->ApplanixChanged(ApplanixHint(ApplanixHint::StatusChanged));
}

// Clears what is displayed and announces it at once. The remembered settings, time stamps and RTK
// counters are not part of m_info and stay.
void ApplanixStatusVeduru::_BeforeParserChange()
{
    m_info = ApplanixStatusInfo();
    _Emit();
}

// Latitude degrees are not padded while longitude degrees are filled to three digits: 5.5 gives 5
// degrees here but 005 in LongitudeText.
QString ApplanixStatusVeduru::LatitudeText(double degrees) { return Dms(degrees, 1, QLatin1Char('N'), QLatin1Char('S')); }

QString ApplanixStatusVeduru::LongitudeText(double degrees)
{
    return Dms(degrees, 3, QLatin1Char('E'), QLatin1Char('W'));
}

// Flags tell which groups of the setup changed, and only those members are refreshed. The base
// class is called first, so it also receives null setups and other system types, which this method
// then ignores.
void ApplanixStatusVeduru::OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags)
{
    PositionVeduruBase::OnINSSetupChanged(setup, flags);
    if (!setup || m_system.GetType() != 1)
        return;
    const INSSetup& s = *setup;
    if (flags & 0x40000)
        m_customSecondaryAntenna = s.IsCustomSecondaryAntennaPoint();
    if (flags & 0x2) {
        const auto gams = s.GetGAMSInstallationParams();
        const PosMessageView m21(gams);
        float x = 0, y = 0, z = 0;
        // All three components must be readable before the flag changes; otherwise the earlier
        // result stays. An exactly zero baseline makes a custom antenna setting invalid on the
        // attitude page.
        if (m21.Read(14, x) && m21.Read(18, y) && m21.Read(22, z))
            m_baselineZero = x == 0.0f && y == 0.0f && z == 0.0f;
    }
    if (flags & 0x20) {
        const auto port = s.GetCOMPortParameters(3);
        // A missing port counts as no auxiliary input. _UpdateFaults then leaves Fdir1Bit25 out of
        // its summary.
        m_auxGnssInput = port && port->inputSelect == 1;
        m_rtkInputPort = s.HasRtkDgnssInputPort();
    }
    if (flags & 0x40) {
        const auto base = s.GetBaseGPS1Setup();
        const PosMessageView m37(base);
        uint16_t format = 0;
        if (m37.Read(10, format))
            m_inputTypeName = QString::fromLatin1(CorrectionFormatName(format));
        m37.Read(244, m_ethernetInput);
        uint8_t a[4];
        if (m37.Read(245, a)) {
            const QString dotted = QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
            // Kept in the text form of QHostAddress because _UpdateRtkText compares it as a string
            // with the address announced by the NTRIP server.
            m_rtkServerAddress = QHostAddress(dotted).toString();
        }
        m37.Read(249, m_rtkServerPort);
    }
}

// Rebuilds the parts whose flags are set and then emits once for all of them. A missing status or
// a system type other than 1 leaves everything as it was.
void ApplanixStatusVeduru::OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags)
{
    if (!status || m_system.GetType() != 1)
        return;
    const INSStatus& st = *status;
    auto& parts = m_info.parts;

    // The age check runs on every status, whatever its flags, because a list that stops arriving
    // sets no flag. It comes before new lists are taken, so a fresh list in the same status
    // replaces the dash again.
    const double now = _Now();
    if (now - m_primarySatellitesTime > m_timing.satellitesStaleSeconds) {
        parts[Info::PrimarySatellites].text2 = QStringLiteral("-");
        parts[Info::PrimarySatellites].colour = 0;
        m_info.primarySatellites.clear();
    }
    if (now - m_secondarySatellitesTime > m_timing.satellitesStaleSeconds) {
        parts[Info::SecondarySatellites].text2 = QStringLiteral("-");
        parts[Info::SecondarySatellites].colour = 0;
        m_info.secondarySatellites.clear();
    }
    if (flags & 0x4) {
        const ModeText m = NavigationMode(st.navigationStatus);
        parts[Info::Navigation].text = QString::fromLatin1(m.text);
        parts[Info::Navigation].colour = m.colour;
    }
    if (flags & 0x2) {
        const ModeText m = GnssMode(st.gnssSolutionCode);
        parts[Info::GnssMode].text = QString::fromLatin1(m.text);
        parts[Info::GnssMode].colour = m.colour;
        // The GNSS page contains the mode text and colour, so it has to be rebuilt after both are
        // set.
        _UpdateGnssPage();
    }
    if (flags & 0x8) {
        const uint16_t w = st.gamsStatus;
        // Starts as not aligned. With the indicator on, a custom antenna with a nonzero baseline
        // is enough for 8; otherwise bits 4 and 6 must both be set, so 0x50 and 0x70 pass but 0x40
        // does not.
        uint16_t heading = 7;
        if (st.gamsHeadingIndicator) {
            if (m_customSecondaryAntenna && !m_baselineZero)
                heading = 8;
            else
                heading = (w & 0x50) == 0x50 ? 8 : 7;
        }
        parts[Info::HeadingAlignment].colour = heading;
        parts[Info::GamsA].colour = st.gamsIndicatorA ? 8 : 7;
        parts[Info::GamsB].colour = st.gamsIndicatorB ? 8 : 7;
    }
    if (flags & 0x10)
        _UpdateLogging(st);
    if (flags & 0x20)
        _UpdateAttitudePage(st);
    // Stores the list, its time and its count. Zero satellites give a dash and colour 5, one to
    // three give 7, and four or more give 8.
    auto satellites = [&](const std::vector<ApplanixDataDefinitions::ChannelStatus>& list, int part,
                          std::vector<ApplanixDataDefinitions::ChannelStatus>& kept, double& stamp) {
        kept = list;
        stamp = now;
        const std::size_t n = list.size();
        parts[part].text2 = n ? QString::number(n) : QStringLiteral("-");
        parts[part].colour = n == 0 ? 5 : (n < 4 ? 7 : 8);
    };
    if (flags & 0x80)
        satellites(st.primaryChannels, Info::PrimarySatellites, m_info.primarySatellites, m_primarySatellitesTime);
    if (flags & 0x100)
        satellites(st.secondaryChannels, Info::SecondarySatellites, m_info.secondarySatellites,
                   m_secondarySatellitesTime);
    if (flags & 0x800)
        _UpdateLband(st);
    // _UpdateFaults emits by itself, so a status with this flag announces the change there and
    // again at the end.
    if (flags & 0x200)
        _UpdateFaults(st);
    if (flags & 0x1000) {
        // Built apart from m_rtkRecord because _UpdateRtkText needs the previous counters for
        // comparison. Storing it before that call would make every correction look old.
        RtkRecord r;
        r.bytes = st.rtkRunningTotal;
        r.dataReceived = static_cast<uint16_t>(st.rtkLastValue);
        r.corrections1 = st.rtkSumA;
        r.corrections2 = st.rtkSumB;
        r.basePosition1 = static_cast<uint32_t>(st.rtkSumC);
        r.basePosition2 = static_cast<uint32_t>(st.rtkSumD);
        r.badData = 0;
        r.inputActive = st.rtkFlag;
        _UpdateRtkText(r, m_ntrip, true);
        m_rtkRecord = r;
    }
    _Emit();
}

// Maps the bits of the logging status to one message, and the order of the tests matters. Value 7
// with a file name is normal logging; 7 without one falls through to the third branch and gets an
// empty text with colour 18.
void ApplanixStatusVeduru::_UpdateLogging(const INSStatus& st)
{
    auto& part = m_info.parts[Info::Logging];
    const uint8_t s = st.loggingStatus;
    const QString file = QString::fromStdString(st.loggingStatusText);
    const auto b = [s](unsigned bit) { return Bit(s, bit); };
    if (s == 7 && !file.isEmpty()) {
        part.text = QStringLiteral("Logging to file ") + QDir::toNativeSeparators(file);
        part.colour = 8;
    } else if (s == 0) {
        part.text = QStringLiteral("Logging off");
        part.colour = 5;
    } else if (!b(0) || (b(0) && b(1) && !b(3))) {
        // Reached when bit 0 is clear, or when bits 0 and 1 are set without bit 3. Bit 4 or 5
        // reports missing data, and bit 5 adds the restart note.
        if (b(4) || b(5)) {
            part.text = QStringLiteral("Logger has not received any data for a while");
            if (b(5))
                part.text += QStringLiteral(" - attempting to restart logging");
            part.text += QStringLiteral(".\nIs the network cable connected?");
            part.colour = 7;
        } else {
            // Value 2 gives the message, while value 3 gives an empty text; both get colour 18.
            part.text = !b(0) && b(1) ? QStringLiteral("Logging while should not be") : QString();
            part.colour = 18;
        }
    } else {
        part.colour = 7;
        // Here bit 0 is set and either bit 1 is clear or bit 3 is set. Value 1 thus reports a file
        // error, 0x0B the connection advice and 0x2B the restart attempt.
        if (!b(1))
            part.text = QStringLiteral("Log file error: ") + file;
        else if (b(5))
            part.text = QStringLiteral(
                "Cannot connect to the logging data port - attempting to restart logging.\nIs the network cable "
                "connected?");
        else
            part.text = QStringLiteral(
                "Cannot connect to the logging data port. Please try the following:\n1) Click Factory in the INS "
                "Setup Wizard;\n2) Restart the GUI;\n3) Power cycle the PC.");
    }
    // Follows bit 0 alone, so it is also true while an error text is shown.
    m_info.loggingOn = b(0);
}

void ApplanixStatusVeduru::_UpdateAttitudePage(const INSStatus& st)
{
    // The order must match TableTemplate: title, three labels, accuracy heading, then value and
    // accuracy in turn. The attitude array below follows the same order.
    const QString position[11] = {QStringLiteral("Position"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
                                  QStringLiteral("Altitude (m)"), QStringLiteral("Accuracy (m)"),
                                  LatitudeText(st.latitude), Fixed3(st.latitudeRms), LongitudeText(st.longitude),
                                  Fixed3(st.longitudeRms), Fixed3(st.altitude), Fixed3(st.altitudeRms)};
    const QString attitude[11] = {QStringLiteral("Attitude"), QStringLiteral("Roll (deg)"),
                                  QStringLiteral("Pitch (deg)"), QStringLiteral("Heading (deg)"),
                                  QStringLiteral("Accuracy (deg)"), Fixed3(st.roll), Fixed3(st.rollRms),
                                  Fixed3(st.pitch), Fixed3(st.pitchRms), Fixed3(st.heading), Fixed3(st.headingRms)};
    QString colour;
    QString text;
    // A custom antenna takes precedence over the GAMS state. Without one, alignment needs the
    // indicator and all of bits 4 to 6.
    if (m_customSecondaryAntenna) {
        text = m_baselineZero ? QStringLiteral("Invalid custom heading alignment")
                              : QStringLiteral("Custom heading alignment");
        colour = m_baselineZero ? QStringLiteral("red") : QStringLiteral("black");
    } else if (st.gamsHeadingIndicator && (st.gamsStatus & 0x70) == 0x70) {
        text = QStringLiteral("Heading aligned");
        colour = QStringLiteral("red");
    } else {
        text = QStringLiteral("Heading unaligned:");
        colour = QStringLiteral("red");
    }
    QString page = Fill(TableTemplate(), position, 11) + Fill(TableTemplate(), attitude, 11) +
                   QStringLiteral("<p style='font-weight:bold; color:") + colour + QStringLiteral("'>") + text +
                   QStringLiteral("</p>");
    // Compares with the exact text set above, so the two literals must be changed together or the
    // list of hints disappears.
    if (text == QLatin1String("Heading unaligned:"))
        page += QStringLiteral("<ul><li>Check antenna, cable and connections</li><li>Ensure full open sky view for "
                               "antennas</li></ul>");
    m_info.parts[Info::AttitudePage].text = page;
}

void ApplanixStatusVeduru::_UpdateLband(const INSStatus& st)
{
    const LbandFields f = ReadLband(st.marineStarStatus);
    static const char* const receiver[] = {"Not Ready", "Testing", "Testing", "Searching",
                                           "Searching", "Initializing", "Verifying", "Tracking"};
    // The table has eight entries; a higher code keeps the previous text instead of reading past
    // the end.
    if (f.receiverStatus <= 7)
        m_info.lbandStatus = QString::fromLatin1(receiver[f.receiverStatus]);
    // Six significant digits, not six decimals: 1537440000 becomes "1537.44 MHz".
    m_info.lbandFrequency = QStringLiteral("%1 MHz").arg(f.frequency / 1000000.0, 0, 'g', 6);
    m_info.lbandBitRate = QStringLiteral("%1 bits/s").arg(f.bitRate);
    m_info.lbandSnr = QStringLiteral("%1 dB-Hz").arg(f.snr);
    m_info.lbandLibraryActive = f.libraryActive == 1 ? QStringLiteral("Active") : QStringLiteral("Not Active");
    m_info.lbandEngineMode = EngineMode(f.engineMode);
    m_info.lbandSubscriptionStart = DateText(f.startYear, f.startMonth, f.startDay);
    m_info.lbandSubscriptionExpiry = DateText(f.expiryYear, f.expiryMonth, f.expiryDay);
    // Zero means no subscription mode here, whereas EngineMode would call it "Not Ready".
    m_info.lbandSubscribedEngineMode = f.subscribedEngineMode == 0 ? QStringLiteral("N/A") : EngineMode(f.subscribedEngineMode);
    switch (f.receiverOperationMode) {
    case 0: m_info.lbandReceiverOperationMode = QStringLiteral("N/A"); break;
    case 1: m_info.lbandReceiverOperationMode = QStringLiteral("Static"); break;
    case 2: m_info.lbandReceiverOperationMode = QStringLiteral("Kinematic"); break;
    default: m_info.lbandReceiverOperationMode = QStringLiteral("Unknown"); break;
    }
    // Numbered differently from the receiver's operation mode above: 0 is Kinematic and 2 is N/A
    // here, so the two switches cannot share one table.
    switch (f.marineStarOperationMode) {
    case 0: m_info.lbandMarineStarOperationMode = QStringLiteral("Kinematic"); break;
    case 1: m_info.lbandMarineStarOperationMode = QStringLiteral("Static"); break;
    case 2: m_info.lbandMarineStarOperationMode = QStringLiteral("N/A"); break;
    default: m_info.lbandMarineStarOperationMode = QStringLiteral("Unknown"); break;
    }
}

// Copies single bits of the status words into the fault list, then derives one summary from it. A
// status without group 10 changes nothing.
void ApplanixStatusVeduru::_UpdateFaults(const INSStatus& st)
{
    if (!st.group10)
        return;
    const auto& g = *st.group10;
    const uint32_t f1 = g.GetFdirLevel1Status();
    const uint32_t f2 = g.GetFdirLevel2Status();
    const uint32_t f4 = g.GetFdirLevel4Status();
    const uint32_t f5 = g.GetFdirLevel5Status();
    const uint32_t gsb = g.GetGeneralStatusB();
    const uint32_t gsc = g.GetGeneralStatusC();
    auto& x = m_info.faults;
    const unsigned f1Bits[] = {5, 6, 7, 8, 9};
    // Relies on five consecutive entries in the fault list starting at Fdir1Bit5, in the order of
    // f1Bits.
    for (int i = 0; i < 5; ++i)
        x[Fdir1Bit5 + i] = Bit(f1, f1Bits[i]);
    x[Fdir2Bit2] = Bit(f2, 2);
    x[Fdir2Bit1] = Bit(f2, 1);
    x[Fdir5Bit7] = Bit(f5, 7);
    x[Fdir1Bit20] = Bit(f1, 20);
    x[Fdir1Bit25] = Bit(f1, 25);
    x[Fdir1Bit3] = Bit(f1, 3);
    x[Fdir1Bit0] = Bit(f1, 0);
    x[Fdir1Bit1] = Bit(f1, 1);
    x[Fdir1Bit2] = Bit(f1, 2);
    // Three bits share one entry: any of bits 0 to 2 sets it, and the next line does the same for
    // bits 3 to 5.
    x[Fdir5Bits0To2] = (f5 & 0x7) != 0;
    x[Fdir5Bits3To5] = (f5 & 0x38) != 0;
    m_info.imuFailures = g.GetFdirLevel1ImuFailures();
    x[Fdir1Bit26] = Bit(f1, 26);
    x[Fdir4Bit2] = Bit(f4, 2);
    x[Fdir5Bit6] = Bit(f5, 6);
    x[Fdir1Bit10] = Bit(f1, 10);
    x[Fdir1Bit21] = Bit(f1, 21);
    // Inverted, because here the clear bit is the one to report.
    x[GsbBit8Clear] = !Bit(gsb, 8);
    x[Fdir1Bit30] = Bit(f1, 30);
    x[Fdir1Bit31] = Bit(f1, 31);
    x[Fdir2Bit0] = Bit(f2, 0);
    x[Fdir4Bit0] = Bit(f4, 0);
    x[Fdir4Bit1] = Bit(f4, 1);
    x[Fdir4Bit3] = Bit(f4, 3);
    x[Fdir4Bit5] = Bit(f4, 5);
    x[Fdir1Bit3Again] = Bit(f1, 3);
    x[Fdir5Bit10] = Bit(f5, 10);
    x[GscBit6] = Bit(gsc, 6);
    x[GscBit7] = Bit(gsc, 7);
    x[GscBit8] = Bit(gsc, 8);
    x[GscBit9] = Bit(gsc, 9);

    bool fault = m_info.imuFailures != 0;
    // Only entries before GscBit6 count as faults, so the position in the enumeration decides. The
    // GSC entries are stored for display but cannot raise the summary; a new fault must be placed
    // ahead of them.
    for (int i = 0; i < GscBit6 && !fault; ++i) {
        if (i == Fdir1Bit25 && !m_auxGnssInput)
            continue;
        fault = x[i] != 0;
    }
    auto& part = m_info.parts[Info::Faults];
    if (fault) {
        // Colour 7 marks faults already reported as persisting, and that message stays until a
        // status without faults arrives.
        if (part.colour != 7) {
            // A running timer is not restarted, so the period counts from the first faulty status.
            // Restarting it with each status could postpone the persisting message forever.
            if (!m_faultTimer->isActive())
                m_faultTimer->start();
            part.text = QStringLiteral("Temporary faults detected - see System Status dialog for details");
            part.colour = 8;
        }
    } else {
        // One status without faults cancels the countdown and clears the persisting state, so the
        // next fault begins as temporary again.
        m_faultTimer->stop();
        part.text = QStringLiteral("No faults detected");
        part.colour = 8;
    }
    _Emit();
}

// Called by the timer when no fault-free status came in time. It runs outside any status update
// and therefore emits itself. Colour 7 is also what _UpdateFaults tests to keep this text.
void ApplanixStatusVeduru::_PersistFaults()
{
    auto& part = m_info.parts[Info::Faults];
    part.text = QStringLiteral("Persisting faults detected - see System Status dialog for details");
    part.colour = 7;
    _Emit();
}

// Chooses the RTK message by precedence: new corrections, bad data, no input, the NTRIP server's
// state, then waiting. The NTRIP handler passes m_rtkRecord itself, so no counter can appear to
// grow, and it turns waitingTexts off so that its updates do not replace the text with a waiting
// message.
void ApplanixStatusVeduru::_UpdateRtkText(const RtkRecord& r, const NtripView& s, bool waitingTexts)
{
    auto& part = m_info.parts[Info::RtkCorrections];
    // Starts from the current message because some branches assign nothing, which keeps the old
    // text and colour.
    QString text = part.text;
    uint16_t colour = part.colour;
    auto waiting = [&] {
        // The longer wait is tested first, since the shorter one has normally also passed by then.
        if (m_dataWait10) {
            text = QStringLiteral("Waiting for data (>%1 sec timeout)").arg(10);
            colour = 7;
        } else if (m_dataWait5) {
            text = QStringLiteral("Waiting for data (>%1 sec timeout)").arg(5);
            colour = 18;
        } else {
            text = QStringLiteral("Waiting for data");
            colour = 8;
        }
    };
    if (r.corrections1 > m_rtkRecord.corrections1 || r.corrections2 > m_rtkRecord.corrections2) {
        // New corrections end any waiting state and start both periods afresh. A base position
        // with both values zero counts as unknown, which gives colour 18 instead of 8.
        m_dataWait5 = m_dataWait10 = false;
        m_timer5->start();
        m_timer10->start();
        const bool base = r.basePosition1 != 0 || r.basePosition2 != 0;
        text = base ? QStringLiteral("Online") : QStringLiteral("Waiting for base position");
        colour = base ? 8 : 18;
    } else if (r.badData > m_rtkRecord.badData) {
        text = QStringLiteral("Receiving bad data");
        colour = 7;
    } else if (!m_rtkInputPort && !m_ethernetInput) {
        text = QStringLiteral("Offline");
        colour = 5;
    } else if (m_ethernetInput == 1 && m_rtkServerAddress == s.announcedAddress && m_rtkServerPort == s.serverPort) {
        // Reached when Ethernet input is selected and the configured address and port are those of
        // the NTRIP server. Its error outranks its notice, and both outrank the client count;
        // without clients the link is offline.
        if (!s.serverError.isEmpty()) {
            text = s.serverError;
            colour = 7;
        } else if (!s.serverNotice.isEmpty()) {
            text = s.serverNotice;
            colour = 7;
        } else if (s.rtkClients > 0) {
            if (s.transmissionTimedOut) {
                text = QStringLiteral("No data received for more than 5 seconds");
                colour = 7;
            } else if (waitingTexts) {
                waiting();
            }
        } else {
            text = QStringLiteral("Offline");
            colour = 7;
        }
    } else if (waitingTexts) {
        // An active input, or one that does not use Ethernet, may still deliver data and so counts
        // as waiting; otherwise it is offline.
        if (r.inputActive || m_ethernetInput == 0) {
            waiting();
        } else {
            text = QStringLiteral("Offline");
            colour = 7;
        }
    }
    // A text kept from before already has the prefix and its input line, and this test prevents
    // adding them twice. Offline messages get no input type.
    if (!text.isEmpty() && !text.contains(QLatin1String("RTK/DGNSS:"))) {
        text = QStringLiteral("RTK/DGNSS: ") + text;
        if (!text.contains(QLatin1String("Offline")))
            text += QStringLiteral("\nInput type: %1").arg(m_inputTypeName);
    }
    part.text = text;
    part.colour = colour;
    // Holds the server's own message without prefix, whichever branch was taken above.
    part.text2 = !s.serverError.isEmpty() ? s.serverError : s.serverNotice;
    _UpdateGnssPage();
}

// Joins the GNSS mode and the RTK message in one table. Both parts must be up to date first, so
// the callers set text and colour before calling.
void ApplanixStatusVeduru::_UpdateGnssPage()
{
    const auto& mode = m_info.parts[Info::GnssMode];
    const auto& rtk = m_info.parts[Info::RtkCorrections];
    const uint16_t c1 = mode.colour;
    const uint16_t c12 = rtk.colour;
    uint16_t colour = 5;
    // Colour 5 means RTK is not in use, and the mode alone decides. Otherwise the more serious
    // colour wins in the order 7, 18, 8: mode 8 with RTK 18 gives 18. If neither has one of these,
    // it stays 5.
    if (c12 == 5) {
        colour = c1;
    } else {
        for (uint16_t level : {7, 18, 8}) {
            if (c1 == level || c12 == level) {
                colour = level;
                break;
            }
        }
    }
    QString html = QStringLiteral("<table>");
    AppendLines(html, mode.text, c1);
    if (!rtk.text.isEmpty()) {
        html += QStringLiteral("<tr></tr>");
        AppendLines(html, rtk.text, c12);
    }
    html += QStringLiteral("</table>");
    auto& page = m_info.parts[Info::GnssPage];
    page.text = html;
    page.colour = colour;
}

ApplanixStatusVeduru::NtripView ApplanixStatusVeduru::View(const NtripStatus& status)
{
    NtripView v;
    v.announcedAddress = QString::fromStdString(status.reservedText);
    v.serverPort = status.rtkServerPort;
    // A negative count is treated as zero; converted directly, it would become a huge number of
    // clients.
    v.rtkClients = status.rtkClientCount > 0 ? uint32_t(status.rtkClientCount) : 0;
    v.serverError = QString::fromStdString(status.rtkServerError);
    v.serverNotice = QString::fromStdString(status.rtkClientError);
    v.transmissionTimedOut = status.reservedFlag;
    return v;
}

// The hint bits form two groups, one for the client's own connection and one for the server side
// that feeds the RTK text. A hint may touch both, and the change is emitted once at the end.
void ApplanixStatusVeduru::OnNtripStatusChanged(std::shared_ptr<NtripStatus> status, NtripStatusHint::Hint hint)
{
    if (!status)
        return;
    const uint32_t h = hint;
    if (h & (0x4 | 0x10 | 0x20 | 0x400)) {
        auto& part = m_info.parts[Info::NtripClient];
        const QString error = QString::fromStdString(status->errorText);
        const uint8_t state = status->connectionState;
        QString text;
        uint16_t colour;
        // An error outranks the data timeouts and is red only while the client is active. The
        // ten-second test precedes the five-second one, because after ten seconds both can be
        // true.
        if (!error.isEmpty()) {
            text = error + QStringLiteral("\n\n");
            colour = status->active ? 7 : 5;
        } else if (state == 2 && status->noDataFor10s) {
            text = QObject::tr("Waiting for data\n\n");
            colour = 7;
        } else if (state == 2 && status->noDataFor5s) {
            text = QObject::tr("Waiting for data\n\n");
            colour = 18;
        } else {
            colour = state == 2 ? 8 : (state == 1 ? 18 : 5);
        }
        // Appended after any error or waiting text, so the connection state and byte count are
        // always shown. State 2 is connected, 1 is attempting, and everything else is
        // disconnected.
        text += state == 2 ? QObject::tr("Connected\n") : (state == 1 ? QObject::tr("Attempting to connect\n") : QObject::tr("Disconnected\n"));
        text += QObject::tr("Bytes received: %1").arg(status->bytesReceived);
        part.text = text;
        part.colour = colour;
        part.text2 = error;
    }
    if (h & (0x80 | 0x100 | 0x200 | 0x800)) {
        // The fresh view is used at once and then stored, so that the next INS status with RTK
        // data judges the link by the same server state.
        _UpdateRtkText(m_rtkRecord, View(*status), false);
        m_ntrip = View(*status);
    }
    _Emit();
}

}  // namespace zelk_gui_facade
