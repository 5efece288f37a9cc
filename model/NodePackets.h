#pragma once
// Concrete node packet classes of every type id and the shared-pointer names used by node handlers.

#include "model/ZELKPacket.h"

#include <vector>

class SonarScan;
class SonarScan32f;
class BathyPoints;
class SideScan;
class SideScan32f;
class SnippetScan;
class SnippetScan32f;
class SnippetScanBS;
class ISonarSetup;
class SystemState;
struct SonarStatus;
class IPosData;
struct S7kINS_Data;
namespace ApplanixDataDefinitions {
class NavigationAccuracy;
class PrimaryGNSS_Status;
class ApplanixGroup10;
class ApplanixInfo;
}  // namespace ApplanixDataDefinitions

using SonarScanPacket = NodePacket<std::shared_ptr<SonarScan>, SonarScanType>;
using SonarScan32fPacket = NodePacket<std::shared_ptr<SonarScan32f>, SonarScan32fType>;
using BathyPointsPacket = NodePacket<std::shared_ptr<BathyPoints>, BathyPointsType>;
using SnippetScanPacket = NodePacket<std::shared_ptr<SnippetScan>, SnippetScanType>;
using SnippetScan32fPacket = NodePacket<std::shared_ptr<SnippetScan32f>, SnippetScan32fType>;
using SnippetScanBSPacket = NodePacket<std::shared_ptr<SnippetScanBS>, SnippetScanBSType>;
using SideScanPacket = NodePacket<std::shared_ptr<SideScan>, SideScanType>;
using SideScan32fPacket = NodePacket<std::shared_ptr<SideScan32f>, SideScan32fType>;
using NavigationAccuracyPacket =
    NodePacket<std::shared_ptr<ApplanixDataDefinitions::NavigationAccuracy>, NavigationAccuracyType>;
using GeneralStatusPacket = NodePacket<std::shared_ptr<ApplanixDataDefinitions::ApplanixGroup10>, GeneralStatusType>;
using ApplanixInfoPacket = NodePacket<std::shared_ptr<ApplanixDataDefinitions::ApplanixInfo>, ApplanixInfoType>;
using LogTextPacket = NodePacket<std::shared_ptr<std::string>, LogTextType>;

// Setup of one head (always a SonarSetup wrapper) with its change mask.
class SonarSetupPacket : public HintPacket<std::shared_ptr<ISonarSetup>, SonarSetupType> {
public:
    using HintPacket::HintPacket;
    std::shared_ptr<ZELKPacket> Clone() const override;
};

// Display and processing state of one sonar with its change mask.
class SystemStatePacket : public HintPacket<std::shared_ptr<SystemState>, SystemStateType> {
public:
    using HintPacket::HintPacket;
    std::shared_ptr<ZELKPacket> Clone() const override;
};

// Status codes of the data streams and navigation links with their change mask.
class SonarStatusPacket : public HintPacket<std::shared_ptr<SonarStatus>, SonarStatusType> {
public:
    using HintPacket::HintPacket;
    std::shared_ptr<ZELKPacket> Clone() const override;
};

// INS snapshot for the 7k outputs. The low 32 bits of the hint are the record flags
// (Position, RollPitchHeave, Heading, Navigation, Attitude), the high 32 bits a second value.
class S7kINSDataPacket : public HintPacket<std::shared_ptr<S7kINS_Data>, S7kINSDataType> {
public:
    enum RecordFlags : uint32_t { Position = 1, RollPitchHeave = 4, Heading = 8, Navigation = 16, Attitude = 32 };
    using HintPacket::HintPacket;
    S7kINSDataPacket(std::shared_ptr<S7kINS_Data> data, uint32_t flags, uint32_t second)
        : HintPacket(std::move(data), uint64_t(flags) | (uint64_t(second) << 32)) {}
    uint32_t GetRecordFlags() const { return uint32_t(m_hint); }
    uint32_t GetSecondValue() const { return uint32_t(m_hint >> 32); }
    std::shared_ptr<ZELKPacket> Clone() const override;
};

// Position, attitude, heave or pan record; the copy keeps the record's concrete class.
class PosDataPacket : public NodePacketBase<std::shared_ptr<IPosData>, PosDataType> {
public:
    using NodePacketBase::NodePacketBase;
    std::shared_ptr<ZELKPacket> Clone() const override;
};

// Primary GNSS status, with its per-satellite entries.
class GNSSPacket : public NodePacketBase<std::shared_ptr<ApplanixDataDefinitions::PrimaryGNSS_Status>, GNSSType> {
public:
    using NodePacketBase::NodePacketBase;
    std::shared_ptr<ZELKPacket> Clone() const override;
};

// One rendered sidescan picture. Clone shares the image instead of copying it.
template <typename T, int id>
class MassSideScanPacket : public ZELKPacket {
public:
    std::shared_ptr<std::vector<T>> image;
    int32_t width = 0;
    int32_t height = 0;
    double start_time = 0.0;
    double end_time = 0.0;
    double sound_velocity = 0.0;
    double min_range = 0.0;
    double max_range = 0.0;
    int32_t sonar_id_number = 0;

    std::shared_ptr<ZELKPacket> Clone() const override { return std::make_shared<MassSideScanPacket>(*this); }
    int GetType() const override { return id; }
};
using MassSideScan16uPacket = MassSideScanPacket<unsigned short, MassSideScan16uType>;
using MassSideScan32fPacket = MassSideScanPacket<float, MassSideScan32fType>;

using SCAN_PACKET = std::shared_ptr<SonarScanPacket>;
using SCAN32F_PACKET = std::shared_ptr<SonarScan32fPacket>;
using SETUP_PACKET = std::shared_ptr<SonarSetupPacket>;
using STATE_PACKET = std::shared_ptr<SystemStatePacket>;
using BATHY_PACKET = std::shared_ptr<BathyPointsPacket>;
using SNIPPET_PACKET = std::shared_ptr<SnippetScanPacket>;
using SNIPPET32F_PACKET = std::shared_ptr<SnippetScan32fPacket>;
using SNIPPETBS_PACKET = std::shared_ptr<SnippetScanBSPacket>;
using SIDESCAN_PACKET = std::shared_ptr<SideScanPacket>;
using SIDESCAN32F_PACKET = std::shared_ptr<SideScan32fPacket>;
using MASS_SIDESCAN16U_PACKET = std::shared_ptr<MassSideScan16uPacket>;
using MASS_SIDESCAN32F_PACKET = std::shared_ptr<MassSideScan32fPacket>;
using SONAR_STATUS_PACKET = std::shared_ptr<SonarStatusPacket>;
using POSDATA_PACKET = std::shared_ptr<PosDataPacket>;
using NAVIGATION_ACC_PACKET = std::shared_ptr<NavigationAccuracyPacket>;
using GNSS_PACKET = std::shared_ptr<GNSSPacket>;
using GENERAL_STATUS_PACKET = std::shared_ptr<GeneralStatusPacket>;
using APPLANIX_INFO_PACKET = std::shared_ptr<ApplanixInfoPacket>;
using S7K_INS_PACKET = std::shared_ptr<S7kINSDataPacket>;
