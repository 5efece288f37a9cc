/*
 * Stands in front of one IZelkFile and forwards the interface to it, so callers keep the same
 * object while the reader behind it changes with the file. Only Create and Open swap the
 * implementation, and they set the kind with it; the other calls go straight through with their
 * arguments, results and exceptions unchanged. What a call can do therefore depends on the file
 * opened last: with the Adaptor many kinds of data answer as absent and a few calls throw.
 */
#pragma once
// The recording file the rest of the system holds: it looks at a file's format and minor
// version before opening it and puts the matching implementation behind itself.

#include "RecordedSession/IZelkFile.h"

#include <memory>

// A new method of IZelkFile needs a forward here as well; a base class default would otherwise
// answer in place of the held implementation. Both overloads of a call are forwarded separately,
// so the implementation decides what the short form means.
class ZelkFileDecorator : public IZelkFile {
public:
    // V7, V705 and V704 stand for the ZelkFile classes of those names, Adaptor for
    // ZelkFileAdaptor, which takes each format other than 7.
    enum class Kind { V7, V705, V704, Adaptor };

    // Starts with a ZelkFile_V7, so the forwarding calls have a target even before Create or Open.
    ZelkFileDecorator();
    ~ZelkFileDecorator() override;
    // The implementation a file of this format and minor version is read by.
    static Kind SelectKind(std::uint32_t format, std::uint32_t minorVersion);
    // The implementation held now.
    IZelkFile& GetImplementation() { return *m_impl; }
    // Tells which reader was chosen, not whether a file is open: it keeps its value after Close or
    // a failed open.
    Kind GetKind() const { return m_kind; }

