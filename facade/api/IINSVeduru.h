#pragma once
// The INS link of a live bathymetric sonar as the GUI sees it: what is connected, the status
// texts of the panels and status bar, and the POS operations. The operations that start a POS
// operation return its progress object (owned by the communicator; the caller follows it).

#include "facade/api/IVeduruSignals.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class AliCaliMan;
class DeviceOperationProgress;
class INSSetup;

namespace zelk_gui_facade {

struct INSConnectionInfo {
    uint8_t providerType = 0;  // 0 unknown, 1 Applanix, 2 NovAtel
    uint16_t firmwareMajor = 0;
    uint16_t firmwareMinor = 0;
    uint16_t firmwareBuild = 0;
    bool firmwareSupported = false;
    bool statusBarEnabled = false;
    bool integratedControl = false;
    bool statusBarShown = false;
    bool insDataConnected = false;  // the data port of the POS link is open
    bool posAnswering = false;      // data from the POS arrives on the link (the link's watchdog ends it)
    int32_t tss1Active = 0;  // 0 or 1
    int32_t tss1Port = 0;
    int32_t tss1BaudRate = 0;

    bool operator==(const INSConnectionInfo& o) const;
    bool operator!=(const INSConnectionInfo& o) const { return !(*this == o); }
};

// One part of the INS status: colour is a Qt global colour number used as background
// (7 red, 8 green, 12 yellow, 18 dark yellow; 0 none).
struct INSStatusPart {
    QString text;
    QString shortText;
    QString mode;
    uint16_t level = 0;
    uint16_t colour = 0;
    QString header;
    QStringList lines;
};

struct INSStatusInfo {
    INSStatusPart dataStatus;     // the real-time data stream of the POS
    INSStatusPart controlStatus;  // the control-port link ("POS server configuration")
    INSStatusPart configStatus;   // the POS settings the program needs
    bool logging = false;         // the POS logs to a file
    QString message;              // last failure text of the POS initialisation
};

class IINSVeduru : public VeduruSignals {
public:
    explicit IINSVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IINSVeduru() override = default;

    virtual void StartTss1(int port, int baudRate) = 0;
    virtual void StopTss1() = 0;
    virtual void ClearChanges() = 0;
    virtual uint64_t GetChanges() = 0;
    virtual INSConnectionInfo GetConnectionInfo() = 0;
    virtual INSStatusInfo GetStatusInfo() = 0;
    virtual void StartLogging() = 0;
    virtual void StopLogging() = 0;
    virtual void PreparePOSServer() = 0;
    virtual void StopPOSData() = 0;
    virtual std::shared_ptr<INSSetup> GetINSSetup() = 0;
    virtual DeviceOperationProgress* Load(QByteArray a, QByteArray b) = 0;
    virtual DeviceOperationProgress* Update(const INSSetup& setup) = 0;
    virtual DeviceOperationProgress* RestoreFactorySettings() = 0;
    virtual DeviceOperationProgress* PersistCurrentSettings() = 0;
    virtual DeviceOperationProgress* ConfigureDefaultNmeaSettings() = 0;
    virtual DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() = 0;
    virtual bool ConnectAlignment(AliCaliMan* manager) = 0;
};

}  // namespace zelk_gui_facade
