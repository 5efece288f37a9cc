// The INI format, the settings stores and their openers.
#include "AppFolderTest.h"
#include "services/FilePath.h"
#include "services/IniFormat.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

namespace {

// Checks an INI settings layer by holding it against outside judges: stock QSettings, Python's
// configparser, raw file bytes and captured log lines. Sample values go through both writers or
// both readers, and hand-written or damaged text is fed in below the stores through the raw byte
// helpers. Many tests open a store in an inner block, because closing it is what puts pending
// values on disk before the file is read. Files that two readers parse get separate names, since
// Qt caches parsed files by name. The last two tests start this same program again as a child
// process, with an environment variable steering the child into a short branch whose printed
// output the parent examines.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The fatal assertion needs a void function and returns from this helper alone, so a caller
// carries on after a failed open. The folder has to exist already, as opening a QFile creates
// none. The bytes are flushed when f is destroyed, so the file is complete once the call returns.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Values of every kind the program stores, under keys that need escaping too.
QSettings::SettingsMap SampleValues()
{
    QSettings::SettingsMap m;
    m["plain"] = QStringLiteral("text");
    m["int"] = 42;
    m["negative"] = -7;
    // Above 2147483647, the largest signed 32-bit number, so it survives only if it is handled as
    // unsigned or wider.
    m["uint"] = 4278255360u;
    m["bool"] = true;
    m["double"] = 0.1;
    m["tiny"] = 1e-300;
    m["float"] = 2.5f;
    // One more than the largest signed 32-bit number, so any narrowing to int would show.
    m["qint64"] = qint64(2147483648LL);
    m["empty"] = QString();
    m["spaces"] = QStringLiteral("  padded  ");
    m["specials"] = QStringLiteral("a;b,c=d \"q\" back\\slash");
    m["lines"] = QStringLiteral("one\ntwo\r\nthree\ttab");
    m["unicode"] = QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c 0a");
    // The explicit length of 4 keeps the NUL inside the text: a, NUL, 1, b. Both characters after
    // the NUL are hex digits, so a writer that escapes the NUL must keep them from being read as
    // part of that escape.
    m["nul"] = QString::fromUtf16(u"a\u0000" "1b", 4);
    // A leading @ also introduces typed values such as @Variant(...), so plain text that starts
    // with it has to be told apart; the file form doubles it to @@.
    m["at"] = QStringLiteral("@starts with at");
    // The length of 6 is needed because the first byte is zero and would otherwise end the array.
    // The literal is split after \xff since a C++ hex escape takes every hex digit that follows,
    // and a, b and c are hex digits.
    m["bytes"] = QByteArray("\x00\x01\xff" "abc", 6);
    m["list"] = QStringList{"7000", "7004", "has, comma", " lead"};
    m["single_list"] = QStringList{"only"};
    m["empty_list"] = QStringList{};
    m["variant_list"] = QVariantList{1, QStringLiteral("two"), 3.5};
    m["rect"] = QRect(1, 2, 3, 4);
    m["size"] = QSize(5, 6);
    m["point"] = QPoint(-7, 8);
    m["datetime"] = QDateTime(QDate(2021, 3, 4), QTime(9, 5, 7), Qt::UTC);
    m["Gui/tvg_gain"] = -15.0;
    m["Gui/bathy_color_lowSNR"] = 4294937600u;
    // The group has the name of the [General] section, which holds keys without a group. The file
    // keeps the two apart by calling this one [%General].
    m["general/in_general_group"] = 1;
    m["with space/key #1"] = QStringLiteral("v");
    m["rotator_config/speed_map/slow"] = 10.0;
    // The layout QSettings arrays have as plain keys: a one-based index between the array name and
    // the key, and the number of entries under "size".
    m["last_used_sonars/1/sonar_id"] = QStringLiteral("62810-1_#123");
    m["last_used_sonars/size"] = 1;
    m["\u00e4section/\u00f6"] = 1;
    return m;
}

class SettingsStoreTest : public AppFolderTest {};

TEST_F(SettingsStoreTest, WritesTheBytesOfQtsIniFormat)
{
    const QSettings::SettingsMap values = SampleValues();
    {
        // Both stores get the same keys in the same order, so position in the file cannot account
        // for a difference. They are destroyed at the end of the block, which writes them out
        // before the bytes are compared.
        QSettings stock(Path("stock.ini"), QSettings::IniFormat);
        QSettings ours(Path("ours.ini"), ini_format::Format());
        for (auto it = values.begin(); it != values.end(); ++it) {
            stock.setValue(it.key(), it.value());
            ours.setValue(it.key(), it.value());
        }
    }
    const QByteArray stockBytes = ReadBytes(Path("stock.ini"));
    // ReadBytes returns an empty array when a file cannot be opened, so without this check two
    // missing files would compare as equal.
    ASSERT_FALSE(stockBytes.isEmpty());
    EXPECT_EQ(ReadBytes(Path("ours.ini")).toStdString(), stockBytes.toStdString());
}

TEST_F(SettingsStoreTest, ReadsFilesWrittenByStockQt)
{
    const QSettings::SettingsMap values = SampleValues();
    {
        QSettings stock(Path("stock.ini"), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            stock.setValue(it.key(), it.value());
    }
    // Qt caches a parsed file by its name whatever the format, so each reader parses a copy.
    ASSERT_TRUE(QFile::copy(Path("stock.ini"), Path("copy_stock.ini")));
    ASSERT_TRUE(QFile::copy(Path("stock.ini"), Path("copy_ours.ini")));
    QSettings stockReader(Path("copy_stock.ini"), QSettings::IniFormat);
    SettingsStore ours(Path("copy_ours.ini"), ini_format::Format());
    // Joining the keys compares the whole list at once: a key that is missing, extra, out of order
    // or unescaped differently fails here, before the values are looked at.
    EXPECT_EQ(ours.allKeys().join('|').toStdString(), stockReader.allKeys().join('|').toStdString());
    for (const QString& key : stockReader.allKeys())
        EXPECT_EQ(ours.value(key), stockReader.value(key)) << key.toStdString() << " "
                                                           << ours.value(key).toString().toStdString();
    EXPECT_FLOAT_EQ(ours.value("float").toFloat(), 2.5f);
    // The value check above would also pass for a double or for text that converts to 2.5, so the
    // stored type is checked separately.
    EXPECT_EQ(ours.value("float").userType(), int(QMetaType::Float));
    // An empty list is stored as @Invalid(), which carries no list type, so it is checked through
    // the conversion to a string list.
    EXPECT_TRUE(ours.value("empty_list").toStringList().isEmpty());
}

// The same bytes go to both readers and the stock reader supplies the expected result, so few
// values are spelled out. In the line for b, octal 101 is the letter A, and the hex escape runs on
// through every hex digit, which makes \x42c the single character U+042C rather than B followed by
// c.
TEST_F(SettingsStoreTest, HandWrittenIniReadsAsQtReadsIt)
{
    // Comments, quoting, continuation lines, octal and hex escapes, [general] in any case,
    // a section met twice, blanks around '=', and a line that is no entry.
    const QByteArray hand =
               "; leading comment\n"
               "top = 1 ; trailing comment\n"
               "[general]\n"
               "also_general=\"quoted ; value\"\n"
               "[Sec]\n"
               "a = x\\\n  y\n"
               "b=\\101\\x42c\n"
               "  c  =  spaced out  \n"
               "not an entry\n"
               "[%General]\n"
               "g=2\n"
               "[Sec]\n"
               "d=@@at\n"
               "[broken\n"
               "e=3\n";
    WriteBytes(Path("hand.ini"), hand);
    WriteBytes(Path("hand_ours.ini"), hand);
    QSettings stock(Path("hand.ini"), QSettings::IniFormat);
    // Installed before the store is opened, so that a message logged while the file is parsed is
    // caught.
    LogCapture log("Settings");
    SettingsStore ours(Path("hand_ours.ini"), ini_format::Format());
    EXPECT_EQ(ours.allKeys().join('|').toStdString(), stock.allKeys().join('|').toStdString());
    for (const QString& key : stock.allKeys())
        EXPECT_EQ(ours.value(key), stock.value(key)) << key.toStdString();
    // A doubled @ at the start stands for one literal @, so "@@at" reads as "@at" and is not taken
    // for a typed value.
    EXPECT_EQ(ours.value("Sec/d").toString(), "@at");
    // Qt flags the file; we keep its good entries and log the file instead.
    EXPECT_EQ(stock.status(), QSettings::FormatError);
    EXPECT_TRUE(log.Has("Settings file " + Path("hand_ours.ini").toStdString() + " holds lines that are no INI entries"));
}

TEST_F(SettingsStoreTest, IndependentIniReaderReadsOurFiles)
{
    {
        SettingsStore s(Path("cp.ini"), ini_format::Format());
        s.setValue("colour_map", "rust2");
        s.beginGroup("Config");
        s.setValue("sonar_gate_mode", 2);
        s.setValue("start_scan", 1.5);
        s.endGroup();
        s.setValue("info/SessionName", "Harbour test #2");
        s.setValue("S7kSettings/forced_s7k_records", QStringList{"7000", "7042"});
    }
    // Interpolation is off because configparser would otherwise give % signs a meaning of their
    // own. Replacing optionxform keeps the case of key names, which configparser lowers by
    // default; SessionName would come out as sessionname.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "for s in c.sections():\n"
        "    for k,v in c.items(s):\n"
        "        print(s+'|'+k+'|'+v)\n");
    QProcess py;
    py.start("python3", {"-c", script, Path("cp.ini")});
    // Also false when python3 cannot be started, so the test needs it on the search path.
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The order is that of the file, not of the calls: General first, then the groups by character
    // code, where capitals precede small letters. So S7kSettings comes before info although it was
    // set after it. The key without a group appears under General, and the list is the bare text
    // "7000, 7042".
    EXPECT_EQ(lines, (QStringList{"General|colour_map|rust2", "Config|sonar_gate_mode|2", "Config|start_scan|1.5",
                                  "S7kSettings|forced_s7k_records|7000, 7042", "info|SessionName|Harbour test #2"}));
}

// Every value of the type byte of a stored "@Variant(...)": a value that does not decode (a list
// whose damaged count made Qt's reader allocate without end) is missing, never an abort.
TEST_F(SettingsStoreTest, DamagedVariantTypeByteIsAMissingValue)
{
    const QString path = Path("variant.ini");
    {
        SettingsPtr s = OpenIniFile(path);
        s->setValue("f", QVariant(1.5f));
        s->setValue("other", 7);
    }
    const QByteArray written = ReadBytes(path);
    // The expected text is a four-byte type number ending in 0x87, then 1.5f as the big-endian
    // bytes 3F C0 00 00, where 3F is printed as "?". The match must be exact because the loop
    // replaces \x87 in this text; if it were absent, all the files would stay undamaged.
    ASSERT_TRUE(written.contains("f=@Variant(\\0\\0\\0\\x87?\\xc0\\0\\0)")) << written.toStdString();
    int missing = 0;
    for (int b = 0; b < 256; ++b) {
        QByteArray text = written;
        // Small numbers give a single hex digit, for example \x9 for 9. That still reads correctly
        // because the next character is "?", which is no hex digit and ends the escape. For 0x87
        // the text is unchanged, which makes that pass the undamaged control.
        text.replace("\\x87", "\\x" + QByteArray::number(b, 16));
        const QString damaged = Path(QStringLiteral("variant%1.ini").arg(b));  // a file of its own: no cache
        WriteBytes(damaged, text);
        LogCapture log("Settings");
        SettingsPtr s = OpenIniFile(damaged);
        // The default is text so that it can be told from a decoded value; the type and the
        // content are both compared below.
        const QVariant v = s->value("f", QStringLiteral("default"));
        // One damaged value must not cost the file its other entries.
        EXPECT_EQ(s->value("other").toInt(), 7) << b;
        const bool isDefault = v.userType() == QMetaType::QString && v.toString() == QStringLiteral("default");
        missing += isDefault ? 1 : 0;
        // Checked in both directions: a value replaced by the default has to be logged, and a
        // value that decoded must not be.
        EXPECT_EQ(isDefault, log.Has("The value of \"f\" does not decode")) << b;
        if (b == 0x87) {
            EXPECT_EQ(v, QVariant(1.5f));
        }
        // These types begin with an element count, so the bytes of the float are taken for one: 3F
        // C0 00 00 is 1069547520 elements, with no data behind them. The value has to be given up
        // without reserving room for that many.
        if (b == 9 || b == 11 || b == 49) {  // QVariantList, QStringList, QByteArrayList
            EXPECT_TRUE(isDefault) << b;
        }
    }
    EXPECT_GE(missing, 3);
}

TEST_F(SettingsStoreTest, NamesCompareWithoutRegardToCase)
{
    WriteBytes(Path("case.ini"), "[Gui]\nallow_adaptive_wedge=false\n[GUI]\nmax_sweep_time=800\n"
                                 "[ntrip]\nmountpoint=MP1\n");
    {
        SettingsStore s(Path("case.ini"), ini_format::Format());
        // Two spellings of one group are one group, spelled as first met in key order.
        EXPECT_EQ(s.childGroups(), (QStringList{"GUI", "ntrip"}));
        s.beginGroup("gui");
        // Here and in the next check the default differs from the stored value, so the check
        // passes only if the entry is found. The two keys stand under [Gui] and [GUI] in the file,
        // and the one group "gui" reaches both.
        EXPECT_FALSE(s.value("ALLOW_ADAPTIVE_WEDGE", true).toBool());
        EXPECT_EQ(s.value("max_sweep_time", 1.0).toDouble(), 800.0);
        s.endGroup();
        EXPECT_EQ(s.value("NTRIP/mountPoint").toString(), "MP1");
        EXPECT_TRUE(s.contains("Ntrip/MountPoint"));
        // A write under another spelling replaces the one entry.
        s.setValue("ntrip/mountPoint", "MP2");
        s.remove("gui/Allow_Adaptive_Wedge");
    }
    SettingsStore s(Path("case.ini"), ini_format::Format());
    // The entry keeps the spelling it had in the file, "mountpoint", although it was written as
    // "mountPoint"; only its value changed. The removal, also under another spelling, took out the
    // key it meant and left its neighbour in the group.
    EXPECT_EQ(s.allKeys(), (QStringList{"GUI/max_sweep_time", "ntrip/mountpoint"}));
    EXPECT_EQ(s.value("ntrip/mountpoint").toString(), "MP2");
}

TEST_F(SettingsStoreTest, ArraysKeepTheirSizeAndMissingArraysAreEmpty)
{
    {
        SettingsStore s(Path("arr.ini"), ini_format::Format());
        // No size is given, so it follows from the highest index set: index 2 makes 3 entries. It
        // is stored by endArray, which has to come before the store is closed.
        s.beginWriteArray("last_used_sonars");
        for (int i = 0; i < 3; ++i) {
            s.setArrayIndex(i);
            s.setValue("sonar_id", QString("id%1").arg(i));
        }
        s.endArray();
    }
    // Indexes count from zero in calls and from one in the file, so index 0 is written as
    // 1\sonar_id.
    EXPECT_TRUE(ReadBytes(Path("arr.ini")).contains("1\\sonar_id=id0\n"));
    SettingsStore s(Path("arr.ini"), ini_format::Format());
    EXPECT_EQ(s.beginReadArray("LAST_USED_SONARS"), 3);
    s.setArrayIndex(2);
    EXPECT_EQ(s.value("Sonar_Id").toString(), "id2");
    s.endArray();
    EXPECT_EQ(s.beginReadArray("missing"), 0);
    // An array that was not found has still been begun, so it is ended like any other; otherwise
    // later keys would fall under its name.
    s.endArray();
}

TEST_F(SettingsStoreTest, ReadingGivesDefaultsAndCreatesNoFile)
{
    EXPECT_EQ(ReadSetting("Gui", "visualize_gates", false).toBool(), false);
    EXPECT_EQ(ReadSetting("FPS", "WC", 20.0).toDouble(), 20.0);
    // Without a default, a missing key gives an invalid QVariant, which a caller can tell from a
    // stored value.
    EXPECT_FALSE(ReadSetting("main_window_geometry", "N7").isValid());
    // This has to stand between the reads and the first write, as it proves that reading alone
    // leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(GetSettingsFileName("zelkgui")));
    WriteSetting("Gui", "visualize_gates", true);
    // No store is held open here, so the write must have reached the disk by the time WriteSetting
    // returns.
    EXPECT_TRUE(QFileInfo::exists(GetSettingsFileName("zelkgui")));
    EXPECT_TRUE(ReadSetting("GUI", "Visualize_Gates", false).toBool());
}

TEST_F(SettingsStoreTest, StoresLiveInTheUserConfigurationFolder)
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // With the variable unset, the expected paths below would start at the root folder and the
    // failure would be hard to read.
    ASSERT_FALSE(config.isEmpty()) << "run through tests/run_isolated.sh";
    // The folder name ends in a slash, so callers append a file name to it directly.
    EXPECT_EQ(GetSettingsFolder(), config + "/Kavden/");
    EXPECT_EQ(GetSettingsFileName("ntrip"), config + "/Kavden/ntrip.ini");
}

