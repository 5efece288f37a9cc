/*
 * Clones packets deeply: the new packet gets its own copy of the record, so changing one does not
 * alter the other. A packet without a record clones to one without a record, and the hint is
 * passed on as it is.
 */
#include "model/NodePackets.h"
#include "model/SonarSetup.h"
#include "model/SonarStatus.h"
#include "model/SystemState.h"

std::shared_ptr<ZELKPacket> SonarSetupPacket::Clone() const
{
    // The converting constructor copies the record and the old start and stop scan where > 0.
    auto copy = m_data ? std::make_shared<SonarSetup>(m_data) : nullptr;
    return std::make_shared<SonarSetupPacket>(std::move(copy), m_hint);
}

std::shared_ptr<ZELKPacket> SystemStatePacket::Clone() const
{
    auto copy = m_data ? std::make_shared<SystemState>(*m_data) : nullptr;
    return std::make_shared<SystemStatePacket>(std::move(copy), m_hint);
}

std::shared_ptr<ZELKPacket> SonarStatusPacket::Clone() const
{
    auto copy = m_data ? std::make_shared<SonarStatus>(*m_data) : nullptr;
    return std::make_shared<SonarStatusPacket>(std::move(copy), m_hint);
}
