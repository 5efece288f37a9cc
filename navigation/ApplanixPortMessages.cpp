/*
 * Turns variable-length POS MV messages into frames and back. A constructor either starts from
 * defaults or copies fields out of a received frame after checking its lengths; Serialize then
 * lays the fields out again around the stored header and footer. The checksum is derived from
 * Serialize, so a subclass must have its content in place before UpdateChecksum runs. Setters that
 * change content leave the checksum alone, so UpdateChecksum or SetTransactionNumber has to follow
 * the last edit before a frame is sent.
 */
#include "navigation/ApplanixPortMessages.h"

#include "navigation/records/RecordBytes.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace ApplanixDataDefinitions {

namespace {

std::invalid_argument TooShort(std::uint16_t id, std::size_t needed, std::size_t length) {
    return std::invalid_argument("Message " + std::to_string(id) + " needs " + std::to_string(needed) +
                                 " bytes, the frame holds " + std::to_string(length));
}

// The frame length a received frame may use: its byte count + 8, bounded by the bytes given.
std::size_t UsableLength(std::uint16_t id, const std::uint8_t* frame, std::size_t length) {
    // The byte count at offset 6 can be read only once a whole header is there; a null frame is
    // reported as holding 0 bytes.
    if (frame == nullptr || length < sizeof(MessageHeader)) throw TooShort(id, sizeof(MessageHeader), frame ? length : 0);
    // The byte count leaves out the first 8 bytes of the frame: 12 announces a frame of 20. A
    // count of 0 gives 8, less than a header, so callers still check their own minimum.
    const std::size_t announced = std::size_t(::RecordBytes::Read<std::uint16_t>(frame, 6)) + 8;
    if (announced > length) throw TooShort(id, announced, length);
    return announced;
}

}  // namespace

IApplanixMessage::IApplanixMessage() : m_header(std::make_unique<MessageHeader>()), m_footer(std::make_unique<MessageFooter>()) {}

// The unique_ptr members rule out an implicit copy, so each message gets a header and footer of
// its own.
IApplanixMessage::IApplanixMessage(const IApplanixMessage& other)
    : m_header(std::make_unique<MessageHeader>(*other.m_header)), m_footer(std::make_unique<MessageFooter>(*other.m_footer)) {}

IApplanixMessage& IApplanixMessage::operator=(const IApplanixMessage& other) {
    if (this != &other) {
        *m_header = *other.m_header;
        *m_footer = *other.m_footer;
    }
    return *this;
}

IApplanixMessage::~IApplanixMessage() = default;

std::uint16_t IApplanixMessage::GetMessageId() const { return m_header->messageId; }

void IApplanixMessage::SetTransactionNumber(std::uint16_t number) {
    m_header->transactionNumber = number;
    UpdateChecksum();
}

void IApplanixMessage::SetMessageId(std::uint16_t id) {
    // GetSize is virtual, so the byte count comes from the concrete message's current content.
    m_header = std::make_unique<MessageHeader>(id, static_cast<std::uint16_t>(GetSize() - 8));
    UpdateChecksum();
}

void IApplanixMessage::UpdateChecksum() {
    // Serialize copies the stored footer into the bytes, so an old checksum left here would be
    // summed into the new one.
    m_footer->checksum = 0;
    const std::vector<std::uint8_t> bytes = Serialize();
    // Two's complement of the 16-bit sum: a sum of 0x1234 gives 0xEDCC, which brings the total to
    // 0 modulo 0x10000. A sum of 0 gives 0x10000, which the cast cuts to 0.
    m_footer->checksum = static_cast<std::uint16_t>(0x10000u - ApplanixFrame::Sum16(bytes.data(), bytes.size()));
}

// Takes the checksum as received and does not verify it; the caller must have checked that
// footerOffset plus the footer lies within the frame.
void IApplanixMessage::ReadHeaderAndFooter(const std::uint8_t* frame, std::size_t footerOffset) {
    std::memcpy(m_header.get(), frame, sizeof(MessageHeader));
    std::memcpy(m_footer.get(), frame + footerOffset, sizeof(MessageFooter));
}

// The footer goes at the very end of the vector, so bytes must already have its final size.
void IApplanixMessage::WriteHeaderAndFooter(std::vector<std::uint8_t>& bytes) const {
    std::memcpy(bytes.data(), m_header.get(), sizeof(MessageHeader));
    std::memcpy(bytes.data() + bytes.size() - sizeof(MessageFooter), m_footer.get(), sizeof(MessageFooter));
}

