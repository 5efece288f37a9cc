#pragma once
// Runs a python script under Debian's python3 and returns what it printed (stdout and stderr).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The script is written to fileName in the test's temporary folder first.
inline std::string RunPython(const std::string& script, const std::string& fileName)
{
    const std::string path = ::testing::TempDir() + fileName;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("/usr/bin/python3 " + path + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}
