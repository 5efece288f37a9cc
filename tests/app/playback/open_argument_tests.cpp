// zelkgui -OpenRecording with the session folder, a run folder or a run's recording: the window
// plays the session, shows the recorded head's name and keeps the connection dialog closed.
#include "app/GuiCreators.h"
#include "app/MainWindow.h"
#include "facade/Veduru.h"
#include "facade/api/GUIProtege.h"
#include "machines/playback/PlaybackFixtures.h"
#include "model/SonarSetup.h"
#include "services/static/Branding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zelk_gui_facade;

namespace {

// Runs the event loop in slices of up to 20 ms until the condition holds, and gives false once
// more than limitMs have passed. The condition is tested before the clock, so one that already
// holds returns true without a single event being processed.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Gives an empty string while no label carries the prefix. A wait with contains() then simply goes
// on, but a check that some text is absent would pass on it too, so wait for the expected name
// first.
QString SonarNameLine(const QWidget& window)
{
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text().startsWith("Sonar Name:")) return label->text();
    return QString();
}

TEST(OpenRecordingArgument, SessionRunFolderAndRecordingOpenTheSessionWithItsHeadNameAndNoDialog)
{
    RegisterGuiCreators();
    QTemporaryDir area;
    const QString session = area.filePath("2024-05-01-12_30_45");
    {
        playtest::SessionFolder folder;
        folder.Write(playtest::Pings({100.0, 100.1, 100.2, 100.3}), false, [](ZelkFile_V7& f) {
            SonarSetup setup;
            setup.SetStartRange(1.0);
            setup.SetStopRange(40.0);
            std::strcpy(setup.GetSetupData().sonar_id, "62810-x_Simulator");
            f.WriteSonarSetup(0, &setup);
        });
        ASSERT_TRUE(QDir().rename(folder.Path(), session));
    }
    // Three ways to name one recording: the session, its run folder 0 and the file in it. The
    // title expected below is built from session, not from path, so it must come out the same for
    // each.
    for (const QString& path : {session, session + "/0", session + "/0/sonarFile.zqm"}) {
        SCOPED_TRACE(path.toStdString());
        MainWindow window(nullptr, {"zelkgui", "-OpenRecording", path});
        EXPECT_EQ(window.StartupExitCode(), 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int playbacks = 0;
        for (const GUIProtege& p : window.GetVeduru()->GetProteges()) playbacks += p.mode == Playback;
        EXPECT_EQ(playbacks, 1);
        EXPECT_EQ(window.windowTitle(),
                  Branding::GetFullApplicationName() + " - Playback: " + QDir::toNativeSeparators(session));
        EXPECT_TRUE(WaitUntil([&] { return SonarNameLine(window).contains("62810-x_Simulator"); }))
            << SonarNameLine(window).toStdString();
        EXPECT_FALSE(SonarNameLine(window).contains("2024-05-01")) << SonarNameLine(window).toStdString();
        // The start's queued requests have run: the dialog stayed closed, and comes when asked for.
        EXPECT_FALSE(window.GetConnectionDialog()->isVisible());
        // Ctrl+O shows that the dialog can still come up, which gives the check before it its
        // meaning: it was closed, not missing.
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(WaitUntil([&] { return window.GetConnectionDialog()->isVisible(); }));
        window.GetConnectionDialog()->hide();
        window.GetVeduru()->CloseAll();
    }
}

}  // namespace
