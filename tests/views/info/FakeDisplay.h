// A display whose records the test sets, counting the requests the views make.
#pragma once

#include "imaging/ProcessedData.h"
#include "views/DisplaySource.h"

#include <QLabel>

#include <gtest/gtest.h>
#include <QWidget>

#include <map>
#include <memory>

class FakeDisplay : public zelk_gui_facade::DisplaySource {
public:
    zelk_gui_facade::DisplayViewLayout layout;
    zelk_gui_facade::DisplaySettings settings;
    zelk_gui_facade::DisplayStatus status;
    zelk_gui_facade::OptionsSettings options;
    std::shared_ptr<ProcessedSideScanData> sidescan;
    int statusCopies = 0;
    int notificationRequests = 0;
    std::vector<bool> notificationFlags;
    std::vector<QString> relayRequests;

    zelk_gui_facade::DisplayViewLayout GetDisplayLayout() override { return layout; }
    zelk_gui_facade::DisplaySettings GetDisplaySettings() override { return settings; }
    zelk_gui_facade::DisplayStatus GetStatusBarInfo() override
    {
        ++statusCopies;
        return status;
    }
    zelk_gui_facade::OptionsSettings GetOptions() override { return options; }
    std::shared_ptr<ProcessedSideScanData> GetSS() override { return sidescan; }
    std::shared_ptr<zelk_gui_facade::WedgeVeduru> GetWedgeVeduruForSonar(const QString& id) override
    {
        relayRequests.push_back(id);
        return nullptr;
    }
    // As the facade does: a request for the notifications is answered by ShowNotification.
    void RequestNotification() override
    {
        ++notificationRequests;
        emit ShowNotification();
    }
    void SetNotificationFlag(bool pending) override
    {
        notificationFlags.push_back(pending);
        status.imageInfo.notificationPending = pending;
    }
};

template <typename T = QWidget>
T* Child(const QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        ADD_FAILURE() << "no child " << name;
    return child;
}

inline QString Style(const QWidget* parent, const char* name) { return Child(parent, name)->styleSheet(); }
inline QString Text(const QWidget* parent, const char* name) { return Child<QLabel>(parent, name)->text(); }
