// Older formats through the adaptor, version selection and the older format-7 readers.
#include "RecTestSupport.h"

#include "RecordedSession/ImageStreamFile.h"
#include "RecordedSession/PathConversion.h"
#include "RecordedSession/ZelkFileAdaptor.h"
#include "RecordedSession/ZelkFileDecorator.h"
#include "RecordedSession/ZelkFile_V705.h"
#include "navigation/records/ApplanixPositions.h"

using namespace rectest;

namespace {
// Every image is stamped a quarter second after its whole second, so a scan made from seconds =
// 100 has to come back with time 100.25. The half-float 2.5 is what the adaptor test later finds
// again as the scan's gain.
ImageInfo Info(std::uint32_t ping, std::int32_t seconds, std::uint32_t beams, std::uint32_t samples, std::uint32_t bits)
{
    ImageInfo i;
    i.beamCount = beams;
    i.samplesPerBeam = samples;
    i.bitsPerSample = bits;
    i.seconds = seconds;
    i.microseconds = 250000;
    i.pingNumber = ping;
    i.header0 = 1480.0f;
    i.header32Half = FloatToHalf(2.5f);
    return i;
}

// An image-stream file as older releases left it: container streams written directly, then
// the format number of the header set.
void MakeOldFile(const std::string& path, std::uint32_t format, const std::vector<ImageInfo>& images, bool segments,
                 int setups, std::int32_t lastImageOfFirstSegment = 0)
{
    {
        // The container lives in an inner block so that it is destroyed before PatchFile touches
        // the header. Patching while it was still open would have two writers on the same file.
        StructuredFileStream s(ZelkFileIdentifier());
        s.Create(PathToWide(path));
        auto stream = s.CreateStream("IMAGESTREAM", 65536);
        auto info = s.CreateStream("IMAGEINFO", 65536);
        auto config = s.CreateStream("CONFIGSTREAM", 1048576);
        for (const ImageInfo& i : images) {
            // Each pixel byte is the ping number cut to 8 bits, and the buffer length comes from
            // the image's own beams, samples and bit depth.
            std::vector<std::uint8_t> px(ImagePixelBytes(i), std::uint8_t(i.pingNumber));
            // The same record goes into both streams: on its own in IMAGEINFO, and in IMAGESTREAM
            // directly ahead of its pixels. The order of the two writes to IMAGESTREAM is what
            // makes the file readable.
            info->Write(&i, 0, sizeof(i));
            stream->Write(&i, 0, sizeof(i));
            stream->WriteAll(px.data(), px.size());
        }
        for (int k = 0; k < setups; ++k) {
            SonarSetup setup;
            // Setups differ by frequency alone, 400, 500 and so on, so a test can tell from a
            // scan's tx_frequency (400000, 500000) which setup was applied to it.
            setup.GetSetupData().frequency = 400 + 100 * k;
            config->Write(&setup.GetSetupData(), 0, sizeof(SonarSetupData));
        }
        // With lastImageOfFirstSegment = 1, the first segment holds images 0 to 1 and the second
        // starts at image 2. Without this stream the file has no segments of its own.
        if (segments) {
            auto seg = s.CreateStream("SEGMENTS", 65536);
            ImageSegment a;
            a.firstImage = 0;
            a.lastImage = lastImageOfFirstSegment;
            ImageSegment b;
            b.firstImage = lastImageOfFirstSegment + 1;
            b.lastImage = 0;  // still open
            seg->Write(&a, 0, sizeof(a));
            seg->Write(&b, 0, sizeof(b));
        }
    }
    const std::uint32_t zero = 0;
    // The format number occupies bytes 24 to 27 of the header and the minor version bytes 28 to
    // 31; the version tests below patch the same minor field.
    PatchFile(path, 24, &format, 4);
    PatchFile(path, 28, &zero, 4);
}
}  // namespace

