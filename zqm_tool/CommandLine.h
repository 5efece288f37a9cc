#pragma once
// Command line of zqm_tool: one command per run, FILE always the last argument.

#include <cstdint>
#include <string>
#include <vector>

namespace zqm {

struct Options {
    std::string option;              // the command word
    std::string file;                // the last argument
    std::string output = "dump";
    std::int32_t stream = 0;         // 0 primary head, anything else the secondary head
    std::int32_t n1 = 1, n2 = 1;
    std::int32_t quality = 1;
    double angle1 = 0.0, angle2 = 180.0;
    std::vector<std::string> inputs;
};

void PrintUsage();

// Runs one invocation; the result is the process exit code.
int Run(int argc, const char* const* argv);

}  // namespace zqm
