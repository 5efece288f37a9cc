// Recording paths and recorded-session folders: names, side-file paths, switched-off formats,
// session creation, and the frame, ping, time and tag indexes of a session folder.
#include "RecTestSupport.h"
#include "support/LogCapture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <iostream>
#include <sys/stat.h>
#include <thread>

using namespace rectest;
namespace fs = std::filesystem;

namespace {
// The setting stays in force for later tests, so a test that uses this ends with an empty list.
void DisableFormats(const QStringList& words)
{
    WriteSetting("recording_settings", "disabled_fileformats", words);
}

// A session folder inside a temporary directory, which is removed with its contents when the
// object goes out of scope.
struct SessionFolder {
    QTemporaryDir dir;
    QString Path() const { return dir.filePath("2023-09-01-11_03_49"); }
    std::string RunFile(const char* run) const
    {
        // The run folder is created on each call, even when just the path is wanted. After the
        // session folder has been renamed, a call would bring the old folder back.
        QDir().mkpath(QString("%1/%2").arg(Path(), run));
        return QString("%1/%2/sonarFile.zqm").arg(Path(), run).toStdString();
    }
};

// Describes the whole file as one segment with index 0 and stores the head's setup under the same
// index. The range is inclusive: a count of 5 gives 0 to 4. The flag chooses whether the scan or
// the bathymetry range is filled; the other keeps its default.
void WriteSegment(ZelkFile_V7& f, int privilege, bool scans, int count, double begin)
{
    SegmentInfo s;
    (scans ? s.absoluteStartScan : s.absoluteStartBathy) = 0;
    (scans ? s.absoluteStopScan : s.absoluteStopBathy) = count - 1;
    s.begin = begin;
    s.privilege = std::uint32_t(privilege);
    f.WriteSegment(0, s);
    SonarSetup setup;
    setup.GetSetupData().privilege = privilege;
    f.WriteSonarSetup(0, &setup);
}

// Pings first..first+count-1 of one head, one second apart from t0; bathymetry unless scansOnly.
void WriteRun(const std::string& path, int privilege, int first, int count, bool scansOnly, double t0 = 1000.0)
{
    ZelkFile_V7 f;
    f.Create(path);
    for (int i = 0; i < count; ++i) {
        // Scan and bathymetry of a step share ping number and time, so either can be found from
        // the other.
        f.WriteScan(*MakeScan(first + i, 0, privilege, 4, 8, 0, t0 + i));
        if (!scansOnly) f.WriteBathy(*MakeBathy(first + i, 0, privilege, 3, t0 + i));
    }
    // The segment is written after the records, with the range and start time they were given.
    WriteSegment(f, privilege, scansOnly, count, t0);
    f.Close();
}

TAG_INFO TagAt(int ping, const char* text)
{
    // CreateNew gives a fresh identifier, so two calls for the same ping give two different tags
    // that compete for that ping.
    auto t = std::make_shared<TagInfo>(TagInfo::CreateNew());
    t->SetPingNumber(ping);
    t->SetDescription(text);
    return t;
}
}  // namespace

