/*
 * Reads, appends and edits images, segments, setup records and tags in the named streams of one
 * container. An image's information record goes to IMAGEINFO and again, followed by its pixels, to
 * IMAGESTREAM. Opening a recording reads the compact IMAGEINFO and adds up record sizes to find
 * where each image starts, so pixels are read only on request. The calls share the stream
 * positions, so each read or write is preceded by a seek. Changes need a container opened for
 * writing; segment, setup and tag changes are flushed at once, images are not.
 */
#include "RecordedSession/ImageStreamFile.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {
log4cpp::Category& s_imageStreamFileLog = log4cpp::Category::getInstance("ImageStreamFile");

// Both parts are combined in microseconds before scaling back: 10 s and 500000 us give 10.5.
double InfoTime(const ImageInfo& i) { return (double(i.seconds) * 1000000.0 + double(i.microseconds)) / 1000000.0; }

// A negative length counts as empty; cast straight to unsigned it would become a huge size and
// defeat the bounds checks.
std::uint64_t Len(PartStream& s) { return std::uint64_t(std::max<std::int64_t>(0, s.GetLength())); }
}  // namespace

std::uint64_t ImagePixelBytes(const ImageInfo& info)
{
    // The first factor is widened so the product is formed in 64 bits, and the division comes last
    // so samples smaller than a byte still count: 256 beams x 1000 samples x 16 bits / 8 = 512000
    // bytes.
    return std::uint64_t(info.beamCount) * info.samplesPerBeam * info.bitsPerSample / 8;
}

// Rebuilds the 32-bit pattern, moving the exponent bias from 15 to 127: 0x3C00 has exponent 15,
// which becomes 127, giving 1.0.
float HalfToFloat(std::uint16_t h)
{
    const std::uint32_t sign = std::uint32_t(h >> 15) << 31;
    const int exponent = (h >> 10) & 0x1F;
    const std::uint32_t mantissa = h & 0x3FF;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // subnormal: normalise
            // Shifts until the leading one reaches the implicit bit, lowering the exponent for
            // each extra shift: 0x0001 takes ten shifts, leaves e at 9 and gets exponent 103,
            // which is 2^-24.
            int e = -1;
            std::uint32_t m = mantissa;
            do {
                ++e;
                m <<= 1;
            } while ((m & 0x400) == 0);
            bits = sign | (std::uint32_t(127 - 15 - e) << 23) | ((m & 0x3FF) << 13);
        }
    } else if (exponent == 31) {
        // Infinity keeps its zero mantissa and a NaN its payload bits.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | (std::uint32_t(exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::uint16_t FloatToHalf(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000);
    const int exponent = int((bits >> 23) & 0xFF);
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    // A NaN is reduced to one fixed mantissa bit, because shifting its payload down could leave
    // zero, which would read as infinity.
    if (exponent == 0xFF) return std::uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    // Moves the bias from 127 to 15: 70000.0 has exponent 143, so e is 31 and the result is capped
    // at 65504.
    const int e = exponent - 127 + 15;
    if (e >= 31) return std::uint16_t(sign | 0x7BFF);  // toward zero: the largest finite value
    if (e <= 0) {
        if (e < -10) return sign;
        // The implicit leading one is made explicit and shifted into subnormal place: 2^-24 has e
        // = -9, so 0x800000 >> 23 gives 1.
        const std::uint32_t m = mantissa | 0x800000;
        return std::uint16_t(sign | (m >> (14 - e)));
    }
    return std::uint16_t(sign | (e << 10) | (mantissa >> 13));
}

ImageStreamFile::ImageStreamFile() = default;

ImageStreamFile::~ImageStreamFile()
{
    // An exception leaving a destructor would end the program, so a failed close is only logged.
    try {
        Close();
    } catch (const std::exception& e) {
        s_imageStreamFileLog.errorStream() << "ImageStreamFile::~ImageStreamFile : " << e.what();
    }
}

bool ImageStreamFile::IsFormat4() const { return m_imageStream && m_imageStream->IsFormat4(); }

// A closed file counts as read-only, so code that has passed this test may use m_container.
bool ImageStreamFile::IsReadOnly() const { return !m_container || m_container->IsReadOnly(); }

void ImageStreamFile::_CheckWritable() const
{
    if (IsReadOnly()) throw std::logic_error("Recording file is opened read-only");
}

