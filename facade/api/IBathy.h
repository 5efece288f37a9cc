#pragma once
// What the panels of a live bathymetric sonar read and change: the four records of the
// sub-facade and its settings, in slot order. The setters send the request to the machines; the
// records follow when the machines report back.

#include "RecordedSession/RecordingInfo.h"
#include "facade/api/BathyRecords.h"
#include "facade/api/DisplaySettings.h"
#include "machines/SonarControls.h"
#include "remote/nodes/GridGenerator.h"

#include <QString>

#include <cstdint>

namespace zelk_gui_facade {

class IBathy {
public:
    virtual BathyState GetBathyState() = 0;
    virtual DisplaySettings GetDisplaySettings() = 0;
    virtual SonarStatusInfo GetSonarStatusInfo() = 0;
    virtual S7kInfo GetS7kInfo() = 0;
    virtual double GetRecordingTimeRemaining() = 0;
    virtual void SetBathyAmpPhase(int32_t value) = 0;
    // 1 automatic adaptive gates; 0, 2, 3, 4 the fixed presets.
    virtual void SetAutoGateMode(int32_t mode) = 0;
    virtual void SetDisplayWaterColumn(bool display) = 0;
    virtual void SetDisplaySideScan(bool display) = 0;
    virtual void SetStreamingMode(StreamingMode mode) = 0;
    virtual void ChangeBeamDistribution(BeamDistribution distribution) = 0;
    virtual void SetMsbDisplayedData(MsbDisplayedFrequency displayed) = 0;
    virtual void RollCompensate(bool on) = 0;
    virtual void SetFollowBDA(bool follow) = 0;
    virtual void ChangeOperation(int32_t mode) = 0;
    virtual void SetMultiDetectSensitivity(double sensitivity) = 0;
    virtual void SetResolution(Resolution resolution) = 0;
    virtual void SetGateTilt(double tilt) = 0;
    virtual void SetMatchFilter(bool on) = 0;
    virtual void ChangeSoundVelocity(double soundVelocity) = 0;
    virtual void ChangeAutoSoundVelocity(bool automatic) = 0;
    virtual void ChangeGateMode(int32_t mode) = 0;
    virtual void ChangeUpperFilter(double value) = 0;
    virtual void ChangeLowerFilter(double value) = 0;
    virtual void ChangeOpeningAngle(double degrees) = 0;
    virtual void ChangeDirection(double degrees) = 0;
    virtual void ChangeFollowingBottom(bool following) = 0;
    virtual void ChangeStatThreshold(int32_t groupSize, int32_t colinearityLimit, int32_t intensityLimit) = 0;
    virtual void S7kServerOn(bool on) = 0;
    virtual void S7kServerSetPort(uint16_t port) = 0;
    virtual void S7kServerSetAutoStart(bool autoStart) = 0;
    virtual void S7kServerSetForcePush(bool forcePush) = 0;
    virtual void S7kServerSetMultiDetectPoints(bool upper, bool lower) = 0;
    virtual void SetS7kRealTimeExport(bool on) = 0;
    virtual void SetPositionProviderAddress(uint32_t address) = 0;
    virtual void ReservedOperationA(bool value) = 0;
    virtual void SetDisplayOption(bool option) = 0;
    virtual void SetStateFlag683(bool flag) = 0;
    virtual void SetProtegeFlag(bool poppedOut) = 0;
    virtual void ReservedOperationB(bool value) = 0;
    virtual void EnableGraphicalZoom(bool enable) = 0;
    // Starting returns false, and starts nothing, within one second of the previous start.
    virtual bool SetRecording(bool on, RecordingInfo info) = 0;
    virtual void SetPlaying(bool playing) = 0;
    virtual void ReservedOperationC(bool value) = 0;
    virtual void SetSideScanLength(double length) = 0;
    virtual void SetBrightnessContrast(double brightness, double contrast) = 0;
    virtual void SetSonarTiming(int source, QString server) = 0;
    virtual void SetTriggerEdge(TriggerEdge edge) = 0;
    virtual void ChangeBottomPointSize(int32_t size) = 0;
    virtual void ChangeDisplayTextSize(int32_t size) = 0;
    virtual void ChangeWedgeDisplayPreference(WedgeDisplayPreference preference) = 0;
    virtual void SetImageQuality(int quality) = 0;
    virtual void ChangeUnitSystem(UnitSystem units) = 0;
    virtual void ChangeBathyPointColor(BathyPresetColors preset, BathyPointsColor colors) = 0;
    virtual void StartGridGeneration(GridGeneratorParams params) = 0;
    virtual void SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) = 0;
    // The POS data connection of the position panel: true prepares the POS server, false stops
    // its data.
    virtual void SetPosConnected(bool connected) = 0;

protected:
    ~IBathy() = default;
};

}  // namespace zelk_gui_facade