TEST(RecordingInfo, SessionNameAndSideFilePaths)
{
    const QDateTime start(QDate(2023, 9, 1), QTime(11, 3, 49));
    EXPECT_EQ(RecordingInfo::MakeSessionName(start), "2023-09-01-11_03_49");
    EXPECT_EQ(RecordingInfo::MakeSessionName(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 5))), "2024-12-31-00_00_05");

    SetRecordingArea("/data/rec");
    RecordingInfo info;
    EXPECT_EQ(info.recordingFolder, GetRecordingAreaPath());
    // The default name is made from the current time, so only its length can be checked: 19
    // characters, as in 2023-09-01-11_03_49. A fixed name replaces it for the paths below.
    ASSERT_EQ(info.sessionName.size(), 19u);
    info.sessionName = RecordingInfo::MakeSessionName(start);
    const fs::path session = info.recordingFolder / "2023-09-01-11_03_49";
    EXPECT_EQ(info.GetSessionFolder(), session);
    // The side files use a shorter form of the session name: separators are dropped and one
    // underscore is put after the eight date digits.
    EXPECT_EQ(info.GetXyzFilePath(), session / "20230901_110349.xyz");
    EXPECT_EQ(info.GetS7kFilePath("Port_"), session / "Port_20230901_110349.s7k");
    EXPECT_EQ(info.GetS7kFilePath(""), session / "20230901_110349.s7k");
    EXPECT_EQ(info.GetZqmFilePath(session / "0"), session / "0" / "sonarFile.zqm");
    EXPECT_FALSE(info.systemComponentsInfo == nullptr);
    EXPECT_EQ(info.soundVelocityProfile, nullptr);

    // The third row has exactly eight characters, so the underscore comes last with nothing behind
    // it.
    struct Case { const char* name; const char* prefix; const char* ext; const char* expected; };
    for (const Case& c : {Case{"2023-09-01-11_03_49", "", "xyz", "20230901_110349.xyz"},
                          Case{"my.session-2023", "", ".s7k", "my.s7k"},  // the last "." starts the extension
                          Case{"12345678", "P", ".s7k", "P12345678_.s7k"}})
        EXPECT_EQ(RecordingInfo::MakeSessionFileName(c.name, c.prefix, c.ext), c.expected) << c.name;
    // Without its separators this name has three characters, too few for an underscore after the
    // eighth, and it is refused with an exception instead of giving an odd file name.
    EXPECT_THROW(RecordingInfo::MakeSessionFileName("a-b_c", "", ".xyz"), std::out_of_range);
}

TEST(RecordingInfo, DisabledFormatsGoToTheNullDevice)
{
    // The paths are worked out on each call, so the same object follows the changes of the setting
    // below.
    RecordingInfo info(fs::path("/data/rec/2023-09-01-11_03_49"));
    DisableFormats({"s7k"});
    EXPECT_EQ(info.GetS7kFilePath("Port_"), RecordingInfo::NullDevicePath());
    EXPECT_EQ(info.GetS7kFilePath(""), RecordingInfo::NullDevicePath());
    EXPECT_NE(info.GetXyzFilePath(), RecordingInfo::NullDevicePath());
    // Upper-case words match no format; the comparison minds the case, and the three files keep
    // their real paths.
    DisableFormats({"S7K", "XYZ", "ZQM"});
    EXPECT_NE(info.GetS7kFilePath(""), RecordingInfo::NullDevicePath());
    EXPECT_NE(info.GetXyzFilePath(), RecordingInfo::NullDevicePath());
    EXPECT_NE(info.GetZqmFilePath("/x/0"), RecordingInfo::NullDevicePath());
    DisableFormats({"xyz", "zqm"});
    EXPECT_EQ(info.GetXyzFilePath(), RecordingInfo::NullDevicePath());
    EXPECT_EQ(info.GetZqmFilePath("/x/0"), RecordingInfo::NullDevicePath());
    DisableFormats({});
}

