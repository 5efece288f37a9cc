// "-pt": timed pan angles from a text file appended to a recording; "-applanix": the stored
// POS MV groups of a recording as tab-separated text, one file per group.
#include "zqm_tool/Commands.h"

#include "RecordedSession/ZelkFileDecorator.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "zqm_tool/InputFile.h"
#include "zqm_tool/Recording.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <regex>

namespace zqm {
namespace {

// Year, month, day, hour, minute, second, milliseconds and the pan angle in degrees.
const std::regex& PanTiltLine()
{
    // Static, so the pattern is compiled once, on the first call. Each part of the angle group is
    // optional, so it also matches "", "-" and "."; ParsePanTiltLine rejects those afterwards.
    static const std::regex pattern(R"(^(\d{4})/(\d{2})/(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}),(-?\d*\.?\d*))",
                                    std::regex::ECMAScript);
    return pattern;
}

// Longer lines are no pan/tilt line; the bound keeps the matcher's recursion shallow.
constexpr std::size_t kMaxPanTiltLine = 256;

// The time (local time of this computer, no daylight saving) and the pan angle of one line.
bool ParsePanTiltLine(const std::string& line, double& time, float& degrees)
{
    if (line.size() > kMaxPanTiltLine) return false;
    std::smatch m;
    // regex_match must cover the whole line, so text after the angle makes the line fail.
    if (!std::regex_match(line, m, PanTiltLine())) return false;
    const std::string angle = m[8].str();
    char* end = nullptr;
    // strtof sets errno on a range error but does not reset it on success, so a stale ERANGE would
    // reject a good angle.
    errno = 0;
    degrees = std::strtof(angle.c_str(), &end);
    if (end == angle.c_str() || *end != '\0' || errno == ERANGE) return false;  // no number after the comma
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 2024/03 becomes 124 and 2.
    tm.tm_year = std::stoi(m[1].str()) - 1900;
    tm.tm_mon = std::stoi(m[2].str()) - 1;
    tm.tm_mday = std::stoi(m[3].str());
    tm.tm_hour = std::stoi(m[4].str());
    tm.tm_min = std::stoi(m[5].str());
    tm.tm_sec = std::stoi(m[6].str());
    tm.tm_isdst = 0;
    const std::time_t seconds = std::mktime(&tm);
    // mktime signals failure with -1, so the one second before the epoch is refused as well.
    if (seconds == std::time_t(-1)) return false;
    // Milliseconds become the fraction: 250 adds 0.25 to the whole seconds.
    time = double(seconds) + std::stoi(m[7].str()) / 1000.0;
    return true;
}

// Turns an exception from Close into false, so it can be called inside handlers and on early
// returns. Those callers ignore the result; the normal ends of both commands pass it on.
bool CloseRecording(IZelkFile& f)
{
    try {
        f.Close();
        return true;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "Error when closing the recording: " << e.what() << std::endl;
        return false;
    }
}

using Printer = std::function<void(std::ostream&, const IPosData&)>;

// Writes the eight columns that the position groups share and leaves the line open, so that a
// printer can add heave before the line break.
void Columns(std::ostream& out, const IPosData& p, const IAttitude& a, const IPosition& q)
{
    out << p.GetTime() << "\t" << p.GetTime2() << "\t" << a.GetRoll() << "\t" << a.GetPitch() << "\t" << a.GetHeading()
        << "\t" << q.GetLatitude() << "\t" << q.GetLongitude() << "\t" << q.GetAltitude();
}

// Header line and printer of a group; groups without a record kind print nothing.
std::pair<const char*, Printer> GroupPrinter(int group)
{
    switch (group) {
    case 1:
        return {"UnixTime\tSystemTime\tRoll\tPitch\tHeading\tLatitude\tLongitude\tAltitude\n",
                [](std::ostream& out, const IPosData& p) {
                    // Each printer is offered all records of the recording; the cast picks out its
                    // own kind and the others leave no line.
                    if (const auto* v = dynamic_cast<const ApplanixVesselPosition*>(&p)) {
                        Columns(out, p, *v, *v);
                        out << "\n";
                    }
                }};
    case 102:
    case 103:
        return {"UnixTime\tSystemTime\tRoll\tPitch\tHeading\tLatitude\tLongitude\tAltitude\tHeave\n",
                [](std::ostream& out, const IPosData& p) {
                    if (const auto* s = dynamic_cast<const ApplanixSensorPosition*>(&p)) {
                        Columns(out, p, *s, *s);
                        out << "\t" << static_cast<const IHeave&>(*s).GetHeave() << "\n";
                    }
                }};
    case 111:
        return {"UnixTime\tSystemTime\tHeave\n", [](std::ostream& out, const IPosData& p) {
                    if (const auto* h = dynamic_cast<const HeaveData*>(&p))
                        out << p.GetTime() << "\t" << p.GetTime2() << "\t" << static_cast<const IHeave&>(*h).GetHeave()
                            << "\n";
                }};
    default:
        // An empty std::function would throw if called, so ExportApplanixGroups tests for it. The
        // group's file is still created, without a header.
        return {"", nullptr};
    }
}

}  // namespace

// The name has no directory, so group 102 goes to applanix_group_102.txt in the working directory.
std::string ApplanixGroupFileName(int group) { return "applanix_group_" + std::to_string(group) + ".txt"; }

// Handles one line at a time: parse, convert, write, echo. The first bad line or failed write ends
// the import with false, and records written before it are not taken back here.
bool ImportPanTilt(const std::string& file, const std::string& panTiltFile)
{
    std::cout << "ZqmFileFile: " << file << "\n" << "PanTiltFile: " << panTiltFile << "\n";
    // The text file first: a writable open may already amend the recording.
    std::string error;
    std::FILE* text = OpenRegularFile(panTiltFile, "r", error);
    if (!text) {
        std::cout.flush();
        std::cerr << "Unable to open the text file with pan tilt rotator data: " << panTiltFile << " (" << error << ")"
                  << std::endl;
        return false;
    }
    ZelkFileDecorator f;
    try {
        // Failure can come as false or as an exception; both paths must close the text file as
        // well as the recording.
        if (!f.Open(file, false)) {
            std::cout.flush();
            std::cerr << "Can't open file: " << file << std::endl;
            std::fclose(text);
            CloseRecording(f);
            return false;
        }
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "Can't open file: " << file << "\n\tException: " << e.what() << std::endl;
        std::fclose(text);
        CloseRecording(f);
        return false;
    }
    bool ok = true;
    try {
        std::string line;
        for (int n = 1;; ++n) {
            line.clear();
            int c = 0;
            while ((c = std::fgetc(text)) != EOF && c != '\n') line.push_back(char(c));
            // EOF ends the loop only when no characters were collected. A last line without a line
            // break is still handled and leaves the loop further down. An empty line in the middle
            // goes to the parser and counts as an error.
            if (c == EOF && line.empty()) break;
            // Files with CR LF line ends keep the CR after the split at LF, and it would make the
            // pattern fail.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            double time = 0.0;
            float degrees = 0.0f;
            if (!ParsePanTiltLine(line, time, degrees)) {
                std::cout << "Not able to parse line number: " << n << " Input: " << line << "\n";
                ok = false;
                break;
            }
            // The record takes radians: 90 degrees becomes about 1.5708.
            const auto record = PanRotationNoTilt::FromPanAngle(time, degrees * 0.017453292f);
            if (!f.WritePositionData(*record)) {
                std::cout.flush();
                std::cerr << "Unable to write the pan tilt record of line " << n << " to " << file << std::endl;
                ok = false;
                break;
            }
            // Echoed after the write, so the output shows which lines reached the recording.
            std::cout << line << " Line number: " << n << "\n";
            if (c == EOF) break;
        }
        // fgetc returns EOF at the end and on a read error alike; ferror tells them apart, so a
        // broken read does not pass as a complete import.
        if (std::ferror(text)) {
            std::cout.flush();
            std::cerr << "Reading " << panTiltFile << " failed: " << std::strerror(errno) << std::endl;
            ok = false;
        }
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "Unable to add pan tilt records to " << file << ":\n\tException: " << e.what() << std::endl;
        ok = false;
    }
    std::fclose(text);
    // CloseRecording stands on the left of && so that it also runs when ok is already false.
    return CloseRecording(f) && ok;
}

// Creates one file per requested group, then fills them all in a single pass over the position
// records. Files already created stay in place when a later step fails.
bool ExportApplanixGroups(const std::string& file, const std::set<int>& groups)
{
    ZelkFileDecorator f;
    try {
        if (!f.Open(file, true)) {
            std::cout << "Unable to open .zqm file: " << file << std::flush;
            CloseRecording(f);
            return false;
        }
    } catch (const std::exception&) {
        std::cout << "Unable to open .zqm file: " << file << std::flush;
        CloseRecording(f);
        return false;
    }
    struct Group {
        std::string name;
        std::unique_ptr<std::ofstream> out;
        Printer print;
    };
    std::vector<Group> outputs;
    try {
        // A std::set holds each number once, so no two streams write to the same file.
        for (int g : groups) {
            Group group{ApplanixGroupFileName(g), std::make_unique<std::ofstream>(), nullptr};
            group.out->open(group.name, std::ios::out | std::ios::trunc);
            if (!*group.out) {
                std::cout.flush();
                std::cerr << "Unable to create " << group.name << ": " << std::strerror(errno) << std::endl;
                CloseRecording(f);
                return false;
            }
            // The precision set with the header stays in force for the stream. Its 15 significant
            // digits leave a ten-digit Unix time five decimals.
            const auto printer = GroupPrinter(g);
            *group.out << printer.first << std::setprecision(15);
            group.print = printer.second;
            outputs.push_back(std::move(group));
        }
        std::int64_t n = 0;
        for (const auto& p : f.ReadPositionData(0.0, std::numeric_limits<double>::max())) {
            // Null records are skipped before the counter, so they do not affect the progress
            // dots.
            if (!p) continue;
            for (Group& g : outputs) {
                if (!g.print) continue;
                g.print(*g.out, *p);
                // The stream buffers, so a failed write may surface some records later, or not
                // until the close below.
                if (!*g.out) throw OutputError(g.name + ": " + std::strerror(errno));
            }
            // Prints a dot for records 0, 100, 200 and so on: 250 records give three dots.
            if (n++ % 100 == 0) std::cout << "." << std::flush;
        }
        for (Group& g : outputs) {
            // close writes out the remaining buffer and reports failure through the stream state
            // alone, so the state has to be read afterwards.
            g.out->close();
            if (!*g.out) throw OutputError(g.name + ": " + std::strerror(errno));
        }
    } catch (const OutputError& e) {
        CloseRecording(f);
        std::cout << std::endl;
        ReportOutputFailure(e.what());
        return false;
    } catch (const std::exception& e) {
        ReportException(file, e.what());
        CloseRecording(f);
        return false;
    }
    return CloseRecording(f);
}

}  // namespace zqm
