#pragma once
// The records the panels of a live bathymetric sonar read from its sub-facade, returned whole
// by copy: the state shown by the panels, the status groups of the status bar and the 7k
// server's state.

#include "Engine/Resolution.h"
#include "facade/api/DeveloperVeduru.h"
#include "model/SonarTypeInfo.h"
#include "model/SystemStateRecords.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace zelk_gui_facade {

// The adaptive gating of the bottom detection, as BathyState::autoGateMode carries it.
enum AdaptiveGates : int32_t {
    AdaptiveGatesOff = 0,
    AdaptiveGatesAuto = 1,
    AdaptiveGatesManualNormal = 2,
    AdaptiveGatesManualWide = 3,
    AdaptiveGatesManualNarrow = 4,
};

struct BathyState {
    bool controlsEnabled = false;  // every link connected and not passive
    bool passiveConnection = false;
    int32_t guiGateMode = 0;
    int32_t rollCompensationSetting = 0;
    bool singleBand = false;
    bool pitchCompensation = false;
    bool dualHead = false;
    double wedgeOverlap = 0.0;
    uint8_t setupDualHeadFlag = 0;
    double openingAngle = 0.0;  // degrees
    double maxOpeningAngle = 0.0;
    double direction = 0.0;
    double bandWeight = 0.0;
    int32_t resampling = 0;
    double gateStart = 0.0;
    double gateStop = 0.0;
    double modelValueA = 0.0;
    bool autoAdaptiveGates = false;
    int32_t autoGateMode = 0;  // AdaptiveGates
    int32_t ampPhase = 0;
    int32_t operationMode = 0;
    bool negativeTestPointRange = false;
    double tilt = 0.0;
    int32_t sidescanMode = 0;
    double soundVelocity = 0.0;  // m/s; below 0 automatic
    QString soundVelocityText;   // "AUTO" when automatic
    bool manualSoundVelocity = false;
    bool automaticSoundVelocity = false;
    bool forceAutoSoundVelocityDisplay = false;
    double pingRate = 0.0;
    int32_t groupSize = 0;
    int32_t colinearityLimit = 0;
    int32_t intensityLimit = 0;
    double setupValue16 = 0.0;
    double setupValue20 = 0.0;
    bool s7kWaterColumnActive = false;
    bool s7kSidescanActive = false;
    QStringList sonarIds;
    QStringList nickNames;
    bool modelFeatureA = false;
    std::vector<std::pair<QString, int32_t>> beamDistributions;  // label, id
    bool bandTextsValid = false;
    std::vector<std::pair<QString, int32_t>> bandTexts;  // "<kHz> kHz", set index
    int32_t msbDisplayedData = 1;
    bool followingBottom = false;
    bool displayWaterColumn = false;
    bool waterColumnStreaming = false;
    bool standardType = false;
    bool snippetStreaming = false;
    bool displaySidescan = false;
    bool sidescanStreaming = false;
    bool notSubtype6 = false;
    double sidescanLength = 0.0;
    bool graphicalZoom = false;
    bool gainCompensate = false;
    bool allLinksConnected = false;
    bool playing = false;
    double brightness = 0.0;
    double contrast = 0.0;
    bool recording = false;
    QDateTime recordingStart;  // UTC
    QString recordingFile;
    int32_t showGridMode = 0;
    double minimumAngle = 0.0;
    double maxViewingSector = 0.0;
    QStringList firmwareTexts;
    std::vector<bool> primaryFlags;
    Resolution resolution;
    int32_t streamingMode = 0;
    std::vector<std::pair<QString, int32_t>> sidescanSources;  // label, streaming mode
    SonarTypeInfo sonarType;
    DeveloperSettings positionProvider;
    double multidetectSensitivity = 0.0;
    bool singleBandCopy = false;
};

// One group of the status bar. Colours are Qt global colour numbers (0 none).
struct SonarStatusGroup {
    QString description;
    QString state;
    QString name;
    uint16_t firstColour = 0;
    uint16_t secondColour = 0;
};

struct SonarStatusInfo {
    enum Group : int { BottomSearch = 0, Bathymetry = 1, Sidescan = 2, WaterColumn = 3, Snippets = 4 };
    SonarStatusGroup groups[5];
};

struct S7kStreamEntry {
    bool streaming = false;
    bool saturated = false;
    QString text;
    uint16_t colour = 0;
};

struct S7kInfo {
    enum Stream : int { Bathymetry = 0, Sidescan = 1, WaterColumn = 2, Snippets = 3 };
    S7kSettings settings;
    QString failureText;  // "S7k Server Failure: Port" when the server failed to listen
    S7kStreamEntry streams[4];
};

}  // namespace zelk_gui_facade

Q_DECLARE_METATYPE(zelk_gui_facade::AdaptiveGates)
