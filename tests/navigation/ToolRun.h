#pragma once
// Runs a shell command and returns what it printed on stdout and stderr.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

inline std::string RunCommand(const std::string& command) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Writes bytes to a file in the test's temporary folder and returns its path.
inline std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
