#pragma once
// Watches the POS MV's display-port messages 20 (time types), 50 (navigation mode) and 52
// (real-time port groups), each expected at least every 2 s, and derives the configuration
// warning byte from them. The clock is injectable.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class ApplanixConfigMonitor {
public:
    // ConfigWarning bits.
    enum ConfigWarning : std::uint8_t {
        DisplayPortBindFailed = 0x01,
        TimeTagsNotGpsOrUtc = 0x02,
        GeneralParametersMissing = 0x04,
        Group1NotOnRealTimePort = 0x08,
        Group3NotOnRealTimePort = 0x10,
        RealTimePortControlMissing = 0x20,
        NotInNavigateMode = 0x40,
        NavigationModeMissing = 0x80,
    };
    // Time in 100-nanosecond units.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kDeadline = 20000000;  // 2 s
    // Bytes kept while no complete message arrives; older bytes are dropped.
    static constexpr std::size_t kMaxBuffer = 64 * 1024;

    // The system clock by default; the deadlines start now.
    explicit ApplanixConfigMonitor(Clock clock = {});

    // Appends a display-port batch. True when the warning byte changed; `warning` then holds it.
    bool Process(const char* data, std::size_t size, std::uint8_t& warning);
    bool Process(const std::string& batch, std::uint8_t& warning) { return Process(batch.data(), batch.size(), warning); }

    // A frame of the watched kind at the start of `frame`: a display-port copy (transaction
    // number 0xFFFD or above), complete in `available`, with its end mark and a zero sum.
    static bool IsValidMessage(const std::uint8_t* frame, std::size_t available);
    // Each returns whether the frame is of its kind and adds its bits to `warning`.
    static bool CheckTimeTypes(const std::uint8_t* frame, std::size_t length, std::uint8_t& warning);
    static bool CheckNavigationMode(const std::uint8_t* frame, std::size_t length, std::uint8_t& warning);
    static bool CheckRealTimeGroups(const std::uint8_t* frame, std::size_t length, std::uint8_t& warning);

    std::size_t GetBufferSize() const { return m_buffer.size(); }

private:
    Clock m_clock;
    std::uint8_t m_lastWarning = 0;
    std::string m_buffer;
    std::int64_t m_deadline20;
    std::int64_t m_deadline50;
    std::int64_t m_deadline52;
};
