/*
 * Opens a RotatorTerminal on a scripted unit so that a test can work its controls and compare what
 * was sent, shown and stored. Bench prepares calibration, port list and settings first, because
 * the window takes them up when Make constructs it. Make has to run before Connect, Sent and the
 * history calls, which all reach into that window. Commands are read from a spy on SendCmd,
 * replies from the string list behind the replies view. The port lister is shared by all terminals
 * of the process, so the destructor clears it again.
 */
#pragma once
// A rotator terminal over the unit stand-in: the stand-in's pty is the one listed port.

#include "SettingsPanelControls/PeripheralControl/SidusTestSupport.h"
#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QListView>

#include <memory>

namespace terminaltest {

template <class T>
T* Find(QWidget* w, const char* name)
{
    // A missing child is recorded as a failure that does not stop the test, and null is still
    // returned.
    T* child = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

inline QStringList Rows(QWidget* w, const char* view)
{
    auto* list = Find<QListView>(w, view);
    return static_cast<QStringListModel*>(list->model())->stringList();
}

// model: "SS109", "SS350" or nullptr (no calibration file). ports: the listed ports; the
// stand-in's port when empty.
struct Bench {
    // Declared first so that it is destroyed last: the window and the unit go while the
    // application folder is still overridden.
    sidustest::AppFolder folder;
    std::unique_ptr<sidustest::SidusStandIn> unit;
    std::unique_ptr<RotatorTerminal> terminal;
    std::unique_ptr<QSignalSpy> sent;

    explicit Bench(const char* model, const QStringList& switches = {}, const QStringList& ports = {})
    {
        if (model) folder.CalibrateAs(model);
        QStringList listed = ports;
        if (listed.isEmpty()) {
            unit = std::make_unique<sidustest::SidusStandIn>(switches);
            listed << unit->Port();
        }
        RotatorTerminal::SetPortLister([listed] { return listed; });
        // A fresh store with small time-outs.
        SettingsPtr s = OpenSettings("rotor_terminal");
        // Tests that need other stored values write them after building the Bench and before Make,
        // since this drops whatever was there.
        s->clear();
        s->setValue("communication/read_timeout", 200);
        s->setValue("communication/send_retries", 2);
    }
    ~Bench()
    {
        terminal.reset();
        RotatorTerminal::SetPortLister({});
    }
    RotatorTerminal* Make()
    {
        // The new window is built before the assignment destroys a previous one, so a test of
        // stored settings resets terminal first.
        terminal = std::make_unique<RotatorTerminal>();
        sent = std::make_unique<QSignalSpy>(terminal.get(), &RotatorTerminal::SendCmd);
        auto* combo = Find<QComboBox>(terminal.get(), "comPortCombo");
        EXPECT_TRUE(QTest::qWaitFor([&] { return combo->count() > 0; }, 5000));
        return terminal.get();
    }
    bool Connect()
    {
        auto* button = Find<QPushButton>(terminal.get(), "connectButton");
        QTest::mouseClick(button, Qt::LeftButton);
        // The same button also disconnects, so this is meant for a terminal whose link is down.
        return QTest::qWaitFor([&] { return button->text() == "Disconnect"; }, 5000);
    }
    QStringList Sent() const
    {
        QStringList texts;
        for (const QList<QVariant>& args : *sent) texts << args.at(0).toString();
        return texts;
    }
    QStringList History() const { return Rows(terminal.get(), "repliesListView"); }
    bool WaitHistory(const QString& line, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return History().contains(line); }, timeoutMs);
    }
};

}  // namespace terminaltest
