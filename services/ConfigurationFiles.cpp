/*
 * Carries the sonar setup, the system state and the session info between settings stores and the
 * program's objects, and reads the lists of panels to show. _ReadSettings and _WriteSettings each
 * pass one store through a sonar half and then a state half; both halves use the groups Gui,
 * DualHead and MultiDetectControls, with different keys in each. Reader and Writer act on
 * whichever group is open, and a Group object decides which one that is for the length of its
 * block. A key absent from the store yields the default given where it is read, so a key name, its
 * group and its type have to agree between the reading and the writing method. The panel lists
 * come from separate ini files and are only read here.
 */
#include "services/ConfigurationFiles.h"

#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/FilePath.h"
#include "services/SessionInfo.h"
#include "services/SettingRange.h"
#include "services/SonarModelCatalogue.h"


#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>

namespace {

// The category is looked up on the first call and the reference kept, so logging does not depend
// on the order in which static objects are built.
log4cpp::Category& ConfigurationFilesLog()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("Settings");
    return category;
}

// Small typed readers over the current group of a store.
struct Reader
{
    // Borrowed, so the store has to outlive the reader. Keys resolve against the group open at the
    // time of the call, which lets one reader made at the top of a method serve all its Group
    // blocks.
    SettingsStore* s;
    // The default covers an absent key, not an unreadable value: stored text that is no number
    // goes through the QVariant conversions below and comes out as 0 instead of def.
    QVariant Get(const char* key, const QVariant& def) const { return s->value(QLatin1String(key), def); }
    int Int(const char* key, int def) const { return Get(key, def).toInt(); }
    // A number outside the range its control offers is refused (logged): the default is used.
    int IntIn(const char* key, int def, int low, int high) const
    {
        // The bounds and the default are all ints, so narrowing the checked result back to int
        // loses nothing.
        return int(BoundedInteger(*s, QLatin1String(key), def, low, high));
    }
    unsigned UInt(const char* key, unsigned def) const { return Get(key, def).toUInt(); }
    // QVariant turns text into false when it is empty, "0" or "false", and into true otherwise.
    // IsTrueText, used for the panel lists, is stricter.
    bool Bool(const char* key, bool def) const { return Get(key, def).toBool(); }
    // The default is a QVariant so that callers can pass a plain integer: 50 for stop_scan comes
    // back as 50.0.
    double Double(const char* key, const QVariant& def) const { return Get(key, def).toDouble(); }
    float Float(const char* key, const QVariant& def) const { return Get(key, def).toFloat(); }
    QString Text(const char* key, const QString& def) const { return Get(key, def).toString(); }
    // An absent key gives an empty list, since an invalid QVariant converts to one. Callers check
    // the size of the list and fall back to their own defaults.
    QStringList List(const char* key) const { return Get(key, QVariant()).toStringList(); }
};

// Counterpart of Reader: it borrows the store and writes into the group open at the time of the
// call.
struct Writer
{
    SettingsStore* s;
    void Set(const char* key, const QVariant& v) const { s->setValue(QLatin1String(key), v); }
};

// Scope guard that pairs beginGroup with endGroup on every way out of a block. Blocks that follow
// one another must close first: a Group opened inside another would nest, giving Gui/Config
// instead of Config.
class Group
{
public:
    Group(SettingsStore* s, const char* name) : m_s(s) { m_s->beginGroup(QLatin1String(name)); }
    ~Group() { m_s->endGroup(); }

private:
    SettingsStore* m_s;
};

// The id is a fixed-size character field. strnlen stops at the size of the field, so an id that
// fills it with no terminating zero is still read within bounds.
QString SetupSonarId(const SonarSetupData& data)
{
    return QString::fromLatin1(data.sonar_id, int(strnlen(data.sonar_id, sizeof data.sonar_id)));
}

// Text such as "nan" in a settings file parses to a real NaN, which would spread through later
// arithmetic and fail every comparison. It becomes 0 here; other values, infinities included, pass
// unchanged.
double NoNan(double v) { return std::isnan(v) ? 0.0 : v; }

// The keys that _WriteSonarSettings removes from Advanced when the setup has no MSB. They must
// match the eight names written in its other branch: a key added there and not here would stay in
// the file with an old value.
const char* const kMsbKeys[] = {"msb1_frequency", "msb1_bandwidth", "msb1_pulse_amplitude", "msb1_sweep_time",
                                "msb2_frequency", "msb2_bandwidth", "msb2_pulse_amplitude", "msb2_sweep_time"};

}  // namespace

// ---------------------------------------------------------------- both parts

void ConfigurationFiles::_ReadSettings(SettingsStore* store, ISonarSetup* setup, SystemState* state, bool dualHead)
{
    // The dualHead flag goes to the sonar half alone, where it decides how the viewing sector is
    // worked out.
    ConfigurationFilesLog().debug("Reading settings file: %s", store->fileName().toUtf8().constData());
    _ReadSonarSettings(store, setup, dualHead);
    _ReadSystemState(store, state);
}

