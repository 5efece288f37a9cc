// The forward-looking settings panel against the recording stand-in of the selected
// forward-looking facade: range limits from the state, imperial lengths, the single-precision
// sound speed, the controls that stay usable while disconnected, the connection button taken
// from the factory, the options dialog and the recording folder (read back with crudini).

#include "FWDPanelFixture.h"

#include "Dialogs/OptionsDialog.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "services/FilePath.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

using namespace zelk_gui_facade;

namespace {

// Drives a settings panel from scripted sonar states and checks both directions: what a state
// makes the controls show, and which facade call an operator action produces. Connected() supplies
// a baseline state, a test changes the fields it cares about, and Show() announces it and requires
// that the refresh sent nothing back. Input then goes through the real widgets, and Sent() or
// SentOnce() empties the shared call log, so a check sees just the calls made since the one
// before. Slider edits need SentOnce() because they arrive after a delay. The dialog, button and
// folder tests also depend on event loop order and object lifetime.
class AdvancedSettingsTest : public PanelFixture<AdvancedSettingsView, panel_doubles::FWDPanelFacade> {
protected:
    void Show(const FWDState& s)
    {
        // The panel refreshes in response to this announcement. A control that reported its own
        // refresh as an operator change would leave a call in the log and fail the next check.
        facade->fwd->Announce(s);
        EXPECT_EQ(Sent(), "") << "the refresh sent commands";
    }
    static FWDState Connected()
    {
        FWDState s;
        s.controlsEnabled = true;
        // Becomes the upper bound of the stop range slider, while startRange and stopRange below
        // bound each other's sliders.
        s.modelValueA = 120;
        s.startRange = 5;
        s.stopRange = 50;
        s.focus = 30;
        s.viewingSector = 130;
        s.orientationAngle = 0;
        s.direction = 0;
        s.soundVelocity = 1500;
        s.resolution = Resolution(Resolution::Medium);
        s.showGridMode = 1;
        return s;
    }
    // Runs the queued showing of new children and the deferred deletions.
    static void Settle()
    {
        // The order matters: events queued by the button swap run first, then the deletions are
        // flushed by name, because processEvents() alone does not deliver a deferred delete posted
        // at this same loop level.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Where the connection button sits in the grid: (row, column), (-1, -1) when not in it.
    std::pair<int, int> GridPlace(QWidget* w) const
    {
        auto* grid = panel->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        const int index = grid->indexOf(w);
        // indexOf() gives -1 for a widget the layout does not hold, and getItemPosition() has no
        // position to report for that index.
        if (index < 0)
            return {-1, -1};
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        return {row, column};
    }
};

TEST_F(AdvancedSettingsTest, StartAndStopRangeBoundEachOther)
{
    EXPECT_EQ(std::string(advancedSettingsPanelKey), "advanced_settings");
    EXPECT_EQ(std::string(advancedSettingsPanelTitle), "Advanced Settings");
    Show(Connected());
    // With a start of 5 and a stop of 50, the start slider spans 0 to 50 and the stop slider 5 to
    // 120, so neither end can cross the other.
    EXPECT_EQ(Slider("offsetControl")->GetMinimum(), 0);
    EXPECT_EQ(Slider("offsetControl")->GetMaximum(), 50);
    EXPECT_EQ(Slider("rangeControl")->GetMinimum(), 5);
    EXPECT_EQ(Slider("rangeControl")->GetMaximum(), 120);
    EXPECT_EQ(Slider("offsetControl")->GetValue(), 5);
    EXPECT_EQ(Slider("rangeControl")->GetValue(), 50);
    EXPECT_EQ(Combo("comboResolution")->currentText(), "Medium");
    EXPECT_EQ(Combo("gridComboBox")->currentText(), "Arcs");

    // The stop range goes no farther than the model's maximum range.
    Slider("rangeControl")->SetInputMethod(false);
    // End moves the inner QSlider to its maximum, so the value sent shows which upper limit is
    // really in force. The stop range travels as ChangeLowerFilter and the start range as
    // ChangeUpperFilter.
    QTest::keyClick(Slider("rangeControl")->findChild<QSlider*>(QStringLiteral("pSlider")), Qt::Key_End);
    EXPECT_EQ(SentOnce(1), "ChangeLowerFilter(120)");
    TypeValue(Slider("offsetControl"), QStringLiteral("12"));
    EXPECT_EQ(SentOnce(1), "ChangeUpperFilter(12)");

    // Wider limits next: the values are not left clamped to the previous ones.
    FWDState farther = Connected();
    // A start of 60 lies above the previous maximum of 50. Setting the value before widening the
    // range would leave the slider at 50.
    farther.startRange = 60;
    farther.stopRange = 100;
    Show(farther);
    EXPECT_EQ(Slider("offsetControl")->GetValue(), 60);
    EXPECT_EQ(Slider("offsetControl")->GetMaximum(), 100);
    EXPECT_EQ(Slider("rangeControl")->GetValue(), 100);
    EXPECT_EQ(Slider("rangeControl")->GetMinimum(), 60);
}

TEST_F(AdvancedSettingsTest, ImperialLengthsAndSingleSpeedPrecision)
{
    Show(Connected());
    // False selects imperial units. The switch rewrites suffixes, ranges and values, and none of
    // that may be sent as an edit.
    facade->fwd->AnnounceOptions(false);
    EXPECT_EQ(Sent(), "");
    EditableDoubleSlider* focus = Slider("focusDistanceControl");
    EXPECT_EQ(SpinOf(focus)->suffix(), " ft");
    EXPECT_EQ(SpinOf(Slider("soundVelocityControl"))->suffix(), " ft/s");
    EXPECT_EQ(SpinOf(Slider("sonarOrientationControl"))->suffix(), " °");
    EXPECT_EQ(focus->GetValue(), 98);  // 30 m, no decimals
    EXPECT_DOUBLE_EQ(Slider("soundVelocityControl")->GetValue(), 4921.3);  // 1500 m/s, beyond 1700
    EXPECT_EQ(focus->GetMaximum(), 1968);  // 1968.5 ft: the last whole foot within 600 m
    TypeValue(focus, QStringLiteral("100"));
    // The facade takes metres whatever the display unit: 100 ft x 0.3048 = 30.48 m.
    EXPECT_EQ(SentOnce(1), "ChangeFocusDistance(30.48)");

    facade->fwd->AnnounceOptions(true);
    TypeValue(Slider("soundVelocityControl"), QStringLiteral("1500.1"));
    // The speed passes through single precision, where 1500.1 becomes 1500.0999755859375. The log
    // prints six decimals of it.
    EXPECT_EQ(SentOnce(1), "ChangeSoundVelocity(1500.099976)");
    // The exact comparison is sound because every float value is exactly representable as a
    // double, and it catches digits the log rounds away.
    EXPECT_EQ(facade->fwd->soundVelocity, 1500.0999755859375);
}

TEST_F(AdvancedSettingsTest, AutomaticSoundSpeedShowsAuto)
{
    FWDState s = Connected();
    s.soundVelocity = -1;  // the head's own, measured speed
    Show(s);
    EditableDoubleSlider* speed = Slider("soundVelocityControl");
    EXPECT_EQ(SpinOf(speed)->text(), "AUTO");
    facade->fwd->AnnounceOptions(false);
    // The -1 marker must survive a unit switch as text; converting it like a speed would show a
    // number instead of AUTO.
    EXPECT_EQ(SpinOf(speed)->text(), "AUTO");
    facade->fwd->AnnounceOptions(true);
    // A real speed after AUTO must bring back the number, its one decimal and the unit.
    s.soundVelocity = 1490;
    Show(s);
    EXPECT_EQ(SpinOf(speed)->text(), "1490.0 m/s");
    EXPECT_EQ(Sent(), "");
}

TEST_F(AdvancedSettingsTest, ChoicesSendTheirLevelsAndAnInvalidResolutionShowsNone)
{
    Show(Connected());
    QComboBox* resolution = Combo("comboResolution");
    ASSERT_EQ(resolution->count(), 5);
    EXPECT_EQ(resolution->itemText(0), "Highest");
    EXPECT_EQ(resolution->itemText(4), "Lowest");
    // Emitting activated() stands in for an operator's pick without opening the popup. The row
    // index goes out unchanged as the level.
    resolution->activated(3);
    EXPECT_EQ(Sent(), "SetResolution(3)");
    Combo("gridComboBox")->activated(3);
    EXPECT_EQ(Sent(), "SetShowGridMode(3)");

    FWDState invalid = Connected();
    invalid.resolution = Resolution(Resolution::Invalid);
    Show(invalid);
    // Index -1 means no row is selected. Keeping the old row would show Medium for a resolution
    // that is not valid.
    EXPECT_EQ(resolution->currentIndex(), -1);
}

TEST_F(AdvancedSettingsTest, WhileDisconnectedOrientationGridFlipAndMedianStayUsable)
{
    const char* const sonarControls[] = {"offsetControl",        "rangeControl",         "openingAngleControl",
                                         "directionControl",     "focusDistanceControl", "soundVelocityControl",
                                         "comboResolution"};
    // The controls must start out disabled, since no state has yet said that a sonar is connected.
    for (const char* c : sonarControls)
        EXPECT_FALSE(Usable(c)) << c << " before any state";
    FWDState off = Connected();
    off.controlsEnabled = false;
    Show(off);
    for (const char* c : sonarControls)
        EXPECT_FALSE(Usable(c)) << c;
    for (const char* c : {"sonarOrientationControl", "gridComboBox", "flipImageCheckBox", "temporalMedianCheckBox"})
        EXPECT_TRUE(Usable(c)) << c;

    TypeValue(Slider("sonarOrientationControl"), QStringLiteral("-12.5"));
    // The slider's delayed call is collected here first, so that the joined log below holds just
    // the three immediate calls in click order.
    EXPECT_EQ(SentOnce(1), "SetOrientationAngle(-12.5)");
    Combo("gridComboBox")->activated(2);
    QTest::mouseClick(Box("flipImageCheckBox"), Qt::LeftButton);
    QTest::mouseClick(Box("temporalMedianCheckBox"), Qt::LeftButton);
    EXPECT_EQ(Sent(), "SetShowGridMode(2) | SetFlipImage(1) | SetTemporalMedian(1)");

    Show(Connected());
    for (const char* c : sonarControls)
        EXPECT_TRUE(Usable(c)) << c;
}

TEST_F(AdvancedSettingsTest, ConnectionButtonTakesThePlaceholdersPlaceAndStyle)
{
    // QPointer turns null when its button is destroyed, which lets the test observe deletion
    // without touching freed memory.
    QPointer<QPushButton> placeholder = Get<QPushButton>("connect");
    // Copied now because the placeholder, and its style sheet with it, is gone after the swap.
    const QString style = placeholder->styleSheet();
    EXPECT_EQ(style, "margin-top:2px;margin-right:2px;margin-left:2px");
    const std::pair<int, int> place = GridPlace(placeholder);
    EXPECT_EQ(place, std::make_pair(20, 1));

    // Created without a parent; the panel becomes its parent on insertion and so owns it from then
    // on.
    QPointer<QPushButton> first = new QPushButton(QStringLiteral("Connection ..."));
    panel->SetConnectionButton(first);
    Settle();
    EXPECT_TRUE(placeholder.isNull());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), panel.get());
    EXPECT_EQ(GridPlace(first), place);
    EXPECT_EQ(first->styleSheet(), style);
    EXPECT_EQ(first->minimumHeight(), 22);
    EXPECT_TRUE(first->isVisibleTo(panel.get()));

