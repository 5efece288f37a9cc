// The detection panels on the real facade playing a recording written here: bound in answer to
// the selection, as the side panel binds them, they show the selection's state.

#include "machines/live/CommandFixture.h"
#include "machines/live/LiveFixture.h"
#include "machines/playback/PlaybackFixtures.h"

#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "SettingsPanelControls/Detection/MotionDetectPanel.h"
#include "SettingsPanelControls/Detection/SideLobePanel.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/ControlTypes.h"
#include "services/SettingsStore.h"
#include "facade/api/DetectionVeduru.h"
#include "facade/api/GUIProtege.h"
#include "services/FilePath.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Drives the detection panels through a real Veduru, once on a written recording and once
// connected to a running kestro process. In both tests a panel is handed the facade, a selection
// supplies its state, and qWaitFor keeps the event loop turning until the panel's enabled state
// follows. The recording test goes on to click through the motion panel and checks what arrives in
// the facade's settings. The live test stops the process and expects the panel to disable.
TEST(DetectionOnTheFacade, PanelsBoundAtTheSelectionFollowAPlayedRecording)
{
    REQUIRE_PRIVATE_NETWORK();  // the playback graph's alarm port
    QTemporaryDir area;
    SetRecordingArea(area.path());
    playtest::SessionFolder folder;
    std::vector<double> stamps;
    // Thirty stamps 0.1 apart: i = 0 gives 100.0 and i = 29 gives 102.9.
    for (int i = 0; i < 30; ++i)
        stamps.push_back(100.0 + 0.1 * i);
    auto pings = playtest::Pings(stamps);
    for (auto& p : pings)
        p.bathy = false;
    folder.Write(pings);

    auto veduru = std::make_shared<Veduru>();
    MotionDetectPanel motion;
    motion.show();
    SideLobePanel sideLobe;
    sideLobe.show();
    QObject receiver;
    // Later ProtegesChanged hints find this set and leave the panels alone, so each panel is bound
    // once, inside the first such signal.
    bool bound = false;
    QObject::connect(veduru.get(), &IVeduruSignals::VeduruChanged, &receiver, [&](VeduruHint hint) {
        if (!hint.Has(VeduruHint::ProtegesChanged) || bound)
            return;
        bound = true;
        motion.SetVeduru(veduru);
        sideLobe.SetVeduru(veduru);
    });
    ASSERT_TRUE(veduru->OpenRecording(folder.Path()));
    // The handler runs directly within the emitting call, so this holds only if the hint was
    // emitted before OpenRecording returned.
    ASSERT_TRUE(bound);
    // No event has run yet: the selection's burst reached the side-lobe panel bound inside it.
    EXPECT_TRUE(sideLobe.isEnabled());

    const auto detection = veduru->GetDetection();
    ASSERT_NE(detection, nullptr);
    // The motion panel, unlike the side-lobe panel, is given up to 20 s of event processing to
    // become enabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.isEnabled(); }, 20000));

    auto* grid = qobject_cast<QGridLayout*>(motion.layout());
    // The check box is found by its grid cell, row 1 and column 1, so rearranging the panel's
    // layout means changing this lookup and the button's at (3, 0).
    auto* motionBox = qobject_cast<QCheckBox*>(grid->itemAtPosition(1, 1)->widget());
    ASSERT_FALSE(motionBox->isChecked());
    // A spy counts only emissions after its construction, so it has to exist before the click.
    QSignalSpy changes(detection->signalEmitter, &IVeduruSignals::DetectionChanged);
    QTest::mouseClick(motionBox, Qt::LeftButton);
    // The click toggles the box by itself, so the facade's own settings are polled to prove that
    // the change got through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detection->GetDetectionSettings().motionFlag; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 5000));
    EXPECT_TRUE(motionBox->isChecked());

    auto* button = qobject_cast<QPushButton*>(grid->itemAtPosition(3, 0)->widget());
    QTest::mouseClick(button, Qt::LeftButton);
    // No event loop runs between the click and this search, so the viewer must be created during
    // the click, as a descendant of the panel.
    const QList<HeatMapViewer*> viewers = motion.findChildren<HeatMapViewer*>();
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(viewers.front()->GetSonarId(), veduru->GetCurrentProtege().id);
    auto* service = viewers.front()->findChild<QGroupBox*>("commandServiceSetupGroupBox");
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->isEnabled());  // a recording has no live head

    veduru->CloseAll();
    // Widgets released with deleteLater() go away only when their DeferredDelete event is
    // delivered. processEvents() does not deliver those outside a running loop, hence the explicit
    // send first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(motion.findChildren<HeatMapViewer*>().isEmpty());
}

// The motion panel on a live forward-looking head follows the control link: when the head goes
// away the facade reports the detection settings again and the panel disables.
TEST(DetectionOnTheFacade, MotionPanelDisablesWhenTheControlLinkDrops)
{
    REQUIRE_PRIVATE_NETWORK();
    if (!QFile::exists(KestroProcess::Program()))
        GTEST_SKIP() << "kestro is not built beside the test binary";
    const QString part = QStringLiteral("62801-1-b");
    SettingsPtr factory = OpenSonarKindFactorySettings(1, false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    // Both settings stores are filled and synced before the process starts and the facade
    // connects.
    factory->sync();
    SettingsPtr sonar = OpenSonarSettings(part + "_1234", true);
    sonar->setValue("Config/trigger_mode", 0);
    sonar->setValue("Gui/use_passive_connection", false);
    sonar->sync();
    SetSonarBuilderFactory(nullptr);
    QTemporaryDir area;
    SetRecordingArea(area.path());
    KestroProcess kestro;
    ASSERT_TRUE(kestro.Start(part));

    auto veduru = std::make_shared<Veduru>();
    auto head = KestroHeadInfo();
    head->SetValue(SonarInfo::PartNumber, part);
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(head);
    veduru->Connect(request);
    const int id = veduru->GetCurrentProtege().id;
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetFWD()->GetFWDState().controlsEnabled; }, 30000));

    MotionDetectPanel motion;
    motion.SetVeduru(veduru);
    // The panel was bound after the head had connected, so the same id is selected again to have
    // its state sent to the new listener.
    veduru->Select(id);  // the selection's burst
    ASSERT_TRUE(QTest::qWaitFor([&] { return motion.isEnabled(); }, 10000));

    kestro.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !motion.isEnabled(); }, 30000));
    // Read before CloseAll(), so the disabled state comes from the lost link and not from closing
    // the head.
    EXPECT_FALSE(veduru->GetDetection()->GetDetectionSettings().enabled);
    veduru->CloseAll();
}

}  // namespace
