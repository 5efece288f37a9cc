/*
 * Checks the two steps that turn received bytes into requests: ExtractNetworkFrame takes whole
 * frames off a queue and reports what it drops or waits for, and ParseRequest sorts a frame into a
 * kind and reads its fields. The input comes from ClientRequest7500 and is then cut, padded or
 * overwritten, so no socket or event loop is involved.
 */
#include "Export/server/S7kRequestFrames.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace s7k_requests;

namespace {

void PutFrameU32(QByteArray& b, int offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

// A 7500 request as a client sends it: network header, record frame, type header, data, checksum.
QByteArray ClientRequest7500(uint32_t remoteId, const std::vector<uint32_t>& data, uint32_t ticket = 77) {
    QByteArray f(36 + 64 + 24 + int(4 * data.size()) + 4, '\0');
    PutFrameU32(f, 12, uint32_t(f.size()));
    PutFrameU32(f, 40, 0x0000FFFF);
    PutFrameU32(f, 68, 7500);
    PutFrameU32(f, 100, remoteId);
    PutFrameU32(f, 104, ticket);
    // Bytes 108 to 123 get the values 1 to 16, so a type header copied from a wrong offset shows
    // up: its byte 0 must be the ticket 77 and its byte 4 must be 1.
    for (int i = 0; i < 16; ++i) f[108 + i] = char(i + 1);
    for (size_t i = 0; i < data.size(); ++i) PutFrameU32(f, 124 + int(4 * i), data[i]);
    return f;
}

bool HasLine(const QStringList& m, const QString& text) { return m.contains(text); }

}  // namespace

TEST(S7kRequestFrames, TwoTypeSubscriptionLayout) {
    const QByteArray f = ClientRequest7500(1051, {2, 7006, 7027});
    EXPECT_EQ(f.size(), 140);
    // The pattern must lie in the array as FF FF 00 00, which host order gives on a little-endian
    // machine.
    EXPECT_EQ(uint8_t(f[40]), 0xFF);
    EXPECT_EQ(uint8_t(f[41]), 0xFF);
    EXPECT_EQ(f[42], 0);
    const Request r = ParseRequest(f);
    EXPECT_EQ(r.kind, Request::Kind::Valid);
    EXPECT_EQ(r.types, (std::vector<uint32_t>{7006, 7027}));
    ASSERT_EQ(r.type_header.size(), 20);
    EXPECT_EQ(r.type_header[0], char(77));
    EXPECT_EQ(r.type_header[4], char(1));
}

TEST(S7kRequestFrames, ExtractionTable) {
    const QByteArray good = ClientRequest7500(1052, {});
    QByteArray big = good;
    PutFrameU32(big, 12, 65537);
    QByteArray max = QByteArray(65536, '\0');
    max.replace(0, good.size(), good);
    PutFrameU32(max, 12, 65536);
    QByteArray tiny = good;
    PutFrameU32(tiny, 12, 8);
    // A packet size of 65535 stores the pattern at offset 12 as well.
    QByteArray early = ClientRequest7500(1052, {});
    // Taken for the sync, these bytes would put the frame's start at 12 - 40 = -28. The pattern
    // that counts is the one at offset 40.
    PutFrameU32(early, 12, 0x0000FFFF);

    // In the garbage case the pattern is found at 52, so 52 - 40 = 12 bytes go. Sizes 65536 and
    // 65537 lie on either side of the upper limit.
    struct Case {
        const char* what;
        QByteArray input;
        std::vector<int> frames;  // sizes of the frames taken, in order
        int left;                 // bytes left in the queue
        QString line;             // one message expected
    } cases[] = {
        {"150 bytes without sync", QByteArray(150, 'x'), {}, 100, "Removing 50 from receiving queue"},
        {"garbage of 12 bytes", QByteArray(12, 'g') + good, {good.size()}, 0,
         "Garbage data before Network Frame, discarding 12 bytes"},
        {"two requests in one read", good + good, {good.size(), good.size()}, 0, ""},
        {"65536 accepted", max, {65536}, 0, ""},
        {"65537 dropped, search goes on", big + good, {good.size()}, 0,
         "What?, this package is way to big, 65537 bytes. The package can't be bigger  then 64 kb. Discarding it."},
        {"size below 44 dropped", tiny + good, {good.size()}, 0,
         "Packet size 8 is below the 44 bytes of a frame header. Discarding it."},
        {"incomplete waits", good.left(100), {}, 100,
         "The packet size is 128 bytes but there are only 100 bytes in the receiving queue. Some of the packet still "
         "not arrived"},
        {"pattern in the size field is not taken for the sync", early.left(60), {}, 60,
         "The packet size is 65535 bytes but there are only 60 bytes in the receiving queue. Some of the packet still "
         "not arrived"},
    };
    for (const Case& c : cases) {
        // Extraction consumes the queue, so it works on a copy of the input.
        QByteArray queue = c.input, frame;
        QStringList messages;
        std::vector<int> sizes;
        while (ExtractNetworkFrame(queue, frame, messages)) sizes.push_back(frame.size());
        EXPECT_EQ(sizes, c.frames) << c.what;
        EXPECT_EQ(queue.size(), c.left) << c.what;
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(HasLine(messages, c.line)) << c.what << ": " << messages.join("|").toStdString();
        }
    }
    // A frame in two reads is taken after the second.
    QByteArray queue = good.left(70), frame;
    QStringList messages;
    // A false result must leave the 70 bytes in the queue, since the rest is appended to them.
    EXPECT_FALSE(ExtractNetworkFrame(queue, frame, messages));
    queue += good.mid(70);
    EXPECT_TRUE(ExtractNetworkFrame(queue, frame, messages));
    EXPECT_EQ(frame, good);
}

