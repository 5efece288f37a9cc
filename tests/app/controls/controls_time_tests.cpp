// The head's time source on kestro heads stored as scripts/run.sh stores them ("Free run"): the
// connection, Options › Timing, "Default Config" and a preset saved with another source, one row
// per action, with what the program shows and what the head holds (read back by a second command
// client); on the bathymetric head the 7k records of a recording made after "Default Config",
// and on both heads the notice of a head clock at 1970.

#include "ControlsOnKestro.h"

#include "Export/S7kTestSupport.h"
#include "RecordedSession/RecordingInfo.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/PredefinedPanel.h"
#include "facade/DisplayVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "services/FilePath.h"
#include "support/LogCapture.h"
#include "views/NotificationWidget.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace zelk_gui_facade;

namespace {

// Runs `inside` with the next modal dialog of type T once it is up (a click that opens one
// returns when it closes).
template <typename T>
void WithModal(const std::function<void()>& open, const std::function<void(T*)>& inside)
{
    // The dialog's modal loop runs inside open(), so nothing after that call is reached while the
    // dialog is up. The timer is what gets control there: its callback runs in the modal loop and
    // calls inside. Therefore inside has to lead to the dialog being closed, or open() does not
    // return.
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // A modal widget of another type gives null here and the poll goes on waiting. Asking for
        // QDialog also matches a QMessageBox, which derives from it.
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before inside runs, so inside is called once however long it leaves the dialog
        // open.
        poll.stop();
        seen = true;
        inside(dialog);
    });
    poll.start(10);
    open();
    // If the click opens nothing, open() returns at once, the timer has found no dialog and the
    // test fails here without hanging.
    EXPECT_TRUE(seen) << "no dialog came up";
}

// Seconds since 1970 as a double, cut to whole milliseconds and written in UTC: 0.0 gives
// 1970-01-01T00:00:00Z. The first ten characters are the date, which PingDate relies on.
QString Date(double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC).toString(Qt::ISODate); }
// Taken in UTC like Date(), so the two agree whatever the host's time zone is.
QString Today() { return QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate); }

