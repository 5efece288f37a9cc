// Per-sonar configuration files, session info, panel lists, settings sets and presets.
#include "AppFolderTest.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "protocol/SonarModels.h"
#include "services/ConfigurationFiles.h"
#include "services/FilePath.h"
#include "services/SessionInfo.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Joins the model's part number text, "-1" and, only when there are any, a dash and the options:
// Part(Nutmeg, "AAAAAC") ends in "-1-AAAAAC", Part(Cedar) in "-1" without a trailing dash.
QString Part(sonar_models::ModelRow row, const QString& options = "")
{
    return QString::fromLatin1(sonar_models::PartNumberText(row)) + "-1" + (options.isEmpty() ? "" : "-" + options);
}

class ConfigurationFilesTest : public AppFolderTest {
protected:
    // Opens the store for this one read and lets go of it on return, so a test can rewrite or
    // reopen the file afterwards. The path need not exist; dualHead selects the rule by which the
    // viewing sector is read.
    void ReadInto(const QString& path, SonarSetup& setup, SystemState& state, bool dualHead = false)
    {
        SettingsPtr s = OpenIniFile(path);
        ConfigurationFiles::_ReadSettings(s.get(), &setup, &state, dualHead);
    }
};

// With no file behind the store, each value read is the layout's own default. Other tests build on
// these numbers, such as the stop_scan of 50 for a preset that does not exist.
TEST_F(ConfigurationFilesTest, EmptyStoreGivesTheLayoutDefaults)
{
    SonarSetup setup;
    SystemState state;
    ReadInto(Path("missing.ini"), setup, state);
    EXPECT_EQ(setup.GetSonarGateMode(), 2);
    EXPECT_EQ(setup.GetGuiGateMode(), 1);
    const SonarSetupData& d = setup.GetSetupData();
    EXPECT_EQ(d.start_scan, 1.0);
    EXPECT_EQ(d.stop_scan, 50.0);
    EXPECT_FLOAT_EQ(d.focus, 10.0f);
    EXPECT_FLOAT_EQ(setup.GetPingRate(), 10.0f);
    EXPECT_FLOAT_EQ(setup.GetSoundVelocity(), -1.0f);
    EXPECT_EQ(d.trigger_mode, 3);
    EXPECT_FLOAT_EQ(setup.GetOrientationAngle(), 180.0f);
    // The getter fills a caller's array of five, which is copied into a vector so that one
    // comparison covers all of it.
    int32_t t[5];
    setup.GetMultidetectThresholds(t);
    EXPECT_EQ(std::vector<int32_t>(t, t + 5), (std::vector<int32_t>{64, 32, 12, 10, 320}));
    EXPECT_EQ(state.GetColourMap(), "rust2");
    EXPECT_FLOAT_EQ(state.GetTvgGain(), -15.0f);
    EXPECT_EQ(state.GetS7kSettings().forced_s7k_records, (std::vector<uint16_t>{7000, 7004, 7007, 7027, 7028, 7042}));
    EXPECT_EQ(state.GetS7kSettings().port, 0xFFFF);
    EXPECT_EQ(state.GetAutoAdaptiveGates().avg_duration, 5);
    // Reading alone must not leave an empty file behind.
    EXPECT_FALSE(QFileInfo::exists(Path("missing.ini")));
}

