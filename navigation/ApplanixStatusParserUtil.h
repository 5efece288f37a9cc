#pragma once
// POS MV display-port status parser: "$GRP" status groups update the held INSStatus, "$MSG"
// settings messages (and group 99's versions) the held INSSetup; every frame is reported with
// a hint naming what changed. The same class splits a settings buffer into its frames.

#include "navigation/PositionStatusParserUtil.h"

#include <cstdint>
#include <vector>

class ApplanixStatusParserUtil : public PositionStatusParserUtil {
public:
    // Hint bits of the groups (kind StatusChanged).
    enum GroupHint : std::uint64_t {
        HintPosition = 0x20,         // group 1
        HintRmsErrors = 0x400,       // group 2
        HintPrimaryChannels = 0x80,  // group 3
        HintGeneralStatus = 0x24E,   // group 10
        HintSecondaryChannels = 0x100,  // group 11
        HintMarineStar = 0x800,      // group 29
        HintRtkCounters = 0x1000,    // group 20000
    };
    // Group 99's bits of the message hint (kind SetupChanged): serial number, OEM model, version.
    static constexpr std::uint64_t kVersionsHint = 0xF80000;

    explicit ApplanixStatusParserUtil(bool verifyChecksum = true);
    ~ApplanixStatusParserUtil() override;

    void Reset() override;
    std::int64_t FindFrameStart() override;
    void DiscardToFrameStart() override;
    bool HasCompleteFrame() override;
    bool CheckFrame() override;
    std::size_t DropFrame() override;
    StatusInfo ParseFrame() override;

    // The frames of the buffer, each with the bytes up to the next header.
    std::vector<std::vector<std::uint8_t>> SplitFrames();

    std::size_t GetBufferSize() const { return m_buffer.size(); }

private:
    std::int64_t _FindHeader(std::size_t from) const;
    StatusInfo _ParseGroup(const std::uint8_t* frame, std::size_t length);
    StatusInfo _ParseMessage(const std::uint8_t* frame, std::size_t length);
    // False when the frame is shorter than the firmware's layout.
    bool _ParseGeneralStatus(const std::uint8_t* frame, std::size_t length);
    void _ParseVersions(const std::uint8_t* frame);
    void _ParseRtkCounters(const std::uint8_t* frame);

    std::uint64_t m_groupHint = 0;
    std::uint64_t m_messageHint = 0;
    bool m_verifyChecksum;
};