void ConfigurationFiles::_WriteSettings(SettingsStore* store, const ISonarSetup* setup, const SystemState* state)
{
    ConfigurationFilesLog().debug("Writing settings file: %s", store->fileName().toUtf8().constData());
    _WriteSonarSettings(store, setup);
    _WriteSystemState(store, state);
}

// ---------------------------------------------------------------- setup

void ConfigurationFiles::_ReadSonarSettings(SettingsStore* store, ISonarSetup* setup, bool dualHead)
{
    const Reader r{store};

    // This angle stands for each model whose kind is not 1, whatever the file holds. For kind 1
    // the file decides, with 0 as the default.
    float orientation = 180.0f;
    bool flip = false;
    {
        Group g(store, "Gui");
        // The kind comes from the sonar id already in the setup, so the id has to be filled in
        // before the settings are read; otherwise the angle is chosen for the wrong model.
        if (GetModelKind(SetupSonarId(setup->GetSetupData())) == 1)
            orientation = r.Float("orientation_angle", 0.0f);
        flip = r.Bool("flip_image", false);
    }
    setup->SetOrientationAngle(orientation);
    setup->GetSetupData().flip_image = flip;

    // The values are gathered in locals first and handed to the setup further down, because the
    // DualHead group may still replace the viewing sector and some scan values are cleaned of NaN
    // on the way.
    int sonarGateMode, guiGateMode;
    unsigned triggerMode;
    double startScan, stopScan, viewingSector, direction;
    float focus, tilt, pingRate, soundVelocity;
    {
        Group g(store, "Config");
        sonarGateMode = r.Int("sonar_gate_mode", 2);
        guiGateMode = r.Int("gui_gate_mode", 1);
        startScan = r.Double("start_scan", 1);
        stopScan = r.Double("stop_scan", 50);
        // The file keeps the focus in hundredths of the unit used in the setup: the default 1000
        // becomes 10.0. _WriteSonarSettings multiplies by 100 to match.
        focus = float(r.Double("focuscm", 1000) / 100.0);
        viewingSector = r.Double("viewing_sector", 160.0);
        direction = r.Double("direction", 0);
        tilt = r.Float("tilt_angle", 0);
        // Older files hold 6 for the adaptive rate, a mode no head has: it is the head's 3.
        triggerMode = r.UInt("trigger_mode", 3);
        // The replacement happens before the value reaches the setup, so the rest of the program
        // meets 3 and a later save writes 3 in place of the old 6.
        if (triggerMode == 6)
            triggerMode = 3;
        pingRate = r.Float("ping_rate", 10);
        soundVelocity = r.Float("sound_velocity", -1);
    }
    double wedgeOverlap, rangeCutoff;
    {
        Group g(store, "DualHead");
        // Read before the total sector below, whose formula needs the overlap.
        wedgeOverlap = r.Double("wedge_overlap", 20.0);
        rangeCutoff = r.Double("secondary_range_cutoff", 1.0);
        // Two heads that overlap cover twice one head's sector less the overlap, so one head gets
        // half of total plus overlap: a total of 150 with an overlap of 20 gives (150 + 20) / 2 =
        // 85. For a single head, or without the key, the viewing_sector read from Config stands.
        if (dualHead && store->contains(QStringLiteral("total_viewing_sector"))) {
            const double total = r.Double("total_viewing_sector", 150.0);
            viewingSector = (total + wedgeOverlap) / 2.0;
        }
    }
    {
        SonarSetupData& d = setup->GetSetupData();
        d.wedge_overlap = wedgeOverlap;
        d.secondary_range_cutoff = rangeCutoff;
    }
    // Has to come before the values are passed on below, so that neither the setup's fields nor
    // SetDirection receives a NaN from these three.
    startScan = NoNan(startScan);
    stopScan = NoNan(stopScan);
    direction = NoNan(direction);

    setup->SetViewingSector(viewingSector);
    setup->SetDirection(direction);
    setup->SetTiltAngle(tilt);
    setup->SetPingRate(pingRate);
    setup->SetSoundVelocity(soundVelocity);
    setup->SetSonarGateMode(sonarGateMode);
    setup->SetGuiGateMode(guiGateMode);
    {
        // These four go straight into the setup's record, unlike the values above, which pass
        // through setters.
        SonarSetupData& d = setup->GetSetupData();
        d.start_scan = startScan;
        d.stop_scan = stopScan;
        d.focus = focus;
        // Unsigned in the file but a signed 32-bit field in the record; the writer casts it back
        // to unsigned.
        d.trigger_mode = int32_t(triggerMode);
    }

    {
        Group g(store, "Advanced");
        // Taken here to supply the default for mode below; the other values of this group do not
        // depend on the setup's present contents.
        SonarSetupData& d0 = setup->GetSetupData();
        const int frequency = r.Int("frequency", 400);
        const int bandwidth = r.Int("bandwidth", 80);
        const int sweepTime = r.Int("sweep_time", 500);
        const bool matchFilter = r.Bool("toggle_matchfilter", 1);
        const bool autoBandwidth = r.Bool("toggle_auto_bandwidth", 1);
        const int pulseAmplitude = r.Int("pulse_amplitude", 15);
        // Without the msb keys, which the writer removes for a setup that has no MSB, the first
        // set gets the same defaults as the main pulse (400, 80, 15, 500) and the second set is
        // all zeros.
        MsbSettings msb;
        msb.set1.frequency = r.Float("msb1_frequency", 400);
        msb.set1.bandwidth = r.Float("msb1_bandwidth", 80);
        msb.set1.pulse_amplitude = r.Int("msb1_pulse_amplitude", 15);
        msb.set1.sweep_time = r.Float("msb1_sweep_time", 500);
        msb.set2.frequency = r.Float("msb2_frequency", 0);
        msb.set2.bandwidth = r.Float("msb2_bandwidth", 0);
        msb.set2.pulse_amplitude = r.Int("msb2_pulse_amplitude", 0);
        msb.set2.sweep_time = r.Float("msb2_sweep_time", 0);
        const int adaptiveGate = r.Int("adaptive_gate", 2);
        const int groupSize = r.Int("group_size", 20);
        const int colinLimit = r.Int("colin_limit", 50);
        const int intensityLimit = r.Int("intensity_limit", 8);
        const int ampPhase = r.Int("amp_phase", 55050);
        const int gain = r.Int("gain", 0);
        const int testPoint = r.Int("test_point", 17);
        const bool autoFocus = r.Bool("auto_focus", 1);
        const int resampling = r.Int("resampling", 1);
        const int targetResampling = r.Int("target_resampling", 1);
        const int rollCompensation = r.Int("roll_compensation", 0);
        // The default follows the setup's present mode, reduced to 0 or 1: a setup in mode 3 read
        // from a file without this key ends in mode 1, and one in mode 0 stays there. A value in
        // the file is taken as it is.
        const int mode = r.Int("mode", d0.mode != 0 ? 1 : 0);
        const int autogain = r.Int("autogain", 0);
        const int verticalResolution = r.Int("vertical_resolution", 1024);
        const int horizontalResolution = r.Int("horizontal_resolution", 128);
        const int sidescanMode = r.Int("sidescan_mode", 9);
        const float splitDir = r.Float("sidescan_split_dir", 0);
        const float splitWidth = r.Float("sidescan_split_width", 5);
        // The tx_ keys belong to the Advanced group; the group named TxSettings holds other
        // values, which the state half reads.
        TxSettings tx;
        tx.beams = r.Int("tx_beam_number", 1);
        tx.direction = r.Float("tx_direction", 0);
        tx.opening = r.Float("tx_opening_angle", 0);
        setup->SetTxSettings(tx);
        const int apertureSize = r.Int("aperture_size", 64);
        const int apertureShading = r.Int("aperture_shading", 1);
        const double tpRange = r.Double("tp_range", -1);
        TimingSource timing;
        timing.source = r.Int("timing_source", 0);
        // Both toStdString here and fromStdString in the writer use UTF-8, so names outside ASCII
        // survive a save and a load.
        timing.server = r.Text("timing_server", QString()).toStdString();

        {
            SonarSetupData& d = setup->GetSetupData();
            d.frequency = frequency;
            d.bandwidth = bandwidth;
            d.sweep_time = sweepTime;
            d.toggle_matchfilter = matchFilter;
            d.toggle_auto_bandwidth = autoBandwidth;
            d.pulse_amplitude = pulseAmplitude;
        }
        setup->SetMsbSettings(msb);
        {
            SonarSetupData& d = setup->GetSetupData();
            d.adaptive_gate = adaptiveGate;
            d.group_size = groupSize;
            d.colin_limit = colinLimit;
            d.intensity_limit = intensityLimit;
            d.amp_phase = ampPhase;
            d.gain = gain;
            d.test_point = testPoint;
            d.auto_focus = autoFocus;
            d.resampling = resampling;
            // The key target_resampling is held in the field named sonar_kind. The writer takes it
            // from the same field, so a change of field has to be made on both sides.
            d.sonar_kind = targetResampling;  // record offset 321
            d.roll_compensation = rollCompensation;
            d.mode = mode;
            d.autogain = autogain;
            d.vertical_resolution = verticalResolution;
            d.horizontal_resolution = horizontalResolution;
            d.sidescan_mode = sidescanMode;
            d.sidescan_split_dir = splitDir;
            d.sidescan_split_width = splitWidth;
            d.aperture_size = apertureSize;
            d.aperture_shading = apertureShading;
            d.tp_range = tpRange;
        }
        setup->SetTimingSource(timing);
    }

    {
        Group g(store, "MultiDetectControls");
        const QStringList list = r.List("multidetect_thresholds");
        // The defaults stay in place unless the file supplies exactly five items.
        int32_t thresholds[5] = {64, 32, 12, 10, 320};
        // A list of any other length is dropped whole, not merged: with four items the result is
        // still 64, 32, 12, 10, 320. Within a list of five, an item that is not a decimal integer
        // becomes 0.
        if (list.size() == 5) {
            for (int i = 0; i < 5; ++i)
                thresholds[i] = list[i].toInt(nullptr, 10);
        }
        setup->SetMultidetectThresholds(thresholds);
    }
}

