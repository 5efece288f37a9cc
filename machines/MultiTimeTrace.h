#pragma once
// The time trace of a head pair in one channel space: the primary's channels first, then each
// secondary's. A channel of that space selects a head and its local channel; the followed head's
// traces leave renumbered into the pair's space through the pair's TimeTraceReady.

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <vector>

class SonarDataMachine;
struct TimeTraceData;

namespace zelk_gui_facade {

class MultiMachine;

class MultiTimeTrace : public QObject {
public:
    MultiTimeTrace(const std::vector<std::weak_ptr<SonarDataMachine>>& heads, MultiMachine* owner);
    ~MultiTimeTrace() override;

    void SetSelectedChannel(int channel);

private:
    void _Follow(const std::weak_ptr<SonarDataMachine>& head);
    void _OnTimeTraceReady(std::shared_ptr<TimeTraceData> trace);

    std::vector<std::weak_ptr<SonarDataMachine>> m_heads;
    QMetaObject::Connection m_connection;
    MultiMachine* m_owner;
    std::vector<int> m_channelCounts;
    int m_followedHead = 0;
    int m_channelOffset = 0;
};

}  // namespace zelk_gui_facade
