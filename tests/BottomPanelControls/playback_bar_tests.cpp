// The playback bar on the real facade playing recordings written here: the progress slider's
// click and drag, the transport, the speed, gamma from the options, and the range of a
// one-frame recording.

#include "BarsFixture.h"

#include "Tags/FrameTagDialog.h"
#include "facade/PlaybackVeduru.h"
#include "facade/api/DisplaySettings.h"
#include "machines/RecordedDataMachine.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

class PlaybackBar : public bartest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        if (!InPrivateNetwork())
            GTEST_SKIP() << "needs a private network namespace (the playback graph's alarm port)";
    }
    // Opens a recording of that many frames and waits for the bar's first refresh.
    void Open(int frames)
    {
        bartest::WriteFrames(folder, frames);
        ASSERT_TRUE(veduru->OpenRecording(folder.Path()));
        bar = qobject_cast<PlaybackControlsView*>(CurrentBar());
        ASSERT_NE(bar, nullptr);
        for (QSlider* s : bar->findChildren<QSlider*>())
            if (s->maximumWidth() != 150)
                progress = s;
        ASSERT_NE(progress, nullptr);
        for (QPushButton* b : bar->findChildren<QPushButton*>())
            buttons[b->toolTip()] = b;
        ASSERT_TRUE(WaitUntil([&] { return bar->isEnabled() && progress->maximum() == frames - 1; }, 20000))
            << progress->maximum();
    }
    RecordedDataMachine& Machine() const
    {
        return *veduru->GetPlaybackVeduru(veduru->GetCurrentProtege().id)->GetPrimaryMachine();
    }
    int Frame() const { return veduru->GetPlayback()->GetDisplaySettings().currentFrame; }
    // Queued machine commands have run once a query has come back; then their signals arrive.
    void Barrier()
    {
        Machine().GetCurrentFramenumber();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    QSlider* Slider(int minimum, int maximum) const
    {
        for (QSlider* s : bar->findChildren<QSlider*>())
            if (s != progress && s->minimum() == minimum && s->maximum() == maximum)
                return s;
        ADD_FAILURE() << "no slider " << minimum << " to " << maximum;
        return nullptr;
    }
    void Move(int x)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, progress->height() / 2), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(progress, &move);
    }

    playtest::SessionFolder folder;
    PlaybackControlsView* bar = nullptr;
    QSlider* progress = nullptr;
    std::map<QString, QPushButton*> buttons;
};

TEST_F(PlaybackBar, ClickAndDragOnTheProgressSliderSeekAroundAPause)
{
    Open(101);
    EXPECT_EQ(bar->minimumSizeHint(), QSize(50, 10));
    QPushButton* play = buttons["Play"];
    QPushButton* back = buttons["Step Backward"];
    QPushButton* forward = buttons["Step Forward"];
    ASSERT_TRUE(play && back && forward && buttons["Go to the Beginning"]);
    EXPECT_TRUE(back->isEnabled());

    // Playing: the step buttons are off.
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(veduru->GetPlayback()->GetPlaybackInfo().playing);
    EXPECT_TRUE(play->isChecked());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // A click in the middle pauses, then jumps to frame 50 at once.
    progress->resize(400, progress->height());
    const int middle = progress->width() / 2;
    ASSERT_EQ(QStyle::sliderValueFromPosition(0, 100, middle, progress->width()), 50);
    QSignalSpy values(progress, &QSlider::valueChanged);
    QTest::mousePress(progress, Qt::LeftButton, Qt::NoModifier, QPoint(middle, progress->height() / 2));
    EXPECT_EQ(progress->value(), 50);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() == 50;
    }, 10000)) << Frame();
    // Held: the pause keeps the frame while the events are delivered.
    for (int i = 0; i < 5; ++i)
        Barrier();
    EXPECT_EQ(Frame(), 50);

    // A drag seeks for every value on the way.
    values.clear();
    for (int x : {middle + 40, middle + 80, middle + 120})
        Move(x);
    ASSERT_EQ(values.count(), 3);
    EXPECT_EQ(values.at(0).at(0).toInt(), 60);
    EXPECT_EQ(values.at(2).at(0).toInt(), 80);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() == 80;
    }, 10000)) << Frame();

    // The release resumes the playback, which moves on from there.
    QTest::mouseRelease(progress, Qt::LeftButton, Qt::NoModifier, QPoint(middle + 120, progress->height() / 2));
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() > 80;
    }, 10000)) << Frame();

    // Pause, then back to the beginning.
    QTest::mouseClick(play, Qt::LeftButton);
    Barrier();
    EXPECT_FALSE(play->isChecked());
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(buttons["Go to the Beginning"], Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() == 0;
    }, 10000)) << Frame();
    EXPECT_EQ(progress->value(), 0);
    QTest::mouseClick(forward, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() == 1;
    }, 10000)) << Frame();
    bartest::SaveGrab(bar, "PlaybackControlsView");
}

