/*
 * Serves the recording interface from an ImageStreamFile by converting records on the way in and
 * out. Open loads the segment ranges and one setup per segment into memory; ReadScan then reads an
 * image, finds its segment and completes the scan header from that segment's setup. Writing a
 * setup reloads both caches and writing a scan reloads the segments, so later reads see the
 * change. The old records hold times as seconds plus microseconds and the current ones as double
 * seconds, which is why the conversions go through ToSeconds and Split.
 */
#include "RecordedSession/ZelkFileAdaptor.h"

#include "RecordedSession/PathConversion.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {
log4cpp::Category& s_zelkFileAdaptorLog = log4cpp::Category::getInstance("ZelkFileAdaptor");

double ToSeconds(std::int32_t s, std::int32_t us) { return (double(s) * 1000000.0 + double(us)) / 1000000.0; }

// Both parts are cut toward zero and so share the sign of t: 12.25 gives 12 and 250000, -1.5 gives
// -1 and -500000. The whole seconds must fit in 32 bits.
void Split(double t, std::int32_t& s, std::int32_t& us)
{
    const double whole = std::trunc(t);
    s = std::int32_t(whole);
    us = std::int32_t(std::trunc((t - whole) * 1000000.0));
}

// The type of v decides how many bytes are written, so a changed argument type changes the record.
// memcpy allows any offset, such as 180 for a double in ToScan, which is not a multiple of 8.
template <typename T>
void Put(std::uint8_t* p, std::size_t at, T v)
{
    std::memcpy(p + at, &v, sizeof(T));
}
template <typename T>
T Get(const std::uint8_t* p, std::size_t at)
{
    T v;
    std::memcpy(&v, p + at, sizeof(T));
    return v;
}
}  // namespace

ZelkFileAdaptor::ZelkFileAdaptor() : m_file(std::make_unique<ImageStreamFile>()) {}

ZelkFileAdaptor::~ZelkFileAdaptor() = default;

SegmentInfo ZelkFileAdaptor::ToSegmentInfo(const ImageSegment& s)
{
    SegmentInfo out;
    out.absoluteStartScan = s.firstImage;
    out.absoluteStopScan = s.lastImage;
    out.begin = ToSeconds(s.startSeconds, s.startMicroseconds);
    out.end = ToSeconds(s.endSeconds, s.endMicroseconds);
    return out;
}

ImageSegment ZelkFileAdaptor::ToImageSegment(const SegmentInfo& s)
{
    ImageSegment out;
    out.firstImage = s.absoluteStartScan;
    out.lastImage = s.absoluteStopScan;
    Split(s.begin, out.startSeconds, out.startMicroseconds);
    Split(s.end, out.endSeconds, out.endMicroseconds);
    return out;
}

// Both layouts agree up to byte 2075. Old bytes 2076 to 2079 are skipped, so the two 16-byte
// blocks move from 2080 to 2076 and from 2096 to 2092. The seconds and microseconds pairs at 2112
// and 2120 become the doubles at 2108 and 2116; the bytes after those stay zero.
TagInfo ZelkFileAdaptor::ToTagInfo(const std::uint8_t* old)
{
    std::vector<std::uint8_t> b(TagInfo::kSize, 0);
    std::memcpy(b.data(), old, 2076);  // ping, identifier, reserved, description
    std::memcpy(b.data() + 2076, old + 2080, 16);
    std::memcpy(b.data() + 2092, old + 2096, 16);
    Put(b.data(), 2108, ToSeconds(Get<std::int32_t>(old, 2112), Get<std::int32_t>(old, 2116)));
    Put(b.data(), 2116, ToSeconds(Get<std::int32_t>(old, 2120), Get<std::int32_t>(old, 2124)));
    return TagInfo(b.data());
}