    // A second button replaces the first; the placeholder, long gone, is not touched again.
    QPointer<QPushButton> second = new QPushButton(QStringLiteral("Other"));
    panel->SetConnectionButton(second);
    Settle();
    // The replaced button is deleted by the panel, so a caller must not keep using a button after
    // handing over another one.
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(GridPlace(second), place);
    EXPECT_EQ(second->styleSheet(), style);
    EXPECT_TRUE(second->isVisibleTo(panel.get()));
    panel->SetConnectionButton(nullptr);
    EXPECT_FALSE(second.isNull());
}

TEST_F(AdvancedSettingsTest, OptionsButtonOpensTheOptionsDialogOnlyWithASonar)
{
    QString opened;
    auto closeModal = [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (qobject_cast<OptionsDialog*>(modal))
                opened = QStringLiteral("OptionsDialog");
            modal->close();
        }
    };
    // The dialog blocks inside mouseClick(), so the closer is queued beforehand and runs in the
    // dialog's own event loop. Without it the click would not return.
    QTimer::singleShot(0, closeModal);
    QTest::mouseClick(Get<QPushButton>("optionsButton"), Qt::LeftButton);
    EXPECT_EQ(opened, "OptionsDialog");

    // The facade itself stays alive here; just its selected sonar goes away.
    facade->fwd.reset();
    opened.clear();
    QTimer::singleShot(0, closeModal);
    QTest::mouseClick(Get<QPushButton>("optionsButton"), Qt::LeftButton);
    // With no dialog there is no nested loop to run the queued closer. It runs here, while the
    // string it refers to still exists.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, "");
}

