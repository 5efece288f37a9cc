// The options dialog against recording stand-ins of the options part (one also an INS part):
// what it reads, what it sends and when, and the local-address item of the NTP list against
// kestro on loopback.

#include "Dialogs/OptionsDialog.h"

#include "machines/live/LiveFixture.h"

#include "facade/api/IINSVeduru.h"
#include "facade/api/OptionsVeduru.h"
#include "model/SonarSetup.h"
#include "services/FilePath.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace zelk_gui_facade;

namespace {

// fromRgba keeps the alpha byte and HexArgb prints it first, so 0xFFFF0000 becomes "#ffff0000".
// The expected strings in the colour tests have this form.
QString Hex(uint32_t argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

// The setters only append to the call list and never change the record. A dialog that reads the
// part again still gets the old values, so a test that needs the new ones writes them into the
// record itself and emits OptionsChanged.
class RecordingOptions : public IVeduruSignals, public OptionsVeduru {
public:
    RecordingOptions() : OptionsVeduru(this)
    {
        // The start values are picked up by the tests: quality 1 is the medium button, wedge
        // preference 2 the second entry of its list, source 0 the button radioButton1PPSZDA. The
        // server is the second of the pool entries, so selecting merely the first one would be
        // noticed.
        record.metric = true;
        record.imageQuality = 1;
        record.bottomPointSize = 3;
        record.displayTextSize = 5;
        record.timingSource = 0;
        record.timingServer = QStringLiteral("1.pool.ntp.org");
        record.wedgeDisplayPreference = 2;
        record.colorMap = QStringLiteral("rust2");
        record.gamma = 1.5;
        record.positionFlag = true;
    }
    OptionsSettings GetOptions() override { return record; }
    void SetSonarTiming(int source, QString server) override
    {
        // Source and server stay visible even when the server is empty: source 0 without a server
        // reads "SetSonarTiming(0,)".
        calls << QString("SetSonarTiming(%1,%2)").arg(source).arg(server);
    }
    void SetTriggerEdge(TriggerEdge edge) override { calls << QString("SetTriggerEdge(%1)").arg(int(edge)); }
    void SetBottomPointSize(int size) override { calls << QString("SetBottomPointSize(%1)").arg(size); }
    void SetDisplayTextSize(int size) override { calls << QString("SetDisplayTextSize(%1)").arg(size); }
    void SetWedgeDisplayPreference(WedgeDisplayPreference p) override
    {
        calls << QString("SetWedgeDisplayPreference(%1)").arg(int(p));
    }
    void SetImageQuality(int quality) override { calls << QString("SetImageQuality(%1)").arg(quality); }
    void SetUnitSystem(UnitSystem units) override { calls << QString("SetUnitSystem(%1)").arg(int(units)); }
    void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor c) override
    {
        // The preset fills the first place, then the colours fill the other five in the order
        // good, low_snr, flyer, bad, md. The flyer colour is thus the fourth value in an expected
        // string.
        calls << QString("SetBathyPointColors(%1,%2,%3,%4,%5,%6)")
                     .arg(int(preset))
                     .arg(Hex(c.good), Hex(c.low_snr), Hex(c.flyer), Hex(c.bad), Hex(c.md));
    }
    void SetColorMap(QString name) override { calls << "SetColorMap(" + name + ")"; }
    void SetGamma(double gamma) override { calls << QString("SetGamma(%1)").arg(gamma); }

    OptionsSettings record;
    QStringList calls;
};

// Adds an INS side to the same object. The cast hands IINSVeduru the RecordingOptions part as its
// signal source, so both sides signal through one object. Only the two logging calls are recorded;
// the other methods are there to satisfy the interface and return empty values.
class RecordingInsOptions : public RecordingOptions, public IINSVeduru {
public:
    RecordingInsOptions() : IINSVeduru(static_cast<RecordingOptions*>(this)) {}
    void StartTss1(int, int) override {}
    void StopTss1() override {}
    void ClearChanges() override {}
    uint64_t GetChanges() override { return 0; }
    INSConnectionInfo GetConnectionInfo() override { return {}; }
    INSStatusInfo GetStatusInfo() override { return {}; }
    void StartLogging() override { calls << "StartLogging"; }
    void StopLogging() override { calls << "StopLogging"; }
    void PreparePOSServer() override {}
    void StopPOSData() override {}
    std::shared_ptr<INSSetup> GetINSSetup() override { return nullptr; }
    DeviceOperationProgress* Load(QByteArray, QByteArray) override { return nullptr; }
    DeviceOperationProgress* Update(const INSSetup&) override { return nullptr; }
    DeviceOperationProgress* RestoreFactorySettings() override { return nullptr; }
    DeviceOperationProgress* PersistCurrentSettings() override { return nullptr; }
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override { return nullptr; }
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override { return nullptr; }
    bool ConnectAlignment(AliCaliMan*) override { return false; }
};

// Answers the next modal dialog of type T once it is up.
template <typename T>
void AnswerModal(std::function<void(T*)> answer)
{
    // The call only arms a timer and returns, so it must come before the step that opens the
    // dialog; that step then blocks while the timer fires inside the dialog's event loop. Whatever
    // the answer captures by reference has to live until then.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        // A modal window of another type fails the cast and polling goes on. That matters when the
        // options dialog itself runs modally and the question box has yet to open above it.
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before answering, because the answer may run events of its own and must not
            // be given twice. The timer is inside its own signal here, hence deleteLater and not
            // delete.
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour map list is filled from the files in this folder, so three empty files are
        // enough to give the entries ice, rust2 and sunset. The override has to be in place before
        // a dialog is built.
        QDir(program.path()).mkpath("colourmaps");
        for (const char* name : {"ice", "rust2", "sunset"}) {
            QFile f(program.filePath(QStringLiteral("colourmaps/%1.povray").arg(QLatin1String(name))));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        OverrideApplicationFolder(program.path() + "/");
    }
    void TearDown() override
    {
        // The dialog goes first, while the folder it works with still exists and the override
        // still holds.
        dialog.reset();
        OverrideApplicationFolder(QString());
    }
    template <typename T = RecordingOptions>
    void Open(const std::function<void(OptionsSettings&)>& edit = {})
    {
        // The edit runs on the record before the dialog sees the part, so its values are what the
        // dialog reads at the start. The part is kept as RecordingOptions even when T adds the INS
        // side, so the dialog can learn of that side only from the object itself.
        auto made = std::make_shared<T>();
        if (edit)
            edit(made->record);
        part = made;
        // Calling Open again within a test replaces part and dialog, which gives each case of a
        // loop a fresh start. No show() is needed: the dialog is visible once it has its part.
        dialog = std::make_unique<OptionsDialog>();
        dialog->SetVeduru(part);
        // Emptied after the hand-over, so the tests compare only the calls that their own steps
        // cause.
        part->calls.clear();
    }
    template <typename W>
    W* Get(const char* name)
    {
        W* w = dialog->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Near the left edge: a radio button or check box takes clicks on its indicator and text only.
    void Click(const char* name)
    {
        // Looking for the base class lets one helper serve push buttons, tool buttons, radio
        // buttons and check boxes.
        QAbstractButton* button = Get<QAbstractButton>(name);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }
    QTabWidget* Tabs() { return Get<QTabWidget>("tabWidget"); }
    // One entry per tab in tab order: preferences, timing, paths. A pending timing tab therefore
    // reads false, true, false.
    QList<bool> TabsEnabled()
    {
        QList<bool> enabled;
        for (int i = 0; i < Tabs()->count(); ++i)
            enabled << Tabs()->isTabEnabled(i);
        return enabled;
    }
    // The order counts: the three pool servers come first and the local-address item fourth, with
    // a remembered server that is not among them placed ahead of all.
    QStringList NtpItems()
    {
        QStringList items;
        auto* combo = Get<QComboBox>("ntpComboBox");
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // Declared first, so the temporary folder is removed only after the part and the dialog are
    // gone.
    QTemporaryDir program;
    std::shared_ptr<RecordingOptions> part;
    std::unique_ptr<OptionsDialog> dialog;
};

}  // namespace

TEST_F(OptionsTest, ReadsTheRecordAndSendsNothing)
{
    Open([](OptionsSettings& r) {
        // Preset 1 comes with its own colours here, which the page shows as "Blue/red" and a white
        // flyer button.
        r.bathyPresetColors = 1;
        r.bathyPointColors = OptionsDialog::PresetColors(1);
    });
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(" ").toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Tabs()->currentWidget()->objectName(), "tabUserPrefs");
    EXPECT_TRUE(Get<QRadioButton>("_mediumQuality")->isChecked());
    EXPECT_TRUE(Get<QRadioButton>("radioButtonMetric")->isChecked());
    EXPECT_EQ(Get<QSpinBox>("_bottomPointsize")->value(), 3);
    EXPECT_EQ(Get<QSpinBox>("textSizeSpinBox")->value(), 5);
    EXPECT_EQ(Get<QComboBox>("comboRollRotation")->currentText(), "Earth Ref.");
    EXPECT_EQ(Get<QComboBox>("colorPresets")->currentText(), "Blue/red");
    EXPECT_EQ(Get<QComboBox>("colorMapComboBox")->currentText(), "rust2");
    EXPECT_EQ(Get<QComboBox>("colorMapComboBox")->count(), 3);
    EXPECT_EQ(Get<QAbstractButton>("pushButtonFlyer")->palette().color(QPalette::Button), QColor(Qt::white));
    // isHidden is used and not isVisible: the box sits on a tab that is not in front, so it would
    // be invisible there in any case. Only a box hidden on purpose passes this check.
    EXPECT_TRUE(Get<QCheckBox>("insLoggingCheckBox")->isHidden());
    // 1PPS+ZDA: the server list is off; the remembered server is selected, the head list is empty.
    EXPECT_TRUE(Get<QRadioButton>("radioButton1PPSZDA")->isChecked());
    EXPECT_FALSE(Get<QComboBox>("ntpComboBox")->isEnabled());
    EXPECT_FALSE(Get<QLabel>("label")->isEnabled());
    EXPECT_EQ(NtpItems(), QStringList({"0.pool.ntp.org", "1.pool.ntp.org", "2.pool.ntp.org", ""}));
    EXPECT_EQ(Get<QComboBox>("ntpComboBox")->currentText(), "1.pool.ntp.org");
    EXPECT_FALSE(Get<QPushButton>("applyTimingButton")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("applyPathsButton")->isEnabled());

    // Display preferences go at once.
    Get<QSpinBox>("_bottomPointsize")->setValue(6);
    // The preference is the list index plus one: index 2 is sent as 3, and the stored value 2
    // showed the entry at index 1.
    Get<QComboBox>("comboRollRotation")->setCurrentIndex(2);
    Get<QComboBox>("colorMapComboBox")->setCurrentIndex(0);
    Click("_highQuality");
    // No Apply is involved, and the calls come in the order of the steps. The one click on the
    // high quality button sends its value twice, and the test holds the dialog to exactly that.
    EXPECT_EQ(part->calls, QStringList({"SetBottomPointSize(6)", "SetWedgeDisplayPreference(3)", "SetColorMap(ice)",
                                        "SetImageQuality(2)", "SetImageQuality(2)"}));
}

TEST_F(OptionsTest, PendingTimingTabLocksTheOthersUntilApply)
{
    Open();
    Tabs()->setCurrentWidget(Get<QWidget>("tabTiming"));
    // Touching the timing page makes it pending: the other tabs lock and Apply comes on, while
    // nothing is sent yet.
    Click("radioButtonNTP");
    EXPECT_EQ(TabsEnabled(), QList<bool>({false, true, false}));
    EXPECT_TRUE(Get<QComboBox>("ntpComboBox")->isEnabled());
    EXPECT_TRUE(Get<QLabel>("label")->isEnabled());
    EXPECT_TRUE(Get<QPushButton>("applyTimingButton")->isEnabled());
    Click("radioButton1PPSZDA");
    EXPECT_FALSE(Get<QComboBox>("ntpComboBox")->isEnabled());
    // Going back to the first source does not release the tabs. Pending means that the page was
    // touched, not that it differs from the record.
    EXPECT_EQ(TabsEnabled(), QList<bool>({false, true, false}));
    // Back at the remembered mode and server: Apply sends nothing.
    Click("applyTimingButton");
    // Apply compares with the remembered source and server, finds no difference and sends nothing,
    // but still ends the pending state.
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(" ").toStdString();
    EXPECT_EQ(TabsEnabled(), QList<bool>({true, true, true}));
    EXPECT_FALSE(Get<QPushButton>("applyTimingButton")->isEnabled());

    // Only the edge: only the edge goes.
    Click("radioTriggerFalling");
    Click("applyTimingButton");
    EXPECT_EQ(part->calls, QStringList{"SetTriggerEdge(1)"});
    part->calls.clear();
    Click("radioButtonNTPPPSneg");
    // The server field takes free text, so a name that is not in the list must arrive as typed.
    // The falling edge was applied before and is not sent again.
    Get<QComboBox>("ntpComboBox")->setEditText("ntp.harbour.lan");
    Click("applyTimingButton");
    EXPECT_EQ(part->calls, QStringList{"SetSonarTiming(4,ntp.harbour.lan)"});
}

// A source the page has no button for shows checked under the head's name, selectable when a
// head runs such a source (read-only for a number no head has); an Apply that the user picked no
// source for sends none, whatever the page shows.
TEST_F(OptionsTest, HeldSourceOutsideTheOfferedOnesStaysUntilOneIsPicked)
{
    // A dialog without a part already carries this label. The object name speaks of 1PPSZDA while
    // the user reads "IRIG-B pos", and the questions further down use the label.
    EXPECT_EQ(OptionsDialog().findChild<QRadioButton*>("radioButton1PPSZDA")->text(), "IRIG-B pos");
    struct Case {
        int held;
        const char* shown;
        bool selectable;
    };
    // For 8, 5 and 2 the page has no button of its own but knows a name, so they can be selected.
    // 42 has no name: it is shown as "Unknown" and stays read-only.
    for (const Case& c : {Case{8, "Free run", true}, Case{5, "ZDA+PPS pos", true}, Case{2, "IRIG-B neg", true},
                          Case{42, "Unknown", false}}) {
        Open([&](OptionsSettings& r) {
            r.timingSource = c.held;
            // With no server remembered, the later choice of source 0 is sent with an empty
            // server.
            r.timingServer.clear();
        });
        Tabs()->setCurrentWidget(Get<QWidget>("tabTiming"));
        auto* held = Get<QRadioButton>("radioButtonHeldSource");
        EXPECT_TRUE(held->isVisible() && held->isChecked()) << c.held;
        EXPECT_EQ(held->isEnabled(), c.selectable) << c.held;
        EXPECT_EQ(held->text(), c.shown);
        EXPECT_FALSE(Get<QComboBox>("ntpComboBox")->isEnabled()) << c.held;
        for (const char* other : {"radioButton1PPSZDA", "radioButtonNTP", "radioButtonNTPPPSpos", "radioButtonNTPPPSneg"})
            EXPECT_FALSE(Get<QRadioButton>(other)->isChecked()) << c.held << " " << other;

        // Only the edge is changed here, while the held source remains checked. Apply must not
        // send that source back, least of all the unknown 42.
        Click("radioTriggerFalling");
        Click("applyTimingButton");
        EXPECT_EQ(part->calls, QStringList{"SetTriggerEdge(1)"}) << c.held;
        part->calls.clear();
        // Now the user has picked a source, so it is sent. The edge was applied a moment ago and
        // does not go out again.
        Click("radioButton1PPSZDA");
        Click("applyTimingButton");
        EXPECT_EQ(part->calls, QStringList{"SetSonarTiming(0,)"}) << c.held;
    }
    // One of the offered sources hides the entry.
    Open();
    // The preferences tab is in front, so isVisible would be false either way; isHidden tells that
    // the entry itself was taken away.
    EXPECT_TRUE(Get<QRadioButton>("radioButtonHeldSource")->isHidden());
}

// Free run stays offered after another source was applied: the head has shown it, and it can be
// chosen again.
TEST_F(OptionsTest, SourceTheHeadRanStaysOfferedAfterAnotherIsApplied)
{
    Open([](OptionsSettings& r) {
        // The head runs an offered source now, but 8 is kept beside it in otherTimingSource, so
        // the extra entry is shown unchecked and enabled.
        r.timingSource = 0;
        r.otherTimingSource = 8;
    });
    Tabs()->setCurrentWidget(Get<QWidget>("tabTiming"));
    auto* held = Get<QRadioButton>("radioButtonHeldSource");
    EXPECT_TRUE(held->isVisible() && held->isEnabled() && !held->isChecked());
    EXPECT_EQ(held->text(), "Free run");
    EXPECT_TRUE(Get<QRadioButton>("radioButton1PPSZDA")->isChecked());
    Click("radioButtonHeldSource");
    Click("applyTimingButton");
    // The remembered server goes along even for a source that leaves the server list switched off.
    EXPECT_EQ(part->calls, QStringList{"SetSonarTiming(8,1.pool.ntp.org)"});
}

// The facade remembers a source beyond the page's buttons once the head ran it.
TEST(OptionsVeduruTiming, SourceBeyondTheButtonsIsRemembered)
{
    // A plain emitter and a part with empty setters are enough here, because the test reads
    // GetOptions as OptionsVeduru itself provides it, which RecordingOptions overrides. The
    // emitter is declared first and so outlives the part that points to it.
    struct Emitter : IVeduruSignals {} emitter;
    struct Part : OptionsVeduru {
        explicit Part(IVeduruSignals* e) : OptionsVeduru(e) {}
        void SetSonarTiming(int, QString) override {}
        void SetTriggerEdge(TriggerEdge) override {}
        void SetBottomPointSize(int) override {}
        void SetDisplayTextSize(int) override {}
        void SetWedgeDisplayPreference(WedgeDisplayPreference) override {}
        void SetImageQuality(int) override {}
        void SetUnitSystem(UnitSystem) override {}
        void SetBathyPointColors(BathyPresetColors, BathyPointsColor) override {}
        void SetColorMap(QString) override {}
        void SetGamma(double) override {}
    } part(&emitter);
    SonarSetup setup;
    // -1 means that no source beyond the buttons has been seen yet.
    EXPECT_EQ(part.GetOptions().otherTimingSource, -1);
    // The same part goes through all pairs, so their order is the test. Source 0 leaves -1, 8 is
    // remembered and survives 0 and 3, the unknown 42 is shown as current but does not displace
    // it, and 7 replaces 8 and then survives 1.
    for (const auto& c : std::vector<std::pair<int, int>>{{0, -1}, {8, 8}, {0, 8}, {3, 8}, {42, 8}, {7, 7}, {1, 7}}) {
        setup.SetTimingSource(TimingSource{c.first, ""});
        part.UpdateFromSetupTiming(setup);
        EXPECT_EQ(part.GetOptions().timingSource, c.first);
        EXPECT_EQ(part.GetOptions().otherTimingSource, c.second) << "held " << c.first;
    }
}

TEST_F(OptionsTest, EscapeAppliesNothingCloseAppliesThePendingTab)
{
    QTemporaryDir chosen;
    // Read before any case runs, as the value that Escape must leave in place.
    const QString stored = GetRecordingArea();
    struct Case {
        const char* name;
        bool timing;  // else the paths tab is pending
        bool close;   // else Escape
    };
    // "paths, Close" has to stay last: it changes the recording area, and the cases before it
    // compare with the stored one.
    for (const Case& c : {Case{"paths, Escape", false, false}, Case{"timing, Escape", true, false},
                          Case{"timing, Close", true, true}, Case{"paths, Close", false, true}}) {
        QString question;
        if (c.timing && c.close)
            AnswerModal<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::Apply)->click();
            });
        Open();
        if (c.timing) {
            Tabs()->setCurrentWidget(Get<QWidget>("tabTiming"));
            Click("radioButtonNTP");
        } else {
            Tabs()->setCurrentWidget(Get<QWidget>("tabPaths"));
            // The folder shown is the one chosen: selecting it by name in its parent would wait
            // for the file model to list the parent, which it does on a thread of its own.
            AnswerModal<QFileDialog>([&](QFileDialog* d) {
                d->setDirectory(chosen.path());
                // QFileDialog makes accept protected, while QDialog has it public. The cast makes
                // the call possible, and being virtual it still runs the file dialog's own
                // version.
                static_cast<QDialog*>(d)->accept();
            });
            Click("recAreaBrowseButton");
            ASSERT_EQ(Get<QLineEdit>("recAreaText")->text(), QDir::toNativeSeparators(chosen.path())) << c.name;
            EXPECT_TRUE(Get<QPushButton>("applyPathsButton")->isEnabled());
            EXPECT_EQ(TabsEnabled(), QList<bool>({false, false, true}));
        }
        // exec blocks, so the click or key is queued and runs as the first thing inside its event
        // loop. Sent before exec, it would reach a dialog that is not yet running.
        QTimer::singleShot(0, dialog.get(), [&] {
            if (c.close)
                Click("closeButton");
            else
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
        });
        const int result = dialog->exec();
        EXPECT_EQ(result, c.close ? QDialog::Accepted : QDialog::Rejected) << c.name;
        if (c.timing) {
            // NTP is source 1 and goes out with the server that was remembered, as the test never
            // touched the list. Escape sends nothing.
            EXPECT_EQ(part->calls, c.close ? QStringList{"SetSonarTiming(1,1.pool.ntp.org)"} : QStringList()) << c.name;
        }
        if (c.timing && c.close) {
            EXPECT_EQ(question, "Apply the time source NTP (the head runs IRIG-B pos)?");
        } else {
            // Compared as directories and not as text, so a trailing slash or another spelling of
            // the same folder makes no difference.
            EXPECT_EQ(QDir(GetRecordingArea()), QDir(c.close ? chosen.path() : stored)) << c.name;
        }
    }
}

