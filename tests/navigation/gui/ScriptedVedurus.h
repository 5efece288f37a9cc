/*
 * Packs channel entries into raw bytes and fakes two sub-facades, so that a dialog can be driven
 * without a device. A test fills the public records, the dialog pulls them through the getters,
 * and the counters and call lists show what it asked for. Publish adds the push side, storing a
 * record and then signalling through the emitter given at construction. In the INS fake the TSS1
 * calls are recorded and the connection info is served; the rest does nothing or returns an empty
 * result.
 */
#pragma once
// Small scripted sub-facades for the dialogs' tests: they hand out the records a test sets and
// count the calls they get; a test emits the hints through their emitter.

#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IINSVeduru.h"
#include "navigation/records/ApplanixDataDefinitions.h"

#include <cstring>
#include <utility>
#include <vector>

// One 20-byte channel entry, little-endian.
inline ApplanixDataDefinitions::ChannelStatus Channel(uint16_t prn, uint16_t status, float azimuth, float elevation,
                                                      float l1 = 40.0f, float l2 = 30.0f)
{
    ApplanixDataDefinitions::ChannelStatus c{};
    // Shifting fixes the byte order whatever the host uses: 0x0102 is stored as 02 01.
    auto put16 = [&](int at, uint16_t v) {
        c[at] = uint8_t(v);
        c[at + 1] = uint8_t(v >> 8);
    };
    auto putF = [&](int at, float f) {
        // The float's bit pattern is copied, its value is not converted: 40.0f is 0x42200000 and
        // lands as 00 00 20 42.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i)
            c[at + i] = uint8_t(bits >> (8 * i));
    };
    // The offsets leave no gap: two 2-byte fields, then four 4-byte floats filling bytes 4 to 19.
    put16(0, prn);
    put16(2, status);
    putF(4, azimuth);
    putF(8, elevation);
    putF(12, l1);
    putF(16, l2);
    return c;
}

class ScriptedStatusVeduru : public zelk_gui_facade::IApplanixStatusVeduru {
public:
    explicit ScriptedStatusVeduru(zelk_gui_facade::IVeduruSignals* e) : IApplanixStatusVeduru(e) {}
    zelk_gui_facade::ApplanixStatusInfo GetApplanixStatus() override
    {
        ++reads;
        return status;
    }
    // Sets the record and tells the buddies.
    void Publish(zelk_gui_facade::ApplanixStatusInfo s)
    {
        // Stored before the signal goes out: the hint names only the kind of change, so a listener
        // that reads back at once must find the new record.
        status = std::move(s);
        emit signalEmitter->ApplanixChanged(zelk_gui_facade::ApplanixHint(zelk_gui_facade::ApplanixHint::StatusChanged));
    }
    zelk_gui_facade::ApplanixStatusInfo status;
    int reads = 0;
};

class ScriptedInsVeduru : public zelk_gui_facade::IINSVeduru {
public:
    explicit ScriptedInsVeduru(zelk_gui_facade::IVeduruSignals* e) : IINSVeduru(e) {}
    void StartTss1(int port, int baudRate) override { starts.push_back({port, baudRate}); }
    void StopTss1() override { ++stops; }
    void ClearChanges() override {}
    uint64_t GetChanges() override { return 0; }
    zelk_gui_facade::INSConnectionInfo GetConnectionInfo() override { return info; }
    zelk_gui_facade::INSStatusInfo GetStatusInfo() override { return {}; }
    void StartLogging() override {}
    void StopLogging() override {}
    void PreparePOSServer() override {}
    void StopPOSData() override {}
    std::shared_ptr<INSSetup> GetINSSetup() override { return nullptr; }
    DeviceOperationProgress* Load(QByteArray, QByteArray) override { return nullptr; }
    DeviceOperationProgress* Update(const INSSetup&) override { return nullptr; }
    DeviceOperationProgress* RestoreFactorySettings() override { return nullptr; }
    DeviceOperationProgress* PersistCurrentSettings() override { return nullptr; }
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override { return nullptr; }
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override { return nullptr; }
    bool ConnectAlignment(AliCaliMan*) override { return false; }

    zelk_gui_facade::INSConnectionInfo info;
    std::vector<std::pair<int, int>> starts;
    int stops = 0;
};