// Reverses ToTagInfo. The four bytes at 2076 and everything from 2128 on are zero in the result,
// and fractions below a microsecond are dropped.
std::vector<std::uint8_t> ZelkFileAdaptor::ToOldTag(const TagInfo& tag)
{
    std::vector<std::uint8_t> o(kOldTagSize, 0);
    const std::uint8_t* b = tag.GetData();
    std::memcpy(o.data(), b, 2076);
    std::memcpy(o.data() + 2080, b + 2076, 16);
    std::memcpy(o.data() + 2096, b + 2092, 16);
    std::int32_t s, us;
    Split(tag.GetTime(), s, us);
    Put(o.data(), 2112, s);
    Put(o.data(), 2116, us);
    Split(tag.GetDuration(), s, us);
    Put(o.data(), 2120, s);
    Put(o.data(), 2124, us);
    return o;
}

// Fills a zeroed header by byte offset, so the offsets must follow the layout of SonarScanHeader.
// ReadScan later sets frequency, bandwidth, ping rate and pulse length from the setup; a caller
// that uses this conversion alone does not get those values.
std::unique_ptr<SonarScan> ZelkFileAdaptor::ToScan(const ImageData& image)
{
    const ImageInfo& i = image.info;
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    auto* hb = reinterpret_cast<std::uint8_t*>(&h);
    Put(hb, 0, i.header0);
    Put(hb, 4, i.header4);
    Put(hb, 8, i.beamCount);
    Put(hb, 12, i.samplesPerBeam);
    const double t = ToSeconds(i.seconds, i.microseconds);
    // The image has one time, and the header takes it in two places, at 16 and at 180.
    Put(hb, 16, t);
    Put(hb, 180, t);
    Put(hb, 24, std::uint32_t(i.bitsPerSample == 16 ? 2 : 0));
    Put(hb, 28, i.header28);
    Put(hb, 36, i.header36);
    Put(hb, 32, HalfToFloat(i.header32Half));
    // A quiet NaN copied as raw bits, so that exactly this pattern lands in the header.
    const std::uint32_t nan = 0x7FC00001u;
    std::memcpy(hb + 48, &nan, 4);
    Put(hb, 52, image.defaults[2]);
    Put(hb, 56, image.defaults[3]);
    Put(hb, 76, image.defaults[1]);
    Put(hb, 84, i.pingNumber);
    Put(hb, 168, i.header168);
    Put(hb, 172, i.header172);
    Put(hb, 176, i.header176);
    auto scan = std::make_unique<SonarScan>();
    scan->header = h;
    scan->samples = image.pixels;
    return scan;
}

// The samples are not part of the result; WriteScan hands them over separately. The width comes
// from the stored bytes: 2 per sample give 16 bits, which ToScan turns into the value 2 at offset
// 24.
ImageInfo ZelkFileAdaptor::ToImageInfo(const SonarScan& scan)
{
    const SonarScanHeader& h = scan.GetHeader();
    ImageInfo i;
    i.beamCount = std::uint32_t(h.ping.beam_count);
    i.samplesPerBeam = std::uint32_t(h.ping.sample_count);
    i.bitsPerSample = std::uint32_t(8 * scan.StoredBytesPerSample());
    Split(h.receive_time, i.seconds, i.microseconds);
    i.pingNumber = std::uint32_t(h.ping.ping_number);
    i.header0 = h.ping.sound_velocity;
    i.header4 = h.ping.sample_rate;
    i.header28 = h.ping.t0;
    i.header36 = h.ping.test_point;
    i.header168 = h.sonar_orientation[0];
    i.header172 = h.sonar_orientation[1];
    i.header176 = h.sonar_orientation[2];
    i.header32Half = FloatToHalf(h.ping.gain);
    return i;
}

void ZelkFileAdaptor::Create(const std::string&)
{
    throw std::logic_error("ZelkFileAdaptor::Create Not Supported");
}

bool ZelkFileAdaptor::Open(const std::string& path, bool readOnly)
{
    const bool result = m_file->Open(PathToWide(path), readOnly);
    // Runs whatever the result: with no file open it only empties the caches, so nothing of an
    // earlier file is left in them.
    _Refresh();
    return result;
}

