#include "Export/S7kBundle.h"

#include "Export/S7kBathyRecords.h"
#include "Export/S7kCalibrator.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kRecordCommon.h"
#include "Export/S7kSampleRecords.h"
#include "Export/S7kSettingsRecords.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <chrono>
#include <stdexcept>

using namespace S7kDataDefinitions;

namespace {

constexpr float kDegToRad = 0.017453292f;

double SystemNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

const SnippetScan& ScanOf(const SnippetScanBS& bs)
{
    if (!bs.GetScan())
        throw std::invalid_argument("Snippet backscatter without its snippet scan");
    return *bs.GetScan();
}

}  // namespace

S7kPingRecords::S7kPingRecords() = default;
S7kPingRecords::~S7kPingRecords() = default;
S7kPingRecords::S7kPingRecords(S7kPingRecords&& other) noexcept = default;
S7kPingRecords& S7kPingRecords::operator=(S7kPingRecords&& other) noexcept = default;

std::vector<const DataRecordFrame*> S7kPingRecords::FileRecords() const
{
    std::vector<const DataRecordFrame*> out;
    const DataRecordFrame* order[] = {r7000.get(), r7004.get(), r7028.get(), r7058.get(), r7007.get(),
                                      r7018.get(), r7042.get(), r7027.get(), r7610.get(), r1017.get()};
    for (const DataRecordFrame* r : order)
        if (r)
            out.push_back(r);
    return out;
}

bool S7kPingRecords::IsEmpty() const { return FileRecords().empty() && !r7006 && !r7503; }

S7kBundle::S7kBundle(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SystemNow)) {}

S7kBundle::~S7kBundle() = default;

int32_t S7kBundle::PingKey(int32_t pingNumber, uint8_t flags) { return int32_t(PingNumberRule(pingNumber, flags)); }

S7kPingRecords& S7kBundle::Entry(int32_t key)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end()) {
        it = m_pending.emplace(key, S7kPingRecords()).first;
        it->second.creation_time = m_clock();
    }
    return it->second;
}

S7kPingRecords* S7kBundle::Find(int32_t key)
{
    auto it = m_pending.find(key);
    return it == m_pending.end() ? nullptr : &it->second;
}

// Files a record made by make() into the slot unless the slot is taken; the record is built
// before the entry is touched, so a throwing constructor leaves the bundle as it was.
template <typename T, typename Make>
static void FileOnce(S7kBundle* self, std::unique_ptr<T> S7kPingRecords::*slot, S7kPingRecords& (S7kBundle::*entry)(int32_t),
                     int32_t key, Make make)
{
    std::unique_ptr<T> r = make();
    S7kPingRecords& p = (self->*entry)(key);
    if (!(p.*slot))
        p.*slot = std::move(r);
}

void S7kBundle::AddBathymetry(const std::shared_ptr<const BathyPoints>& bathy, const S7kDeviceInfo& device)
{
    if (!bathy)
        return;
    const int32_t key = PingKey(bathy->header.ping_number, bathy->header.flags);
    auto r7006 = std::make_unique<BathymetricData>(*bathy, device);
    auto r7027 = std::make_unique<RAW_DetectionData>(*bathy, device);
    S7kPingRecords& p = Entry(key);
    if (!p.bathy)
        p.bathy = bathy;
    if (!p.r7006)
        p.r7006 = std::move(r7006);
    if (!p.r7027)
        p.r7027 = std::move(r7027);
}

void S7kBundle::AddBeamGeometry(const BathyPoints& b, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7004, &S7kBundle::Entry, PingKey(b.header.ping_number, b.header.flags),
             [&] { return std::make_unique<BeamGeometry>(b, device); });
}

void S7kBundle::AddBeamGeometry(const SnippetScan& s, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7004, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<BeamGeometry>(s, device); });
}

void S7kBundle::AddBeamGeometry(const SonarScan& s, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7004, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<BeamGeometry>(s, device); });
}

void S7kBundle::AddWaterColumn(const SonarScan& s, const S7kDeviceInfo& device, double startDepth, double stopDepth)
{
    const int32_t key = PingKey(s.header.ping.ping_number, s.header.ping.flags);
    const S7kPingRecords* p = Find(key);
    const BathyPoints* bathy = p ? p->bathy.get() : nullptr;
    const float rate = bathy ? bathy->header.sample_rate : device.sample_rate;
    std::unique_ptr<CompressedWatercolumnData> r;
    if (m_settings.limit_7042)
        r = std::make_unique<CompressedWatercolumnData>(s, device, m_scratch, rate, bathy, startDepth, stopDepth);
    else
        r = std::make_unique<CompressedWatercolumnData>(s, device, m_scratch, rate, nullptr, -1.0, -1.0);
    S7kPingRecords& e = Entry(key);
    if (!e.r7042)
        e.r7042 = std::move(r);
}

