#pragma once
// Graph leaf that turns every processed water-column ping into the trace of one selected beam
// along range, published as a shared TimeTraceData through TimeTraceReady. Forwards nothing.

#include "model/ProcessPacketNodeBase.h"

#include <QMetaType>
#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

struct TimeTraceData {
    QVector<int> samples;       // the selected beam, nearest range first; raw unsigned values
    int32_t bitsPerSample = 0;  // 8 x bytes per sample; 0 in the empty record
    double startRange = 0.0;    // metres, start of the first sample
    double stopRange = 0.0;     // metres, end of the last sample
    int32_t channel = -1;
    int32_t beamCount = 0;
    int32_t windowFirstBeam = -1;
    int32_t windowEndBeam = -1;
};
Q_DECLARE_METATYPE(std::shared_ptr<TimeTraceData>)

class TimeTraceMachine {
public:
    virtual void EnableTimeTrace(bool on) = 0;
    virtual void SetSelectedChannel(int channel) = 0;

protected:
    ~TimeTraceMachine() = default;
};

class TimeTraceProducer : public QObject, public ProcessPacketNodeBase, public TimeTraceMachine {
    Q_OBJECT
public:
    TimeTraceProducer();

    void EnableTimeTrace(bool on) override;
    void SetSelectedChannel(int channel) override { m_channel = channel; }
    int GetSelectedChannel() const { return m_channel.load(); }

    void ProcessScanEntry(const SCAN_PACKET& scan) override;

    // The trace of one scan for a channel; the empty record for a channel outside the beams or
    // a buffer shorter than the header claims.
    static std::shared_ptr<TimeTraceData> MakeTrace(const SonarScan& scan, int channel);

signals:
    void TimeTraceReady(std::shared_ptr<TimeTraceData> trace);

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;

private:
    std::atomic<int32_t> m_channel{-1};
    std::atomic<int32_t> m_lastBeamCount{0};
    std::mutex m_mutex;
};