TEST(OlderFormats, AdaptorReadsImagesAsScans)
{
    TempFolder t;
    const std::string path = t.File("old6.zqm");
    // One image for each bit depth, with pings 3, 4 and 5, so that ping numbers and scan indexes
    // (0 to 2) can't be confused.
    MakeOldFile(path, 6, {Info(3, 100, 4, 8, 16), Info(4, 101, 4, 8, 12), Info(5, 102, 4, 8, 8)}, false, 1);
    ZelkFileDecorator d;
    ASSERT_TRUE(d.Open(path, true));
    EXPECT_EQ(d.GetKind(), ZelkFileDecorator::Kind::Adaptor);
    // No SEGMENTS stream was written, so the plain count reports one segment covering the whole
    // file while the count with true stays 0. That made-up segment runs from scan 0 to 2 and takes
    // its times from the first and last image.
    EXPECT_EQ(d.GetSegmentCount(), 1);
    EXPECT_EQ(d.GetSegmentCount(true), 0);
    EXPECT_EQ(d.GetScanCount(true), 3);
    const auto segs = d.ReadSegments(false);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].absoluteStopScan, 2);
    EXPECT_DOUBLE_EQ(segs[0].begin, 100.25);
    EXPECT_DOUBLE_EQ(segs[0].end, 102.25);
    // The older format holds no bathymetry, and -1 says so; 0 would name a first ping.
    EXPECT_EQ(segs[0].absoluteStartBathy, -1);
    auto s0 = d.ReadScan(0);
    ASSERT_TRUE(s0);
    EXPECT_EQ(s0->GetHeader().ping.sample_format, 2);
    EXPECT_FLOAT_EQ(s0->GetHeader().ping.tx_frequency, 400000.0f);
    EXPECT_FLOAT_EQ(s0->GetHeader().ping.gain, 2.5f);
    EXPECT_DOUBLE_EQ(s0->GetHeader().receive_time, 100.25);
    // 4 beams x 8 samples x 2 bytes for 16-bit pixels gives 64.
    EXPECT_EQ(s0->GetSamples().size(), 64u);
    EXPECT_EQ(d.ReadScan(1)->GetHeader().ping.sample_format, 0);  // 12 bits
    EXPECT_FALSE(d.ReadScan(-1));
    EXPECT_FALSE(d.ReadScan(3));
    // The argument drops pings below 4, which leaves 4 and 5. The values then count up from 4, so
    // ping 5 maps to 5 although its scan index in the file is 2.
    EXPECT_EQ(d.GetScanPingMap(4).size(), 2u);
    EXPECT_EQ(d.GetScanPingMap(4).at(5), 5);  // numbered from the from argument
    // From 0 the numbering agrees with the scan index: the second image, at 101.25, is 1.
    EXPECT_EQ(d.GetScanTimeMap(0).at(101.25), 1);
    // Kinds of data the format lacks are answered in two ways: bathymetry and positions come back
    // null or empty, whereas the sound velocity profile throws.
    EXPECT_FALSE(d.ReadBathy(0));
    EXPECT_TRUE(d.ReadPositionData(0, 1e9).empty());
    try {
        d.ReadSoundVelocityProfile();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ZelkFileAdaptor::ReadSoundVelocityProfile Not Supported");
    }
}

TEST(OlderFormats, SegmentsSetupsAndTags)
{
    TempFolder t;
    const std::string path = t.File("old5.zqm");
    // Images 0 and 1 belong to the first segment and setup 0, image 2 to the second segment and
    // setup 1.
    MakeOldFile(path, 5, {Info(1, 10, 2, 2, 8), Info(2, 11, 2, 2, 8), Info(3, 12, 2, 2, 8)}, true, 2, 1);
    ZelkFileDecorator d;
    ASSERT_TRUE(d.Open(path, false));
    const auto segs = d.ReadSegments(false);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[1].absoluteStopScan, 2);  // open segment completed
    EXPECT_FLOAT_EQ(d.ReadScan(2)->GetHeader().ping.tx_frequency, 500000.0f);
    SonarSetup changed;
    changed.GetSetupData().frequency = 900;
    changed.GetSetupData().sweep_time = 300.0f;  // microseconds
    // Replacing setup 1 must show in the next read of scan 2, so a setup kept from the earlier
    // read may not be reused. The frequency goes from 900 to 900000.
    d.WriteSonarSetup(1, &changed);
    EXPECT_FLOAT_EQ(d.ReadScan(2)->GetHeader().ping.tx_frequency, 900000.0f);
    EXPECT_FLOAT_EQ(d.ReadScan(2)->GetHeader().ping.pulse_length, 300e-6f) << "seconds, as a head writes it";

    TagInfo tag = TagInfo::CreateNew();
    tag.SetPingNumber(2);
    tag.SetTime(11.5);
    tag.SetDuration(2.25);
    tag.SetDescription("old");
    ASSERT_TRUE(d.AddTag(tag));
    auto tags = d.ReadTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.front()->GetIdentifier(), tag.GetIdentifier());
    EXPECT_DOUBLE_EQ(tags.front()->GetTime(), 11.5);
    EXPECT_DOUBLE_EQ(tags.front()->GetDuration(), 2.25);
    EXPECT_TRUE(d.DeleteTag(tag));
    EXPECT_TRUE(d.ReadTags().empty());

    // An image with ping number 0 is not stored, and no error is reported.
    auto scan = MakeScan(0, 0, 0, 2, 2, 0, 20.0);
    // The true result does not prove that the scan was stored; the count staying at 3 does.
    EXPECT_TRUE(d.WriteScan(*scan));
    EXPECT_EQ(d.GetScanCount(), 3);
    auto good = MakeScan(9, 0, 0, 2, 2, 0, 20.0);
    EXPECT_TRUE(d.WriteScan(*good));
    EXPECT_EQ(d.GetScanCount(), 4);
    EXPECT_EQ(d.ReadScan(3)->GetPingNumber(), 9);
    // Complex (format 35) water column is held as 2-byte magnitudes and stored as 16-bit images.
    auto complex = MakeScan(10, 0, 0, 2, 2, 35, 21.0, 2 * 2 * 2);
    EXPECT_TRUE(d.WriteScan(*complex));
    ASSERT_EQ(d.GetScanCount(), 5);
    const auto back = d.ReadScan(4);
    ASSERT_TRUE(back);
    // Bytes are compared whole, 2 x 2 samples of 2 bytes each, so the magnitudes must survive the
    // trip through a 16-bit image without scaling.
    EXPECT_EQ(back->GetSamples(), complex->GetSamples());
    EXPECT_EQ(back->StoredBytesPerSample(), 2);
}

