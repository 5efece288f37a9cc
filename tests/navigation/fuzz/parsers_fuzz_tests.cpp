// The stream parsers under AddressSanitizer and UBSan: mutated POS MV, NovAtel and NMEA streams
// in random chunks. Nothing may read outside the buffer, throw, or let the buffer grow beyond
// one frame and one chunk.
#include "navigation/ApplanixConfigMonitor.h"
#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/INSSetup.h"
#include "navigation/NmeaGGA.h"
#include "navigation/PosMvGroups.h"
#include "navigation/SpanDataParserUtil.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <random>

namespace {

std::string Mutate(std::string s, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    const int edits = std::uniform_int_distribution<int>(1, 40)(rng);
    for (int i = 0; i < edits && !s.empty(); ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng);
        switch (rng() % 5) {
        case 0: s[at] = char(byte(rng)); break;
        case 1: s.erase(at, rng() % 16); break;
        case 2: s.insert(at, "$GRP"); break;
        case 3: s.insert(at, std::string{char(0xAA), char(0x44), char(0x12 + rng() % 2), char(byte(rng))}); break;
        default: s.insert(at, std::string(rng() % 8, char(byte(rng)))); break;
        }
    }
    return s;
}

template <typename Parser>
void FeedMutated(const std::string& clean, size_t maxFrame, unsigned seed) {
    std::mt19937 rng(seed);
    Parser parser;
    for (int round = 0; round < 2000; ++round) {
        const std::string s = Mutate(clean, rng);
        for (size_t at = 0; at < s.size();) {
            const size_t chunk = 1 + rng() % 600;
            parser.AddData(s.data() + at, int(std::min(chunk, s.size() - at)));
            ASSERT_NO_THROW(parser.ExtractPackets());
            ASSERT_LE(parser.GetBufferSize(), maxFrame + chunk);
            at += chunk;
        }
    }
}

TEST(ParsersFuzz, PosMvStream) {
    using namespace posmv;
    const std::string clean = Versions("SW10.21-") + Gnss(2000, 18) + Vessel(1, 2) + Sensor(1, 2) + Heave(1, 2) +
                              Accuracy(1, 2) + General(72, 1) + Nmea("$GPGGA,1,2,N,3,E*00\r\n") + Gnss(2000, 18, 12);
    FeedMutated<ApplanixDataParserUtil>(clean, 65535 + 8, 1);
}

// Display-port stream: settings messages and status groups, mutated and cut into chunks. The
// status parser, the set-up it fills and the configuration watch must stay within their bytes.
TEST(ParsersFuzz, PosMvDisplayPortStream) {
    using namespace posmv;
    using namespace ApplanixDataDefinitions;
    INSSetup full;
    const std::string port = Bytes(DisplayPortControlMessage().Serialize()) +
                             Bytes(RealTimeDataPortControlMessage().Serialize()) +
                             Bytes(LoggingDataPortControlMessage().Serialize()) + Bytes(AuxGnssSetup().Serialize());
    const std::vector<std::uint8_t> settings = full.Serialize();
    const std::string clean = Versions("POS MV SW10.21-,S/N12,IMU69,") + std::string(settings.begin(), settings.end()) +
                              port + Bytes(ToBytes(SonarSpecificData{})) + Gnss(2000, 18) + General(72, 1) +
                              Vessel(1, 2) + Accuracy(1, 2) + Seal(Group(29, 80)) + Seal(Group(20000, 296)) +
                              Seal(Group(11, 104));
    std::mt19937 rng(4);
    ApplanixStatusParserUtil parser;
    ApplanixStatusParserUtil splitter(false);
    std::int64_t now = 0;
    ApplanixConfigMonitor monitor([&] { return now; });
    for (int round = 0; round < 1500; ++round) {
        std::string s = Mutate(clean, rng);
        for (int k = 0; k < 3; ++k) {  // display-port copies with the monitor's transaction numbers
            const size_t at = s.find("$MSG", rng() % s.size());
            if (at != std::string::npos && at + 10 <= s.size()) s[at + 8] = s[at + 9] = char(0xFF);
        }
        for (size_t at = 0; at < s.size();) {
            const size_t chunk = 1 + rng() % 600;
            const int n = int(std::min(chunk, s.size() - at));
            parser.AddData(s.data() + at, n);
            ASSERT_NO_THROW(parser.ExtractStatusInfos());
            ASSERT_LE(parser.GetBufferSize(), 65535 + 8 + chunk);
            std::uint8_t warning = 0;
            now += 1000000;
            ASSERT_NO_THROW(monitor.Process(s.data() + at, size_t(n), warning));
            ASSERT_LE(monitor.GetBufferSize(), ApplanixConfigMonitor::kMaxBuffer);
            at += chunk;
        }
        splitter.AddData(s.data(), int(s.size()));
        ASSERT_NO_THROW(splitter.SplitFrames());
        const std::shared_ptr<INSSetup> copy = parser.CopyINSSetup();
        ASSERT_NO_THROW(copy->Serialize());
    }
}