TEST(RecordingInfo, FolderFormCopiesAndMoves)
{
    // Trailing slashes are ignored; otherwise the last path component, and with it the session
    // name, would be empty.
    for (const char* p : {"/data/rec/S1", "/data/rec/S1/", "/data/rec/S1//"}) {
        RecordingInfo info{fs::path(p)};
        EXPECT_EQ(info.recordingFolder, fs::path("/data/rec")) << p;
        EXPECT_EQ(info.sessionName, "S1") << p;
    }
    RecordingInfo a(fs::path("/data/rec/S1"));
    a.soundVelocityProfile = std::make_unique<ZqmFile::SoundVelocityProfile>(1, "1500");
    // The copy must be deep. The profile is held by a unique_ptr and the component texts behind a
    // pointer, and changing either in b has to leave a as it was.
    RecordingInfo b = a;
    b.systemComponentsInfo->Add(5, "Options=x");
    b.soundVelocityProfile->text = "1490";
    EXPECT_EQ(a.systemComponentsInfo->GetCount(), 0u);
    EXPECT_EQ(a.soundVelocityProfile->text, "1500");
    RecordingInfo c;
    c = b;
    EXPECT_EQ(c.systemComponentsInfo->GetCount(), 1u);
    // After the move c is not used again; d must have taken over the profile text and the name.
    RecordingInfo d(std::move(c));
    EXPECT_EQ(d.soundVelocityProfile->text, "1490");
    EXPECT_EQ(d.sessionName, "S1");

    // Passing through a QVariant needs a copyable registered type. The check below makes sure it
    // is registered under its plain name as well.
    const QVariant v = QVariant::fromValue(d);
    EXPECT_EQ(v.value<RecordingInfo>().sessionName, "S1");
    EXPECT_EQ(QMetaType::type("RecordingInfo"), qMetaTypeId<RecordingInfo>());
}

