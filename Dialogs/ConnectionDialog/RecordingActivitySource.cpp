#include "Dialogs/ConnectionDialog/RecordingActivitySource.h"

#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"

std::function<ConnectionManagementView::RecordingActivity()> RecordingActivityOf(
    std::weak_ptr<zelk_gui_facade::IBathyVeduru> facade)
{
    return [facade] {
        ConnectionManagementView::RecordingActivity activity;
        const auto veduru = facade.lock();
        if (!veduru)
            return activity;
        const auto bathy = veduru->GetBathy();
        if (!bathy)
            return activity;
        activity.recordingSonarData = bathy->GetBathyState().recording;
        activity.delayedHeaveSecondsLeft = bathy->GetRecordingTimeRemaining();
        activity.posPacLogging = bathy->GetStatusInfo().logging;
        return activity;
    };
}
