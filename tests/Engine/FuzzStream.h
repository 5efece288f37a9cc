/*
 * Replays one byte stream through each splitter of a single decoder, growing a buffer chunk by
 * chunk and erasing what the splitter reports as consumed. Decoded records are discarded; the
 * process aborts when the consumed count breaks its bounds.
 */
#pragma once
// Feeds arbitrary bytes through all four stream splitters in arbitrary chunks, the way the
// parser does (append, split, drop the consumed prefix).

#include "Engine/SonarPacketDecoder.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <cstdlib>
#include <vector>

namespace fuzz_stream {

template <typename Record, typename Split>
inline void Feed(const std::vector<uint8_t>& stream, const std::vector<size_t>& chunks, Split split) {
    std::vector<uint8_t> buffer;
    size_t pos = 0, i = 0;
    while (pos < stream.size()) {
        // The chunk sizes repeat in a cycle and the last is cut to fit: 10 bytes with sizes 4 and
        // 3 arrive as 4, 3, 3. No sizes means one piece.
        const size_t n = std::min(stream.size() - pos, chunks.empty() ? stream.size() : chunks[i++ % chunks.size()]);
        buffer.insert(buffer.end(), stream.begin() + long(pos), stream.begin() + long(pos + n));
        pos += n;
        std::vector<std::shared_ptr<Record>> out;
        size_t consumed = 0;
        split(out, buffer, consumed);
        // Checked before the erase, which would otherwise run past the end of the buffer.
        if (consumed > buffer.size()) std::abort();
        buffer.erase(buffer.begin(), buffer.begin() + long(consumed));
        if (buffer.size() > stream.size()) std::abort();
    }
}

inline void FeedAll(const std::vector<uint8_t>& stream, const std::vector<size_t>& chunks) {
    // Shared by the four passes, while each pass starts with an empty buffer.
    SonarPacketDecoder d;
    Feed<BathyPoints>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitBathy(out, buf.data(), buf.size(), c); });
    Feed<SonarScan>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitWaterColumn(out, buf.data(), buf.size(), c); });
    Feed<SideScan>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitSideScan(out, buf.data(), buf.size(), c); });
    Feed<SnippetScan>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitSnippets(out, buf.data(), buf.size(), c); });
}

}  // namespace fuzz_stream
