#pragma once
// Holds the setup, system state and status of one sonar and announces every change with a
// 64-bit change mask. Brackets gather many changes into one announcement (all bits set).
//
// What the signals carry is a snapshot: a fresh copy of the held record, made at the moment of
// the announcement. Receivers on other threads never see the record that this thread keeps
// changing.

#include "model/ISonarSetup.h"
#include "model/SystemState.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace log4cpp {
class Category;
}
struct SonarStatus;

// Bits of the setup change mask (the setters of SonarStateManager name them).
struct SonarSetupHint {
    using EnumType = uint64_t;
    static constexpr EnumType All = ~EnumType(0);
};

class StateManager : public QObject {
    Q_OBJECT
public:
    static constexpr uint64_t kAllChanged = ~uint64_t(0);

    explicit StateManager(QObject* parent = nullptr);
    ~StateManager() override;

    // ---- brackets and notification
    void BeginSetupUpdate();
    void EndSetupUpdate();
    void BeginSystemStateUpdate();
    void EndSystemStateUpdate();
    void NotifyAllSystemState();

    // ---- holders (the live records; use on the owner's thread only)
    const std::shared_ptr<ISonarSetup>& GetSonarSetup() const { return m_setup; }
    const std::shared_ptr<SystemState>& GetSystemState() const { return m_state; }
    const std::shared_ptr<SonarStatus>& GetSonarStatus() const { return m_status; }
    void SetSonarStatus(const std::shared_ptr<SonarStatus>& status) { m_status = status; }
    // The setup the presenter last displayed with; stored without any signal.
    void SetDisplaySetup(std::shared_ptr<ISonarSetup> setup) { m_displaySetup = std::move(setup); }
    const std::shared_ptr<ISonarSetup>& GetDisplaySetup() const { return m_displaySetup; }
    bool GetEffectiveFlipImage() const;
    // Fills the state from the user store "zelkgui" and marks the manager initialised.
    void LoadSystemState();
    // Writes the state to the same store when initialised; otherwise nothing.
    void SaveSystemState();
    bool IsInitialized() const { return m_initialized; }

    // Independent copies of the held records, as the signals carry them.
    std::shared_ptr<ISonarSetup> SnapshotSonarSetup() const;
    std::shared_ptr<SystemState> SnapshotSystemState() const;
    // Holds the given records (copies another manager sent) in place of its own, without any
    // signal: a view of that manager to read on this one's thread. A null record keeps its own.
    void ViewRecords(std::shared_ptr<ISonarSetup> setup, std::shared_ptr<SystemState> state);

    // ---- getters of the system state
    BathyPointsColor GetBathyColors() const { return m_state->GetBathyPointsColor(); }
    int32_t GetBathyPresetColors() const { return m_state->GetBathyPresetColors(); }
    int32_t GetBottomPointSize() const { return m_state->GetBottomPointSize(); }
    float GetBrightness() const { return m_state->GetBrightness(); }
    QString GetColorMap() const { return QString::fromStdString(m_state->GetColourMap()); }
    float GetContrast() const { return m_state->GetContrast(); }
    bool GetDisplaySideScan() const { return m_state->GetDisplaySideScan(); }
    int32_t GetDisplayTextSize() const { return m_state->GetDisplayTextSize(); }
    bool GetDisplayWaterColumn() const { return m_state->GetDisplayWaterColumn(); }
    double GetGammaCorrection() const { return m_state->GetGamma(); }
    bool GetGraphicalZoom() const { return m_state->GetGraphicalZoom(); }
    GraphicsParameters GetGraphicsPreferences() const { return m_state->GetGraphicsParameters(); }
    int32_t GetImageQuality() const { return m_state->GetImageQuality(); }
    LeakageEthernetMessengerParameters GetEthernetMessengerSettings() const {
        return m_state->GetEthernetMessengerSettings();
    }
    LeakageSerialMessengerParameters GetSerialMessengerSettings() const { return m_state->GetSerialMessengerSettings(); }
    bool IsLeakageDetectionEnabled() const { return m_state->GetLeakageDetectionEnabled(); }
    LeakageDetectionParameters GetLeakageDetectionPars() const { return m_state->GetLeakageDetectionParameters(); }
    int32_t GetMachineState() const { return m_state->GetMachineState(); }
    int32_t GetMedianFilterMaskSize() const { return m_state->GetMedianFilterMaskSize(); }
    MotionParameters GetMotionDetectionParameters() const { return m_state->GetMotionParameters(); }
    int32_t GetMsbDisplayedData() const { return m_state->GetMsbDisplayedData(); }
    double GetNoiseThreshold() const { return m_state->GetNoiseThreshold(); }
    bool GetOrientationOverride() const { return m_state->GetOrientationOverride(); }
    bool IsPlaying() const { return m_state->GetPlaying(); }
    S7kSettings GetS7kSettings() const { return m_state->GetS7kSettings(); }
    bool IsSLSEnabled() const { return m_state->GetSLSEnabled(); }
    SLSParameters GetSLSParameters() const { return m_state->GetSLSParameters(); }
    bool GetDisplayOption() const { return m_state->GetDisplayOption(); }
    int32_t GetShowGridMode() const { return m_state->GetShowGridMode(); }
    double GetSideScanLength() const { return m_state->GetSideScanLength(); }
    int32_t GetStreamingMode() const { return m_state->GetStreamingMode(); }
    float GetTVGAbsorption() const { return m_state->GetTvgAbsorption(); }
    bool GetTVGData() const { return m_state->GetTvgData(); }
    bool GetTVGDisplay() const { return m_state->GetTvgDisplay(); }
    float GetTVGGain() const { return m_state->GetTvgGain(); }
    float GetTVGSpreading() const { return m_state->GetTvgSpreading(); }
    bool GetTemporalMedian() const { return m_state->GetTemporalMedian(); }
    double GetTotalRange() const { return m_state->GetTotalRange(); }
    int32_t GetUnitSystem() const { return m_state->GetUnitSystem(); }
    bool GetSideScanStreaming() const { return m_state->GetSideScanStreaming(); }
    bool GetSnippetStreaming() const { return m_state->GetSnippetStreaming(); }
    bool GetWaterColumnStreaming() const { return m_state->GetWaterColumnStreaming(); }
    int32_t GetWedgeDisplayPreference() const { return m_state->GetWedgeDisplayPreference(); }
    ZoomRecord GetPitchSubWedge() const { return m_state->GetPitchSubWedge(); }
    bool GetCompensationSwitch() const { return m_state->GetCompensationSwitch(); }
    bool GetAuxDisplayOption() const { return m_state->GetAuxDisplayOption(); }
    // The setup's roll compensation (0 without a setup).
    int32_t GetRollCompensation() const;

