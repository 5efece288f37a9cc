// The backscatter panel against a recording stand-in of the selected bathymetric facade: the TVG
// rows (per kilometre), which bathy hints refresh the rows, the rows the 7k server's hold
// disables, choices sent only on the operator's action, the displayed band, and the side-scan
// warning: asked only where it applies, a decline sending nothing and showing the mode in force
// even when a refresh refilled the list while the question was open.

#include "FWDPanelFixture.h"

#include "SettingsPanelControls/BackscatterControls.h"
#include "support/LogCapture.h"

#include "CustomControls/CancellableComboBox.h"
#include "facade/SelectedBathyVeduru.h"
#include "model/SonarTypeInfo.h"

#include <QLabel>
#include <QSlider>

#include <functional>

using namespace zelk_gui_facade;

namespace {

// Drives the backscatter panel through a fake selected facade and compares what it shows with what
// it sends. State goes in through Announce and AnnounceTVG, which store it and then emit; commands
// come out as text lines in a log owned by the fake facade. Show announces a state and demands
// that no command follows, so a test that expects one must cause it by an operator action
// afterwards. The streaming-mode tests also replace the panel's warning dialog with a function
// that records the question and returns a preset answer.
class BackscatterBathy : public SelectedBathyVeduru {
public:
    explicit BackscatterBathy(panel_doubles::CallLog& log) : log(log) {}

    void Announce(const BathyState& s, uint64_t bits = BathyHint::AllChanged)
    {
        // Stored before the signal goes out, so a slot that runs inside the emit already reads the
        // new values through GetBathyState.
        state = s;
        emit BathyChanged(BathyHint(bits));
    }
    void AnnounceTVG(const TVGSettings& t)
    {
        tvg = t;
        emit TVGChanged(TVGHint(TVGHint::AllChanged));
    }

    // The comma operator counts the read and then yields the state, which lets a test tell whether
    // a hint made the panel look at the state.
    BathyState GetBathyState() override { return ++reads, state; }
    TVGSettings GetTVGSettings() override { return tvg; }
    void SetTVG(bool display, bool data, double spreading, double absorption) override
    {
        // Flags are logged as numbers, so a call with both flags on, spreading 20 and absorption
        // 150 reads "SetTVG(1, 1, 20, 150)".
        log.Add("SetTVG", {double(display), double(data), spreading, absorption});
    }
    void SetGain(double gain) override { log.Add("SetGain", {gain}); }
    void SetStreamingMode(StreamingMode mode) override { log.Add("SetStreamingMode", {double(mode)}); }
    void SetDisplaySideScan(bool on) override { log.Add("SetDisplaySideScan", {double(on)}); }
    void SetDisplayWaterColumn(bool on) override { log.Add("SetDisplayWaterColumn", {double(on)}); }
    void SetResolution(Resolution r) override { log.Add("SetResolution", {double(r.GetLevel())}); }
    void SetFollowBDA(bool on) override { log.Add("SetFollowBDA", {double(on)}); }
    void SetMsbDisplayedData(MsbDisplayedFrequency band) override { log.Add("SetMsbDisplayedData", {double(band)}); }

    BathyState state;
    TVGSettings tvg;
    int reads = 0;

private:
    panel_doubles::CallLog& log;
};

class BackscatterFacade : public IBathyVeduru {
public:
    BackscatterFacade() : IBathyVeduru(nullptr), bathy(std::make_shared<BackscatterBathy>(log))
    {
        signalEmitter = bathy.get();
    }
    std::shared_ptr<SelectedBathyVeduru> GetBathy() override { return bathy; }
    LiveRecordingActivity GetLiveRecordingActivity() override { return {}; }
    void StopAllRecordings() override {}

