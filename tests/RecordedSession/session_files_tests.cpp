// The files a recording wrote into its session folder, as the exports see them: which names are
// the recording's, a target that is one of them or links to one, and targets that cannot take
// an export (no regular file, a folder that is missing).
#include "RecordedSession/SessionFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}
}  // namespace

TEST(SessionFiles, NamesTheRecordingWrites)
{
    const std::string session = "2023-09-01_11-03-49";
    struct Case {
        const char* path;
        bool recorded;
    } cases[] = {
        {"0/sonarFile.zqm", true},
        {"0/sonarSettings.ini", true},
        {"12/anything.bin", true},
        {"SessionInfo.ini", true},
        {"sessioninfo.INI", true},
        {"old.zqm", true},
        {"20230901_110349.s7k", true},
        {"M_20230901_110349.s7k", true},
        {"S_20230901_110349_2.s7k", true},
        {"Port_20230901_110349.s7k", true},
        {"20230901_110349.xyz", true},
        {"20240101_000000.s7k", true},  // a live file of a renamed session
        {"default.000", true},          // INS log
        {"2023-09-01_11-03-49_export1.s7k", false},
        {"M_2023-09-01_11-03-49_export1.s7k", false},
        {"export_1200_vp8.webm", false},
        {"export/00042.PNG", false},
        {"mycut.s7k", false},
        {"notes.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionFiles::IsRecordedName(c.path, session), c.recorded) << c.path;
}

TEST(SessionFiles, FindsTheRecordedFileByItsPathOrALinkAndRefusesWhatCannotBeWritten)
{
    QTemporaryDir tmp;
    const fs::path root(tmp.path().toStdString());
    const fs::path session = root / "2023-09-01_11-03-49";
    const fs::path zqm = session / "0" / "sonarFile.zqm";
    const fs::path live = session / "20230901_110349.s7k";
    Touch(zqm);
    Touch(live);
    Touch(session / "SessionInfo.ini");
    Touch(session / "earlier_export.s7k");
    ASSERT_EQ(::link(zqm.c_str(), (root / "hard.s7k").c_str()), 0);
    fs::create_symlink(live, root / "soft.s7k");
    fs::create_symlink(root / "missing", root / "dangling.mkv");
    ASSERT_EQ(::mkfifo((root / "pipe.mkv").c_str(), 0600), 0);
    fs::create_directory(root / "folder.mkv");

    const SessionFiles files(session);
    EXPECT_EQ(files.Files().size(), 3u);
    struct Case {
        fs::path target;
        std::string found;    // the recorded file, or empty
        std::string problem;  // part of the refusal, or empty when the target may be written
    } cases[] = {
        {zqm, zqm.string(), "is the recorded file " + zqm.string()},
        {root / "hard.s7k", zqm.string(), "of the session"},
        {root / "soft.s7k", live.string(), "is the recorded file " + live.string()},
        {session / "0" / ".." / "SessionInfo.ini", (session / "SessionInfo.ini").string(), "choose another file"},
        {session / "earlier_export.s7k", "", ""},
        {session / "new.s7k", "", ""},
        {root / "pipe.mkv", "", "is not a regular file"},
        {root / "folder.mkv", "", "is not a regular file"},
        {root / "dangling.mkv", "", "a link to a missing file"},
        {root / "no" / "such.mkv", "", "does not exist"},
        {"", "", "No file is given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        EXPECT_EQ(files.Find(c.target), c.found);
        const std::string problem = files.TargetProblem(c.target);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}