TEST(RecordingInfo, SoundVelocityProfileFromFile)
{
    TempFolder t;
    const std::string path = t.File("profile.svp");
    {
        std::ofstream f(path, std::ios::binary);
        // The length is given because the text contains a zero byte: 7 + 8 + 2 = 17. The loader
        // must keep the bytes behind that zero.
        f << std::string("0 1500\n10 1495\n\0x", 17);
    }
    const ZqmFile::SoundVelocityProfile p = LoadSoundVelocityProfile(path);
    EXPECT_EQ(p.version, 1u);
    EXPECT_EQ(p.length, 17u);
    EXPECT_EQ(p.text, std::string("0 1500\n10 1495\n\0x", 17));
    EXPECT_THROW(LoadSoundVelocityProfile(t.File("missing.svp")), std::runtime_error);

    // A layer line that is not two numbers is refused with the file and the line, not dropped.
    const std::string bad = t.File("bad.svp");
    {
        std::ofstream f(bad, std::ios::binary);
        f << "name\ndate\nunits\n0 1500\n\n10 x1495\n20 1490\n";
    }
    {
        LogCapture log("RecordingInfo");
        try {
            LoadSoundVelocityProfile(bad);
            // Reached only if no exception was thrown; without it the test would pass silently in
            // that case.
            ADD_FAILURE() << "a malformed profile was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Sound velocity profile " + bad + ", line 6: not a depth and a sound velocity: 10 x1495");
        }
        // The refusal has to appear in the log as well as in the exception.
        EXPECT_TRUE(log.Has("Sound velocity profile " + bad + ", line 6"));
    }

    // A FIFO nobody writes into is refused at once, never waited on.
    const std::string fifo = t.File("fifo.svp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes. The call runs on another
    // thread so that this one can give up waiting.
    std::future<std::string> refused = std::async(std::launch::async, [&] {
        try {
            LoadSoundVelocityProfile(fifo);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    });
    if (refused.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::cerr << "[  FAILED  ] reading a FIFO profile blocks" << std::endl;
        // An ordinary test failure would hang here: the destructor of a future from std::async
        // waits for its thread, which would still be blocked. The process is ended at once
        // instead.
        std::_Exit(1);
    }
    EXPECT_EQ(refused.get(), "Cannot open sound velocity profile " + fifo + ": not a regular file");
}

TEST(RecordingInfo, CreateSession)
{
    QTemporaryDir area;
    // A space and a number sign are allowed in a session name and must come back unchanged as the
    // recording id.
    RecordingInfo info(fs::path(area.filePath("S #1").toStdString()));
    auto session = info.CreateSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(fs::is_directory(info.GetSessionFolder()));
    EXPECT_EQ(session->GetRecordingId(), "S #1");
    EXPECT_EQ(session->CurrentFolderPath().toStdString(), info.GetSessionFolder().string());
    EXPECT_EQ(session->GetNumberOfFrames(), 0u);

    // An existing folder is used as it is.
    { std::ofstream(info.GetSessionFolder() / "keep.txt") << "x"; }
    auto again = info.CreateSession();
    EXPECT_TRUE(fs::exists(info.GetSessionFolder() / "keep.txt"));

    // Only the last level is created.
    RecordingInfo deep(fs::path(area.filePath("missing/S2").toStdString()));
    // The parent folder is missing, and the failed call must not create it in passing.
    EXPECT_THROW(deep.CreateSession(), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(area.filePath("missing").toStdString()));

    // A file in the way is no session folder.
    { std::ofstream(area.filePath("plain").toStdString()) << "x"; }
    EXPECT_THROW(RecordingInfo(fs::path(area.filePath("plain").toStdString())).CreateSession(), fs::filesystem_error);

    // The names would lead out of the recording area, name the area itself, reach into a
    // subfolder, or contain a control character. They are set after construction, since the
    // constructor would split a path.
    for (const char* bad : {"..", ".", "a/b", "tab\there"}) {
        RecordingInfo r(fs::path(area.path().toStdString()));
        r.sessionName = bad;
        EXPECT_THROW(r.CreateSession(), std::invalid_argument) << bad;
    }
    // The two entries are the folder "S #1" and the file "plain", so the refused names have left
    // nothing behind.
    EXPECT_EQ(QDir(area.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST(RecordedSession, BathyIndexedFramesAndLookups)
{
    SessionFolder s;
    // Frame n of this run has ping 100 + n and time 1000 + n, for n from 0 to 4. The lookups below
    // rest on that.
    WriteRun(s.RunFile("0"), 0, 100, 5, false);
    WriteRun(s.RunFile("1"), 0, 500, 7, false);  // only run "0" is played
    const auto before = FileBytes(s.RunFile("0"));

    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(s.Path()));
    EXPECT_EQ(session.GetRecordingId(), "2023-09-01-11_03_49");
    EXPECT_EQ(session.GetNumberOfFrames(), 5u);
    EXPECT_EQ(session.GetRuns(), QStringList{"0"});
    EXPECT_FALSE(session.IsScanIndexed());
    EXPECT_EQ(session.GetPrivilege(), 0);
    EXPECT_TRUE(session.HasPrivilege(0));
    EXPECT_FALSE(session.HasPrivilege(1));
    EXPECT_EQ(session.GetScanPingMap().size(), 5u);
    EXPECT_EQ(session.GetCurrentFramenumber(), 0);
    EXPECT_EQ(session.FrameToRecordIndex(4), 4);

    EXPECT_EQ(session.UniquePing2AbsoluteFrame(102), 2);
    // The lookup takes the full unique ping number. The same low digits with bit 29 set are a
    // different ping, which is not in the recording.
    EXPECT_THROW(session.UniquePing2AbsoluteFrame(102 | (1u << 29)), std::out_of_range);
    EXPECT_EQ(session.AbsalouteFrame2UniquePing(3), 103u);
    // Frames run from 0 to 4, so 5 is the first one out of range. This direction throws
    // logic_error, while the ping lookup above throws out_of_range.
    EXPECT_THROW(session.AbsalouteFrame2UniquePing(5), std::logic_error);
    struct Find { unsigned ping; int up; int down; };
    // Up gives the first frame whose ping is not below the one asked for, down the last whose ping
    // is not above it, and -1 means there is none. Ping 99 lies before the first frame: up is 0,
    // down is -1.
    for (const Find& f : {Find{99, 0, -1}, Find{100, 0, 0}, Find{102, 2, 2}, Find{104, 4, 4}, Find{105, -1, 4}}) {
        EXPECT_EQ(session.FindNextAbsoluteFrameUp(f.ping), f.up) << f.ping;
        EXPECT_EQ(session.FindNextAbsoluteFrameDown(f.ping), f.down) << f.ping;
    }
    struct When { double t; int frame; };
    // Times outside the recording are held to the first or last frame. 1001.5 lies midway between
    // frames 1 and 2 and gives the later one.
    for (const When& w : {When{0.0, 0}, When{1000.0, 0}, When{1001.5, 2}, When{1004.0, 4}, When{5000.0, 4}})
        EXPECT_EQ(session.Time2AbsoluteFrame(w.t), w.frame) << w.t;
    int first = 0, last = 0;
    session.GetStartAndStopPingNumbers(first, last);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 104);

    ASSERT_EQ(session.GetSegments().size(), 1u);
    EXPECT_EQ(session.GetSegments()[0].absoluteStartBathy, 0);
    EXPECT_EQ(session.GetSegments()[0].absoluteStopBathy, 4);
    EXPECT_EQ(session.GetCurrentPingTime().second, 100u);
    // Infinity stands for no override, since 0 degrees would be a valid angle. Opening the
    // recording again, below, returns to it.
    EXPECT_TRUE(std::isinf(session.GetOrientationAngleOverride()));
    session.SetOrientationAngleOverride(12.5f);
    EXPECT_EQ(session.GetOrientationAngleOverride(), 12.5f);

    // Playing never changes the recording.
    session.OpenRecording(s.Path());
    EXPECT_EQ(session.GetRuns(), QStringList{"0"});
    EXPECT_TRUE(std::isinf(session.GetOrientationAngleOverride()));
    // Byte equality after two openings also covers changes that the lookups would not show.
    EXPECT_EQ(FileBytes(s.RunFile("0")), before);
}

TEST(RecordedSession, ScanIndexedSecondaryAndEmptySessions)
{
    SessionFolder scans;
    // Without bathymetry the frames are counted by scans, and the segment range is kept in the
    // scan fields.
    WriteRun(scans.RunFile("0"), 0, 10, 3, true);
    RecordedSession a;
    ASSERT_TRUE(a.OpenRecording(scans.Path()));
    EXPECT_TRUE(a.IsScanIndexed());
    EXPECT_EQ(a.GetNumberOfFrames(), 3u);
    EXPECT_EQ(a.UniquePing2AbsoluteFrame(11), 1);
    EXPECT_EQ(a.Time2AbsoluteFrame(1001.0), 1);
    ASSERT_EQ(a.GetSegments().size(), 1u);
    EXPECT_EQ(a.GetSegments()[0].absoluteStopScan, 2);
    // The scan map is filled when bathymetry gives the frames. Here the scans are the frames
    // themselves, so it stays empty.
    EXPECT_TRUE(a.GetScanPingMap().empty());

    SessionFolder secondary;
    // The file holds just the head with privilege 1, so that head has to supply the frame index
    // instead of the one with privilege 0.
    WriteRun(secondary.RunFile("0"), 1, 40, 4, false);
    RecordedSession b;
    ASSERT_TRUE(b.OpenRecording(secondary.Path()));
    EXPECT_EQ(b.GetPrivilege(), 1);
    EXPECT_EQ(b.GetNumberOfFrames(), 4u);
    EXPECT_TRUE(b.HasPrivilege(1));
    EXPECT_EQ(b.UniquePing2AbsoluteFrame(42), 2);

    QTemporaryDir empty;
    // The run folder exists but has no recording file, which is a different case from the missing
    // session folder tried below.
    QDir().mkpath(empty.filePath("0"));
    RecordedSession c;
    EXPECT_FALSE(c.OpenRecording(empty.path()));
    EXPECT_EQ(c.GetNumberOfFrames(), 0u);
    // With no frames the lookup still returns 0 instead of throwing, so a caller has to check the
    // number of frames before using the result.
    EXPECT_EQ(c.Time2AbsoluteFrame(3.0), 0);
    int first = 0, last = 0;
    c.GetStartAndStopPingNumbers(first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_FALSE(c.OpenRecording(empty.filePath("nothing-here")));

    // A damaged recording file is skipped, not a crash.
    SessionFolder junk;
    { std::ofstream(junk.RunFile("0"), std::ios::binary) << std::string(100, '\x7f'); }
    RecordedSession d;
    EXPECT_FALSE(d.OpenRecording(junk.Path()));
}

TEST(RecordedSession, TagsChangeTheFileOnlyWhenEdited)
{
    SessionFolder s;
    WriteRun(s.RunFile("0"), 0, 1, 3, false);
    {
        // The inner scope closes the file before the session opens it. The second argument of Open
        // is the read-only flag, false here because a tag is added.
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(s.RunFile("0"), false));
        ASSERT_TRUE(f.AddTag(*TagAt(2, "stored")));
        f.Close();
    }
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(s.Path()));
    ASSERT_EQ(session.GetAllTags().size(), 1u);
    EXPECT_EQ((*session.GetAllTags().begin())->GetDescription(), "stored");

    int changes = 0;
    QObject::connect(&session, &RecordedSession::tagsChanged, [&] { ++changes; });
    session.TagScan(TagAt(3, "first"));
    // One tag per ping: a second one of ping 3 is refused, not appended where it is not listed.
    EXPECT_THROW(session.TagScan(TagAt(3, "second")), std::runtime_error);
    EXPECT_EQ(session.GetAllTags().size(), 2u);
    // The refused tag must not announce a change: one signal for the one tag that was taken.
    EXPECT_EQ(changes, 1);
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(s.RunFile("0"), true));
        EXPECT_EQ(f.ReadTags().size(), 2u);
    }

    const auto before = FileBytes(s.RunFile("0"));
    // An unknown identifier gives false through both ways of deleting, and the file must not be
    // rewritten on the way.
    EXPECT_FALSE(session.DeleteTagFromFile(TagAt(1, "absent")));
    ITagRecorder& recorder = session;
    EXPECT_FALSE(recorder.DeleteTag(TagAt(1, "absent")));
    EXPECT_EQ(FileBytes(s.RunFile("0")), before);

    // The set is ordered by ping, so the first tag is that of ping 2. The shared object is edited
    // in place and ModifyTag then writes it to the file.
    TAG_INFO stored = *session.GetAllTags().begin();
    stored->SetDescription("edited");
    session.ModifyTag(stored);
    // A delete goes by identifier: another tag of ping 3 is never removed in its place.
    EXPECT_FALSE(session.DeleteTagFromFile(TagAt(3, "other id")));
    EXPECT_EQ(session.GetAllTags().size(), 2u);
    // The second tag is that of ping 3. Using the kept tag gives the identifier that the delete
    // needs.
    const TAG_INFO first = *std::next(session.GetAllTags().begin());
    EXPECT_TRUE(session.DeleteTagFromFile(first));
    EXPECT_EQ(session.GetAllTags().size(), 1u);
    // A fresh session reads from disk, which shows that the edit is in the file and not just in
    // the memory of the first session.
    RecordedSession reread;
    ASSERT_TRUE(reread.OpenRecording(s.Path()));
    EXPECT_EQ((*reread.GetAllTags().begin())->GetDescription(), "edited");
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(s.RunFile("0"), true));
        EXPECT_EQ(f.ReadTags().size(), 1u);
    }

    // The file is read-only again after each edit: a second reader can hold it.
    ZelkFile_V7 other;
    EXPECT_TRUE(other.Open(s.RunFile("0"), true));
}

