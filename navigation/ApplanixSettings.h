#pragma once
// The POS MV logging settings of the "zelkgui" store (group "applanix_logging"), read once, and
// the POS serial number that names the sonar-specific settings file.

#include <QString>

#include <cstdint>

struct ApplanixSettings {
    ApplanixSettings();  // reads the store

    std::uint64_t logfileMaxSize = 0x80000000ULL;
    bool autoStart = true;
    std::uint32_t timeoutMsec = 5000;
    std::uint16_t loggingDataPort = 5603;
    std::int32_t posSerialNumber = -1;  // unknown

    void SetPosSerialNumber(std::int32_t serial) { posSerialNumber = serial; }
    // "<Applanix settings folder>ZelkSpecificSettings_POS-SN<serial>.dat"; empty (and an ERROR)
    // while the serial number is unknown.
    QString GetSpecificSettingsFileName() const;
};