TEST(S7kRequestFrames, ParseTable) {
    QByteArray other = ClientRequest7500(1051, {1, 7000});
    PutFrameU32(other, 68, 7000);
    // The list starts at 128, so 3 types would need 140 bytes; without its closing bytes the frame
    // ends at 132.
    QByteArray manyTypes = ClientRequest7500(1051, {3, 7006});  // claims 3 types, holds 1
    // The record type needs 72 bytes and the request header 124; a frame short of either is
    // NoReply. Cut at exactly 124 the header is whole and the result is Truncated. That cut also
    // removes the four closing bytes, which lie where the count or type would be.
    struct Case {
        const char* what;
        QByteArray frame;
        Request::Kind kind;
    } cases[] = {
        {"short of the record type", ClientRequest7500(1052, {}).left(70), Request::Kind::NoReply},
        {"short of the request header", ClientRequest7500(1052, {}).left(120), Request::Kind::NoReply},
        {"record 7000", other, Request::Kind::NotRequest},
        {"end all", ClientRequest7500(1052, {}), Request::Kind::Valid},
        {"subscription of none", ClientRequest7500(1051, {0}), Request::Kind::Valid},
        {"subscription without its count", ClientRequest7500(1051, {}).left(124), Request::Kind::Truncated},
        {"more types than the frame holds", manyTypes.left(manyTypes.size() - 4), Request::Kind::Truncated},
        {"single record", ClientRequest7500(1050, {7001}), Request::Kind::Valid},
        {"single record without its type", ClientRequest7500(1050, {}).left(124), Request::Kind::Truncated},
        {"unknown kind", ClientRequest7500(1234, {}), Request::Kind::Valid},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRequest(c.frame).kind, c.kind) << c.what;
    EXPECT_EQ(ParseRequest(ClientRequest7500(1050, {7001})).single_type, 7001u);
    // An unknown kind still parses as Valid and keeps its number, so refusing it is left to the
    // caller.
    EXPECT_EQ(ParseRequest(ClientRequest7500(1234, {})).remote_id, 1234u);
}