void ConfigurationFiles::_WriteSonarSettings(SettingsStore* store, const ISonarSetup* setup)
{
    const SonarSetupData& d = setup->GetSetupData();
    const Writer w{store};
    {
        Group g(store, "Config");
        w.Set("sonar_gate_mode", setup->GetSonarGateMode());
        w.Set("gui_gate_mode", setup->GetGuiGateMode());
        w.Set("start_scan", d.start_scan);
        w.Set("stop_scan", d.stop_scan);
        // Undoes the division made on reading, so 10.0 is stored as 1000. Widening to double first
        // keeps the multiplication from adding float rounding.
        w.Set("focuscm", double(d.focus) * 100.0);
        w.Set("viewing_sector", double(setup->GetViewingSector()));
        w.Set("direction", setup->GetDirection());
        w.Set("tilt_angle", setup->GetTiltAngle());
        w.Set("ping_rate", setup->GetPingRate());
        w.Set("sound_velocity", setup->GetSoundVelocity());
        w.Set("auto_ping_rate", d.auto_ping_rate);
        // Cast to unsigned because the reader fetches this key with UInt.
        w.Set("trigger_mode", unsigned(d.trigger_mode));
    }
    {
        Group g(store, "Advanced");
        w.Set("frequency", d.frequency);
        w.Set("bandwidth", d.bandwidth);
        w.Set("sweep_time", d.sweep_time);
        w.Set("toggle_matchfilter", d.toggle_matchfilter);
        w.Set("toggle_auto_bandwidth", d.toggle_auto_bandwidth);
        w.Set("pulse_amplitude", d.pulse_amplitude);
        // The MSB keys are either all written or all removed, so the file does not keep a mixture
        // of current and earlier values.
        if (setup->HasMsb()) {
            MsbSettings msb;
            setup->GetMsbSettings(msb);
            w.Set("msb1_frequency", msb.set1.frequency);
            w.Set("msb1_bandwidth", msb.set1.bandwidth);
            w.Set("msb1_pulse_amplitude", msb.set1.pulse_amplitude);
            w.Set("msb1_sweep_time", msb.set1.sweep_time);
            w.Set("msb2_frequency", msb.set2.frequency);
            w.Set("msb2_bandwidth", msb.set2.bandwidth);
            w.Set("msb2_pulse_amplitude", msb.set2.pulse_amplitude);
            w.Set("msb2_sweep_time", msb.set2.sweep_time);
        } else {
            // Removal is relative to the open group, so this loop has to stay inside the Advanced
            // block. Without it, values from an earlier save would be read back as if this setup
            // had them.
            for (const char* key : kMsbKeys)
                store->remove(QLatin1String(key));
        }
        w.Set("adaptive_gate", d.adaptive_gate);
        w.Set("group_size", d.group_size);
        w.Set("colin_limit", d.colin_limit);
        w.Set("intensity_limit", d.intensity_limit);
        w.Set("amp_phase", d.amp_phase);
        w.Set("gain", d.gain);
        w.Set("test_point", d.test_point);
        w.Set("auto_focus", d.auto_focus);
        w.Set("resampling", d.resampling);
        // Same pairing of key and field as in _ReadSonarSettings.
        w.Set("target_resampling", d.sonar_kind);  // record offset 321
        w.Set("roll_compensation", d.roll_compensation);
        w.Set("mode", d.mode);
        w.Set("autogain", d.autogain);
        w.Set("vertical_resolution", d.vertical_resolution);
        w.Set("horizontal_resolution", d.horizontal_resolution);
        w.Set("sidescan_mode", d.sidescan_mode);
        w.Set("sidescan_split_dir", d.sidescan_split_dir);
        w.Set("sidescan_split_width", d.sidescan_split_width);
        // The getter fills the struct passed to it, so it must be called before the three tx_ keys
        // are written.
        TxSettings tx;
        setup->GetTxSettings(tx);
        w.Set("tx_beam_number", tx.beams);
        w.Set("tx_direction", tx.direction);
        w.Set("tx_opening_angle", tx.opening);
        w.Set("aperture_size", d.aperture_size);
        w.Set("aperture_shading", d.aperture_shading);
        w.Set("tp_range", d.tp_range);
        TimingSource timing;
        setup->GetTimingSource(timing);
        w.Set("timing_source", timing.source);
        w.Set("timing_server", QString::fromStdString(timing.server));
    }
    {
        Group g(store, "Gui");
        // Written for every model, though reading uses it for kind 1 alone and gives the others
        // 180.
        w.Set("orientation_angle", setup->GetOrientationAngle());
        w.Set("flip_image", d.flip_image);
    }
    {
        Group g(store, "DualHead");
        w.Set("wedge_overlap", d.wedge_overlap);
        w.Set("secondary_range_cutoff", d.secondary_range_cutoff);
    }
    {
        Group g(store, "MultiDetectControls");
        // The array has the five places the reader insists on. Writing more or fewer items would
        // make the next read ignore the list and return to the defaults.
        int32_t thresholds[5] = {};
        setup->GetMultidetectThresholds(thresholds);
        QStringList list;
        for (int32_t t : thresholds)
            list << QString::number(t);
        w.Set("multidetect_thresholds", list);
    }
}

