#pragma once
// Turns the POS MV status notices of one live sonar into the ApplanixStatusInfo record: mode
// texts, colours, satellite counts, faults, RTK state and the GNSS and attitude HTML pages.

#include "facade/PositionVeduruBase.h"
#include "facade/api/IApplanixStatusVeduru.h"
#include "navigation/NtripTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace zelk_gui_facade {

class ApplanixStatusVeduru : public PositionVeduruBase, public IApplanixStatusVeduru {
public:
    struct Timing {
        int rtkShortMs = 5000;   // no RTK data for this long sets the short waiting mark
        int rtkLongMs = 10000;   // ... and the long one
        int faultMs = 5000;      // a fault lasting this long persists
        double satellitesStaleSeconds = 3.0;
        std::function<double()> clock;  // seconds; the system clock when empty
    };

    explicit ApplanixStatusVeduru(IVeduruSignals* emitter);
    ApplanixStatusVeduru(IVeduruSignals* emitter, Timing timing);
    ~ApplanixStatusVeduru() override;

    ApplanixStatusInfo GetApplanixStatus() override { return m_info; }

    void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags) override;
    void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags) override;
    void OnINSSystemChanged() override {}
    // The NTRIP client part and the RTK text from a client status (the INS sub-facade stamps the
    // announced address and the transmission watchdog into it).
    void OnNtripStatusChanged(std::shared_ptr<NtripStatus> status, NtripStatusHint::Hint hint);

    // " 59°30'00.00\" S"; longitude degrees have three digits; NaN gives "N/A".
    static QString LatitudeText(double degrees);
    static QString LongitudeText(double degrees);

protected:
    void _BeforeParserChange() override;

private:
    // The RTK input statistics of a status.
    struct RtkRecord {
        uint64_t bytes = 0;
        uint16_t dataReceived = 0;
        uint64_t corrections1 = 0;
        uint64_t corrections2 = 0;
        uint32_t basePosition1 = 0;
        uint32_t basePosition2 = 0;
        uint64_t badData = 0;
        uint8_t inputActive = 0;
    };
    // What the RTK text uses of the NTRIP client's last status.
    struct NtripView {
        QString announcedAddress;
        uint16_t serverPort = 0;
        uint32_t rtkClients = 0;
        QString serverError;
        QString serverNotice;
        bool transmissionTimedOut = false;
    };

    static NtripView View(const NtripStatus& status);
    double _Now() const;
    void _Emit();
    void _UpdateRtkText(const RtkRecord& record, const NtripView& ntrip, bool waitingTexts);
    void _UpdateGnssPage();
    void _UpdateAttitudePage(const INSStatus& status);
    void _UpdateFaults(const INSStatus& status);
    void _UpdateLband(const INSStatus& status);
    void _UpdateLogging(const INSStatus& status);
    void _PersistFaults();

    ApplanixStatusInfo m_info;
    bool m_customSecondaryAntenna = false;
    bool m_baselineZero = false;
    double m_primarySatellitesTime = 0.0;
    double m_secondarySatellitesTime = 0.0;
    bool m_auxGnssInput = false;
    RtkRecord m_rtkRecord;
    bool m_rtkInputPort = false;
    QString m_inputTypeName = QStringLiteral("Unknown");
    uint8_t m_ethernetInput = 0;
    QString m_rtkServerAddress;
    uint16_t m_rtkServerPort = 0;
    NtripView m_ntrip;
    bool m_dataWait5 = true;
    QTimer* m_timer5;
    bool m_dataWait10 = true;
    QTimer* m_timer10;
    QTimer* m_faultTimer;
    Timing m_timing;
};

}  // namespace zelk_gui_facade