// A session folder renamed while it plays: tag writes follow the open file, and the played file
// stays open after each one.
TEST(RecordedSession, TagWritesFollowARenamedSessionFolder)
{
    SessionFolder s;
    WriteRun(s.RunFile("0"), 0, 1, 3, false);
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(s.Path()));
    // From here the paths are built from the new name; RunFile would create the old folder again
    // and defeat the check at the end.
    const QString moved = s.Path() + "_moved";
    ASSERT_TRUE(QDir().rename(s.Path(), moved));
    const TAG_INFO tag = TagAt(2, "after the rename");
    // The tag is written while the path used for opening no longer exists, so a write that opened
    // the old path again would fail or go astray.
    session.TagScan(tag);
    ASSERT_EQ(session.GetAllTags().size(), 1u);
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open((moved + "/0/sonarFile.zqm").toStdString(), true));
        ASSERT_EQ(f.ReadTags().size(), 1u);
        EXPECT_EQ(f.ReadTags().front()->GetDescription(), "after the rename");
    }
    EXPECT_TRUE(session.DeleteTagFromFile(tag));
    EXPECT_TRUE(session.GetAllTags().empty());
    EXPECT_FALSE(QFileInfo::exists(s.Path())) << "nothing written at the old place";
    // The session reports the new place of its open file, not the path it was given.
    EXPECT_EQ(session.CurrentFolderPath(), moved);
}