// ---------------------------------------------------------------- system state

void ConfigurationFiles::_ReadSystemState(SettingsStore* store, SystemState* state)
{
    const Reader r{store};
    // The colour map sits at the top level of the store, outside any group, so it is read before
    // the first Group opens. _WriteSystemState keeps the same order for the same reason.
    state->SetColourMap(r.Text("colour_map", QStringLiteral("rust2")).toStdString());
    {
        Group g(store, "Gui");
        state->SetFollowingBottom(r.Bool("following_bottom", false));
        state->SetMaxPingRate(r.Float("max_ping_rate", 10));
        state->SetNoiseThreshold(r.Double("noise", 0));
        state->SetBrightness(r.Float("brightness", 10));
        state->SetContrast(r.Float("contrast", 1));
        state->SetTvgDisplay(r.Bool("tvg_display", true));
        state->SetTvgData(r.Bool("tvg_data", true));
        state->SetTvgSpreading(r.Float("tvg_spreading", 40));
        state->SetTvgAbsorption(r.Float("tvg_absorption", 80));
        state->SetTvgGain(r.Float("tvg_gain", -15.0f));
        // The one value here that is checked against a range: 0 to 5 is accepted, while a 9 in the
        // file is logged and replaced by 0.
        state->SetMedianFilterMaskSize(r.IntIn("median", 0, 0, 5));
        state->SetTemporalMedian(r.Bool("temporal_median_filter", false));
        state->SetGamma(r.Double("gamma", 1));
        state->SetUnitSystem(r.Int("units", 0));
        state->SetWedgeDisplayPreference(r.Int("wedge_display_preference", 1));
        state->SetUsePassiveConnection(r.Bool("use_passive_connection", false));

        // The motion, SLS and graphics values have no groups of their own but lie directly in Gui,
        // so their names must differ from each other key there, including orientation_angle and
        // flip_image from the sonar half.
        MotionParameters motion;
        motion.background.num_frames = r.Int("num_frames", 100);
        motion.background.max_num_mixtures = r.Int("max_num_mixtures", 4);
        motion.enable_md = r.Bool("enable_md", false);
        motion.background.priorback = r.Double("priorback", 0.6);
        motion.background.updateback = r.Double("updateback", 0.01);
        state->SetMotionParameters(motion);

        state->SetSLSEnabled(r.Bool("enable_sls", false));
        // Starts from a new struct and not from the state's present values, so an absent key
        // brings back the default shown here. The S7k settings further down start from the present
        // ones instead.
        SLSParameters sls;
        sls.angular_threshold = r.Double("angular_threshold", 0.77);
        sls.pixel_threshold = r.Double("pixel_threshold", 0.62);
        sls.memorized_frames = r.Int("memorized_frames", 11);
        sls.window_size = r.Double("window_size", 0.068);
        sls.rejection_threshold = r.Double("rejection_threshold", 1.25);
        sls.step_size = r.Double("step_size", 0.47);
        state->SetSLSParameters(sls);

        state->SetImageQuality(r.Int("quality", 1));
        GraphicsParameters graphics;
        graphics.opengl = r.Bool("opengl", false);
        graphics.antialiasing = r.Bool("antialiasing", false);
        graphics.hg = r.Bool("hg", false);
        state->SetGraphicsParameters(graphics);

        state->SetShowGridMode(r.Int("show_grid_mode", 3));
        state->SetBottomPointSize(r.Int("bottom_point_size", 2));
        state->SetDisplayTextSize(r.Int("display_text_size", 10));
        state->SetDisplayWaterColumn(r.Bool("display_watercol", false));
        state->SetStreamingMode(r.Int("streaming_mode", 4));
        state->SetDisplaySideScan(r.Bool("display_sidescan", false));
        state->SetSideScanLength(r.Double("sidescan_length", 30));
        state->SetSideScanFps(r.Double("sidescan_fps", 15));
        state->SetSideScanSplitDirectionMultiplier(r.Double("sidescan_split_direction_multiplier", -1));
        state->SetMsbDisplayedData(r.Int("msb_displayed_data", 1));
        state->SetGainCompensate(r.Bool("gain_compensate", false));
        state->SetPingMode(r.Int("ping_mode", 3));
        state->SetTriggerEdge(r.Int("trigger_edge", 0));
        state->SetTxDisplayAll(r.Bool("tx_display_all", true));
        state->SetTxDisplayBeam(r.Int("tx_display_beam", 0));
        state->SetPitchCompensation(r.Bool("pitch_compensation", false));
        // The colours are read as unsigned because their top bit is set: 0xFF00FF00 is 4278255360,
        // beyond the largest signed 32-bit integer, 2147483647.
        BathyPointsColor colors;
        colors.good = r.UInt("bathy_color_good", 0xFF00FF00u);
        colors.low_snr = r.UInt("bathy_color_lowSNR", 0xFFFF8C00u);
        colors.flyer = r.UInt("bathy_color_flyer", 0xFFFFFF00u);
        colors.bad = r.UInt("bathy_color_bad", 0xFF800000u);
        colors.md = r.UInt("bathy_color_md", 0xFF55FFFFu);
        state->SetBathyPointsColor(colors);
        state->SetBathyPresetColors(r.Int("bathy_preset_colors", 0));
    }
    {
        Group g(store, "MultiDetectControls");
        const QStringList consts = r.List("multidetect_ctrl_consts");
        const double sensitivity = r.Double("multidetect_sensitivity", 0.0);
        MultidetectControls controls;  // defaults: 64, 0, 32, 0, 12, 0, 0, 10, 320, 0 and 0
        // Constants and sensitivity are accepted as one set. If the list does not hold exactly ten
        // items, the sensitivity read above is ignored too and the struct keeps all its defaults.
        // An item that is no number counts as 0.
        if (consts.size() == 10) {
            for (int i = 0; i < 10; ++i)
                controls.constants[i] = consts[i].toDouble();
            controls.sensitivity = sensitivity;
        }
        state->SetMultidetectControls(controls);
    }
    {
        Group g(store, "S7kSettings");
        // Begins with a copy of the state's present settings, so a field that is not assigned
        // below keeps its value when the copy is handed back.
        S7kSettings s7k = state->GetS7kSettings();
        s7k.port = 0xFFFF;  // the port is not kept in this file
        s7k.auto_start = r.Bool("auto_start", true);
        s7k.force_push = r.Bool("force_push", false);
        const QStringList records = r.List("forced_s7k_records");
        // The copy brings the present record list with it; without clearing, the types read from
        // the file would be appended to the old ones.
        s7k.forced_s7k_records.clear();
        // A missing key and an empty list look the same here, and both give the six default types.
        if (records.isEmpty()) {
            s7k.forced_s7k_records = {7000, 7004, 7007, 7027, 7028, 7042};
        } else {
            for (const QString& text : records) {
                // Each item is parsed by itself and skipped if it is not a decimal number: "7000",
                // "abc", "7027" gives 7000 and 7027. The six defaults are not used to fill such
                // gaps.
                bool ok = false;
                const unsigned type = text.toUInt(&ok, 10);
                if (ok)
                    s7k.forced_s7k_records.push_back(uint16_t(type));
            }
        }
        s7k.limit_7042 = r.Bool("limit_7042", true);
        s7k.real_time_export = r.Bool("real_time_export", true);
        s7k.md_enable_upper = r.Bool("md_enable_upper", true);
        s7k.md_enable_lower = r.Bool("md_enable_lower", true);
        state->SetS7kSettings(s7k);
    }
    {
        Group g(store, "TxSettings");
        state->SetRequestedFrequency(r.Double("requested_frequency", 400));
        state->SetMsbCachedAutoBandwidth(r.Bool("msb_cached_auto_bandwidth", 1));
    }
    {
        Group g(store, "DualHead");
        // Read for single heads as well, because the dualHead flag does not reach this half.
        state->SetFrequencySeparation(r.Double("frequency_separation", 0));
        state->SetDualTilt(r.Double("dual_tilt", -37.5));
        state->SetDualGate(r.Int("dual_gate", 2));
        state->SetForceShowAutoSos(r.Bool("force_show_auto_sos", false));
    }
    {
        Group g(store, "AutoAdaptiveGates");
        AutoAdaptiveGates gates;
        gates.avg_duration = r.Int("avg_duration", 5);
        gates.upper_limit = r.Double("upper_limit", 3.0);
        gates.lower_limit = r.Double("lower_limit", 1.0);
        state->SetAutoAdaptiveGates(gates);
        state->SetAutoAdaptiveGatesEnabled(r.Bool("auto_adaptive_gates_enabled", false));
    }
}

