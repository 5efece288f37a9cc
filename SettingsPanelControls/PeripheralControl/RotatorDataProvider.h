#pragma once
// The processing node through which polled pan angles enter the graph: every angle telegram
// becomes a PanRotationNoTilt stamped with the time syncer's value, sent on in a PosDataPacket.
// Packets that reach the node pass through unchanged.

#include "Engine/TimeSyncer.h"
#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"
#include "model/ProcessPacketNodeBase.h"

#include <functional>
#include <memory>
#include <mutex>

class RotatorDataProvider : public ProcessPacketNodeNoChange, public ITimeSyncerConsumer {
public:
    using InputFunction = std::function<void(const TelegramStruct&)>;

    RotatorDataProvider();
    // Waits for a telegram being handled on the rotator thread; later calls do nothing.
    ~RotatorDataProvider() override;

    // A new input function (the previous one is released); the rotator keeps a weak reference.
    std::shared_ptr<InputFunction> GetInputCallback();
    void SetTimeSyncer(std::shared_ptr<TimeSyncer> syncer) override;

private:
    void _OnRotatorRecord(const TelegramStruct& telegram);

    struct Guard {
        std::mutex mutex;
        RotatorDataProvider* node = nullptr;
    };

    std::mutex m_syncerMutex;
    std::shared_ptr<TimeSyncer> m_timeSyncer;
    std::shared_ptr<InputFunction> m_input;
    std::shared_ptr<Guard> m_guard;
};
