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

void PrintInfo(const std::string& file);
void ExportLog(const std::string& file);

void DumpSnippets(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
void DumpSideScans(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
void DumpWaterColumn(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
void DumpBathymetry(const std::string& file, std::int32_t n1, std::int32_t n2, std::FILE* out, std::int32_t stream);
void DumpConfig(const std::string& file, std::FILE* out);
void DumpRoll(const std::string& file);
void DumpBathyTimes(const std::string& file, std::int32_t stream);
void DumpPitch(const std::string& file, std::int32_t stream);
void DumpVexaAngles(const std::string& file);

// The commands below return false when they reported a failure (exit code 2).
bool MapPngToWedge(const std::string& png, const std::string& output, std::int32_t quality, double angle1, double angle2);
bool ConvertRawPackets(const std::vector<std::string>& inputs, const std::string& output);
bool ImportPanTilt(const std::string& file, const std::string& panTiltFile);
bool ExportApplanixGroups(const std::string& file, const std::set<int>& groups);
// The text file "-applanix" writes for a group.
std::string ApplanixGroupFileName(int group);

}  // namespace zqm