TEST(RecordedSession, AnEditedCopyReplacesTheKeptTag)
{
    // A duration tag ended before its start: a copy of the kept tag with an earlier ping.
    SessionFolder s;
    WriteRun(s.RunFile("0"), 0, 1, 6, false);
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(s.Path()));
    const TAG_INFO started = TagAt(5, "");
    session.TagScan(started);
    // The copy has the same identifier but is another object, and its ping is changed next. Since
    // the set is ordered by ping, the entry of ping 5 has to be removed and the copy put in at
    // ping 2.
    auto ended = std::make_shared<TagInfo>(*started);
    ended->SetPingNumber(2);
    ended->SetDuration(3.0);
    ended->SetDescription("moved");
    session.ModifyTag(ended);
    TagInfoSet kept = session.GetAllTags();
    // Two entries here would mean that the old tag of ping 5 was left beside the moved one.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ((*kept.begin())->GetPingNumber(), 2);
    EXPECT_EQ((*kept.begin())->GetDescription(), "moved");
    EXPECT_EQ(started->GetPingNumber(), 5);  // the caller's first object is left alone

    // Deleting goes by the identifier, whichever copy is given.
    EXPECT_TRUE(session.DeleteTag(started));
    EXPECT_TRUE(session.GetAllTags().empty());
    // Reading the file anew shows that the record is gone from it too, although the object given
    // for the delete still carried ping 5 and not the stored 2.
    RecordedSession reread;
    ASSERT_TRUE(reread.OpenRecording(s.Path()));
    EXPECT_TRUE(reread.GetAllTags().empty());
}