// A click on another source and Close move nothing without an answer: Cancel keeps the dialog,
// Discard closes it sending nothing, Apply sends the picked source.
TEST_F(OptionsTest, CloseAsksBeforeTheClockMoves)
{
    // Each answer gets its own dialog and part, so calls and result belong to that answer alone.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard, QMessageBox::Apply}) {
        Open([](OptionsSettings& r) {
            r.timingSource = 8;
            r.timingServer.clear();
        });
        Tabs()->setCurrentWidget(Get<QWidget>("tabTiming"));
        Click("radioButton1PPSZDA");
        QString question;
        bool openAfterCancel = false;
        AnswerModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            // After Cancel the dialog's exec is still running and would never return. A queued
            // Escape ends it, after noting that the dialog was indeed still visible.
            box->button(answer)->click();
            if (answer == QMessageBox::Cancel)
                // Once the question is gone the dialog is still up: Escape ends it.
                QTimer::singleShot(0, dialog.get(), [&] {
                    openAfterCancel = dialog->isVisible();
                    QTest::keyClick(dialog.get(), Qt::Key_Escape);
                });
        });
        QTimer::singleShot(0, dialog.get(), [&] { Click("closeButton"); });
        const int result = dialog->exec();
        if (answer == QMessageBox::Cancel) {
            EXPECT_TRUE(openAfterCancel);
        }
        // The question names both sources by their labels: the one picked, 0, and the one held in
        // the record, 8.
        EXPECT_EQ(question, "Apply the time source IRIG-B pos (the head runs Free run)?") << int(answer);
        // The rejected result in the Cancel round comes from the Escape that follows. Discard and
        // Apply both close the dialog as accepted and differ only in the call that is sent.
        EXPECT_EQ(result, answer == QMessageBox::Cancel ? QDialog::Rejected : QDialog::Accepted) << int(answer);
        EXPECT_EQ(part->calls, answer == QMessageBox::Apply ? QStringList{"SetSonarTiming(0,)"} : QStringList())
            << int(answer);
    }
}