TEST_F(ConfigurationFilesTest, ValuesAreReadByTheLayoutsRules)
{
    // One store with a good, a malformed and an out-of-shape value for several keys, so that each
    // reading rule shows in one result.
    WriteFile(Path("a.ini"), "[Config]\nfocuscm=250\nviewing_sector=120\nstart_scan=nan\n"
                             "[DualHead]\nwedge_overlap=20\ntotal_viewing_sector=200\n"
                             "[MultiDetectControls]\nmultidetect_thresholds=10, x, 30, 40, 50\n"
                             "multidetect_ctrl_consts=1, 2, 3, 4, 5, 6, 7, 8, 9\nmultidetect_sensitivity=0.5\n"
                             "[S7kSettings]\nforced_s7k_records=7000, abc, 7042\n");
    // The same bytes under a second name: the two reads below differ only in the dualHead flag.
    WriteFile(Path("b.ini"), ReadFile(Path("a.ini")));
    SonarSetup setup;
    SystemState state;
    ReadInto(Path("a.ini"), setup, state, false);
    // The file holds the focus in centimetres and the setup in metres: 250 becomes 2.5.
    EXPECT_FLOAT_EQ(setup.GetSetupData().focus, 2.5f);
    EXPECT_FLOAT_EQ(setup.GetViewingSector(), 120.0f);
    // A stored "nan" reads as 0, not as the default of 1 that a missing start_scan gives.
    EXPECT_EQ(setup.GetSetupData().start_scan, 0.0);
    int32_t t[5];
    setup.GetMultidetectThresholds(t);
    // Thresholds have fixed places, so the unreadable "x" becomes 0 and the values after it keep
    // their positions.
    EXPECT_EQ(std::vector<int32_t>(t, t + 5), (std::vector<int32_t>{10, 0, 30, 40, 50}));
    // The record list has no fixed places, so here the unreadable "abc" is dropped and the list
    // gets shorter.
    EXPECT_EQ(state.GetS7kSettings().forced_s7k_records, (std::vector<uint16_t>{7000, 7042}));
    EXPECT_EQ(state.GetMultidetectControls().sensitivity, 0.0);  // nine constants: all defaults
    SonarSetup dual;
    ReadInto(Path("b.ini"), dual, state, true);
    // A dual head ignores viewing_sector=120 and shares the total between its heads with half the
    // overlap added to each: (200 + 20) / 2 = 110.
    EXPECT_FLOAT_EQ(dual.GetViewingSector(), 110.0f);
}

// The adaptive rate was stored as 6, a mode no head has: it reads and writes back as the head's 3;
// every mode a head has stays as stored.
TEST_F(ConfigurationFilesTest, StoredTriggerModeSixIsTheAdaptiveThree)
{
    // Each pair is the stored text and the mode expected after reading, and the same mode must
    // appear in the file written from that setup. Only 6 changes.
    for (const auto& c : std::vector<std::pair<const char*, int>>{{"6", 3}, {"3", 3}, {"0", 0}, {"2", 2}, {"5", 5}}) {
        WriteFile(Path("t.ini"), QByteArray("[Config]\ntrigger_mode=") + c.first + "\n");
        SonarSetup setup;
        SystemState state;
        ReadInto(Path("t.ini"), setup, state);
        EXPECT_EQ(setup.GetSetupData().trigger_mode, c.second) << c.first;
        {
            // The scope releases the store before the file's bytes are read, so the written values
            // are on disk by then. The same file serves each round and is overwritten by the next.
            SettingsPtr s = OpenIniFile(Path("t2.ini"));
            ConfigurationFiles::_WriteSettings(s.get(), &setup, &state);
        }
        // The line breaks on both sides make this a match of the whole line: a mode of 3 is not
        // satisfied by 35 or by a longer key that ends in trigger_mode.
        EXPECT_TRUE(ReadFile(Path("t2.ini")).contains("\ntrigger_mode=" + QByteArray::number(c.second) + "\n"))
            << c.first;
    }
}

// A median size outside its control's range (0 to 5) would stall playback: refused.
TEST_F(ConfigurationFilesTest, MedianSizeOutsideItsRangeGivesTheDefault)
{
    // Out-of-range numbers are not clamped: 200001 gives 0 and not the upper limit 5, just as -1
    // and plain text do.
    for (const auto& c : std::vector<std::pair<const char*, int>>{{"3", 3}, {"200001", 0}, {"-1", 0}, {"x", 0}}) {
        WriteFile(Path("m.ini"), QByteArray("[Gui]\nmedian=") + c.first + "\n");
        SonarSetup setup;
        SystemState state;
        ReadInto(Path("m.ini"), setup, state);
        EXPECT_EQ(state.GetMedianFilterMaskSize(), c.second) << c.first;
    }
}

