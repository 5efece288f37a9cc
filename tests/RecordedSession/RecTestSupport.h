/*
 * Builds ping records whose contents follow from the arguments, so a test can work out what a
 * recording must give back, and offers helpers to read, damage and check the files on disk. The
 * record builders clear the header first and then fill in a few fields, so what they don't set is
 * zero. PatchFile and CutFile use ASSERT, which leaves only the helper and not the calling test.
 * ReadWithPython gives a second view of a file as JSON, and Errors takes the error list out of it.
 */
#pragma once
// Fixtures shared by the recording file tests: temporary folders, ping records with known
// contents, the independent struct reader and raw file edits.

#include "RecordedSession/IZelkFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rectest {

// The ping time is 0.25 s before the receive time, and the head sits in the flags from bit 4 up,
// so head 1 gives 0x10. A heldBytes other than 0 sets the buffer size while the header keeps its
// counts, which allows a scan whose data and header disagree.
inline std::shared_ptr<SonarScan> MakeScan(int ping, int head, int privilege, int beams, int samples, int format,
                                           double time, std::size_t heldBytes = 0)
{
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = beams;
    h.ping.sample_count = samples;
    h.ping.sample_format = format;
    h.ping.ping_number = ping;
    h.ping.ping_time = time - 0.25;
    h.ping.flags = std::uint8_t(head << 4);
    h.ping.sound_velocity = 1500.0f;
    h.receive_time = time;
    h.privilege = privilege;
    const std::size_t bytes =
        heldBytes ? heldBytes : std::size_t(beams) * std::size_t(samples) * std::size_t(ping_math::BytesPerSample(format));
    std::vector<std::uint8_t> s(bytes);
    // The pattern depends on position and ping: ping 3 starts 3, 10, 17. Mixed-up pings or shifted
    // samples therefore show.
    for (std::size_t i = 0; i < bytes; ++i) s[i] = std::uint8_t((i * 7 + std::size_t(ping)) & 0xFF);
    std::vector<float> a(static_cast<std::size_t>(beams));
    for (int b = 0; b < beams; ++b) a[std::size_t(b)] = -1.0f + 0.01f * float(b);
    return std::make_shared<SonarScan>(h, std::move(s), std::move(a));
}

inline std::shared_ptr<BathyPoints> MakeBathy(int ping, int head, int privilege, int points, double time)
{
    auto b = std::make_shared<BathyPoints>();
    BathyHeader& h = b->GetHeader();
    std::memset(&h, 0, sizeof(h));
    h.ping_number = ping;
    h.point_count = points;
    h.flags = std::uint8_t(head << 4);
    h.receive_time = time;
    h.ping_time = time - 0.25;
    h.privilege = privilege;
    for (int i = 0; i < points; ++i) {
        BathyPoint p{};
        p.sample = std::uint32_t(100 + i);
        p.angle = 0.01f * float(i);
        // Cycles through 0 to 4 in the bits from 9 up; point 3, for example, gets 3 << 9 = 0x600.
        p.point_flags = std::uint16_t((i % 5) << 9);
        p.quality = 3;
        b->AddPoint(p);
    }
    return b;
}

inline std::shared_ptr<SnippetScan> MakeSnippet(int ping, int privilege, int beams, int samples, int format, double time)
{
    SnippetScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = beams;
    h.ping.sample_count = samples;
    h.ping.sample_format = format;
    h.ping.ping_number = ping;
    h.receive_time = time;
    h.privilege = privilege;
    std::vector<std::uint8_t> s(std::size_t(beams * samples * ping_math::BytesPerSample(format)), 9);
    std::vector<float> a(std::size_t(beams), 0.5f);
    // Equal length and type but different fill values, so swapping these two arrays is noticed.
    std::vector<std::uint16_t> w(std::size_t(beams), 3), bt(std::size_t(beams), 7);
    return std::make_shared<SnippetScan>(h, std::move(s), std::move(a), std::move(w), std::move(bt));
}

inline std::shared_ptr<SideScan> MakeSide(int ping, int privilege, int beams, int samples, double time)
{
    SideScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = beams;
    h.ping.sample_count = samples;
    h.ping.ping_number = ping;
    h.receive_time = time;
    h.privilege = privilege;
    // One byte per sample; the sample format stays at the zero from the memset.
    return std::make_shared<SideScan>(h, std::vector<std::uint8_t>(std::size_t(beams * samples), 4));
}

// A file that can't be opened gives an empty vector, just as an empty file does.
inline std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void PatchFile(const std::string& path, long offset, const void* bytes, std::size_t n)
{
    // "r+b" changes bytes in place: it neither creates the file nor cuts its contents.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes, 1, n, f);
    std::fclose(f);
}

// Cuts a file with coreutils' truncate, as a crash would leave it.
inline void CutFile(const std::string& path, long long size)
{
    QProcess p;
    p.start("truncate", {"-s", QString::number(size), QString::fromStdString(path)});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
}

// The independent python reader's view of a file.
inline QJsonObject ReadWithPython(const std::string& path)
{
    QProcess p;
    p.start("python3", {QString(ZELK_REC_TEST_DIR) + "/zqm_struct_reader.py", QString::fromStdString(path)});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that isn't valid JSON becomes an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// An object without "errors" gives an empty list.
inline std::vector<std::string> Errors(const QJsonObject& o)
{
    std::vector<std::string> out;
    for (const auto& e : o["errors"].toArray()) out.push_back(e.toString().toStdString());
    return out;
}

// The folder and its files are removed with this object, so keep it alive while paths from File
// are in use. File only forms a path and creates nothing.
struct TempFolder {
    QTemporaryDir dir;
    std::string File(const char* name) const { return dir.filePath(name).toStdString(); }
};

}  // namespace rectest