// The parameter is the name of the head to connect. The helpers pick the forward-looking or the
// bathymetric objects by whether fwd is set, so they are meaningful only after Connect.
class TimeSourceOnKestro : public ControlsOnKestro, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        // The widget is released before the display it was given, and both before the base class
        // takes the connection down; left to the destructor they would outlive that teardown.
        notice.reset();
        display.reset();
        ControlsOnKestro::TearDown();
        // The head is stored afresh by the next connection, as the run command stores it.
        if (!sonarId.isEmpty())
            if (SettingsPtr stored = OpenSonarSettings(sonarId, false)) {
                // Cleared after the base teardown, so that values stored up to then go as well;
                // sync() writes the empty settings out at once instead of leaving it to a later
                // moment.
                stored->clear();
                stored->sync();
            }
    }
    bool ForwardLooking() const { return fwd != nullptr; }
    PanelItemGroup Group() const { return ForwardLooking() ? FwdPanelGroup : BathyPanelGroup; }
    std::shared_ptr<PredefinedVeduru> Presets() const
    {
        if (fwd)
            return fwd;
        return bathy;
    }
    const WedgeImageInfo& ImageInfo() const
    {
        return fwd ? fwd->CurrentDisplaySettings().imageInfo : bathy->CurrentDisplaySettings().imageInfo;
    }
    int Ping() const
    {
        const auto& pings = ImageInfo().pingNumber;
        // -1 stands for "no ping yet" and lies below ping 0, so PingDate(-1) accepts the very
        // first ping and Record can wait for a value of at least 0.
        return pings.count(0) ? int(pings.at(0)) : -1;
    }
    // The date of the newest ping's time, once a ping newer than `after` came.
    QString PingDate(int after) const
    {
        const auto& times = ImageInfo().time;
        // The newest ping has to be strictly newer: after 41, ping 41 still gives the "no ping"
        // text and ping 42 gives its date. This keeps a time stamped before an action from passing
        // as its result.
        if (Ping() <= after || !times.count(0))
            return QStringLiteral("(no ping after %1)").arg(after);
        return Date(times.at(0)).left(10);
    }
    QString HeldSourceName()
    {
        // Takes what follows the first # of the reply line, so a line ending in "# IRIG-B pos"
        // gives "IRIG-B pos"; a line without # gives an empty string.
        return query.Line("set_time_source").section(QLatin1Char('#'), 1).trimmed();
    }
    QAbstractButton* OptionsButton()
    {
        // The two panels are different classes, so both branches are cast to QWidget* to give the
        // conditional one type. The button has the same object name on either panel.
        QWidget* panel = ForwardLooking()
                             ? static_cast<QWidget*>(PanelOf<AdvancedSettingsView>(Group(), "advanced_settings"))
                             : static_cast<QWidget*>(PanelOf<AlgorithmView>(Group(), "bathy_algorithm"));
        return panel ? panel->findChild<QPushButton*>(QStringLiteral("optionsButton")) : nullptr;
    }
    // Opens Options › Timing with the panel's button, runs `inside` on the dialog, then closes
    // it with Escape (which applies nothing more).
    void OnTimingPage(const std::function<void(QDialog*)>& inside)
    {
        QAbstractButton* button = OptionsButton();
        // A failed assertion leaves only this helper, not the row or the test that called it;
        // inside is then never run and the caller's variables keep their earlier values.
        ASSERT_NE(button, nullptr);
        WithModal<QDialog>([&] { QTest::mouseClick(button, Qt::LeftButton); },
                           [&](QDialog* dialog) {
                               auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
                               // The page has to be the current tab before inside runs: widgets on
                               // another tab are not visible, which the isVisible() check on the
                               // held source would report as not offered.
                               tabs->setCurrentWidget(dialog->findChild<QWidget*>(QStringLiteral("tabTiming")));
                               inside(dialog);
                               // Reached on each path, also when inside has already closed the
                               // dialog itself through its Close button.
                               dialog->reject();
                           });
        Settle();
    }
    static QString CheckedSource(QDialog* dialog)
    {
        auto* group = dialog->findChild<QButtonGroup*>(QStringLiteral("timingButtonGroup"));
        QAbstractButton* checked = group ? group->checkedButton() : nullptr;
        if (!checked)
            return QStringLiteral("(none checked)");
        // A checked but disabled button gets a suffix that none of the expected texts has, so a
        // source that is shown but cannot be changed fails the row.
        return checked->text() + (checked->isEnabled() ? QString() : QStringLiteral(" (read-only)"));
    }
    static void Click(QDialog* dialog, const char* name)
    {
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // Near the left edge: a radio button takes clicks on its indicator and text only.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }
    // Callers note commands.size() before they act and pass it as from: with from 40 and 43
    // commands logged, only the last three are searched. No match joins to an empty string, hence
    // expectations that end in "sent ".
    QStringList SentSince(int from, const QString& word) const { return commands.mid(from).filter(word); }

    // The notice area of the page, bound as the main window binds it.
    void BindNotice()
    {
        // Needs a finished connection, since it binds whichever of fwd and bathy the head gave.
        display = std::make_shared<DisplayVeduru>();
        if (fwd)
            display->BindFWD(fwd);
        else
            display->BindBathy(bathy);
        notice = std::make_unique<NotificationWidget>();
        notice->SetVeduru(display);
        notice->resize(400, 200);
    }
    QString NoticeShown() const
    {
        auto* label = notice->findChild<QLabel*>(QStringLiteral("label"));
        // A new widget counts as hidden until it is shown, and BindNotice does not show it, so a
        // notice seen here was put up by the widget's own logic.
        if (notice->isHidden() || !label)
            return QStringLiteral("(no notice)");
        // Cut down to the fixed phrase so that the rest of the wording does not matter; another
        // notice is returned in full, to be printed by the failing row.
        return label->text().contains(QStringLiteral("Sonar time is incorrect")) ? QStringLiteral("Sonar time is incorrect")
                                                                                  : label->text();
    }

    // Records `pings` pings and returns the 7k files written for the recording.
    QStringList Record(int pings)
    {
        // For the bathymetric head only, as bathy is used throughout without a check. The new
        // files are found by listing the recording area before and after and taking the
        // difference.
        const QString area = GetRecordingArea();
        const auto s7kFiles = [&] {
            QStringList files;
            QDirIterator it(area, {"*.s7k"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            return files;
        };
        const QStringList before = s7kFiles();
        bathy->SetPlaying(true);
        // EXPECT rather than ASSERT, because GoogleTest allows its fatal assertions only in
        // functions returning void. A wait that times out therefore goes on, and the recording is
        // still switched off below.
        EXPECT_TRUE(WaitUntil([&] { return Ping() >= 0; }, 20000)) << "no pings";
        EXPECT_TRUE(bathy->SetRecording(true, RecordingInfo()));
        EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().recording; }, 20000)) << "not recording";
        // Read only once pings are coming and the recording state is on, so the count starts
        // inside the recording: first 137 and 20 pings wait for ping 157. A first of -1 would
        // shift the target.
        const int first = Ping();
        EXPECT_TRUE(WaitUntil([&] { return Ping() >= first + pings; }, 30000));
        bathy->SetRecording(false, RecordingInfo());
        // The files are listed only after the recording is reported as ended, so that those
        // written at its end are found too.
        EXPECT_TRUE(WaitUntil([&] { return !bathy->GetBathyState().recording; }, 20000)) << "still recording";
        Settle();
        QStringList files = s7kFiles();
        for (const QString& old : before)
            files.removeAll(old);
        return files;
    }
    // "all N within a minute", or how many records lie further from the host clock and the first.
    static QString RecordTimes(const QStringList& files)
    {
        if (files.isEmpty())
            return QStringLiteral("(no 7k file)");
        // Read once, after the recording, so the minute allowed below also has to cover the time
        // since the oldest record was written.
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        int total = 0, off = 0;
        QString first;
        for (const QString& file : files) {
            for (const QJsonValue& record : ReadS7kFile(file.toStdString())) {
                const QJsonObject r = record.toObject();
                ++total;
                // A record without a time counts as -1, far from the host clock, and is reported
                // as off instead of being skipped.
                const double t = r.value(QStringLiteral("time")).toDouble(-1.0);
                // The count goes up only for records out of range, as && stops before it
                // otherwise; only the first of them is described. Exactly 60 s still counts as
                // within, and both directions are checked.
                if (std::fabs(now - t) > 60.0 && ++off == 1)
                    first = QStringLiteral("type %1 at %2").arg(r.value(QStringLiteral("type")).toInt()).arg(Date(t));
            }
        }
        // No files and no records have texts of their own, so an empty recording cannot pass as
        // "all within a minute".
        if (total == 0)
            return QStringLiteral("(no 7k record)");
        return off == 0 ? QStringLiteral("all within a minute")
                        : QStringLiteral("%1 of %2 off, first %3").arg(off).arg(total).arg(first);
    }

    // Null until BindNotice is called, which not every test does; resetting them in TearDown is
    // harmless then.
    std::shared_ptr<DisplayVeduru> display;
    std::unique_ptr<NotificationWidget> notice;
};

