#pragma once
// Values the NTRIP client hands to its owner: source-table entries, the status snapshot and the
// hint bits that name what changed. Also the source-table parsing and the response check, which
// depend on nothing but their input.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct NtripSource {
    QString mountpoint;
    QString description;
    uint16_t inputType = 0;  // 0: no usable format
};

struct NtripSourceList {
    std::vector<NtripSource> sources;

    // The entry at index when its description matches, else the first entry with that
    // description, else an empty source.
    NtripSource Find(int index, const QString& description) const;
    QStringList Descriptions() const;
    bool IsEmpty() const { return sources.empty(); }
};

struct NtripStatus {
    std::string statusMessage;
    bool initialized = false;
    uint8_t connectionState = 0;  // 0 disconnected, 1 connecting, 2 connected
    bool active = false;
    std::string errorText;
    int64_t bytesReceived = 0;
    bool rtkServerRunning = false;
    std::string reservedText;  // carried for other users, never set by the client
    uint16_t rtkServerPort = 0;
    int32_t rtkClientCount = 0;
    std::string rtkServerError;
    std::string rtkClientError;
    bool noDataFor5s = false;
    bool noDataFor10s = false;
    bool reservedFlag = false;  // carried for other users, never set by the client
};

namespace NtripStatusHint {
enum Hint : uint32_t {
    None = 0,
    Message = 1,
    Initialized = 2,
    ConnectionState = 4,
    Error = 16,
    BytesReceived = 32,
    RtkServerStarted = 64,
    RtkClients = 128,
    RtkServerError = 256,
    RtkClientError = 512,
    DataAge = 1024,
};
}  // namespace NtripStatusHint

// Format name and base-receiver input type of a source-table format; an empty name (type 0)
// marks a format that cannot be used.
struct NtripFormat {
    QString name;
    uint16_t inputType = 0;
};
NtripFormat ClassifyNtripFormat(const QString& format, const QString& formatDetails);

// The usable STR entries of a source-table reply. lineCount receives the number of non-empty
// table lines (the reply's header and "ENDSOURCETABLE" not counted).
NtripSourceList ParseNtripSourceTable(const QByteArray& reply, int* lineCount = nullptr);

// The error text for the first bytes of a caster reply; empty when the reply is acceptable.
// dataStream: the reply to a mount-point request (a source table there is an error).
// accepted is set when the first line holds "200 OK" (the reply clears an earlier error).
QString NtripResponseError(const QByteArray& firstBytes, bool dataStream, bool* accepted = nullptr);

Q_DECLARE_METATYPE(NtripSource)
Q_DECLARE_METATYPE(NtripSourceList)
Q_DECLARE_METATYPE(std::shared_ptr<NtripStatus>)
Q_DECLARE_METATYPE(NtripStatusHint::Hint)
