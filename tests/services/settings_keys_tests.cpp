// Settings keys, folders, the model catalogue and the per-feature constants.
#include "AppFolderTest.h"
#include "protocol/SonarModels.h"
#include "services/CredentialStore.h"
#include "services/FeatureConstants.h"
#include "services/FilePath.h"
#include "services/SettingRange.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/SonarModelCatalogue.h"
#include "support/LogCapture.h"
#include "support/MemoryCredentialStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Part-number text of a catalogue row with the given revision and option letters.
QString ModelPart(sonar_models::ModelRow row, const QString& rev = "1", const QString& options = "")
{
    // Revision "5" with options "AAAB" appends "-5-AAAB" to the row's number; with empty options
    // the text ends after the revision, without a trailing dash.
    return QString::fromLatin1(sonar_models::PartNumberText(row)) + "-" + rev + (options.isEmpty() ? "" : "-" + options);
}

// Adds a credential store held in memory to the temporary program folder, so passwords written by
// a test stay inside the process.
class SettingsKeysTest : public AppFolderTest {
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();  // every test starts from empty user stores
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be asked for before going on.
        if (HasFatalFailure())
            return;
        store = std::make_shared<MemoryCredentialStore>();
        SetCredentialStore(store);
    }
    void TearDown() override
    {
        AppFolderTest::TearDown();
        // The global store is cleared so that the next test does not see this one's secrets.
        SetCredentialStore(nullptr);
    }
    QString Config(const QString& name) { return dir.path() + "/app/config/" + name; }

    // Shared with the code under test, so a test can look at the stored secrets or make writes
    // fail while the settings functions use the same object.
    std::shared_ptr<MemoryCredentialStore> store;
};