TEST_F(PlaybackBar, SpeedAndGammaGoOutAndComeBackWithoutEchoes)
{
    Open(20);
    QSlider* speed = Slider(0, 4);
    QSlider* gamma = Slider(25, 400);
    ASSERT_TRUE(speed && gamma);
    EXPECT_EQ(speed->value(), 2);
    auto labelShows = [&](const QString& text) {
        for (QLabel* l : bar->findChildren<QLabel*>())
            if (l->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(labelShows("x1.00"));

    // Position 0 sends 0.25, 4 sends 4; the label follows the facade's state.
    struct Row {
        int position;
        double speed;
        const char* label;
    };
    for (const Row& r : std::vector<Row>{{0, 0.25, "x0.25"}, {4, 4.0, "x4.00"}, {2, 1.0, "x1.00"}}) {
        speed->setValue(r.position);
        ASSERT_TRUE(WaitUntil([&] {
            Barrier();
            return veduru->GetPlayback()->GetPlaybackInfo().playbackSpeed == r.speed;
        }, 10000)) << r.position;
        ASSERT_TRUE(WaitUntil([&] {
            Barrier();
            return labelShows(r.label);
        }, 10000)) << r.label;
        EXPECT_EQ(speed->value(), r.position);
    }

    // Gamma from the options: 1.5 puts the slider at 150.
    veduru->GetPlayback()->SetGamma(1.5);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return gamma->value() == 150;
    }, 10000)) << gamma->value();
    EXPECT_TRUE(labelShows("1.50"));

    // A redraw of everything leaves the state as it is (nothing is sent back).
    const PlaybackInfo before = veduru->GetPlayback()->GetPlaybackInfo();
    QSignalSpy gammaMoves(gamma, &QSlider::valueChanged);
    emit veduru->GetPlayback()->PlaybackChanged(PlaybackHint(0x7));
    emit veduru->GetPlayback()->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    Barrier();
    const PlaybackInfo after = veduru->GetPlayback()->GetPlaybackInfo();
    EXPECT_EQ(after.playbackSpeed, before.playbackSpeed);
    EXPECT_EQ(after.brightnessDb, before.brightnessDb);
    EXPECT_EQ(after.playing, before.playing);
    EXPECT_EQ(gammaMoves.count(), 0);
}

TEST_F(PlaybackBar, BrightnessTravelsWithTheContrastAndThePointerComesFromTheFacade)
{
    Open(20);
    QSlider* brightness = Slider(-30, 100);
    ASSERT_NE(brightness, nullptr);
    brightness->setValue(6);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return std::fabs(veduru->GetPlayback()->GetPlaybackInfo().brightnessDb - 6.0) < 1e-4;
    }, 10000)) << veduru->GetPlayback()->GetPlaybackInfo().brightnessDb;
    EXPECT_NEAR(veduru->GetPlayback()->GetPlaybackInfo().contrastPercent, 100.0, 1e-4);
    EXPECT_EQ(brightness->value(), 6);

    auto* label = bartest::Child<QLabel>(bar, "mousePositionlabel");
    const auto sub = veduru->GetPlaybackVeduru(veduru->GetCurrentProtege().id);
    CursorInfo cursor;
    cursor.x = 3.0;
    cursor.y = 4.0;
    cursor.bearing = 36.9;
    cursor.beamIndex = 12;
    sub->SetCursorInfo(cursor);
    EXPECT_EQ(label->text().toStdString(), "Range:  5.00m,   Angle:  36.9deg \nBeam: 12");
    cursor.y = -1.0;
    sub->SetCursorInfo(cursor);
    EXPECT_EQ(label->text().toStdString(), "Range:  5.00m,   Angle:  36.9deg \nBeam: 12");
}

// A recorded brightness factor of 0 is no decibel value: the slider and its label keep what
// they show, while the contrast still follows.
TEST_F(PlaybackBar, ABrightnessFactorOfZeroLeavesTheBrightnessAsShown)
{
    Open(20);
    QSlider* brightness = Slider(-30, 100);
    ASSERT_NE(brightness, nullptr);
    QSlider* contrast = Slider(100, 400);
    ASSERT_NE(contrast, nullptr);
    brightness->setValue(6);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return std::fabs(veduru->GetPlayback()->GetPlaybackInfo().brightnessDb - 6.0) < 1e-4;
    }, 10000)) << veduru->GetPlayback()->GetPlaybackInfo().brightnessDb;
    QLabel* label = nullptr;
    for (QLabel* l : bar->findChildren<QLabel*>())
        if (l->text().endsWith(QStringLiteral(" dB")))
            label = l;
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    EXPECT_EQ(QString(shown).remove(QChar(0x2002)), QStringLiteral("6 dB")) << shown.toStdString();

    Machine().SetBrightnessContrast(0.0f, 1.5f);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return std::fabs(veduru->GetPlayback()->GetPlaybackInfo().contrastPercent - 150.0) < 1e-3;
    }, 10000)) << veduru->GetPlayback()->GetPlaybackInfo().contrastPercent;
    EXPECT_FALSE(std::isfinite(veduru->GetPlayback()->GetPlaybackInfo().brightnessDb));
    EXPECT_EQ(contrast->value(), 150);
    EXPECT_EQ(brightness->value(), 6);
    EXPECT_EQ(label->text(), shown);
}