TEST_F(ConfigurationFilesTest, SetupAndStateRoundTripWithTheirKeys)
{
    SonarSetup setup;
    SystemState state;
    // Reading a missing file first puts the layout's defaults into both objects, so the file
    // written below holds those plus the few values changed here.
    ReadInto(Path("none.ini"), setup, state);
    setup.GetSetupData().focus = 2.5f;
    setup.SetPingRate(12.5f);
    state.SetBrightness(7.5f);
    state.SetColourMap("ice");
    S7kSettings s7k = state.GetS7kSettings();
    // An empty list is the one value here that does not survive the round trip; the comparison at
    // the end allows for it.
    s7k.forced_s7k_records.clear();
    state.SetS7kSettings(s7k);
    {
        SettingsPtr s = OpenIniFile(Path("one.ini"));
        ConfigurationFiles::_WriteSettings(s.get(), &setup, &state);
    }
    const QByteArray bytes = ReadFile(Path("one.ini"));
    // Sections and keys in Qt's INI order; a few exact lines.
    EXPECT_TRUE(bytes.startsWith("[General]\ncolour_map=ice\n\n[Advanced]\nadaptive_gate=2\namp_phase=55050\n"));
    // The focus goes back to centimetres on writing: 2.5 becomes 250.
    EXPECT_TRUE(bytes.contains("\n[Config]\nauto_ping_rate=false\ndirection=0\nfocuscm=250\n"));
    // This is how QSettings writes an empty string list.
    EXPECT_TRUE(bytes.contains("forced_s7k_records=@Invalid()\n"));
    EXPECT_TRUE(bytes.contains("multidetect_thresholds=64, 32, 12, 10, 320\n"));
    EXPECT_TRUE(bytes.contains("tilt_angle=@Variant("));  // single precision in typed form

    SettingsPtr check = OpenIniFile(Path("one.ini"));
    check->beginGroup("Gui");
    // The writer must leave these keys out of the group, so a reader cannot count on finding them
    // in a saved file.
    for (const char* notWritten : {"enable_md", "priorback", "updateback", "enable_sls"})
        EXPECT_FALSE(check->contains(notWritten)) << notWritten;
    check->endGroup();
    // General is not among the groups: QSettings treats the keys of that section, here colour_map,
    // as top-level keys without a group.
    EXPECT_EQ(check->childGroups(), (QStringList{"Advanced", "AutoAdaptiveGates", "Config", "DualHead", "Gui",
                                                 "MultiDetectControls", "S7kSettings", "TxSettings"}));
    // Lets go of this store before the same file is opened again for reading.
    check.reset();

    SonarSetup setup2;
    SystemState state2;
    ReadInto(Path("one.ini"), setup2, state2);
    EXPECT_FLOAT_EQ(setup2.GetSetupData().focus, 2.5f);
    EXPECT_FLOAT_EQ(setup2.GetPingRate(), 12.5f);
    EXPECT_FLOAT_EQ(state2.GetBrightness(), 7.5f);
    EXPECT_EQ(state2.GetColourMap(), "ice");
    EXPECT_EQ(state2.GetS7kSettings().forced_s7k_records.size(), 6u);  // empty list comes back as the defaults
    // Writing what was read gives the same file.
    {
        SettingsPtr s = OpenIniFile(Path("two.ini"));
        ConfigurationFiles::_WriteSettings(s.get(), &setup2, &state2);
    }
    QByteArray again = ReadFile(Path("two.ini"));
    QByteArray first = bytes;
    // The empty list was read back as the six default records, so the second file names them. With
    // that one line adjusted the files must match byte for byte, which catches a key that drifts
    // by being read and written again.
    first.replace("forced_s7k_records=@Invalid()", "forced_s7k_records=7000, 7004, 7007, 7027, 7028, 7042");
    EXPECT_EQ(again.toStdString(), first.toStdString());
}

TEST_F(ConfigurationFilesTest, MsbKeysAreRemovedWhenTheSetupHasNone)
{
    // Old keys of both MSB sets lie in the store, as left by a setup that had them.
    WriteFile(Path("msb.ini"), "[Advanced]\nmsb1_frequency=400\nmsb2_sweep_time=300\n");
    SonarSetup setup;
    // The removal depends on this: were a new setup to have MSB settings, the writer would have
    // reason to keep the keys and the check below would mean nothing.
    ASSERT_FALSE(setup.HasMsb());
    SystemState state;
    {
        SettingsPtr s = OpenIniFile(Path("msb.ini"));
        ConfigurationFiles::_WriteSonarSettings(s.get(), &setup);
    }
    // Searches the whole text, so a leftover key of either set fails the test.
    EXPECT_FALSE(ReadFile(Path("msb.ini")).contains("msb"));
}

TEST_F(ConfigurationFilesTest, SessionInfoWritesFourTextsAndKeepsLineBreaks)
{
    SessionInfo info;
    info.SetSessionName("Harbour #2");
    info.SetNotes("line one\nline two; with = signs");
    // The session folder does not exist yet, since the fixture makes only app/config; the writer
    // has to create it.
    WriteSessionInfoFile(Path("session/SessionInfo.ini"), &info);
    const QByteArray bytes = ReadFile(Path("session/SessionInfo.ini"));
    // Texts that were never set are still written, as empty values. The name with # stays
    // unquoted, while the semicolon and equals sign put the notes in quotes, and their line break
    // is stored as a backslash and an n, which keeps the value on one line.
    EXPECT_EQ(bytes.toStdString(), "[info]\nSessionLocation=\nSessionName=Harbour #2\n"
                                   "SessionNotes=\"line one\\nline two; with = signs\"\nSonarMounting=\n");
    SessionInfo back;
    SettingsPtr s = OpenIniFile(Path("session/SessionInfo.ini"));
    // The way back must turn the stored escape into a real line break, or the notes would differ
    // from those set.
    ConfigurationFiles::_ReadSessionInfo(s.get(), &back);
    EXPECT_EQ(back.GetNotes(), info.GetNotes());
    EXPECT_EQ(back.GetSessionName(), "Harbour #2");
    EXPECT_TRUE(back.GetTestLocation().isEmpty());
}

