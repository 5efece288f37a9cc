/*
 * Turns the bytes collected in m_buffer into StatusInfo items and leaves the frame format to the
 * virtual methods of a derived parser. AddData only appends; ExtractStatusInfos then seeks a frame
 * start and checks, parses and drops frame after frame until no complete one is left. Whatever the
 * frame methods leave in the buffer waits for the next AddData.
 */
#include "navigation/PositionStatusParserUtil.h"

#include "services/RepeatedLog.h"

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& s_positionStatusParserUtilLog = log4cpp::Category::getInstance("PositionStatusParserUtil");
}  // namespace

PositionStatusParserUtil::PositionStatusParserUtil()
    : m_status(std::make_shared<INSStatus>()), m_setup(std::make_shared<INSSetup>()),
      m_faults(std::make_unique<RepeatedLog>()) {}

PositionStatusParserUtil::~PositionStatusParserUtil() = default;

std::shared_ptr<INSSetup> PositionStatusParserUtil::GetINSSetup() const { return m_setup; }

std::shared_ptr<INSStatus> PositionStatusParserUtil::GetINSStatus() const { return m_status; }

// Takes no state lock, so a call must not overlap ExtractStatusInfos, which works on the same
// buffer.
void PositionStatusParserUtil::AddData(const char* data, int length) {
    if (length < 0) {
        s_positionStatusParserUtilLog.warn("Tried to append an array of negative length to the buffer!");
        return;
    }
    if (length == 0 || data == nullptr) return;
    m_buffer.append(data, static_cast<std::size_t>(length));
}

std::vector<StatusInfo> PositionStatusParserUtil::ExtractStatusInfos() {
    std::vector<StatusInfo> infos;
    auto lock = _LockState();
    try {
        Reset();
        DiscardToFrameStart();
        while (HasCompleteFrame()) {
            if (!CheckFrame()) {
                const std::size_t n = DropFrame();
                // Broken frames come at the peer's rate: what was dropped is told with its fault.
                if (_Faults().TakeLastLogged()) s_positionStatusParserUtilLog.warn("Removed %zu bytes from buffer.", n);
                if (n == 0) break;  // a frame that cannot be removed would never end the loop
                continue;
            }
            const StatusInfo info = ParseFrame();
            const std::size_t n = DropFrame();
            // Stored before the zero check, so a parsed frame is reported even when it could not
            // be removed.
            infos.push_back(info);
            if (n == 0) break;
        }
    } catch (const std::exception& e) {
        // Items gathered before the exception are still returned.
        s_positionStatusParserUtilLog.error("Exception while parsing status data, buffer cleared: %s", e.what());
        m_buffer.clear();
    }
    return infos;
}

std::shared_ptr<INSStatus> PositionStatusParserUtil::CopyINSStatus() const {
    auto lock = _LockState();
    // The getter is virtual and may give null; the caller then receives a default-constructed
    // object, never null.
    const std::shared_ptr<INSStatus> held = GetINSStatus();
    return held ? std::make_shared<INSStatus>(*held) : std::make_shared<INSStatus>();
}

std::shared_ptr<INSSetup> PositionStatusParserUtil::CopyINSSetup() const {
    auto lock = _LockState();
    const std::shared_ptr<INSSetup> held = GetINSSetup();
    return held ? std::make_shared<INSSetup>(*held) : std::make_shared<INSSetup>();
}
