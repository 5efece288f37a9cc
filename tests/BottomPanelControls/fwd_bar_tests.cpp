// The forward-looking bar on the real facade with kestro as a forward-looking head: play,
// record, silent redraws, brightness in whole dB through the machine, the colour map, the tag
// dialog, the pointer from the facade; and the panel switching between this head and a
// recording.

#include "BarsFixture.h"

#include "Tags/FrameTagDialog.h"
#include "facade/api/DisplaySettings.h"

#include <QComboBox>
#include <QFile>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

class FwdBarOnKestro : public bartest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        if (!InPrivateNetwork())
            GTEST_SKIP() << "needs a private network namespace (unshare -rn)";
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        ASSERT_TRUE(StartKestro(bartest::kFWDPart, 1));
        // The colour maps the bar offers are the files of the program's colour-map folder.
        ASSERT_TRUE(QDir(programFolder.path()).mkpath("colourmaps"));
        for (const char* name : {"ice", "rust2"}) {
            QFile f(programFolder.filePath(QStringLiteral("colourmaps/%1.povray").arg(QLatin1String(name))));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The bar is made (and fills its box) before the head connects, which then shows it.
        OverrideApplicationFolder(programFolder.path() + "/");
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "_ShowPanel", Q_ARG(int, 1)));
        OverrideApplicationFolder(QString());
        made = CurrentBar();
        id = ConnectHead(bartest::FWDHeadInfo());
        bar = qobject_cast<FwdSonarControlsView*>(CurrentBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar, made);
        play = bartest::Child<QPushButton>(bar, "pPlayButton");
        record = bartest::Child<QPushButton>(bar, "pRecordButton");
    }
    void TearDown() override
    {
        OverrideApplicationFolder(QString());
        PanelFixture::TearDown();
    }
    FWDState State() const { return veduru->GetFWD()->GetFWDState(); }
    std::shared_ptr<FWDVeduru> Sub() const { return veduru->GetFWDVeduru(id); }
    std::vector<FrameTagDialog*> VisibleTagDialogs() const
    {
        std::vector<FrameTagDialog*> dialogs;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FrameTagDialog*>(w))
                if (d->isVisible())
                    dialogs.push_back(d);
        return dialogs;
    }

    QTemporaryDir programFolder;
    QWidget* made = nullptr;
    int id = -1;
    FwdSonarControlsView* bar = nullptr;
    QPushButton* play = nullptr;
    QPushButton* record = nullptr;
};

TEST_F(FwdBarOnKestro, PlayRecordAndSilentRedraws)
{
    ASSERT_TRUE(WaitUntil([&] { return play->isEnabled(); }, 10000));
    EXPECT_TRUE(bartest::Child<QComboBox>(bar, "pColorMapComboBox")->isEnabled());
    EXPECT_TRUE(bartest::Child<EditableDoubleSlider>(bar, "pMedianFilterControl")->isHidden());
    EXPECT_TRUE(bartest::Child<EditableDoubleSlider>(bar, "ContrastControl")->isHidden());
    EXPECT_FALSE(bartest::Child<EditableDoubleSlider>(bar, "GammaCorrectionControl")->isHidden());
    if (!State().playing)
        QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return State().playing && record->isEnabled(); }, 20000));
    EXPECT_TRUE(play->isChecked());

    // Every redraw the bar follows sends nothing to the head.
    Flush();
    commands.clear();
    for (int i = 0; i < 3; ++i) {
        emit veduru->GetFWD()->FWDChanged(FWDHint(FWDHint::AllChanged | FWDHint::CursorChanged));
        emit veduru->GetFWD()->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    }
    Flush();
    EXPECT_TRUE(commands.isEmpty()) << commands.join(", ").toStdString();

    // Recording, and a start within a second of the last one refused.
    int64_t now = 5'000'000'000;
    Sub()->SetSteadyClock([&] { return now; });
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return State().recording; }, 20000));
    EXPECT_TRUE(record->isChecked());
    EXPECT_FALSE(play->isEnabled());
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !State().recording; }, 20000));
    now += 1'000'000'000;
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_FALSE(record->isChecked());
    Flush();
    EXPECT_FALSE(State().recording);
    bartest::SaveGrab(bar, "FwdSonarControlsView");
}

