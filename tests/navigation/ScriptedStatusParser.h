#pragma once
// A status parser driven by text frames "<kind hint>" (hint in hex); "<bad>" fails the frame
// check. Every parsed frame bumps a counter written into several status fields at once, so a
// torn copy shows as fields that disagree.

#include "navigation/PositionStatusParserUtil.h"

#include <cinttypes>
#include <cstdio>

class ScriptedStatusParser : public PositionStatusParserUtil {
public:
    void Reset() override {}
    std::int64_t FindFrameStart() override {
        const auto p = m_buffer.find('<');
        return p == std::string::npos ? -1 : std::int64_t(p);
    }
    void DiscardToFrameStart() override {
        const auto p = FindFrameStart();
        m_buffer.erase(0, p < 0 ? m_buffer.size() : std::size_t(p));
    }
    bool HasCompleteFrame() override { return !m_buffer.empty() && m_buffer[0] == '<' && m_buffer.find('>') != std::string::npos; }
    bool CheckFrame() override {
        int kind;
        unsigned long long hint;
        return std::sscanf(m_buffer.c_str(), "<%d %llx>", &kind, &hint) == 2;
    }
    std::size_t DropFrame() override {
        const std::size_t n = m_buffer.find('>') + 1;
        m_buffer.erase(0, n);
        return n;
    }
    StatusInfo ParseFrame() override {
        int kind = 0;
        unsigned long long hint = 0;
        std::sscanf(m_buffer.c_str(), "<%d %llx>", &kind, &hint);
        ++m_count;
        m_status->latitude = m_count;
        m_status->longitude = m_count;
        m_status->primaryChannels.assign(m_count % 7, ApplanixDataDefinitions::ChannelStatus{});
        m_status->loggingStatusText = std::string(m_count % 50, 'x');
        StatusInfo info;
        info.kind = kind;
        info.hint = hint;
        return info;
    }

    const INSStatus* Held() const { return m_status.get(); }
    const INSSetup* HeldSetup() const { return m_setup.get(); }

private:
    int m_count = 0;
};