    // New files are made by ZelkFile_V7 whatever kind was held before, so the Adaptor's refusal to
    // create is not met here.
    void Create(const std::string& path) override;
    // Returns what the chosen implementation's own Open returns. The read-only flag applies to
    // that open; the probe before it is read-only in any case.
    bool Open(const std::string& path, bool readOnly) override;
    // Closes the file but keeps the implementation and its kind, so later calls still reach the
    // same object.
    void Close() override { m_impl->Close(); }
    bool IsOpen() const override { return m_impl->IsOpen(); }
    std::int32_t GetSegmentCount(bool secondary) override { return m_impl->GetSegmentCount(secondary); }
    std::int32_t GetSegmentCount() override { return m_impl->GetSegmentCount(); }
    std::vector<SegmentInfo> ReadSegments(bool secondary) override { return m_impl->ReadSegments(secondary); }
    std::list<SegmentInfo> ReadSegments() override { return m_impl->ReadSegments(); }
    // With the Adaptor the segment times are cut to whole microseconds on the way to the file.
    void WriteSegment(unsigned index, const SegmentInfo& segment) override { m_impl->WriteSegment(index, segment); }
    std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment, bool secondary) override { return m_impl->ReadSonarSetup(segment, secondary); }
    std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment) override { return m_impl->ReadSonarSetup(segment); }
    // With the Adaptor a null setup throws std::logic_error; this class does not test the pointer
    // itself.
    void WriteSonarSetup(unsigned segment, const ISonarSetup* setup) override { m_impl->WriteSonarSetup(segment, setup); }
    std::unique_ptr<ApplanixInfo> GetApplanixInfo() override { return m_impl->GetApplanixInfo(); }
    // With the Adaptor this does nothing, and there is no result to show it.
    void WriteApplanixInfo(const ApplanixInfo& info) override { m_impl->WriteApplanixInfo(info); }
    TagList ReadTags() override { return m_impl->ReadTags(); }
    bool AddTag(const TagInfo& tag) override { return m_impl->AddTag(tag); }
    bool ModifyTag(const TagInfo& tag) override { return m_impl->ModifyTag(tag); }
    // With the Adaptor the stored tag is looked up by identifier alone.
    bool DeleteTag(const TagInfo& tag) override { return m_impl->DeleteTag(tag); }
    std::int64_t GetScanCount(bool secondary) override { return m_impl->GetScanCount(secondary); }
    std::int64_t GetScanCount() override { return m_impl->GetScanCount(); }
    // Callers must handle null: the Adaptor returns it for an index out of range and for an image
    // it cannot get. It throws std::out_of_range when an image has no segment setup.
    std::unique_ptr<SonarScan> ReadScan(int index, bool secondary) override { return m_impl->ReadScan(index, secondary); }
    std::unique_ptr<SonarScan> ReadScan(int index) override { return m_impl->ReadScan(index); }
    // True from the Adaptor means only that no exception was thrown.
    bool WriteScan(const SonarScan& scan) override { return m_impl->WriteScan(scan); }
    PingMap GetScanPingMap(unsigned from, bool secondary) override { return m_impl->GetScanPingMap(from, secondary); }
    PingMap GetScanPingMap(unsigned from) override { return m_impl->GetScanPingMap(from); }
    TimeMap GetScanTimeMap(unsigned from, bool secondary) override { return m_impl->GetScanTimeMap(from, secondary); }
    TimeMap GetScanTimeMap(unsigned from) override { return m_impl->GetScanTimeMap(from); }
    // With the Adaptor, bathy, snippet and side scan writes return false and store nothing, so the
    // result must be checked when the kind of file is not known.
    bool WriteBathy(const BathyPoints& bathy) override { return m_impl->WriteBathy(bathy); }
    std::int64_t GetBathyCount(bool secondary) override { return m_impl->GetBathyCount(secondary); }
    std::int64_t GetBathyCount() override { return m_impl->GetBathyCount(); }
    // Null from the Adaptor for any index, in line with its count of 0.
    std::unique_ptr<BathyPoints> ReadBathy(int index, bool secondary) override { return m_impl->ReadBathy(index, secondary); }
    std::unique_ptr<BathyPoints> ReadBathy(int index) override { return m_impl->ReadBathy(index); }
    BathyPingMap GetBathyPingMap(unsigned from, bool secondary) override { return m_impl->GetBathyPingMap(from, secondary); }
    BathyPingMap GetBathyPingMap(unsigned from) override { return m_impl->GetBathyPingMap(from); }
    TimeMap GetBathyTimeMap(unsigned from, bool secondary) override { return m_impl->GetBathyTimeMap(from, secondary); }
    TimeMap GetBathyTimeMap(unsigned from) override { return m_impl->GetBathyTimeMap(from); }
    bool WriteSnippet(const SnippetScan& snippet) override { return m_impl->WriteSnippet(snippet); }
    std::int64_t GetSnippetCount(bool secondary) override { return m_impl->GetSnippetCount(secondary); }
    std::int64_t GetSnippetCount() override { return m_impl->GetSnippetCount(); }
    std::unique_ptr<SnippetScan> ReadSnippet(int index, bool secondary) override { return m_impl->ReadSnippet(index, secondary); }
    std::unique_ptr<SnippetScan> ReadSnippet(int index) override { return m_impl->ReadSnippet(index); }
    PingMap GetSnippetPingMap(unsigned from, bool secondary) override { return m_impl->GetSnippetPingMap(from, secondary); }
    PingMap GetSnippetPingMap(unsigned from) override { return m_impl->GetSnippetPingMap(from); }
    TimeMap GetSnippetTimeMap(unsigned from, bool secondary) override { return m_impl->GetSnippetTimeMap(from, secondary); }
    TimeMap GetSnippetTimeMap(unsigned from) override { return m_impl->GetSnippetTimeMap(from); }
    bool WriteSideScan(const SideScan& sidescan) override { return m_impl->WriteSideScan(sidescan); }
    std::int64_t GetSideScanCount(bool secondary) override { return m_impl->GetSideScanCount(secondary); }
    std::int64_t GetSideScanCount() override { return m_impl->GetSideScanCount(); }
    std::unique_ptr<SideScan> ReadSideScan(int index, bool secondary) override { return m_impl->ReadSideScan(index, secondary); }
    std::unique_ptr<SideScan> ReadSideScan(int index) override { return m_impl->ReadSideScan(index); }
    PingMap GetSideScanPingMap(unsigned from, bool secondary) override { return m_impl->GetSideScanPingMap(from, secondary); }
    PingMap GetSideScanPingMap(unsigned from) override { return m_impl->GetSideScanPingMap(from); }
    TimeMap GetSideScanTimeMap(unsigned from, bool secondary) override { return m_impl->GetSideScanTimeMap(from, secondary); }
    TimeMap GetSideScanTimeMap(unsigned from) override { return m_impl->GetSideScanTimeMap(from); }
    bool WritePositionData(const IPosData& data) override { return m_impl->WritePositionData(data); }
    // Worth asking before the navigation times are used: the Adaptor answers false here and gives
    // 0.0 for both times.
    bool HasPositionData() override { return m_impl->HasPositionData(); }
    std::vector<std::shared_ptr<IPosData>> ReadPositionData(double from, double to) override { return m_impl->ReadPositionData(from, to); }
    bool WriteGNSSStatus(const PrimaryGNSS_Status& status) override { return m_impl->WriteGNSSStatus(status); }
    std::int64_t GetGNSSStatusCount() override { return m_impl->GetGNSSStatusCount(); }
    std::unique_ptr<PrimaryGNSS_Status> ReadGNSSStatus(int index) override { return m_impl->ReadGNSSStatus(index); }
    std::vector<std::shared_ptr<PrimaryGNSS_Status>> ReadGNSSStatus(double from, double to) override { return m_impl->ReadGNSSStatus(from, to); }
    bool WriteNavigationAccuracy(const NavigationAccuracy& accuracy) override { return m_impl->WriteNavigationAccuracy(accuracy); }
    std::vector<std::shared_ptr<NavigationAccuracy>> ReadNavigationAccuracy(double from, double to) override { return m_impl->ReadNavigationAccuracy(from, to); }
    bool WriteGeneralStatus(const ApplanixGroup10& status) override { return m_impl->WriteGeneralStatus(status); }
    std::vector<std::shared_ptr<ApplanixGroup10>> ReadGeneralStatus(double from, double to) override { return m_impl->ReadGeneralStatus(from, to); }
    double GetNavigationStartTime() override { return m_impl->GetNavigationStartTime(); }
    double GetNavigationEndTime() override { return m_impl->GetNavigationEndTime(); }
    // The log is empty with the Adaptor: writes return false, reads give an empty string and the
    // size is 0.
    bool WriteLog(const std::string& text) override { return m_impl->WriteLog(text); }
    std::string ReadLog(std::int64_t offset, unsigned length) override { return m_impl->ReadLog(offset, length); }
    std::int64_t GetLogSize() override { return m_impl->GetLogSize(); }
    // The Adaptor throws std::runtime_error for both sound velocity calls, and the exception
    // passes through to the caller.
    void WriteSoundVelocityProfile(const ZqmFile::SoundVelocityProfile& profile) override { m_impl->WriteSoundVelocityProfile(profile); }
    std::unique_ptr<ZqmFile::SoundVelocityProfile> ReadSoundVelocityProfile() override { return m_impl->ReadSoundVelocityProfile(); }
    // Null from the Adaptor, so the result must be tested before use.
    std::unique_ptr<SystemComponentsInfo> ReadSystemComponentsInfo() override { return m_impl->ReadSystemComponentsInfo(); }
    // Unlike the read above, this throws std::runtime_error with the Adaptor.
    void WriteSystemComponentsInfo(const SystemComponentsInfo& info) override { m_impl->WriteSystemComponentsInfo(info); }

private:
    // Sole owner of the implementation. Create and Open destroy the previous object, so a
    // reference taken from GetImplementation must not be used after either call. The forwards use
    // the pointer without a null check.
    std::unique_ptr<IZelkFile> m_impl;
    // Must change together with m_impl; the starting value matches the ZelkFile_V7 made in the
    // constructor.
    Kind m_kind = Kind::V7;
};
