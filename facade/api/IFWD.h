#pragma once
// What the panels and views of a live forward-looking sonar read and change: its settings record,
// its display record and its settings, in slot order. The setters send the request to the
// machine; the records follow when the machine reports back.

#include "Engine/Resolution.h"
#include "facade/api/DisplaySettings.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zelk_gui_facade {

struct FWDState {
    bool controlsEnabled = false;  // the head is connected and not passive
    bool passiveConnection = false;
    double modelValueA = 0.0;
    double stopRange = 0.0;
    double startRange = 0.0;
    double focus = 0.0;
    double viewingSector = 0.0;
    double pingRate = 0.0;
    double orientationAngle = 0.0;
    double direction = 0.0;
    double soundVelocity = 0.0;
    bool autoGain = false;
    double gain = 0.0;
    bool flipImage = false;
    int32_t triggerMode = 0;
    double legacyRangeA = 0.0;  // the setup record's floats at bytes 16 and 20
    double legacyRangeB = 0.0;
    bool waterColumnStreaming = false;
    bool displayWaterColumn = false;
    bool graphicalZoom = false;
    bool gainCompensate = false;
    bool playing = false;
    double brightness = 0.0;
    double contrast = 0.0;
    bool recording = false;
    int32_t showGridMode = 0;
    double medianFilterMaskSize = 0.0;
    bool temporalMedian = false;
    Resolution resolution;
    QString recordingFile;  // "<session folder>/0/sonarFile.zqm" while recording
    QString spareText;
    std::vector<QString> firmwareTexts;
    std::vector<QString> sonarIds;
    std::vector<QString> nickNames;
    bool modelFeatureA = false;
};

class IFWD {
public:
    virtual ~IFWD() = default;

    virtual FWDState GetFWDState() = 0;
    virtual DisplaySettings GetDisplaySettings() = 0;
    // The views send the stop range here, and the start range to the upper filter.
    virtual void ChangeLowerFilter(double range) = 0;
    virtual void ChangeUpperFilter(double offset) = 0;
    virtual void ChangeOpeningAngle(double degrees) = 0;
    virtual void ChangeDirection(double degrees) = 0;
    virtual void ChangeFocusDistance(double distance) = 0;
    virtual void ChangePingRate(double rate) = 0;
    virtual void ChangeSoundVelocity(double soundVelocity) = 0;
    virtual void SetOrientationAngle(double degrees) = 0;
    virtual void SetAutoPingRate(unsigned on) = 0;
    virtual void SetResolution(Resolution resolution) = 0;
    virtual void SetShowGridMode(int mode) = 0;
    virtual void SetFlipImage(bool flip) = 0;
    virtual void SetAutoGain(bool on) = 0;
    // The head's gain (the TVG panel's gain is TVGVeduru's own).
    virtual void SetGain(double gain) = 0;
    virtual void SetDisplayOption(int option) = 0;
    virtual void NotifySystemStateChange(int ignored) = 0;
    virtual void EnableAcousticZoom(bool enable) = 0;
    virtual void EnableGraphicalZoom(bool enable) = 0;
    // False when a start is refused (the views then undo their record button).
    virtual bool SetRecording(bool start) = 0;
    virtual void SetPlaying(bool playing) = 0;
    virtual void SetBrightnessContrast(double brightness, double contrast) = 0;
    virtual void SetMedianFilterMaskSize(double size) = 0;
    virtual void SetTemporalMedian(bool on) = 0;
    virtual void SetSectorParameters(double start, double stop, double direction, double open) = 0;
    virtual void RestoreSectorParameters(double start, double stop, double direction, double open) = 0;
};

// IFWD's SetGain and TVGVeduru's SetGain share a name and argument but not a meaning: a class that
// carries both gives IFWD's its body here, so each keeps its own override.
class IFWDHeadGain : public IFWD {
public:
    void SetGain(double gain) final { SetHeadGain(gain); }

protected:
    virtual void SetHeadGain(double gain) = 0;
};

}  // namespace zelk_gui_facade
