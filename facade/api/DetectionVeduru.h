#pragma once
// Motion and leakage detection of one sonar, its alarm outputs, heat map and text-command service.

#include "facade/api/IVeduruSignals.h"
#include "model/SystemStateRecords.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

namespace zelk_gui_facade {

struct DetectionSettings {
    bool enabled = false;
    bool motionFlag = false;    // motion detection on ("enable_md")
    bool subWedgeFlag = false;  // the sub-wedge restriction on
    bool leakageDetection = false;
    LeakageDetectionParameters leakageValues;
    int serialMessenger = 0;
    std::string serialPort;
    int serialBaud = 0;
    int ethernetMessenger = 0;
    int ethernetPort = 0;
    uint32_t ethernetAddress = 0;  // IPv4 as a number
    QImage image;  // the last heat map
    QString text;  // the text sent with it
    bool machineCreated = false;
    bool commandService = false;
    int commandPort = 0;
    int imagePort = 0;
};

class DetectionVeduru : public VeduruSignals {
public:
    explicit DetectionVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~DetectionVeduru() override = default;

    virtual int GetProtegeId() = 0;
    virtual DetectionSettings GetDetectionSettings() { return m_detection; }
    virtual void EnableMotionDetection(bool enable) = 0;
    virtual void EnableSubWedge(bool enable) = 0;
    virtual void SetSubWedgeParams(SubWedgeParams params) = 0;
    virtual void EnableLeakageDetection(bool enable) = 0;
    virtual void ShowLeakageHeatMap(bool show) = 0;
    virtual void SetLeakageDetectionPars(LeakageDetectionParameters parameters) = 0;
    virtual void EnableSerialMessenger(bool enable) = 0;
    virtual void SetSerialParams(std::string port, int baudRate) = 0;
    virtual void EnableEthernetMessenger(bool enable) = 0;
    virtual void SetEthernetParams(uint32_t address, int port) = 0;
    virtual void StartCommandService(bool start) = 0;
    virtual void SetCommandServiceParams(int commandPort, int imagePort) = 0;

protected:
    DetectionSettings m_detection;
};

}  // namespace zelk_gui_facade
