#pragma once
// POS MV control messages whose length follows their content: the display, real-time data and
// logging port controls (a set of group ids and a trailing block) and the auxiliary GNSS set-up
// (an optional float). Copies are deep.

#include "navigation/ApplanixMessages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace ApplanixDataDefinitions {

class IApplanixMessage {
public:
    virtual ~IApplanixMessage();
    virtual std::size_t GetSize() const = 0;
    virtual std::vector<std::uint8_t> Serialize() const = 0;
    virtual std::uint16_t GetMessageId() const;
    // Writes the number into the header and recomputes the checksum.
    virtual void SetTransactionNumber(std::uint16_t number);
    // A fresh header for the id (byte count GetSize - 8, transaction number 0), then the checksum.
    virtual void SetMessageId(std::uint16_t id);

    std::uint16_t GetTransactionNumber() const { return m_header->transactionNumber; }
    const MessageHeader& GetHeader() const { return *m_header; }
    std::uint16_t GetChecksum() const { return m_footer->checksum; }
    void UpdateChecksum();

protected:
    IApplanixMessage();
    IApplanixMessage(const IApplanixMessage& other);
    IApplanixMessage& operator=(const IApplanixMessage& other);
    // Header and footer of a received frame of at least 10 bytes; the footer at footerOffset.
    void ReadHeaderAndFooter(const std::uint8_t* frame, std::size_t footerOffset);
    void WriteHeaderAndFooter(std::vector<std::uint8_t>& bytes) const;

    std::unique_ptr<MessageHeader> m_header;
    std::unique_ptr<MessageFooter> m_footer;
};

// Common part of messages 51, 52 and 61: n, the ascending group ids, a trailing block.
class PortControlMessage : public IApplanixMessage {
public:
    std::size_t GetSize() const override;
    std::vector<std::uint8_t> Serialize() const override;

    // Adds the ids not yet held; the byte count follows the new size.
    void AddGroups(const std::vector<std::uint16_t>& groups);
    bool HasGroup(std::uint16_t group) const { return m_groups.count(group) != 0; }
    const std::set<std::uint16_t>& GetGroups() const { return m_groups; }
    // The trailing block's bytes.
    std::vector<std::uint8_t> GetTrailingBlock() const;

protected:
    PortControlMessage(std::uint16_t id, std::size_t blockSize, const std::vector<std::uint16_t>& groups,
                       const std::uint8_t* block);
    // From a received frame of `length` bytes; throws std::invalid_argument when the counts it
    // announces do not fit.
    PortControlMessage(std::uint16_t id, std::size_t blockSize, const std::uint8_t* frame, std::size_t length);
    PortControlMessage(const PortControlMessage& other);
    PortControlMessage& operator=(const PortControlMessage& other);
    bool Differs(const PortControlMessage& other) const;
    void SetFirstWord(std::uint16_t value);

private:
    std::size_t m_blockSize;
    std::set<std::uint16_t> m_groups;
    std::unique_ptr<std::uint8_t[]> m_block;
};

// Message 51; the trailing word is carried unchanged.
class DisplayPortControlMessage : public PortControlMessage {
public:
    static constexpr std::uint16_t kId = 51;
    DisplayPortControlMessage();
    DisplayPortControlMessage(const std::uint8_t* frame, std::size_t length);
    DisplayPortControlMessage(const DisplayPortControlMessage& other) = default;
    DisplayPortControlMessage& operator=(const DisplayPortControlMessage& other) = default;
    bool operator!=(const DisplayPortControlMessage& other) const { return Differs(other); }
    bool operator==(const DisplayPortControlMessage& other) const { return !Differs(other); }
};

// Message 52; trailing block output rate (Hz), one byte, IPv4 address.
class RealTimeDataPortControlMessage : public PortControlMessage {
public:
    static constexpr std::uint16_t kId = 52;
    RealTimeDataPortControlMessage();
    RealTimeDataPortControlMessage(const std::uint8_t* frame, std::size_t length);
    RealTimeDataPortControlMessage(const RealTimeDataPortControlMessage& other) = default;
    RealTimeDataPortControlMessage& operator=(const RealTimeDataPortControlMessage& other) = default;
    bool operator!=(const RealTimeDataPortControlMessage& other) const { return Differs(other); }
    bool operator==(const RealTimeDataPortControlMessage& other) const { return !Differs(other); }
    void SetOutputRate(std::uint16_t rate) { SetFirstWord(rate); }
};

// Message 61; trailing word output rate.
class LoggingDataPortControlMessage : public PortControlMessage {
public:
    static constexpr std::uint16_t kId = 61;
    LoggingDataPortControlMessage();
    LoggingDataPortControlMessage(const std::uint8_t* frame, std::size_t length);
    LoggingDataPortControlMessage(const LoggingDataPortControlMessage& other) = default;
    LoggingDataPortControlMessage& operator=(const LoggingDataPortControlMessage& other) = default;
    bool operator!=(const LoggingDataPortControlMessage& other) const { return Differs(other); }
    bool operator==(const LoggingDataPortControlMessage& other) const { return !Differs(other); }
    void SetOutputRate(std::uint16_t rate) { SetFirstWord(rate); }
};

// Message 39: receiver type, a second byte, and a float present when the byte count exceeds 8.
class AuxGnssSetup : public IApplanixMessage {
public:
    static constexpr std::uint16_t kId = kAuxGnssSetupId;
    AuxGnssSetup();
    // Throws std::invalid_argument when the frame is shorter than its layout.
    AuxGnssSetup(const std::uint8_t* frame, std::size_t length);
    AuxGnssSetup(const AuxGnssSetup& other);
    AuxGnssSetup& operator=(const AuxGnssSetup& other);

    std::size_t GetSize() const override { return m_hasValue ? 20 : 16; }
    std::vector<std::uint8_t> Serialize() const override;
    bool operator!=(const AuxGnssSetup& other) const;
    bool operator==(const AuxGnssSetup& other) const { return !(*this != other); }

    std::uint8_t GetType() const { return m_type; }
    void SetType(std::uint8_t type) { m_type = type; }
    std::uint8_t GetSecondByte() const { return m_second; }
    bool HasValue() const { return m_hasValue; }
    float GetValue() const { return m_value; }

private:
    std::uint8_t m_type = 0;
    std::uint8_t m_second = 0;
    bool m_hasValue = true;
    float m_value = 0.0f;
};

}  // namespace ApplanixDataDefinitions