TEST_F(ConfigurationFilesTest, PanelListsFollowUserModeAndKeyOrder)
{
    const QString fwd = dir.path() + "/app/config/fwd_sonar_factorysettings.ini";
    // A user_mode of 0 selects the advanced list. An item holds the panel's key, whether it is
    // expanded and, optionally, whether it is shown.
    WriteFile(fwd, "[UserMode]\nuser_mode=0\n[advanced_playback_settings_widgets]\n"
                   "b=gain, true\na=\"range, false, false\"\nc=tvg, True\nd=lonely\n");
    const auto entries = ReadPanelList(PlaybackPanelGroup);
    // Key order, not file order; "a" is one quoted item (fewer than two) and is skipped with "d".
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "gain");
    EXPECT_TRUE(entries[0].expanded);
    // The item has no third part, and a panel without one counts as shown.
    EXPECT_TRUE(entries[0].shown);
    EXPECT_EQ(entries[1].key, "tvg");
    // The flag was written "True": only the lower-case word counts as true.
    EXPECT_FALSE(entries[1].expanded);
    // The file is replaced by one without a user mode, and then the basic list is the one read.
    // Its third part, false, hides the panel.
    WriteFile(fwd, "[basic_playback_settings_widgets]\nx=range, false, false\n");
    const auto basic = ReadPanelList(PlaybackPanelGroup);
    ASSERT_EQ(basic.size(), 1u);
    EXPECT_FALSE(basic[0].shown);
    // A group that has no list gives an empty result, not an error.
    EXPECT_TRUE(ReadPanelList(BathyPanelGroup).empty());
}

TEST_F(ConfigurationFilesTest, LastSettingsComeFromTheHeadsStoreOrItsFactoryFile)
{
    // The file's 80 differs from both the layout's 50 and the model's 1200, so the stop_scan read
    // below tells which source won.
    WriteFile(dir.path() + "/app/config/bathy_sonar_factorysettings.ini", "[Config]\nstop_scan=80\n");
    HeadSettingsKey head{"62840-1_#5", Part(sonar_models::Nutmeg, "AAAAAC"), 0, false, false};
    // A store holding only its SonarInfo group: factory file plus model defaults.
    {
        // Writes the address alone and releases the store, leaving a file that exists but has no
        // Config group.
        SettingsPtr s = OpenSonarSettings(head.sonarId, true);
        s->setValue("SonarInfo/ip_address", "10.0.0.5");
    }
    // The existence of the file is not enough: without its configuration the head counts as having
    // no stored settings, and loading falls back to the factory file.
    EXPECT_FALSE(SonarSettingsHaveConfig(head.sonarId));
    SonarSetup setup;
    SystemState state;
    LoadLastSonarSettings(head, &setup, &state);
    // Factory file first, model defaults on top: the file's 80 is overridden by this model's 1200.
    EXPECT_EQ(setup.GetSetupData().stop_scan, 1200.0);
    EXPECT_EQ(setup.GetSetupData().frequency, 100);
    EXPECT_EQ(setup.GetSetupData().sweep_time, 6400);
    EXPECT_FLOAT_EQ(state.GetTvgGain(), -6.0f);

    setup.GetSetupData().stop_scan = 300;
    ASSERT_TRUE(SaveLastSonarSettings(head.sonarId, &setup, &state));
    EXPECT_TRUE(SonarSettingsHaveConfig(head.sonarId));
    SonarSetup again;
    SystemState state2;
    LoadLastSonarSettings(head, &again, &state2);
    EXPECT_EQ(again.GetSetupData().stop_scan, 300.0);  // no model defaults on stored settings
    // Saving the settings writes into the existing store and must keep groups it does not own,
    // here the head's address.
    EXPECT_TRUE(OpenSonarSettings(head.sonarId, false)->contains("SonarInfo/ip_address"));

    // An id that would lead out of the settings folder is refused, and nothing is saved.
    EXPECT_FALSE(SaveLastSonarSettings("../outside", &setup, &state));
}