void ConfigurationFiles::_WriteSystemState(SettingsStore* store, const SystemState* state)
{
    // Made before any group opens, like the reader in _ReadSystemState, and used for the top-level
    // key and for each group after it.
    const Writer w{store};
    w.Set("colour_map", QString::fromStdString(state->GetColourMap()));
    {
        Group g(store, "Gui");
        w.Set("following_bottom", state->GetFollowingBottom());
        w.Set("max_ping_rate", state->GetMaxPingRate());
        w.Set("noise", state->GetNoiseThreshold());
        w.Set("brightness", state->GetBrightness());
        w.Set("contrast", state->GetContrast());
        w.Set("tvg_display", state->GetTvgDisplay());
        w.Set("tvg_data", state->GetTvgData());
        w.Set("tvg_spreading", state->GetTvgSpreading());
        w.Set("tvg_absorption", state->GetTvgAbsorption());
        w.Set("tvg_gain", state->GetTvgGain());
        w.Set("median", state->GetMedianFilterMaskSize());
        w.Set("temporal_median_filter", state->GetTemporalMedian());
        w.Set("gamma", state->GetGamma());
        w.Set("units", state->GetUnitSystem());
        w.Set("wedge_display_preference", state->GetWedgeDisplayPreference());
        w.Set("use_passive_connection", state->GetUsePassiveConnection());
        // The getters for grouped values are called once and their result kept in a local, so the
        // keys of one set come from the same reading of the state.
        const MotionParameters motion = state->GetMotionParameters();
        w.Set("num_frames", motion.background.num_frames);
        w.Set("max_num_mixtures", motion.background.max_num_mixtures);
        const SLSParameters sls = state->GetSLSParameters();
        w.Set("angular_threshold", sls.angular_threshold);
        w.Set("pixel_threshold", sls.pixel_threshold);
        w.Set("memorized_frames", sls.memorized_frames);
        w.Set("window_size", sls.window_size);
        w.Set("rejection_threshold", sls.rejection_threshold);
        w.Set("step_size", sls.step_size);
        w.Set("quality", state->GetImageQuality());
        const GraphicsParameters graphics = state->GetGraphicsParameters();
        w.Set("opengl", graphics.opengl);
        w.Set("antialiasing", graphics.antialiasing);
        w.Set("hg", graphics.hg);
        w.Set("show_grid_mode", state->GetShowGridMode());
        w.Set("bottom_point_size", state->GetBottomPointSize());
        w.Set("display_text_size", state->GetDisplayTextSize());
        w.Set("display_watercol", state->GetDisplayWaterColumn());
        w.Set("streaming_mode", state->GetStreamingMode());
        w.Set("display_sidescan", state->GetDisplaySideScan());
        w.Set("sidescan_length", state->GetSideScanLength());
        w.Set("sidescan_fps", state->GetSideScanFps());
        w.Set("sidescan_split_direction_multiplier", state->GetSideScanSplitDirectionMultiplier());
        w.Set("msb_displayed_data", state->GetMsbDisplayedData());
        w.Set("gain_compensate", state->GetGainCompensate());
        w.Set("ping_mode", state->GetPingMode());
        w.Set("trigger_edge", state->GetTriggerEdge());
        w.Set("tx_display_all", state->GetTxDisplayAll());
        w.Set("tx_display_beam", state->GetTxDisplayBeam());
        w.Set("pitch_compensation", state->GetPitchCompensation());
        // Stored as unsigned numbers, the type the reader asks for.
        const BathyPointsColor colors = state->GetBathyPointsColor();
        w.Set("bathy_color_good", colors.good);
        w.Set("bathy_color_lowSNR", colors.low_snr);
        w.Set("bathy_color_flyer", colors.flyer);
        w.Set("bathy_color_bad", colors.bad);
        w.Set("bathy_color_md", colors.md);
        w.Set("bathy_preset_colors", state->GetBathyPresetColors());
    }
    {
        Group g(store, "MultiDetectControls");
        const MultidetectControls& controls = state->GetMultidetectControls();
        w.Set("multidetect_sensitivity", controls.sensitivity);
        // The list must come out with ten items, the length _ReadSystemState checks for; another
        // length would make it drop the constants and the sensitivity together.
        QStringList consts;
        for (double c : controls.constants)
            consts << QString::number(c, 'g', 6);
        w.Set("multidetect_ctrl_consts", consts);
    }
    {
        Group g(store, "S7kSettings");
        // The port is left out on purpose of the format: reading puts 0xFFFF in its place whatever
        // was set before.
        const S7kSettings s7k = state->GetS7kSettings();
        w.Set("auto_start", s7k.auto_start);
        w.Set("force_push", s7k.force_push);
        QStringList records;
        // Plain decimal text, matching the base 10 parse on reading.
        for (uint16_t type : s7k.forced_s7k_records)
            records << QString::number(type);
        w.Set("forced_s7k_records", records);
        w.Set("limit_7042", s7k.limit_7042);
        w.Set("real_time_export", s7k.real_time_export);
        w.Set("md_enable_upper", s7k.md_enable_upper);
        w.Set("md_enable_lower", s7k.md_enable_lower);
    }
    {
        Group g(store, "TxSettings");
        w.Set("requested_frequency", state->GetRequestedFrequency());
        w.Set("msb_cached_auto_bandwidth", state->GetMsbCachedAutoBandwidth());
    }
    {
        Group g(store, "DualHead");
        w.Set("frequency_separation", state->GetFrequencySeparation());
        w.Set("dual_tilt", state->GetDualTilt());
        w.Set("dual_gate", state->GetDualGate());
        w.Set("force_show_auto_sos", state->GetForceShowAutoSos());
    }
    {
        Group g(store, "AutoAdaptiveGates");
        const AutoAdaptiveGates& gates = state->GetAutoAdaptiveGates();
        // Written as unsigned but read back with Int, so the stored number should stay within the
        // range of a signed int.
        w.Set("avg_duration", unsigned(gates.avg_duration));
        w.Set("upper_limit", gates.upper_limit);
        w.Set("lower_limit", gates.lower_limit);
        w.Set("auto_adaptive_gates_enabled", state->GetAutoAdaptiveGatesEnabled());
    }
}

