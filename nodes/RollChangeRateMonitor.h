#pragma once
// Roll change-rate monitor, nadir depth and the rotator's pan-angle sentence: three nodes that
// watch the trunk's packets and report outside the graph without changing any packet.

#include "model/ProcessPacketNodeBase.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include <QTimer>
class QUdpSocket;

namespace log4cpp {
class Category;
}

// Root mean square of the roll rate over a time window; with the automatic adaptive gates on it
// picks the head's gate preset from it (1 Wide, 2 Normal, 3 Narrow).
class RollChangeRateMonitor : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    RollChangeRateMonitor();

    int GetCurrentPreset() const { return m_currentPreset; }
    bool IsEnabled() const { return m_enabled; }
    size_t GetRateCount() const { return m_rates.size(); }
    double GetSumOfSquares() const { return m_sumOfSquares; }
    // The last root mean square computed (NaN before the first).
    double GetLastRms() const { return m_lastRms; }
    int GetLastPreset() const { return m_lastPreset; }

    static const char* PresetName(int preset);
    static log4cpp::Category& s_log;

signals:
    void AutomaticGatePresetChange(int preset);

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessPosData(const POSDATA_PACKET& packet) override;

private:
    void _Reset();

    double m_upperLimit = 0.0;
    double m_lowerLimit = 0.0;
    double m_window = 0.0;
    bool m_enabled = false;
    int32_t m_currentPreset = 0;
    double m_previousRoll = std::numeric_limits<double>::quiet_NaN();
    double m_previousTime = 0.0;
    std::deque<std::pair<double, double>> m_rates;  // (time, rate), oldest first
    double m_sumOfSquares = 0.0;
    double m_lastRms = std::numeric_limits<double>::quiet_NaN();
    int m_lastPreset = 0;
};

// Depth straight below the head from each bathymetry record, announced at most once a period.
class NadirDepthNode : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 200;
    explicit NadirDepthNode(int periodMs = kPeriodMs);
    ~NadirDepthNode() override;

    double GetNadirDepth() const { return m_nadirDepth.load(); }

signals:
    void NadirDepth(double metres);

protected:
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    void _OnTimer();

    std::atomic<double> m_nadirDepth{0.0};
    std::atomic<bool> m_newValue{false};
    std::unique_ptr<QTimer> m_timer;
};

// Broadcasts the rotator's pan angle as a text sentence for survey software. Position packets
// end here; everything else passes.
class RotatorDataOutputForQinsyNode : public ProcessPacketNodeNoChange {
public:
    explicit RotatorDataOutputForQinsyNode(uint16_t port);
    ~RotatorDataOutputForQinsyNode() override;

    // "$KVD,%+6.2f\n" of the angle.
    static std::string Sentence(double angle);
    // Sends the sentence of the angle; false (and logged with its cause) when the send failed.
    bool SendAngle(double angle);

    static log4cpp::Category& s_log;

protected:
    void _ProcessPosData(const POSDATA_PACKET& packet) override;

private:
    uint16_t m_port;
    // Made on the first send, on the thread that sends.
    std::unique_ptr<QUdpSocket> m_socket;
};