TEST_F(OptionsTest, UnitsSwitchSendsTwice)
{
    Open();
    Click("radioButtonImperial");
    // One click sends the same value twice, as with the quality buttons, and both calls are part
    // of what is expected.
    EXPECT_EQ(part->calls, QStringList({"SetUnitSystem(1)", "SetUnitSystem(1)"})) << part->calls.join(" ").toStdString();
}

TEST_F(OptionsTest, PointColoursFromPresetsAndButtons)
{
    Open();
    // Choosing a preset sends its number together with all five colours, so the part needs no
    // table of presets to follow it.
    Get<QComboBox>("colorPresets")->setCurrentIndex(1);
    EXPECT_EQ(part->calls, QStringList{"SetBathyPointColors(1,#ff2c7bb6,#fffddf34,#ffffffff,#ffd7191c,#ffff93ac)"});
    part->calls.clear();
    // A cancelled colour dialog changes nothing.
    AnswerModal<QColorDialog>([](QColorDialog* d) { d->reject(); });
    Click("pushButtonFlyer");
    EXPECT_TRUE(part->calls.isEmpty());
    AnswerModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(Qt::red);
        d->accept();
    });
    Click("pushButtonFlyer");
    // Changing one colour turns the preset into 3, the custom one. Compared with preset 1 only the
    // flyer value differs: #ffffffff has become #ffff0000.
    EXPECT_EQ(part->calls, QStringList{"SetBathyPointColors(3,#ff2c7bb6,#fffddf34,#ffff0000,#ffd7191c,#ffff93ac)"});
    EXPECT_EQ(Get<QAbstractButton>("pushButtonFlyer")->palette().color(QPalette::Button), QColor(Qt::red));
    // The part reports the custom preset: "(Custom)" joins the list, and the custom colours
    // are the reported ones.
    part->record.bathyPresetColors = 3;
    part->record.bathyPointColors = OptionsDialog::PresetColors(1);
    part->record.bathyPointColors.flyer = 0xFFFF0000u;
    emit part->OptionsChanged(OptionsHint::AllChanged);
    // The list had three presets; the custom entry is added at index 3.
    EXPECT_EQ(Get<QComboBox>("colorPresets")->count(), 4);
    EXPECT_EQ(Get<QComboBox>("colorPresets")->currentText(), "(Custom)");
    part->calls.clear();
    Get<QComboBox>("colorPresets")->setCurrentIndex(0);
    // Index 0 is chosen first because selecting the current entry again would be no change. That
    // step sends a call as well, so only the last one is compared; it must bring back the reported
    // custom colours.
    Get<QComboBox>("colorPresets")->setCurrentIndex(3);
    EXPECT_EQ(part->calls.last(), "SetBathyPointColors(3,#ff2c7bb6,#fffddf34,#ffff0000,#ffd7191c,#ffff93ac)");
}

