#pragma once
// Folds the POS MV position, accuracy, GNSS and general status packets into one INS snapshot
// and sends it, with the flags that select the 7k navigation records, on every POS MV position
// once the inputs those records need have been seen.

#include "model/ProcessPacketNodeBase.h"
#include "navigation/records/S7kINS_Data.h"

#include <cstdint>

namespace log4cpp {
class Category;
}
namespace ApplanixDataDefinitions {
class IApplanixGroup10;
}

class S7kINSNode : public ProcessPacketNodeNoChange {
public:
    enum InputBits : uint32_t {
        PositionBit = 1,
        VelocityBit = 2,
        AttitudeBit = 4,
        HeaveBit = 8,
        AccuracyBit = 16,
        GnssBit = 32,
        GeneralStatusBit = 64,
    };

    // Position-quality code of a general status; false when no rule gives one.
    static bool PositionQuality(uint32_t statusB, uint32_t statusC, uint32_t extended, uint32_t extended2,
                                uint8_t& code);

    static log4cpp::Category& s_log;

protected:
    void _ProcessPosData(const POSDATA_PACKET& packet) override;
    void _ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& packet) override;
    void _ProcessGNSS(const GNSS_PACKET& packet) override;
    void _ProcessGeneralStatus(const GENERAL_STATUS_PACKET& packet) override;

private:
    enum class Kind { Position, Accuracy, Status };
    void CheckChronology(double t, Kind kind);
    void Update(double t, uint32_t mask);

    S7kINS_Data m_data;
    uint32_t m_seen = 0;
    uint32_t m_seen2 = 0;
    uint32_t m_pending = 0;
    uint32_t m_pending2 = 0;
};
