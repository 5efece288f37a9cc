#pragma once
// Base of the data machines: configuration calls run on the machine's own thread, and of a burst
// of calls of one name only the newest runs. Each body forwards to the graph's nodes and records
// the value in the state manager.

#include "Engine/StateManager.h"
#include "machines/IDataControls.h"
#include "model/ThreadedWithQueueToSelf.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include "model/SystemStateRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Builder;
class ISonarSetup;
class SonarInfo;
class SystemState;
struct ProcessedBathyData;
struct ProcessedSideScanData;
struct ProcessedWaterColData;
struct TimeTraceData;

// Registers the type names the machines' slots and signals carry (once; later calls change
// nothing). Also done at static initialisation and by the first machine.
void RegisterDataMachineMetaTypes();

// The data controls are a virtual base: the control interfaces of the machines share the one
// implementation here.
class DataMachine : public ThreadedWithQueueToSelf, public virtual IDataControls {
    Q_OBJECT
public:
    DataMachine();
    ~DataMachine() override;

    virtual void Cleanup() = 0;
    // The model kind of the sonar description.
    virtual int GetModelKind();
    // Frames are scans (forward-looking), not bathymetric pings: live, by the head's model kind;
    // recorded, by what the recording holds.
    virtual bool IsScanIndexed();
    virtual Builder* GetBuilder() = 0;
    virtual bool _Initialized();

    StateManager* GetStateManager() const { return m_stateManager.get(); }
    SonarInfo* GetSonarInfo() const { return m_sonarInfo.get(); }

    // Tells the caller whether to run its body now: true on the machine thread for the newest call
    // of a burst once the machine is initialised. A call reaching the machine thread before that is
    // held (newest per name, arguments copied) until ReleaseHeldCalls.
    bool _QueueToMachineThread(const std::string& name, Qt::ConnectionType type,
                               QGenericArgument a0 = QGenericArgument(), QGenericArgument a1 = QGenericArgument(),
                               QGenericArgument a2 = QGenericArgument(), QGenericArgument a3 = QGenericArgument(),
                               QGenericArgument a4 = QGenericArgument(), QGenericArgument a5 = QGenericArgument(),
                               QGenericArgument a6 = QGenericArgument(), QGenericArgument a7 = QGenericArgument(),
                               QGenericArgument a8 = QGenericArgument(), QGenericArgument a9 = QGenericArgument());

    // "total_range <value>": sets the total range; anything else is ignored.
    void SetTotalRangeFromText(const QString& text);
    size_t HeldCallCount() const { return m_held.size(); }

    // Whole-record forms of the messenger settings: they change the same fields as the slots.
    void SetSerialParams(LeakageSerialMessengerParameters parameters) override;
    void SetEthernetParams(LeakageEthernetMessengerParameters parameters) override;

signals:
    void Error(QString error);
    void WCReady();
    void BathyReady();
    void SSReady();
    void DisplaySetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);
    void SystemStateChanged(std::shared_ptr<SystemState>, uint64_t hint);
    void MotionDetectImageReady(QImage);
    void HeatMapReady(QImage heatMap, QString msg);
    void TimeTraceReady(std::shared_ptr<TimeTraceData>);

public slots:
    void SetMedianFilterMaskSize(int pixels) override;
    void SetTemporalMedian(bool enable) override;
    void SetBrightnessContrast(float brightness, float contrast) override;
    void SetColorMap(const QString& map) override;
    void SetGammaCorrection(double gamma) override;
    void SetSideScanLength(double length) override;
    // On the caller's thread; nothing without a graph.
    void ClearSideScan() override;
    void EnableMotionDetection(bool enable) override;
    void SetMotionDetectionParameters(MotionParameters parameters) override;
    void StopLearning(bool stop) override;
    void EnableSubWedge(bool enable) override;
    void SetSubWedgeParams(SubWedgeParams params) override;
    void EnableSLS(bool enable) override;
    void SetSLSParameters(SLSParameters parameters) override;
    void EnableLeakageDetection(bool enable) override;
    void ShowLeakageHeatMap(bool show) override;
    void SetLeakageDetectionPars(LeakageDetectionParameters val) override;
    void EnableSerialMessenger(bool connect) override;
    void SetSerialParams(std::string port, int baudRate) override;
    void EnableEthernetMessenger(bool connect) override;
    // ip: IPv4 address in host order.
    void SetEthernetParams(uint32_t ip, int port) override;
    void SetGraphicsPreferences(GraphicsParameters parameters) override;
    void SetImageQuality(int quality) override;
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;
    void SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) override;
    void RollCompensate(bool compensate) override;
    void SetTotalRange(double totalRange) override;
    void SetDisplayWaterColumn(bool display) override;
    void SetDisplaySideScan(bool display) override;
    void SetMsbDisplayedData(MsbDisplayedFrequency displayed) override;
    void StopDataFlowToWedge(bool stop) override;
    void StopWedgeFlow(bool stop) override;
    // The presenter's latest products, on the caller's thread; empty without a graph.
    virtual std::shared_ptr<ProcessedWaterColData> GetWC();
    virtual std::shared_ptr<ProcessedBathyData> GetBathy();
    std::shared_ptr<ProcessedSideScanData> GetSS() override;

protected:
    // Runs the calls held before initialisation, on the machine thread; one that a newer posted
    // call of its name has overtaken is dropped.
    void ReleaseHeldCalls();
    // Runs a body; an exception is logged as "Failed executing command in <name>" at ERROR.
    void _Guarded(const char* name, const std::function<void()>& body);

    std::unique_ptr<StateManager> m_stateManager;
    std::shared_ptr<SonarInfo> m_sonarInfo;

    // A call's argument, copied out of its QGenericArgument to be used later.
    struct CopiedArgument {
        QByteArray typeName;
        int typeId = 0;
        void* copy = nullptr;
    };
    // Copies the arguments up to the first without a type. False, with nothing copied and
    // *unregistered naming the type, when a type is not registered.
    static bool _CopyArguments(const std::vector<QGenericArgument>& arguments, std::vector<CopiedArgument>& out,
                               const char** unregistered);
    static void _DestroyArguments(std::vector<CopiedArgument>& arguments);

private:
    struct HeldCall {
        Qt::ConnectionType type = Qt::QueuedConnection;
        std::vector<CopiedArgument> arguments;
    };
    static void _Release(HeldCall& call);
    bool _Hold(const std::string& name, Qt::ConnectionType type, const std::vector<QGenericArgument>& arguments);

    std::map<std::string, HeldCall> m_held;
};
