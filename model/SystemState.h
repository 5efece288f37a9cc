/*
 * Stores the settings as private members behind plain getters and setters. Apart from
 * SetS7kSettings, which compares first, and SetMultidetectSensitivityFromControl, which computes
 * its value, the setters store what they are given: they check no range, adjust no related member
 * and notify nobody. Related values therefore have to be kept consistent by the caller. The class
 * holds no lock, so threads that share one object must serialise their access. Getters return
 * copies, except those of the multi-detect controls and the adaptive gates, which return
 * references into the object.
 */
#pragma once
// Operator-facing state of one sonar beside the head's setup: display settings, processing
// switches and parameters, stream choices, 7k output and dual-head settings, and a few run-time
// values. Changed only through its state manager; copied member by member.

#include "model/SystemStateRecords.h"

#include <cstdint>
#include <string>

// SystemStatePacket::Clone relies on the implicit copy constructor to get an independent state. A
// new value member is picked up there without further work, but a raw or shared pointer added here
// would leave the clone and its source pointing at the same data.
class SystemState
{
public:
    // Relies on the initialisers at the member declarations. A new number or bool added without
    // one would hold an indeterminate value in a default-made state, and Clone would copy it on.
    SystemState() = default;

    // Kept as float: a double such as 0.1 is rounded when stored, so comparing the returned value
    // with the double it came from can fail. The same goes for the contrast, TVG and maximum ping
    // rate values.
    float GetBrightness() const { return m_brightness; }
    void SetBrightness(float value) { m_brightness = value; }
    float GetContrast() const { return m_contrast; }
    void SetContrast(float value) { m_contrast = value; }
    // Display and data are separate switches that may differ. A new state has the data switch on
    // and the display switch off.
    bool GetTvgDisplay() const { return m_tvg_display; }
    void SetTvgDisplay(bool value) { m_tvg_display = value; }
    bool GetTvgData() const { return m_tvg_data; }
    void SetTvgData(bool value) { m_tvg_data = value; }
    float GetTvgSpreading() const { return m_tvg_spreading; }
    void SetTvgSpreading(float value) { m_tvg_spreading = value; }
    float GetTvgAbsorption() const { return m_tvg_absorption; }
    void SetTvgAbsorption(float value) { m_tvg_absorption = value; }
    float GetTvgGain() const { return m_tvg_gain; }
    void SetTvgGain(float value) { m_tvg_gain = value; }
    // Returns a copy of the string, which stays valid after the colour map is changed or the state
    // is destroyed.
    std::string GetColourMap() const { return m_colour_map; }
    void SetColourMap(const std::string& value) { m_colour_map = value; }
    bool GetPlaying() const { return m_playing; }
    void SetPlaying(bool value) { m_playing = value; }
    // Independent of GetDisplayWaterColumn: setting one flag leaves the other as it was, so a
    // stream can be on while its display is off. The sidescan stream and display flags are
    // separate in the same way.
    bool GetWaterColumnStreaming() const { return m_water_column_streaming; }
    void SetWaterColumnStreaming(bool value) { m_water_column_streaming = value; }
    bool GetSnippetStreaming() const { return m_snippet_streaming; }
    void SetSnippetStreaming(bool value) { m_snippet_streaming = value; }
    bool GetRoutedFlag1() const { return m_routed_flag_1; }
    void SetRoutedFlag1(bool value) { m_routed_flag_1 = value; }
    bool GetLeakageDetectionEnabled() const { return m_leakage_detection_enabled; }
    void SetLeakageDetectionEnabled(bool value) { m_leakage_detection_enabled = value; }
    bool GetFollowingBottom() const { return m_following_bottom; }
    void SetFollowingBottom(bool value) { m_following_bottom = value; }
    int32_t GetMedianFilterMaskSize() const { return m_median; }
    void SetMedianFilterMaskSize(int32_t value) { m_median = value; }
    bool GetTemporalMedian() const { return m_temporal_median_filter; }
    void SetTemporalMedian(bool value) { m_temporal_median_filter = value; }
    bool GetSLSEnabled() const { return m_enable_sls; }
    void SetSLSEnabled(bool value) { m_enable_sls = value; }
    int32_t GetImageQuality() const { return m_quality; }
    void SetImageQuality(int32_t value) { m_quality = value; }
    int32_t GetShowGridMode() const { return m_show_grid_mode; }
    void SetShowGridMode(int32_t value) { m_show_grid_mode = value; }
    int32_t GetBottomPointSize() const { return m_bottom_point_size; }
    void SetBottomPointSize(int32_t value) { m_bottom_point_size = value; }
    int32_t GetDisplayTextSize() const { return m_display_text_size; }
    void SetDisplayTextSize(int32_t value) { m_display_text_size = value; }
    bool GetGraphicalZoom() const { return m_graphical_zoom; }
    void SetGraphicalZoom(bool value) { m_graphical_zoom = value; }
    bool GetCompensationSwitch() const { return m_compensation_switch; }
    void SetCompensationSwitch(bool value) { m_compensation_switch = value; }
    bool GetAcousticZoom() const { return m_acoustic_zoom; }
    void SetAcousticZoom(bool value) { m_acoustic_zoom = value; }
    bool GetGainCompensate() const { return m_gain_compensate; }
    void SetGainCompensate(bool value) { m_gain_compensate = value; }
    double GetNoiseThreshold() const { return m_noise; }
    void SetNoiseThreshold(double value) { m_noise = value; }
    int32_t GetMachineState() const { return m_machine_state; }
    void SetMachineState(int32_t value) { m_machine_state = value; }
    // The accessors and the member go by different names: what is called the pitch sub-wedge here
    // is held in m_zoom_record. A search for one name does not find the other.
    ZoomRecord GetPitchSubWedge() const { return m_zoom_record; }
    void SetPitchSubWedge(const ZoomRecord& value) { m_zoom_record = value; }
    // Negative until first set, since the member starts at -1. Code that computes with this value
    // has to handle that case; the same holds for GetAdaptTxRange and GetMaxPingRate.
    double GetTotalRange() const { return m_total_range; }
    void SetTotalRange(double value) { m_total_range = value; }
    double GetAdaptTxRange() const { return m_adapt_tx_range; }
    void SetAdaptTxRange(double value) { m_adapt_tx_range = value; }
    double GetGamma() const { return m_gamma; }
    void SetGamma(double value) { m_gamma = value; }
    bool GetSideScanStreaming() const { return m_sidescan_streaming; }
    void SetSideScanStreaming(bool value) { m_sidescan_streaming = value; }
    double GetSideScanLength() const { return m_sidescan_length; }
    void SetSideScanLength(double value) { m_sidescan_length = value; }
    double GetSideScanFps() const { return m_sidescan_fps; }
    void SetSideScanFps(double value) { m_sidescan_fps = value; }
    double GetSideScanSplitDirectionMultiplier() const { return m_sidescan_split_direction_multiplier; }
    void SetSideScanSplitDirectionMultiplier(double value) { m_sidescan_split_direction_multiplier = value; }
    bool GetOrientationOverride() const { return m_orientation_override; }
    void SetOrientationOverride(bool value) { m_orientation_override = value; }
    int32_t GetUnitSystem() const { return m_units; }
    void SetUnitSystem(int32_t value) { m_units = value; }
    bool GetDisplayWaterColumn() const { return m_display_watercol; }
    void SetDisplayWaterColumn(bool value) { m_display_watercol = value; }
    bool GetDisplaySideScan() const { return m_display_sidescan; }
    void SetDisplaySideScan(bool value) { m_display_sidescan = value; }
    int32_t GetMsbDisplayedData() const { return m_msb_displayed_data; }
    void SetMsbDisplayedData(int32_t value) { m_msb_displayed_data = value; }
    // Choosing a beam or an angle below does not clear this flag. It starts true, so a caller that
    // wants a single beam has to set both values.
    bool GetTxDisplayAll() const { return m_tx_display_all; }
    void SetTxDisplayAll(bool value) { m_tx_display_all = value; }
    int32_t GetTxDisplayBeam() const { return m_tx_display_beam; }
    void SetTxDisplayBeam(int32_t value) { m_tx_display_beam = value; }
    // Held in m_tx_display_angle, beside the beam number; neither value is derived from the other.
    double GetVexaDisplayAngle() const { return m_tx_display_angle; }
    void SetVexaDisplayAngle(double value) { m_tx_display_angle = value; }
    // Returns a copy, as do the getters of the other parameter records down to GetS7kSettings.
    // Editing the returned record leaves the state unchanged: to alter one field, get the record,
    // edit it and pass the whole of it to the setter.
    LeakageDetectionParameters GetLeakageDetectionParameters() const { return m_leakage_detection; }
    void SetLeakageDetectionParameters(const LeakageDetectionParameters& value) { m_leakage_detection = value; }
    LeakageSerialMessengerParameters GetSerialMessengerSettings() const { return m_serial_messenger; }
    void SetSerialMessengerSettings(const LeakageSerialMessengerParameters& value) { m_serial_messenger = value; }
    LeakageEthernetMessengerParameters GetEthernetMessengerSettings() const { return m_ethernet_messenger; }
    void SetEthernetMessengerSettings(const LeakageEthernetMessengerParameters& value) { m_ethernet_messenger = value; }
    CommandServiceParams GetCommandServiceParams() const { return m_command_service; }
    void SetCommandServiceParams(const CommandServiceParams& value) { m_command_service = value; }
    SLSParameters GetSLSParameters() const { return m_sls; }
    void SetSLSParameters(const SLSParameters& value) { m_sls = value; }
    MotionParameters GetMotionParameters() const { return m_motion; }
    void SetMotionParameters(const MotionParameters& value) { m_motion = value; }
    GraphicsParameters GetGraphicsParameters() const { return m_graphics; }
    void SetGraphicsParameters(const GraphicsParameters& value) { m_graphics = value; }
    BathyPointsColor GetBathyPointsColor() const { return m_bathy_colors; }
    void SetBathyPointsColor(const BathyPointsColor& value) { m_bathy_colors = value; }
    // A number kept beside the colours themselves. Setting it does not fill the record that
    // GetBathyPointsColor returns, so the two are updated by separate calls.
    int32_t GetBathyPresetColors() const { return m_bathy_preset_colors; }
    void SetBathyPresetColors(int32_t value) { m_bathy_preset_colors = value; }
    S7kSettings GetS7kSettings() const { return m_s7k; }
    // Stores the settings when any field differs; false (nothing changed) otherwise.
    bool SetS7kSettings(const S7kSettings& value);
    int32_t GetWedgeDisplayPreference() const { return m_wedge_display_preference; }
    void SetWedgeDisplayPreference(int32_t value) { m_wedge_display_preference = value; }
    int32_t GetTriggerEdge() const { return m_trigger_edge; }
    void SetTriggerEdge(int32_t value) { m_trigger_edge = value; }
    // Holds a PingMode value as a plain number. Nothing rejects a number outside 0 to 4, so a
    // switch over it needs a default branch.
    int32_t GetPingMode() const { return m_ping_mode; }
    void SetPingMode(int32_t value) { m_ping_mode = value; }
    // Holds a StreamingMode value as a plain number. Storing a mode does not touch the stream
    // flags: a new state reports mode 0, SideScanStreaming, while GetSideScanStreaming still
    // returns false.
    int32_t GetStreamingMode() const { return m_streaming_mode; }
    void SetStreamingMode(int32_t value) { m_streaming_mode = value; }
    const MultidetectControls& GetMultidetectControls() const { return m_multidetect; }
    // Chosen for a non-const state and lets the caller edit fields in place without a setter call.
    // The reference is valid as long as the state lives, and assigning to the state or calling
    // SetMultidetectControls changes what it shows. Assigning the result to a plain auto variable
    // makes a copy, whose edits do not come back.
    MultidetectControls& GetMultidetectControls() { return m_multidetect; }
    void SetMultidetectControls(const MultidetectControls& value) { m_multidetect = value; }
    float GetMaxPingRate() const { return m_max_ping_rate; }
    void SetMaxPingRate(float value) { m_max_ping_rate = value; }
    double GetRequestedFrequency() const { return m_requested_frequency; }
    void SetRequestedFrequency(double value) { m_requested_frequency = value; }
    bool GetMsbCachedAutoBandwidth() const { return m_msb_cached_auto_bandwidth; }
    void SetMsbCachedAutoBandwidth(bool value) { m_msb_cached_auto_bandwidth = value; }
    double GetFrequencySeparation() const { return m_frequency_separation; }
    void SetFrequencySeparation(double value) { m_frequency_separation = value; }
    int32_t GetDualGate() const { return m_dual_gate; }
    void SetDualGate(int32_t value) { m_dual_gate = value; }
    // Stored with its sign and without the bounds that SectorLimits computes; a caller that needs
    // a limited tilt has to apply ClampTilt itself.
    double GetDualTilt() const { return m_dual_tilt; }
    void SetDualTilt(double value) { m_dual_tilt = value; }
    bool GetForceShowAutoSos() const { return m_force_show_auto_sos; }
    void SetForceShowAutoSos(bool value) { m_force_show_auto_sos = value; }
    bool GetDisplayOption() const { return m_display_option; }
    void SetDisplayOption(bool value) { m_display_option = value; }
    bool GetRoutedFlag2() const { return m_routed_flag_2; }
    void SetRoutedFlag2(bool value) { m_routed_flag_2 = value; }
    bool GetAuxDisplayOption() const { return m_aux_display_option; }
    void SetAuxDisplayOption(bool value) { m_aux_display_option = value; }
    bool GetPitchCompensation() const { return m_pitch_compensation; }
    void SetPitchCompensation(bool value) { m_pitch_compensation = value; }
    bool GetUsePassiveConnection() const { return m_use_passive_connection; }
    void SetUsePassiveConnection(bool value) { m_use_passive_connection = value; }
    int32_t GetResolutionPreset() const { return m_resolution_preset; }
    void SetResolutionPreset(int32_t value) { m_resolution_preset = value; }
    const AutoAdaptiveGates& GetAutoAdaptiveGates() const { return m_auto_adaptive_gates; }
    // Gives in-place access like the non-const GetMultidetectControls, with the same lifetime of
    // the reference.
    AutoAdaptiveGates& GetAutoAdaptiveGates() { return m_auto_adaptive_gates; }
    void SetAutoAdaptiveGates(const AutoAdaptiveGates& value) { m_auto_adaptive_gates = value; }
    // Kept outside the gates record, so replacing or editing the gates does not switch them on or
    // off.
    bool GetAutoAdaptiveGatesEnabled() const { return m_auto_adaptive_gates_enabled; }
    void SetAutoAdaptiveGatesEnabled(bool value) { m_auto_adaptive_gates_enabled = value; }

