// The key handler as the program installs it: over the facade core, with a bathymetric head on
// kestro (and a forward-looking one) connected through a connection request, the protege's
// sub-facade found per key press.

#include "app/KeyShortcutHandler.h"
#include "facade/FWDVeduru.h"
#include "facade/Veduru.h"
#include "facade/live/BathyFixture.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Counts the key presses the installed event filter lets through. A press the filter consumes
// never reaches keyPressEvent, so the count stays at 0 for handled keys.
class CountingWindow : public QMainWindow {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // QTest::keyClick with a modifier also sends a press of the modifier key itself. Without
        // this test Shift+Q would count as 2 presses, not 1.
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            ++presses;
        QMainWindow::keyPressEvent(e);
    }
};

// SetUp writes the settings before it starts the head, and the tests build the facade only
// afterwards, so both find the values in place. A skip or failed assertion in SetUp keeps the test
// body from running.
class VeduruKeysOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        SettingsPtr factory = OpenSonarKindFactorySettings(KestroHeadInfo()->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        SettingsPtr sonar = OpenSonarSettings(kKestroPartNumber + "_1234", true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
        ASSERT_TRUE(head.Start("127.0.0.1", "1234"));
    }
    // Runs after a failed ASSERT in a test body too, so the facade is dropped while the fixture's
    // head still exists.
    void TearDown() override { veduru.reset(); }

    // Members are destroyed in reverse order: the window goes first and the head last.
    KestroAt head;
    std::shared_ptr<Veduru> veduru;
    CountingWindow window;
};

TEST_F(VeduruKeysOnKestro, KeysReachTheCurrentProtegesSubFacadeUntilTheFacadeIsGone)
{
    veduru = std::make_shared<Veduru>();
    window.installEventFilter(new KeyShortcutHandler(veduru, &window));
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(RequestHead("127.0.0.1", "1234", 0));
    veduru->Connect(request);
    // Nothing is waited for between Connect and this lookup: the current protege and its
    // sub-facade must exist when Connect returns. Only the enabling of the controls takes time.
    const std::shared_ptr<BathyVeduru> bathy = veduru->GetBathyVeduru(veduru->GetCurrentProtege().id);
    ASSERT_TRUE(bathy);
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000));

    // Starting values are read only once the controls are enabled. The checks below are relative
    // to them, so no default is assumed.
    const double angle = bathy->GetBathyState().openingAngle;
    const double gamma = bathy->GetOptions().gamma;
    QTest::keyClick(&window, Qt::Key_A);
    QTest::keyClick(&window, Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(window.presses, 0);
    // The head's answer comes back into the record; the gamma is the display's own.
    EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().openingAngle == angle + 10; }, 10000))
        << bathy->GetBathyState().openingAngle << " after " << angle;
    EXPECT_TRUE(WaitUntil([&] { return bathy->GetOptions().gamma == gamma + 0.25; }, 10000));

    // Shift+Q stands for a key the handler leaves alone: the press must arrive at the window.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_EQ(window.presses, 1);

    // The handler held the facade only for each press: once it is gone keys go on as normal.
    veduru.reset();
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(window.presses, 2);
}

// A forward-looking head on its own: its table, head gain included, through its sub-facade.
TEST_F(VeduruKeysOnKestro, ForwardLookingKeysReachItsSubFacade)
{
    const QString part = QStringLiteral("62801-1-b");
    SettingsPtr factory = OpenSonarKindFactorySettings(1, false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    SettingsPtr sonar = OpenSonarSettings(part + "_1236", true);
    sonar->setValue("Config/trigger_mode", 0);
    sonar->setValue("Gui/use_passive_connection", false);
    sonar->sync();
    KestroAt fwdHead;
    // Runs beside the head from SetUp, so it has its own address and serial.
    ASSERT_TRUE(fwdHead.Start("127.0.0.3", "1236", part));

    veduru = std::make_shared<Veduru>();
    window.installEventFilter(new KeyShortcutHandler(veduru, &window));
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.3"));
    head->SetValue(SonarInfo::PartNumber, part);
    head->SetValue(SonarInfo::Serial, QStringLiteral("1236"));
    // The firmware strings agree with the factory settings above: the version is equal, and the
    // FPGA string begins with the expected "7141-master".
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(head);
    veduru->Connect(request);
    const std::shared_ptr<FWDVeduru> fwd = veduru->GetFWDVeduru(veduru->GetCurrentProtege().id);
    ASSERT_TRUE(fwd);
    ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled; }, 30000));

    const double sector = fwd->GetFWDState().viewingSector;
    const double gamma = fwd->GetOptions().gamma;
    QTest::keyClick(&window, Qt::Key_S);
    QTest::keyClick(&window, Qt::Key_R, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_M);
    EXPECT_EQ(window.presses, 0);
    EXPECT_TRUE(WaitUntil([&] { return fwd->GetFWDState().viewingSector == sector - 10; }, 10000))
        << fwd->GetFWDState().viewingSector << " after " << sector;
    EXPECT_TRUE(WaitUntil([&] { return fwd->GetOptions().gamma == gamma + 0.25; }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return fwd->GetFWDState().autoGain; }, 10000));
    // fwdHead is a local and is destroyed before TearDown runs, so the fixture's hold on the
    // facade is dropped here, while that head still exists.
    veduru.reset();
}

}  // namespace
