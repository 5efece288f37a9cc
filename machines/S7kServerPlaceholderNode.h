#pragma once
// Stands in for the 7k server node in the live graph until that node is available: passes
// every packet on unchanged and keeps the sound velocity profile it is given.

#include "model/ProcessPacketNodeBase.h"

#include <memory>
#include <mutex>

namespace S7kDataDefinitions {
class SoundVelocityProfile;
}

class S7kServerPlaceholderNode : public ProcessPacketNodeNoChange {
public:
    S7kServerPlaceholderNode();
    ~S7kServerPlaceholderNode() override;

    // None clears the stored profile.
    void SetSoundVelocityProfile(std::unique_ptr<S7kDataDefinitions::SoundVelocityProfile> profile);
    bool HasSoundVelocityProfile();

private:
    std::mutex m_mutex;
    std::unique_ptr<S7kDataDefinitions::SoundVelocityProfile> m_profile;
};