// Reads one information record and leaves the stream at the pixels that follow it, which ReadImage
// relies on. In format 4 only the first 24 bytes are taken; the other fields keep their zero
// defaults.
ImageInfo ImageStreamFile::_ReadInfoAt(PartStream& s, std::uint64_t position, bool& ok)
{
    ImageInfo info;
    s.Seek(std::int64_t(position), 0);
    const std::uint64_t used = IsFormat4() ? 24 : sizeof(ImageInfo);
    // The position is tested first so that the subtraction cannot wrap below zero.
    ok = position <= Len(s) && used <= Len(s) - position && s.ReadExact(&info, used);
    // The record still occupies 56 bytes in format 4, so the remaining 32 are skipped.
    if (IsFormat4()) s.Seek(std::int64_t(sizeof(ImageInfo) - used), 1);
    return info;
}

// Returns whole records only: 10000 bytes of 4160-byte tags yield 8320. A failed read gives an
// empty result.
std::vector<std::uint8_t> ImageStreamFile::_ReadAll(PartStream& s, std::uint64_t recordSize)
{
    const std::uint64_t whole = Len(s) / recordSize * recordSize;
    std::vector<std::uint8_t> bytes(whole);
    s.Seek(0, 0);
    if (whole > 0 && !s.ReadExact(bytes.data(), whole)) return {};
    return bytes;
}

// Returns false for a container without images or segments, but leaves it open. The streams for
// tags and segments are optional.
bool ImageStreamFile::Open(const std::wstring& path, bool readOnly)
{
    Close();
    m_container = std::make_shared<StructuredFileStream>(ZelkFileIdentifier());
    m_container->Open(path, readOnly);
    m_imageStream = m_container->GetStream("IMAGESTREAM");
    m_imageInfo = m_container->GetStream("IMAGEINFO");
    if (m_container->HasStream("TAGINFO")) m_tagInfo = m_container->GetStream("TAGINFO");
    if (m_container->HasStream("SEGMENTS")) m_segments = m_container->GetStream("SEGMENTS");

    bool ok = false;
    const ImageInfo first = _ReadInfoAt(*m_imageStream, 0, ok);
    const std::uint32_t n = GetImageCount();
    const auto segments = ReadSegments();
    if (n == 0 || segments.empty()) return false;

    const auto infos = ReadImageInfos(0, n);
    // An image starts where the previous record and its pixels end: with 512000 pixel bytes each,
    // the positions are 0, 512056, 1024112.
    m_offsets.assign(infos.size(), 0);
    for (std::size_t k = 1; k < infos.size(); ++k)
        m_offsets[k] = m_offsets[k - 1] + sizeof(ImageInfo) + ImagePixelBytes(infos[k - 1]);
    if (m_container->GetFormat() < 6) {
        // Formats 4 and 5 were written with records that do not straddle a partition boundary
        // of IMAGESTREAM in the way the sizes say; their positions are corrected here.
        const std::uint64_t R = sizeof(ImageInfo) + ImagePixelBytes(first);
        const std::uint64_t P = std::uint64_t(m_imageStream->GetPartitionSize());
        if (P > 0) {
            // The test below uses this untouched copy, so a replaced position does not influence
            // the test of later images.
            const std::vector<std::uint64_t> original = m_offsets;
            for (std::size_t k = 1; k < original.size(); ++k)
                if ((original[k] + R) % P < R) m_offsets[k] = m_offsets[k - 1];
        }
    }
    return true;
}

void ImageStreamFile::Close()
{
    // The container is moved out first, so the object already counts as closed even if closing
    // throws; a second call does nothing.
    auto container = std::move(m_container);
    m_imageStream.reset();
    m_imageInfo.reset();
    m_tagInfo.reset();
    m_segments.reset();
    if (container) container->Close();
}

std::uint32_t ImageStreamFile::GetImageCount()
{
    return m_imageInfo ? std::uint32_t(Len(*m_imageInfo) / sizeof(ImageInfo)) : 0;
}

// Without a SEGMENTS stream the answer is 1, matching the single segment that ReadSegments makes
// up.
std::uint32_t ImageStreamFile::GetSegmentCount()
{
    return m_segments ? std::uint32_t(Len(*m_segments) / sizeof(ImageSegment)) : 1;
}

std::vector<ImageInfo> ImageStreamFile::ReadImageInfos(std::uint32_t first, std::uint32_t count)
{
    std::vector<ImageInfo> out;
    if (!m_imageInfo) return out;
    const std::uint32_t total = GetImageCount();
    if (first >= total) return out;
    // Trims the request to what exists: of 10 images, 5 from index 8 become 2.
    count = std::min(count, total - first);
    out.resize(count);
    m_imageInfo->Seek(std::int64_t(first) * std::int64_t(sizeof(ImageInfo)), 0);
    if (!m_imageInfo->ReadExact(out.data(), std::uint64_t(count) * sizeof(ImageInfo))) return {};
    // Format 4 defines only the first 24 bytes; the rest is cleared so that callers see the same
    // zeros as from _ReadInfoAt.
    if (IsFormat4())
        for (ImageInfo& i : out) std::memset(reinterpret_cast<std::uint8_t*>(&i) + 24, 0, sizeof(ImageInfo) - 24);
    return out;
}