TEST_F(SettingsStoreTest, FailedWriteIsLoggedWithTheFileName)
{
    // A regular file where the store's folder should be: the write cannot succeed, even as root.
    WriteBytes(Path("blocker"), "x");
    const QString target = Path("blocker/sub/store.ini");
    LogCapture log("Settings");
    {
        SettingsPtr s = OpenIniFile(target);
        s->setValue("key", 1);
    }
    // Looked for after the block because the save is attempted when the store closes. Only the
    // beginning of the message is compared, up to where the folder is named.
    EXPECT_TRUE(log.Has("Settings not saved to " + target.toStdString() + ": the folder "));
    // Reading the same place gives the default and does not throw.
    EXPECT_EQ(OpenIniFile(target)->value("key", 5).toInt(), 5);
}

TEST_F(SettingsStoreTest, SonarStoresAreListedByIdAndOpenedOnlyWhenAsked)
{
    const QString folder = GetSettingsFolder();
    // With false as second argument a sonar without a file gives a null pointer, so callers must
    // test the result before using it.
    EXPECT_EQ(OpenSonarSettings("X", false), nullptr);
    {
        SettingsPtr s = OpenSonarSettings("X", true);
        ASSERT_NE(s, nullptr);
        // Passing true yields a usable store but does not create its file; that happens once a
        // value has been set and saved.
        EXPECT_FALSE(QFileInfo::exists(s->fileName()));
        s->setValue("SonarInfo/ip_address", "10.0.0.5");
    }
    EXPECT_TRUE(QFileInfo::exists(folder + "settings_sonarid_X.ini"));
    QDir().mkpath(folder);
    // A name with nothing between the prefix and the ending carries no id, so it must be missing
    // from both lists below, as must the unrelated other.ini.
    WriteBytes(folder + "settings_sonarid_.ini", "");
    WriteBytes(folder + "settings_sonarid_62810-1_#77 Bathy Simulator.ini", "[SonarInfo]\nserial=#77\n");
    WriteBytes(folder + "other.ini", "");
    // An id is the part of the file name between "settings_sonarid_" and ".ini", spaces and #
    // included. The list is sorted, not in order of creation: "6" comes before "X".
    EXPECT_EQ(ListSonarSettingsStores(), (QStringList{"62810-1_#77 Bathy Simulator", "X"}));
    EXPECT_EQ(ListSonarSettingsFiles(), (QStringList{folder + "settings_sonarid_62810-1_#77 Bathy Simulator.ini",
                                                     folder + "settings_sonarid_X.ini"}));
    SettingsPtr s = OpenSonarSettings("62810-1_#77 Bathy Simulator", false);
    ASSERT_NE(s, nullptr);
    // In this format # starts no comment, so the value is read whole; a semicolon would start one.
    EXPECT_EQ(s->value("SonarInfo/serial").toString(), "#77");
}