TEST_F(ConfigurationFilesTest, PresetsAreSavedListedLoadedAndRemoved)
{
    WriteFile(dir.path() + "/app/config/bathy_sonar_factorysettings.ini", "[Config]\nstop_scan=80\n");
    HeadSettingsKey head{"62810-1_#7", Part(sonar_models::Cedar), 0, false, false};
    SonarSetup setup;
    SystemState state;
    setup.GetSetupData().stop_scan = 42;
    // One preset is saved under a path built from its name, the next under a plain path in the
    // same folder without an extension; the save adds .ini itself.
    ASSERT_TRUE(SavePredefinedSettings(GetPredefinedSettingsFile(0, "Harbour #1"), &setup, &state));
    ASSERT_TRUE(SavePredefinedSettings(GetPredefinedSettingsFolder(0) + "Upper", &setup, &state));
    const QString folder = GetPredefinedSettingsFolder(0);
    WriteFile(folder + "CAPS.INI", "");
    WriteFile(folder + "notes.txt", "");
    // Files with the names kept for pipe modes share this folder but must not be offered as
    // presets.
    WriteFile(folder + GetPrePipeModeSettingsName(3, QString()) + ".ini", "");
    // The order ignores case, which puts notes.txt before Upper. The .ini ending is cut off in
    // either case, so CAPS.INI is listed as CAPS, while other endings stay part of the name.
    EXPECT_EQ(ListPredefinedSettings(0), (QStringList{"CAPS", "Harbour #1", "notes.txt", "Upper"}));

    SonarSetup loaded;
    SystemState loadedState;
    LoadPredefinedSettings("Harbour #1", head, &loaded, &loadedState);
    EXPECT_EQ(loaded.GetSetupData().stop_scan, 42.0);
    // This exact upper-case name stands for the factory file, hence its 80.
    LoadPredefinedSettings("FACTORY", head, &loaded, &loadedState);
    EXPECT_EQ(loaded.GetSetupData().stop_scan, 80.0);
    LoadPredefinedSettings("factory", head, &loaded, &loadedState);  // a preset file of that name
    // No such preset file exists, so the layout's default of 50 replaces the 80 held from the load
    // before: loading a missing preset resets the values and does not leave them as they were.
    EXPECT_EQ(loaded.GetSetupData().stop_scan, 50.0);

    EXPECT_TRUE(RemovePredefinedSettingsFile(0, "Harbour #1"));
    EXPECT_TRUE(RemovePredefinedSettingsFile(0, "Harbour #1"));  // already gone: no error
    // A name that leads out of the preset folder is refused, unlike a missing file, which counts
    // as removed.
    EXPECT_FALSE(RemovePredefinedSettingsFile(0, "../../zelkgui"));
    EXPECT_EQ(ListPredefinedSettings(0), (QStringList{"CAPS", "notes.txt", "Upper"}));
}

