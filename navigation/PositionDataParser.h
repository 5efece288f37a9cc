#pragma once
// Graph node through which INS and GNSS data enters: data-port bytes become node packets
// (position records, type 14; status records, 15 to 18), status-stream bytes become INS status
// and set-up change signals, GGA sentences are relayed by signal, and INS notifications and
// configuration states enter the graph as sonar status packets (type 13). Packets arriving from
// an input pass through unchanged.

#include "model/ProcessPacketNodeBase.h"
#include "navigation/NavigationMetaTypes.h"
#include "navigation/PositionDataParserUtil.h"
#include "navigation/PositionStatusParserUtil.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

class PositionDataParser : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    PositionDataParser(std::unique_ptr<PositionDataParserUtil> dataParser,
                       std::unique_ptr<PositionStatusParserUtil> statusParser);
    ~PositionDataParser() override;

    // Data-port bytes.
    void AddData(const QByteArray& datagram);
    // Status-stream bytes (display port, stored settings frames).
    void AddStatusData(const QByteArray& bytes);
    // Copies of the status parser's current status and set-up; safe from any thread.
    std::shared_ptr<INSStatus> GetINSStatus() const;
    std::shared_ptr<INSSetup> GetINSSetup() const;
    // Every set-up hint announced so far; safe from any thread. A receiver that connects late
    // catches up with GetINSSetup() under these hints.
    std::uint64_t GetAnnouncedSetupHints() const { return m_announcedSetupHints.load(); }

    void Notify(std::uint8_t code);
    void SendConfigStatus(std::uint8_t status);
    void SendConfigWarning(std::uint8_t flags);

signals:
    void INSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t hint);
    void INSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint);
    void NmeaGGAReceived(std::shared_ptr<NmeaGGA> gga);

private:
    void _SendStatus(const char* operation, int index, std::uint64_t hint, std::uint8_t value);

    std::unique_ptr<PositionDataParserUtil> m_dataParser;
    std::unique_ptr<PositionStatusParserUtil> m_statusParser;
    std::atomic<std::uint64_t> m_announcedSetupHints{0};
};