    // Sensitivity alone, and from the panel's control value: 1 - (v - c1) / c0 with the first
    // two multi-detect constants (left unchanged when that cannot be computed).
    void SetMultidetectSensitivity(double sensitivity) { m_multidetect.sensitivity = sensitivity; }
    // Reads the constants at the time of the call, so they must be set first, and changing them
    // later does not recompute the sensitivity. A control value equal to the second constant gives
    // 1, and one larger by the first constant gives 0. Values beyond these are not clamped.
    void SetMultidetectSensitivityFromControl(int value);

private:
    float m_brightness = 10.0f;
    float m_contrast = 1.0f;
    bool m_tvg_display = false;
    bool m_tvg_data = true;
    float m_tvg_spreading = 40.0f;
    float m_tvg_absorption = 80.0f;
    float m_tvg_gain = 20.0f;
    std::string m_colour_map{};
    bool m_playing = false;
    bool m_water_column_streaming = false;
    bool m_snippet_streaming = false;
    bool m_routed_flag_1 = false;
    bool m_leakage_detection_enabled = false;
    bool m_following_bottom = false;
    int32_t m_median = 0;
    bool m_temporal_median_filter = false;
    bool m_enable_sls = false;
    int32_t m_quality = 1;
    int32_t m_show_grid_mode = 0;
    int32_t m_bottom_point_size = 2;
    int32_t m_display_text_size = 10;
    bool m_graphical_zoom = false;
    bool m_compensation_switch = false;
    bool m_acoustic_zoom = false;
    bool m_gain_compensate = false;
    double m_noise = 0.0;
    int32_t m_machine_state = 0;
    ZoomRecord m_zoom_record{};
    // No real range is negative, so -1 cannot be confused with a range that was set.
    double m_total_range = -1.0;
    double m_adapt_tx_range = -1.0;
    double m_gamma = 1.0;
    bool m_sidescan_streaming = false;
    double m_sidescan_length = 30.0;
    double m_sidescan_fps = 15.0;
    double m_sidescan_split_direction_multiplier = 1.0;
    bool m_orientation_override = false;
    int32_t m_units = 0;
    bool m_display_watercol = false;
    bool m_display_sidescan = false;
    int32_t m_msb_displayed_data = 1;
    bool m_tx_display_all = true;
    int32_t m_tx_display_beam = 0;
    double m_tx_display_angle = 0.0;
    // The empty braces here and on the records below matter for plain structs: a number without an
    // initialiser of its own starts at zero instead of an indeterminate value.
    LeakageDetectionParameters m_leakage_detection{};
    LeakageSerialMessengerParameters m_serial_messenger{};
    LeakageEthernetMessengerParameters m_ethernet_messenger{};
    CommandServiceParams m_command_service{};
    SLSParameters m_sls{};
    MotionParameters m_motion{};
    GraphicsParameters m_graphics{};
    BathyPointsColor m_bathy_colors{};
    int32_t m_bathy_preset_colors = 0;
    // SetS7kSettings compares against this starting value, so a first call with settings equal to
    // the defaults returns false.
    S7kSettings m_s7k{};
    int32_t m_wedge_display_preference = 1;
    int32_t m_trigger_edge = 0;
    int32_t m_ping_mode = 0;
    // Starts as SideScanStreaming, because 0 is a real mode and not a mark for "not set"; the ping
    // mode likewise starts as PingModeContinuous.
    int32_t m_streaming_mode = 0;
    MultidetectControls m_multidetect{};
    float m_max_ping_rate = -1.0f;
    double m_requested_frequency = 400.0;
    bool m_msb_cached_auto_bandwidth = false;
    double m_frequency_separation = 0.0;
    int32_t m_dual_gate = 2;
    double m_dual_tilt = -37.5;
    bool m_force_show_auto_sos = false;
    bool m_display_option = true;
    bool m_routed_flag_2 = false;
    bool m_aux_display_option = true;
    bool m_pitch_compensation = false;
    bool m_use_passive_connection = false;
    int32_t m_resolution_preset = 5;
    AutoAdaptiveGates m_auto_adaptive_gates{};
    bool m_auto_adaptive_gates_enabled = false;
};
