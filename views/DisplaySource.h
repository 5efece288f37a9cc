#pragma once
// What one sonar view area reads from its display facade: the layout of the area, the status
// record of the status bars and the notification panel, the display settings, the options, the
// newest sidescan image and the wedge relays, with the few requests the views make. The views
// bind to this interface; the facade's display veduru is handed to them through it.

#include "facade/api/BathyRecords.h"
#include "facade/api/DisplaySettings.h"
#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"

#include <QString>
#include <QStringList>

#include <memory>

struct ProcessedSideScanData;

namespace zelk_gui_facade {

class WedgeVeduru;

// The layout of one sonar view area.
struct DisplayViewLayout {
    bool statusBar = false;        // the sonar status strip is wanted
    bool sidescanCreated = false;  // the sidescan display is made
    bool sidescanShown = false;    // and shown
    bool qualityLegend = false;    // the bottom-quality legend is wanted
    bool logo = false;
    double sidescanLength = 0.0;  // seconds of the sidescan picture
    QStringList sonarIds;
    QStringList nickNames;
    QStringList headTexts;  // firmware text of each head
};

// The status of the sonar in focus, copied whole for each refresh step.
struct DisplayStatus {
    S7kInfo s7k;
    SonarStatusInfo sonarStatus;
    INSConnectionInfo insConnection;
    INSStatusInfo insStatus;
    ApplanixStatusInfo applanix;
    WedgeImageInfo imageInfo;
};

// Signals: DisplayChanged (1 layout, 2 display settings, 4 only their image information,
// 8 status) and OptionsChanged (1) of the base, SSReady and ShowNotification of its own.
// GUI thread only.
class DisplaySource : public IVeduruSignals {
    Q_OBJECT
public:
    explicit DisplaySource(QObject* parent = nullptr);
    ~DisplaySource() override;

    virtual DisplayViewLayout GetDisplayLayout() = 0;
    virtual DisplaySettings GetDisplaySettings() = 0;
    virtual DisplayStatus GetStatusBarInfo() = 0;
    virtual OptionsSettings GetOptions() = 0;
    virtual std::shared_ptr<ProcessedSideScanData> GetSS() = 0;
    // The wedge relay of a sonar, bound to this display; empty when the sonar is unknown.
    virtual std::shared_ptr<WedgeVeduru> GetWedgeVeduruForSonar(const QString& sonarId) = 0;
    // Asks for the notification panel again (answered by ShowNotification).
    virtual void RequestNotification() = 0;
    // false acknowledges the pending clock problems.
    virtual void SetNotificationFlag(bool pending) = 0;

signals:
    void SSReady();
    void ShowNotification();
};

}  // namespace zelk_gui_facade
