/*
 * Maps one channel number across the heads of a pair to a head and its local channel, and
 * renumbers that head's traces on the way back. The channel counts are learned from the traces
 * themselves, through one connection per live head, while a separate connection forwards the
 * followed head's traces. SetSelectedChannel stores the offset that _OnTimeTraceReady later adds,
 * so the two must agree on the order of the heads.
 */
#include "machines/MultiTimeTrace.h"

#include "machines/MultiMachine.h"
#include "machines/SonarDataMachine.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <numeric>

namespace zelk_gui_facade {

MultiTimeTrace::MultiTimeTrace(const std::vector<std::weak_ptr<SonarDataMachine>>& heads, MultiMachine* owner)
    : m_heads(heads), m_owner(owner) {
    for (const auto& weak : m_heads) {
        const auto head = weak.lock();
        if (!head)
            continue;
        const size_t entry = m_channelCounts.size();
        m_channelCounts.push_back(0);
        connect(head.get(), &DataMachine::TimeTraceReady, this, [this, entry](std::shared_ptr<TimeTraceData> trace) {
            if (trace && entry < m_channelCounts.size())
                m_channelCounts[entry] = trace->beamCount;
        });
    }
    // Followed after the counting connections are made: Qt calls slots in connection order, so a
    // head's own beam count is stored before _OnTimeTraceReady overwrites it in the shared trace.
    if (!m_heads.empty())
        _Follow(m_heads.front());
    for (const auto& weak : m_heads)
        if (const auto head = weak.lock())
            head->EnableTimeTrace(false);
}

MultiTimeTrace::~MultiTimeTrace() { disconnect(m_connection); }

void MultiTimeTrace::_Follow(const std::weak_ptr<SonarDataMachine>& weak) {
    const auto head = weak.lock();
    if (!head)
        return;
    if (size_t(m_followedHead) < m_heads.size())
        if (const auto followed = m_heads[size_t(m_followedHead)].lock())
            followed->SetSelectedChannel(-1);
    disconnect(m_connection);
    m_connection = connect(head.get(), &DataMachine::TimeTraceReady, this, &MultiTimeTrace::_OnTimeTraceReady);
}

void MultiTimeTrace::SetSelectedChannel(int channel) {
    int position = 0;
    int local = 0;
    int before = 0;  // no head's range holds the channel: the first head's channel 0
    int sum = 0;
    // With counts 256 and 256, channel 300 misses 0..255 and gives position 1, local 44 and before
    // 256. A head that has sent no trace yet counts 0 and so matches no channel.
    for (size_t i = 0; i < m_channelCounts.size(); ++i) {
        // A channel at the end of a head's range is the next head's first.
        if (channel >= sum && channel < sum + m_channelCounts[i]) {
            position = int(i);
            local = channel - sum;
            before = sum;
            break;
        }
        sum += m_channelCounts[i];
    }
    if (size_t(position) < m_heads.size())
        if (const auto head = m_heads[size_t(position)].lock())
            head->SetSelectedChannel(local);
    // _Follow deselects the head that m_followedHead still names, so the new position is stored
    // after this call.
    if (position != m_followedHead && size_t(position) < m_heads.size())
        _Follow(m_heads[size_t(position)]);
    m_followedHead = position;
    m_channelOffset = before;
}

void MultiTimeTrace::_OnTimeTraceReady(std::shared_ptr<TimeTraceData> trace) {
    if (!trace)
        return;
    const int total = std::accumulate(m_channelCounts.begin(), m_channelCounts.end(), 0);
    // With offset 256, local channel 44 of 256 leaves as channel 300 of 512.
    if (total > trace->beamCount) {
        trace->beamCount = total;
        trace->channel += m_channelOffset;
    }
    if (m_owner)
        emit m_owner->TimeTraceReady(trace);
}

}  // namespace zelk_gui_facade
