#pragma once
// Builds ready-to-send POS MV control frames: factory values, values from an INSSetup or from
// the installed INSSystem. Every frame takes the next number of one atomic transaction counter
// (the first frame 1, wrapping after 65535 to 0) and its checksum after the number.

#include "navigation/ApplanixMessages.h"
#include "navigation/ApplanixPortMessages.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class INSSetup;
class INSSystem;

class ApplanixConfigurator {
public:
    ApplanixConfigurator() = default;
    ApplanixConfigurator(const ApplanixConfigurator&) = delete;
    ApplanixConfigurator& operator=(const ApplanixConfigurator&) = delete;

    // Factory frames.
    ApplanixDataDefinitions::ProgramControlOverride PrepareProgramControlMessage(std::uint16_t control);
    ApplanixDataDefinitions::ProgramControlOverride PrepareTerminateConnectionMessage();
    ApplanixDataDefinitions::NavigationModeControl PrepareNavigationModeMessage(std::uint8_t mode);
    ApplanixDataDefinitions::NavigationModeControl PrepareStandbyMessage();
    ApplanixDataDefinitions::NavigationModeControl PrepareNavigateMessage();
    ApplanixDataDefinitions::SaveRestoreParametersControl PrepareSaveParametersMessage();
    ApplanixDataDefinitions::SaveRestoreParametersControl PrepareRestoreFactorySettingsMessage();
    ApplanixDataDefinitions::GAMSCalibrationControl PrepareGAMSCalibrationControlMessage(std::uint8_t control);
    ApplanixDataDefinitions::EventDiscreteSetup PrepareEventDiscreteSetupMessage();
    ApplanixDataDefinitions::COMPortSetup<4> PrepareCOMPortSetupMessage();
    ApplanixDataDefinitions::NMEAOutputsetup<2> PrepareNMEAOutputSetupMessage();
    ApplanixDataDefinitions::BaseGPS1Setup PrepareBaseGPS1SetupMessage();
    ApplanixDataDefinitions::SensorParameterSetup PrepareSensorParameterSetupMessage();
    ApplanixDataDefinitions::VesselInstallationParameterSetup PrepareVesselInstallationParameterSetupMessage();
    ApplanixDataDefinitions::DisplayPortControl<10> PrepareDisplayPortControlMessage();
    ApplanixDataDefinitions::RealTimeDataPortControl<13> PrepareRealTimeDataPortControlMessage();
    ApplanixDataDefinitions::LoggingDataPortControl<60> PrepareLoggingDataPortControlMessage();
    ApplanixDataDefinitions::GAMSInstallationParams PrepareGAMSInstallationParamsMessage(double headingThreshold);

    // Frames for the installed inertial system.
    ApplanixDataDefinitions::HeaveFilterSetup PrepareHeaveFilterSetupMessage(const INSSystem& system);
    ApplanixDataDefinitions::UserAccuracySpecs PrepareUserAccuracySpecsMessage(const INSSystem& system);
    ApplanixDataDefinitions::GeneralInstallationParameters PrepareGeneralInstallationParametersMessage(
        const INSSystem& system);

    // Frames taken from a set-up (which is not changed).
    ApplanixDataDefinitions::GeneralInstallationParameters PrepareGeneralInstallationParametersMessage(
        const INSSetup& setup);
    ApplanixDataDefinitions::GAMSInstallationParams PrepareGAMSInstallationParamsMessage(const INSSetup& setup);
    ApplanixDataDefinitions::IntegratedDGPSSourceControl PrepareIntegratedDGPSSourceControlMessage(const INSSetup& setup);
    ApplanixDataDefinitions::SensorParameterSetup PrepareSensorParameterSetupMessage(const INSSetup& setup);
    ApplanixDataDefinitions::BaseGPS1Setup PrepareBaseGPS1SetupMessage(const INSSetup& setup);
    ApplanixDataDefinitions::BaseGPS1Setup PrepareBaseGPS1SetupMessage(const INSSetup& setup, std::uint16_t inputType);
    // The address text "a.b.c.d": every part a number 0 to 255, else std::invalid_argument
    // (std::out_of_range beyond the int range); with fewer than four parts the stored address stays.
    ApplanixDataDefinitions::BaseGPS1Setup PrepareBaseGPS1SetupMessage(const INSSetup& setup, const std::string& address,
                                                                       std::uint16_t port);
    ApplanixDataDefinitions::BaseGPS1Setup PrepareBaseGPS1SetupMessage(const INSSetup& setup, std::uint8_t protocol,
                                                                       const std::string& address, std::uint16_t port,
                                                                       std::uint16_t inputType);
    ApplanixDataDefinitions::AuxGnssSetup PrepareAuxGnssSetupMessage(const INSSetup& setup);
    ApplanixDataDefinitions::DisplayPortControlMessage PrepareDisplayPortControlMessage(const INSSetup& setup);
    ApplanixDataDefinitions::RealTimeDataPortControlMessage PrepareRealTimeDataPortControlMessage(const INSSetup& setup);
    ApplanixDataDefinitions::LoggingDataPortControlMessage PrepareLoggingDataPortControlMessage(const INSSetup& setup);
    ApplanixDataDefinitions::COMPortSetup<2> PrepareRtkViaEthernetCOMPortSetupMessage(const INSSetup& setup);
    std::vector<std::uint8_t> PrepareRtkViaEthernetNMEAOutputSetupMessage(const INSSetup& setup);

    // Numbers a frame of `length` bytes (10 or more; a shorter one is left alone).
    void AssignTransactionNumber(std::uint8_t* frame, std::uint16_t length);
    // Numbers the frame, then recomputes its checksum.
    void FinalizeMessage(std::vector<std::uint8_t>& frame);

    // The group lists asked for on the POS MV's ports.
    static const std::vector<std::uint16_t>& DisplayPortGroups();
    static const std::vector<std::uint16_t>& RealTimePortGroups();
    static const std::vector<std::uint16_t>& LoggingPortGroups1();
    static const std::vector<std::uint16_t>& LoggingPortGroups2();

private:
    std::uint16_t _NextTransactionNumber() { return ++m_transactionCounter; }
    template <typename T>
    T _Number(T record);

    std::atomic<std::uint16_t> m_transactionCounter{0};
};
