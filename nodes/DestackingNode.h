#pragma once
// Smooths the range of the main bottom detections where neighbours differ only by small
// relative steps (the staircase of detections quantised to whole samples); real steps of the
// bottom are left alone. Settings come from the "destacker" group, read once at construction.

#include "model/ProcessPacketNodeBase.h"
#include "services/SettingsKeys.h"

#include <vector>

namespace log4cpp {
class Category;
}
struct BathyPoint;

class DestackingNode : public ProcessPacketNodeNoChange {
public:
    DestackingNode();
    explicit DestackingNode(const DestackerSettings& settings);

    bool IsEnabled() const { return m_enabled; }
    const std::vector<float>& GetWindow() const { return m_window; }

    // Destacks one main detection list in place (lists shorter than two, or than half the
    // window, are left as they are).
    void Destack(std::vector<BathyPoint>& main);

    static log4cpp::Category& s_log;

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    std::vector<float> m_window;
    std::vector<float> m_padded, m_smoothed, m_steps, m_paddedSteps, m_weights, m_sortedSteps;
    bool m_enabled = false;
    float m_power = 0.0008f;
    int m_flen = 23;
};
