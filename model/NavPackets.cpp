// Clone rules of the navigation packets.
#include "model/NodePackets.h"

#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"
#include "navigation/records/S7kINS_Data.h"

// Goes through the record's own Clone, as IPosData is only the interface; m_data must not be null.
std::shared_ptr<ZELKPacket> PosDataPacket::Clone() const { return std::make_shared<PosDataPacket>(m_data->Clone()); }

std::shared_ptr<ZELKPacket> GNSSPacket::Clone() const {
    return std::make_shared<GNSSPacket>(std::make_shared<ApplanixDataDefinitions::PrimaryGNSS_Status>(*m_data));
}

// Passing the 64-bit m_hint whole carries over both the record flags and the second value.
std::shared_ptr<ZELKPacket> S7kINSDataPacket::Clone() const {
    return std::make_shared<S7kINSDataPacket>(std::make_shared<S7kINS_Data>(*m_data), m_hint);
}
