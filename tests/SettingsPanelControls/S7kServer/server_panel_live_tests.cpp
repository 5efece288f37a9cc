// The 7k server panel bound, through the selected-sonar forwarder, to the bathymetric
// sub-facade of a live machine connected to kestro: the panel starts and stops the machine's
// real 7k server, sets its port and flags, and shows its message lines.

#include "facade/live/BathyFixture.h"

#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"
#include "SettingsPanelControls/S7kServer/S7kServerPanel.h"

#include "facade/SelectedBathyVeduru.h"
#include "services/SettingsKeys.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace zelk_gui_facade;

namespace {

// The source directory is a macro holding a string literal, which the compiler joins with the
// relative path of the client script.
const QString kClient = QStringLiteral(ZELK_SOURCE_DIR "/tests/Export/server/s7k_client.py");

// Drives the real server through the panel, so results arrive with a delay. Tests wait for the
// reported state instead of checking right after a click.
class S7kServerPanelOnKestro : public BathyOnKestro {
protected:
    // The server's settings kept from an earlier test go back to the defaults.
    void SetUp() override
    {
        BathyOnKestro::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteS7kServerPort(7000);
        // The settings are written and synced before Bind connects the head, so the machine starts
        // with them. Auto start must be true, because Bind waits for the server to come up
        // unasked.
        SettingsPtr sonar = OpenSonarSettings(QStringLiteral("62810-1-b_1234"), true);
        sonar->setValue("S7kSettings/auto_start", true);
        sonar->setValue("S7kSettings/force_push", false);
        sonar->setValue("S7kSettings/real_time_export", true);
        sonar->sync();
    }
    void TearDown() override
    {
        // Helper processes may still run when a test ends early. Waiting after the kill makes sure
        // that their ports are released before the next test.
        for (QProcess* p : {&client, &occupant})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        // Taken down from the outside in: the panel first, then the forwarder it is bound to, and
        // the base fixture's objects last.
        panel.reset();
        selected.reset();
        BathyOnKestro::TearDown();
    }
    // Connects the head and binds a shown panel to it; the server starts by itself (auto start).
    void Bind()
    {
        // Callers must check HasFatalFailure after Bind as well, since a failed assertion in a
        // helper leaves only that helper.
        ConnectSingle();
        if (HasFatalFailure())
            return;
        // The panel talks to the forwarder, and the forwarder to the live machine's facade, as in
        // the panel's other tests but with nothing recorded or replaced.
        selected = std::make_shared<SelectedBathyVeduru>();
        selected->SetVeduru(veduru);
        panel = std::make_unique<S7kServerPanel>();
        panel->SetVeduru(selected);
        panel->show();
        start = panel->findChild<QPushButton*>(QStringLiteral("StartServerButton"));
        status = panel->findChild<QLabel*>(QStringLiteral("ServerStatusLabel"));
        port = panel->findChild<QLineEdit*>(QStringLiteral("SetPortLineEdit"));
        // The pointers are checked before the wait below uses them, also in the failure text.
        ASSERT_TRUE(start && status && port);
        ASSERT_TRUE(WaitUntil([&] { return status->text() == "Server Started"; }, 20000)) << Shown();
    }
    // Describes label, button and raw state for failure messages, which tells a panel that lags
    // behind from a server that did not change.
    std::string Shown() const
    {
        return (status->text() + " / " + start->text() + " / state " +
                QString::number(selected->GetS7kInfo().settings.values[5]))
            .toStdString();
    }
    QCheckBox* Box(const char* name) const { return panel->findChild<QCheckBox*>(QString::fromLatin1(name)); }
    QString WindowText() const
    {
        auto* window = panel->findChild<S7kServerMessageWindow*>();
        // An empty text stands for a missing window, so the waiting conditions can call this at
        // any time.
        return window ? window->findChild<QTextEdit*>(QStringLiteral("S7kLogTextEdit"))->toPlainText() : QString();
    }
    static bool Listening(uint16_t p, const char* address = "127.0.0.1")
    {
        // With -z, nc only tries to connect and sends no data; exit code 0 means that something
        // accepted on that port.
        return QProcess::execute(QStringLiteral("nc"), {"-z", address, QString::number(p)}) == 0;
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void StopServer()
    {
        // The button toggles, so clicking it while the server is stopped would start it instead.
        ASSERT_EQ(start->text(), "Stop Server");
        Click(start);
        ASSERT_TRUE(WaitUntil([&] { return status->text() == "Server Stopped"; }, 20000)) << Shown();
    }
    // Requires a stopped server, because the field is disabled while it listens. The old text is
    // selected so that typing replaces it.
    void TypePort(uint16_t p)
    {
        port->selectAll();
        QTest::keyClicks(port, QString::number(p));
        QTest::keyClick(port, Qt::Key_Return);
        // Waits for the port the machine reports, not for the text in the field, so a start right
        // afterwards uses the new port.
        ASSERT_TRUE(WaitUntil([&] { return selected->GetS7kInfo().settings.port == p; }, 20000));
    }

    std::shared_ptr<SelectedBathyVeduru> selected;
    std::unique_ptr<S7kServerPanel> panel;
    QPushButton* start = nullptr;
    QLabel* status = nullptr;
    QLineEdit* port = nullptr;
    QProcess client;
    QProcess occupant;
};

TEST_F(S7kServerPanelOnKestro, StartsAndStopsTheServerOnTheChosenPortAndShowsItsLines)
{
    Bind();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(start->text(), "Stop Server");
    EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(port->text(), QString::number(selected->GetS7kInfo().settings.port));
    EXPECT_TRUE(Listening(selected->GetS7kInfo().settings.port));
    // Opened before the restart, since lines that arrive without a window are not kept and the
    // checks below need them.
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("OpenMessageWindowButton")), Qt::LeftButton);

