/*
 * Puts one ImageStreamFile behind the whole recording interface, with two caches beside it that
 * give each scan the setup of its segment. Segments, setups, tags and scans are passed through to
 * the file in converted form. For the other kinds of data, writes mostly return false, counts are
 * 0, reads give null or an empty container, and times are 0.0. Create, both sound velocity calls
 * and WriteSystemComponentsInfo throw instead, so callers cannot treat all unsupported calls
 * alike.
 */
#pragma once
// The recording file interface over a file of format 4, 5 or 6 (image-stream layout): images
// become scans, 280-byte segments become SegmentInfo, 4160-byte tags become TagInfo. What the
// old layout does not hold answers as absent.

#include "RecordedSession/IZelkFile.h"
#include "RecordedSession/ImageStreamFile.h"

#include <map>
#include <memory>

// Owns its file and setups through unique pointers, so an adaptor can be neither copied nor moved.
class ZelkFileAdaptor : public IZelkFile {
public:
    ZelkFileAdaptor();
    ~ZelkFileAdaptor() override;

    // Conversions between the old records and the current ones.
    static SegmentInfo ToSegmentInfo(const ImageSegment& s);
    // Times are cut to whole microseconds; the image numbers pass unchanged, including a last
    // image of -1 for an open segment.
    static ImageSegment ToImageSegment(const SegmentInfo& s);
    // Needs a complete old record behind the pointer, as no length is passed.
    static TagInfo ToTagInfo(const std::uint8_t* oldRecord);
    static std::vector<std::uint8_t> ToOldTag(const TagInfo& tag);
    // Works on the image alone and needs no open file; the values that come from a setup are added
    // by ReadScan.
    static std::unique_ptr<SonarScan> ToScan(const ImageData& image);
    static ImageInfo ToImageInfo(const SonarScan& scan);

