#pragma once
// A selected-sonar forwarder whose INS, Applanix and NTRIP parts are scripted: it hands out the
// records and set-up a test sets, starts operations the test completes by hand, and counts the
// calls it gets. The file and question dialogs of the navigation GUI answer from a script.

#include "facade/SelectedBathyVeduru.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/gui/NavigationDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ScriptedOperation : public DeviceOperationProgress {
public:
    explicit ScriptedOperation(QString name) : name(std::move(name)) {}
    QString GetName() const override { return name; }
    QString name;
};

class ScriptedSelected : public zelk_gui_facade::SelectedBathyVeduru {
public:
    ScriptedSelected() : setup(std::make_shared<INSSetup>()) {}
    // Progress dialogs start their state machines, and drop them, through posted events: those
    // run while the operations still live.
    ~ScriptedSelected() override { DrainEvents(); }
    static void DrainEvents()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<INSSetup> GetINSSetup() override
    {
        return setup ? std::make_shared<INSSetup>(*setup) : nullptr;
    }
    DeviceOperationProgress* Update(const INSSetup& s) override
    {
        updates.push_back(s);
        return Start("Update");
    }
    DeviceOperationProgress* Load(QByteArray a, QByteArray b) override
    {
        loads.push_back({a, b});
        return loadRefused ? nullptr : Start("Load");
    }
    DeviceOperationProgress* RestoreFactorySettings() override
    {
        ++factoryRestores;
        return Start("Restore factory settings");
    }
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override
    {
        ++nmeaConfigurations;
        return Start("NMEA");
    }
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override
    {
        ++ppsConfigurations;
        return Start("PPS");
    }
    bool ConnectAlignment(AliCaliMan*) override
    {
        ++alignmentConnections;
        return alignmentAccepted;
    }
    uint64_t GetChanges() override { return received; }
    void ClearChanges() override { ++clears; }
    zelk_gui_facade::INSConnectionInfo GetConnectionInfo() override { return info; }
    zelk_gui_facade::ApplanixGUI GetApplanixGUI() override { return gui; }
    zelk_gui_facade::NtripSettings GetNtripSettings() override { return ntrip; }
    void ResetNtripClient() override { ++ntripResets; }

    DeviceOperationProgress* Start(const QString& name)
    {
        operations.push_back(std::make_unique<ScriptedOperation>(name));
        return operations.back().get();
    }

    std::shared_ptr<INSSetup> setup;
    std::vector<INSSetup> updates;
    std::vector<std::pair<QByteArray, QByteArray>> loads;
    std::vector<std::unique_ptr<ScriptedOperation>> operations;
    bool loadRefused = false;
    bool alignmentAccepted = false;
    uint64_t received = ~uint64_t(0);
    zelk_gui_facade::INSConnectionInfo info;
    zelk_gui_facade::ApplanixGUI gui;
    zelk_gui_facade::NtripSettings ntrip;
    int factoryRestores = 0;
    int nmeaConfigurations = 0;
    int ppsConfigurations = 0;
    int alignmentConnections = 0;
    int clears = 0;
    int ntripResets = 0;
};

// Answers the navigation GUI's dialogs while it lives: file dialogs with `path`, message boxes
// with `answer` (or `answers` by title); every box asked is kept.
struct ScriptedDialogs {
    ScriptedDialogs()
    {
        using namespace zelk_gui_facade::nav_dialogs;
        auto file = [this](QWidget*, const QString& caption, const QString&, const QString&) {
            captions.push_back(caption);
            return path;
        };
        SetOpenFileAsker(file);
        SetSaveFileAsker(file);
        SetMessageAsker([this](const Question& q) {
            asked.push_back(q);
            if (onAsk)
                onAsk(q);
            return answer;
        });
    }
    ~ScriptedDialogs()
    {
        using namespace zelk_gui_facade::nav_dialogs;
        SetOpenFileAsker({});
        SetSaveFileAsker({});
        SetMessageAsker({});
    }
    int Count(const QString& title) const
    {
        int n = 0;
        for (const auto& q : asked)
            n += q.title == title;
        return n;
    }
    QString path;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<void(const zelk_gui_facade::nav_dialogs::Question&)> onAsk;
    std::vector<QString> captions;
    std::vector<zelk_gui_facade::nav_dialogs::Question> asked;
};
