#pragma once
// Source node of a live sonar's processing graph. Takes the raw chunks of a head's four data
// streams, keeps one buffer per stream, lets the packet decoder cut them into records, stamps
// them with the head's id number and privilege and sends them to its outputs as node packets.
// Also injects setup and system-state changes of its state manager as hint packets, forwards
// navigation packets and keeps the head-time reference (TimeSyncer).
//
// No thread of its own: the data slots run on the thread the parser lives on (the data
// machine's), called directly by the link that reads the sockets there.

#include "Engine/SonarPacketDecoder.h"
#include "Engine/StateManager.h"
#include "Engine/TimeSyncer.h"
#include "model/ProcessPacketNodeBase.h"
#include "services/PerformanceReporter.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

// Time sources of the parser's monitors; the defaults are the real clocks.
struct SonarDataParserClocks {
    PerformanceReporter::Clock performance = PerformanceReporter::SteadyClock();
    PacketLossMonitor::Clock packetLoss = PacketLossMonitor::CalendarClock();
    TimeSyncer::Clock timeSyncer = TimeSyncer::SystemClock();
};

class SonarDataParser : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    // Stream kinds of SetSonarDataPacketsToProcess.
    enum StreamKind : int { Bathymetry = 0, SideScanStream = 1, Snippets = 2, WaterColumn = 3 };

    using Clocks = SonarDataParserClocks;

    SonarDataParser(int idNumber, int privilege, Clocks clocks = Clocks(), QObject* parent = nullptr);
    ~SonarDataParser() override;

    // Disconnects the previous manager's two change signals and connects those of the new one.
    void SetStateManager(StateManager* manager);
    // Switches streams on or off; kinds not in the map keep their switch.
    void SetSonarDataPacketsToProcess(const std::map<int, bool>& switches);
    // Made on the first call and shared afterwards.
    std::shared_ptr<TimeSyncer> GetTimeSyncer();
    void ResetDecoder() { m_decoder.Reset(); }
    void SetSonarOrientation(float a, float b, float c) { m_decoder.SetOrientation(a, b, c); }
    int GetSonarIdNumber() const { return m_idNumber; }
    int GetPrivilege() const { return m_privilege; }
    float GetSoundVelocity() const { return m_decoder.GetSoundVelocity(); }
    const std::shared_ptr<ISonarSetup>& GetCurrentSetup() const { return m_setup; }
    // Bytes held in the buffer of one stream kind (incomplete packets only).
    int BufferedBytes(int kind) const;

    static log4cpp::Category& s_log;

public slots:
    void OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup, uint64_t hint);
    void OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);
    void OnSonarBathyData(QByteArray data);
    void OnSonarWaterData(QByteArray data);
    void OnSonarSnippetData(QByteArray data);
    void OnSideScanData(QByteArray data);

protected slots:
    void _ProcessSonarStatus(const SONAR_STATUS_PACKET& status) override;
    void _ProcessScan(const SCAN_PACKET& scan) override;
    void _ProcessPosData(const POSDATA_PACKET& posdata) override;
    void _ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& packet) override;
    void _ProcessGNSS(const GNSS_PACKET& gnss) override;
    void _ProcessGeneralStatus(const GENERAL_STATUS_PACKET& packet) override;
    void _ProcessApplanixInfo(const APPLANIX_INFO_PACKET& info) override;

private:
    template <typename Record>
    void _Forward(StreamKind kind, int packetType, std::vector<std::shared_ptr<Record>>& records);
    // Appends a chunk to a buffer, sharing the chunk's bytes when the buffer is empty.
    static void _Append(QByteArray& buffer, const QByteArray& data);
    static void _Consume(QByteArray& buffer, size_t consumed);
    // True when the call came from another thread and was queued to this one by name.
    bool _QueueToOwnThread(const char* method, const char* typeName, const void* packet);
    void _SendTimed(const std::shared_ptr<ZELKPacket>& packet);

    int m_idNumber;
    int m_privilege;
    QPointer<StateManager> m_stateManager;
    std::shared_ptr<ISonarSetup> m_setup;
    Clocks m_clocks;
    std::unique_ptr<PerformanceReporter> m_performance;
    std::shared_ptr<PacketLossMonitor> m_packetLoss;
    std::shared_ptr<TimeSyncer> m_timeSyncer;
    SonarPacketDecoder m_decoder;
    QByteArray m_bathyBuffer;
    QByteArray m_waterBuffer;
    QByteArray m_snippetBuffer;
    QByteArray m_sideScanBuffer;
    std::map<int, bool> m_switches{{Bathymetry, true}, {SideScanStream, true}, {Snippets, true}, {WaterColumn, true}};
};