// ---- port control ----

PortControlMessage::PortControlMessage(std::uint16_t id, std::size_t blockSize, const std::vector<std::uint16_t>& groups,
                                       const std::uint8_t* block)
    : m_blockSize(blockSize), m_groups(groups.begin(), groups.end()), m_block(new std::uint8_t[blockSize]) {
    std::memcpy(m_block.get(), block, blockSize);
    *m_header = MessageHeader(id, static_cast<std::uint16_t>(GetSize() - 8));
    // Possible here but not in the base constructor, where Serialize is still pure virtual; groups
    // and block are already filled in.
    UpdateChecksum();
}

PortControlMessage::PortControlMessage(std::uint16_t id, std::size_t blockSize, const std::uint8_t* frame,
                                       std::size_t length)
    : m_blockSize(blockSize), m_block(new std::uint8_t[blockSize]()) {
    // Every count is checked against the frame's own length before it is read.
    const std::size_t usable = UsableLength(id, frame, length);
    // The group count occupies bytes 10 and 11.
    if (usable < 12) throw TooShort(id, 12, usable);
    const std::size_t n = ::RecordBytes::Read<std::uint16_t>(frame, 10);
    const std::size_t needed = PortControlFrameSize(n, blockSize);
    // One check covers both the id loop and the block copy below. With n = 3 and a 2-byte block,
    // the ids fill bytes 12 to 17 and the block starts at 18.
    if (needed > usable) throw TooShort(id, needed, usable);
    for (std::size_t i = 0; i < n; ++i) m_groups.insert(::RecordBytes::Read<std::uint16_t>(frame, 12 + 2 * i));
    std::memcpy(m_block.get(), frame + 12 + 2 * n, blockSize);
    // The footer is located with the received count, before duplicates collapse, and the header
    // must be loaded before the correction below changes it.
    ReadHeaderAndFooter(frame, needed - sizeof(MessageFooter));
    // Repeated ids collapse; the header and checksum then follow the shorter frame, so that a
    // stream of serialised messages stays readable by byte count.
    if (GetSize() != needed) {
        m_header->byteCount = static_cast<std::uint16_t>(GetSize() - 8);
        UpdateChecksum();
    }
}

PortControlMessage::PortControlMessage(const PortControlMessage& other)
    : IApplanixMessage(other), m_blockSize(other.m_blockSize), m_groups(other.m_groups),
      m_block(new std::uint8_t[other.m_blockSize]) {
    std::memcpy(m_block.get(), other.m_block.get(), m_blockSize);
}

PortControlMessage& PortControlMessage::operator=(const PortControlMessage& other) {
    // On self-assignment the reset below would replace the block with uninitialised bytes before
    // they were copied.
    if (this != &other) {
        IApplanixMessage::operator=(other);
        m_blockSize = other.m_blockSize;
        m_groups = other.m_groups;
        m_block.reset(new std::uint8_t[m_blockSize]);
        std::memcpy(m_block.get(), other.m_block.get(), m_blockSize);
    }
    return *this;
}

std::size_t PortControlMessage::GetSize() const { return PortControlFrameSize(m_groups.size(), m_blockSize); }

std::vector<std::uint8_t> PortControlMessage::Serialize() const {
    // Starts zeroed, so any byte not written below goes out as 0.
    std::vector<std::uint8_t> bytes(GetSize(), 0);
    WriteHeaderAndFooter(bytes);
    ::RecordBytes::Write(bytes.data(), 10, static_cast<std::uint16_t>(m_groups.size()));
    std::size_t at = 12;
    for (std::uint16_t g : m_groups) {
        ::RecordBytes::Write(bytes.data(), at, g);
        at += 2;
    }
    std::memcpy(bytes.data() + at, m_block.get(), m_blockSize);
    return bytes;
}

void PortControlMessage::AddGroups(const std::vector<std::uint16_t>& groups) {
    // The set drops ids already held and keeps the rest ascending, whatever order the caller
    // gives.
    m_groups.insert(groups.begin(), groups.end());
    m_header->byteCount = static_cast<std::uint16_t>(GetSize() - 8);
}

std::vector<std::uint8_t> PortControlMessage::GetTrailingBlock() const {
    return std::vector<std::uint8_t>(m_block.get(), m_block.get() + m_blockSize);
}

