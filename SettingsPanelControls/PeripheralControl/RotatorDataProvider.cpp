/*
 * Turns angle telegrams from the rotator thread into position records for the processing graph.
 * The input function reaches the node through a shared guard, whose mutex is held while a telegram
 * is handled. The destructor clears the guard's pointer under that mutex, so a late call finds no
 * node.
 */
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"

#include "model/NodePackets.h"
#include "navigation/records/PanRotationNoTilt.h"

RotatorDataProvider::RotatorDataProvider() : m_guard(std::make_shared<Guard>()) { m_guard->node = this; }

RotatorDataProvider::~RotatorDataProvider()
{
    std::lock_guard<std::mutex> lock(m_guard->mutex);
    m_guard->node = nullptr;
}

std::shared_ptr<RotatorDataProvider::InputFunction> RotatorDataProvider::GetInputCallback()
{
    std::weak_ptr<Guard> weak = m_guard;
    m_input = std::make_shared<InputFunction>([weak](const TelegramStruct& telegram) {
        auto guard = weak.lock();
        if (!guard) return;
        // Held through the whole handling, so the node cannot be destroyed halfway through a
        // record.
        std::lock_guard<std::mutex> lock(guard->mutex);
        if (guard->node) guard->node->_OnRotatorRecord(telegram);
    });
    return m_input;
}

void RotatorDataProvider::SetTimeSyncer(std::shared_ptr<TimeSyncer> syncer)
{
    std::lock_guard<std::mutex> lock(m_syncerMutex);
    m_timeSyncer = std::move(syncer);
}

void RotatorDataProvider::_OnRotatorRecord(const TelegramStruct& telegram)
{
    std::shared_ptr<TimeSyncer> syncer;
    {
        std::lock_guard<std::mutex> lock(m_syncerMutex);
        // Copied out so that the syncer stays alive if SetTimeSyncer replaces it meanwhile.
        syncer = m_timeSyncer;
    }
    if (!syncer) return;
    // Data that is not six digits would read as counts 0, a wrong angle in every consumer.
    if (!telegram.DataIsDigits()) return;
    const double value = syncer->GetOffset().first;  // 0 when the syncer had no recent update
    auto record = std::make_shared<PanRotationNoTilt>(value, telegram.ToBytes());
    SendToOutputs(std::make_shared<PosDataPacket>(std::shared_ptr<IPosData>(std::move(record))));
}
