/*
 * Builds the 7000 and 7503 settings records in two stages, plus the small configuration,
 * installation, file header and remote-control reply records. A template is made from the sonar
 * setup and device, holding a byte image of the type header and the beam widths and nominal
 * frequency drawn from the identification text. For a ping, FromPing copies such a template,
 * stamps the ping's time and lets ApplyPing overwrite the per-ping bytes. PingSettingsSource
 * reduces the bathymetry and scan classes to one set of values, and a SettingsLayout lets both
 * record types share the writing code.
 */
#include "Export/S7kSettingsRecords.h"

#include "Export/S7kRecordCommon.h"
#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "protocol/SonarModels.h"
#include "services/FilePath.h"
#include "services/SonarModelCatalogue.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace S7kDataDefinitions {

namespace {

log4cpp::Category& s_s7kSettingsRecordsLog = log4cpp::Category::getInstance("SonarSettings");

// Pi / 180. The widths and sectors looked up from the identification text are in degrees, while
// the records and the m_...BeamWidth members hold radians.
constexpr float kSettingsDegToRad = 0.017453292f;

// Offsets of the per-ping fields in the 7000 and 7503 type headers (-1: not present).
struct SettingsLayout {
    // Byte offsets from the start of the type header, which begins with the 8-byte serial number
    // in both records, so ping sits at 8. The order here must match the two positional
    // initialisers below.
    int ping, frequency, sample_rate, bandwidth, pulse, period, range, power, gain, proj_bw_v, proj_bw_h, rx_bw, sv;
};
constexpr SettingsLayout k7000{8, 14, 18, 22, 26, 50, 54, 58, 62, 82, 86, 122, 146};
// From frequency up to proj_bw_h the fields lie 2 bytes earlier than in 7000 (12 against 14), but
// sv lies 6 bytes earlier. No constant shift therefore turns one layout into the other.
constexpr SettingsLayout k7503{8, 12, 16, 20, 24, 48, 52, 56, 60, 80, 84, -1, 140};

// Writes in host byte order. T is spelled out at the calls because it fixes the number of bytes
// stored: a double passed without <float> would overwrite the neighbouring field.
template <typename T>
void SettingsPutAt(std::vector<uint8_t>& b, int offset, T v)
{
    // memcpy is needed because offsets such as 14 are not aligned for a float. A negative offset
    // skips the write, but the upper end is not checked, so the vector must have its full size
    // beforehand.
    if (offset >= 0) std::memcpy(b.data() + offset, &v, sizeof(T));
}
// Unlike SettingsPutAt this has no test for -1, so pass only offsets that the layout in use really
// has. Its one use reads range, which both layouts contain.
template <typename T>
T GetAt(const std::vector<uint8_t>& b, int offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
}

// Starting bytes of a 7000 type header. FillTemplate replaces the values at 58 (power) and 86
// (proj_bw_h). Those at 82 and 122 last until ApplyPing meets a ping with a usable frequency, and
// the values outside the layout reach every record built from the template.
std::vector<uint8_t> Default7000()
{
    std::vector<uint8_t> h(SonarSettings::kTypeHeaderSize, 0);
    SettingsPutAt<uint32_t>(h, 30, 1);
    SettingsPutAt<float>(h, 46, 50.0f);
    SettingsPutAt<float>(h, 58, 227.0f);
    SettingsPutAt<uint32_t>(h, 66, 0x0010A800);
    SettingsPutAt<uint32_t>(h, 70, 1);
    SettingsPutAt<float>(h, 82, 0.0332f);
    SettingsPutAt<float>(h, 86, 2.0944f);
    SettingsPutAt<float>(h, 90, 10000000.0f);
    SettingsPutAt<float>(h, 122, 0.0157f);
    SettingsPutAt<float>(h, 130, 5.0f);
    SettingsPutAt<float>(h, 138, 5.0f);
    return h;
}

// Counterpart of Default7000 at the 7503 offsets. There is no receive beam width here, and the
// horizontal width at 84, like the power at 56, is replaced by FillTemplate.
std::vector<uint8_t> Default7503()
{
    std::vector<uint8_t> h(RemoteControlSonarSettings::kTypeHeaderSize, 0);
    SettingsPutAt<uint32_t>(h, 28, 1);
    SettingsPutAt<float>(h, 44, 50.0f);
    SettingsPutAt<float>(h, 56, 227.0f);
    SettingsPutAt<uint32_t>(h, 64, 0x0010A800);
    SettingsPutAt<uint32_t>(h, 68, 1);
    SettingsPutAt<float>(h, 80, 0.0332f);
    SettingsPutAt<float>(h, 84, 2.7925f);
    SettingsPutAt<float>(h, 88, 10000000.0f);
    SettingsPutAt<float>(h, 124, 5.0f);
    SettingsPutAt<float>(h, 132, 5.0f);
    return h;
}

std::string IdentificationText(const ISonarSetup& setup)
{
    const SonarSetupData& d = setup.GetSetupData();
    // strnlen bounds the read to the array, so an id that fills sonar_id without a terminating
    // zero is still read correctly.
    return std::string(d.sonar_id, strnlen(d.sonar_id, sizeof d.sonar_id));
}

// Template fields common to 7000 and 7503.
void FillTemplate(std::vector<uint8_t>& h, const SettingsLayout& l, const ISonarSetup& setup, const S7kDeviceInfo& device,
                  const QString& text)
{
    // The serial number is at offset 0 in both records, which is why the layout has no entry for
    // it.
    SettingsPutAt<uint64_t>(h, 0, device.serial_number);
    SettingsPutAt<float>(h, l.sample_rate, device.sample_rate);
    // A negative stop range stored here acts as a marker: ApplyPing then puts in the ping's own
    // maximum range for bathymetry records.
    SettingsPutAt<float>(h, l.range, float(setup.GetStopRange()));
    SettingsPutAt<float>(h, l.power, TransmitPowerToDecibel(setup.GetSetupData().pulse_amplitude));
    SettingsPutAt<float>(h, l.proj_bw_h, float(GetMaxSectorByOption(text)) * kSettingsDegToRad);
}

}  // namespace

