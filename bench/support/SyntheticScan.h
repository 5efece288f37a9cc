// A recorded ping of fixed content, and a session of them, for the benchmarks that write sessions.
#pragma once

#include "model/SonarScan.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// 16-bit samples of a fixed pattern, beams spread evenly over ±1.1 rad, received at t.
inline std::shared_ptr<SonarScan> SyntheticScan(int beams, int samples, int ping, double t)
{
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = beams;
    h.ping.sample_count = samples;
    h.ping.sample_format = 2;
    h.ping.ping_number = ping;
    h.ping.ping_time = t - 0.01;
    h.ping.sound_velocity = 1500.0f;
    h.ping.sample_rate = 20000.0f;
    h.receive_time = t;
    std::vector<std::uint8_t> s(std::size_t(beams) * std::size_t(samples) * 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::uint8_t((i * 13 + std::size_t(ping)) & 0xFF);
    std::vector<float> angles(static_cast<std::size_t>(beams));
    for (int b = 0; b < beams; ++b)
        angles[std::size_t(b)] = -1.1f + 2.2f * float(b) / float(beams - 1);
    return std::make_shared<SonarScan>(h, std::move(s), std::move(angles));
}

#include "RecordedSession/ZelkFile_V7.h"
#include "model/SonarSetup.h"

#include <QDir>
#include <QString>

// A one-run session in `path` ("<path>/0/sonarFile.zqm"): `frames` synthetic pings numbered from
// firstPing, 0.1 s apart, one segment and a 0.5–30 m, ±60° set-up.
inline void WriteSyntheticSession(const QString& path, int beams, int samples, int frames, int firstPing)
{
    QDir().mkpath(path + "/0");
    ZelkFile_V7 f;
    f.Create((path + "/0/sonarFile.zqm").toStdString());
    for (int i = 0; i < frames; ++i)
        f.WriteScan(*SyntheticScan(beams, samples, firstPing + i, 1700000000.0 + 0.1 * i));
    SegmentInfo s;
    s.absoluteStartScan = 0;
    s.absoluteStopScan = frames - 1;
    f.WriteSegment(0, s);
    SonarSetup setup;
    setup.SetSoundVelocity(1500.0f);
    setup.SetStartRange(0.5);
    setup.SetStopRange(30.0);
    setup.GetSetupData().start_angle = 60.0f;
    setup.GetSetupData().end_angle = -60.0f;
    f.WriteSonarSetup(0, &setup);
    f.Close();
}