// The recording folder as the GUI settings file holds it, read by crudini.
QString StoredRecordingArea()
{
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Kavden/zelkgui.ini"));
    QProcess crudini;
    // A separate program reads the file, so the checks see what reached the disk rather than a
    // value cached by the settings code.
    crudini.start(QStringLiteral("crudini"), {QStringLiteral("--get"), file, QStringLiteral("General"),
                                             QStringLiteral("recording_area")});
    // A crudini that is absent, takes over 10 seconds or finds no such key ends up as the same
    // marker, which matches none of the expected paths.
    if (!crudini.waitForFinished(10000) || crudini.exitCode() != 0)
        return QStringLiteral("<none>");
    return QString::fromUtf8(crudini.readAllStandardOutput()).trimmed();
}

TEST_F(AdvancedSettingsTest, RecordingFolderIsStoredOnlyWhenChosenAndExisting)
{
    // StoredRecordingArea() builds its path from this variable, so without it the test could not
    // find the settings file.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"));
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    // A regular file cannot have children, so "file/sub" below can never be created as a folder.
    QFile blocker(area.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString chosen = area.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));

    struct Ask {
        QString title, start;
        QWidget* parent = nullptr;
    } ask;
    QString answer;
    // The chooser records its arguments and returns whatever answer holds at that moment. Both are
    // captured by reference, so changing answer between clicks scripts the next reply.
    panel->SetFolderChooser([&](QWidget* parent, const QString& title, const QString& start) {
        ask = {title, start, parent};
        return answer;
    });
    auto click = [&] { QTest::mouseClick(Get<QPushButton>("setRecordingArea"), Qt::LeftButton); };

    // A stored folder that cannot be made (below a regular file): the chooser starts at home.
    const QString unusable = area.filePath(QStringLiteral("file/sub"));
    SetRecordingArea(unusable);
    answer.clear();
    click();  // cancelled
    EXPECT_EQ(ask.title, "Select data directory");
    EXPECT_EQ(ask.parent, panel.get());
    EXPECT_EQ(ask.start, QDir::homePath());
    EXPECT_EQ(StoredRecordingArea(), unusable);

    answer = area.filePath(QStringLiteral("missing"));  // names no folder
    click();
    // The missing folder is neither stored nor does it replace the earlier setting.
    EXPECT_EQ(StoredRecordingArea(), unusable);

    answer = chosen;
    click();
    EXPECT_EQ(StoredRecordingArea(), chosen);
    // This further click exists for its start folder: the chosen folder was stored by the click
    // before, so the chooser now opens there instead of at home.
    click();
    EXPECT_EQ(QDir(ask.start).absolutePath(), chosen) << "the stored folder is the next start";
}

}  // namespace
