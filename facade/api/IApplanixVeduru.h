#pragma once
// A display copy of the POS MV configuration for the INS panels, wizards and dialogs: names in
// place of codes, signs as shown. Changes go back to the POS through IINSVeduru::Update.

#include "facade/api/IVeduruSignals.h"
#include "model/INSSystem.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace zelk_gui_facade {

// Held while the RTK-via-Ethernet NMEA outputs are missing; the GUI calls Notify once it has
// told the user.
class Notifier {
public:
    void Notify() { m_notified = true; }
    bool IsNotified() const { return m_notified; }

private:
    bool m_notified = false;
};

struct ApplanixVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool operator==(const ApplanixVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const ApplanixVector& o) const { return !(*this == o); }
};

struct NmeaOutput {
    QString talker;  // "GP" or "IN"
    int32_t formulaBits = 0;
    int32_t updateRate = 0;
    QString rollSense;
    QString pitchSense;
    QString heaveSense;

    bool operator==(const NmeaOutput& o) const;
    bool operator!=(const NmeaOutput& o) const { return !(*this == o); }
};

struct ApplanixGUI {
    ApplanixVector imuMountingAngles;
    ApplanixVector imuLeverArm;
    ApplanixVector referenceOffset;
    ApplanixVector primaryAntennaMeasurePoint;
    ApplanixVector primaryGnssLeverArm;
    ApplanixVector secondaryGnssLeverArm;
    ApplanixVector gamsBaselineVector;
    INSSystem insSystem;
    QString antennaType;
    QString measurePoint;
    QString marineStarService;
    QString sbasService;
    float headingThreshold = 0.0f;
    bool com3Present = false;
    QString com3Input;
    QString com3Output;
    bool com3Used = false;
    bool com3InputRtk = false;
    bool com3InputAuxGnss = false;
    bool com3OutputUsed = false;
    int32_t com3BaudRate = 0;
    QString com3Parity;
    int32_t com3StopBits = 0;
    int32_t com3DataBits = 0;
    QString correctionFormat;
    bool baseModem = false;
    QString baseLineType;
    QString modemMode;
    QString modemCommand;
    QString modemPhoneNumber;
    uint16_t modemDataTimeout = 0;
    uint8_t modemRedials = 0;
    bool modemCommandMode = false;
    QString auxGnssType;
    ApplanixVector auxGnssLeverArm;
    NmeaOutput com3Nmea;
    std::shared_ptr<Notifier> rtkNmeaNotice;  // present while the RTK NMEA outputs are missing
    bool eventInputChanged = false;
    bool marineStarEnabled = false;
    QString marineStarSerial;
    QString marineStarSatellite;
    double marineStarFrequency = 0.0;
    uint16_t marineStarSatelliteId = 0;
    bool marineStarCustom = false;
    QString firmwareVersion;
    QString systemVersion;
    QString primaryGnssVersion;
    QString secondaryGnssVersion;
};

class IApplanixVeduru : public VeduruSignals {
public:
    explicit IApplanixVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IApplanixVeduru() override = default;

    virtual ApplanixGUI GetApplanixGUI() = 0;
};

}  // namespace zelk_gui_facade
