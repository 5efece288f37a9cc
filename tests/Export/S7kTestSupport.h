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

// Test records: type 1013 with a header of any size and a payload of byte parts.
// A payload of three parts of given lengths (bytes counting up from a seed).
class TestData : public S7kDataDefinitions::PartsRecordData {
public:
    TestData(std::vector<size_t> lengths, uint8_t seed) {
        for (size_t n : lengths) {
            std::vector<uint8_t> v(n);
            for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
            m_parts.push_back(std::move(v));
        }
    }

protected:
    std::vector<Part> Parts() const override {
        std::vector<Part> p;
        for (const auto& v : m_parts) p.push_back({v.data(), v.size()});
        return p;
    }

private:
    std::vector<std::vector<uint8_t>> m_parts;
};

// A record of type 1013 (4-byte header) with an optional test payload.
class TestRecord : public S7kDataDefinitions::DataRecordFrame {
public:
    TestRecord(uint16_t enumerator, std::vector<size_t> parts = {}, uint32_t headerSize = 4)
        : m_headerSize(headerSize) {
        SetFrameFields(S7kDataDefinitions::ToS7kTime(1700000000.25), 1013, 13010, enumerator);
        std::vector<uint8_t> h(headerSize);
        for (size_t i = 0; i < h.size(); ++i) h[i] = uint8_t(0xA0 + i);
        SetTypeHeader(h);
        if (!parts.empty()) SetData(std::make_unique<TestData>(parts, 3));
        UpdateSize();
    }
    explicit TestRecord(const S7kDataDefinitions::RecordFrameHeader& f) : DataRecordFrame(f), m_headerSize(4) { SetTypeHeader({}); }
    uint32_t RecordTypeHeaderSize() const override { return m_headerSize; }
    using DataRecordFrame::UpdateSize;
    using DataRecordFrame::SetFrameFields;

private:
    uint32_t m_headerSize;
};


#include <QCoreApplication>
#include <QTcpSocket>

#include <functional>

inline void EnsureCoreApp()
{
    static int argc = 1;
    static char name[] = "export_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Starts the python reader on an ephemeral loopback port, lets `send` write through a
// QTcpS7kStream over a connected socket, closes, and returns the reassembled record bytes;
// `packets` gets the reader's packet summary (or its error).
inline std::string SendOverTcp(const std::function<void(S7kDataDefinitions::QTcpS7kStream&)>& send,
                               std::string* packets)
{
    EnsureCoreApp();
    const std::string out = ::testing::TempDir() + "tcp.s7k";
    std::remove(out.c_str());
    FILE* p = popen(("/usr/bin/python3 " + ReaderPath() + " tcp " + out + " 2>&1").c_str(), "r");
    char line[256] = {};
    if (!std::fgets(line, sizeof line, p)) {
        pclose(p);
        return {};
    }
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(std::atoi(line)));
    EXPECT_TRUE(socket.waitForConnected(10000)) << line;
    S7kDataDefinitions::QTcpS7kStream stream(&socket);
    send(stream);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(10000);
    std::string summary;
    size_t n;
    char buf[4096];
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) summary.append(buf, n);
    pclose(p);
    if (packets) *packets = summary;
    std::ifstream f(out, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
