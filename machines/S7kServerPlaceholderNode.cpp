#include "machines/S7kServerPlaceholderNode.h"

#include "Export/S7kNavigationRecords.h"

S7kServerPlaceholderNode::S7kServerPlaceholderNode() = default;
S7kServerPlaceholderNode::~S7kServerPlaceholderNode() = default;

void S7kServerPlaceholderNode::SetSoundVelocityProfile(std::unique_ptr<S7kDataDefinitions::SoundVelocityProfile> profile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_profile = std::move(profile);
}

bool S7kServerPlaceholderNode::HasSoundVelocityProfile() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_profile != nullptr;
}
