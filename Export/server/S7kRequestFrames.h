#pragma once
// Reassembly of the 7k network frames a client sends and decoding of its remote-control
// requests (record 7500). Every step consumes input, and no field is read past the frame's end.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace s7k_requests {

constexpr int kSyncOffset = 40;           // 36-byte network frame header + 4 bytes of record frame
constexpr uint32_t kMaxFrameSize = 65536;  // 64 KB passes
constexpr int kMinFrameSize = 44;          // through the sync pattern
constexpr int kKeptWithoutSync = 100;

// Takes the next whole frame off the front of the queue into frame. Lines for the message window
// (and the log) are appended to messages. False when no whole frame is there yet.
bool ExtractNetworkFrame(QByteArray& queue, QByteArray& frame, QStringList& messages);

struct Request {
    enum class Kind {
        NoReply,     // too short for the record type or the request header: not answered
        NotRequest,  // a record other than 7500
        Truncated,   // header present, but the data of its kind does not fit: a 7502
        Valid,
    };
    Kind kind = Kind::NoReply;
    uint32_t record_type = 0;
    uint32_t remote_id = 0;
    QByteArray type_header;  // ticket (4) and tracking number (16), copied into the reply
    uint32_t single_type = 0;        // 1050
    std::vector<uint32_t> types;     // 1051
};

Request ParseRequest(const QByteArray& frame);

}  // namespace s7k_requests
