/*
 * Cuts the byte stream a client sends into whole network frames and reads the remote-control
 * request out of each. Bytes received go into the queue, ExtractNetworkFrame takes frames off its
 * front until it returns false, and ParseRequest turns one frame into a Request. Neither keeps
 * state between calls: what is left of a partial frame stays in the caller's queue.
 */
#include "Export/server/S7kRequestFrames.h"

#include <cstring>

namespace s7k_requests {

namespace {

const char kSync[4] = {char(0xFF), char(0xFF), 0, 0};

// Copies the bytes because a field may lie at an unaligned address. The value is read in the
// host's byte order, and the caller must have checked that offset + 4 is within the array.
uint32_t U32(const QByteArray& b, int offset) {
    uint32_t v;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

}  // namespace

bool ExtractNetworkFrame(QByteArray& queue, QByteArray& frame, QStringList& messages) {
    for (;;) {
        if (queue.isEmpty()) return false;
        // From offset 40 on: a pattern any earlier lies inside a network frame header.
        const int at = queue.indexOf(QByteArray::fromRawData(kSync, 4), kSyncOffset);
        // The pattern may have arrived in part, so the tail is kept: of 250 bytes, 150 go and 100
        // stay.
        if (at < 0) {
            messages << QString("No sync pattern found in receiving queue. Size of queue is %1.").arg(queue.size());
            if (queue.size() > kKeptWithoutSync) {
                const int drop = queue.size() - kKeptWithoutSync;
                messages << QString("Removing %1 from receiving queue").arg(drop);
                queue.remove(0, drop);
            }
            return false;
        }
        // A pattern at 55 means 15 stray bytes; without them it lies at 40 and the header starts
        // at 0.
        if (at > kSyncOffset) {
            messages << QString("Garbage data before Network Frame, discarding %1 bytes").arg(at - kSyncOffset);
            queue.remove(0, at - kSyncOffset);
            continue;
        }
        const uint32_t size = U32(queue, 12);
        if (size > kMaxFrameSize) {
            messages << QString("What?, this package is way to big, %1 bytes. The package can't be bigger  then 64 kb. "
                                "Discarding it.")
                            .arg(size);
            queue.remove(0, kMinFrameSize);
            continue;
        }
        // A size of 0 would otherwise yield empty frames forever without consuming input.
        if (size < uint32_t(kMinFrameSize)) {
            messages << QString("Packet size %1 is below the %2 bytes of a frame header. Discarding it.")
                            .arg(size)
                            .arg(kMinFrameSize);
            queue.remove(0, kMinFrameSize);
            continue;
        }
        if (size > uint32_t(queue.size())) {
            messages << QString("The packet size is %1 bytes but there are only %2 bytes in the receiving queue. Some "
                                "of the packet still not arrived")
                            .arg(size)
                            .arg(queue.size());
            return false;
        }
        frame = queue.left(int(size));
        queue.remove(0, int(size));
        return true;
    }
}

Request ParseRequest(const QByteArray& frame) {
    Request r;
    const int n = frame.size();
    if (n < 72) return r;
    r.record_type = U32(frame, 68);
    if (r.record_type != 7500) {
        r.kind = Request::Kind::NotRequest;
        return r;
    }
    if (n < 124) return r;
    r.remote_id = U32(frame, 100);
    r.type_header = frame.mid(104, 20);
    // Set ahead, so that the early returns below report Truncated.
    r.kind = Request::Kind::Truncated;
    if (r.remote_id == 1050) {
        if (n < 128) return r;
        r.single_type = U32(frame, 124);
    } else if (r.remote_id == 1051) {
        if (n < 128) return r;
        // In 64 bits 4 * count cannot wrap: a count of 0x40000000 would give 0 in 32 bits and pass
        // the check.
        const uint64_t count = U32(frame, 124);
        if (128 + 4 * count > uint64_t(n)) return r;
        for (uint64_t i = 0; i < count; ++i) r.types.push_back(U32(frame, int(128 + 4 * i)));
    }
    r.kind = Request::Kind::Valid;
    return r;
}

}  // namespace s7k_requests
