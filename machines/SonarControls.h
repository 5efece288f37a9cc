#pragma once
// What a live head's machine (or a head pair's) offers the facade: the head-control interface and
// the value types its commands pass. Every value type is a registered metatype under its own name.

#include "RecordedSession/TagInfo.h"
#include "machines/IDataControls.h"
#include "model/SonarSetupData.h"
#include "model/SonarTypeInfo.h"
#include "model/StateEnums.h"
#include "model/TxPulseSettings.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class IProcessPacketNode;
class RecordingInfo;
class SessionInfo;
struct GridGeneratorParams;

enum WedgeDisplayPreference : int32_t { WedgeUp = 0, WedgeDown = 1, WedgeLeft = 2, WedgeRight = 3 };
enum UnitSystem : int32_t { Metric = 0, Imperial = 1 };
enum BathyPresetColors : int32_t { BathyPresetDefault = 0 };
enum ApertureWidth : int32_t { ApertureWide = 0, ApertureNarrow = 1, ApertureLarge = 2 };
namespace TriggerMode {
enum Mode : int32_t { Internal = 0 };
}
enum TriggerEdge : int32_t { TriggerEdgeRising = 0, TriggerEdgeFalling = 1 };
// The sonar type descriptor a head is set to.
using BeamDistribution = SonarTypeInfo;
// Stream kind (SonarDataParser) to whether its packets are processed.
using SonarDataPacketsToProcess = std::map<int, bool>;

// Recording and tags of a data machine.
class ImageRecorderMachine : public ITagRecorder {
public:
    ~ImageRecorderMachine() override = default;
    virtual void StartRecording(RecordingInfo info) = 0;
    virtual void StopRecording() = 0;
    virtual double GetRecordingTimeRemaining() = 0;
    virtual void UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> pSessionInfo) = 0;
};

class IGridGeneratorMachine {
public:
    virtual ~IGridGeneratorMachine() = default;
    virtual void StartGridGeneration(GridGeneratorParams params) = 0;
};

class IPacketProcessingMachine {
public:
    virtual ~IPacketProcessingMachine() = default;
    virtual void SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) = 0;
};

class AcousticZoomConfig {
public:
    virtual ~AcousticZoomConfig() = default;
    virtual void SetSectorParameters(double start, double stop, double direction, double open) = 0;
    virtual void RestoreSectorParameters(double start, double stop, double direction, double open) = 0;
};