// The variable-length messages and the set-up's frame readers from arbitrary bytes: either a
// clean refusal (std::invalid_argument) or an object that serialises.
TEST(ParsersFuzz, PosMvMessageClasses) {
    using namespace ApplanixDataDefinitions;
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> f(rng() % 300, 0);
        for (auto& b : f) b = std::uint8_t(rng() % 4 == 0 ? rng() : rng() % 8);
        if (f.size() >= 8) {
            const std::uint16_t count = std::uint16_t(rng() % (f.size() + 8));
            std::memcpy(f.data() + 6, &count, 2);
        }
        const auto tryParse = [&](auto make) {
            try {
                make();
            } catch (const std::invalid_argument&) {
            }
        };
        tryParse([&] { (void)DisplayPortControlMessage(f.data(), f.size()).Serialize(); });
        tryParse([&] { (void)RealTimeDataPortControlMessage(f.data(), f.size()).Serialize(); });
        tryParse([&] { (void)LoggingDataPortControlMessage(f.data(), f.size()).Serialize(); });
        tryParse([&] { (void)AuxGnssSetup(f.data(), f.size()).Serialize(); });
        INSSetup s;
        tryParse([&] { s.SetCOMPortSetup(f.data(), f.size()); });
        tryParse([&] { s.SetNmeaOutputSetup(f.data(), f.size()); });
        tryParse([&] { s.SetSonarSpecificData(f.data(), f.size()); });
        tryParse([&] { s.SetBinaryOutputSetup(f.size() > 17 ? f[17] : 0, f.data(), f.size()); });
        tryParse([&] { s.SetDisplayPortControl(f.data(), f.size()); });
        (void)s.Serialize();
        (void)ApplanixConfigMonitor::IsValidMessage(f.data(), f.size());
    }
}

TEST(ParsersFuzz, SpanStream) {
    std::string clean;
    for (int id : {508, 507, 42}) {
        std::string m = {char(0xAA), char(0x44), char(0x13), char(88), char(id & 0xff), char(id >> 8), 0, 0, 0, 0, 0, 0};
        m += std::string(88, '\x11');
        const auto crc = SpanDataParserUtil::Crc32(reinterpret_cast<const std::uint8_t*>(m.data()), m.size());
        m.append(reinterpret_cast<const char*>(&crc), 4);
        clean += m;
    }
    FeedMutated<SpanDataParserUtil>(clean, 255 + 65535 + 4, 2);
}

TEST(ParsersFuzz, NmeaText) {
    std::mt19937 rng(3);
    const std::string clean = "$GPGGA,120304.50,5930.0000,N,01015.0000,E,4,12,0.8,10.0,M,40.0,M,1.0,0000*00\r\n";
    NmeaStreamSplitter splitter;
    splitter.callback = [](const NmeaGGA& g) {
        ParseGgaLatitude(g);
        ParseGgaLongitude(g);
        NormalizeGga(g);
    };
    for (int round = 0; round < 2000; ++round) {
        const std::string s = Mutate(clean, rng);
        const NmeaGGA gga(s);
        ParseGgaLatitude(gga);
        ParseGgaLongitude(gga);
        NormalizeGga(gga);
        AppendNmeaChecksum(s);
        splitter.buffer += s;
        splitter.Feed();
        ASSERT_LE(splitter.buffer.size(), NmeaStreamSplitter::kMaxSentenceLength + s.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Dropped frames are logged at every step; the logging itself is not under test.
    for (const char* c : {"ApplanixDataParserUtil", "PositionDataParserUtil", "SpanDataParserUtil", "NmeaGGA",
                          "ApplanixStatusParserUtil", "PositionStatusParserUtil", "INSSetup", "ApplanixConfigMonitor"})
        log4cpp::Category::getInstance(c).setPriority(log4cpp::Priority::FATAL);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