// ---------------------------------------------------------------- session info

void ConfigurationFiles::_WriteSessionInfo(SettingsStore* store, const SessionInfo* session)
{
    ConfigurationFilesLog().debug("Writing Session Info File: %s", store->fileName().toUtf8().constData());
    // The group is part of the key here ("info/..."), so no Group is opened. The store must be at
    // its top level, or the prefix would end up below the open group.
    store->setValue(QStringLiteral("info/SessionName"), session->GetSessionName());
    // The session calls this its test location while the file calls it SessionLocation;
    // _ReadSessionInfo makes the same translation.
    store->setValue(QStringLiteral("info/SessionLocation"), session->GetTestLocation());
    store->setValue(QStringLiteral("info/SonarMounting"), session->GetSonarMounting());
    store->setValue(QStringLiteral("info/SessionNotes"), session->GetNotes());
}

// Each text is set whether or not its key exists, so reading a store without these keys empties
// the session's fields instead of leaving the earlier texts.
void ConfigurationFiles::_ReadSessionInfo(SettingsStore* store, SessionInfo* session)
{
    session->SetSessionName(store->value(QStringLiteral("info/SessionName"), QString()).toString());
    session->SetTestLocation(store->value(QStringLiteral("info/SessionLocation"), QString()).toString());
    session->SetSonarMounting(store->value(QStringLiteral("info/SonarMounting"), QString()).toString());
    session->SetNotes(store->value(QStringLiteral("info/SessionNotes"), QString()).toString());
}