    // Remembered now, because the settings will hold the new port by the time the old one is
    // tested.
    const uint16_t first = selected->GetS7kInfo().settings.port;
    StopServer();
    EXPECT_EQ(start->text(), "Start Server");
    EXPECT_TRUE(port->isEnabled());
    EXPECT_FALSE(Listening(first));

    // Kept in a signed 16-bit number, 40011 would turn into -25525.
    TypePort(40011);  // above the signed 16-bit range
    EXPECT_EQ(port->text(), "40011");
    Click(start);
    ASSERT_TRUE(WaitUntil([&] { return status->text() == "Server Started"; }, 20000)) << Shown();
    EXPECT_EQ(start->text(), "Stop Server");
    EXPECT_FALSE(port->isEnabled());
    EXPECT_TRUE(Listening(40011));
    // The second address given to the loopback device in the test's network namespace must refuse
    // the connection.
    EXPECT_FALSE(Listening(40011, "10.77.0.2"));  // loopback only, as configured by default

    // A client subscribes and gets the acknowledgement and the head's records.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("python3"), {kClient, "127.0.0.1", "40011", "4", "sub:7000,7027"});
    ASSERT_TRUE(client.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return client.state() == QProcess::NotRunning; }, 30000));
    const QString received = QString::fromUtf8(client.readAll());
    EXPECT_EQ(client.exitCode(), 0) << received.toStdString();
    // The acknowledgement, 7501, must come first. The newline in the next check ties 7000 or 7027
    // to the start of a later line, so the same digits inside another line don't count.
    EXPECT_TRUE(received.startsWith("7501 ")) << received.toStdString();
    EXPECT_TRUE(received.contains("\n7000 ") || received.contains("\n7027 ")) << received.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return WindowText().contains("Adding listener on Socket Descriptor"); }, 10000))
        << WindowText().toStdString();
    EXPECT_TRUE(WindowText().contains(" - Start listening on port: 40011\n")) << WindowText().toStdString();

    // The boxes change the machine's 7k settings, and show what it reports back.
    const S7kSettings before = selected->GetS7kInfo().settings;
    // The reader is a plain function pointer, which a lambda without captures converts to, so one
    // loop serves three different fields.
    struct BoxCase {
        const char* name;
        bool (*read)(const S7kSettings&);
    };
    const BoxCase boxes[] = {
        {"AutoStartCheckBox", [](const S7kSettings& s) { return s.auto_start; }},
        {"ForcePushCheckBox", [](const S7kSettings& s) { return s.force_push; }},
        {"exportS7kCheckBox", [](const S7kSettings& s) { return s.real_time_export; }},
    };
    for (const BoxCase& b : boxes) {
        QCheckBox* box = Box(b.name);
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->isChecked(), b.read(before)) << b.name;
        QTest::mouseClick(box, Qt::LeftButton);
        // Waits until the machine itself reports the flipped value; the box alone would change at
        // the click even if the command were lost.
        EXPECT_TRUE(WaitUntil([&] { return b.read(selected->GetS7kInfo().settings) != b.read(before); }, 20000))
            << b.name;
        EXPECT_EQ(box->isChecked(), b.read(selected->GetS7kInfo().settings)) << b.name;
    }

    StopServer();
    EXPECT_FALSE(Listening(40011));
}

TEST_F(S7kServerPanelOnKestro, AStartOnATakenPortFailsAndLeavesTheButtonAtStart)
{
    Bind();
    if (HasFatalFailure())
        return;
    occupant.setProcessChannelMode(QProcess::MergedChannels);
    // The script takes the port, reports "ready" and then blocks on its input, so it holds the
    // port until it is killed. The flush is needed because Python buffers output written to a
    // pipe.
    occupant.start(QStringLiteral("python3"),
                   {"-c", "import socket, sys\n"
                          "s = socket.socket()\n"
                          "s.bind(('127.0.0.1', 7012))\n"
                          "s.listen(1)\n"
                          "print('ready', flush=True)\n"
                          "sys.stdin.read()\n"});
    ASSERT_TRUE(occupant.waitForStarted());
    // Also stops waiting when the script has ended, for example because it could not bind; the
    // next check then fails on the missing "ready".
    ASSERT_TRUE(WaitUntil([&] { return occupant.canReadLine() || occupant.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(occupant.readLine().trimmed(), "ready");

    // The running server has to stop first, as the port can't be edited before that.
    StopServer();
    TypePort(7012);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("OpenMessageWindowButton")), Qt::LeftButton);
    Click(start);
    // The label already says "Server Stopped" before this click, so only state 2 shows that the
    // start was tried and failed.
    ASSERT_TRUE(WaitUntil([&] { return selected->GetS7kInfo().settings.values[5] == 2; }, 20000)) << Shown();
    // Lets events that are still queued reach the panel before its controls are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(start->text(), "Start Server");
    EXPECT_EQ(status->text(), "Server Stopped");
    EXPECT_TRUE(port->isEnabled());
    EXPECT_EQ(selected->GetS7kInfo().failureText, "S7k Server Failure: Port");
    EXPECT_TRUE(WaitUntil([&] { return WindowText().contains("Was not able to start listening on port 7012"); }, 10000))
        << WindowText().toStdString();

    // Once the port is free again the same button starts the server.
    occupant.kill();
    // The port is free only once the process has ended, so the new start has to wait for that.
    occupant.waitForFinished();
    // No port is typed again: 7012 is still set after the failure, and the click must ask for a
    // start, not a stop.
    Click(start);
    ASSERT_TRUE(WaitUntil([&] { return status->text() == "Server Started"; }, 20000)) << Shown();
    EXPECT_TRUE(Listening(7012));
}

}  // namespace
