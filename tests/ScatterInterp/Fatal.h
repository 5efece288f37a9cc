#pragma once

// Helpers shared by the numerics tests: the fatal-error convention and python references.

#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace si_test {

// Runs f, expecting std::runtime_error with the given text and the given lines on stderr.
inline void expectFatal(const std::function<void()>& f, const std::string& what,
                        const std::string& stderrText)
{
    testing::internal::CaptureStderr();
    try {
        f();
        testing::internal::GetCapturedStderr();
        ADD_FAILURE() << "no exception, expected " << what;
    } catch (const std::runtime_error& e) {
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(what, e.what());
        EXPECT_EQ(stderrText, err);
    }
}

// A python list literal that reproduces the doubles exactly.
template <typename T>
std::string pyList(const T* a, int n)
{
    std::ostringstream s;
    s.precision(17);
    s << "[";
    for (int i = 0; i < n; ++i) {
        s << (i ? "," : "") << a[i];
    }
    s << "]";
    return s.str();
}

template <typename T>
std::string pyList(const std::vector<T>& a)
{
    return pyList(a.data(), static_cast<int>(a.size()));
}

// Runs the script under /usr/bin/python3 and reads the whitespace-separated numbers it prints.
inline std::vector<double> pythonNumbers(const std::string& script, const std::string& fileName)
{
    const std::string out = RunPython(script, fileName);
    std::istringstream in(out);
    std::vector<double> v;
    std::string word;
    while (in >> word) {
        try {
            size_t used = 0;
            v.push_back(std::stod(word, &used));
            if (used != word.size()) {
                ADD_FAILURE() << "python printed: " << out;
                return {};
            }
        } catch (const std::exception&) {
            ADD_FAILURE() << "python printed: " << out;
            return {};
        }
    }
    return v;
}

} // namespace si_test