    panel_doubles::CallLog log;
    std::shared_ptr<BackscatterBathy> bathy;
};

// One warning as the panel asked it, kept so that a test can check the wording and the buttons
// after the call has returned.
struct Question {
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class BackscatterTest : public PanelFixture<BackscatterControls, BackscatterFacade> {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Takes the place of the modal dialog, which would block the test. The order stands for
        // real time: the question is recorded, then whileAsked runs as an event that arrives while
        // the dialog is open, and only then does the panel get its answer. Both members are read
        // at the time of the call, so a test can set them at any point before the pick.
        panel->SetWarningQuestion([this](QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def) {
            questions.push_back({title, text, buttons, def});
            if (whileAsked)
                whileAsked();
            return answer;
        });
    }
    // Sent reports only what was logged since it was last called, as the consecutive checks in the
    // tests rely on. A command that a test left unread before Show would therefore fail here too.
    void Show(const BathyState& s, uint64_t bits = BathyHint::AllChanged)
    {
        facade->bathy->Announce(s, bits);
        EXPECT_EQ(Sent(), "") << "the refresh sent commands";
    }
    // The usable baseline: connected, no hold, and a streaming mode that is in the list. It is
    // returned by value, so a test changes the single field it is about.
    static BathyState Connected(bool typeFlag = true, int mode = SnippetAndSideScanStreaming)
    {
        BathyState b;
        b.controlsEnabled = true;
        b.standardType = true;
        b.notSubtype6 = true;
        b.resolution = Resolution(Resolution::High);
        // Each entry pairs a text with its mode number, and the number differs from the list index
        // after the first entry: "Snippets/Scan" is index 1 but mode 3. A panel that mixed up the
        // two would show or send the wrong mode.
        b.sidescanSources = {{"Side-scan", 0}, {"Snippets/Scan", 3}, {"None", 4}};
        b.streamingMode = mode;
        b.sonarType = SonarTypeInfo(1, 0, typeFlag);
        return b;
    }
    CancellableComboBox* Modes() const { return Get<CancellableComboBox>("streamModeComboBox"); }
    // The operator picks an entry of the streaming-mode list.
    void Pick(const char* text)
    {
        // An unknown text gives -1. The assertion then ends only Pick, and the calling test goes
        // on.
        const int index = Modes()->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        // The cast selects QComboBox's own setCurrentIndex, which is not virtual, whatever the
        // derived class declares under that name. Qt signals a change only when the index differs,
        // so picking the entry already shown would exercise nothing.
        static_cast<QComboBox*>(Modes())->setCurrentIndex(index);
    }