// Values of one ping, independent of the class it came from. The bathymetry constructor leaves
// has_gain and is_scan false, so gain, range and power are treated differently in ApplyPing.
struct PingSettingsSource {
    double time = 0.0;
    uint32_t ping = 0;
    float frequency = 0.0f, bandwidth = 0.0f, pulse = 0.0f, ping_rate = 0.0f, sound_velocity = 0.0f;
    bool has_gain = false;
    float gain = 1.0f;
    bool is_scan = false;
    int power = 0;
    double max_range = 0.0;

    explicit PingSettingsSource(const BathyPoints& p)
    {
        const BathyHeader& h = p.GetHeader();
        time = h.ping_time;
        ping = PingNumberRule(h.ping_number, h.flags);
        frequency = h.tx_frequency;
        bandwidth = h.bandwidth;
        pulse = h.pulse_length;
        ping_rate = h.ping_rate;
        sound_velocity = h.sound_velocity;  // copied as it is
        max_range = p.GetMaxRange();
    }
    // Not explicit, so that the scan constructors further down can pass a braced pair of ping
    // header and range straight to FromPing.
    PingSettingsSource(const PingHeader& h, double maxRange)
    {
        time = h.ping_time;
        ping = PingNumberRule(h.ping_number, h.flags);
        frequency = h.tx_frequency;
        bandwidth = h.bandwidth;
        pulse = h.pulse_length;
        ping_rate = h.ping_rate;
        // Scan pings go through the 1500 fallback, while bathymetry pings carry their header value
        // unaltered.
        sound_velocity = SoundVelocityOr1500(h.sound_velocity);
        has_gain = true;
        gain = h.gain;
        is_scan = true;
        power = h.tx_power_level;
        max_range = maxRange;
    }
};

