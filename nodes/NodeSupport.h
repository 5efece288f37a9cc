#pragma once
// Checks shared by the node handlers: a packet must carry its record, sample counts must fit
// the buffers that are actually there, and a handler's work runs behind an exception guard.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace log4cpp {
class Category;
}

namespace node_support {

// The record of a packet; throws std::invalid_argument when the packet or its record is missing.
template <typename PacketPtr>
auto& RecordOf(const PacketPtr& packet) {
    if (!packet || !packet->GetData()) throw std::invalid_argument("packet without a record");
    return *packet->GetData();
}

// beams × samples of a header, after checking that both are not negative and that
// count × bytesPerSample bytes are present (64-bit arithmetic). Throws std::length_error.
size_t CheckedSampleCount(int64_t beams, int64_t samples, size_t bytesPerSample, size_t bytesPresent,
                          const char* what);

// Runs work; a std::exception (or anything else) thrown by it is logged at ERROR on the
// category as "<where>: Exception :: <text>" and false is returned. The chain goes on.
bool RunGuarded(log4cpp::Category& log, const char* where, const std::function<void()>& work);

// A sample filter (ApplyInteger / ApplyFloat) run in place over a whole sidescan picture after its
// size is checked against the image; a 16-bit picture of no pixels is passed over. Throw as above.
template <typename Filter, typename PicturePtr>
void ApplyToSideScan16u(Filter& filter, const PicturePtr& packet) {
    if (!packet || !packet->image) throw std::invalid_argument("sidescan picture without an image");
    if (packet->width == 0 || packet->height == 0) return;
    const size_t n =
        CheckedSampleCount(packet->width, packet->height, 2, packet->image->size() * 2, "sidescan picture");
    filter.ApplyInteger(reinterpret_cast<uint8_t*>(packet->image->data()), n, 2);
}

template <typename Filter, typename PicturePtr>
void ApplyToSideScan32f(Filter& filter, const PicturePtr& packet) {
    if (!packet || !packet->image) throw std::invalid_argument("sidescan picture without an image");
    const size_t n = CheckedSampleCount(packet->width, packet->height, sizeof(float),
                                        packet->image->size() * sizeof(float), "sidescan picture");
    filter.ApplyFloat(packet->image->data(), n);
}

}  // namespace node_support