// ---------------------------------------------------------------- panel lists

SettingsPtr OpenPanelListSettings(PanelItemGroup group)
{
    // Every group other than BathyPanelGroup, playback included, shares the forward file. Playback
    // is told apart later, by its group name inside that file.
    const QString file = group == BathyPanelGroup ? QStringLiteral("bathy_sonar_factorysettings.ini")
                                                  : QStringLiteral("fwd_sonar_factorysettings.ini");
    // Folder and file name are joined without a separator, so GetConfigFolder has to return a path
    // that ends in one.
    return OpenIniFile(GetConfigFolder() + file);
}

// Picks the list by user mode and panel group. With user_mode 0, PlaybackPanelGroup gives
// "advanced_playback_settings_widgets"; without the key the mode counts as 1 and the prefix is
// "basic_". The store must be at its top level, since the mode is looked up by its full path.
QString GetPanelListGroupName(PanelItemGroup group, SettingsStore* store)
{
    const int userMode = store->value(QStringLiteral("UserMode/user_mode"), 1).toInt();
    const QString prefix = userMode != 0 ? QStringLiteral("basic_") : QStringLiteral("advanced_");
    return prefix + (group == PlaybackPanelGroup ? QStringLiteral("playback_settings_widgets")
                                                 : QStringLiteral("settings_widgets"));
}

