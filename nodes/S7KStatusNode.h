#pragma once
// Records per 7k data stream whether the gained float samples exceed the 16-bit range and keeps
// that state in the 7k settings of the state manager. Every packet passes unchanged.

#include "model/ProcessPacketNodeBase.h"

#include <QPointer>

#include <vector>

namespace log4cpp {
class Category;
}

class StateManager;

class S7KStatusNode : public ProcessPacketNodeNoChange {
public:
    S7KStatusNode();

    // Not owned; the read-modify-write of the 7k settings runs on the manager's thread.
    void SetStateManager(StateManager* manager) { m_stateManager = manager; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;
    void _ProcessSnippet32f(const SNIPPET32F_PACKET& packet) override;

private:
    bool _IsSaturated(const std::vector<float>& samples) const;
    // The same for a deferred record: 16-bit records are rendered to integers on the way (kept in
    // the record for the conversion back); others are judged from their rows' largest source
    // samples where every stage keeps the order of values (finite factors above 0), else from
    // their floats.
    bool _IsSaturated(SonarScan32f& record);
    void _Check(bool& flag, bool saturated);
    void _UpdateS7kState();

    float m_threshold = 65535.0f;
    QPointer<StateManager> m_stateManager;
    bool m_missingWarned = false;
    bool m_bathySaturated = false;
    bool m_wcSaturated = false;
    bool m_ssSaturated = false;
    bool m_snippetSaturated = false;
    std::vector<uint16_t> m_rowMaxima;
    // The integer buffer of another size, kept for when pings of that size come back.
    std::vector<uint8_t> m_spareIntegers;
};