    // ---- setters of the system state (hint bit in brackets; "direct" ones ignore brackets)
    void SetBrightnessContrast(float brightness, float contrast);         // 0x1
    void SetColorMap(const QString& name);                                 // 0x2
    void SetPlaying(bool playing);                                         // 0x4
    void SetMotionDetectionParameters(const MotionParameters& p);          // 0x8
    void EnableSLS(bool on);                                               // 0x10
    void SetSLSParameters(const SLSParameters& p);                         // 0x10
    void SetMedianFilterMaskSize(int32_t size);                            // 0x20
    void SetGraphicsPreferences(const GraphicsParameters& p);              // 0x40
    void SetImageQuality(int32_t quality);                                 // 0x40
    void SetShowGridMode(int32_t mode);                                    // 0x100
    void SetBottomPointSize(int32_t size);                                 // 0x200
    void SetGraphicalZoom(bool on);                                        // 0x400
    void SetNoiseThreshold(double threshold);                              // 0x1000
    void SetMachineState(int32_t code);                                    // 0x2000
    void SetWaterColumnStreaming(bool on);                                 // 0x8000
    void SetWedgeDisplayPreference(int32_t preference);                    // 0x10000
    void SetDisplayTextSize(int32_t size);                                 // 0x20000
    void SetTotalRange(double range);                                      // 0x80000
    void SetGammaCorrection(double gamma);                                 // 0x200000
    void SetCompensationSwitch(bool on);                                   // 0x400000
    void SetTVG(bool display, bool data, float absorption, float spreading, float gain);  // 0x800000
    void SetOrientationOverride(bool on);                                  // 0x1000000
    void SetSideScanStreaming(bool on);                                    // 0x2000000
    void SetSideScanLength(double length);                                 // 0x4000000
    void SetSnippetStreaming(bool on);                                     // 0x10000000
    void SetS7kSettings(const S7kSettings& settings);                      // 0x20000000, only on change
    void EnableLeakageDetection(bool on);                                  // 0x80000000 direct
    void SetLeakageDetectionPars(const LeakageDetectionParameters& p);     // 0x80000000 direct
    void SetSerialMessengerSettings(const LeakageSerialMessengerParameters& p);      // 0x100000000 direct
    void SetEthernetMessengerSettings(const LeakageEthernetMessengerParameters& p);  // 0x200000000 direct
    void SetUnitSystem(int32_t units);                                     // 0x400000000
    void SetBathyPointColors(const BathyPointsColor& colors);              // 0x800000000
    void SetBathyPresetColors(int32_t preset);                             // 0x1000000000
    void SetDisplayWaterColumn(bool on);                                   // 0x2000000000
    void NotifyUnstoredChange(int ignored);                                // 0x8000000000
    void SetDisplayOption(bool option);                                    // 0x10000000000
    void SetDisplaySideScan(bool on);                                      // 0x80000000000
    void SetStreamingMode(int32_t mode);                                   // 0x100000000000
    void SetAuxDisplayOption(bool option);                                 // 0x20000000000000
    void SetTemporalMedian(bool on);                                       // 0x400000000000000
    void SetMsbDisplayedData(int32_t band);                                // 0x4000000000000000
    // Setup value: 0x10000000000 on the setup signal.
    void SetRollCompensation(int32_t value);
    // Stored without any signal.
    void SetTotalRangeSilently(double range);
    void SetPitchSubWedge(const ZoomRecord& zoom);

    static log4cpp::Category& s_log;

signals:
    void SonarSetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);
    void SystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);

protected:
    void _NotifySonarSetupChanged(SonarSetupHint::EnumType hint);
    void _NotifySystemStateChanged(uint64_t hint);
    // Emits at once, whatever the bracket says.
    void _EmitSystemStateChanged(uint64_t hint);
    void _EmitSonarSetupChanged(SonarSetupHint::EnumType hint);
    void _SetSonarSetup(std::shared_ptr<ISonarSetup> setup) { m_setup = std::move(setup); }
    void _SetInitialized() { m_initialized = true; }

private:
    bool m_setupBracket = false;
    bool m_stateBracket = false;
    std::shared_ptr<ISonarSetup> m_setup;
    std::shared_ptr<SonarStatus> m_status;
    std::shared_ptr<ISonarSetup> m_displaySetup;
    std::shared_ptr<SystemState> m_state;
    bool m_initialized = false;
};
