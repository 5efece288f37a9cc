/*
 * Builds matching sonar data for one ping: the builders that take a FixturePing copy its number,
 * flags, frequency and time into their header, so passing the same FixturePing to several of them
 * yields data that belongs together. Other values come from the defaults in S7kTestSupport.h. Each
 * call returns a newly made object, so a test may alter one without touching another. The
 * calibration text and the setup do not depend on a FixturePing.
 */
#pragma once
// Packets of one ping of every kind, a sonar setup and a backscatter calibration, for the
// bundle and export node tests.

#include "S7kTestSupport.h"

#include "model/SideScan.h"
#include "model/SonarSetup.h"

#include <cstring>
#include <memory>

// Ping header fields every fixture packet of one ping shares.
struct FixturePing {
    int32_t ping = 10;
    uint8_t flags = 0;  // bit 6 multi-frequency, bits 4-5 band
    float frequency = 400000.0f;
    double time = 1700000100.5;
};

inline PingHeader FixtureHeader(const FixturePing& f, int beams, int samples, int format = 3)
{
    PingHeader p = TestPing(beams, samples, format);
    p.ping_number = f.ping;
    p.flags = f.flags;
    p.tx_frequency = f.frequency;
    p.ping_time = f.time;
    return p;
}

inline std::shared_ptr<BathyPoints> FixtureBathy(const FixturePing& f, int beams = 8)
{
    auto b = std::make_shared<BathyPoints>(TestBathy({}));
    // Needs at least two beams, because the angle step divides by beams - 1. With 8 beams the
    // samples run from 2000 to 2070 and the angles from -0.6 to 0.6 rad.
    for (int i = 0; i < beams; ++i) b->AddPoint(TestPoint(uint32_t(2000 + 10 * i), -0.6f + 1.2f * i / float(beams - 1)));
    b->header.ping_number = f.ping;
    b->header.flags = f.flags;
    b->header.tx_frequency = f.frequency;
    b->header.ping_time = f.time;
    return b;
}

inline std::shared_ptr<SonarScan> FixtureScan(const FixturePing& f, int beams = 8, int samples = 64, int format = 3)
{
    auto s = std::make_shared<SonarScan>(TestScan(beams, samples, 0, format));
    // Uses the same beams, samples and format as TestScan above, so the new header still fits the
    // sample buffer and the angles.
    s->header.ping = FixtureHeader(f, beams, samples, format);
    return s;
}

inline std::shared_ptr<SideScan> FixtureSideScan(const FixturePing& f, int samples = 200)
{
    auto s = std::make_shared<SideScan>();
    s->header.ping = FixtureHeader(f, 1, samples);
    // Four bytes per sample: 200 samples give 800 bytes, whose values wrap after 255.
    s->samples.resize(size_t(samples) * 4);
    for (int i = 0; i < samples * 4; ++i) s->samples[size_t(i)] = uint8_t(i);
    return s;
}

inline std::shared_ptr<SnippetScan> FixtureSnippets(const FixturePing& f, int beams = 4, int length = 6)
{
    auto s = std::make_shared<SnippetScan>();
    s->header.ping = FixtureHeader(f, beams, length);
    s->header.ping.sample_rate = 78125.0f;
    s->header.ping.sound_velocity = 1500.0f;
    // Two bytes per sample, all 7, so each 16-bit value reads 0x0707 = 1799.
    s->samples.resize(size_t(beams) * length * 2, 7);
    for (int b = 0; b < beams; ++b) {
        s->beam_angles.push_back(float((20.0 + 5.0 * b) / 57.29578));
        s->window_start.push_back(uint16_t(100 + b));
        s->bottom_sample.push_back(uint16_t(103 + b));
    }
    return s;
}

inline std::shared_ptr<SnippetScanBS> FixtureBackscatter(const FixturePing& f, int beams = 4, int length = 6)
{
    return std::make_shared<SnippetScanBS>(FixtureSnippets(f, beams, length),
                                           std::vector<float>(size_t(beams) * length, 10.0f));
}

// A calibration with one 400 kHz entry (sgt 0..9) and SGA tables at 200 and 400 kHz.
inline std::string FixtureCalibrationXml()
{
    // Each B64(...) is a placeholder, so pass this text through CalibrationFile before loading it.
    return "<?xml version=\"1.0\"?><calib>"
           "<SGA><Setting FREQ=\"200000\"><sga>B64(1,2)</sga><tet>B64(10,40)</tet></Setting>"
           "<Setting FREQ=\"400000\"><sga>B64(5,6)</sga><tet>B64(10,40)</tet></Setting></SGA>"
           "<SGT><Setting BW=\"80000\" FREQ=\"400000\" MF=\"1\" PL=\"0.0001\"><Fs>39062.5</Fs>"
           "<sgt>B64(0,1,2,3,4,5,6,7,8,9)</sgt></Setting></SGT></calib>";
}

inline std::shared_ptr<SonarSetup> FixtureSetup(const std::string& partNumber = "62810-1-ABCDEF#77")
{
    auto s = std::make_shared<SonarSetup>();
    SonarSetupData& d = s->GetSetupData();
    std::memset(d.sonar_id, 0, sizeof d.sonar_id);
    // Copies at most one byte less than the field holds; after the memset this keeps a terminating
    // zero even when a long part number is cut.
    std::memcpy(d.sonar_id, partNumber.data(), std::min(partNumber.size(), sizeof d.sonar_id - 1));
    d.end_angle = 150.0f;
    d.start_angle = 30.0f;
    d.frequency = 400;
    d.toggle_matchfilter = true;
    s->SetStopRange(50.0);
    return s;
}
