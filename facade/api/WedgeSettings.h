#pragma once
// What a wedge view needs to know about its head beyond the data: geometry, display switches and
// colours, copied from the head's setup and system state by the head's wedge relay.

#include "model/SystemStateRecords.h"

#include <cstdint>

namespace zelk_gui_facade {

struct WedgeSettings {
    int32_t rollCompensationSetting = 0;
    bool followingBottom = false;
    bool metric = false;
    bool graphicalZoom = false;
    bool acousticZoom = false;
    bool timeTrace = false;
    double displayTextSize = 0.0;
    int32_t bottomPointSize = 0;
    int32_t showGridMode = 0;
    double minimumAngle = 0.0;
    bool bathymetricFrames = false;  // the machine's frames are pings, not scans
    bool reservedFlag = false;
    bool secondaryHead = false;
    double startRange = 0.0;
    double stopRange = 0.0;
    double direction = 0.0;         // degrees
    double viewingSector = 0.0;     // degrees
    double orientationAngle = 0.0;  // degrees
    bool dualHead = false;
    int32_t privilege = 0;
    BathyPointsColor bathyPointColors;  // ARGB: good, low SNR, flyer, bad, multidetect
    int32_t wedgeDisplayPreference = 0;
    SubWedgeParams motionDisplay;  // the sub-wedge part of the motion-detection parameters
};

}  // namespace zelk_gui_facade
