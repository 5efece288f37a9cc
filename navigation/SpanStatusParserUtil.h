#pragma once
// The SPAN receiver reports no status through the parser node: every operation is empty.

#include "navigation/PositionStatusParserUtil.h"

class SpanStatusParserUtil : public PositionStatusParserUtil {
public:
    void Reset() override {}
    std::int64_t FindFrameStart() override { return -1; }
    void DiscardToFrameStart() override {}
    bool HasCompleteFrame() override { return false; }
    bool CheckFrame() override { return false; }
    std::size_t DropFrame() override { return 0; }
    StatusInfo ParseFrame() override { return StatusInfo{}; }
};
