// A display facade whose records the test sets, counting the requests the views make.
#pragma once

#include "facade/DisplayVeduru.h"
#include "imaging/ProcessedData.h"

#include <QLabel>

#include <gtest/gtest.h>
#include <QWidget>

#include <map>
#include <memory>

// Changing a record here sends no signal; a test emits the matching one itself when a view should
// read again. Getters return copies, except for the side-scan data, which is shared.
class FakeDisplay : public zelk_gui_facade::DisplayVeduru {
public:
    zelk_gui_facade::DisplayLayout layout;
    zelk_gui_facade::DisplaySettings settings;
    zelk_gui_facade::StatusBarInfo status;
    zelk_gui_facade::OptionsSettings options;
    std::shared_ptr<ProcessedSideScanData> sidescan;
    // Mutable because the const getter counts its calls, which lets a test see how often a view
    // fetches the whole status record.
    mutable int statusCopies = 0;
    int notificationRequests = 0;
    std::vector<bool> notificationFlags;
    std::vector<QString> relayRequests;

    zelk_gui_facade::DisplayLayout GetDisplayLayout() const override { return layout; }
    zelk_gui_facade::DisplaySettings GetDisplaySettings() const override { return settings; }
    zelk_gui_facade::StatusBarInfo GetStatusBarInfo() const override
    {
        ++statusCopies;
        return status;
    }
    zelk_gui_facade::OptionsSettings GetOptions() const override { return options; }
    std::shared_ptr<ProcessedSideScanData> GetSS() const override { return sidescan; }
    std::shared_ptr<zelk_gui_facade::WedgeVeduru> GetWedgeVeduruForSonar(const QString& id) override
    {
        // The id is kept for the test to check, and the null reply means that a view gets no wedge
        // relay.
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
        // The flag is written back into the status, so the next GetStatusBarInfo reports it, but
        // no signal announces the change.
        status.imageInfo.notificationPending = pending;
    }
};

// Searches all descendants by object name and type. A miss marks the test failed without stopping
// it, and null is returned.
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
