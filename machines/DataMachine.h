#pragma once
// Base of the data machines: configuration calls run on the machine's own thread, and of a burst
// of calls of one name only the newest runs. Each body forwards to the graph's nodes and records
// the value in the state manager.

#include "model/ThreadedWithQueueToSelf.h"

#include <QByteArray>
#include <QString>

#include "model/SystemStateRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Builder;
class StateManager;
struct ProcessedBathyData;
struct ProcessedSideScanData;
struct ProcessedWaterColData;

class DataMachine : public ThreadedWithQueueToSelf {
    Q_OBJECT
public:
    DataMachine();
    ~DataMachine() override;

    virtual void Cleanup() = 0;
    virtual Builder* GetBuilder() = 0;
    virtual bool _Initialized();

    StateManager* GetStateManager() const { return m_stateManager.get(); }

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

    // The presenter's latest products, on the caller's thread; empty without a graph.
    std::shared_ptr<ProcessedWaterColData> GetWC();
    std::shared_ptr<ProcessedBathyData> GetBathy();
    std::shared_ptr<ProcessedSideScanData> GetSS();
    // On the caller's thread; nothing without a graph.
    void ClearSideScan();

public slots:
    virtual void SetMedianFilterMaskSize(int pixels);
    virtual void SetTemporalMedian(bool enable);
    virtual void SetBrightnessContrast(float brightness, float contrast);
    virtual void SetColorMap(QString map);
    virtual void SetGammaCorrection(double gamma);
    virtual void SetSideScanLength(double length);
    virtual void EnableMotionDetection(bool enable);
    virtual void SetMotionDetectionParameters(MotionParameters parameters);
    virtual void StopLearning(bool stop);
    virtual void EnableSubWedge(bool enable);
    virtual void SetSubWedgeParams(SubWedgeParams params);
    virtual void EnableLeakageDetection(bool enable);
    virtual void ShowLeakageHeatMap(bool show);
    virtual void SetLeakageDetectionPars(LeakageDetectionParameters val);
    virtual void EnableSLS(bool enable);
    virtual void SetImageQuality(int quality);
    virtual void EnableTimeTrace(bool enable);
    virtual void SetSelectedChannel(int channel);
    virtual void SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain);
    virtual void RollCompensate(bool compensate);
    virtual void SetTotalRange(double totalRange);
    virtual void SetDisplayWaterColumn(bool display);
    virtual void SetDisplaySideScan(bool display);
    virtual void StopDataFlowToWedge(bool stop);
    virtual void StopWedgeFlow(bool stop);

protected:
    // Runs the calls held before initialisation, on the machine thread; one that a newer posted
    // call of its name has overtaken is dropped.
    void ReleaseHeldCalls();
    // Runs a body; an exception is logged as "Failed executing command in <name>" at ERROR.
    void _Guarded(const char* name, const std::function<void()>& body);

    std::unique_ptr<StateManager> m_stateManager;

private:
    struct HeldArgument {
        QByteArray typeName;
        int typeId = 0;
        void* copy = nullptr;
    };
    struct HeldCall {
        Qt::ConnectionType type = Qt::QueuedConnection;
        std::vector<HeldArgument> arguments;
    };
    static void _Release(HeldCall& call);
    bool _Hold(const std::string& name, Qt::ConnectionType type, const std::vector<QGenericArgument>& arguments);

    std::map<std::string, HeldCall> m_held;
};
