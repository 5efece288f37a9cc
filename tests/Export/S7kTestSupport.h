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

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Runs the reader over a file; an empty array (and a test failure) when it refuses the file.
inline QJsonArray ReadFile(const std::string& path)
{
    const std::string out = RunReader("file " + path);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    EXPECT_TRUE(doc.isArray()) << out;
    return doc.array();
}

// Runs the reader over a 7k file written by an export node: it must begin with a 7200.
inline QJsonArray ReadS7kFile(const std::string& path)
{
    const std::string out = RunReader("s7k " + path);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    EXPECT_TRUE(doc.isArray()) << path << ": " << out;
    return doc.array();
}

// Writes the records one after the other into a file and reads them back with the reader.
inline QJsonArray ReadRecords(const std::vector<const S7kDataDefinitions::DataRecordFrame*>& records,
                              const std::string& name = "records.s7k")
{
    std::string bytes;
    for (const auto* r : records) bytes += Serialise(*r);
    return ReadFile(WriteTempFile(name, bytes));
}

inline QJsonObject ReadOne(const S7kDataDefinitions::DataRecordFrame& r)
{
    const QJsonArray a = ReadRecords({&r}, "one.s7k");
    return a.isEmpty() ? QJsonObject() : a[0].toObject();
}

inline double Num(const QJsonObject& o, const char* key) { return o[QLatin1String(key)].toDouble(); }

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <memory>

// A ping header with usable transmit values.
inline PingHeader TestPing(int beams, int samples, int format = 3, int first = 0)
{
    PingHeader p{};
    p.sound_velocity = 1480.0f;
    p.sample_rate = 19531.25f;
    p.beam_count = beams;
    p.sample_count = samples;
    p.ping_time = 1700000100.5;
    p.sample_format = format;
    p.t0 = first;
    p.gain = 10.0f;
    p.tx_frequency = 400000.0f;
    p.bandwidth = 80000.0f;
    p.pulse_length = 0.0001f;
    p.tx_power_level = 12;
    p.ping_rate = 20.0f;
    p.ping_number = 10;
    return p;
}

// Water-column scan with 16-bit samples, sample-major, value = 100 * sample + beam.
inline SonarScan TestScan(int beams, int samples, int first = 0, int format = 3)
{
    SonarScanHeader h{};
    h.ping = TestPing(beams, samples, format, first);
    const int bytes = ping_math::BytesPerSample(format) == 2 || format == 35 ? 2 : ping_math::BytesPerSample(format);
    std::vector<uint8_t> s(size_t(beams) * samples * bytes);
    if (bytes == 2) {
        for (int i = 0; i < samples; ++i)
            for (int b = 0; b < beams; ++b) {
                const uint16_t v = uint16_t(100 * i + b);
                std::memcpy(s.data() + 2 * (size_t(i) * beams + b), &v, 2);
            }
    }
    std::vector<float> angles(beams);
    for (int b = 0; b < beams; ++b) angles[b] = beams > 1 ? -1.0f + 2.0f * b / float(beams - 1) : 0.0f;
    return SonarScan(h, std::move(s), std::move(angles));
}

inline BathyPoint TestPoint(uint32_t sample, float angle, int kind = 0)
{
    BathyPoint p{};
    p.sample = sample;
    p.angle = angle;
    p.intensity = 5.0f + angle;
    p.point_flags = uint16_t(kind << 9);
    p.quality = 3;
    return p;
}

inline BathyPoints TestBathy(const std::vector<BathyPoint>& points)
{
    BathyPoints b;
    b.header.sound_velocity = 1500.0f;
    b.header.sample_rate = 78125.0f;
    b.header.ping_number = 10;
    b.header.ping_time = 1700000100.5;
    b.header.ping_rate = 20.0f;
    b.header.tx_frequency = 400000.0f;
    b.header.bandwidth = 80000.0f;
    b.header.pulse_length = 0.0001f;
    b.header.tx_steering_angle = 0.0f;
    for (const BathyPoint& p : points) b.AddPoint(p);
    return b;
}

// Writes the XML with every B64(v, v, ...) replaced by python with Base64 of little-endian doubles.
inline QString CalibrationFile(const std::string& name, const std::string& xml)
{
    const std::string src = WriteTempFile(name + ".in", xml);
    const std::string path = ::testing::TempDir() + name;
    RunPython("import base64, re, struct\n"
              "t = open('" + src + "').read()\n"
              "def b64(m):\n"
              "    v = [float(x) for x in m.group(1).split(',') if x.strip()]\n"
              "    return base64.b64encode(struct.pack('<%dd' % len(v), *v)).decode()\n"
              "open('" + path + "', 'w').write(re.sub(r'B64\\(([^)]*)\\)', b64, t))\n",
              "make_calib.py");
    return QString::fromStdString(path);
}

