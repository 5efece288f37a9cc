#pragma once
// Snapshot of the five TCP links of one head, made fresh at every link change.

#include <QMetaType>
#include <QString>

#include <memory>

struct SocketState {
    enum : int { Connected = 1, Disconnected = 3, None = 4, SocketError = 5 };
    int state = None;
    QString errorText;
    int event = None;
};

struct FirmwareCheck {
    QString expected;
    QString actual;
    // Passes when the actual version contains the expected text (case-sensitive).
    bool Passes() const { return actual.contains(expected, Qt::CaseSensitive); }
};

struct SonarLogReport {
    QString text;      // the built-in-test log, or the head server's log file
    QString info;      // the head's information text
    bool failed = false;
    bool requestedByUser = false;
    bool pending = true;
};

class ConnectionStatus {
public:
    ConnectionStatus() = default;
    ConnectionStatus(const ConnectionStatus&) = delete;
    ConnectionStatus& operator=(const ConnectionStatus&) = delete;

    // A copy that the owner may hand to other threads while it goes on changing its own.
    std::shared_ptr<ConnectionStatus> Clone() const {
        auto copy = std::make_shared<ConnectionStatus>();
        copy->control = control;
        copy->waterColumn = waterColumn;
        copy->snippets = snippets;
        copy->bathymetry = bathymetry;
        copy->sidescan = sidescan;
        copy->statusText = statusText;
        copy->finishAnyway = finishAnyway;
        if (sonarLog) copy->sonarLog = std::make_unique<SonarLogReport>(*sonarLog);
        if (dspFirmware) copy->dspFirmware = std::make_unique<FirmwareCheck>(*dspFirmware);
        if (fpgaFirmware) copy->fpgaFirmware = std::make_unique<FirmwareCheck>(*fpgaFirmware);
        return copy;
    }

    // Takes the other status's links and message, its head-log record and firmware checks when it
    // carries them; the finish-anyway flag stays once set.
    void Merge(const ConnectionStatus& other) {
        control = other.control;
        waterColumn = other.waterColumn;
        snippets = other.snippets;
        bathymetry = other.bathymetry;
        sidescan = other.sidescan;
        statusText = other.statusText;
        finishAnyway = finishAnyway || other.finishAnyway;
        if (other.sonarLog) sonarLog = std::make_unique<SonarLogReport>(*other.sonarLog);
        if (other.dspFirmware) dspFirmware = std::make_unique<FirmwareCheck>(*other.dspFirmware);
        if (other.fpgaFirmware) fpgaFirmware = std::make_unique<FirmwareCheck>(*other.fpgaFirmware);
    }

    // Compatible only when both firmware checks are present and pass.
    bool FirmwareCompatible() const { return dspFirmware && fpgaFirmware && dspFirmware->Passes() && fpgaFirmware->Passes(); }

    SocketState control;
    SocketState waterColumn;
    SocketState snippets;
    SocketState bathymetry;
    SocketState sidescan;
    QString statusText;
    // Set when the user accepts a head whose firmware check failed; kept once set.
    bool finishAnyway = false;
    std::unique_ptr<SonarLogReport> sonarLog;
    std::unique_ptr<FirmwareCheck> dspFirmware;
    std::unique_ptr<FirmwareCheck> fpgaFirmware;
};

Q_DECLARE_METATYPE(std::shared_ptr<ConnectionStatus>)
