// Mutated packet streams and noise through the data parser's four stream slots, with the
// decoder built under AddressSanitizer and UBSan. The stream buffers must stay bounded.
#include "Engine/SonarDataParser.h"
#include "FuzzStream.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <random>

namespace {

// Counts what leaves the parser.
class Sink : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>&) override { ++count; }
    size_t count = 0;
};

void Deliver(SonarDataParser& parser, int kind, const QByteArray& chunk) {
    switch (kind) {
    case SonarDataParser::Bathymetry: parser.OnSonarBathyData(chunk); break;
    case SonarDataParser::SideScanStream: parser.OnSideScanData(chunk); break;
    case SonarDataParser::Snippets: parser.OnSonarSnippetData(chunk); break;
    default: parser.OnSonarWaterData(chunk); break;
    }
}

// Feeds one stream to every slot in the given chunks; checks the buffer bound after each chunk.
void FeedParser(SonarDataParser& parser, const std::vector<uint8_t>& stream, const std::vector<size_t>& chunks) {
    size_t largest = 0;
    for (size_t c : chunks) largest = std::max(largest, c);
    // An incomplete packet of the largest size, the bytes before it that a failed packet
    // (again at most the largest size) left, the chunk in which it started and the chunk that
    // ends it, and the three bytes that may begin a preamble.
    const size_t bound = 2 * size_t(sonar_protocol::kMaxPacketSize) + 2 * largest + 3;
    for (int kind = 0; kind < 4; ++kind) {
        size_t pos = 0, i = 0;
        while (pos < stream.size()) {
            const size_t n = std::min(stream.size() - pos, chunks[i++ % chunks.size()]);
            Deliver(parser, kind, QByteArray(reinterpret_cast<const char*>(stream.data() + pos), int(n)));
            pos += n;
            ASSERT_LE(size_t(parser.BufferedBytes(kind)), bound) << "kind " << kind;
        }
    }
}

}  // namespace

TEST(ParserFuzz, MutatedStreamsKeepTheBuffersBounded) {
    static int argc = 1;
    static char name[] = "parser_fuzz";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    log4cpp::Category::getInstance("ZELKDataParser").setPriority(log4cpp::Priority::FATAL);
    log4cpp::Category::getInstance("PerformanceReporter").setPriority(log4cpp::Priority::FATAL);
    std::mt19937 rng(4401);
    Sink sink;
    SonarDataParser parser(3, 0);
    parser.AddOutput(&sink);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::vector<uint8_t> s = fuzz_stream::ValidStream(rng);
        fuzz_stream::Mutate(s, rng);
        std::vector<size_t> chunks;
        for (int i = 0; i < 4; ++i) chunks.push_back(1 + rng() % 700);
        FeedParser(parser, s, chunks);
        if (iteration % 500 == 0) parser.ResetDecoder();
    }
    EXPECT_GT(sink.count, 0u);

    // Megabytes of noise, and noise holding preambles with plausible headers of maximum size
    // that never complete: the buffers stay within one packet and two chunks.
    std::vector<uint8_t> noise(4 << 20);
    for (auto& b : noise) b = uint8_t(rng());
    for (size_t at = 1000; at + 24 < noise.size(); at += 300000) {
        SonarPacketHeader h;
        h.type = uint32_t(rng() % 6);
        h.size = sonar_protocol::kMaxPacketSize;
        h.version = 3;
        sonar_protocol::WriteHeader(noise.data() + at, h);
    }
    FeedParser(parser, noise, {65536, 1, 4096});
}
