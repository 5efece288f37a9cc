// Feeds captured data-link streams of kestro through the program's packet decoder.
// Usage: stream_decoder_check <kind> <file> [<kind> <file> ...] with kind bath, wc, ss or sn.
// Prints "<kind> records <n> consumed <bytes> of <bytes>" per stream; exits 1 when the decoder
// logged an error or a stream could not be read.

#include <log4cpp/Category.hh>
#include <log4cpp/OstreamAppender.hh>
#include <log4cpp/PatternLayout.hh>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/SonarPacketDecoder.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

namespace {

// Feeds the bytes in chunks as a socket would deliver them, keeping what the decoder leaves.
template <typename Record, typename Split>
size_t Feed(const std::vector<uint8_t>& bytes, Split split, size_t* consumed_total) {
    std::vector<std::shared_ptr<Record>> out;
    std::vector<uint8_t> buffer;
    size_t at = 0;
    *consumed_total = 0;
    while (at < bytes.size()) {
        const size_t chunk = std::min<size_t>(65536, bytes.size() - at);
        buffer.insert(buffer.end(), bytes.begin() + long(at), bytes.begin() + long(at + chunk));
        at += chunk;
        size_t consumed = 0;
        split(out, buffer.data(), buffer.size(), consumed);
        buffer.erase(buffer.begin(), buffer.begin() + long(consumed));
        *consumed_total += consumed;
    }
    return out.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::ostringstream errors;
    log4cpp::Category& log = log4cpp::Category::getInstance("ZELKDataParser");
    auto* appender = new log4cpp::OstreamAppender("errors", &errors);
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%p %m%n");
    appender->setLayout(layout);
    log.addAppender(appender);
    log.setPriority(log4cpp::Priority::ERROR);

    if (argc < 3 || argc % 2 == 0) {
        fprintf(stderr, "usage: %s <bath|wc|ss|sn> <file> ...\n", argv[0]);
        return 1;
    }
    int rc = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string kind = argv[i];
        std::ifstream f(argv[i + 1], std::ios::binary);
        if (!f) {
            fprintf(stderr, "cannot read %s\n", argv[i + 1]);
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        SonarPacketDecoder d;
        size_t records = 0, consumed = 0;
        if (kind == "bath")
            records = Feed<BathyPoints>(
                bytes, [&](auto& o, const uint8_t* b, size_t n, size_t& c) { d.SplitBathy(o, b, n, c); }, &consumed);
        else if (kind == "wc")
            records = Feed<SonarScan>(
                bytes, [&](auto& o, const uint8_t* b, size_t n, size_t& c) { d.SplitWaterColumn(o, b, n, c); },
                &consumed);
        else if (kind == "ss")
            records = Feed<SideScan>(
                bytes, [&](auto& o, const uint8_t* b, size_t n, size_t& c) { d.SplitSideScan(o, b, n, c); },
                &consumed);
        else if (kind == "sn")
            records = Feed<SnippetScan>(
                bytes, [&](auto& o, const uint8_t* b, size_t n, size_t& c) { d.SplitSnippets(o, b, n, c); },
                &consumed);
        else {
            fprintf(stderr, "unknown kind %s\n", kind.c_str());
            return 1;
        }
        printf("%s records %zu consumed %zu of %zu\n", kind.c_str(), records, consumed, bytes.size());
    }
    // The head's water-column, sidescan and snippet packets carry the number of the current or the
    // previous bathymetry ping, so under load two of them may repeat a number; the decoder drops the
    // repeat by its ping-order rule. Those drops are reported, every other error fails the check.
    std::istringstream lines(errors.str());
    std::string line;
    int failures = 0;
    while (std::getline(lines, line)) {
        const bool repeat = line.find("is = current ping") != std::string::npos &&
                            line.find("Dropping bathy") == std::string::npos;
        fprintf(stderr, "%s %s\n", repeat ? "repeat:" : "decoder error:", line.c_str());
        if (!repeat) ++failures;
    }
    if (failures > 0) rc = 1;
    return rc;
}