TEST(OlderFormats, Format5PositionCorrectionAndFormat4Tags)
{
    TempFolder t;
    const std::string path = t.File("old5big.zqm"), four = t.File("old4.zqm");
    std::vector<ImageInfo> images;
    for (std::uint32_t i = 0; i < 20; ++i) images.push_back(Info(i + 1, 50 + std::int32_t(i), 64, 64, 8));  // 4096 + 56
    MakeOldFile(path, 5, images, false, 1);
    ImageStreamFile f;
    ASSERT_TRUE(f.Open(PathToWide(path), true));
    // Image 15 would start at 62280 and end after 65536: it takes image 14's position.
    EXPECT_EQ(f.ReadImage(15)->info.pingNumber, 15u);
    // Pings are index + 1, so ping 15 is image 14's own number. Image 15 repeats it instead of
    // giving 16, and image 16, which starts beyond the boundary at 66432, reads normally again.
    EXPECT_EQ(f.ReadImage(14)->info.pingNumber, 15u);
    EXPECT_EQ(f.ReadImage(16)->info.pingNumber, 17u);
    std::map<std::uint32_t, std::uint32_t> pings;
    std::map<ImageTimeKey, std::uint32_t> times;
    double first = 0, last = 0;
    f.BuildImageMaps(5, pings, times, first, last);
    // Pings 5 to 20 remain, 16 in all, so ping 16 is in the map even though reading its image
    // yields ping 15. The last time is 50 + 19 + 0.25.
    EXPECT_EQ(pings.size(), 16u);
    EXPECT_EQ(pings.at(5), 5u);
    EXPECT_DOUBLE_EQ(last, 69.25);
    f.Close();

    MakeOldFile(four, 4, {Info(1, 10, 2, 2, 8)}, false, 1);
    ZelkFileDecorator d;
    ASSERT_TRUE(d.Open(four, false));
    // Reading tags from format 4 is harmless and gives an empty list; only adding one throws.
    EXPECT_TRUE(d.ReadTags().empty());
    try {
        d.AddTag(TagInfo::CreateNew());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "This platform does not support inserting tags for this file format.");
    }
    EXPECT_FLOAT_EQ(d.ReadScan(0)->GetHeader().ping.sound_velocity, 0.0f);  // format 4 keeps 24 bytes
}

TEST(VersionSelection, ByFormatAndMinorVersion)
{
    using K = ZelkFileDecorator::Kind;
    EXPECT_EQ(ZelkFileDecorator::SelectKind(7, 7), K::V7);
    EXPECT_EQ(ZelkFileDecorator::SelectKind(7, 6), K::V7);
    EXPECT_EQ(ZelkFileDecorator::SelectKind(7, 5), K::V705);
    for (unsigned m = 0; m < 5; ++m) EXPECT_EQ(ZelkFileDecorator::SelectKind(7, m), K::V704);
    EXPECT_EQ(ZelkFileDecorator::SelectKind(5, 0), K::Adaptor);

    TempFolder t;
    const std::string path = t.File("v7.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
    }
    // One file is patched again for each minor version. The decorator is local to the loop body,
    // so it has let go of the file before the next patch.
    for (std::uint32_t minor : {7u, 6u, 5u, 4u, 0u}) {
        PatchFile(path, 28, &minor, 4);
        ZelkFileDecorator d;
        d.Open(path, true);
        const K want = ZelkFileDecorator::SelectKind(7, minor);
        EXPECT_EQ(d.GetKind(), want);
        if (want == K::V705) {
            EXPECT_TRUE(dynamic_cast<ZelkFile_V705*>(&d.GetImplementation()));
        } else if (want == K::V704) {
            EXPECT_TRUE(dynamic_cast<ZelkFile_V704*>(&d.GetImplementation()));
        }
        // A new file gets the current format whatever kind was open before, so the decorator has
        // to swap its implementation here.
        d.Create(t.File("fresh.zqm"));
        EXPECT_EQ(d.GetKind(), K::V7);
    }
}

