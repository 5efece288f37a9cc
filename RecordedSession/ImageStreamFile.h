/*
 * Defines the packed records as they lie in the file and the class that moves them between memory
 * and the container. The records are read and written as raw bytes, so field order, field sizes
 * and packing are the file format itself, and the static assertions stop a build that alters them.
 * An image travels as an ImageData, which pairs its information record with the pixels whose size
 * that record determines.
 */
#pragma once
// The image-stream layout of recording formats 4, 5 and 6: water-column images with 56-byte
// image information records, 280-byte segments, 4160-byte tags and 8262-byte setup records.

#include "RecordedSession/StructuredFileStream.h"
#include "model/ZELKPacket.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#pragma pack(push, 1)
// The six leading fields fill 24 bytes and are all that format 4 supplies. The single byte after
// them puts the following floats at odd offsets, which is why the packing is needed.
struct ImageInfo {
    std::uint32_t beamCount = 0;
    std::uint32_t samplesPerBeam = 0;
    std::uint32_t bitsPerSample = 0;
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    // WriteImage does not store an image whose ping number or seconds value is zero.
    std::uint32_t pingNumber = 0;
    std::uint8_t zero24 = 0;
    float header0 = 0;     // scan header f32 at 0
    float header4 = 0;     // scan header f32 at 4
    std::int32_t header28 = 0;
    std::int32_t header36 = 0;
    float header168 = 0;
    float header172 = 0;
    float header176 = 0;
    std::uint16_t header32Half = 0;  // scan header f32 at 32 as half precision
    std::uint8_t zero55 = 0;
};

// Both image indexes are inclusive, and times are split into seconds and microseconds as in
// ImageInfo.
struct ImageSegment {
    std::int32_t firstImage = 0;
    std::int32_t lastImage = 0;  // below 1: still open
    std::int32_t startSeconds = 0;
    std::int32_t startMicroseconds = 0;
    std::int32_t endSeconds = 0;
    std::int32_t endMicroseconds = 0;
    // Brings the 24 bytes of fields up to the 280-byte record; the content is carried along when a
    // segment is read and written back.
    std::uint8_t reserved[256] = {};
};
#pragma pack(pop)
static_assert(sizeof(ImageInfo) == 56, "image information is 56 bytes");
static_assert(offsetof(ImageInfo, header0) == 25 && offsetof(ImageInfo, header32Half) == 53, "layout");
static_assert(sizeof(ImageSegment) == 280, "segment record is 280 bytes");

constexpr std::size_t kOldTagSize = 4160;
constexpr std::size_t kSetupRecordSize = 8262;

// Pixel bytes of an image: beams x samples x bits / 8 (64-bit).
std::uint64_t ImagePixelBytes(const ImageInfo& info);

// Half-precision conversions: exact widening; narrowing rounds toward zero.
float HalfToFloat(std::uint16_t h);
std::uint16_t FloatToHalf(float f);

class ImageData : public ZELKPacket {
public:
    std::shared_ptr<ZELKPacket> Clone() const override { return std::make_shared<ImageData>(*this); }
    int GetType() const override { return 0; }

    float defaults[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    ImageInfo info;
    // ReadImage sizes this to ImagePixelBytes(info).
    std::vector<std::uint8_t> pixels;
    std::vector<float> floats;
};

using ImageTimeKey = std::pair<std::int32_t, std::int32_t>;  // whole seconds, microseconds

// Calls seek and then read or write on shared streams without a lock, so use from several threads
// has to be serialised by the caller.
class ImageStreamFile {
public:
    ImageStreamFile();
    ~ImageStreamFile();

    // False means there is nothing to read, yet IsOpen stays true until Close.
    bool Open(const std::wstring& path, bool readOnly);
    void Close();
    bool IsOpen() const { return m_container != nullptr; }
    std::uint32_t GetImageCount();
    std::uint32_t GetSegmentCount();
    std::vector<ImageSegment> ReadSegments();
    bool WriteSegment(std::uint32_t index, const ImageSegment& record);
    void ReadSetupRecord(std::uint32_t segment, std::uint8_t* buffer);
    bool WriteSetupRecord(std::uint32_t segment, const std::uint8_t* record);
    std::vector<ImageInfo> ReadImageInfos(std::uint32_t first, std::uint32_t count);
    // Null when the stream is closed or the record or its pixels are incomplete.
    std::unique_ptr<ImageData> ReadImage(std::uint32_t index);
    void WriteImage(const ImageInfo& info, const std::uint8_t* pixels, std::uint64_t byteCount);
    void BuildImageMaps(std::uint32_t from, std::map<std::uint32_t, std::uint32_t>& pingMap,
                        std::map<ImageTimeKey, std::uint32_t>& timeMap, double& firstTime, double& lastTime);
    std::list<std::vector<std::uint8_t>> ReadTags();
    bool AddTag(const std::uint8_t* record);
    bool ModifyTag(const std::uint8_t* record);
    // Takes the bare 16-byte identifier, unlike ModifyTag, which takes a whole record.
    bool DeleteTag(const std::uint8_t* identifier);
    bool IsFormat4() const;
    bool IsReadOnly() const;

private:
    ImageInfo _ReadInfoAt(PartStream& s, std::uint64_t position, bool& ok);
    std::vector<std::uint8_t> _ReadAll(PartStream& s, std::uint64_t recordSize);
    void _CheckWritable() const;

    std::shared_ptr<StructuredFileStream> m_container;
    // Null while closed; the last two also when the container has no such stream.
    std::shared_ptr<PartStream> m_imageStream, m_imageInfo, m_tagInfo, m_segments;
    std::vector<std::uint64_t> m_offsets;  // image index -> position of its information in IMAGESTREAM
};
