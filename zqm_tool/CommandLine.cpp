/*
 * Parses the tool's command line, runs one command on a recording or image, and turns the result
 * into an exit status. Run presets the command and file from the first and last arguments,
 * ScanArguments fills in the options, and Dispatch calls the command. Before a dump or conversion
 * opens its output, that name is checked against the inputs, existing recordings and session
 * folders, because opening it for writing would empty the file. A failed write sets a flag for the
 * whole process that decides the final status.
 */
#include "zqm_tool/CommandLine.h"

#include "zqm_tool/Commands.h"

#include "RecordedSession/ZelkFileDecorator.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace zqm {

namespace {
// Set by ReportOutputFailure and never cleared, so one failed write marks the whole run.
bool s_outputFailed = false;
}  // namespace

void ReportOutputFailure(const std::string& what)
{
    // Flushing stdout first keeps its earlier text ahead of the error when both streams go to one
    // place.
    std::cout.flush();
    std::cerr << "Writing the output failed: " << what << std::endl;
    s_outputFailed = true;
}

bool HasOutputFailed() { return s_outputFailed; }

namespace {

const char* const kUsage[] = {
    "Usage: zqm_tool [OPTION] [FILE]",
    "  [FILE]\tPath to a zqm or png file",
    "  -i\t\tInformation about FILE",
    "  -l\t\tExtract log from FILE",
    "  -s N1 N2\tExtract snippet data from frame N1 to N2 - both included.",
    "          \tN1 and N2 are 1-based.",
    "  -w N1 N2\tExtract WC data from frame N1 to N2 - both included.",
    "          \tN1 and N2 are 1-based.",
    "  -b N1 N2\tExtract bathymetric data from frame N1 to N2 - both included.",
    "          \tN1 and N2 are 1-based.",
    "  -S N1 N2\tExtract side scan data from frame N1 to N2 - both included.",
    "          \tN1 and N2 are 1-based.",
    "  -P 0|1\tUse Primary(0) or Secondary(1) stream",
    "  -m N1 N2\tMap FILE to a wedge from angle N1 to N2.",
    "          \tN1 and N2 are in degrees.",
    "  -q 0|1|2\tControls the resolution quality when mapping a png file.",
    "          \t0: low (384p), 1: medium (768p), 2: high (1024p).",
    "  -c BIN\tConverts sonar binary data in BIN into a ZQM file.",
    "          \tBIN can be one or more raw sonar data files comprised of",
    "          \tbathymetric, water column, snippet or side scan data",
    "          \tDefault ZQM file is './0/sonarFile.zqm'.",
    "  -o OUT\tDump contents to file OUT.",
    "        \tCan only be used with '-s', '-w', '-b', '-m' or '-c'.",
    "        \tIf omitted, content is dumped to 'dump', 'out.png' or ",
    "        \t'sonarFile.zqm'.",
    "  -C \t\tDump sonar config.",
    "  -r \t\tDump unix time + system time + roll values to file 'roll' .",
    "  -bt\t\tDump unix time + system time of bathy packets to file 'bathy' .",
    "  -p \t\tDump WC's ping + pitch values to file 'pitch' .",
    "  -vexa \t\tDump unix time + vexa angle",
    "  -pt PT_FILE\tAdd pan tilt records to zqm file from test file",
    "       \t\t\t For now this only support pan, tilt is assumed to be zero",
    "       \t\t\t Example zqm_tool.exe -pt pantiltfile.txt sonarFile.zqm",
    "       \t\t\t Assumed text file format: YYYY/MM/DD hh:mm:ss.sss,(-/)d.d",
    "       \t\t\t i.e: 2019/04/25 06:08:07.147,-35.8700",
    "  -applanix N1 N2 ...",
    "       \tN1 N2 are the applanix group numbers that will be exported",
    "       \ti.e. -applanix 1 sonarFile.zqm will exports vessal PoSVelAttDyn",
    "       \tThe file is named applanix_group_1.txt",
    "Examples:",
    "  Print information about the zqm file:",
    "  > zqm_tool.exe -i sonarFile.zqm",
    "  Extract the log from the zqm file into zelkgui.log:",
    "  > zqm_tool.exe -l sonarFile.zqm",
    "  Dump snippets 100-200 into 'blob.bin':",
    "  > zqm_tool.exe -s 100 200 -o blob.bin sonarFile.zqm",
    "  Dump the first WC data into 'dump'",
    "  > zqm_tool.exe -w 1 1 sonarFile.zqm",
    "  Dump the first 10 WC pings into 'dump' from Secondary stream",
    "  > zqm_tool.exe -w 1 10 -P 1 sonarFile.zqm",
    "  Dump bathymetric data 1-10 into 'bathy.bin'",
    "  > zqm_tool.exe -b 1 10 -o bathy.bin sonarFile.zqm",
    "  Dump side scan data 1-10 into 'sidescan.bin'",
    "  > zqm_tool.exe -S 1 10 -o sidescan.bin sonarFile.zqm",
    "  Map 5665.png to a high quality wedge ranging from 60 to -60",
    "  > zqm_tool.exe -m 60 -60 -q 2 -o 5665_out.png 5665.png ",
    "  Convert sonar water column dump, WC.BIN, bathymetric dump, BT.BIN, and ",
    "  snippet dump, SN.BIN, into ./0/sonarFile.zqm ",
    "  > zqm_tool.exe -c WC.BIN BT.BIN SN.BIN",
};

// A value that is not a number or does not fit ends the run before any command.
struct BadValue {
    std::string option, value;
};

// Like strtol in base 10, but the text must start with a number that fits 32 bits.
bool ReadInt(const char* text, std::int32_t& value)
{
    // strtol sets errno only on failure, so an old value has to be cleared first.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The range test is needed where long has 64 bits: "3000000000" fits a long but exceeds
    // 2147483647 and is refused. Text after the number is accepted, so "12abc" reads as 12.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = std::int32_t(v);
    return true;
}

std::int32_t IntValue(const char* option, const char* text)
{
    std::int32_t v = 0;
    if (!ReadInt(text, v)) throw BadValue{option, text};
    return v;
}

double RealValue(const char* option, const char* text)
{
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // ERANGE is also set for values too small to represent; these pass as a number near zero, and
    // only overflow is refused. The isfinite test catches the texts "inf" and "nan", which strtod
    // reads without an error.
    if (end == text || (errno == ERANGE && std::fabs(v) == HUGE_VAL) || !std::isfinite(v)) throw BadValue{option, text};
    return v;
}

// Usage means that an option stands too near the end to have its values.
enum class Scan { Ok, Usage };

// Fills the options from left to right, so of several known commands the last one wins. x does not
// move past the values, which are then compared with the option names themselves; numbers such as
// -60 match none and fall through. Names that are not listed here are passed over and leave the
// command preset by Run in place.
Scan ScanArguments(int argc, const char* const* argv, Options& o)
{
    const int last = argc - 1;
    for (int x = 1; x <= last; ++x) {
        const std::string a = argv[x];
        if (a == "-P") {
            if (x == last) return Scan::Usage;
            o.stream = IntValue("-P", argv[x + 1]);
            std::cout << "Using " << (o.stream != 0 ? "Secondary" : "Primary") << " stream\n";
        } else if (a == "-o") {
            if (x == last) return Scan::Usage;
            o.output = argv[x + 1];
            std::cout << "Output file: " << o.output << "\n";
        } else if (a == "-s" || a == "-S" || a == "-w" || a == "-b") {
            // Two more arguments must exist before they are read. Whether a file name follows them
            // is tested in Dispatch.
            if (x + 2 > last) return Scan::Usage;
            o.option = a;
            o.n1 = IntValue(argv[x], argv[x + 1]);
            o.n2 = IntValue(argv[x], argv[x + 2]);
        } else if (a == "-i" || a == "-l" || a == "-r" || a == "-p" || a == "-bt") {
            o.option = a;
        } else if (a == "-m") {
            if (x + 2 > last) return Scan::Usage;
            o.angle1 = RealValue("-m", argv[x + 1]);
            o.angle2 = RealValue("-m", argv[x + 2]);
            o.option = a;
        } else if (a == "-q") {
            if (x == last) return Scan::Usage;
            o.quality = IntValue("-q", argv[x + 1]);
        } else if (a == "-c") {
            if (x == last) return Scan::Usage;
            o.option = a;
            int y = x + 1;
            // Every argument up to "-o" or the end is an input, including one that looks like
            // another option. For "-c A B -o out" y stops at 4, x becomes 3, and the loop's
            // increment lands on "-o".
            for (; y <= last && std::strcmp(argv[y], "-o") != 0; ++y) o.inputs.emplace_back(argv[y]);
            x = y - 1;  // continue at the "-o" (or stop at the end)
        }
    }
    return Scan::Ok;
}

std::string CurrentFolder()
{
    char buffer[2048];
    // "." still works as a path prefix when the current folder cannot be read or its path does not
    // fit the buffer.
    if (!getcwd(buffer, sizeof(buffer))) return ".";
    return buffer;
}

// True when the two names are one file (same device and inode); a missing file is no other's.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    // stat follows symbolic links, so a link to the input counts as the input.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// An output that is one of the inputs would be truncated before it is read: refused, reported.
bool OutputIsInput(const std::string& output, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs) {
        if (!SameFile(output, input)) continue;
        std::cout.flush();
        std::cerr << "The output file " << output << " is the input " << input << "; nothing is written" << std::endl;
        return true;
    }
    return false;
}

