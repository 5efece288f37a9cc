#pragma once
// What a data machine offers the GUI facade: the configuration interfaces of the processing
// nodes, and the display switches that only a machine has.

#include "imaging/ImageProcessor.h"
#include "imaging/LeakageDetectionMachine.h"
#include "imaging/MotionDetectMachine.h"
#include "machines/FilterConfig.h"
#include "model/StateEnums.h"
#include "model/SystemStateRecords.h"
#include "navigation/PositionCompensationNode.h"
#include "nodes/SideLobeSuppressionMachine.h"
#include "nodes/TVGConfig.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <cstdint>
#include <memory>
#include <string>

struct ProcessedSideScanData;

class IDataControls : public FilterConfig,
                      public MotionDetectMachine,
                      public LeakageDetectionMachine,
                      public SideLobeSuppressionMachine,
                      public GraphicsMachine,
                      public TimeTraceMachine,
                      public TVGConfig,
                      public PositionCompensationFilterConfig {
public:
    ~IDataControls() override = default;

    virtual void SetTotalRange(double totalRange) = 0;
    virtual void SetStreamingMode(StreamingMode sm) = 0;
    virtual void SetDisplayWaterColumn(bool display) = 0;
    virtual void SetDisplaySideScan(bool display) = 0;
    virtual void SetMsbDisplayedData(MsbDisplayedFrequency displayed) = 0;
    virtual void StopDataFlowToWedge(bool stop) = 0;
    virtual void StopWedgeFlow(bool stop) = 0;
    virtual std::shared_ptr<ProcessedSideScanData> GetSS() = 0;

    // The alarm messengers' settings as the panels give them; the leakage interface's forms
    // take whole records.
    using LeakageDetectionMachine::SetEthernetParams;
    using LeakageDetectionMachine::SetSerialParams;
    virtual void SetSerialParams(std::string port, int baudRate) = 0;
    virtual void SetEthernetParams(uint32_t ip, int port) = 0;
};
