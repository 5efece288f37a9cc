#pragma once
// ThresholdNode clamps float samples into what a 16-bit sample holds before the chain returns
// to integers. NoiseThresholdNode sets integer samples below a fraction of full scale to 0.

#include "model/ProcessPacketNodeBase.h"
#include "nodes/PictureStages.h"

#include <atomic>
#include <memory>

namespace log4cpp {
class Category;
}

class ThresholdNode : public ProcessPacketNodeNoChange, public PictureStageReader {
public:
    // Values below lowerThreshold become belowValue, values above upperThreshold aboveValue;
    // a value equal to a threshold stays. A lower threshold above the upper one clips nothing.
    ThresholdNode(float lowerThreshold = 1.0f, float belowValue = 0.0f, float upperThreshold = 65535.0f,
                  float aboveValue = 65535.0f);

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) override;

private:
    const float m_lower, m_belowValue, m_upper, m_aboveValue;
};

class ISonarSetup;

class NoiseThresholdNode : public ProcessPacketNodeBase {
public:
    NoiseThresholdNode();

    // Fraction of full scale (1.0 the largest sample value); 0 or less switches it off.
    void SetThreshold(double threshold) { m_threshold.store(threshold); }
    double GetThreshold() const { return m_threshold.load(); }
    // Sends the setup to the outputs as a setup packet announcing every setting.
    void PushSonarSetup(const std::shared_ptr<ISonarSetup>& setup);

    // Scans go to _ProcessScan without being copied first.
    void ProcessScanEntry(const SCAN_PACKET& scan) override;

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;

private:
    std::atomic<double> m_threshold{0.0};
};