// Compares content only: transaction number and checksum play no part. Block sizes are compared
// first so that memcmp never reads past the shorter block.
bool PortControlMessage::Differs(const PortControlMessage& other) const {
    return m_blockSize != other.m_blockSize || std::memcmp(m_block.get(), other.m_block.get(), m_blockSize) != 0 ||
           m_groups != other.m_groups;
}

// Overwrites the first two bytes of the block, which must be at least that long; the checksum is
// not refreshed.
void PortControlMessage::SetFirstWord(std::uint16_t value) { ::RecordBytes::Write(m_block.get(), 0, value); }

namespace {
const std::uint8_t kZeroWord[2] = {0, 0};
// Low byte first, this is the word 1, the output rate until SetOutputRate changes it.
const std::uint8_t kLoggingDefaultBlock[2] = {1, 0};
const RealTimeDataPortBlock kRealTimeDefaultBlock{};
}  // namespace

DisplayPortControlMessage::DisplayPortControlMessage() : PortControlMessage(kId, 2, {1, 2, 3, 10, 110}, kZeroWord) {}
DisplayPortControlMessage::DisplayPortControlMessage(const std::uint8_t* frame, std::size_t length)
    : PortControlMessage(kId, 2, frame, length) {}

RealTimeDataPortControlMessage::RealTimeDataPortControlMessage()
    : PortControlMessage(kId, sizeof(RealTimeDataPortBlock), {}, RecordData(kRealTimeDefaultBlock)) {}
RealTimeDataPortControlMessage::RealTimeDataPortControlMessage(const std::uint8_t* frame, std::size_t length)
    : PortControlMessage(kId, sizeof(RealTimeDataPortBlock), frame, length) {}

LoggingDataPortControlMessage::LoggingDataPortControlMessage() : PortControlMessage(kId, 2, {}, kLoggingDefaultBlock) {}
LoggingDataPortControlMessage::LoggingDataPortControlMessage(const std::uint8_t* frame, std::size_t length)
    : PortControlMessage(kId, 2, frame, length) {}

// ---- auxiliary GNSS ----

AuxGnssSetup::AuxGnssSetup() {
    *m_header = MessageHeader(kId, static_cast<std::uint16_t>(GetSize() - 8));
    // A default set-up carries the float, so it is 20 bytes long with a byte count of 12.
    UpdateChecksum();
}

AuxGnssSetup::AuxGnssSetup(const std::uint8_t* frame, std::size_t length) {
    const std::size_t usable = UsableLength(kId, frame, length);
    // Cannot wrap below zero, as UsableLength returns at least 8.
    const std::size_t byteCount = usable - 8;
    m_hasValue = byteCount > 8;
    // Byte count 8 means 16 bytes without the float, 12 means 20 bytes with it. A count of 10
    // claims the float but gives only 18 bytes, and is refused.
    const std::size_t needed = m_hasValue ? 20 : 16;
    if (usable < needed) throw TooShort(kId, needed, usable);
    m_type = frame[10];
    m_second = frame[11];
    if (m_hasValue) m_value = ::RecordBytes::Read<float>(frame, 12);
    ReadHeaderAndFooter(frame, needed - sizeof(MessageFooter));
}

// Memberwise copying is enough here: the base class clones header and footer, and the other fields
// are plain values.
AuxGnssSetup::AuxGnssSetup(const AuxGnssSetup& other) = default;
AuxGnssSetup& AuxGnssSetup::operator=(const AuxGnssSetup& other) = default;

std::vector<std::uint8_t> AuxGnssSetup::Serialize() const {
    std::vector<std::uint8_t> bytes(GetSize(), 0);
    WriteHeaderAndFooter(bytes);
    bytes[10] = m_type;
    bytes[11] = m_second;
    if (m_hasValue) ::RecordBytes::Write(bytes.data(), 12, m_value);
    return bytes;
}

bool AuxGnssSetup::operator!=(const AuxGnssSetup& other) const {
    // Unlike the port controls, this comparison includes the header, so equal settings with
    // different transaction numbers count as different; the checksum is left out.
    if (std::memcmp(m_header.get(), other.m_header.get(), sizeof(MessageHeader)) != 0) return true;
    if (m_type != other.m_type || m_second != other.m_second || m_hasValue != other.m_hasValue) return true;
    // A NaN never equals itself, so it counts as a difference.
    return m_hasValue && !(m_value == other.m_value);
}

}  // namespace ApplanixDataDefinitions
