#pragma once
// The POS MV status as ready-made texts, colours and HTML pages for the INS status bar and the
// system status, sky plot and NTRIP dialogs. Colours are Qt global colour numbers (5 gray,
// 7 red, 8 green, 18 dark yellow; 0 and 255 none).

#include "facade/api/IVeduruSignals.h"
#include "navigation/records/ApplanixDataDefinitions.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace zelk_gui_facade {

struct ApplanixStatusPart {
    QString text;
    QString text2;
    QString text3;
    uint16_t colour = 0;
};

// The fault flags, one byte each, in record order (FDIRn: FDIR level n status word; GSB, GSC:
// general status B and C). The IMU failure word sits between them, after index 15.
enum ApplanixFault : int {
    Fdir1Bit5, Fdir1Bit6, Fdir1Bit7, Fdir1Bit8, Fdir1Bit9,
    Fdir2Bit2, Fdir2Bit1,
    Fdir5Bit7,
    Fdir1Bit20, Fdir1Bit25, Fdir1Bit3,
    Fdir1Bit0, Fdir1Bit1, Fdir1Bit2,
    Fdir5Bits0To2,
    Fdir5Bits3To5,
    // the IMU failure word goes here
    Fdir1Bit26, Fdir4Bit2, Fdir5Bit6,
    Fdir1Bit10, Fdir1Bit21,
    GsbBit8Clear,
    Fdir1Bit30, Fdir1Bit31,
    Fdir2Bit0,
    Fdir4Bit0, Fdir4Bit1, Fdir4Bit3, Fdir4Bit5,
    Fdir1Bit3Again,
    Fdir5Bit10,
    GscBit6, GscBit7, GscBit8, GscBit9,
    ApplanixFaultCount
};

struct ApplanixStatusInfo {
    enum Part : int {
        Navigation = 0,
        GnssMode = 1,
        GnssPage = 2,
        HeadingAlignment = 3,
        GamsA = 4,
        GamsB = 5,
        Logging = 6,
        AttitudePage = 7,
        PrimarySatellites = 8,
        SecondarySatellites = 9,
        Faults = 10,
        NtripClient = 11,
        RtkCorrections = 12,
        PartCount = 13
    };

    ApplanixStatusInfo();

    std::array<ApplanixStatusPart, PartCount> parts;
    std::vector<ApplanixDataDefinitions::ChannelStatus> primarySatellites;
    std::vector<ApplanixDataDefinitions::ChannelStatus> secondarySatellites;
    std::array<uint8_t, ApplanixFaultCount> faults{};
    uint16_t imuFailures = 0;
    // MarineStar (L-band), shown beside "Status", "Frequency", "Bit Rate", "SNR",
    // "Library Active Flag", "Engine Mode used by Library", "Subscription Start (m/d/y)",
    // "Subscription Expires", "Subscribed Engine Mode", "Receiver Operatoin Mode" and
    // "Marinestar Operation Mode".
    QString lbandStatus;
    QString lbandFrequency;
    QString lbandBitRate;
    QString lbandSnr;
    QString lbandLibraryActive;
    QString lbandEngineMode;
    QString lbandSubscriptionStart;
    QString lbandSubscriptionExpiry;
    QString lbandSubscribedEngineMode;
    QString lbandReceiverOperationMode;
    QString lbandMarineStarOperationMode;
    bool loggingOn = false;
};

class IApplanixStatusVeduru : public VeduruSignals {
public:
    explicit IApplanixStatusVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IApplanixStatusVeduru() override = default;

    virtual ApplanixStatusInfo GetApplanixStatus() = 0;
};

}  // namespace zelk_gui_facade
