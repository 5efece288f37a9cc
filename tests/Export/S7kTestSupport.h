#pragma once
// Sinks and helpers shared by the 7k record tests.

#include "Export/S7kRecord.h"
#include "Export/S7kStreams.h"
#include "support/RunPython.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Collects everything written; takes at most `limit` bytes in all (then writes nothing).
class BufferStream : public S7kDataDefinitions::AbstractS7kStream {
public:
    explicit BufferStream(size_t limit = size_t(-1)) : m_limit(limit) {}
    unsigned Write(const char* data, unsigned size) override {
        ++writes;
        const size_t room = m_limit - std::min(m_limit, bytes.size());
        const unsigned n = unsigned(std::min<size_t>(room, size));
        bytes.append(data, n);
        return n;
    }
    void Flush() override { flushes.push_back(bytes.size()); }

    std::string bytes;
    std::vector<size_t> flushes;  // byte count at every flush
    size_t writes = 0;

private:
    size_t m_limit;
};

inline std::string Serialise(const S7kDataDefinitions::DataRecordFrame& r)
{
    BufferStream s;
    S7kDataDefinitions::WriteRecord(s, r);
    return s.bytes;
}

template <typename T>
T ReadAt(const std::string& b, size_t offset)
{
    T v{};
    std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
}

inline std::string ReaderPath() { return std::string(ZELK_EXPORT_TEST_DIR) + "/s7k_reader.py"; }

inline std::string WriteTempFile(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

// Runs the reader on a file; returns its output (one line per record, or an error).
inline std::string RunReader(const std::string& args)
{
    std::string out;
    FILE* p = popen(("/usr/bin/python3 " + ReaderPath() + " " + args + " 2>&1").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}
