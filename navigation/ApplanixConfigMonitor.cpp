/*
 * Collects display-port bytes in m_buffer, looks for frames at each "$MSG" mark and turns the
 * valid ones into one warning byte. Process hands a valid frame to three check functions, which
 * recognise their message by its number and set bits in a byte built up during that call.
 * Afterwards each message's deadline is either moved on or, once past, adds its missing bit. The
 * caller hears of the byte only when it differs from the one last reported.
 */
#include "navigation/ApplanixConfigMonitor.h"

#include "navigation/ApplanixFrame.h"
#include "navigation/records/RecordBytes.h"

#include <log4cpp/Category.hh>

#include <chrono>

namespace {

log4cpp::Category& s_applanixConfigMonitorLog = log4cpp::Category::getInstance("ApplanixConfigMonitor");

constexpr std::uint16_t kFirstDisplayTransaction = 0xFFFD;

std::int64_t SystemTicks() {
    using namespace std::chrono;
    // The ratio makes one tick 100 ns, the unit in which kDeadline is given.
    return duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}

std::uint16_t Word(const std::uint8_t* frame, std::size_t offset) {
    return ::RecordBytes::Read<std::uint16_t>(frame, offset);
}

// The word at offset 6 counts the bytes after the first 8, so a value of 44 means a frame of 52
// bytes.
std::size_t FrameLength(const std::uint8_t* frame) { return std::size_t(Word(frame, 6)) + 8; }

}  // namespace

// An empty std::function would throw when called, so the system clock takes its place.
ApplanixConfigMonitor::ApplanixConfigMonitor(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SystemTicks)) {
    const std::int64_t now = m_clock();
    m_deadline20 = m_deadline50 = m_deadline52 = now + kDeadline;
}

bool ApplanixConfigMonitor::IsValidMessage(const std::uint8_t* frame, std::size_t available) {
    // Twelve bytes ensure that the words at offsets 6 and 8 can be read before the length is
    // known.
    if (frame == nullptr || available < 12) return false;
    if (Word(frame, 8) < kFirstDisplayTransaction) return false;
    const std::size_t length = FrameLength(frame);
    // The end mark and the sum are read up to the announced length, so that length must first be
    // shown to lie within the available bytes.
    if (length > available || length < 12) return false;
    if (frame[length - 2] != '$' || frame[length - 1] != '#') return false;
    return ApplanixFrame::Sum16(frame, length) == 0;
}

bool ApplanixConfigMonitor::CheckTimeTypes(const std::uint8_t* frame, std::size_t length, std::uint8_t& warning) {
    if (Word(frame, 4) != 20 || length < 11) return false;
    const unsigned time1 = frame[10] & 0x0F;
    const unsigned time2 = frame[10] >> 4;
    const auto gpsOrUtc = [](unsigned t) { return t == 1 || t == 2; };
    // One usable nibble is enough: 0x31 gives time1 = 1 and time2 = 3 and sets nothing, while 0x33
    // sets the bit.
    if (!gpsOrUtc(time1) && !gpsOrUtc(time2)) warning |= TimeTagsNotGpsOrUtc;
    return true;
}

bool ApplanixConfigMonitor::CheckNavigationMode(const std::uint8_t* frame, std::size_t length, std::uint8_t& warning) {
    if (Word(frame, 4) != 50 || length < 11) return false;
    if (frame[10] != 2) warning |= NotInNavigateMode;
    return true;
}

bool ApplanixConfigMonitor::CheckRealTimeGroups(const std::uint8_t* frame, std::size_t length, std::uint8_t& warning) {
    if (Word(frame, 4) != 52 || length < 12) return false;
    // With 13 groups the frame needs 12 + 26 + 4 = 42 bytes. Holding the count as size_t keeps the
    // sum from wrapping at 16 bits.
    const std::size_t count = Word(frame, 10);
    // The ids must lie before the frame's checksum.
    if (12 + 2 * count + 4 > length) {
        s_applanixConfigMonitorLog.error("Message 52 announces %zu groups, its frame of %zu bytes cannot hold them; ignored", count, length);
        // False counts as not seen, so such a frame does not extend the deadline.
        return false;
    }
    bool group1 = false;
    bool group3 = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t id = Word(frame, 12 + 2 * i);
        group1 = group1 || id == 1;
        group3 = group3 || id == 3;
    }
    if (!group1) warning |= Group1NotOnRealTimePort;
    if (!group3) warning |= Group3NotOnRealTimePort;
    return true;
}

bool ApplanixConfigMonitor::Process(const char* data, std::size_t size, std::uint8_t& warning) {
    if (data != nullptr && size > 0) m_buffer.append(data, size);
    std::size_t at = m_buffer.find("$MSG");
    if (at == std::string::npos) {
        // Only the tail can still begin a message.
        if (m_buffer.size() > kMaxBuffer) m_buffer.erase(0, m_buffer.size() - kMaxBuffer);
        return false;
    }

    const std::int64_t now = m_clock();
    std::uint8_t computed = 0;
    bool seen20 = false;
    bool seen50 = false;
    bool seen52 = false;
    while (at != std::string::npos) {
        m_buffer.erase(0, at);
        const auto* frame = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
        if (IsValidMessage(frame, m_buffer.size())) {
            const std::size_t length = FrameLength(frame);
            // The first frame of a kind that its check accepts decides; later ones of that kind
            // are skipped in this call.
            if (!seen20) seen20 = CheckTimeTypes(frame, length, computed);
            if (!seen50) seen50 = CheckNavigationMode(frame, length, computed);
            if (!seen52) seen52 = CheckRealTimeGroups(frame, length, computed);
        }
        // Starting at index 1 passes over the mark at the front, which would otherwise be found
        // for ever.
        at = m_buffer.find("$MSG", 1);
    }
    // The last message stays and is evaluated again with the next batch; a buffer that never
    // completes it keeps only its tail.
    if (m_buffer.size() > kMaxBuffer) m_buffer.erase(0, m_buffer.size() - kMaxBuffer);

    bool changed = false;
    const auto watch = [&](bool seen, std::int64_t& deadline, std::uint8_t missingBit) {
        if (seen) {
            // Seen at tick 100000000, the message is next due by 120000000, and its missing bit
            // can first appear at 120000001.
            deadline = now + kDeadline;
            changed = true;
        } else if (now > deadline) {
            computed |= missingBit;
            changed = true;
        }
    };
    watch(seen20, m_deadline20, GeneralParametersMissing);
    watch(seen50, m_deadline50, NavigationModeMissing);
    watch(seen52, m_deadline52, RealTimePortControlMissing);

    // m_lastWarning starts at 0, so a first evaluation without any bits reports nothing. `warning`
    // is left untouched whenever the result is false.
    if (!changed || computed == m_lastWarning) return false;
    m_lastWarning = computed;
    warning = computed;
    return true;
}
