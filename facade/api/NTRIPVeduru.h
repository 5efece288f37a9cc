#pragma once
// The NTRIP client of a live bathymetric sonar as the GUI sees it: the caster access data, the
// client's state and the operations of the NTRIP dialog. The password lives in the credential
// store; never log this record whole.

#include "facade/api/IVeduruSignals.h"
#include "navigation/NtripTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class DeviceOperationProgress;

namespace zelk_gui_facade {

struct NtripSettings {
    // Persisted in the "ntrip" store (the password in the credential store).
    bool autoStart = false;
    QString server;
    uint16_t port = 2101;
    QString user;
    QString password;
    bool positionFromPOS = true;
    double latitude = 0.0;
    double longitude = 0.0;
    QString mountPoint;
    QString source;
    uint16_t inputType = 0;  // correction format code of the POS input; 0 none
    bool showHistory = true;
    // Runtime.
    // Why the password is used for this run only and not remembered (the credential store
    // refused it); empty when it is stored or there is none.
    QString passwordNotRemembered;
    bool clientInitialized = false;
    NtripSourceList sources;  // the last source table
    QStringList messages;  // notices of the client, oldest first
    bool idle = true;      // neither connected nor connecting
    bool disconnected = true;
    QString connectionText;  // "Connected" or "Disconnected"
    uint64_t bytesReceived = 0;
    bool rtkServerStarted = false;
    QString rtkServerIp = QStringLiteral("0.0.0.0");  // address announced to the POS
    uint16_t rtkServerPort = 0;
    uint64_t bytesWritten = 0;  // RTK bytes the POS reports as received
    bool firstGgaReceived = false;

    // Server, mount point and input type are all set.
    bool HasAccessData() const;
};

class NTRIPVeduru : public VeduruSignals {
public:
    explicit NTRIPVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~NTRIPVeduru() override = default;

    virtual NtripSettings GetNtripSettings() = 0;
    virtual void SetNtripSettings(const NtripSettings& settings) = 0;
    virtual void ResetNtripClient() = 0;
    virtual void FetchSources() = 0;
    virtual void Connect() = 0;
    virtual void QuickConnect() = 0;
    virtual void Disconnect() = 0;
    virtual DeviceOperationProgress* EnsureRtkViaEthernet() = 0;
};

// Bits of NTRIPChanged as the INS sub-facade emits them.
namespace ntrip_hint {
constexpr uint64_t kSettingsStored = 0x1FF;
constexpr uint64_t kPositionFromGga = 0x60;
constexpr uint64_t kAutoStartDue = 0x80000000ull;
constexpr uint64_t kReset = 0xFFFFFFFF7FFFFFFFull;
constexpr uint64_t kSourceTable = 0x2ull << 32;
constexpr uint64_t kNotice = 0x4ull << 32;
constexpr uint64_t kConnection = 0x8ull << 32;
constexpr uint64_t kInitialized = 0x9ull << 32;
constexpr uint64_t kBytesReceived = 0x10ull << 32;
constexpr uint64_t kBytesWritten = 0x20ull << 32;
constexpr uint64_t kRtkServerAnnounced = 0x40ull << 32;
constexpr uint64_t kFirstGga = 0x100ull << 32;
}  // namespace ntrip_hint

}  // namespace zelk_gui_facade
