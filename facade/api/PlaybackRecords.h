#pragma once
// The records the playback sub-facade hands to the playback panels and export dialogs, copied
// whole: playback state and settings, the display set-up with the frame counters, and the states
// of the 7k and media exports.

#include "facade/api/DisplaySettings.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

namespace zelk_gui_facade {

struct PlaybackInfo {
    bool stateReceived = false;  // the first system state has arrived
    int32_t showGridMode = 0;
    bool gainCompensate = false;
    bool orientationOverride = false;  // the image-flip switch
    double rotation = 0.0;             // tilt plus orientation angle, degrees
    double orientationAngleOverride = 0.0;  // added to the recorded orientation, degrees; 0 when opened
    bool playing = false;
    double playbackSpeed = 1.0;
    double noiseThreshold = 0.0;
    double brightnessDb = 0.0;
    double contrastPercent = 0.0;
    double medianFilterMaskSize = 0.0;
    bool isBathyRecording = false;  // frames are bathymetric pings
    bool singleHead = false;
    bool singleHead2 = false;
    bool graphicalZoom = false;
    std::vector<QString> headNames;  // the wedge relays' names, in the order opened
    // The recorded heads' names (setup records), beside headNames; empty where none was recorded.
    std::vector<QString> sonarNames;
    QString folderPath;              // the played session's folder
    // Not filled by the playback sub-facade.
    std::vector<QString> texts;
    std::vector<int32_t> numbers;
    int32_t number = 0;
    bool flag = false;
};

// The display record of the recording in focus and its frame counters.
struct PlaybackDisplaySettings : DisplaySettings {
    int32_t numberOfFrames = 0;
    int32_t currentPingTime = 0;  // seconds since 1970 of the current ping
    int32_t currentFrame = 0;
};

struct S7kExportStatus {
    bool exporting = false;
    bool primaryDone = false;
    bool secondaryDone = false;  // set in advance for a single head
    int32_t progress = 0;        // mean of the exporters' last values
    int32_t startPing = 0;
    int32_t stopPing = 0;
    QString s7kFile;
    QString error;
    bool followBda = false;
    QString statusText;  // "Exporting to M_<name> and S_<name>" of a head pair
};

// (name, codec identifier) of every video codec the video writer offers.
using VideoCodecList = QVector<QPair<QString, int>>;

// The state of an image or a video export; each keeps its own, PlaybackChanged's bit tells
// which changed.
struct MediaExportStatus {
    bool exporting = false;
    int32_t progress = 0;
    int32_t startPing = 0;
    int32_t stopPing = 0;
    QString imageFolder;
    QString videoFile;
    QString selectedFormat;
    QString error;
    QString currentPingFile;  // the file of the last current-ping export
    VideoCodecList availableCodecs;
    int32_t codec = 0;  // the video codec chosen, or that of the running export
};

}  // namespace zelk_gui_facade