std::vector<ImageSegment> ImageStreamFile::ReadSegments()
{
    std::vector<ImageSegment> out;
    const std::uint32_t n = GetImageCount();
    if (m_segments) {
        const auto bytes = _ReadAll(*m_segments, sizeof(ImageSegment));
        out.resize(bytes.size() / sizeof(ImageSegment));
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
        for (ImageSegment& s : out) {
            // A segment still open gets the last image and its time as its end, in the returned
            // copy only; the file is not changed.
            if (s.lastImage < 1 && n > 0) {
                s.lastImage = std::int32_t(n - 1);
                const auto last = ReadImageInfos(n - 1, 1);
                if (!last.empty()) {
                    s.endSeconds = last[0].seconds;
                    s.endMicroseconds = last[0].microseconds;
                }
            }
        }
        return out;
    }
    // No SEGMENTS stream: one segment spans the whole file. With no images its last index is -1.
    ImageSegment s;
    s.firstImage = 0;
    s.lastImage = std::int32_t(n) - 1;
    const auto first = ReadImageInfos(0, 1);
    const auto last = n > 0 ? ReadImageInfos(n - 1, 1) : std::vector<ImageInfo>();
    if (!first.empty()) {
        s.startSeconds = first[0].seconds;
        s.startMicroseconds = first[0].microseconds;
    }
    if (!last.empty()) {
        s.endSeconds = last[0].seconds;
        s.endMicroseconds = last[0].microseconds;
    }
    out.push_back(s);
    return out;
}

bool ImageStreamFile::WriteSegment(std::uint32_t index, const ImageSegment& record)
{
    // The index may replace a segment or add one directly after the last, but not leave a gap:
    // with two segments (560 bytes) index 2 appends and index 3 throws.
    const std::uint64_t at = std::uint64_t(index) * sizeof(ImageSegment);
    if (!m_segments || at > Len(*m_segments)) throw std::logic_error("segment number is incorrect");
    _CheckWritable();
    m_segments->Seek(std::int64_t(at), 0);
    m_segments->Write(&record, 0, sizeof(record));
    m_segments->Flush();
    return true;
}

// Needs an open container and a buffer of at least kSetupRecordSize bytes; a record that is not
// completely present throws.
void ImageStreamFile::ReadSetupRecord(std::uint32_t segment, std::uint8_t* buffer)
{
    auto s = m_container->GetStream("CONFIGSTREAM");
    const std::uint64_t at = std::uint64_t(segment) * kSetupRecordSize;
    if (Len(*s) < at + kSetupRecordSize) throw std::logic_error("Invalid parameter: segment in WriteSonarConfiguration");
    s->Seek(std::int64_t(at), 0);
    if (!s->ReadExact(buffer, kSetupRecordSize))
        throw std::logic_error("Invalid parameter: segment in WriteSonarConfiguration");
}

bool ImageStreamFile::WriteSetupRecord(std::uint32_t segment, const std::uint8_t* record)
{
    _CheckWritable();
    auto s = m_container->GetStream("CONFIGSTREAM", true, 1048576);
    const std::uint64_t at = std::uint64_t(segment) * kSetupRecordSize;
    // Records lie back to back by segment number, so a write may overwrite or append but not skip
    // ahead.
    if (Len(*s) < at) throw std::logic_error("Invalid parameter: segment in WriteSonarConfiguration");
    s->Seek(std::int64_t(at), 0);
    s->Write(record, 0, std::int32_t(kSetupRecordSize));
    s->Flush();
    return true;
}

std::unique_ptr<ImageData> ImageStreamFile::ReadImage(std::uint32_t index)
{
    if (!m_imageStream) return nullptr;
    const std::uint64_t position = index < m_offsets.size() ? m_offsets[index] : 0;
    auto out = std::make_unique<ImageData>();
    bool ok = false;
    out->info = _ReadInfoAt(*m_imageStream, position, ok);
    const std::uint64_t pixels = ImagePixelBytes(out->info);
    const std::uint64_t length = Len(*m_imageStream);
    const std::uint64_t start = position + sizeof(ImageInfo);
    // Checked before the buffer is sized, so a damaged record with huge dimensions causes neither
    // a large allocation nor a read past the end.
    if (!ok || start > length || pixels > length - start) {
        s_imageStreamFileLog.errorStream() << "Image " << index << " skipped: its " << pixels << " pixel bytes lie beyond the stream's end";
        return nullptr;
    }
    out->pixels.resize(pixels);
    if (!m_imageStream->ReadExact(out->pixels.data(), pixels)) return nullptr;
    return out;
}