TEST_F(FwdBarOnKestro, WholeDecibelsColourMapTagsAndPointer)
{
    ASSERT_TRUE(WaitUntil([&] { return play->isEnabled(); }, 10000));
    auto* brightness = bartest::Child<EditableDoubleSlider>(bar, "BrightnessControl");
    brightness->SetValue(12.0);
    ASSERT_TRUE(QMetaObject::invokeMethod(bar, "_BrightnessChanged", Q_ARG(double, 12.0)));
    ASSERT_TRUE(WaitUntil([&] { return std::fabs(State().brightness - std::pow(10.0, 12.0 / 20.0)) < 1e-4; }, 10000))
        << State().brightness;

    // The colour map goes out by name; the options coming back select it without an echo.
    auto* box = bartest::Child<QComboBox>(bar, "pColorMapComboBox");
    ASSERT_EQ(box->count(), 2);
    box->setCurrentIndex(box->findText("ice"));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetFWD()->GetOptions().colorMap == "ice"; }, 10000))
        << veduru->GetFWD()->GetOptions().colorMap.toStdString();
    emit veduru->GetFWD()->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    EXPECT_EQ(box->currentText(), "ice");
    box->setCurrentIndex(box->findText("rust2"));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetFWD()->GetOptions().colorMap == "rust2"; }, 10000));

    // The tag button opens the tag dialog each time and toggles back to unchecked.
    auto* tag = bartest::Child<QPushButton>(bar, "pTagButton");
    ASSERT_TRUE(tag->isEnabled());
    QTest::mouseClick(tag, Qt::LeftButton);
    ASSERT_EQ(VisibleTagDialogs().size(), 1u);
    VisibleTagDialogs().front()->reject();
    EXPECT_TRUE(VisibleTagDialogs().empty());
    QTest::mouseClick(tag, Qt::LeftButton);
    ASSERT_EQ(VisibleTagDialogs().size(), 1u);
    VisibleTagDialogs().front()->reject();
    EXPECT_FALSE(tag->isChecked());

    // The pointer of the wedge view, through the facade (bit 0x8).
    auto* label = bartest::Child<QLabel>(bar, "mousePositionLabel");
    CursorInfo cursor;
    cursor.x = 3.0;
    cursor.y = 4.0;
    cursor.bearing = 12.34;
    cursor.beamIndex = 17;
    Sub()->SetCursorInfo(cursor);
    EXPECT_EQ(label->text().toStdString(), "Range:  5.00m,   Angle:  12.3deg \nBeam: 17");
    cursor.y = -1.0;
    Sub()->SetCursorInfo(cursor);
    EXPECT_EQ(label->text().toStdString(), "Range:  5.00m,   Angle:  12.3deg \nBeam: 17");
}

// The head, then a recording, then the head again: the same bar object each time.
TEST_F(FwdBarOnKestro, PanelSwitchesBetweenTheHeadAndARecording)
{
    auto* stack = panel->findChild<QStackedWidget*>();
    ASSERT_EQ(stack->count(), 1);
    QWidget* fwdBar = CurrentBar();

    playtest::SessionFolder folder;
    bartest::WriteFrames(folder, 10);
    ASSERT_TRUE(veduru->OpenRecording(folder.Path()));
    auto* playback = qobject_cast<PlaybackControlsView*>(CurrentBar());
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(fwdBar->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(playback->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);

    veduru->Select(id);
    EXPECT_EQ(CurrentBar(), fwdBar);
    EXPECT_EQ(stack->count(), 2);

    veduru->Select(veduru->GetProteges().back().id);
    EXPECT_EQ(CurrentBar(), playback);

    veduru->CloseAll();
    EXPECT_NE(qobject_cast<BathySonarControlsView*>(CurrentBar()), nullptr);
    EXPECT_EQ(stack->count(), 3);
}

}  // namespace