TEST(RecordedSession, TagsAreReadWhileTheyChange)
{
    SessionFolder s;
    WriteRun(s.RunFile("0"), 0, 1, 3, false);
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(s.Path()));
    // The tag list of the GUI reads the set on its own thread while tags are added and deleted.
    std::atomic<bool> done{false};
    // A plain variable is enough: the reader thread alone writes it, and it is read here after the
    // join.
    std::size_t largest = 0;
    std::thread reader([&] {
        while (!done) {
            // The loop works on a copy, so tags added or deleted meanwhile cannot disturb the
            // iteration.
            const TagInfoSet copy = session.GetAllTags();
            std::size_t n = 0;
            // Looking at each pointer makes the reader touch every element of the copy instead of
            // just its size.
            for (const auto& t : copy) n += t ? 1 : 0;
            largest = std::max(largest, n);
        }
    });
    for (int i = 0; i < 40; ++i) {
        // The tags go up to ping 40 although the run has pings 1 to 3; a tag is taken without a
        // recorded ping of its number.
        session.TagScan(TagAt(1 + i, "tag"));
        if (i % 4 == 3) {
            ITagRecorder& recorder = session;
            // Every fourth round removes the tag with the lowest ping, which makes 10 deletes in
            // 40 rounds and leaves 30 tags.
            EXPECT_TRUE(recorder.DeleteTag(*session.GetAllTags().begin()));
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(session.GetAllTags().size(), 30u);
    // An upper bound and not an exact value, because the reader may miss the peak: 40 tags added
    // less the 9 deleted by then.
    EXPECT_LE(largest, 31u);  // 31 just before the last delete
}
