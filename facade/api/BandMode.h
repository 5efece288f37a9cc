#pragma once
// Named transmit band modes and the arithmetic between range resolution and pulse: sound speed
// 1500 m/s, resolution in centimetres, bandwidth in kHz, sweep time in microseconds; rounding is
// half away from zero.

#include <QString>

namespace zelk_gui_facade {

class BandMode {
public:
    enum Type : int { Custom = 0, FMShortRange = 1, FMLongRange = 2, FMExtendedRange = 3, CW = 4 };

    BandMode() = default;
    // The requested resolution, limited to the type's maximum resolution.
    BandMode(int type, double resolution);

    // The band mode of a pulse: CW for bandwidth 0, the FM modes by their sweep times, else custom.
    static BandMode FromPulse(double bandwidth, double sweepTime);

    int GetType() const { return type; }
    double GetResolution() const { return resolution; }
    // Types 1 to 3: the CW pulse length of their sweep time; any other type 37.5.
    double MaxResolution() const;
    // 0 for CW; 0 with an ERROR line for custom and unknown types.
    double Bandwidth() const;
    // 0 with an ERROR line for custom and unknown types.
    double SweepTime() const;

    bool operator==(const BandMode& other) const { return type == other.type && resolution == other.resolution; }
    bool operator!=(const BandMode& other) const { return !(*this == other); }

    int type = Custom;
    double resolution = 0.0;
};

// "FM Short range", "FM Long range", "FM Extended range", "CW", any other "Unknown".
QString BandModeName(int type);

}  // namespace zelk_gui_facade
