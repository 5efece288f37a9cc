#pragma once
// Linear intensity map x·b + (H − c·H) of water-column scans and sidescan pictures, H half of
// full scale (127.5 for 8-bit, 32767.5 for 16-bit and float samples).

#include "model/ProcessPacketNodeBase.h"
#include "nodes/BrightnessContrastFilterConfig.h"
#include "nodes/PictureStages.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace log4cpp {
class Category;
}

class CompensateBrightness {
public:
    void Set(float brightness, float contrast) {
        m_brightness.exchange(brightness);
        m_contrast.exchange(contrast);
    }
    float GetBrightness() const { return m_brightness.load(); }
    float GetContrast() const { return m_contrast.load(); }

    void ApplyFloat(float* data, size_t n);
    // What ApplyFloat does to each sample, v * scale + offset: false when it leaves them.
    bool ScaleAndOffset(float& scale, float& offset) const;
    // bytesPerSample 1: 8-bit samples; otherwise 16-bit.
    void ApplyInteger(uint8_t* samples, size_t n, int bytesPerSample);

private:
    std::atomic<float> m_brightness{1.0f};
    std::atomic<float> m_contrast{1.0f};
    std::vector<float> m_work;
};

class BrightnessContrastNode : public ProcessPacketNodeNoChange,
                               public BrightnessContrastFilterConfig,
                               public PictureStageReader {
public:
    void SetBrightnessContrast(float brightness, float contrast) override;
    float GetBrightness() const { return m_scan.GetBrightness(); }
    float GetContrast() const { return m_scan.GetContrast(); }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) override;
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) override;

private:
    CompensateBrightness m_scan;
    CompensateBrightness m_scan32f;
    CompensateBrightness m_mass16u;
    CompensateBrightness m_mass32f;
};
