#pragma once
// Power-law intensity curve: integer samples through a cached lookup table, float sidescan
// pictures directly. 16-bit samples v become nearest((v / 65536)^(1/g) × 65535); 8-bit samples
// take the inverse of the 8-bit curve (v becomes the largest k whose curve value is at most v).

#include "model/ProcessPacketNodeBase.h"
#include "nodes/GammaFilterConfig.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace log4cpp {
class Category;
}

class CompensateGamma {
public:
    void SetGamma(double gamma);
    double GetGamma() const { return m_gamma.load(); }

    // bytesPerSample 2: 16-bit table; anything else: 8-bit table over n bytes.
    void ApplyInteger(uint8_t* samples, size_t n, int bytesPerSample);
    void ApplyFloat(float* data, size_t n);

    // The curve values of the table for bits (8 or 16), built on demand.
    std::vector<int32_t> CurveValues(int bits);
    int GetBuildCount() const { return m_builds; }

private:
    // Under the mutex; true when a table for bits is in place.
    void _BuildTable(int bits, double gamma);

    std::atomic<double> m_gamma{1.0};
    std::vector<float> m_work;
    std::vector<int32_t> m_levels;
    std::vector<int32_t> m_values;
    int m_tableBits = 0;
    std::vector<uint8_t> m_lut8;
    std::vector<uint16_t> m_lut16;
    int m_builds = 0;
    std::mutex m_mutex;
};

class GammaFilterNode : public ProcessPacketNodeNoChange, public GammaFilterConfig {
public:
    void SetGammaCorrection(double gamma) override;
    double GetGammaCorrection() const { return m_scan.GetGamma(); }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) override;
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) override;

private:
    CompensateGamma m_scan;
    CompensateGamma m_mass16u;
    CompensateGamma m_mass32f;
};