// The rows form one sequence on one connection: each starts from the state the row before left.
// The head stays on 8 (Free run) until the question is answered with Yes, which moves it to 0
// (IRIG-B pos) for the last rows.
TEST_P(TimeSourceOnKestro, SettingsResetsAndPresetsKeepTheHeadsClock)
{
    // Set up before Connect, so that what is logged during the connection itself is captured for
    // the first row.
    LogCapture link("SonarCommunication");
    ASSERT_NO_FATAL_FAILURE(Connect(QString::fromLatin1(GetParam())));
    auto* presetsPanel = PanelOf<PredefinedPanel>(Group(), QStringLiteral("predefinded_panel"));
    ASSERT_NE(presetsPanel, nullptr);
    auto* defaultConfig = presetsPanel->findChild<QPushButton*>(QStringLiteral("defaultConfigButton"));
    ASSERT_NE(defaultConfig, nullptr);
    BindNotice();

    // The rows' lambdas hold these by reference: an action fills them and the shown and held
    // functions read them afterwards, so they have to live until Run returns.
    QString dialogShown, question;
    int from = 0, ping = 0;
    QStringList files;
    const QString preset = QStringLiteral("Irig");
    // Searched by its text at each use, since the button appears only after the preset has been
    // saved and made visible; null until then.
    const auto quickButton = [&]() -> QPushButton* {
        for (QPushButton* b : presetsPanel->findChildren<QPushButton*>())
            if (b->text() == preset)
                return b;
        return nullptr;
    };
    // Clicks the preset's quick button and answers the question, if one comes, with `answer`.
    const auto applyPreset = [&](QMessageBox::StandardButton answer) {
        // Unlike WithModal, a missing dialog is no failure here: this text stays and the row's
        // expectation decides.
        question = QStringLiteral("(no question)");
        QPushButton* button = quickButton();
        ASSERT_NE(button, nullptr);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                // The text is copied before the click, which closes the box.
                question = box->text();
                box->button(answer)->click();
            }
        });
        // Started before the click because a modal question would hold the click until it is
        // answered. The timer lives to the end of the lambda, so a question raised during Settle()
        // is answered as well.
        poll.start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    };
    const auto names = [&](const QString& text) {
        QStringList named;
        // The names come out in the order of this list, not of the question, so the expectation
        // does not depend on how the question is phrased. A text with neither name is returned
        // whole.
        for (const char* source : {"IRIG-B pos", "Free run"})
            if (text.contains(QLatin1String(source)))
                named << QLatin1String(source);
        return named.isEmpty() ? text : named.join(QStringLiteral(" and "));
    };

    // Each row gives panel, control, description, action, shown value and its expectation, then
    // the head's value and its expectation.
    std::vector<ControlRow> rows = {
        {"connection", "time source", "connect", {}, [] { return QString(); }, {},
         [&] {
             return Held("set_time_source") + (link.Has("NTP server name refused") ? ", NTP server refused" : "");
         },
         "8"},
        {"Options › Timing", "timingButtonGroup", "open, trigger edge falling, Apply",
         [&] {
             from = commands.size();
             OnTimingPage([&](QDialog* d) {
                 // Read before anything is clicked, so it is the state in which the dialog opened.
                 dialogShown = CheckedSource(d) + "; 0 is \"" +
                               d->findChild<QAbstractButton*>(QStringLiteral("radioButton1PPSZDA"))->text() + "\"";
                 Click(d, "radioTriggerFalling");
                 // Only the trigger edge was changed, so the expected "8, sent " with nothing
                 // after it means that Apply sent no time source.
                 Click(d, "applyTimingButton");
             });
         },
         [&] { return dialogShown; }, "Free run; 0 is \"IRIG-B pos\"",
         [&] { return Held("set_time_source") + ", sent " + SentSince(from, "set_time_source").join(" | "); },
         "8, sent "},
        {"Presets", "defaultConfigButton", "click",
         [&] {
             from = commands.size();
             QTest::mouseClick(defaultConfig, Qt::LeftButton);
             Settle();
             // Noted after Settle(), so the date checked comes from a ping newer than the reset.
             ping = Ping();
         },
         [&] { return PingDate(ping); }, Today(),
         [&] {
             return Held("set_time_source") + (link.Has("NTP server name refused") ? ", NTP server refused" : "");
         },
         "8"},
    };
    // Placed before the preset rows, which end with the head on source 0 and its clock at 1970;
    // recorded after them, the times would be far off the host clock.
    if (!ForwardLooking())
        rows.push_back({"bathymetric page", "recording", "X after Default Config, 20 pings, C",
                        [&] { files = Record(20); }, [&] { return RecordTimes(files); }, "all within a minute",
                        [&] { return Held("set_time_source"); }, "8"});
    const std::vector<ControlRow> more = {
        // A preset saved while the head ran IRIG-B (its file says so) asks before it moves the clock.
        {"Presets", "quick button", "save, source in its file 0, No",
         [&] {
             std::shared_ptr<PredefinedVeduru> presets = Presets();
             presets->CreatePredefined(preset);
             Settle();
             // The file is edited below, so the save has to be finished first; a write still to
             // come could undo the edit.
             ASSERT_TRUE(WaitUntil([&] { return presets->GetLastSave().written; }, 10000));
             SettingsPtr file = OpenIniFile(GetPredefinedSettingsFile(ForwardLooking() ? 1 : 0, preset));
             file->setValue(QStringLiteral("Advanced/timing_source"), 0);
             // Written out before the preset is applied, so that the file already names source 0
             // when it is read.
             file->sync();
             presets->SetVisibleButtons({preset});
             ASSERT_TRUE(WaitUntil([&] { return quickButton() != nullptr; }, 5000));
             from = commands.size();
             // Answering No still sends the time source once, but as the 8 the head already runs,
             // not the 0 of the file.
             applyPreset(QMessageBox::No);
         },
         [&] { return names(question); }, "IRIG-B pos and Free run",
         [&] { return Held("set_time_source") + ", sent " + SentSince(from, "set_time_source").join(" | "); },
         "8, sent set_time_source 8"},
        {"Presets", "quick button", "Yes", [&] { applyPreset(QMessageBox::Yes); }, [&] { return names(question); },
         "IRIG-B pos and Free run", [&] { return HeldSourceName(); }, "IRIG-B pos"},
        // The head's clock now runs from 1970.
        {"notice area", "label", "head clock at 1970", {}, [&] { return NoticeShown(); }, "Sonar time is incorrect",
         [&] { return Held("set_time_source"); }, "0"},
        // The button that sends 0 carries the head's name for it.
        {"Options › Timing", "radioButton1PPSZDA", "open",
         [&] { OnTimingPage([&](QDialog* d) { dialogShown = CheckedSource(d); }); }, [&] { return dialogShown; },
         "IRIG-B pos", [&] { return HeldSourceName(); }, "IRIG-B pos"},
    };
    // Appended last, so the order is the same on both heads except for the extra recording row.
    rows.insert(rows.end(), more.begin(), more.end());
    Run(rows);
}