TEST_F(OptionsTest, UnknownValuesLeaveNoCurrentItem)
{
    Open([](OptionsSettings& r) {
        // The list covers the preferences 1 to 3, so 0 belongs to no entry. "Rust2" matches no
        // file either, because the name is compared with its case and the map is called rust2.
        r.wedgeDisplayPreference = 0;
        r.colorMap = "Rust2";
    });
    EXPECT_EQ(Get<QComboBox>("comboRollRotation")->currentIndex(), -1);
    // An unknown value is not added as an entry of its own, and showing it must not send anything
    // back to the part.
    EXPECT_EQ(Get<QComboBox>("comboRollRotation")->count(), 3);
    EXPECT_EQ(Get<QComboBox>("colorMapComboBox")->currentIndex(), -1);
    EXPECT_TRUE(part->calls.isEmpty());
}

TEST_F(OptionsTest, RememberedServerNotListedComesFirst)
{
    Open([](OptionsSettings& r) {
        r.timingSource = 1;
        r.timingServer = "ntp.harbour.lan";
    });
    EXPECT_EQ(NtpItems().first(), "ntp.harbour.lan");
    // The remembered server is put in front of the usual four items, which makes five.
    EXPECT_EQ(NtpItems().size(), 5);
    EXPECT_EQ(Get<QComboBox>("ntpComboBox")->currentIndex(), 0);
    EXPECT_TRUE(Get<QRadioButton>("radioButtonNTP")->isChecked());
    EXPECT_TRUE(Get<QComboBox>("ntpComboBox")->isEnabled());
    // Adding and selecting that entry is the dialog's own doing and must not count as a change by
    // the user.
    EXPECT_FALSE(Get<QPushButton>("applyTimingButton")->isEnabled());
}