void S7kBundle::AddPanTilt(const SonarScan& s, const S7kDeviceInfo& device)
{
    if (s.header.compensation_off != 0)
        return;
    FileOnce(this, &S7kPingRecords::r1017, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<PanTilt>(s, device); });
}

void S7kBundle::AddSideScan(const SideScan& s, const S7kDeviceInfo& device, uint32_t nadirDepth)
{
    FileOnce(this, &S7kPingRecords::r7007, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<SideScanData>(s, device, nadirDepth); });
}

void S7kBundle::AddSnippets(const SnippetScan& s, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7028, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<SnippetData>(s, device); });
}

const S7kCalibrator* S7kBundle::BackscatterTable(uint8_t flags) const
{
    const bool multi = (flags >> 6) & 1;
    const int band = (flags >> 4) & 3;
    return m_calibrators[!multi ? 0 : (band != 0 ? 2 : 1)].get();
}

void S7kBundle::AddBackscatter(const SnippetScanBS& bs, const S7kDeviceInfo& device)
{
    const SnippetScan& s = ScanOf(bs);
    const S7kCalibrator* table = BackscatterTable(s.header.ping.flags);
    if (!table || !table->IsLoaded())
        return;
    FileOnce(this, &S7kPingRecords::r7058, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<SnippetBackscatteringStrength>(bs, *table, device); });
}

void S7kBundle::AddSoundVelocity(const BathyPoints& b, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7610, &S7kBundle::Entry, PingKey(b.header.ping_number, b.header.flags),
             [&] { return std::make_unique<SoundVelocity>(b, device); });
}

void S7kBundle::AddSoundVelocity(const SonarScan& s, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7610, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<SoundVelocity>(s, device); });
}

void S7kBundle::AddBeamformed(const SonarScan& s, const S7kDeviceInfo& device)
{
    FileOnce(this, &S7kPingRecords::r7018, &S7kBundle::Entry, PingKey(s.header.ping.ping_number, s.header.ping.flags),
             [&] { return std::make_unique<BeamformedData>(s, device); });
}

// Whether a settings record from this source may be made; present: the slot holds one.
bool S7kBundle::MayReplaceSettings(Source source, uint8_t flags, const S7kPingRecords* p, bool present) const
{
    switch (source) {
    case Source::Bathy: {
        const bool otherBand = ((flags >> 4) & 3) != 0;
        const bool samplesWanted = m_settings.values[1] != 0 || m_settings.values[2] != 0 || m_settings.values[3] != 0;
        return !present && !(otherBand && samplesWanted);
    }
    case Source::SideScan:
        return true;
    case Source::Snippet:
        return !p || (!p->r7042 && !p->r7007);
    case Source::SnippetBS:
        return !p || (!p->r7042 && !p->r7007 && !p->r7028);
    case Source::Scan:
        return !p || !p->r7007;
    }
    return false;
}

void S7kBundle::CorrectFromBathy(S7kPingRecords& p) const
{
    if (!p.bathy)
        return;
    if (p.r7000) {
        p.r7000->SetSampleRate(p.bathy->header.sample_rate);
        p.r7000->SetProjectorSteeringVertical(p.bathy->header.tx_steering_angle * kDegToRad);
    }
    if (p.r7503)
        p.r7503->SetSampleRate(p.bathy->header.sample_rate);
}

template <typename Packet>
void S7kBundle::AddSettings(const Packet& packet, int32_t key, uint8_t flags, Source source,
                            const SettingsTemplate& tmpl)
{
    S7kPingRecords* p = Find(key);
    if (tmpl && MayReplaceSettings(source, flags, p, p && p->r7000)) {
        auto r = std::make_unique<SonarSettings>(packet, *tmpl);
        p = &Entry(key);
        p->r7000 = std::move(r);
    }
    if (p)
        CorrectFromBathy(*p);
}

template <typename Packet>
void S7kBundle::AddRemote(const Packet& packet, int32_t key, uint8_t flags, Source source, const RemoteTemplate& tmpl)
{
    S7kPingRecords* p = Find(key);
    if (tmpl && MayReplaceSettings(source, flags, p, p && p->r7503)) {
        auto r = std::make_unique<RemoteControlSonarSettings>(packet, *tmpl);
        p = &Entry(key);
        p->r7503 = std::move(r);
    }
    if (p)
        CorrectFromBathy(*p);
}