// Whether a file is a recording: a zqm file that opens as one, or a 7k file (its first record
// frame carries the 7k sync pattern).
bool IsRecording(const std::string& name)
{
    struct stat st {};
    // Empty files, folders and devices are no recordings, so an empty file left by an earlier run
    // can be written again.
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    unsigned char head[8] = {};
    {
        std::ifstream in(name, std::ios::binary);
        in.read(reinterpret_cast<char*>(head), sizeof(head));
        // A file shorter than eight bytes cannot match here and goes on to the zqm test. The
        // enclosing block closes the stream before the decorator opens the same file.
        if (in.gcount() == sizeof(head) && head[4] == 0xFF && head[5] == 0xFF && head[6] == 0 && head[7] == 0)
            return true;
    }
    try {
        ZelkFileDecorator f;
        if (!f.Open(name, true)) return false;
        f.Close();
        return true;
    } catch (const std::exception&) {
        return false;  // does not open as a recording: not one
    }
}

// An existing recording is never replaced by an output: refused, reported.
bool OutputIsRecording(const std::string& output)
{
    if (!IsRecording(output)) return false;
    std::cout.flush();
    std::cerr << "The output file " << output << " is an existing recording; it is not replaced and nothing is written"
              << std::endl;
    return true;
}

// A session folder: it holds "SessionInfo.ini" or a run folder "0" with "sonarFile.zqm".
bool IsSessionFolder(const std::string& folder)
{
    struct stat st {};
    return ::stat((folder + "/SessionInfo.ini").c_str(), &st) == 0 ||
           ::stat((folder + "/0/sonarFile.zqm").c_str(), &st) == 0;
}