TEST_F(SettingsStoreTest, NamesThatLeaveTheirFolderAreRefused)
{
    struct Case {
        QString name;
        bool safe;
    };
    const Case cases[] = {
        {"62810-1b-AB_#123", true}, {"Bathy Simulator", true}, {"#12 head", true}, {"10.0.0.5", true},
        {"a..b", true},             {"...", true},             {"", false},        {".", false},
        {"..", false},              {"../x", false},           {"a/b", false},     {"a\\b", false},
        {QString("a\tb"), false},   {QString::fromUtf16(u"a\u0000b", 3), false}, {QString("line\n"), false},
    };
    // Dots are refused only when they are the whole name, "." or "..", so "a..b" and "..." pass.
    // Either kind of slash is refused on every platform, as are an empty name and the control
    // characters tab, newline and NUL.
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePathComponent(c.name), c.safe) << c.name.toStdString();

    LogCapture log("Settings");
    // Null even though creation is asked for: the name is judged before anything is opened.
    EXPECT_EQ(OpenSonarSettings("../../evil", true), nullptr);
    EXPECT_TRUE(log.Has("Refused sonar id \"../../evil\""));
    EXPECT_FALSE(QFileInfo::exists(GetSettingsFolder() + "../../evil.ini"));
}

TEST_F(SettingsStoreTest, SonarKindFactoryFileFollowsKindAndRotatorFlag)
{
    const QString config = dir.path() + "/app/config/";
    WriteBytes(config + "bathy_sonar_factorysettings.ini", "[Firmware]\nexpected_version=bathy\n");
    WriteBytes(config + "halvmark_sonar_factorysettings.ini", "[Firmware]\nexpected_version=halvmark\n");
    WriteBytes(config + "fwd_sonar_factorysettings.ini", "[Firmware]\nexpected_version=fwd\n");
    auto version = [](int kind, bool rotator) {
        // Group and key are spelled differently from the files on purpose, so this also covers
        // factory files being read without regard to case. The last argument is returned when no
        // file applies.
        return ReadSonarKindFactorySetting(kind, rotator, "firmware", "Expected_Version", "5.5.93").toString();
    };
    EXPECT_EQ(version(0, false), "bathy");
    // The rotator flag changes the file for kind 0 only; kind 1 below gets its own file with the
    // flag set.
    EXPECT_EQ(version(0, true), "halvmark");
    EXPECT_EQ(version(1, true), "fwd");
    LogCapture log("Settings");
    // Kind 2 has no factory file here, and that counts as normal: the default comes back and
    // nothing is logged.
    EXPECT_EQ(version(2, false), "5.5.93");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(ReadBathyFactorySetting("Firmware", "expected_version", "").toString(), "bathy");
}

