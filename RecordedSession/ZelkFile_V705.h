#pragma once
// Format-7 recordings of older minor versions: 5 (heave stored without its time correction,
// no rotator records) and up to 4 (bathymetry headers without sector fields as well).

#include "RecordedSession/ZelkFile_V7.h"

class ZelkFile_V705 : public ZelkFile_V7 {
public:
    ~ZelkFile_V705() override;
    std::vector<std::shared_ptr<IPosData>> ReadPositionData(double from, double to) override;
};

class ZelkFile_V704 : public ZelkFile_V705 {
public:
    ~ZelkFile_V704() override;
    bool Open(const std::string& path, bool readOnly) override;
    std::unique_ptr<BathyPoints> ReadBathy(int index, bool secondary) override;
    std::unique_ptr<BathyPoints> ReadBathy(int index) override { return ReadBathy(index, false); }
    // Setup reads made to complete bathymetry headers (one per change of segment).
    int GetSetupReadCount() const { return m_setupReads; }

private:
    struct SegmentCache {
        std::vector<SegmentInfo> segments;
        int cachedSegment = -1;
        std::unique_ptr<SonarSetup> setup;
    };
    SegmentCache m_cache[2];
    int m_setupReads = 0;
};