namespace {

// Snippet backscatter has its ping header and range in the snippet scan it refers to. A missing
// scan throws before anything is dereferenced. The result is a reference, so the scan must outlive
// its use.
const SnippetScan& ScanOf(const SnippetScanBS& bs)
{
    if (!bs.GetScan())
        throw std::invalid_argument("Snippet backscatter record without its snippet scan");
    return *bs.GetScan();
}

// Per-ping fields of a settings copy; the type header already holds the template's bytes.
void ApplyPing(std::vector<uint8_t>& h, const SettingsLayout& l, const PingSettingsSource& s, float nominalFrequency,
               float verticalBeamWidth, float receiveBeamWidth)
{
    SettingsPutAt<uint32_t>(h, l.ping, s.ping);
    SettingsPutAt<float>(h, l.frequency, s.frequency);
    SettingsPutAt<float>(h, l.bandwidth, s.bandwidth);
    SettingsPutAt<float>(h, l.pulse, s.pulse);
    // The record stores a period, not a rate: 20 pings per second gives 0.05 s. The sign of the
    // rate is ignored, and a rate of zero or NaN fails the test and leaves the template's period.
    if (std::fabs(s.ping_rate) > 0.0f)
        SettingsPutAt<float>(h, l.period, 1.0f / std::fabs(s.ping_rate));
    // Linear gain becomes decibels: a factor of 10 is stored as 20 dB and a factor of 1 as 0 dB.
    if (s.has_gain)
        SettingsPutAt<float>(h, l.gain, float(20.0 * std::log10(double(s.gain))));
    // Beam width grows as frequency falls. With a nominal 400000 Hz, a ping at 200000 Hz gets
    // twice the nominal vertical width. The test keeps zero, negative, infinite and NaN
    // frequencies out of the divisions.
    if (std::isfinite(s.frequency) && s.frequency > 0.0f) {
        SettingsPutAt<float>(h, l.proj_bw_v, nominalFrequency * verticalBeamWidth / s.frequency);
        // The receive width is referred to a fixed 400000 Hz and not to nominalFrequency: 0.5
        // degrees becomes 1.0 degree (in radians) at 200000 Hz.
        if (l.rx_bw >= 0)
            SettingsPutAt<float>(h, l.rx_bw, receiveBeamWidth * 400000.0f / s.frequency);
    } else {
        s_s7kSettingsRecordsLog.warn("Ping %u has no usable frequency (%g Hz): beam widths kept from the settings template", s.ping,
                    double(s.frequency));
    }
    SettingsPutAt<float>(h, l.sv, s.sound_velocity);
    // Scans replace range and power with their own values. Bathymetry keeps the template's power,
    // and its range too unless that is negative.
    if (s.is_scan) {
        SettingsPutAt<float>(h, l.range, float(s.max_range));
        SettingsPutAt<float>(h, l.power, TransmitPowerToDecibel(s.power));
    } else if (GetAt<float>(h, l.range) < 0.0f) {
        SettingsPutAt<float>(h, l.range, float(s.max_range));
    }
}

// Accepts plain ASCII digits only, so std::stoi on the same text can neither throw nor overflow.
bool IsFiveDigitNumber(const std::string& s)
{
    return s.size() == 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

float ReceiveBeamWidthByPartNumber(const std::string& text)
{
    // The model digits follow an optional leading '#' (a '#' before the serial number is no prefix).
    const size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    // Result in degrees; the 7000 constructor converts it. Text too short to hold the three
    // compared characters gets the default width.
    if (text.size() < start + 3)
        return 0.5f;
    return text.compare(start, 3, sonar_models::kMakerPrefix) == 0 ? 0.9f : 0.5f;
}

// Tries the option character after the second dash first, then the model number before the first
// dash, and falls back to 400000 Hz.
float NominalFrequencyByPartNumber(const std::string& text)
{
    const size_t first = text.find('-');
    if (first != std::string::npos) {
        const size_t second = text.find('-', first + 1);
        // More than 6 characters must follow the second dash, which makes index second + 7 valid.
        // In "12345-1-ABCDEF2" the second dash is at 7 and the character at 14 is '2', giving
        // 200000 Hz.
        if (second != std::string::npos && text.size() - (second + 1) > 6) {
            switch (text[second + 7]) {
            case '1': return 100000.0f;
            case '2': return 200000.0f;
            case '7': return 700000.0f;
            // An unlisted character also ends the search here, so the model lists are consulted
            // only when the text has no second dash or too little after it.
            default: return 400000.0f;
            }
        }
    }
    // Requiring first >= 5 keeps first - 5 from wrapping around. The five characters directly
    // before the dash are taken, so "#12345-" yields 12345 with the '#' left out.
    if (first != std::string::npos && first >= 5) {
        const std::string model = text.substr(first - 5, 5);
        if (IsFiveDigitNumber(model)) {
            const int part = std::stoi(model);
            // The second list is asked first, so a number found in both lists gives 200000 Hz.
            if (sonar_models::InSecondList(part)) return 200000.0f;
            if (sonar_models::InFirstList(part)) return 100000.0f;
        }
    }
    return 400000.0f;
}

// ---- 7000

SonarSettings::SonarSettings(const ISonarSetup& setup, const S7kDeviceInfo& device)
{
    // The template carries the current time; FromPing replaces it in the records made for pings.
    SetFrameFields(NowS7kTime(), kRecordType, device.device_id, device.system_enumerator);
    const std::string id = IdentificationText(setup);
    const QString text = QString::fromStdString(id);
    std::vector<uint8_t> h = Default7000();
    FillTemplate(h, k7000, setup, device, text);
    m_nominalFrequency = NominalFrequencyByPartNumber(id);
    m_receiveBeamWidth = ReceiveBeamWidthByPartNumber(id) * kSettingsDegToRad;
    m_verticalBeamWidth = GetBeamWidthByOption(text) * kSettingsDegToRad;
    SetTypeHeader(std::move(h));
    UpdateSize();
}

// The template is only read, so one can serve any number of pings. The widths and nominal
// frequency are copied unscaled, and ApplyPing calculates from them and not from header bytes, so
// scaling does not build up when a ping's record is itself used as a template.
void SonarSettings::FromPing(const PingSettingsSource& src, const SonarSettings& t)
{
    m_receiveBeamWidth = t.m_receiveBeamWidth;
    m_verticalBeamWidth = t.m_verticalBeamWidth;
    m_nominalFrequency = t.m_nominalFrequency;
    m_frame = t.m_frame;
    // Must follow the frame copy, which brings the template's time with it.
    m_frame.time = ToS7kTime(src.time);
    std::vector<uint8_t> h = t.m_typeHeader;
    // Brings the copied header to the full fixed length before ApplyPing writes at its offsets,
    // which are not bounds-checked.
    h.resize(kTypeHeaderSize, 0);
    ApplyPing(h, k7000, src, m_nominalFrequency, m_verticalBeamWidth, m_receiveBeamWidth);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

SonarSettings::SonarSettings(const BathyPoints& p, const SonarSettings& t) { FromPing(PingSettingsSource(p), t); }
SonarSettings::SonarSettings(const SideScan& p, const SonarSettings& t) { FromPing({p.GetHeader().ping, p.MaxRange()}, t); }
SonarSettings::SonarSettings(const SnippetScan& p, const SonarSettings& t) { FromPing({p.GetHeader().ping, p.MaxRange()}, t); }
SonarSettings::SonarSettings(const SnippetScanBS& p, const SonarSettings& t)
{
    const SnippetScan& s = ScanOf(p);
    FromPing({s.GetHeader().ping, s.MaxRange()}, t);
}
SonarSettings::SonarSettings(const SonarScan& p, const SonarSettings& t) { FromPing({p.GetHeader().ping, p.MaxRange()}, t); }

// ---- 7503

RemoteControlSonarSettings::RemoteControlSonarSettings(const ISonarSetup& setup, const S7kDeviceInfo& device)
{
    SetFrameFields(NowS7kTime(), kRecordType, device.device_id, device.system_enumerator);
    const std::string id = IdentificationText(setup);
    const QString text = QString::fromStdString(id);
    std::vector<uint8_t> h = Default7503();
    FillTemplate(h, k7503, setup, device, text);
    m_nominalFrequency = NominalFrequencyByPartNumber(id);
    m_verticalBeamWidth = GetBeamWidthByOption(text) * kSettingsDegToRad;
    SetTypeHeader(std::move(h));
    UpdateSize();
}

void RemoteControlSonarSettings::FromPing(const PingSettingsSource& src, const RemoteControlSonarSettings& t)
{
    m_verticalBeamWidth = t.m_verticalBeamWidth;
    m_nominalFrequency = t.m_nominalFrequency;
    m_frame = t.m_frame;
    m_frame.time = ToS7kTime(src.time);
    std::vector<uint8_t> h = t.m_typeHeader;
    h.resize(kTypeHeaderSize, 0);
    // 7503 has no receive width field (rx_bw is -1), so the 0.0f is not written.
    ApplyPing(h, k7503, src, m_nominalFrequency, m_verticalBeamWidth, 0.0f);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

// Independent duplicate that keeps the frame's time, unlike FromPing, which stamps a ping's time.
std::shared_ptr<RemoteControlSonarSettings> RemoteControlSonarSettings::Copy() const
{
    std::shared_ptr<RemoteControlSonarSettings> r(new RemoteControlSonarSettings(CopyTag{}));
    r->m_verticalBeamWidth = m_verticalBeamWidth;
    r->m_nominalFrequency = m_nominalFrequency;
    r->m_frame = m_frame;
    r->SetTypeHeader(m_typeHeader);
    r->UpdateSize();
    return r;
}

RemoteControlSonarSettings::RemoteControlSonarSettings(const BathyPoints& p, const RemoteControlSonarSettings& t)
{
    FromPing(PingSettingsSource(p), t);
}
RemoteControlSonarSettings::RemoteControlSonarSettings(const SideScan& p, const RemoteControlSonarSettings& t)
{
    FromPing({p.GetHeader().ping, p.MaxRange()}, t);
}
RemoteControlSonarSettings::RemoteControlSonarSettings(const SnippetScan& p, const RemoteControlSonarSettings& t)
{
    FromPing({p.GetHeader().ping, p.MaxRange()}, t);
}
RemoteControlSonarSettings::RemoteControlSonarSettings(const SnippetScanBS& p, const RemoteControlSonarSettings& t)
{
    const SnippetScan& s = ScanOf(p);
    FromPing({s.GetHeader().ping, s.MaxRange()}, t);
}
RemoteControlSonarSettings::RemoteControlSonarSettings(const SonarScan& p, const RemoteControlSonarSettings& t)
{
    FromPing({p.GetHeader().ping, p.MaxRange()}, t);
}

// ---- 7001, 7030, 7200, 7501, 7502

namespace {

// Record data held as a single block. Parts points into m_bytes, so what it returns is valid only
// while this object lives and the vector stays unchanged.
class SettingsByteVectorData : public PartsRecordData {
public:
    explicit SettingsByteVectorData(std::vector<uint8_t> b) : m_bytes(std::move(b)) {}

protected:
    std::vector<Part> Parts() const override { return {{m_bytes.data(), m_bytes.size()}}; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

class ConfigurationData : public SettingsByteVectorData {
public:
    ConfigurationData() : SettingsByteVectorData(Build()) {}

private:
    // Static because it runs to supply the base class constructor's argument, before the object
    // exists. The result is an 80-byte header followed by the XML text.
    static std::vector<uint8_t> Build()
    {
        QByteArray text;
        QFile f(GetConfigFolder() + QStringLiteral("Configuration.xml"));
        // If the file can't be opened the text stays empty, and the data is just the 80 zero bytes
        // with a length of 0.
        if (f.open(QIODevice::ReadOnly)) {
            text = f.readAll();
            // Reducing to "\n" first keeps existing "\r\n" pairs from turning into "\r\r\n":
            // "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
            text.replace("\r\n", "\n");
            text.replace("\n", "\r\n");
        }
        const uint64_t L = uint64_t(text.size());
        // Done before the allocation and before the length is narrowed to 32 bits. The 12 is the
        // size of the type header that Configuration sets.
        CheckedRecordDataSize(80 + L, 12);
        std::vector<uint8_t> b(80 + L, 0);
        const uint32_t len = uint32_t(L);
        std::memcpy(b.data() + 76, &len, 4);
        if (L) std::memcpy(b.data() + 80, text.constData(), L);
        return b;
    }
};

class FileHeaderData : public SettingsByteVectorData {
public:
    static constexpr uint32_t kEntries[] = {1003, 1012, 1013, 1015, 1016, 7000, 7200, 7018, 7004, 7007, 7027, 7610};
    FileHeaderData() : SettingsByteVectorData(Build()) {}

private:
    // Each entry takes 6 bytes: the 32-bit record type, then two bytes left at zero. The order
    // follows kEntries.
    static std::vector<uint8_t> Build()
    {
        std::vector<uint8_t> b(6 * std::size(kEntries), 0);
        for (size_t i = 0; i < std::size(kEntries); ++i)
            std::memcpy(b.data() + 6 * i, &kEntries[i], 4);
        return b;
    }
};

Configuration::Configuration(const S7kDeviceInfo& device)
{
    SetFrameFields(NowS7kTime(), kRecordType, device.device_id, device.system_enumerator);
    std::vector<uint8_t> h(12, 0);
    std::memcpy(h.data(), &device.serial_number, 8);
    const uint32_t one = 1;
    std::memcpy(h.data() + 8, &one, 4);
    SetTypeHeader(std::move(h));
    SetData(std::make_unique<ConfigurationData>());
    UpdateSize();
}

SonarInstallationParameters::SonarInstallationParameters(float frequency, S7kInstallationInfo info,
                                                         const S7kDeviceInfo& device)
{
    SetFrameFields(NowS7kTime(), kRecordType, device.device_id, device.system_enumerator);
    std::vector<uint8_t> h(616, 0);
    // Stores a 16-bit length and then the characters, without a terminator. Text beyond 128 bytes
    // is cut, which keeps it inside its field: the one starting at 6 ends at 134, where the next
    // length begins. Unused bytes stay zero.
    auto text = [&](int lenOffset, int textOffset, const std::string& s) {
        const uint16_t n = uint16_t(std::min<size_t>(s.size(), 128));
        SettingsPutAt<uint16_t>(h, lenOffset, n);
        std::memcpy(h.data() + textOffset, s.data(), n);
    };
    SettingsPutAt<float>(h, 0, frequency);
    text(4, 6, info.firmware);
    text(134, 136, info.software_version);
    text(394, 396, "2.43");
    const float roll = float(info.roll_offset), pitch = float(info.pitch_offset), heading = float(info.heading_offset);
    SettingsPutAt<float>(h, 536, roll);
    SettingsPutAt<float>(h, 540, pitch);
    SettingsPutAt<float>(h, 544, heading);
    // The same three angles are written a second time at 560 to 568; change both groups together.
    SettingsPutAt<float>(h, 560, roll);
    SettingsPutAt<float>(h, 564, pitch);
    SettingsPutAt<float>(h, 568, heading);
    SettingsPutAt<float>(h, 612, float(info.draft));
    SetTypeHeader(std::move(h));
    UpdateSize();
}

// The total size is passed to DeviceFrame up front, 384 + 6 * 12 = 456 for the 12 entries, so
// UpdateSize is not called as in the other records. Changing the header length or entry size means
// changing this sum too.
FileHeader::FileHeader(const S7kTime& time, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(384 + 6 * uint32_t(std::size(FileHeaderData::kEntries)), time, kRecordType, device))
{
    std::vector<uint8_t> h(316, 0);
    const GUID file = CreateRandomGuid(), session = CreateRandomGuid();
    std::memcpy(h.data(), &file, 16);
    std::memcpy(h.data() + 20, &session, 16);
    const uint32_t n = uint32_t(std::size(FileHeaderData::kEntries));
    // Length of type header plus entries, 316 + 72 = 388, followed by the entry count. Both come
    // from kEntries, so they follow when the list changes.
    SettingsPutAt<uint32_t>(h, 36, 316 + 6 * n);
    SettingsPutAt<uint32_t>(h, 40, n);
    SetTypeHeader(std::move(h));
    SetData(std::make_unique<FileHeaderData>());
}

// Echoes the request's ticket and 16-byte tracking number, which lets the requester match the
// reply to its request.
RemoteControlAcknowledge::RemoteControlAcknowledge(const RemoteControlRequest& r, const S7kDeviceInfo& device)
{
    SetFrameFields(NowS7kTime(), kRecordType, device.device_id, device.system_enumerator);
    std::vector<uint8_t> h(20, 0);
    SettingsPutAt<uint32_t>(h, 0, r.ticket);
    std::memcpy(h.data() + 4, r.tracking_number, 16);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

// Same first 20 bytes as the acknowledge record, with the error code appended at offset 20.
RemoteControlNotAcknowledge::RemoteControlNotAcknowledge(const RemoteControlRequest& r, const S7kDeviceInfo& device)
{
    SetFrameFields(NowS7kTime(), kRecordType, device.device_id, device.system_enumerator);
    std::vector<uint8_t> h(24, 0);
    SettingsPutAt<uint32_t>(h, 0, r.ticket);
    std::memcpy(h.data() + 4, r.tracking_number, 16);
    SettingsPutAt<uint32_t>(h, 20, kErrorCode);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

}  // namespace S7kDataDefinitions
