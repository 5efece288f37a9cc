#pragma once
// The display records every sub-facade, wedge relay and display veduru holds and hands to the
// views: plain values, copied whole. Per-head maps are keyed by the head index (0 for a single
// head or the primary, 1 for the secondary).

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace zelk_gui_facade {

// The cursor position a wedge view reports while the mouse moves over the wedge.
struct CursorInfo {
    double x = 0.0;
    double y = 0.0;
    double bearing = 0.0;  // degrees
    int32_t beamIndex = 0;
    int32_t spare = 0;
};

// Values of the newest ping, shown by the text overlay and the status bar.
struct WedgeImageInfo {
    double sweepTime = 0.0;  // microseconds
    double bandwidth = 0.0;
    std::map<int32_t, double> startFrequency;  // kHz, lower edge of the transmit band
    std::map<int32_t, double> stopFrequency;   // kHz, upper edge
    std::map<int32_t, int32_t> pingNumber;
    std::map<int32_t, double> time;  // seconds since 1970 UTC
    bool showTimestamp = true;
    double pingRate = -1.0;   // Hz
    double frameRate = -1.0;  // frames per second
    std::map<int32_t, int32_t> lostPackets;
    int32_t lostPacketTotal = 0;
    int32_t lostPacketPeriod = 0;  // seconds over which packets were counted
    std::map<int32_t, double> nadirDepth;
    std::map<int32_t, float> soundSpeed;
    double roll = 0.0;  // degrees
    double pitch = 0.0;
    double yaw = 0.0;
    bool attitudeValid = false;
    double boatRoll = 0.0;
    double boatPitch = 0.0;
    bool boatRollShown = false;
    bool boatPitchShown = false;
    double steeringAngle = 0.0;  // degrees
    bool showSteeringAngle = false;
    double resolution = std::numeric_limits<double>::quiet_NaN();
    double focusDistance = -1.0;
    bool staleTime = false;
    bool timeMismatch = false;
    bool notificationPending = false;
};

// Lower and upper edge of the transmit band in kHz, from the centre frequency and the signed
// bandwidth in Hz; both are the centre frequency / 1000 when that is not a number.
template <class F>
void BandEdges(F centre, F bandwidth, double& start, double& stop)
{
    if (std::isnan(centre)) {
        start = stop = double(centre / F(1000));
        return;
    }
    const F half = std::fabs(bandwidth) / F(2);
    start = double(float((centre - half) / F(1000)));
    stop = double(float((centre + half) / F(1000)));
}

// A head time is current when it is not negative and at most one day old; a future time is
// current.
inline bool IsCurrentHeadTime(double t, double now)
{
    if (std::isnan(t) || t < 0.0)
        return false;
    return now - t <= 86400.0;
}

struct DisplaySettings {
    int32_t guiGateMode = 0;
    double setupValue16 = 0.0;  // the setup record's floats at bytes 16 and 20, widened
    double setupValue20 = 0.0;
    double oldStartScan = 0.0;
    double oldStopDepth = 0.0;
    double oldStopRange = 0.0;
    double rangeSpan = 0.0;
    double rangeStart = 0.0;
    double wedgeRotation = 0.0;  // degrees
    double viewingSector = 0.0;  // degrees
    int32_t rollCompensationSetting = 0;
    double minimumAngle = 0.0;
    bool flipImage = false;
    bool setupFlag73 = false;
    bool followingBottom = false;
    double totalRange = 0.0;  // not filled by the sub-facades
    bool rollCompensated = false;
    CursorInfo cursor;
    WedgeImageInfo imageInfo;
};

}  // namespace zelk_gui_facade