// The session folder the path lies in, directly or in one of its run folders; empty when none.
std::string SessionFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The folder part of the path: "out.bin" gives ".", "/out.bin" gives "/", and "a/0/x.bin"
    // gives "a/0".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    char resolved[PATH_MAX];
    // The absolute path makes the step to the parent below reliable, which "." or ".." would not.
    // A folder that does not exist belongs to no session.
    if (!::realpath(folder.c_str(), resolved)) return std::string();
    folder = resolved;
    // Two levels are enough for a session and its run folders: for /data/S1/0/x.bin this tests
    // /data/S1/0 and then /data/S1.
    for (int level = 0; level < 2 && !folder.empty(); ++level) {
        if (IsSessionFolder(folder)) return folder;
        const std::size_t up = folder.rfind('/');
        if (up == std::string::npos || folder == "/") break;
        folder = up == 0 ? "/" : folder.substr(0, up);
    }
    return std::string();
}

// No existing file of a session folder (recordings, SessionInfo.ini, logs, live 7k files) is
// replaced by an output: refused, reported. A new name in the folder is written.
// The output is judged by the file it resolves to: a symbolic link is followed to its real path,
// and a file with more names than this one (a hard link) may be a session's file under another
// name, so it is not replaced either.
bool OutputIsSessionFile(const std::string& output)
{
    struct stat st {};
    // lstat looks at the name itself, so a link whose target is missing still counts as existing.
    // A name that does not exist replaces nothing and is accepted.
    if (::lstat(output.c_str(), &st) != 0) return false;
    std::string session = SessionFolderOf(output);
    // The folder of the name is tested first. Only when that is no session is the link followed,
    // which finds a link outside a session that points into one.
    if (session.empty()) {
        char resolved[PATH_MAX];
        if (::realpath(output.c_str(), resolved)) session = SessionFolderOf(resolved);
    }
    struct stat target {};
    // Other names of the same inode cannot be found from here, so the link count alone decides.
    if (session.empty() && ::stat(output.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_nlink > 1) {
        std::cout.flush();
        std::cerr << "The output file " << output << " has " << target.st_nlink
                  << " names (hard links); another name may be a file of a session folder, so it is not replaced "
                     "and nothing is written"
                  << std::endl;
        return true;
    }
    if (session.empty()) return false;
    std::cout.flush();
    std::cerr << "The output file " << output << " is an existing file of the session folder " << session
              << "; it is not replaced and nothing is written" << std::endl;
    return true;
}

// An output that may be written: not an input, not a recording, no file of a session folder.
bool OutputRefused(const std::string& output, const std::vector<std::string>& inputs)
{
    // The tests stop at the first refusal, so only one message is printed.
    return OutputIsInput(output, inputs) || OutputIsRecording(output) || OutputIsSessionFile(output);
}

// Flushes and closes a dump's output; a failure is reported (once) as a failed output.
void CloseOutput(std::FILE* out, const std::string& name)
{
    // ferror catches a write that failed earlier, even when this last flush succeeds.
    const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
    // Saved now because fclose may change errno before the message is built.
    const int flushErrno = errno;
    // Closed after a failed flush as well, so the handle is not leaked; some write errors show
    // only at this point.
    const bool closed = std::fclose(out) == 0;
    if (HasOutputFailed()) return;
    if (!flushed) ReportOutputFailure(name + ": " + std::strerror(flushErrno));
    else if (!closed) ReportOutputFailure(name + ": " + std::strerror(errno));
}

// Opens the output of a dump command; a failure is reported and the command does not run.
std::FILE* OpenOutput(const std::string& name)
{
    // "wb" empties an existing file at once, so callers must run OutputRefused first.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::cerr << "Unable to create output file " << name << ": " << std::strerror(errno) << std::endl;
    return f;
}

// Runs the command named in o.option. The result is 1 for wrong usage, a refused output or a
// failed write, 2 when the command itself or the opening of its output failed, and 0 otherwise.
int Dispatch(int argc, const char* const* argv, Options& o)
{
    const std::string& w = o.option;
    bool failed = false;  // the command ran and reported a failure
    if (w == "-i") {
        failed = !PrintInfo(o.file);
    } else if (w == "-l") {
        // The log has a fixed name that -o does not change, so that name is compared with the
        // input before the export starts.
        if (OutputIsInput("zelkgui.log", {o.file})) return 1;
        failed = !ExportLog(o.file);
    } else if (w == "-s" || w == "-S" || w == "-w" || w == "-b") {
        // Option, two numbers and file make four arguments. Without this test "-w 1 1" would take
        // its last number as the file name.
        if (argc - 1 < 4) {
            PrintUsage();
            return 1;
        }
        // The four dumps take the same arguments, so they share one path for checking, opening and
        // closing the output.
        auto run = [&](std::FILE* out) {
            if (w == "-s") return DumpSnippets(o.file, o.n1, o.n2, out, o.stream);
            if (w == "-S") return DumpSideScans(o.file, o.n1, o.n2, out, o.stream);
            if (w == "-w") return DumpWaterColumn(o.file, o.n1, o.n2, out, o.stream);
            return DumpBathymetry(o.file, o.n1, o.n2, out, o.stream);
        };
        if (OutputRefused(o.output, {o.file})) return 1;
        if (std::FILE* out = OpenOutput(o.output)) {
            failed = !run(out);
            CloseOutput(out, o.output);
        } else {
            failed = true;
        }
    } else if (w == "-C") {
        if (OutputRefused(o.output, {o.file})) return 1;
        if (std::FILE* out = OpenOutput(o.output)) {
            failed = !DumpConfig(o.file, out);
            CloseOutput(out, o.output);
        } else {
            failed = true;
        }
    } else if (w == "-m") {
        if (argc - 1 < 4) {
            PrintUsage();
            return 1;
        }
        // "dump" is the name used when -o is omitted, so it is exchanged here for the command's
        // own default. Giving "-o dump" has the same effect.
        if (o.output == "dump") o.output = "out.png";
        if (OutputRefused(o.output, {o.file})) return 1;
        failed = !MapPngToWedge(o.file, o.output, o.quality, o.angle1, o.angle2);
    } else if (w == "-c") {
        if (o.output == "dump") o.output = CurrentFolder() + "/0/sonarFile.zqm";
        // What stands before the name is the folder to create: for "./0/sonarFile.zqm" the
        // position is 4 and the folder "./0/".
        const std::size_t at = o.output.find("sonarFile.zqm");
        if (at == std::string::npos) {
            std::cerr << "sonarFile.zqm needed in output file";
            return 1;
        }
        // Checked before mkdir, so a refused run leaves no new folder behind.
        if (OutputRefused(o.output, o.inputs)) return 1;
        const std::string folder = o.output.substr(0, at);
        // mkdir creates only the last level; its parents must already exist.
        if (!folder.empty()) ::mkdir(folder.c_str(), 0777);  // an existing folder is fine
        failed = !ConvertRawPackets(o.inputs, o.output);
    } else if (w == "-r") {
        if (OutputIsInput("roll", {o.file})) return 1;
        failed = !DumpRoll(o.file);
    } else if (w == "-bt") {
        if (OutputIsInput("bathy_times", {o.file})) return 1;
        failed = !DumpBathyTimes(o.file, o.stream);
    } else if (w == "-p") {
        if (OutputIsInput("pitch", {o.file})) return 1;
        failed = !DumpPitch(o.file, o.stream);
    } else if (w == "-vexa") {
        // This command writes several files with fixed names, and each is compared with the input
        // before the first is written.
        for (const char* name : {"WC VEXA", "Bathy VEXA", "Snippet VEXA", "Sidescan VEXA"})
            if (OutputIsInput(name, {o.file})) return 1;
        failed = !DumpVexaAngles(o.file);
    } else if (w == "-pt") {
        // Exactly "-pt", the text file and the recording; argv[2] is then surely the text file.
        if (argc - 1 != 3) {
            PrintUsage();
            return 1;
        }
        failed = !ImportPanTilt(o.file, argv[2]);
    } else if (w == "-applanix") {
        std::set<int> groups;
        for (int x = 2; x < argc; ++x) {
            std::int32_t g = 0;
            // The numbers end at the first argument that is not one, normally the file name. The
            // set drops repeats, so "1 2 2" exports groups 1 and 2 once each.
            if (!ReadInt(argv[x], g)) break;
            groups.insert(g);
        }
        for (int g : groups)
            if (OutputIsInput(ApplanixGroupFileName(g), {o.file})) return 1;
        failed = !ExportApplanixGroups(o.file, groups);
    } else {
        std::cout << "Unknown option: " << w << std::endl;
    }
    // A failed write takes precedence over the command's own result, even when the command
    // reported success.
    if (HasOutputFailed()) return 1;
    return failed ? 2 : 0;
}

}  // namespace

void PrintUsage()
{
    for (const char* line : kUsage) std::cout << line << '\n';
    std::cout << std::endl;
}

int Run(int argc, const char* const* argv)
{
    // At least an option and a file are needed, because argv[1] and the last argument are read
    // below.
    if (argc < 3) {
        PrintUsage();
        return 1;
    }
    Options o;
    // Commands that ScanArguments does not know, such as -C, -vexa, -pt and -applanix, are found
    // only through this preset and so must come first.
    o.option = argv[1];
    o.file = argv[argc - 1];
    try {
        if (ScanArguments(argc, argv, o) == Scan::Usage) {
            PrintUsage();
            return 1;
        }
    } catch (const BadValue& bad) {
        // Thrown while scanning, so no command has run and no output has been opened yet.
        std::cout.flush();
        std::cerr << "Invalid value for " << bad.option << ": '" << bad.value << "' is not a number in range" << std::endl;
        return 1;
    }
    const int rc = Dispatch(argc, argv, o);
    std::cout.flush();
    return rc;
}

}  // namespace zqm