void ZelkFileAdaptor::Close() { m_file->Close(); }

void ZelkFileAdaptor::_Refresh()
{
    m_setups.clear();
    m_segments.clear();
    if (!m_file->IsOpen()) return;
    m_segments = m_file->ReadSegments();
    // The keys are segment indices, the same numbers _SegmentOfImage finds in m_segments; that is
    // how ReadScan joins an image to its setup.
    for (std::uint32_t i = 0; i < m_file->GetSegmentCount(); ++i) {
        auto setup = ReadSonarSetup(i);
        if (!m_setups.emplace(i, std::move(setup)).second)
            s_zelkFileAdaptorLog.error("Sonar Setup was not added to Cache. Was it already there?");
    }
}

std::int32_t ZelkFileAdaptor::GetSegmentCount(bool secondary)
{
    return secondary ? 0 : std::int32_t(m_file->GetSegmentCount());
}

// Reads the segments from the file rather than from m_segments; with no file open the result is
// empty.
std::vector<SegmentInfo> ZelkFileAdaptor::ReadSegments(bool)
{
    std::vector<SegmentInfo> out;
    if (!m_file->IsOpen()) return out;
    for (const ImageSegment& s : m_file->ReadSegments()) out.push_back(ToSegmentInfo(s));
    return out;
}

std::list<SegmentInfo> ZelkFileAdaptor::ReadSegments()
{
    const auto v = ReadSegments(false);
    return std::list<SegmentInfo>(v.begin(), v.end());
}

void ZelkFileAdaptor::WriteSegment(unsigned index, const SegmentInfo& segment)
{
    m_file->WriteSegment(index, ToImageSegment(segment));
}

// The record starts as zeros with version 16, so any bytes the read leaves untouched hold these
// values.
std::unique_ptr<SonarSetup> ZelkFileAdaptor::ReadSonarSetup(unsigned segment, bool)
{
    auto record = std::make_unique<SonarSetupData>();
    std::memset(record.get(), 0, sizeof(SonarSetupData));
    record->version = 16;
    m_file->ReadSetupRecord(segment, reinterpret_cast<std::uint8_t*>(record.get()));
    return std::make_unique<SonarSetup>(MakeSonarSetupVersion(*record));
}

// A null setup is refused before the file is touched. The refresh is needed because ReadScan takes
// its values from m_setups, not from the file.
void ZelkFileAdaptor::WriteSonarSetup(unsigned segment, const ISonarSetup* setup)
{
    if (!setup) throw std::logic_error("Invalid parameter: config");
    m_file->WriteSetupRecord(segment, reinterpret_cast<const std::uint8_t*>(&setup->GetSetupData()));
    _Refresh();
}

TagList ZelkFileAdaptor::ReadTags()
{
    TagList out;
    for (const auto& r : m_file->ReadTags()) out.push_back(std::make_unique<TagInfo>(ToTagInfo(r.data())));
    return out;
}

// The converted record is a temporary that lives until the call returns, so the pointer is good
// only during the call.
bool ZelkFileAdaptor::AddTag(const TagInfo& tag) { return m_file->AddTag(ToOldTag(tag).data()); }

bool ZelkFileAdaptor::ModifyTag(const TagInfo& tag) { return m_file->ModifyTag(ToOldTag(tag).data()); }

// Only the 16 identifier bytes are passed on, so the tag's other fields need not match the stored
// ones.
bool ZelkFileAdaptor::DeleteTag(const TagInfo& tag) { return m_file->DeleteTag(tag.GetData() + TagInfo::kIdOffset); }

// A last image of -1 marks a segment that is still open and reaches any later image. With segments
// 0 to 99 and 100 to -1, image 99 gives 0 and image 250 gives 1. The first match wins; the size of
// the list means none was found.
std::size_t ZelkFileAdaptor::_SegmentOfImage(int index) const
{
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const ImageSegment& s = m_segments[i];
        if (s.firstImage <= index && (s.lastImage >= index || s.lastImage == -1)) return i;
    }
    return m_segments.size();
}