    QMessageBox::StandardButton answer = QMessageBox::No;
    // Empty unless a test sets it; it must be cleared again before a pick that should run without
    // it.
    std::function<void()> whileAsked;
    std::vector<Question> questions;
};

// Gain, spreading and absorption with their labels, which are expected to be enabled and disabled
// together. label_3 is not among them, because it follows the useTvgDisplay row.
const char* const kValueRows[] = {"label_5", "staticGain", "label", "spreadingSlider", "label_2", "absorptionSlider"};

TEST_F(BackscatterTest, TVGRowsFollowTheTVGStateInDecibelsPerKilometre)
{
    EXPECT_EQ(std::string(backscatterPanelKey), "backscatter_controls");
    EXPECT_EQ(std::string(backscatterPanelTitle), "Backscatter Controls");
    EXPECT_TRUE(panel->isEnabled()) << "starts enabled";
    EXPECT_EQ(Get<QLabel>("label_3")->toolTip(),
              "\n              Removes Sonar TVG and\n              Applies Topside TVG\n            ");
    // The apply row needs only the connection, while the value rows also need display or data. So
    // connected with data alone enables them, connected with neither leaves just the apply row,
    // and without a connection both flags together enable nothing.
    const struct {
        bool connected, display, data, applyRow, valueRows;
    } cases[] = {{false, true, true, false, false},
                 {true, false, false, true, false},
                 {true, true, false, true, true},
                 {true, false, true, true, true}};
    for (const auto& c : cases) {
        TVGSettings t;
        t.enabled = c.connected;
        t.display = c.display;
        t.data = c.data;
        t.spreading = 20;
        t.absorption = 150;
        t.gain = 3;
        facade->bathy->AnnounceTVG(t);
        EXPECT_EQ(Sent(), "");
        EXPECT_TRUE(panel->isEnabled());
        EXPECT_EQ(Usable("useTvgDisplay"), c.applyRow);
        EXPECT_EQ(Usable("label_3"), c.applyRow);
        for (const char* row : kValueRows)
            EXPECT_EQ(Usable(row), c.valueRows) << row;
        // Checked in each case, so the value has to be shown even while its row is disabled.
        EXPECT_EQ(Slider("absorptionSlider")->GetValue(), 150);
        EXPECT_EQ(SpinOf(Slider("absorptionSlider"))->suffix(), " dB/km");
    }

    // The last case left display off and data on. The click turns display on, and the command
    // carries the whole set, with spreading and absorption unchanged.
    QTest::mouseClick(Box("useTvgDisplay"), Qt::LeftButton);
    EXPECT_EQ(Sent(), "SetTVG(1, 1, 20, 150)");
    // The gain has a setter of its own: one step from the announced 3 sends 4 and leaves the TVG
    // values out.
    StepUp(Slider("staticGain"));
    EXPECT_EQ(Sent(), "SetGain(4)");
    TypeValue(Slider("absorptionSlider"), QStringLiteral("60"));
    EXPECT_EQ(Sent(), "SetTVG(1, 1, 20, 60)");
}

TEST_F(BackscatterTest, BathyRowsRefreshOnBitsOneAnd128Only)
{
    BathyState b = Connected();
    // Set directly and not through Announce, so that the hint can be chosen separately. The zero
    // reads below also show that binding the panel in SetUp did not read the state.
    facade->bathy->state = b;
    emit facade->bathy->BathyChanged(BathyHint(BathyHint::ConnectionChanged));
    EXPECT_EQ(facade->bathy->reads, 0);
    EXPECT_EQ(Modes()->count(), 0);

    Show(b, BathyHint::S7kChanged);
    EXPECT_GT(facade->bathy->reads, 0);
    EXPECT_EQ(Modes()->count(), 3);
    EXPECT_EQ(Modes()->currentText(), "Snippets/Scan");
    // The refill also records the index it selected, beside showing it.
    EXPECT_EQ(Modes()->CurrentRecordedIndex(), 1);
    EXPECT_EQ(Combo("wcResolutionComboBox")->currentText(), "High");
}

TEST_F(BackscatterTest, HoldsAndConnectionDisableTheirRows)
{
    const char* const streaming[] = {"streamModeLabel", "streamModeComboBox", "label_7", "viewBackscatterCheckBox"};
    const char* const waterColumn[] = {"label_8", "cropWCCheckBox", "label_9", "wcResolutionComboBox"};
    // Each hold takes only its own rows. A streaming hold or subtype 6 disables the streaming
    // rows; a water-column hold disables just viewWcCheckBox and leaves crop and resolution
    // usable. A lost connection disables them all.
    const struct {
        bool connected, streamingHeld, waterColumnHeld, subtype6;
        bool streamingRows, viewWc, waterColumnRows;
    } cases[] = {
        {true, false, false, false, true, true, true},   {true, true, false, false, false, true, true},
        {true, false, true, false, true, false, true},   {true, false, false, true, false, true, true},
        {false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        BathyState b = Connected();
        b.controlsEnabled = c.connected;
        b.s7kSidescanActive = c.streamingHeld;
        b.s7kWaterColumnActive = c.waterColumnHeld;
        // The state carries the negated flag, so the table's column is inverted here.
        b.notSubtype6 = !c.subtype6;
        Show(b);
        const std::string which = "connected " + std::to_string(c.connected) + " streaming held " +
                                  std::to_string(c.streamingHeld) + " wc held " + std::to_string(c.waterColumnHeld);
        for (const char* row : streaming)
            EXPECT_EQ(Usable(row), c.streamingRows) << row << ", " << which;
        for (const char* row : waterColumn)
            EXPECT_EQ(Usable(row), c.waterColumnRows) << row << ", " << which;
        EXPECT_EQ(Usable("viewWcCheckBox"), c.viewWc) << which;
    }
    // Differs from the baseline in standardType alone, so nothing else can be what disables the
    // check box.
    BathyState noWaterColumn = Connected();
    noWaterColumn.standardType = false;
    Show(noWaterColumn);
    EXPECT_FALSE(Usable("viewWcCheckBox"));
}

TEST_F(BackscatterTest, ChoicesAreSentOnlyWhenTheOperatorMakesThem)
{
    BathyState b = Connected();
    b.displaySidescan = true;
    b.displayWaterColumn = false;
    // This is the field that cropWCCheckBox shows, although a click on that box goes out as
    // SetFollowBDA.
    b.negativeTestPointRange = true;
    Show(b);
    EXPECT_TRUE(Box("viewBackscatterCheckBox")->isChecked());
    EXPECT_FALSE(Box("viewWcCheckBox")->isChecked());
    EXPECT_TRUE(Box("cropWCCheckBox")->isChecked());

    QComboBox* resolution = Combo("wcResolutionComboBox");
    // Raises the signal that Qt emits for a user's choice, without moving the index. The command
    // has to come from that signal, because the refreshes below do move the index and must send
    // nothing.
    resolution->activated(resolution->findText("Medium"));
    EXPECT_EQ(Sent(), "SetResolution(2)");
    b.resolution = Resolution(Resolution::Low);
    Show(b);
    EXPECT_EQ(resolution->currentText(), "Low");
    // A resolution without an entry in the list clears the selection instead of leaving the old
    // "Low" on display.
    b.resolution = Resolution(Resolution::Invalid);
    Show(b);
    EXPECT_EQ(resolution->currentIndex(), -1);

    QTest::mouseClick(Box("viewBackscatterCheckBox"), Qt::LeftButton);
    // A click without a position lands in the middle of the widget, which can lie beyond the
    // indicator and text of a wide check box. Eight pixels from the left edge hits the indicator.
    QTest::mouseClick(Box("viewWcCheckBox"), Qt::LeftButton, {}, QPoint(8, Box("viewWcCheckBox")->height() / 2));
    QTest::mouseClick(Box("cropWCCheckBox"), Qt::LeftButton);
    EXPECT_EQ(Sent(), "SetDisplaySideScan(0) | SetDisplayWaterColumn(1) | SetFollowBDA(0)");
}

TEST_F(BackscatterTest, DisplayedDataRowOnlyForMultiFrequency)
{
    BathyState b = Connected();
    b.bandTextsValid = true;
    b.bandTexts = {{"400 kHz", 1}, {"200 kHz", 0}};
    // Matched against the number in each pair, not the position: 0 selects "200 kHz", the second
    // entry. Likewise, moving to index 0 below sends 1.
    b.msbDisplayedData = 0;
    Show(b);
    QComboBox* bands = Combo("msbDisplayedFreqComboBox");
    // isVisibleTo asks about the row's own hidden state relative to the panel, so the result does
    // not depend on the panel being on screen.
    EXPECT_TRUE(bands->isVisibleTo(panel.get()));
    EXPECT_TRUE(Get<QLabel>("msbDisplayedFreqLabel")->isVisibleTo(panel.get()));
    ASSERT_EQ(bands->count(), 2);
    EXPECT_EQ(bands->currentText(), "200 kHz");
    bands->setCurrentIndex(0);
    EXPECT_EQ(Sent(), "SetMsbDisplayedData(1)");

    BathyState single = Connected();
    // A text is supplied all the same, to show that the flag alone decides: the row is hidden and
    // the two earlier entries stay.
    single.bandTextsValid = false;
    single.bandTexts = {{"300 kHz", 2}};
    Show(single);
    EXPECT_FALSE(bands->isVisibleTo(panel.get()));
    EXPECT_FALSE(Get<QLabel>("msbDisplayedFreqLabel")->isVisibleTo(panel.get()));
    EXPECT_EQ(bands->count(), 2) << "refilled while hidden";
    EXPECT_EQ(bands->itemText(0), "400 kHz");
}

TEST_F(BackscatterTest, SideScanWarningAskedWhereItApplies)
{
    // Each case starts from "Snippets/Scan". The question needs both the type flag and the pick
    // "Side-scan"; in the last two rows the answer No has no effect, since nothing is asked and
    // the mode is sent at once.
    const struct {
        bool typeFlag;
        const char* pick;
        QMessageBox::StandardButton answer;
        bool asked;
        const char* sent;
        const char* shown;
    } cases[] = {
        {true, "Side-scan", QMessageBox::No, true, "", "Snippets/Scan"},
        {true, "Side-scan", QMessageBox::Yes, true, "SetStreamingMode(0)", "Side-scan"},
        {true, "None", QMessageBox::No, false, "SetStreamingMode(4)", "None"},
        {false, "Side-scan", QMessageBox::No, false, "SetStreamingMode(0)", "Side-scan"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count below covers one pick only.
        LogCapture log("BackscatterControls");
        // Also puts the list back on "Snippets/Scan", which an accepted pick in the previous case
        // has left.
        Show(Connected(c.typeFlag));
        questions.clear();
        answer = c.answer;
        Pick(c.pick);
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u) << c.pick;
        EXPECT_EQ(Sent(), c.sent) << c.pick;
        EXPECT_EQ(Modes()->currentText(), c.shown) << c.pick;
        const bool declined = c.asked && c.answer != QMessageBox::Yes;
        EXPECT_EQ(log.Count("zelk_gui_facade::BackscatterControls::_StreamingModeChanged: User does not want to "
                            "proceed."),
                  declined ? 1u : 0u);
    }
    // From "None", "Snippets/Scan" never warns.
    Show(Connected(true, NoSideScanStreaming));
    questions.clear();
    Pick("Snippets/Scan");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(Sent(), "SetStreamingMode(3)");

    Show(Connected(true));
    Pick("Side-scan");
    // Fatal, because the checks below index the first question. The answer is still No from the
    // last case, which does not matter here.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Warning");
    EXPECT_EQ(questions[0].text,
              "The selected Backscatter Mode does NOT collect snippets. It will not be possible to process the "
              "resulting data for MSB in certain software. \nAre you sure you want to select Side-scan mode?");
    EXPECT_EQ(questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(questions[0].defaultButton, QMessageBox::Yes);
}

TEST_F(BackscatterTest, RefreshDuringTheQuestionDoesNotMisleadTheDecline)
{
    // A bathy refresh while the question is open refills the list and records the mode in force
    // once more: the previous index then names "Side-scan" itself.
    Show(Connected(true));
    // Runs while the list already stands on "Side-scan". The decline must then go by the mode in
    // the state, 3, and not by the index remembered from before the pick.
    whileAsked = [this] { facade->bathy->Announce(Connected(true), BathyHint::S7kChanged); };
    answer = QMessageBox::No;
    Pick("Side-scan");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Modes()->currentText(), "Snippets/Scan");
    whileAsked = nullptr;

    // A later decline still returns to the mode in force.
    Pick("Side-scan");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Modes()->currentText(), "Snippets/Scan");

    // Yes after the facade went away meanwhile sends nothing.
    whileAsked = [this] { facade->bathy.reset(); };
    answer = QMessageBox::Yes;
    // The facade has to be looked up after the answer, since it still existed when the question
    // was asked. This step stays last: facade->bathy is null from here on, and Announce or Show
    // would go through it.
    Pick("Side-scan");
    EXPECT_EQ(Sent(), "");
}

}  // namespace
