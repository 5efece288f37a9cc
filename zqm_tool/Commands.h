#pragma once
// Command handlers of zqm_tool. Each reports its own failures on standard error.

#include <cstdint>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zqm {

// A write to an output that failed (full disk, /dev/full, ...): the command stops.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Reports a failed output on standard error; the run then ends with exit code 1.
void ReportOutputFailure(const std::string& what);
bool HasOutputFailed();

// Every command returns false when it reported a failure (exit code 2; a failed output gives 1).
bool PrintInfo(const std::string& file);
bool ExportLog(const std::string& file);

bool DumpSnippets(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
bool DumpSideScans(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
bool DumpWaterColumn(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
bool DumpBathymetry(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
bool DumpConfig(const std::string& file, std::FILE* out);
bool DumpRoll(const std::string& file);
bool DumpBathyTimes(const std::string& file, std::int32_t stream);
bool DumpPitch(const std::string& file, std::int32_t stream);
bool DumpVexaAngles(const std::string& file);

bool MapPngToWedge(const std::string& png, const std::string& output, std::int32_t quality, double angle1, double angle2);
bool ConvertRawPackets(const std::vector<std::string>& inputs, const std::string& output);
bool ImportPanTilt(const std::string& file, const std::string& panTiltFile);
bool ExportApplanixGroups(const std::string& file, const std::set<int>& groups);
// The text file "-applanix" writes for a group.
std::string ApplanixGroupFileName(int group);

}  // namespace zqm
