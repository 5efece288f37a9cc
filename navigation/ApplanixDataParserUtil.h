#pragma once
// POS MV real-time data port: "$GRP" groups 1, 102, 111 become position records, 2, 3, 10, 99
// status records and 112 an NMEA GGA sentence. Times are converted to UTC with the GPS week and
// GPS-UTC offset of the current primary GNSS status (group 3).

#include "navigation/PositionDataParserUtil.h"

#include <functional>
#include <optional>

class ApplanixDataParserUtil : public PositionDataParserUtil {
public:
    ApplanixDataParserUtil();
    ~ApplanixDataParserUtil() override;

    std::unique_ptr<ProviderSpecificPositionData> ParseProviderData() override;
    std::unique_ptr<NmeaGGA> ParseNmea() override;
    std::size_t DropPacketStart() override;
    std::int64_t FindPacketStart() override;
    std::shared_ptr<IPosData> ParsePosition() override;
    int GetPacketType() override;
    bool BufferContainsNextPacket() override;
    bool CheckPacket() override;
    bool IsPacketReady() override;

    const ApplanixDataDefinitions::PrimaryGNSS_Status* GetGnssStatus() const { return m_gnssStatus.get(); }
    const Version& GetFirmwareVersion() const { return m_firmwareVersion; }

    // The workstation clock used for receive times (UTC seconds since 1970); replaceable in tests.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

protected:
    std::size_t _PartialStartLength() const override;

private:
    std::uint16_t _GroupId() const;
    std::size_t _FrameLength() const;
    // Drops a group whose frame is shorter than what its record reads; true when it is long enough.
    bool _HasLength(std::size_t needed, const char* what);
    // Removes the group's fixed length, never more than its own frame.
    void _RemoveGroup(std::size_t fixedLength);
    std::optional<double> _UnixTime(const std::uint8_t* group) const;

    std::unique_ptr<ApplanixDataDefinitions::PrimaryGNSS_Status> m_gnssStatus;
    Version m_firmwareVersion;
    std::function<double()> m_clock;
};
