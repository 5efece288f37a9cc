#pragma once
// Status-stream counterpart of PositionDataParserUtil: frames of a status stream update the
// held INSStatus and INSSetup in place and are reported as StatusInfo items naming what changed.
// Updates run under the state lock; other threads take copies under the same lock.

#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RepeatedLog;

struct StatusInfo {
    enum Kind : std::int32_t { Nothing = -1, StatusChanged = 1, SetupChanged = 2 };
    std::int32_t kind = Nothing;
    std::int32_t reserved = 0;
    std::uint64_t hint = 0;  // which parts changed; the bits belong to the status parser
};
static_assert(sizeof(StatusInfo) == 16, "status info is 16 bytes");

class PositionStatusParserUtil {
public:
    PositionStatusParserUtil();
    PositionStatusParserUtil(const PositionStatusParserUtil&) = delete;
    PositionStatusParserUtil& operator=(const PositionStatusParserUtil&) = delete;
    virtual ~PositionStatusParserUtil();

    // The held objects themselves (for the parser's own thread).
    virtual std::shared_ptr<INSSetup> GetINSSetup() const;
    virtual std::shared_ptr<INSStatus> GetINSStatus() const;
    virtual void Reset() = 0;
    virtual std::int64_t FindFrameStart() = 0;
    virtual void DiscardToFrameStart() = 0;
    virtual bool HasCompleteFrame() = 0;
    virtual bool CheckFrame() = 0;
    virtual std::size_t DropFrame() = 0;
    virtual StatusInfo ParseFrame() = 0;

    // Appends received bytes; a negative length appends nothing.
    void AddData(const char* data, int length);
    // Parses every complete frame, holding the state lock.
    std::vector<StatusInfo> ExtractStatusInfos();

    // Fresh copies of the held objects, consistent with the updates (any thread).
    std::shared_ptr<INSStatus> CopyINSStatus() const;
    std::shared_ptr<INSSetup> CopyINSSetup() const;

protected:
    // Held by every update of the status or set-up outside ExtractStatusInfos.
    std::unique_lock<std::recursive_mutex> _LockState() const { return std::unique_lock<std::recursive_mutex>(m_stateMutex); }
    // The faults of this parser's peer: each kind logged once, then counted.
    RepeatedLog& _Faults() const { return *m_faults; }

    std::shared_ptr<INSStatus> m_status;
    std::shared_ptr<INSSetup> m_setup;
    std::string m_buffer;

private:
    mutable std::recursive_mutex m_stateMutex;
    std::unique_ptr<RepeatedLog> m_faults;
};