// The duration tag: the first click takes the current ping, the second gives the tag its duration
// and asks for its description; the tag is written on OK only, so a cancelled one leaves nothing.
TEST_F(PlaybackBar, DurationTagButtonRunsTheTwoClickTag)
{
    Open(20);
    QPushButton* duration = buttons["Insert a Duration Tag"];
    ASSERT_NE(duration, nullptr);
    QTest::mouseClick(duration, Qt::LeftButton);
    EXPECT_TRUE(duration->isChecked());
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    Barrier();
    EXPECT_TRUE(veduru->GetPlayback()->GetAllTags().empty());

    QTest::mouseClick(duration, Qt::LeftButton);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    FrameTagDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<FrameTagDialog*>(w))
            if (d->isVisible())
                dialog = d;
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    Barrier();
    EXPECT_TRUE(veduru->GetPlayback()->GetAllTags().empty());
}

TEST_F(PlaybackBar, OneFrameRecordingGivesTheRangeZeroToZero)
{
    Open(1);
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 0);
    EXPECT_EQ(progress->toolTip().left(21), "Current Ping Number: ");
}

// The bar made in answer to the first selection of a recording, and a listener bound there, hear
// the selection's burst inside the selection: nothing waits for a later change.
TEST_F(PlaybackBar, BarMadeForTheFirstSelectionStartsFromTheSelectionsState)
{
    bartest::WriteFrames(folder, 20);
    std::vector<uint64_t> heard;
    QMetaObject::Connection bound;
    // Both connections end with this scope (the fixture's tear-down still emits).
    QObject scope;
    QObject::connect(veduru.get(), &IVeduruSignals::VeduruChanged, &scope, [&](VeduruHint hint) {
        if (hint.Has(VeduruHint::ProtegesChanged) && !bound)
            bound = QObject::connect(veduru->GetPlayback().get(), &IVeduruSignals::OptionsChanged, &scope,
                                     [&](OptionsHint options) { heard.push_back(options.bits); });
    });
    ASSERT_TRUE(veduru->OpenRecording(folder.Path()));
    // No event has run yet: what follows happened inside the selection.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(OptionsHint(heard.front()).Has(OptionsHint::AllChanged));
    auto* made = qobject_cast<PlaybackControlsView*>(CurrentBar());
    ASSERT_NE(made, nullptr);
    auto* colourMaps = made->findChild<QComboBox*>();
    ASSERT_NE(colourMaps, nullptr);
    ASSERT_GT(colourMaps->count(), 1);
    EXPECT_EQ(colourMaps->currentText(), veduru->GetPlayback()->GetOptions().colorMap);
    EXPECT_EQ(colourMaps->currentText(), "rust2");
}

// A disabled slider swallows the pointer (no hold, no seek); a held one is not moved by a position
// refresh that arrives mid-drag.
TEST_F(PlaybackBar, ProgressSliderIgnoresThePointerWhileDisabledAndStaysUnderItWhileHeld)
{
    Open(101);
    progress->resize(400, progress->height());
    const int middle = progress->width() / 2;
    const QPoint centre(middle, progress->height() / 2);
    QSignalSpy pressed(progress, &QSlider::sliderPressed);
    QSignalSpy values(progress, &QSlider::valueChanged);

    bar->setEnabled(false);
    QTest::mousePress(progress, Qt::LeftButton, Qt::NoModifier, centre);
    Move(middle + 80);
    QTest::mouseRelease(progress, Qt::LeftButton, Qt::NoModifier, centre);
    Barrier();
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(values.count(), 0);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(Frame(), 0);
    bar->setEnabled(true);

    QTest::mousePress(progress, Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() == 50;
    }, 10000)) << Frame();
    Move(middle + 80);
    ASSERT_EQ(progress->value(), 70);
    // The facade still reports frame 50: its refresh leaves the held slider under the pointer.
    ASSERT_EQ(Frame(), 50);
    emit veduru->GetPlayback()->PlaybackChanged(PlaybackHint(PlaybackHint::DisplaySetupChanged));
    EXPECT_EQ(progress->value(), 70);
    QTest::mouseRelease(progress, Qt::LeftButton, Qt::NoModifier, QPoint(middle + 80, centre.y()));
    ASSERT_TRUE(WaitUntil([&] {
        Barrier();
        return Frame() >= 70;
    }, 10000)) << Frame();
    // Released: refreshes move it again.
    emit veduru->GetPlayback()->PlaybackChanged(PlaybackHint(PlaybackHint::DisplaySetupChanged));
    EXPECT_EQ(progress->value(), Frame());
}

}  // namespace