TEST_F(OptionsTest, InsLoggingAsksBeforeStopping)
{
    Open<RecordingInsOptions>();
    auto* box = Get<QCheckBox>("insLoggingCheckBox");
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(box->isChecked());
    Tabs()->setCurrentWidget(Get<QWidget>("tabPaths"));
    QString question;
    AnswerModal<QMessageBox>([&](QMessageBox* m) {
        question = m->windowTitle() + "|" + m->text();
        // With No the tick comes back and the page stays untouched, so Apply remains off.
        m->button(QMessageBox::No)->click();
    });
    // click() returns only after the question has been answered, so the state can be checked
    // directly below.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(Get<QPushButton>("applyPathsButton")->isEnabled());
    EXPECT_TRUE(question.startsWith("Stop logging GNSS/INS data?|No acquisition of GNSS/INS will make it impossibleto"))
        << question.toStdString();
    AnswerModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Yes)->click(); });
    box->click();
    EXPECT_FALSE(box->isChecked());
    ASSERT_TRUE(Get<QPushButton>("applyPathsButton")->isEnabled());
    Click("applyPathsButton");
    // Yes only unticks the box and makes the page pending. Logging stops with Apply, and this is
    // the single call.
    EXPECT_EQ(part->calls, QStringList{"StopLogging"});
}

