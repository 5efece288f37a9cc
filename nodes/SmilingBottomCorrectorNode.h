#pragma once
// Corrects the main detection angles of bathymetry for a transmit fan steered by phi:
// angle = asin(cos phi * sin angle). Records are changed in place.

#include "model/ProcessPacketNodeBase.h"

namespace log4cpp {
class Category;
}

class SmilingBottomCorrectorNode : public ProcessPacketNodeNoChange {
public:
    static log4cpp::Category& s_log;

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;
};
