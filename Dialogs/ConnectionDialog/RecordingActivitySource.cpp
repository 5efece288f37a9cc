#include "Dialogs/ConnectionDialog/RecordingActivitySource.h"

#include "facade/api/VeduruInterfaces.h"

std::function<ConnectionManagementView::RecordingActivity()> RecordingActivityOf(
    std::weak_ptr<zelk_gui_facade::IBathyVeduru> facade)
{
    return [facade] {
        ConnectionManagementView::RecordingActivity activity;
        const auto veduru = facade.lock();
        if (!veduru)
            return activity;
        const zelk_gui_facade::LiveRecordingActivity live = veduru->GetLiveRecordingActivity();
        activity.recordingSonarData = live.recording;
        activity.delayedHeaveSecondsLeft = live.delayedHeaveSecondsLeft;
        activity.posPacLogging = live.insLogging;
        return activity;
    };
}
