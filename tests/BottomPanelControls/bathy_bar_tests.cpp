// The bathymetric bar on the real facade with kestro as the head: start and stop of the data
// flow, recording with the one-second guard, redraws that send nothing, the time-trace toggle,
// brightness round trips through the machine, and the pointer read-out from the facade.

#include "BarsFixture.h"

#include "facade/api/DisplaySettings.h"
#include "machines/SonarControls.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

class BathyBarOnKestro : public bartest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        if (!InPrivateNetwork())
            GTEST_SKIP() << "needs a private network namespace (unshare -rn)";
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        ASSERT_TRUE(StartKestro(kKestroPartNumber, 0));
        id = ConnectHead(KestroHeadInfo());
        bar = qobject_cast<BathySonarControlsView*>(CurrentBar());
        ASSERT_NE(bar, nullptr);
        play = bartest::Child<QPushButton>(bar, "pPlayButton");
        record = bartest::Child<QPushButton>(bar, "pRecordButton");
    }
    std::shared_ptr<BathyVeduru> Sub() const { return veduru->GetBathyVeduru(id); }
    BathyState State() const { return veduru->GetBathy()->GetBathyState(); }

    int id = -1;
    BathySonarControlsView* bar = nullptr;
    QPushButton* play = nullptr;
    QPushButton* record = nullptr;
};

TEST_F(BathyBarOnKestro, PlayRecordAndTheOneSecondGuard)
{
    ASSERT_TRUE(WaitUntil([&] { return play->isEnabled(); }, 10000));
    // A head may come up pinging: the bar shows it, and a click stops it.
    EXPECT_EQ(play->isChecked(), State().playing);
    EXPECT_EQ(record->isEnabled(), State().playing);
    if (State().playing) {
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !State().playing && !record->isEnabled(); }, 20000));
        EXPECT_FALSE(play->isChecked());
        EXPECT_EQ(play->toolTip(), "Start aquiring sonar data and display it");
    }
    EXPECT_TRUE(bartest::Child<EditableDoubleSlider>(bar, "BrightnessControl")->isEnabled());
    EXPECT_TRUE(bartest::Child<QPushButton>(bar, "pLinkButton")->isHidden());

    // Play: the data flow starts, pings arrive, and recording becomes possible.
    SonarDataMachine* machine = Machine(id);
    const auto firstPing = machine->GetCurrentPingTime().second;
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return State().playing && record->isEnabled(); }, 20000));
    EXPECT_TRUE(play->isChecked());
    EXPECT_EQ(play->toolTip(), "Stop aquiring sonar data");
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > firstPing + 2; }, 20000));

    // Record, with the sub-facade's clock in the test's hand.
    int64_t now = 5'000'000'000;
    Sub()->SetClocks({[&] { return now; }, nullptr});
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return State().recording; }, 20000));
    EXPECT_TRUE(record->isChecked());
    EXPECT_FALSE(play->isEnabled()) << "the flow cannot stop while recording";
    const QString file = State().recordingFile;
    EXPECT_TRUE(file.startsWith(area.path() + "/")) << file.toStdString();
    const auto recordedFrom = machine->GetCurrentPingTime().second;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > recordedFrom + 3; }, 20000));
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !State().recording; }, 20000));
    EXPECT_FALSE(record->isChecked());
    EXPECT_TRUE(play->isEnabled());

    // A second start within a second of the first is refused: the button is unchecked again.
    now += 1'000'000'000;
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_FALSE(record->isChecked());
    Flush();
    EXPECT_FALSE(State().recording);
    EXPECT_EQ(QDir(area.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(file));

    // Stop the flow.
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !State().playing; }, 20000));
    EXPECT_FALSE(record->isEnabled());
    EXPECT_FALSE(play->isChecked());
    EXPECT_TRUE(play->isEnabled());
    bartest::SaveGrab(bar, "BathySonarControlsView");

    // The recording plays in the playback bar; selecting the head again shows the same bar.
    const QString session = file.left(file.size() - QStringLiteral("/0/sonarFile.zqm").size());
    ASSERT_TRUE(veduru->OpenRecording(session));
    auto* playback = qobject_cast<PlaybackControlsView*>(CurrentBar());
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return playback->isEnabled(); }, 20000));
    veduru->Select(id);
    EXPECT_EQ(CurrentBar(), bar);
}

// The help button asks the desktop to open the user manual of the program's folder.
class ManualCatcher : public QObject {
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST(BathyBarManual, HelpOpensTheUserManual)
{
    ManualCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    BathySonarControlsView bar;
    QTest::mouseClick(bartest::Child<QPushButton>(&bar, "pHelpButton"), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.front(), QUrl::fromLocalFile(GetUserManualPath()));
    EXPECT_TRUE(catcher.urls.front().toLocalFile().endsWith("/Documentation/ZELK_User_Manual.pdf"));
}

// "?" names the manual's path in the window: opened by the desktop's handler when the file is
// there, said to be missing (and not handed to the desktop) when it is not. The manual the build
// renders is a PDF.
TEST(BathyBarManual, HelpNamesTheManualsPathAndSaysWhenItIsMissing)
{
    const QString built = GetUserManualPath();
    ASSERT_TRUE(QFileInfo(built).isFile()) << built.toStdString() << ": the build renders the manual";
    QFile pdf(built);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-") << "a PDF";
    EXPECT_GT(pdf.size(), 10000) << "the manual's pages";

    QTemporaryDir without;
    ASSERT_TRUE(without.isValid());
    struct Case {
        const char* name;
        QString folder;  // the application folder; empty: the program's own
        bool opened;
        QString says;
    } cases[] = {{"built", QString(), true, QStringLiteral("opens in the PDF viewer")},
                 {"missing", without.path(), false, QStringLiteral("missing")}};
    QWidget window;
    auto* bar = new BathySonarControlsView(&window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString was = GetApplicationFolder();
        if (!c.folder.isEmpty())
            OverrideApplicationFolder(c.folder);
        const QString path = QFileInfo(GetUserManualPath()).absoluteFilePath();
        ManualCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "Open");
        QTest::mouseClick(bartest::Child<QPushButton>(bar, "pHelpButton"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler("file");
        if (!c.folder.isEmpty())
            OverrideApplicationFolder(was);
        EXPECT_EQ(catcher.urls.size(), c.opened ? 1 : 0);
        auto* box = window.findChild<QMessageBox*>("UserManualMessage");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->text().contains(path)) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(c.says)) << box->text().toStdString();
        EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1) << "one message, reused";
    }
}

