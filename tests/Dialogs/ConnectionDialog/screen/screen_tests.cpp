// What a person sees on the "Connection State" tab once a head is connected: three green
// squares beside the step texts and the message, on the dialog's dark background.
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionStateLines.h"
#include "Dialogs/ConnectionDialog/LinkStateWidget.h"
#include "facade/Veduru.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace zelk_gui_facade;

namespace {

// The same part number goes into the model kind, the settings name, the simulated head's arguments
// and the request. They have to agree, or the head would be checked against other settings.
const QString kPart = QStringLiteral("62810-1-b");

// Runs an event loop in steps of 10 ms, so that timers, sockets and queued signals go on working
// while the test waits. The condition is checked before the clock: one that already holds returns
// at once, and one that comes true in the last step still counts.
bool WaitFor(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The "ok" colour is (0, 255, 127): 255 > 200, 0 < 60 and 127 lies between 90 and 170. The error
// colour (255, 127, 127) and grey both fail on green, and the margins leave room for small
// differences in rendering.
bool Greenish(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) > 90 && qBlue(c) < 170; }

// Sets up a simulated head as a separate process, along with the settings that make the dialog
// judge it healthy. A skip in SetUp still runs TearDown, which is why that one checks whether the
// process is running.
class DialogOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no X display (xvfb-run)";
        // The head listens on the loopback address. In a network namespace of its own it cannot
        // clash with the ports of another program.
        if (!std::getenv("ZELK_TEST_NETNS")) GTEST_SKIP() << "no private network namespace";
        // Serves only to derive the model kind from the part number, which selects the factory
        // settings to fill.
        SonarInfo probe;
        probe.SetValue(SonarInfo::PartNumber, kPart);
        SettingsPtr factory = OpenSonarKindFactorySettings(probe.GetModelKind(), false);
        // These two values have to fit the versions the test puts into the request. The DSP one is
        // equal, and the FPGA one, 7141-master, is the beginning of 7141-master-1187-3f2c9e1.
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        // The name is the part number and the serial number, 62810-1-b_1234. The same serial goes
        // to the head as "#1234" and into the request as "1234".
        SettingsPtr sonar = OpenSonarSettings(kPart + "_1234", true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        // Writes the values out, so that settings opened later elsewhere in the program can read
        // them.
        sonar->sync();
        // A healthy simulated head: its reset registers are there, its log is clean.
        const QString registers =
            dir.filePath("sim/sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers");
        QDir().mkpath(registers);
        QDir().mkpath(dir.filePath("sim/mnt"));
        for (const char* name : {"SYSCR", "SWRST"}) {
            QFile f(registers + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("0\n");
        }
        // Both output streams arrive as one, so the start message is found whichever stream it is
        // written to.
        kestro.setProcessChannelMode(QProcess::MergedChannels);
        kestro.start(QStringLiteral(ZELK_KESTRO), {"-B", "127.0.0.1", "-D", dir.filePath("sim"), "-L",
                                                   dir.filePath("kestro.log"), "-S", "#1234", "-N", kPart});
        ASSERT_TRUE(kestro.waitForStarted());
        // Collects the output over all polls, since the awaited line may arrive in pieces.
        QByteArray out;
        ASSERT_TRUE(WaitFor([&] {
            out += kestro.readAll();
            return out.contains("Starting periodic household process");
        }, 10000));
    }
    void TearDown() override
    {
        // The dialog and the facade go while the head still runs, so they do not see the
        // connection break during the teardown.
        dialog.reset();
        veduru.reset();
        if (kestro.state() != QProcess::NotRunning) {
            kestro.kill();
            kestro.waitForFinished();
        }
    }
    // Declared before the process and so destroyed after it: the folder with the head's files and
    // log outlives the head.
    QTemporaryDir dir;
    QProcess kestro;
    std::shared_ptr<Veduru> veduru;
    std::unique_ptr<ConnectionDialog> dialog;
};

}  // namespace

TEST_F(DialogOnScreen, ConnectedHeadShowsThreeGreenSquares)
{
    veduru = std::make_shared<Veduru>();
    dialog = std::make_unique<ConnectionDialog>();
    dialog->SetVeduru(veduru);
    // The request is filled by hand, so the test needs no search for heads on the network.
    auto request = std::make_shared<ConnectionRequest>();
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, kPart);
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    request->SetPrimary(head);
    dialog->_ConnectSonars(request);
    // The rows are part of the condition because the next line takes the first one without a
    // check.
    ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible() && !dialog->GetRows().empty(); }, 30000));
    ConnectionStateLines* lines = dialog->GetRows()[0]->stateLines;
    // Wait for the firmware check and the head log to settle.
    ASSERT_TRUE(WaitFor([&] { return lines->findChild<QLabel*>("kestroLogLabel")->text() == "Sonar Log"; }, 30000));
    // The dialog hides itself once connected, so it is shown again for the picture.
    dialog->show();
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }, 5000));
    // The control and firmware steps may still settle after the log did (a loaded machine):
    // grab until the three squares are green, or the time is up.
    const auto centreOf = [&](const char* name) {
        // Grabbed pixels are in the dialog's coordinates, so the centre is mapped from the
        // indicator to the dialog. It is worked out anew on each call, because a changed message
        // can shift the layout.
        auto* indicator = lines->findChild<LinkStateWidget*>(name);
        return indicator->mapTo(dialog.get(), indicator->rect().center());
    };
    QImage shot;
    // The result is dropped on purpose: after a timeout the checks below fail one by one, each
    // naming its indicator, and shot still holds the last picture.
    WaitFor([&] {
        shot = dialog->grab().toImage();
        for (const char* name : {"controlState", "fwState", "logState"})
            if (!Greenish(shot.pixel(centreOf(name))))
                return false;
        return true;
    }, 30000);
    const char* keep = std::getenv("TEST_TMPDIR");  // the run's own folder, for a look afterwards
    shot.save(QDir(keep ? QString::fromLocal8Bit(keep) : QDir::tempPath()).filePath("connectiondialog_state.png"));
    for (const char* name : {"controlState", "fwState", "logState"}) {
        const QPoint centre = centreOf(name);
        EXPECT_TRUE(Greenish(shot.pixel(centre)))
            << name << " " << std::hex << shot.pixel(centre) << ": "
            << lines->findChild<QLabel*>("labelConnectionState")->text().toStdString() << " (rows "
            << dialog->GetRows().size() << ", shown " << lines->isVisible() << ", indicator shown "
            << lines->findChild<LinkStateWidget*>(name)->isVisible() << ")";
    }
    // The message: light text on the dark background.
    auto* message = lines->findChild<QLabel*>("labelConnectionState");
    // The message label's rectangle in the coordinates of the grabbed picture.
    const QRect area(message->mapTo(dialog.get(), QPoint(0, 0)), message->size());
    int light = 0, dark = 0;
    for (int y = area.top(); y < area.bottom(); y += 2)
        for (int x = area.left(); x < area.right(); x += 2) {
            // Every second pixel in both directions is sampled. Values from 90 to 180, such as the
            // smoothed edges of letters, count as neither light nor dark.
            const int v = qGray(shot.pixel(x, y));
            light += v > 180;
            dark += v < 90;
        }
    EXPECT_GT(light, 20);
    // Text covers little of its area, so the background has to outweigh it clearly: 21 light
    // samples need at least 106 dark ones.
    EXPECT_GT(dark, light * 5);
}