TEST_F(SettingsKeysTest, EmptyStoresGiveTheDefaults)
{
    EXPECT_TRUE(ReadAllowAdaptiveWedge());
    EXPECT_EQ(ReadTvgPivot(), 15.0);
    EXPECT_EQ(ReadBeamPatternCorrectionParam(), 5.0);
    EXPECT_EQ(ReadEquiangularToEquidistantPoints(), -1);
    EXPECT_EQ(ReadApertureNarrowBeamSize(), 3);
    const DestackerSettings d = ReadDestackerSettings();
    EXPECT_FLOAT_EQ(d.power, 0.0008f);
    EXPECT_EQ(d.flen, 23);
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(ReadS7kServerPort(), 7000);
    EXPECT_EQ(ReadS7kFileSizeLimit(), 0);
    EXPECT_EQ(ReadSvWarningThreshold(), -1.0);
    EXPECT_EQ(ReadLeakageImageHostPort(), 9202);
    EXPECT_EQ(ReadCommandListenerPort(), 9201);
    EXPECT_EQ(ReadRotatorUdpOutputPort(), 45455);
    // The setting holds the address as a number, so the default text is converted before the
    // comparison.
    EXPECT_EQ(ReadPositionProviderSettings().address, Ipv4ToNumber(kDefaultNavigationAddress));
    const RotatorConfig r = ReadRotatorConfig();
    // The map is complete without any file: index 0 is the fastest at 10, index 2 the slowest at
    // 2.
    EXPECT_EQ(r.speedMap, (std::map<int, double>{{0, 10.0}, {1, 4.0}, {2, 2.0}}));
    EXPECT_EQ(r.defaultPort, 10001);
    const BucketSettings b = ReadBucketSettings();
    EXPECT_EQ(b.port, "COM1");
    EXPECT_EQ(b.baudRate, 115200);
    // Reading created no store file.
    EXPECT_TRUE(QDir(GetSettingsFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(SettingsKeysTest, StoredValuesAreConvertedAsTheKeysSay)
{
    // The stored text is not what the readers return: 180 degrees become pi, a draft of -1.5
    // becomes 1.5, and 3 MB become 3 * 1024 * 1024 = 3145728 bytes.
    WriteFile(Config("factory_zelkgui.ini"),
              "[Georeferencing]\nroll_offset=180\nsonar_draft=-1.5\n[S7kFiles]\nsize_limit_MB=3\n"
              "[SoundVelocity]\nsource=Secondary\n");
    WriteFile(Config("rotator.ini"), "[rotator_data_output]\nUDP_output_port=70000\n"
                                     "[rotator_config]\nspeed_map\\fast=1.5\n");
    const auto g = ReadGeoreferencingSettings();
    EXPECT_DOUBLE_EQ(g->rollOffset, M_PI);
    EXPECT_EQ(g->sonarDraft, 1.5);
    // This key and the next are not in the file, so they show that defaults fill in beside stored
    // values.
    EXPECT_FALSE(g->debugDump);
    EXPECT_TRUE(g->usePosition);
    EXPECT_EQ(ReadS7kFileSizeLimit(), 3145728);
    EXPECT_EQ(ReadSoundVelocitySource(), 2);
    // The port is kept in 16 bits: 70000 - 65536 leaves 4464, and the value is not replaced by a
    // default.
    EXPECT_EQ(ReadRotatorUdpOutputPort(), 4464);
    // The key "fast" belongs to index 2, whose default of 2.0 it replaces.
    EXPECT_EQ(ReadRotatorConfig().speedMap.at(2), 1.5);
    WriteFile(Config("factory_zelkgui.ini"), "[SoundVelocity]\nsource=other\n");
    // "Secondary" gave 2 above; a word that is not recognised gives 0 and no error.
    EXPECT_EQ(ReadSoundVelocitySource(), 0);
}

TEST_F(SettingsKeysTest, WritersAndReadersMeet)
{
    WriteS7kServerPort(7100);
    EXPECT_EQ(ReadS7kServerPort(), 7100);
    WriteTss1Settings(true, 3, 9600);
    const Tss1Settings t = ReadTss1Settings();
    EXPECT_TRUE(t.overrideEnabled);
    EXPECT_EQ(t.port, 3);
    EXPECT_EQ(t.baudRate, 9600);
    WritePresetVisibleButtons({"a", "b"}, 2);
    // Reads the raw key to pin its name: for index 2 nothing stands before the underscore. Index 0
    // has a list of its own, which stays empty.
    EXPECT_EQ(ReadSetting("presets", "_visible_buttons").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(ReadPresetVisibleButtons(2), (QStringList{"a", "b"}));
    EXPECT_TRUE(ReadPresetVisibleButtons(0).isEmpty());
    WriteLastUsedSonars({{"62810-1_#1", 0}, {"10.0.0.9", 1}, {"x", 2}});
    // The second, shorter list must replace the first. If old records stayed, the reader would
    // return three sonars and not one.
    WriteLastUsedSonars({{"62810-1_#1", 0}});
    const auto sonars = ReadLastUsedSonars();
    ASSERT_EQ(sonars.size(), 1u);
    EXPECT_EQ(sonars[0].sonarId, "62810-1_#1");

    DeveloperTools tools;
    tools.reverse_pitch = true;
    ReadDeveloperTools(tools);  // missing keys keep the caller's values
    EXPECT_TRUE(tools.reverse_pitch);
    // Now the keys exist and hold the defaults, so the next read overwrites the caller's true with
    // false.
    WriteDeveloperTools(DeveloperTools{});
    ReadDeveloperTools(tools);
    EXPECT_FALSE(tools.reverse_pitch);
}

TEST_F(SettingsKeysTest, LeakageOutputsStartDisabledAndPitchBoundsAreWrittenOnce)
{
    // Both outputs are enabled when written but must come back disabled, while address, port and
    // baud rate survive. 0x0A000001 is 10.0.0.1.
    LeakageEthernetMessengerParameters e{true, 0x0A000001u, 5000};
    LeakageSerialMessengerParameters s{true, "/dev/ttyUSB0", 19200};
    WriteLeakageMessengerSettings(e, s);
    LeakageEthernetMessengerParameters e2;
    LeakageSerialMessengerParameters s2;
    ReadLeakageMessengerSettings(e2, s2);
    EXPECT_FALSE(e2.enabled);
    EXPECT_FALSE(s2.enabled);
    EXPECT_EQ(e2.address, 0x0A000001u);
    EXPECT_EQ(e2.port, 5000);
    EXPECT_EQ(s2.port_name, "/dev/ttyUSB0");
    EXPECT_EQ(s2.baud_rate, 19200);

    const std::vector<double> bounds{-90, -20, -10, 0, 10, 20, 90};
    // With no stored intervals the first read returns the defaults and also writes them to the
    // file; the last read of this test must give the same bounds from that file.
    EXPECT_EQ(ReadLeakagePitchIntervals(), bounds);
    // QSettings numbers array entries from 1 and keeps their count in a separate size key, so
    // seven bounds give "1\pitch" up to "7\pitch" and size=7.
    EXPECT_TRUE(ReadFile(GetSettingsFileName("Leakage")).contains("[pitch_intervals]\n1\\pitch=-90\n"));
    EXPECT_TRUE(ReadFile(GetSettingsFileName("Leakage")).contains("size=7\n"));
    EXPECT_EQ(ReadLeakagePitchIntervals(), bounds);
}

// Sizes and values read from a settings file are checked before use: out of range gives a warning
// and the default, never a loop over two billion records.
TEST_F(SettingsKeysTest, SizesAndValuesOutOfRangeGiveTheDefaults)
{
    const std::vector<double> defaultBounds{-90, -20, -10, 0, 10, 20, 90};
    const QString gui = OpenGuiSettings()->fileName();
    const QString leakage = OpenSettings("Leakage")->fileName();
    // Each case fills both files, so one pass checks the sonar list and the pitch intervals
    // against the same kind of damage.
    struct Case {
        const char* what;
        QByteArray guiText;
        QByteArray leakageText;
        // The number of sonars expected: a bad size gives none, while a size above the real
        // entries still gives those that exist.
        size_t sonars;
        std::vector<double> bounds;
        const char* warning;  // a text of the warning; none when empty
    } cases[] = {
        {"valid", "[last_used_sonars]\n1\\sonar_id=A\n1\\privilege=2\nsize=1\n",
         "[pitch_intervals]\n1\\pitch=-45\n2\\pitch=45\nsize=2\n", 1, {-45, 45}, ""},
        {"huge sizes", "[last_used_sonars]\n1\\sonar_id=A\nsize=2000000000\n", "[pitch_intervals]\nsize=2000000000\n", 0,
         defaultBounds, "\"pitch_intervals/size\" = \"2000000000\" is not a number from 0 to 64"},
        {"negative sizes", "[last_used_sonars]\nsize=-4\n", "[pitch_intervals]\nsize=-1\n", 0, defaultBounds,
         "is not a number from"},
        {"sizes that are no number", "[last_used_sonars]\n1\\sonar_id=A\nsize=many\n",
         "[pitch_intervals]\n1\\pitch=5\nsize=1e400\n", 0, defaultBounds, "\"last_used_sonars/size\" = \"many\""},
        {"sizes beyond the entries", "[last_used_sonars]\n1\\sonar_id=A\n1\\privilege=7\nsize=200\n",
         "[pitch_intervals]\n1\\pitch=-45\n2\\pitch=45\nsize=60\n", 1, {-45, 45}, "holds entries up to 2 only"},
        {"values outside", "[last_used_sonars]\n1\\sonar_id=A\n1\\privilege=7\nsize=1\n",
         // One byte longer than the case before: Qt rereads a changed file only when its size or time differ.
         "[pitch_intervals]\n1\\pitch=-10\n2\\pitch=500\nsize=2\n\n", 1, defaultBounds, "is not a number from"},
        {"not a number", "", "[pitch_intervals]\n1\\pitch=x\nsize=1\n", 0, defaultBounds, "is not a number from"},
    };
    // The fallback differs by what is wrong. A size of 60 with two entries keeps both bounds, but
    // a single pitch of 500 discards the whole list for the defaults. A privilege of 7 costs only
    // the privilege; the sonar stays in the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(gui, c.guiText);
        WriteFile(leakage, c.leakageText);
        // The capture is created anew for each case, so a warning from an earlier case cannot
        // satisfy a later one.
        LogCapture log("Settings");
        const auto sonars = ReadLastUsedSonars();
        // Stops the test on a wrong count before the first element is used.
        ASSERT_EQ(sonars.size(), c.sonars);
        if (!sonars.empty()) {
            EXPECT_EQ(sonars[0].sonarId, "A");
            // Only the first case stores a usable privilege; in the others that yield a sonar it
            // is 7, which is read as no privilege.
            EXPECT_EQ(sonars[0].privilege, std::string(c.what) == "valid" ? 2 : kNoPrivilege);
        }
        EXPECT_EQ(ReadLeakagePitchIntervals(), c.bounds);
        // Tests the first character, so an empty text means that neither kind of warning may
        // appear.
        if (*c.warning)
            EXPECT_TRUE(log.Has(c.warning));
        else
            EXPECT_FALSE(log.Has("is not a number from") || log.Has("holds entries up to"));
    }
}

// The default of -1 lies outside the range 0 to 1000, so a result of -1 can only be the fallback.
// "1e3" and "12.0" are whole numbers and pass, "12.5" is not, and both limits belong to the range.
TEST(SettingRange, NumbersAndTheirRanges)
{
    QTemporaryDir dir;
    SettingsPtr s = OpenIniFile(dir.filePath("r.ini"));
    const struct {
        const char* text;
        int64_t expected;
    } cases[] = {{"12", 12}, {"1e3", 1000}, {"12.0", 12}, {"12.5", -1}, {"abc", -1}, {"", -1},
                 {"100000000000", -1}, {"-3", -1}, {"0", 0}, {"1000", 1000}};
    for (const auto& c : cases) {
        s->setValue("k", QString::fromLatin1(c.text));
        LogCapture log("Settings");
        EXPECT_EQ(BoundedInteger(*s, "k", -1, 0, 1000), c.expected) << c.text;
        // The warning names the key, and it must appear exactly when the default was used.
        EXPECT_EQ(log.Has("\"k\""), c.expected == -1) << c.text;
    }
    // A key that does not exist gives the caller's default of 7.
    EXPECT_EQ(BoundedInteger(*s, "missing", 7, 0, 10), 7);
    // "inf" can be parsed as a real number, so it takes the range check to turn it into the
    // default.
    s->setValue("r", "inf");
    EXPECT_EQ(BoundedReal(*s, "r", 0.5, 0.0, 1.0), 0.5);
    s->setValue("r", "0.25");
    EXPECT_EQ(BoundedReal(*s, "r", 0.5, 0.0, 1.0), 0.25);
}

// The sixth option letter decides only while nothing is stored: "C" gives false, "B" gives true,
// and so does text that is no part number. A stored value then wins over the letter.
TEST_F(SettingsKeysTest, StartPlayingFollowsTheStoreThenTheSixthOption)
{
    const QString c = ModelPart(sonar_models::Nutmeg, "1", "AAAAAC");
    EXPECT_FALSE(ReadStartPlayingOnConnection(c));
    EXPECT_TRUE(ReadStartPlayingOnConnection(ModelPart(sonar_models::Nutmeg, "1", "AAAAAB")));
    EXPECT_TRUE(ReadStartPlayingOnConnection("no part number"));
    OpenGuiSettings()->setValue("start_playing_on_connection", true);
    EXPECT_TRUE(ReadStartPlayingOnConnection(c));
}

TEST_F(SettingsKeysTest, NtripPasswordLivesOnlyInTheCredentialStore)
{
    NtripSettings n;
    n.server = "caster.example";
    n.userName = "surveyor";
    // The colon inside the password matters because the user entry also separates its parts with a
    // colon; the password must come back whole.
    n.password = "s3cret:pass";
    n.mountPoint = "MP1";
    n.positionFromPOS = true;
    n.latitude = 59.9;
    n.rtkServerListenAddress = "192.168.53.100";
    WriteNtripSettings(n);
    const QByteArray file = ReadFile(GetSettingsFileName("ntrip"));
    EXPECT_FALSE(file.contains("s3cret"));
    // "surveyor:" has nine bytes, which Base64 turns into twelve characters without padding. A
    // password encoded behind the name would therefore show up as exactly this text.
    EXPECT_FALSE(file.contains(QByteArray("s3cret:pass").toBase64()));
    // The entry keeps the colon with nothing after it, the same form as an entry with a password.
    EXPECT_TRUE(file.contains("user=" + QByteArray("surveyor:").toBase64()));
    EXPECT_TRUE(file.contains("mountpoint=MP1"));
    // While the position comes from the POS, the typed latitude is not written either.
    EXPECT_FALSE(file.contains("latitude"));
    EXPECT_EQ(store->secrets.at("ntrip"), "s3cret:pass");

    NtripSettings back;
    // A value that differs from the written 59.9 shows whether the reader touches the field.
    back.latitude = 1.25;
    ReadNtripSettings(back);
    EXPECT_EQ(back.userName, "surveyor");
    EXPECT_EQ(back.password, "s3cret:pass");
    EXPECT_EQ(back.mountPoint, "MP1");  // read as "mountPoint"
    EXPECT_EQ(back.latitude, 1.25);     // not read while the position comes from the POS
    EXPECT_EQ(back.port, 2101u);
    EXPECT_EQ(back.rtkServerListenAddress, "192.168.53.100");

    // An empty password removes the entry.
    n.password.clear();
    // An empty password must delete the secret, otherwise the next read would bring the old one
    // back.
    WriteNtripSettings(n);
    EXPECT_EQ(store->secrets.count("ntrip"), 0u);
}

TEST_F(SettingsKeysTest, LegacyPasswordInTheUserEntryMovesToTheCredentialStore)
{
    // The old form keeps name and password together, joined by a colon and encoded in Base64, in
    // the user entry of the settings file.
    const QByteArray legacy = "[ntrip]\nuser=" + QByteArray("olduser:oldpass").toBase64() + "\n";
    WriteFile(GetSettingsFileName("ntrip"), legacy);
    // The first read meets a store that refuses writes. It must still return the password, and it
    // may not remove the only copy from the file.
    store->failWrites = true;
    NtripSettings n;
    ReadNtripSettings(n);
    EXPECT_EQ(n.userName, "olduser");
    EXPECT_EQ(n.password, "oldpass");
    // The store refused it: the entry stays as it was, the password is not lost.
    EXPECT_TRUE(ReadFile(GetSettingsFileName("ntrip")).contains(QByteArray("olduser:oldpass").toBase64()));

    store->failWrites = false;
    // The move is tried again on the next read. Once the store holds the password, the file entry
    // is rewritten with the name alone.
    ReadNtripSettings(n);
    EXPECT_EQ(store->secrets.at("ntrip"), "oldpass");
    // The eight bytes of "olduser:" encode with a trailing "=", which QSettings quotes in the
    // file, so the value is compared through QSettings and not as file text.
    EXPECT_EQ(OpenNtripSettings()->value("ntrip/user").toByteArray(), QByteArray("olduser:").toBase64());
    EXPECT_FALSE(ReadFile(GetSettingsFileName("ntrip")).contains(QByteArray("olduser:oldpass").toBase64()));
    // A fresh object proves that the name now comes from the file and the password from the store,
    // and not from values left by the earlier reads.
    NtripSettings again;
    ReadNtripSettings(again);
    EXPECT_EQ(again.userName, "olduser");
    EXPECT_EQ(again.password, "oldpass");
}

TEST_F(SettingsKeysTest, FoldersArePlacedAndCreated)
{
    const QString settings = GetSettingsFolder();
    EXPECT_EQ(GetConfigFolder(), dir.path() + "/app/config/");
    // Asking for the folder also creates it, as the next check shows, so a caller can open a file
    // there at once.
    EXPECT_EQ(GetLogsFolder(), settings + "Logs/");
    EXPECT_TRUE(QFileInfo(settings + "Logs").isDir());
    EXPECT_TRUE(GetPredefinedSettingsFolder(1).endsWith("PredefinedSonarSettings/FWD/"));
    // Kind 7 has no name, so the part between the two slashes is empty; the call does not fail.
    EXPECT_TRUE(GetPredefinedSettingsFolder(7).endsWith("PredefinedSonarSettings//"));
    EXPECT_EQ(GetCalibrationFilePath(), settings + "CalibrationFiles/CalBSSdata.xml");
    EXPECT_EQ(GetRecordingArea(), QDir::homePath() + "/Kavden/ZELK/");
    EXPECT_TRUE(QFileInfo(QDir::homePath() + "/Kavden/ZELK").isDir());
    EXPECT_EQ(GetApplanixLogFolder(), QDir::homePath() + "/Kavden/ZELK/Applanix Logs/");
    // A number other than 0 identifies the sonar; with 0 the address takes its place in the name.
    EXPECT_EQ(GetPrePipeModeSettingsName(12, "10.0.0.1"), "PrePipeModeSettings_12");
    EXPECT_EQ(GetPrePipeModeSettingsName(0, "10.0.0.1"), "PrePipeModeSettings_10.0.0.1");
    // The file lies in C, so the folder one level further up is B.
    EXPECT_EQ(GetGrandparentFolderName("/A/B/C/f.zqm"), "B");
    // The result ends with exactly one slash, whether or not the argument had one.
    EXPECT_EQ(EnsureFolder(dir.path() + "/made"), dir.path() + "/made/");
    EXPECT_EQ(EnsureFolder(dir.path() + "/made2/"), dir.path() + "/made2/");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}-\\d{2}_\\d{2}_\\d{2}$").match(MakeDateTimeName()).hasMatch());

    // A plain file stands where a parent folder is needed, so creation must fail. The path is
    // still returned and the failure is only logged, once, so the return value does not tell
    // callers that the folder exists.
    WriteFile(dir.path() + "/blocker", "x");
    LogCapture log("FilePath");
    EXPECT_EQ(EnsureFolder(dir.path() + "/blocker/sub"), dir.path() + "/blocker/sub/");
    EXPECT_EQ(log.Count("Could not create folder: "), 1u);

    // "rust2" is written before "ice", so the expected list shows sorting by name as well as the
    // removed extension and the skipped text file.
    WriteFile(dir.path() + "/app/colourmaps/rust2.povray", "");
    WriteFile(dir.path() + "/app/colourmaps/ice.povray", "");
    WriteFile(dir.path() + "/app/colourmaps/readme.txt", "");
    EXPECT_EQ(GetPovrayFiles(), (QStringList{"ice", "rust2"}));

    // A name that would lead out of the folder gives an empty path.
    EXPECT_TRUE(GetPredefinedSettingsFile(0, "../x").isEmpty());
}

// ---------------------------------------------------------------- catalogue

TEST(SonarModelCatalogue, UnmatchedTextFallsToTheLastColumns)
{
    const QString t = "garbage";
    EXPECT_EQ(GetModelKind(t), 0);
    EXPECT_EQ(IsForeignPartNumber(t), 1);
    // The option is null and not merely empty, so callers can tell that nothing was found.
    EXPECT_TRUE(GetPartNumberOption(t, 1).isNull());
    EXPECT_EQ(GetFrequencyPresets(t), (QVector<int>{200, 400, 550, 700}));
    EXPECT_EQ(GetFrequencyLimits(t), (QVector<int>{100, 900}));
    EXPECT_EQ(GetDefaultFrequency(t), 400);
    // The results come back through reference parameters; starting from 0 shows that both are
    // filled in even for unmatched text.
    int sweep = 0, bw = 0;
    GetDefaultSweepAndBandwidth(t, sweep, bw);
    EXPECT_EQ(sweep, 500);
    EXPECT_EQ(bw, 80);
    EXPECT_EQ(GetMaxSweepTime(t), 1600.0);
    EXPECT_FLOAT_EQ(GetBeamWidthByOption(t), 1.9f);
    EXPECT_EQ(GetMaxSectorByOption(t), 120.0);
    EXPECT_EQ(GetModelDisplayName(t, 0), "Unknown");
}

TEST(SonarModelCatalogue, RowsByLabel)
{
    using namespace sonar_models;
    // Kind: option 6 wins over the part number.
    EXPECT_EQ(GetModelKind(ModelPart(Alder)), 1);
    // Alder alone is kind 1, and a sixth letter "B" turns it into 0. Cedar alone is kind 0, and a
    // sixth "c" turns it into 1.
    EXPECT_EQ(GetModelKind(ModelPart(Alder, "1", "AAAAAB")), 0);
    EXPECT_EQ(GetModelKind(ModelPart(Cedar, "1", "aaaaac")), 1);  // letters are case-insensitive
    EXPECT_EQ(GetModelKind(ModelPart(Cedar)), 0);

    // Nutmeg with option 6 "C".
    const QString nutmegC = ModelPart(Nutmeg, "2", "AAAAAC");
    int sweep = 0, bw = 0;
    GetDefaultSweepAndBandwidth(nutmegC, sweep, bw);
    // The default sweep equals the maximum sweep time checked below, so this variant starts at its
    // limit.
    EXPECT_EQ(sweep, 6400);
    EXPECT_EQ(bw, 0);
    EXPECT_EQ(GetMaxSweepTime(nutmegC), 6400.0);
    double s = 0, a = 0, g = 0, stop = 50;
    EXPECT_TRUE(GetTvgDefaults(nutmegC, s, a, g));
    EXPECT_EQ(s, 18.0);
    EXPECT_EQ(a, 14.0);
    EXPECT_EQ(g, -6.0);
    // The call changes its argument in place: the 50 set above becomes 1200.
    ApplyStopScanDefault(nutmegC, stop);
    EXPECT_EQ(stop, 1200.0);
    EXPECT_EQ(GetDefaultFrequency(nutmegC), 100);
    // The two variables are used again, so each check below looks only at a value that the call
    // just before it has set.
    GetDefaultSweepAndBandwidth(ModelPart(Poplar), sweep, bw);
    EXPECT_EQ(sweep, 1600);
    GetDefaultSweepAndBandwidth(ModelPart(Fennel), sweep, bw);
    EXPECT_EQ(bw, 40);
    EXPECT_EQ(GetDefaultFrequency(ModelPart(Maple)), 200);

    // Extended revisions.
    EXPECT_FALSE(IsExtendedRevision(ModelPart(Fennel, "4", "AAAB")));
    // Fennel becomes extended between revisions 4 and 5 with the same options, so the revision
    // number alone decides between these two.
    EXPECT_TRUE(IsExtendedRevision(ModelPart(Fennel, "5", "AAAB")));
    EXPECT_FALSE(IsExtendedRevision(ModelPart(Hazel, "1b", "AAC")));
    EXPECT_TRUE(IsExtendedRevision(ModelPart(Olive, "2", "AAAC")));
    EXPECT_EQ(GetMaxSweepTime(ModelPart(Cedar)), 600.0);
    // A foreign part number gets the same 1600 as text that matches no row, while Cedar stays at
    // 600.
    EXPECT_EQ(GetMaxSweepTime(ModelPart(Quince)), 1600.0);  // foreign
    EXPECT_EQ(IsForeignPartNumber(ModelPart(Quince)), 1);
    EXPECT_EQ(IsForeignPartNumber(ModelPart(Cedar)), 0);

    EXPECT_EQ(GetModelValueB(ModelPart(Cedar, "1", "AAAAK")), 7.5);
    EXPECT_TRUE(IsModelFeatureB(ModelPart(Ilex)));
    // The fourth option letter "B" takes away a feature that the bare part number has.
    EXPECT_FALSE(IsModelFeatureB(ModelPart(Ilex, "1", "AAAB")));
    EXPECT_EQ(GetDefaultInsType(ModelPart(Dogwood)), 2);
    EXPECT_EQ(GetDefaultInsType(ModelPart(Cedar)), 1);

    // Names, lever arms, offsets.
    EXPECT_EQ(GetModelDisplayName(ModelPart(Cedar, "1", "AD"), 2), "iZelk");
    EXPECT_EQ(GetModelDisplayName(ModelPart(Cedar, "1", "AC"), 3), "iZelkh-0.9x1.9deg");
    EXPECT_EQ(GetModelDisplayName(ModelPart(Kapok, "1", "AB"), 0), "iZelke-0.9x0.9deg");
    EXPECT_EQ(GetModelDisplayName(ModelPart(Juniper), 1), "Vexa-1deg-200kHz");
    // A leading "#" and a letter after the revision digit must not hide the model: the revision
    // reads as 0, yet the name and the lever arm are still found.
    const QString rev1b = "#" + ModelPart(Cedar, "1b", "AB");
    EXPECT_EQ(GetPartNumberRevision(rev1b), 0);
    EXPECT_EQ(GetModelDisplayName(rev1b, 0), "iZelk-0.9x1.9deg");
    EXPECT_EQ(GetDefaultImuLeverArm(rev1b, 4).x, 0.198);
    EXPECT_EQ(GetDefaultImuLeverArm(ModelPart(Fennel), 7).x, 0.256);
    EXPECT_EQ(GetDefaultImuLeverArm(ModelPart(Ginkgo, "1", "AB"), 4).x, 0.255);
    const CatalogueVector off = GetDefaultReferenceOffset(ModelPart(Olive));
    EXPECT_EQ(off.x, -0.188);
    // Compared with ==, -0.0 equals 0.0, so only the sign bit can show that y is stored with a
    // minus sign.
    EXPECT_TRUE(std::signbit(off.y));
    EXPECT_EQ(GetDefaultMountAngles(3).x, 90.0);
    EXPECT_EQ(SonarKindName(1), "FWD");
    EXPECT_EQ(SonarKindName(5), "");
}

TEST(FeatureConstants, SmallRules)
{
    using namespace feature_constants;
    // The second text is not shown here; 17 blanks take its place on the second line.
    EXPECT_EQ(JoinOverlayTexts("a", "short"), QString("a\n") + QString(17, ' '));
    EXPECT_EQ(StripFrequencyUnit("12 kHz"), "12");
    EXPECT_EQ(StripFrequencyUnit("12kHz"), "12");
    // The unit is matched with its exact capitals, so "KHZ" stays, while the blank before "kHz" is
    // optional.
    EXPECT_EQ(StripFrequencyUnit("12 KHZ"), "12 KHZ");
    EXPECT_EQ(ComPortNumber("COM12"), 12);
    // 0 stands for no port number: the digits are missing here, and the prefix is in lower case in
    // the next check.
    EXPECT_EQ(ComPortNumber("COM"), 0);
    EXPECT_EQ(ComPortNumber("com3"), 0);
    // Text after the line end does not spoil the match, so a buffer that already holds the start
    // of more data is accepted.
    EXPECT_TRUE(IsTss1Sentence(":0A0B0C -0012F 0034  0056\r\nextra"));
    EXPECT_FALSE(IsTss1Sentence(":0a0b0c -0012F 0034  0056\r"));
    EXPECT_EQ(MakePosAdvice(0x01).headline, kUnableToBindUdp5600);
    // 0x18 sets two bits, 0x10 and 0x08, and together they give one line of advice, not two.
    EXPECT_EQ(MakePosAdvice(0x18).lines, (QStringList{" - " + kOutputGroups1And3}));
    EXPECT_EQ(Resampling().maxInterpolationsPerInterval, 2);
    EXPECT_EQ(StatusStyleSheet(5), "QFrame {background-color:gray}");
}

}  // namespace