// The local-address item: learnt without a connection to the head's control port.
TEST_F(OptionsTest, LocalAddressItemWithoutTouchingTheHead)
{
    REQUIRE_PRIVATE_NETWORK();
    if (!QFile::exists(KestroProcess::Program()))
        GTEST_SKIP() << "kestro is not built beside the test binary";
    KestroProcess kestro;
    ASSERT_TRUE(kestro.Start("62810-1-b"));
    // Counts the TCP sockets that involve the control port, leaving out the listening one. ss
    // lists closed connections that still linger too, so even a short contact would raise the
    // number. The space after the port keeps longer port numbers from matching.
    auto controlPortSockets = [] {
        QProcess ss;
        ss.start("ss", {"-Htan"});
        EXPECT_TRUE(ss.waitForFinished());
        int n = 0;
        for (const QString& line : QString::fromLocal8Bit(ss.readAllStandardOutput()).split('\n'))
            if (line.contains(":2209 ") && !line.startsWith("LISTEN"))
                ++n;
        return n;
    };
    // Starting kestro may leave sockets of its own, so the later counts are compared with this one
    // and not with zero.
    const int before = controlPortSockets();
    const struct {
        QStringList heads;
        const char* item;
    } cases[] = {{{"127.0.0.1", "127.0.0.2"}, "127.0.0.1"},
                 {{}, ""},
                 {{"10.1.2.3"}, ""},
                 {{"not an address"}, ""},
                 {{"127.0.0.5"}, "127.0.0.1"}};
    for (const auto& c : cases) {
        Open([&](OptionsSettings& r) {
            r.sonarAddresses = c.heads;
            // Without a remembered server nothing is placed in front of the list, so the
            // local-address item is at index 3.
            r.timingServer.clear();
        });
        EXPECT_EQ(NtpItems().value(3), c.item) << c.heads.join(",").toStdString();
        // Checked after each dialog, so a connection to the head shows up under the case that made
        // it.
        EXPECT_EQ(controlPortSockets(), before) << c.heads.join(",").toStdString();
    }
    kestro.Stop();
}