void S7kBundle::AddSonarSettings(const BathyPoints& b, const SettingsTemplate& t)
{
    AddSettings(b, PingKey(b.header.ping_number, b.header.flags), b.header.flags, Source::Bathy, t);
}
void S7kBundle::AddSonarSettings(const SideScan& s, const SettingsTemplate& t)
{
    AddSettings(s, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::SideScan, t);
}
void S7kBundle::AddSonarSettings(const SnippetScan& s, const SettingsTemplate& t)
{
    AddSettings(s, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::Snippet, t);
}
void S7kBundle::AddSonarSettings(const SnippetScanBS& bs, const SettingsTemplate& t)
{
    const SnippetScan& s = ScanOf(bs);
    AddSettings(bs, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::SnippetBS, t);
}
void S7kBundle::AddSonarSettings(const SonarScan& s, const SettingsTemplate& t)
{
    AddSettings(s, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::Scan, t);
}

void S7kBundle::AddRemoteControlSettings(const BathyPoints& b, const RemoteTemplate& t)
{
    AddRemote(b, PingKey(b.header.ping_number, b.header.flags), b.header.flags, Source::Bathy, t);
}
void S7kBundle::AddRemoteControlSettings(const SideScan& s, const RemoteTemplate& t)
{
    AddRemote(s, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::SideScan, t);
}
void S7kBundle::AddRemoteControlSettings(const SnippetScan& s, const RemoteTemplate& t)
{
    AddRemote(s, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::Snippet, t);
}
void S7kBundle::AddRemoteControlSettings(const SnippetScanBS& bs, const RemoteTemplate& t)
{
    const SnippetScan& s = ScanOf(bs);
    AddRemote(bs, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::SnippetBS, t);
}
void S7kBundle::AddRemoteControlSettings(const SonarScan& s, const RemoteTemplate& t)
{
    AddRemote(s, PingKey(s.header.ping.ping_number, s.header.ping.flags), s.header.ping.flags, Source::Scan, t);
}

bool S7kBundle::IsComplete(const S7kPingRecords& p) const
{
    const int32_t* counts = m_settings.values;
    if (uint32_t(counts[0]) > 0 && !p.r7006)
        return false;
    if (uint32_t(counts[1]) > 0 && !p.r7042)
        return false;
    if (uint32_t(counts[3]) > 0) {
        if (!p.r7028)
            return false;
        if (m_calibrators[0] && m_calibrators[0]->IsLoaded() && !p.r7058)
            return false;
    }
    if (uint32_t(counts[2]) > 0 && !p.r7007)
        return false;
    return true;
}

bool S7kBundle::HasCompletePing() const
{
    if (m_pending.empty())
        return false;
    if (m_pending.size() > kMaxPending)
        return true;
    if (FirstAged() != m_pending.end())
        return true;
    for (const auto& kv : m_pending)
        if (IsComplete(kv.second))
            return true;
    return false;
}

// The lowest key among the entries older than kMaxAge (any key: a ping set that never completes
// behind newer complete ones, or left behind when ping numbers start again lower).
std::map<int32_t, S7kPingRecords>::const_iterator S7kBundle::FirstAged() const
{
    const double now = m_clock();
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (now - it->second.creation_time > kMaxAge)
            return it;
    return m_pending.end();
}

void S7kBundle::TakeFront(S7kPingRecords& out)
{
    if (m_pending.empty())
        throw std::logic_error("S7kBundle::TakeFront on an empty bundle");
    const auto aged = FirstAged();
    auto it = aged != m_pending.end() ? m_pending.find(aged->first) : m_pending.begin();
    out = std::move(it->second);
    m_pending.erase(it);
}

bool S7kBundle::TryTakeFront(S7kPingRecords& out)
{
    if (m_pending.empty())
        return false;
    TakeFront(out);
    return true;
}

std::vector<int32_t> S7kBundle::PendingKeys() const
{
    std::vector<int32_t> keys;
    for (const auto& kv : m_pending)
        keys.push_back(kv.first);
    return keys;
}

void S7kBundle::SetCalibrators(Calibrator single, Calibrator band0, Calibrator otherBands)
{
    m_calibrators[0] = std::move(single);
    m_calibrators[1] = std::move(band0);
    m_calibrators[2] = std::move(otherBands);
}