TEST(IniValue, EncodesAndDecodesSingleValues)
{
    EXPECT_EQ(ini_format::EncodeValue(true), "true");
    EXPECT_EQ(ini_format::EncodeValue(QStringList{"64", "32"}), "64, 32");
    EXPECT_EQ(ini_format::EncodeValue(QStringList{}), "@Invalid()");
    // Blanks around a value are dropped on reading, so text with a leading space has to be quoted
    // to keep it.
    EXPECT_EQ(ini_format::EncodeValue(QString(" x")), "\" x\"");
    EXPECT_EQ(ini_format::DecodeValue("a, b").toStringList(), (QStringList{"a", "b"}));
    EXPECT_FLOAT_EQ(ini_format::DecodeValue(ini_format::EncodeValue(0.25f)).toFloat(), 0.25f);
}

}  // namespace

// A test program run by hand with the user's own HOME moves HOME and XDG_CONFIG_HOME into a
// temporary folder of its own before main, so its settings never reach the user's folder.
TEST(TestProgramIsolation, RunByHandKeepsTheUsersSettingsFolderUntouched)
{
    // Taken in the child process. It reports the folders in force once the test program has
    // started, then saves a setting so that the parent can see where it lands. Without this early
    // return the child would start a child of its own, and so on.
    if (qEnvironmentVariableIsSet("ZELK_ISOLATION_CHILD")) {
        std::printf("HOME=%s\nXDG=%s\n", qgetenv("HOME").constData(), qgetenv("XDG_CONFIG_HOME").constData());
        SettingsPtr s = OpenGuiSettings();
        s->setValue("Probe/written", 1);
        s->sync();
        return;
    }
    // A folder outside the temporary folder (beside the program) stands for the user's home.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Carries the process id so that test programs running at the same time do not share a folder.
    const QString fakeHome = QFileInfo(self).absolutePath() + QStringLiteral("/isolation-home-%1").arg(getpid());
    ASSERT_TRUE(QDir().mkpath(fakeHome));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", fakeHome);
    env.insert("XDG_CONFIG_HOME", fakeHome + "/.config");
    env.insert("ZELK_ISOLATION_CHILD", "1");
    // The child's temporary folder is one of its own, so the fake home counts as a real one even
    // when the checkout itself lies in the temporary folder.
    QTemporaryDir childTemp;
    ASSERT_TRUE(childTemp.isValid());
    env.insert("TMPDIR", childTemp.path());
    // Taken out in case this process has them set, so that the child starts as a program run by
    // hand would.
    env.remove("ZELK_TEST_HOME_OWNER");
    env.remove("ZELK_TEST_HOME_FOLDER");
    child.setProcessEnvironment(env);
    child.start(self,
                {"--gtest_filter=TestProgramIsolation.RunByHandKeepsTheUsersSettingsFolderUntouched"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // Takes what follows the first "HOME=" up to the end of that line, which skips the output the
    // test framework prints before it. From "HOME=/tmp/x" and a following XDG line it yields
    // /tmp/x.
    const QString home = out.section("HOME=", 1).section('\n', 0, 0);
    EXPECT_FALSE(home.isEmpty()) << out.toStdString();
    EXPECT_FALSE(home.startsWith(fakeHome)) << out.toStdString();
    EXPECT_FALSE(QDir(home).exists()) << "the private folder is removed at exit";
    // Hidden entries have to be listed, since a stray write would create .config, whose leading
    // dot hides it.
    EXPECT_TRUE(QDir(fakeHome).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // The folder lies beside the program and not in a QTemporaryDir, so nothing else deletes it.
    // An ASSERT that fails earlier leaves it behind.
    QDir(fakeHome).removeRecursively();
}

// A program folder given to a test program (ZELK_APPLICATION_FOLDER) is copied before the test
// writes its factory files; only a copy the isolation made (its stamp file) is used as it is.
TEST(TestProgramIsolation, GivenProgramFolderIsCopiedNotWritten)
{
    // Taken in the child: it reports its application folder and changes the factory file there.
    // The parent then tells from the contents which folder was written.
    if (qEnvironmentVariableIsSet("ZELK_ISOLATION_APP_CHILD")) {
        std::printf("APP=%s\n", qgetenv("ZELK_APPLICATION_FOLDER").constData());
        SettingsPtr factory = OpenSonarKindFactorySettings(0, false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->sync();
        return;
    }
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray factoryText = "[SettingsPanel]\nbasic_settings_widgets=view_field\n";
    // Builds a small program folder: a factory file, an empty file named like the program and,
    // when stamped, the marker of a copy. It checks with EXPECT because a lambda that returns a
    // value cannot use the ASSERT macros.
    auto makeFolder = [&](const QString& name, bool stamped) {
        const QString folder = temp.path() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder + "/config"));
        QFile ini(folder + "/config/bathy_sonar_factorysettings.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(factoryText);
        ini.close();
        QFile program(folder + "/zelkgui");
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        if (stamped) {
            QFile stamp(folder + "/.zelk-isolated-copy");
            EXPECT_TRUE(stamp.open(QIODevice::WriteOnly));
        }
        return folder;
    };
    // Runs this test again with the given folder and returns the application folder the child says
    // it used, or an empty string if it printed none.
    auto runChild = [&](const QString& folder) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELK_APPLICATION_FOLDER", folder);
        env.insert("ZELK_ISOLATION_APP_CHILD", "1");
        env.remove("ZELK_TEST_APP_OWNER");
        child.setProcessEnvironment(env);
        child.start(self, {"--gtest_filter=TestProgramIsolation.GivenProgramFolderIsCopiedNotWritten"});
        EXPECT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        return out.section("APP=", 1).section('\n', 0, 0);
    };
    // Rereads the file from disk on each call, since it is another process that may have changed
    // it.
    auto factoryOf = [](const QString& folder) {
        QFile f(folder + "/config/bathy_sonar_factorysettings.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // The program's own folder, given as the application folder (it lies in the temporary folder).
    const QString program = makeFolder("bin", false);
    const QString used = runChild(program);
    EXPECT_FALSE(used.isEmpty());
    // Canonical paths are compared so that a link or another spelling of the same folder does not
    // pass for a copy. For a path that no longer exists the result is empty, so a copy deleted
    // when the child exits still counts as different.
    EXPECT_NE(QFileInfo(used).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
    EXPECT_EQ(factoryOf(program), factoryText) << "the given program folder was written";
    EXPECT_FALSE(QFileInfo::exists(program + "/.zelk-isolated-copy"));

    // A parent's copy is shared by its children.
    const QString copy = makeFolder("copy", true);
    // The stamp makes the child work in the given folder itself, so the path has to match this
    // time and the changed value has to appear in that folder's factory file.
    EXPECT_EQ(QFileInfo(runChild(copy)).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());
    EXPECT_TRUE(factoryOf(copy).contains("expected_version=5.5.93"));
}