void ImageStreamFile::WriteImage(const ImageInfo& info, const std::uint8_t* pixels, std::uint64_t byteCount)
{
    if (byteCount != ImagePixelBytes(info)) throw std::logic_error("image size incorrect");
    // Images without a ping number or time are dropped silently, even when the file is read-only,
    // because this comes before the write check.
    if (info.pingNumber == 0 || info.seconds == 0) return;
    _CheckWritable();
    // Taken before the append, since the count grows as soon as IMAGEINFO does.
    const std::uint32_t index = GetImageCount();
    m_imageInfo->Seek(0, 2);
    m_imageInfo->Write(&info, 0, sizeof(info));
    m_imageStream->Seek(0, 2);
    const std::uint64_t position = m_imageStream->Tell();
    m_imageStream->Write(&info, 0, sizeof(info));
    m_imageStream->WriteAll(pixels, byteCount);
    // Recording the position here lets ReadImage find the new image without reopening the file.
    if (m_offsets.size() <= index) m_offsets.resize(index + 1, 0);
    m_offsets[index] = position;
}

void ImageStreamFile::BuildImageMaps(std::uint32_t from, std::map<std::uint32_t, std::uint32_t>& pingMap,
                                     std::map<ImageTimeKey, std::uint32_t>& timeMap, double& firstTime,
                                     double& lastTime)
{
    // The first and last times cover all images, whatever the value of from. If a ping number or
    // time repeats, the later image replaces the earlier one in its map.
    const auto infos = ReadImageInfos(0, GetImageCount());
    firstTime = infos.empty() ? 0.0 : InfoTime(infos.front());
    lastTime = infos.empty() ? 0.0 : InfoTime(infos.back());
    std::uint32_t k = 0;
    for (const ImageInfo& i : infos) {
        if (i.pingNumber < from) continue;
        pingMap[i.pingNumber] = from + k;
        timeMap[{i.seconds, i.microseconds}] = from + k;
        ++k;
    }
}

std::list<std::vector<std::uint8_t>> ImageStreamFile::ReadTags()
{
    std::list<std::vector<std::uint8_t>> out;
    if (!m_tagInfo || IsFormat4()) return out;
    const auto bytes = _ReadAll(*m_tagInfo, kOldTagSize);
    for (std::size_t at = 0; at + kOldTagSize <= bytes.size(); at += kOldTagSize)
        out.emplace_back(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + kOldTagSize));
    return out;
}

// Appends a record of kOldTagSize bytes. Format 4 throws, whereas a read-only or closed file gives
// false.
bool ImageStreamFile::AddTag(const std::uint8_t* record)
{
    if (IsFormat4()) throw std::runtime_error("This platform does not support inserting tags for this file format.");
    if (IsReadOnly()) return false;
    if (!m_tagInfo) m_tagInfo = m_container->GetStream("TAGINFO", true, 524288);
    m_tagInfo->Seek(0, 2);
    m_tagInfo->Write(record, 0, std::int32_t(kOldTagSize));
    m_tagInfo->Flush();
    return true;
}

bool ImageStreamFile::ModifyTag(const std::uint8_t* record)
{
    if (!m_tagInfo || IsReadOnly()) return false;
    const auto bytes = _ReadAll(*m_tagInfo, kOldTagSize);
    for (std::size_t at = 0; at + kOldTagSize <= bytes.size(); at += kOldTagSize) {
        // Bytes 8 to 23 of a record identify the tag; the first match is overwritten in place, so
        // the order of the tags is kept.
        if (std::memcmp(bytes.data() + at + 8, record + 8, 16) == 0) {
            m_tagInfo->Seek(std::int64_t(at), 0);
            m_tagInfo->Write(record, 0, std::int32_t(kOldTagSize));
            m_tagInfo->Flush();
            return true;
        }
    }
    return false;
}

// Rewrites the stream without the first matching tag. It also returns true when nothing matched or
// no tags can exist.
bool ImageStreamFile::DeleteTag(const std::uint8_t* identifier)
{
    if (!m_tagInfo || IsFormat4()) return true;
    if (IsReadOnly()) return false;
    auto tags = ReadTags();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (std::memcmp(it->data() + 8, identifier, 16) == 0) {
            tags.erase(it);
            break;
        }
    }
    m_tagInfo->Seek(0, 0);
    for (const auto& t : tags) m_tagInfo->Write(t.data(), 0, std::int32_t(kOldTagSize));
    // Cuts off the leftover tail: after deleting one of three tags, 8320 bytes are rewritten and
    // the old last 4160 would otherwise remain as a duplicate.
    m_tagInfo->SetLength(std::int64_t(m_tagInfo->Tell()));
    m_tagInfo->Flush();
    return true;
}