// The head-control operations in slot order, after the data controls of every data machine.
class ISonarControls : public virtual IDataControls,
                       public ImageRecorderMachine,
                       public IGridGeneratorMachine,
                       public IPacketProcessingMachine,
                       public AcousticZoomConfig {
public:
    ~ISonarControls() override = default;

    virtual void ChangeBottomPointSize(int pointSize) = 0;
    virtual void ChangeDisplayTextSize(int textSize) = 0;
    virtual void ChangeWedgeDisplayPreference(WedgeDisplayPreference rotation) = 0;
    virtual void ChangeUnitSystem(UnitSystem units) = 0;
    virtual void ChangeBathyPointColor(BathyPresetColors colorcombo, BathyPointsColor colors) = 0;
    virtual void SetSonarOrientation(double roll, double pitch, double yaw) = 0;
    virtual void ChangeTxSettings(TxPulseSettings tx) = 0;
    virtual void ChangeMsbSettings(MsbSettings msb) = 0;
    virtual void ChangeTxAperture(ApertureWidth width) = 0;
    virtual void EnableAutomaticBandwidth(bool enable) = 0;
    virtual void ChangeMsbSpecificSettings(bool msbOn) = 0;
    virtual void ChangeOpeningAngle(double open) = 0;
    virtual void ChangeDirection(double direction) = 0;
    virtual void ChangeFocusDistance(double distance) = 0;
    virtual void SetResolution(Resolution res) = 0;
    virtual void SetGateTilt(double orientation) = 0;
    virtual void SetPadding(double padding) = 0;
    virtual void ChangeUpperFilter(double start) = 0;
    virtual void ChangeLowerFilter(double start) = 0;
    virtual void StopVexaScanning() = 0;
    virtual void ChangeVexaDirection(float angleDeg) = 0;
    virtual void ChangeVexaOpeningAngle(float angleDeg) = 0;
    virtual void ChangeVexaBeamNumber(int number) = 0;
    virtual void ChangeVexaDisplayAllAngles(bool showAll) = 0;
    virtual void ChangeVexaDisplayAngle(double angleDeg) = 0;
    virtual void ChangeVga(double start, double ramp) = 0;
    virtual void ChangeStatThreshold(int groupSize, int colinearity, int intensity) = 0;
    virtual void SetAutoGatePreset(int presetEnum) = 0;
    virtual void SetAutoAdaptiveGates(bool enable) = 0;
    virtual void ChangeTestPoint(int tp) = 0;
    virtual void ChangeBeamDistribution(BeamDistribution beamDistribution) = 0;
    virtual void ChangeGateMode(int enumGM) = 0;
    virtual void ChangeOperation(int mode) = 0;
    virtual void SetMultiDetectSensitivity(double sensitivity) = 0;
    virtual void SetBathyAmpPhase(int value) = 0;
    virtual void ChangeFollowingBottom(bool following) = 0;
    virtual void SetFollowBDA(bool followBDA) = 0;
    virtual void ChangePingRate(float frequency) = 0;
    virtual void ChangeMaxPingRate(float maxPing) = 0;
    virtual void SetPingAndTriggerMode(PingMode pmode, TriggerMode::Mode tmode) = 0;
    virtual void SetTriggerEdge(TriggerEdge edge) = 0;
    virtual void ChangeGains(double adc, int bf, int mf, int vf) = 0;
    virtual void SetGain(double gain) = 0;
    virtual void SetAutoGain(int ag) = 0;
    virtual void ChangeSoundVelocity(float soundVel) = 0;
    virtual void ChangeAutoSoundVelocity(bool enable) = 0;
    virtual void UpdateLastSoundVelocity(float soundVel) = 0;
    // Applies a preset, or "FACTORY"; the head's time source and NTP server stay as they are.
    virtual void ApplyPredefined(QString settingsName) = 0;
    // Applies a preset with the time source it was saved with (when it holds one).
    virtual void ApplyPredefinedWithTimeSource(QString settingsName) = 0;
    virtual void CreatePredefined(QString settingsName) = 0;
    virtual void AutoStartPlaying() = 0;
    virtual void StartPlaying() = 0;
    virtual void StopPlaying() = 0;
    virtual void RetrieveLogs() = 0;
    virtual void SendCommand(QString command) = 0;
    virtual void S7kServerOn(bool on) = 0;
    virtual void S7kServerSetPort(uint16_t port) = 0;
    virtual void S7kServerSetAutoStart(bool autoStart) = 0;
    virtual void S7kServerSetForcePush(bool forcePush) = 0;
    virtual void S7kServerSetMultiDetectPoints(bool upper, bool lower) = 0;
    virtual void SetS7kRealTimeExport(bool exp) = 0;
    virtual void SetSonarTiming(int timeSource, QString NTPServer) = 0;
    virtual void EnableAcousticZoom(bool enable) = 0;
    virtual void EnableGraphicalZoom(bool enable) = 0;
    virtual void AddExternalNode(std::unique_ptr<IProcessPacketNode> node, std::string name) = 0;
    virtual void AddNode(IProcessPacketNode* node, std::string name) = 0;
    // While roll compensation is held off for want of a POS, the head's saved settings keep the
    // roll the user set; false: they hold what the head runs again.
    virtual void KeepRollForSaving(bool keep) = 0;
};

Q_DECLARE_METATYPE(WedgeDisplayPreference)
Q_DECLARE_METATYPE(UnitSystem)
Q_DECLARE_METATYPE(BathyPresetColors)
Q_DECLARE_METATYPE(ApertureWidth)
Q_DECLARE_METATYPE(TriggerMode::Mode)
Q_DECLARE_METATYPE(TriggerEdge)
Q_DECLARE_METATYPE(SonarTypeInfo)
Q_DECLARE_METATYPE(TxPulseSettings)

// Registers the argument types of the live machine's commands under their exact names.
void RegisterSonarControlMetaTypes();