TEST(VersionSelection, Minor4CompletesBathymetryFromTheSegmentSetup)
{
    TempFolder t;
    const std::string path = t.File("v704.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        for (int seg = 0; seg < 2; ++seg) {
            SegmentInfo s;
            // Segments cover pings 0 to 1 and 2 to 3. Five pings are written below, which leaves
            // index 4 in no segment.
            s.absoluteStartBathy = seg * 2;
            s.absoluteStopBathy = seg * 2 + 1;
            f.WriteSegment(unsigned(seg), s);
            SonarSetup setup;
            setup.SetTiltAngle(10.0f * float(seg + 1));
            f.WriteSonarSetup(unsigned(seg), &setup);
        }
        for (int i = 0; i < 5; ++i) f.WriteBathy(*MakeBathy(i + 1, 0, 0, 2, 1.0 + i));
    }
    const std::uint32_t minor = 3;
    PatchFile(path, 28, &minor, 4);
    ZelkFileDecorator d;
    ASSERT_TRUE(d.Open(path, true));
    // The cast to a reference throws std::bad_cast if another reader was selected, so minor
    // version 3 is checked here as well.
    auto& v704 = dynamic_cast<ZelkFile_V704&>(d.GetImplementation());
    auto b0 = d.ReadBathy(0);
    float tilt;
    // The tilt is a float 84 bytes into the header, copied out with memcpy to avoid aliasing and
    // alignment trouble. The setup's 10 degrees arrive negated and in radians, about -0.1745.
    std::memcpy(&tilt, reinterpret_cast<const std::uint8_t*>(&b0->GetHeader()) + 84, 4);
    EXPECT_NEAR(tilt, -10.0 * 0.01745329238474369, 1e-6);
    d.ReadBathy(1);
    d.ReadBathy(2);
    EXPECT_EQ(v704.GetSetupReadCount(), 2);  // segments 0, 0, 1
    std::memcpy(&tilt, reinterpret_cast<const std::uint8_t*>(&d.ReadBathy(3)->GetHeader()) + 84, 4);
    EXPECT_NEAR(tilt, -20.0 * 0.01745329238474369, 1e-6);
    d.ReadBathy(0);
    // Ping 3 shares segment 1's setup, but going back to ping 0 costs another read: only the setup
    // of the segment last used is kept.
    EXPECT_EQ(v704.GetSetupReadCount(), 3);
    auto outside = d.ReadBathy(4);  // in no segment: returned as stored
    std::memcpy(&tilt, reinterpret_cast<const std::uint8_t*>(&outside->GetHeader()) + 84, 4);
    EXPECT_EQ(tilt, 0.0f);
}

TEST(VersionSelection, Minor5AlignsHeaveAndLeavesOutRotator)
{
    TempFolder t;
    const std::string path = t.File("v705.zqm");
    const double T = 1000.0;
    {
        ZelkFile_V7 f;
        f.Create(path);
        std::vector<std::uint8_t> v(188, 0);
        const double vt = 800.0;
        std::memcpy(v.data() + 140, &vt, 8);
        f.WritePositionData(ApplanixVesselPosition(v.data(), v.size(), true));
        std::vector<std::uint8_t> h(132, 0);
        const double t1 = 50.0, th = 60.0;  // t1 smaller than th by 10 s
        std::memcpy(h.data() + 8, &t1, 8);
        std::memcpy(h.data() + 54, &th, 8);
        std::memcpy(h.data() + 84, &T, 8);
        f.WritePositionData(HeaveData(h.data(), h.size(), true));
    }
    const std::uint32_t minor = 5;
    PatchFile(path, 28, &minor, 4);
    ZelkFileDecorator d;
    d.Open(path, true);
    // The vessel record's time, 800, lies outside this window of 865.08 to 866, and just the heave
    // record comes back.
    const auto v = d.ReadPositionData(T - 134.92135633016005, T - 134.0);
    ASSERT_EQ(v.size(), 1u);
    // t1 - th is -10 s, which wraps round a week of 604800 s to 604790 s, and the record is moved
    // that far before T. The returned time is therefore far outside the requested window, so the
    // window can't have been applied to it.
    EXPECT_DOUBLE_EQ(v[0]->GetTime(), T - 604790.0);
}