// The factory settings never move the clock; a preset moves it only when asked and when it was
// saved with a time source.
TEST_F(ConfigurationFilesTest, FactoryAndPresetsKeepTheHeldTimeSourceUnlessAsked)
{
    // The factory file names a time source of its own, so a load that wrongly took it would show
    // as source 0 and ntp.factory.
    WriteFile(dir.path() + "/app/config/bathy_sonar_factorysettings.ini",
              "[Config]\nstop_scan=80\n[Advanced]\ntiming_source=0\ntiming_server=ntp.factory\n");
    HeadSettingsKey head{"62810-1_#7", Part(sonar_models::Cedar), 0, false, false};
    const QString folder = GetPredefinedSettingsFolder(0);
    // This preset has a time source with an empty server, which must be told apart from having
    // none at all.
    WriteFile(folder + "Irig.ini", "[Config]\nstop_scan=42\n[Advanced]\ntiming_source=0\ntiming_server=\n");
    WriteFile(folder + "Bare.ini", "[Config]\nstop_scan=43\n");  // saved without a time source
    // The result is the stored source, where 0 is a valid one, or -1 when there is nothing to
    // take: no such key, the factory settings, a missing file, or a name that leads out of the
    // folder.
    EXPECT_EQ(PresetTimeSource(0, "Irig"), 0);
    EXPECT_EQ(PresetTimeSource(0, "Bare"), -1);
    EXPECT_EQ(PresetTimeSource(0, "FACTORY"), -1);
    EXPECT_EQ(PresetTimeSource(0, "missing"), -1);
    EXPECT_EQ(PresetTimeSource(0, "../Irig"), -1);

    // Each case gives the name to load, whether to take its time source, and the stop_scan, source
    // and server expected afterwards. The stop_scan shows that the rest of the settings was loaded
    // even where the clock stays as it was.
    struct Case {
        const char* name;
        bool take;
        double stopScan;
        int source;
        const char* server;
    };
    // Only Irig with take set moves the clock, from 8 and ntp.held to 0 and an empty server:
    // source and server are replaced together. The factory settings keep the held pair even when
    // asked, and so does Bare, which has nothing to give.
    for (const Case& c : {Case{"FACTORY", false, 80, 8, "ntp.held"}, Case{"FACTORY", true, 80, 8, "ntp.held"},
                          Case{"Irig", false, 42, 8, "ntp.held"}, Case{"Irig", true, 42, 0, ""},
                          Case{"Bare", true, 43, 8, "ntp.held"}}) {
        SonarSetup setup;
        SystemState state;
        // Held before the load, as the value that has to survive it.
        setup.SetTimingSource(TimingSource{8, "ntp.held"});
        LoadPredefinedSettings(c.name, head, &setup, &state, c.take);
        TimingSource timing;
        setup.GetTimingSource(timing);
        EXPECT_EQ(setup.GetSetupData().stop_scan, c.stopScan) << c.name << " " << c.take;
        EXPECT_EQ(timing.source, c.source) << c.name << " " << c.take;
        EXPECT_EQ(timing.server, c.server) << c.name << " " << c.take;
    }
}