// Null means the index is out of range or the file gave no image. An image that belongs to no
// segment with a cached setup throws instead, because its header could not be completed.
std::unique_ptr<SonarScan> ZelkFileAdaptor::ReadScan(int index, bool)
{
    if (index < 0 || std::int64_t(index) >= GetScanCount(false)) return nullptr;
    auto image = m_file->ReadImage(std::uint32_t(index));
    if (!image) return nullptr;
    auto scan = ToScan(*image);
    auto it = m_setups.find(_SegmentOfImage(index));
    if (it == m_setups.end() || !it->second) throw std::out_of_range("invalid map<K, T> key");
    const SonarSetupData& d = it->second->GetSetupData();
    // Frequency and bandwidth are scaled by 1000, so a setup value of 400 becomes 400000; a sweep
    // time of 300 becomes a pulse length of 0.0003.
    scan->header.ping.tx_frequency = float(d.frequency) * 1000.0f;
    scan->header.ping.bandwidth = float(d.bandwidth) * 1000.0f;
    scan->header.ping.ping_rate = it->second->GetPingRate();
    scan->header.ping.pulse_length = float(d.sweep_time) * 1e-6f;  // setup: microseconds; scan header: seconds
    return scan;
}

// Failure shows only as an exception, since the result is true whenever the call returns. The
// segments are read again, while the cached setups stay as they are.
bool ZelkFileAdaptor::WriteScan(const SonarScan& scan)
{
    m_file->WriteImage(ToImageInfo(scan), scan.GetSamples().data(), scan.GetSamples().size());
    // An open segment now reaches the new image too.
    if (m_file->IsOpen()) m_segments = m_file->ReadSegments();
    return true;
}

// BuildImageMaps fills both maps in one call; the time map and the first and last times are
// dropped here, as GetScanTimeMap drops the ping map.
PingMap ZelkFileAdaptor::GetScanPingMap(unsigned from, bool)
{
    std::map<std::uint32_t, std::uint32_t> pings;
    std::map<ImageTimeKey, std::uint32_t> times;
    double first = 0, last = 0;
    m_file->BuildImageMaps(from, pings, times, first, last);
    PingMap out;
    for (const auto& [k, v] : pings) out[k] = int(v);
    return out;
}

TimeMap ZelkFileAdaptor::GetScanTimeMap(unsigned from, bool)
{
    std::map<std::uint32_t, std::uint32_t> pings;
    std::map<ImageTimeKey, std::uint32_t> times;
    double first = 0, last = 0;
    m_file->BuildImageMaps(from, pings, times, first, last);
    TimeMap out;
    // Keys that give the same double collapse into one entry and the later one wins: (1, 1000000)
    // and (2, 0) both become 2.0.
    for (const auto& [k, v] : times) out[ToSeconds(k.first, k.second)] = int(v);
    return out;
}

// Throws rather than returning a value for absent data, so callers must be ready for an exception
// from both sound velocity calls.
void ZelkFileAdaptor::WriteSoundVelocityProfile(const ZqmFile::SoundVelocityProfile&)
{
    throw std::runtime_error(std::string("ZelkFileAdaptor::WriteSoundVelocityProfile") + " Not Supported");
}

std::unique_ptr<ZqmFile::SoundVelocityProfile> ZelkFileAdaptor::ReadSoundVelocityProfile()
{
    throw std::runtime_error(std::string("ZelkFileAdaptor::ReadSoundVelocityProfile") + " Not Supported");
}

void ZelkFileAdaptor::WriteSystemComponentsInfo(const SystemComponentsInfo&)
{
    throw std::runtime_error(std::string("ZelkFileAdaptor::WriteSystemComponentsInfo") + " Not Supported");
}