TEST_F(BathyBarOnKestro, RedrawsSendNothingAndFollowTheState)
{
    auto* timeTrace = bartest::Child<QPushButton>(bar, "pTimeTraceToggleButton");
    auto* settings = bartest::Child<QPushButton>(bar, "pSettingsToggleButton");
    auto* brightness = bartest::Child<EditableDoubleSlider>(bar, "BrightnessControl");
    auto* sideScan = bartest::Child<EditableDoubleSlider>(bar, "sideScanLength");

    // A redraw from every signal the bar follows writes no command to the head.
    Flush();
    commands.clear();
    for (int i = 0; i < 3; ++i) {
        emit veduru->GetBathy()->BathyChanged(BathyHint(BathyHint::AllChanged | BathyHint::CursorChanged));
        emit veduru->GetBathy()->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    }
    Flush();
    EXPECT_TRUE(commands.isEmpty()) << commands.join(", ").toStdString();

    const BathyState state = State();
    EXPECT_NEAR(brightness->GetValue(), std::round(20.0 * std::log10(state.brightness)), 1e-9);
    EXPECT_DOUBLE_EQ(sideScan->GetValue(), state.sidescanLength);
    EXPECT_EQ(sideScan->isEnabled(), state.displaySidescan);
    EXPECT_EQ(settings->isChecked(), veduru->GetBathy()->GetProtege()->showSettingsDock);

    // The time-trace toggle follows the water-column stream and keeps its check state.
    EXPECT_EQ(timeTrace->isEnabled(), state.waterColumnStreaming);
    if (state.waterColumnStreaming) {
        QTest::mouseClick(timeTrace, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathy()->GetProtege()->showTimeTraceDock; }, 10000));
        EXPECT_TRUE(timeTrace->isChecked());
    }
    const bool checked = timeTrace->isChecked();
    veduru->GetBathy()->SetDisplayWaterColumn(false);
    ASSERT_TRUE(WaitUntil([&] { return !State().waterColumnStreaming; }, 10000));
    Flush();
    EXPECT_FALSE(timeTrace->isEnabled());
    EXPECT_EQ(timeTrace->isEnabled(), State().waterColumnStreaming);
    EXPECT_EQ(timeTrace->isChecked(), checked && veduru->GetBathy()->GetProtege()->showTimeTraceDock);

    // The settings toggle reaches the sonar's stored display option and comes back.
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetBathy()->GetProtege()->showSettingsDock; }, 10000));
    EXPECT_FALSE(settings->isChecked());
}

// Brightness in dB on the control, the factor through the machine and back into the state.
TEST_F(BathyBarOnKestro, BrightnessTravelsAsAFactorAndComesBackInDecibels)
{
    auto* brightness = bartest::Child<EditableDoubleSlider>(bar, "BrightnessControl");
    struct Row {
        double decibel;
        double factor;
    };
    for (const Row& r : std::vector<Row>{{-30.0, 0.0316228}, {100.0, 100000.0}, {0.0, 1.0}}) {
        brightness->SetValue(r.decibel);
        ASSERT_TRUE(QMetaObject::invokeMethod(bar, "_BrightnessChanged", Q_ARG(float, float(r.decibel))));
        ASSERT_TRUE(WaitUntil([&] { return std::fabs(State().brightness - r.factor) < r.factor * 1e-5; }, 10000))
            << r.decibel << " dB gave " << State().brightness;
        EXPECT_NEAR(State().contrast, 1.0, 1e-6) << "the hidden contrast stays at 100 %";
        EXPECT_NEAR(brightness->GetValue(), r.decibel, 1e-9);
    }
}

// The pointer of the wedge view, stored in the facade, reaches the label with bit 0x20.
TEST_F(BathyBarOnKestro, PointerFromTheFacade)
{
    auto* label = bartest::Child<QLabel>(bar, "mousePositionLabel");
    EXPECT_TRUE(label->text().isEmpty());
    CursorInfo cursor;
    cursor.x = -5.0;
    cursor.y = 5.0;
    cursor.bearing = 12.0;
    cursor.beamIndex = 4;
    Sub()->SetCursorInfo(cursor);
    EXPECT_EQ(label->text().toStdString(), "Depth:  5.00m,   Offset:  5.00m \nRange:  7.07m,   Angle:  45.0deg \n");
    // A change of units rewrites the read-out at once, the pointer where it was.
    Sub()->SetUnitSystem(UnitSystem(1));
    EXPECT_TRUE(WaitUntil([&] { return label->text().contains(QStringLiteral("ft")); }, 10000))
        << label->text().toStdString();
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Depth: 16.40ft"))) << label->text().toStdString();
}

}  // namespace

#include "bathy_bar_tests.moc"