// One click on another source and Close: nothing goes to the head until the question is answered
// with Apply; Free run, which the head ran, stays offered after IRIG-B pos was applied.
TEST_P(TimeSourceOnKestro, CloseAsksBeforeTheClockMovesAndFreeRunStaysOffered)
{
    ASSERT_NO_FATAL_FAILURE(Connect(QString::fromLatin1(GetParam())));
    QString shown;
    int from = 0;
    // On the timing page: clicks `source`, then Close, and answers the question with `answer`
    // (Cancel leaves the dialog open; Escape ends it then).
    const auto clickAndClose = [&](const char* source, QMessageBox::StandardButton answer) {
        // Taken before the dialog opens, so a command sent at any point up to the answer is
        // counted.
        from = commands.size();
        shown = QStringLiteral("(no question)");
        OnTimingPage([&](QDialog* d) {
            Click(d, source);
            // A dialog within a dialog: this runs in the callback of the outer WithModal, whose
            // timer has already stopped, and the click on Close holds until the inner one has
            // answered the question.
            WithModal<QMessageBox>([&] { QTest::mouseClick(d->findChild<QPushButton*>("closeButton"), Qt::LeftButton); },
                                   [&](QMessageBox* box) {
                                       shown = box->text();
                                       box->button(answer)->click();
                                   });
            // Read before OnTimingPage rejects the dialog, which would make it look closed after
            // each answer. Cancel is expected to give " / open", Discard and Apply " / closed".
            shown += d->isVisible() ? QStringLiteral(" / open") : QStringLiteral(" / closed");
        });
    };
    // Reads from when it is called, so one lambda serves all rows and covers just the commands of
    // the latest action.
    const auto sent = [&] { return Held("set_time_source") + ", sent " + SentSince(from, "set_time_source").join(" | "); };
    const QString question = QStringLiteral("Apply the time source IRIG-B pos (the head runs Free run)?");
    // The order matters: Cancel and Discard leave the head on 8, Apply moves it to 0, and the last
    // row starts from 0 and brings it back to 8.
    Run({
        {"Options › Timing", "closeButton", "IRIG-B pos, Close, Cancel",
         [&] { clickAndClose("radioButton1PPSZDA", QMessageBox::Cancel); }, [&] { return shown; },
         question + " / open", sent, "8, sent "},
        {"Options › Timing", "closeButton", "IRIG-B pos, Close, Discard",
         [&] { clickAndClose("radioButton1PPSZDA", QMessageBox::Discard); }, [&] { return shown; },
         question + " / closed", sent, "8, sent "},
        {"Options › Timing", "closeButton", "IRIG-B pos, Close, Apply",
         [&] { clickAndClose("radioButton1PPSZDA", QMessageBox::Apply); }, [&] { return shown; },
         question + " / closed", sent, "0, sent set_time_source 0"},
        {"Options › Timing", "radioButtonHeldSource", "open, Free run, Apply",
         [&] {
             from = commands.size();
             OnTimingPage([&](QDialog* d) {
                 auto* held = d->findChild<QAbstractButton*>(QStringLiteral("radioButtonHeldSource"));
                 // Both texts are read before the click below, which would change the checked
                 // source.
                 shown = CheckedSource(d) + "; offered " +
                         (held && held->isVisible() && held->isEnabled() ? held->text() : QStringLiteral("(none)"));
                 Click(d, "radioButtonHeldSource");
                 Click(d, "applyTimingButton");
             });
         },
         [&] { return shown; }, "IRIG-B pos; offered Free run", sent, "8, sent set_time_source 8"},
    });
}

INSTANTIATE_TEST_SUITE_P(BothHeadKinds, TimeSourceOnKestro, ::testing::Values("62810-x", "62801-1-b"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the head names with their hyphens cannot be used. The
                             // choice goes by index and has to follow the order of the values
                             // above.
                             return std::string(info.index == 0 ? "Bathymetric" : "ForwardLooking");
                         });

}  // namespace