    // Throws std::logic_error: this class opens files of the old layout but does not make new
    // ones.
    void Create(const std::string& path) override;
    bool Open(const std::string& path, bool readOnly) override;
    // Leaves the cached setups and segments in place; the next Open replaces them.
    void Close() override;
    bool IsOpen() const override { return m_file->IsOpen(); }
    // The old layout has no second sonar here: true gives 0, false the count in the file.
    std::int32_t GetSegmentCount(bool secondary) override;
    std::int32_t GetSegmentCount() override { return GetSegmentCount(false); }
    std::vector<SegmentInfo> ReadSegments(bool secondary) override;
    std::list<SegmentInfo> ReadSegments() override;
    void WriteSegment(unsigned index, const SegmentInfo& segment) override;
    std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment, bool secondary) override;
    // The overloads without the flag pass false, so a change belongs in the two-argument form.
    std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment) override { return ReadSonarSetup(segment, false); }
    void WriteSonarSetup(unsigned segment, const ISonarSetup* setup) override;
    // Null tells the caller that there is no such information; the matching write below does
    // nothing and reports nothing.
    std::unique_ptr<ApplanixInfo> GetApplanixInfo() override { return nullptr; }
    void WriteApplanixInfo(const ApplanixInfo&) override {}
    TagList ReadTags() override;
    bool AddTag(const TagInfo& tag) override;
    bool ModifyTag(const TagInfo& tag) override;
    bool DeleteTag(const TagInfo& tag) override;

    // One image is one scan, so this is also the upper limit that ReadScan checks its index
    // against.
    std::int64_t GetScanCount(bool) override { return m_file->GetImageCount(); }
    std::int64_t GetScanCount() override { return GetScanCount(false); }
    std::unique_ptr<SonarScan> ReadScan(int index, bool secondary) override;
    std::unique_ptr<SonarScan> ReadScan(int index) override { return ReadScan(index, false); }
    bool WriteScan(const SonarScan& scan) override;
    PingMap GetScanPingMap(unsigned from, bool secondary) override;
    PingMap GetScanPingMap(unsigned from) override { return GetScanPingMap(from, false); }
    TimeMap GetScanTimeMap(unsigned from, bool secondary) override;
    TimeMap GetScanTimeMap(unsigned from) override { return GetScanTimeMap(from, false); }

    // From here to the side scan maps the answers are constants that do not touch the file, so
    // they are the same whether or not one is open.
    bool WriteBathy(const BathyPoints&) override { return false; }
    std::int64_t GetBathyCount(bool) override { return 0; }
    std::int64_t GetBathyCount() override { return 0; }
    std::unique_ptr<BathyPoints> ReadBathy(int, bool) override { return nullptr; }
    std::unique_ptr<BathyPoints> ReadBathy(int) override { return nullptr; }
    BathyPingMap GetBathyPingMap(unsigned, bool) override { return {}; }
    BathyPingMap GetBathyPingMap(unsigned) override { return {}; }
    TimeMap GetBathyTimeMap(unsigned, bool) override { return {}; }
    TimeMap GetBathyTimeMap(unsigned) override { return {}; }
    bool WriteSnippet(const SnippetScan&) override { return false; }
    std::int64_t GetSnippetCount(bool) override { return 0; }
    std::int64_t GetSnippetCount() override { return 0; }
    std::unique_ptr<SnippetScan> ReadSnippet(int, bool) override { return nullptr; }
    std::unique_ptr<SnippetScan> ReadSnippet(int) override { return nullptr; }
    PingMap GetSnippetPingMap(unsigned, bool) override { return {}; }
    PingMap GetSnippetPingMap(unsigned) override { return {}; }
    TimeMap GetSnippetTimeMap(unsigned, bool) override { return {}; }
    TimeMap GetSnippetTimeMap(unsigned) override { return {}; }
    bool WriteSideScan(const SideScan&) override { return false; }
    std::int64_t GetSideScanCount(bool) override { return 0; }
    std::int64_t GetSideScanCount() override { return 0; }
    std::unique_ptr<SideScan> ReadSideScan(int, bool) override { return nullptr; }
    std::unique_ptr<SideScan> ReadSideScan(int) override { return nullptr; }
    PingMap GetSideScanPingMap(unsigned, bool) override { return {}; }
    PingMap GetSideScanPingMap(unsigned) override { return {}; }
    TimeMap GetSideScanTimeMap(unsigned, bool) override { return {}; }
    TimeMap GetSideScanTimeMap(unsigned) override { return {}; }

    // A false result means the data was not stored; no exception tells the caller.
    bool WritePositionData(const IPosData&) override { return false; }
    bool HasPositionData() override { return false; }
    std::vector<std::shared_ptr<IPosData>> ReadPositionData(double, double) override { return {}; }
    bool WriteGNSSStatus(const PrimaryGNSS_Status&) override { return false; }
    std::int64_t GetGNSSStatusCount() override { return 0; }
    std::unique_ptr<PrimaryGNSS_Status> ReadGNSSStatus(int) override { return nullptr; }
    std::vector<std::shared_ptr<PrimaryGNSS_Status>> ReadGNSSStatus(double, double) override { return {}; }
    bool WriteNavigationAccuracy(const NavigationAccuracy&) override { return false; }
    std::vector<std::shared_ptr<NavigationAccuracy>> ReadNavigationAccuracy(double, double) override { return {}; }
    bool WriteGeneralStatus(const ApplanixGroup10&) override { return false; }
    std::vector<std::shared_ptr<ApplanixGroup10>> ReadGeneralStatus(double, double) override { return {}; }
    // Both navigation times are 0.0, which goes with HasPositionData being false and does not
    // describe a real time span.
    double GetNavigationStartTime() override { return 0.0; }
    double GetNavigationEndTime() override { return 0.0; }
    bool WriteLog(const std::string&) override { return false; }
    std::string ReadLog(std::int64_t, unsigned) override { return {}; }
    std::int64_t GetLogSize() override { return 0; }
    void WriteSoundVelocityProfile(const ZqmFile::SoundVelocityProfile&) override;
    std::unique_ptr<ZqmFile::SoundVelocityProfile> ReadSoundVelocityProfile() override;
    // Reading gives null while writing throws, so a copy from this file can test for null, but a
    // copy into it must expect an exception.
    std::unique_ptr<SystemComponentsInfo> ReadSystemComponentsInfo() override { return nullptr; }
    void WriteSystemComponentsInfo(const SystemComponentsInfo&) override;

private:
    // Must run after anything that changes the open file or its setups, or ReadScan would go on
    // using old values.
    void _Refresh();
    // Searches the cached ranges in order and returns their count when no segment holds the image.
    std::size_t _SegmentOfImage(int index) const;

    // Created in the constructor and kept for the adaptor's whole life; Open and Close work on
    // this same object, so it is not tested for null.
    std::unique_ptr<ImageStreamFile> m_file;
    // One setup per segment index. ReadScan reads it on each call, which saves reading the setup
    // record again for each image.
    std::map<std::size_t, std::unique_ptr<SonarSetup>> m_setups;
    // Image ranges in file order, where the position in the list is the segment index and so the
    // key into m_setups.
    std::vector<ImageSegment> m_segments;
};