// A preset that cannot be written is reported with its cause, and no file is left in its place.
TEST_F(ConfigurationFilesTest, PresetThatCannotBeWrittenIsAFailureWithItsCause)
{
    SonarSetup setup;
    SystemState state;
    const QString folder = GetPredefinedSettingsFolder(0);
    // A folder occupies the name the preset file would get, since the save adds .ini to "Taken".
    ASSERT_TRUE(QDir().mkpath(folder + "Taken.ini"));
    // A plain file stands where the last case needs a folder, so that path can never be created.
    WriteFile(dir.path() + "/blocker", "");
    const struct {
        QString path;
        const char* cause;
    } cases[] = {
        {QString(), "no file name"},
        {folder + QString(300, 'x'), "too long"},
        {folder + "Taken", "no file"},
        {dir.path() + "/blocker/Inside", "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // New for each case, so a cause found in it comes from this save and not from the one
        // before.
        QString error;
        EXPECT_FALSE(SavePredefinedSettings(c.path, &setup, &state, &error));
        EXPECT_TRUE(error.contains(c.cause)) << error.toStdString();
    }
    // The failed save must not remove or replace what was already there under that name.
    EXPECT_TRUE(QFileInfo(folder + "Taken.ini").isDir());
    // Hidden entries are listed as well, because leftovers such as a .write_probe file start with
    // a dot and would otherwise go unseen.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.filter(".write_probe").isEmpty() && left.filter("xxx").isEmpty()) << left.join(", ").toStdString();
}

// A head's settings saved on a full disk or into a read-only settings folder: the save fails,
// told once with file and cause, the attempt at exit fails as well and tells nothing new, and
// the values still held are written at the next attempt once the folder takes them. What was
// never written is told at the next start (the marker lies in the state folder, else in the
// runtime folder; when neither takes it, the exit says so), or nothing when the attempt at exit
// found room. Run in a mount namespace of its own, where the settings folder is a small full
// tmpfs or a read-only one (the test runs itself there).
TEST_F(ConfigurationFilesTest, FailedSaveIsToldOnceWithFileAndCauseAndWrittenAtTheNextAttempt)
{
    const QString folder = GetSettingsFolder();
    // The variable decides which part of the test runs. It is empty in the normal run, which
    // starts the children, and a child finds in it the cause it has to expect.
    const QString expected = qEnvironmentVariable("ZELK_TEST_SAVE_CAUSE");
    if (expected.isEmpty()) {
        // The folders must exist before a child starts, because a mount needs an existing folder
        // to cover.
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString state = QDir::homePath() + "/.local/state/Kavden";
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Kavden";
        ASSERT_FALSE(qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty());
        ASSERT_TRUE(QDir().mkpath(state) && QDir().mkpath(runtime));
        // The filler grows until the 64 KiB are used up and cat fails; the closing "true" hides
        // that failure, so the commands joined with && still run.
        const char* full = "mount -t tmpfs -o size=64k zelk_full \"$0\" && { cat /dev/zero > \"$0/.filler\" 2>/dev/null; true; }";
        const char* readOnly = "mount -t tmpfs -o ro zelk_ro \"$0\"";
        // With sh -c the arguments after the script count from $0: the settings folder is $0, the
        // program $1, the filter $2, an empty one $3, the state folder $4 and the runtime folder
        // $5. Changing the argument list below means renumbering these.
        const char* stateReadOnly = " && mount -t tmpfs -o ro zelk_state \"$4\"";
        const char* runtimeReadOnly = " && mount -t tmpfs -o ro zelk_runtime \"$5\"";
        // In the first case the marker can go to the state folder, in the third only to the
        // runtime folder, and in the fourth to neither. In the second the values are written at
        // exit, so the next start has nothing to tell.
        const struct {
            QString mount;
            const char* cause;
            bool roomAtExit;  // the folder takes the values again before the attempt at exit
            bool toldAtNextStart;
        } cases[] = {
            {full, "No space left on device", false, true},
            {readOnly, "Read-only file system", true, false},
            {QString(full) + stateReadOnly, "No space left on device", false, true},
            {QString(readOnly) + stateReadOnly + runtimeReadOnly, "Read-only file system", false, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mount.toStdString());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Besides giving the expected cause, this must not be empty, or the child would take
            // the outer part again and start children of its own.
            env.insert("ZELK_TEST_SAVE_CAUSE", c.cause);
            env.insert("ZELK_TEST_SAVE_ROOM_AT_EXIT", c.roomAtExit ? "1" : "");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // exec replaces the shell with the test program, so the exit code read below is the
            // test's own, and the program runs inside the mounts just made.
            const QString script = c.mount + " && exec \"$1\" \"$2\"";
            // unshare -r makes the user root in a new user namespace and -m gives it mounts of its
            // own, so no real root rights are needed and this process never sees the mounts. The
            // link of /proc/self/exe names the program that is running now.
            child.start("unshare", {"-rm", "sh", "-c", script, folder, QFileInfo("/proc/self/exe").symLinkTarget(),
                                    "--gtest_filter=ConfigurationFilesTest."
                                    "FailedSaveIsToldOnceWithFileAndCauseAndWrittenAtTheNextAttempt",
                                    "", state, runtime});
            ASSERT_TRUE(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            EXPECT_EQ(child.exitCode(), 0) << output.constData();
            // The exit code alone is not enough: GoogleTest also ends with 0 when the filter
            // matches no test, for instance after a rename.
            EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
            // The console line: the log may lie on the same disk.
            EXPECT_TRUE(output.contains("Settings not saved to " + folder.toLocal8Bit())) << output.constData();
            // True only for the fourth case: the values are still unwritten at exit and neither
            // folder takes the marker, so the exit itself has to say so.
            const bool markerless = !c.roomAtExit && !c.toldAtNextStart;
            EXPECT_EQ(output.contains("the next start cannot be told either"), markerless) << output.constData();
            // The next start: the GUI settings never written are told once, with file and cause;
            // the head's settings written once there was room are not.
            const std::vector<std::pair<QString, QString>> told = TakeLastRunSettingsSaveFailures();
            if (c.toldAtNextStart) {
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told[0].first, folder + "zelkgui.ini");
                EXPECT_TRUE(told[0].second.contains(c.cause)) << told[0].second.toStdString();
            } else {
                EXPECT_TRUE(told.empty()) << told[0].first.toStdString();
            }
            // Taking the failures also uses them up, so a second call finds nothing and the marker
            // folders are empty again.
            EXPECT_TRUE(TakeLastRunSettingsSaveFailures().empty());
            EXPECT_TRUE(QDir(state).isEmpty() && QDir(runtime).isEmpty());
        }
        return;
    }
    // Inside: the settings folder is the mounted one.
    std::vector<std::pair<QString, QString>> told;
    // The handler stores into a local vector by reference and therefore has to be taken off again
    // before the test returns.
    SetSettingsSaveFailureHandler([&](const QString& file, const QString& cause) { told.emplace_back(file, cause); });
    // A file and cause already reported stay silent, so earlier failures are forgotten first;
    // otherwise the first one below might not be told.
    ClearSettingsSaveFailures();
    const QString id = "62840-1_#9";
    const QString sonarFile = folder + "settings_sonarid_" + id + ".ini";
    SonarSetup setup;
    SystemState state;
    setup.GetSetupData().stop_scan = 120;
    EXPECT_FALSE(SaveLastSonarSettings(id, &setup, &state));
    // The failure is told during the save itself, not later, so the entry is there as soon as the
    // call returns.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, sonarFile);
    EXPECT_TRUE(told[0].second.contains(expected)) << told[0].second.toStdString();
    // The same file and cause again: logged, not told again; another store on that disk is told.
    EXPECT_FALSE(SaveLastSonarSettings(id, &setup, &state));
    EXPECT_EQ(told.size(), 1u);
    // Goes to the GUI store, a different file with the same cause: the silence applies to the pair
    // of file and cause, not to the cause alone.
    WriteSetting("Gui", "width", 800);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].first, folder + "zelkgui.ini");
    EXPECT_TRUE(told[1].second.contains(expected)) << told[1].second.toStdString();
    // The attempt at exit on the same disk: both still unsaved, nothing told again.
    EXPECT_EQ(RetryFailedSettingsSaves(), QStringList({sonarFile, folder + "zelkgui.ini"}));
    EXPECT_EQ(told.size(), 2u);
    // Room again: the values held are written.
    if (QFile::exists(folder + ".filler"))
        ASSERT_TRUE(QFile::remove(folder + ".filler"));
    else
        ASSERT_EQ(std::system(("mount -o remount,rw \"" + folder.toStdString() + "\"").c_str()), 0);
    // With room again the head's file is written, which leaves only the GUI width unsaved. The
    // full folder was freed by deleting the filler, the read-only one by mounting it writable.
    EXPECT_TRUE(SaveLastSonarSettings(id, &setup, &state));
    SonarSetup loaded;
    SystemState loadedState;
    LoadLastSonarSettings(HeadSettingsKey{id, Part(sonar_models::Nutmeg), 0, false, false}, &loaded, &loadedState);
    // Read back from the store: without the write this would be a default and not the 120 set at
    // the start.
    EXPECT_EQ(loaded.GetSetupData().stop_scan, 120.0);
    EXPECT_EQ(told.size(), 2u);
    // Without this variable the child ends with the width still unwritten, and that is what the
    // outer run then expects to be told, or to see announced at exit.
    if (!qEnvironmentVariable("ZELK_TEST_SAVE_ROOM_AT_EXIT").isEmpty()) {
        // The attempt at exit writes what the failed save held.
        EXPECT_TRUE(RetryFailedSettingsSaves().isEmpty());
        EXPECT_EQ(ReadSetting("Gui", "width").toInt(), 800);
    }
    SetSettingsSaveFailureHandler(nullptr);
}