// Exact and case-sensitive: "True" and "1" count as false.
bool IsTrueText(const QString& text) { return text == QLatin1String("true"); }

// Reads the group the caller has opened, one entry per key, in the order allKeys returns them.
// Keys with too few items are passed over, so the result may be shorter than the group, or empty.
std::vector<PanelListEntry> ReadPanelListEntries(SettingsStore* store)
{
    std::vector<PanelListEntry> entries;
    for (const QString& key : store->allKeys()) {
        const QStringList items = store->value(key).toStringList();
        // The first two items are indexed below without a further check, so shorter lists have to
        // be turned away here.
        if (items.size() < 2) {
            // The level is tested first so that the key and file name are not converted to text
            // when warnings are switched off.
            if (ConfigurationFilesLog().isWarnEnabled())
                ConfigurationFilesLog().warn("Panel list entry %s in %s has fewer than two items; skipped", key.toLocal8Bit().constData(),
                           store->fileName().toLocal8Bit().constData());
            continue;
        }
        PanelListEntry e;
        // The entry is named by the first item of the value; the settings key itself appears only
        // in the warning.
        e.key = items[0].toLocal8Bit();
        e.expanded = IsTrueText(items[1]);
        // The third item is optional and a panel without it is shown: a value of "a", "true" gives
        // an expanded, visible entry, while "a", "true", "false" gives an expanded one that is
        // hidden.
        e.shown = items.size() < 3 || IsTrueText(items[2]);
        entries.push_back(e);
    }
    return entries;
}

std::vector<PanelListEntry> ReadPanelList(PanelItemGroup group)
{
    // The store lives for this call alone; the entries are returned by value.
    SettingsPtr store = OpenPanelListSettings(group);
    // The group name is worked out as an argument, before beginGroup takes effect, so
    // UserMode/user_mode is still looked up from the top level. Asking for the name after opening
    // a group would miss the key and fall back to mode 1.
    store->beginGroup(GetPanelListGroupName(group, store.get()));
    std::vector<PanelListEntry> entries = ReadPanelListEntries(store.get());
    store->endGroup();
    return entries;
}