TEST_F(ConfigurationFilesTest, SystemStateCopyTakesLimit7042FromTheFactoryStore)
{
    // The factory store says true while the saved state below says false, so the loaded value
    // shows which one counts.
    WriteFile(dir.path() + "/app/config/factory_zelkgui.ini", "[S7kSettings]\nlimit_7042=true\n");
    SystemState state;
    S7kSettings s = state.GetS7kSettings();
    s.limit_7042 = false;
    state.SetS7kSettings(s);
    state.SetContrast(3.0f);
    SaveSystemState("zelkgui", &state);
    SystemState back;
    LoadSystemState("zelkgui", &back);
    // The factory store overrides the saved false for this one member; the contrast still comes
    // from the saved state.
    EXPECT_TRUE(back.GetS7kSettings().limit_7042);
    EXPECT_FLOAT_EQ(back.GetContrast(), 3.0f);
}

// Needs no files or folders, hence a plain test without the fixture.
TEST(MsbPresets, ModesAndPresets)
{
    // A preset's values lead back to its own number, so the mode is found by comparing values and
    // need not be stored.
    EXPECT_EQ(GetMsbMode(GetMsbPreset(4)), 4);
    MsbSettings m = GetMsbPreset(4);
    m.set1.pulse_amplitude = 16;
    // One changed amplitude makes the settings differ from preset 4, and they count as mode 1.
    EXPECT_EQ(GetMsbMode(m), 1);
    m.set2.sweep_time = 0;
    // A sweep time of 0 in the second set gives mode 0, and this takes precedence over the
    // amplitude that is still changed.
    EXPECT_EQ(GetMsbMode(m), 0);
    // 7 has no values of its own here and gives those of preset 2.
    EXPECT_EQ(GetMsbPreset(7), GetMsbPreset(2));
    EXPECT_EQ(GetMsbPreset(6).set2.frequency, 660.0f);
    EXPECT_EQ(GetMsbPreset(5).set1.frequency, 430.0f);
}

}  // namespace
