// The NTRIP client dialog against a scripted NTRIP sub-facade: what each change hint refreshes,
// the sources list's placeholders, the command buttons, what is saved on Fetch Sources and
// Connect, the Cancel/Close swap, the RTK check before connecting, and the masked password.

#include "facade/INSVeduru.h"
#include "facade/api/NTRIPVeduru.h"
#include "navigation/DeviceOperation.h"
#include "navigation/gui/NtripClientDialog.h"
#include "services/CredentialStore.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// Shown as item 0 when a source table is present but no mount point is chosen yet. The tests
// compare whole item lists, so this text and the next must match the dialog's own, character for
// character.
const char* const kSelect = "--- Please select a mount point ---";
const char* const kFetch = "--- Please fetch sources for full selection ---";

// An operation that does no work of its own: the tests emit Completed or Failed on it by hand, so
// they decide when and how it ends.
class TestOperation : public DeviceOperationProgress {
public:
    QString GetName() const override { return QStringLiteral("Test operation"); }
};

// Hands out its record, stores what the dialog writes (announcing it as the facade does) and
// counts the commands.
class ScriptedNtripVeduru : public NTRIPVeduru {
public:
    explicit ScriptedNtripVeduru(IVeduruSignals* e) : NTRIPVeduru(e) {}
    zelk_gui_facade::NtripSettings GetNtripSettings() override { return record; }
    // The record is replaced before the hint goes out, because a dialog that reloads on
    // SettingsStored reads it back through GetNtripSettings. Saving therefore runs a form reload
    // inside the button click that caused it.
    void SetNtripSettings(const zelk_gui_facade::NtripSettings& s) override
    {
        stored.push_back(s);
        record = s;
        Publish(NTRIPHint::SettingsStored);
    }
    void ResetNtripClient() override {}
    void FetchSources() override { ++fetches; }
    void Connect() override { ++connects; }
    void QuickConnect() override { ++quickConnects; }
    void Disconnect() override { ++disconnects; }
    // Null, the default, means there is nothing to wait for and the dialog connects at once. With
    // an operation set, the dialog has to hold its command back until that operation reports
    // Completed.
    DeviceOperationProgress* EnsureRtkViaEthernet() override
    {
        ++rtkChecks;
        return operation;
    }
    // Takes a plain integer so that a test can join several bits in one hint, or send one on its
    // own without storing anything.
    void Publish(uint64_t hint) { emit signalEmitter->NTRIPChanged(NTRIPHint(hint)); }

    // Tests edit this directly, which announces nothing. The form can then change only through the
    // hint published afterwards, and that shows which hint refreshes what.
    zelk_gui_facade::NtripSettings record;
    std::vector<zelk_gui_facade::NtripSettings> stored;
    // Not owned: tests point it at an operation on their own stack.
    DeviceOperationProgress* operation = nullptr;
    int fetches = 0, connects = 0, quickConnects = 0, disconnects = 0, rtkChecks = 0;
};

// The second field of each entry is the text the combo box lists, and also what a saved source is
// matched against. The third is saved as inputType: choosing MP1 stores 5.
NtripSourceList Table()
{
    NtripSourceList t;
    t.sources.push_back({"MP1", "MP1 - RTCM 3.2 - Id1, NOR", 5});
    t.sources.push_back({"MP2", "MP2 - RTCM 2.3 - Id2, SWE", 3});
    return t;
}

// Holds no table, mount point or source, so a dialog built on it has neither Connect nor
// Disconnect enabled, only Fetch Sources. Tests add what their case needs.
zelk_gui_facade::NtripSettings Base()
{
    zelk_gui_facade::NtripSettings s;
    s.server = "caster.example";
    s.port = 2101;
    s.user = "user";
    s.password = "pw";
    return s;
}

// Builds a dialog over the scripted facade and finds its widgets by object name, so renaming a
// widget in the form breaks these tests.
struct DialogRig {
    explicit DialogRig(const zelk_gui_facade::NtripSettings& s = Base())
    {
        // The record must be filled before the dialog is built, since no hint is published here to
        // make the form load it later.
        veduru->record = s;
        dialog = std::make_unique<NtripClientDialog>(veduru);
        dialog->show();
    }
    // A name with no widget of type T is reported with the name, but EXPECT does not end the test,
    // so the caller still receives the null pointer.
    template <class T>
    T* Get(const char* name)
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QLineEdit* Server() { return Get<QLineEdit>("serverLineEdit"); }
    QLineEdit* Password() { return Get<QLineEdit>("passwordLineEdit"); }
    QComboBox* Sources() { return Get<QComboBox>("sourcesComboBox"); }
    QPushButton* Connect() { return Get<QPushButton>("connectButton"); }
    QPushButton* Disconnect() { return Get<QPushButton>("disconnectButton"); }
    QPushButton* Fetch() { return Get<QPushButton>("fetchButton"); }
    QPushButton* Standard(QDialogButtonBox::StandardButton b)
    {
        return Get<QDialogButtonBox>("buttonBox")->button(b);
    }
    QStringList Items()
    {
        QStringList out;
        for (int i = 0; i < Sources()->count(); ++i)
            out << Sources()->itemText(i);
        return out;
    }
    // Visible once the dialog is shown.
    bool Shown(QWidget* w) { return w->isVisibleTo(dialog.get()); }
    // Connect, Disconnect, Fetch Sources enabled.
    std::vector<bool> Buttons() { return {Connect()->isEnabled(), Disconnect()->isEnabled(), Fetch()->isEnabled()}; }

    // Declaration order matters: the facade is constructed with the emitter's address, so the
    // emitter comes first. Destruction runs backwards, so the dialog goes first and the emitter
    // last.
    IVeduruSignals emitter;
    std::shared_ptr<ScriptedNtripVeduru> veduru = std::make_shared<ScriptedNtripVeduru>(&emitter);
    std::unique_ptr<NtripClientDialog> dialog;
};

// The cast comes before the shift because the hints reach past bit 31, where shifting a plain int
// would overflow. Bit(5) | Bit(6) is 32 + 64 = 96.
constexpr uint64_t Bit(int n) { return uint64_t(1) << n; }

}  // namespace

// One change of the record, the hint that announces it, and what the form shows afterwards.
TEST(NtripClientDialogTest, EachHintRefreshesItsPartOfTheForm)
{
    // A position entered by hand, which hints about the POS position must not overwrite: latitude
    // has to stay 1.0 after the record changes to 59.9.
    zelk_gui_facade::NtripSettings manual = Base();
    manual.positionFromPOS = false;
    manual.latitude = 1.0;
    manual.longitude = 2.0;
    // A case starts a dialog on initial, applies change to the record silently, publishes hint and
    // runs check. The what text names the case in a failure message.
    struct Case {
        const char* what;
        zelk_gui_facade::NtripSettings initial;
        std::function<void(zelk_gui_facade::NtripSettings&)> change;
        uint64_t hint;
        std::function<void(DialogRig&)> check;
    };
    const std::vector<Case> cases = {
        {"bits 5 and 6: the POS position only", Base(),
         [](zelk_gui_facade::NtripSettings& s) {
             s.latitude = 59.9;
             s.longitude = 10.75;
             // The server changes along with the position but is not covered by the hint. If the
             // form showed it, the hint would have reloaded everything, and with it overwritten
             // what the user is typing.
             s.server = "other.example";
         },
         Bit(5) | Bit(6),
         [](DialogRig& r) {
             EXPECT_DOUBLE_EQ(r.Get<QDoubleSpinBox>("latitudeSpinBox")->value(), 59.9);
             EXPECT_DOUBLE_EQ(r.Get<QDoubleSpinBox>("longitudeSpinBox")->value(), 10.75);
             EXPECT_EQ(r.Server()->text(), "caster.example") << "no reload";
         }},
        {"bits 5 and 6 leave a manual position alone", manual, [](zelk_gui_facade::NtripSettings& s) { s.latitude = 59.9; },
         Bit(5) | Bit(6),
         [](DialogRig& r) { EXPECT_DOUBLE_EQ(r.Get<QDoubleSpinBox>("latitudeSpinBox")->value(), 1.0); }},
        {"stored settings reload the form", Base(), [](zelk_gui_facade::NtripSettings& s) { s.server = "other.example"; },
         NTRIPHint::SettingsStored, [](DialogRig& r) { EXPECT_EQ(r.Server()->text(), "other.example"); }},
        {"bit 32: busy", Base(), [](zelk_gui_facade::NtripSettings& s) { s.idle = false; }, Bit(32),
         [](DialogRig& r) { EXPECT_EQ(r.Buttons(), (std::vector<bool>{false, true, false})); }},
        {"bit 33: a source table", Base(), [](zelk_gui_facade::NtripSettings& s) { s.sources = Table(); }, Bit(33),
         [](DialogRig& r) {
             // The prompt takes index 0, so the mount points start at index 1. While the prompt is
             // current there is nothing to connect to, and Connect stays disabled.
             EXPECT_EQ(r.Items(), (QStringList{kSelect, "MP1 - RTCM 3.2 - Id1, NOR", "MP2 - RTCM 2.3 - Id2, SWE"}));
             EXPECT_EQ(r.Sources()->currentIndex(), 0);
             EXPECT_EQ(r.Buttons(), (std::vector<bool>{false, false, true})) << "no real choice: no Connect";
             EXPECT_GE(r.Sources()->view()->minimumWidth(), 20);
         }},
        {"bit 34: the newest message", Base(), [](zelk_gui_facade::NtripSettings& s) { s.messages = QStringList{"a", "Connected."}; },
         Bit(34),
         [](DialogRig& r) {
             // The record holds two messages, yet both fields show just the last one. The history
             // text is compared whole, so an "a" in it would fail the test.
             EXPECT_EQ(r.Get<QLineEdit>("historyLineEdit")->text(), "Connected.");
             EXPECT_EQ(r.Get<QPlainTextEdit>("historyTextEdit")->toPlainText(), "Connected.");
         }},
        {"bit 35: connected, inputs locked", Base(), [](zelk_gui_facade::NtripSettings& s) { s.disconnected = false; }, Bit(35),
         [](DialogRig& r) {
             for (const char* name : {"serverLineEdit", "passwordLineEdit", "userLineEdit"})
                 EXPECT_FALSE(r.Get<QLineEdit>(name)->isEnabled()) << name;
             EXPECT_FALSE(r.Get<QSpinBox>("portSpinBox")->isEnabled());
             EXPECT_FALSE(r.Get<QRadioButton>("manualRadioButton")->isEnabled());
             EXPECT_FALSE(r.Sources()->isEnabled());
             EXPECT_FALSE(r.Get<QDoubleSpinBox>("latitudeSpinBox")->isEnabled());
         }},
        {"bit 35: disconnected with a manual position", manual, [](zelk_gui_facade::NtripSettings&) {}, Bit(35),
         [](DialogRig& r) {
             // The record is left unchanged here, so the hint alone makes the dialog work out
             // again what is enabled. Latitude is editable because the link is down and the
             // position is manual; either condition alone is not enough.
             EXPECT_TRUE(r.Server()->isEnabled());
             EXPECT_TRUE(r.Get<QDoubleSpinBox>("latitudeSpinBox")->isEnabled());
         }},
        {"bit 36: more than 4 GiB received, shown whole", Base(),
         [](zelk_gui_facade::NtripSettings& s) { s.bytesReceived = 5000000000ull; }, Bit(36),
         [](DialogRig& r) { EXPECT_DOUBLE_EQ(r.Get<QLCDNumber>("bytesReceivedLcd")->value(), 5000000000.0); }},
        {"bit 37: ten digits sent", Base(), [](zelk_gui_facade::NtripSettings& s) { s.bytesWritten = 9999999999ull; }, Bit(37),
         [](DialogRig& r) {
             // 9999999999 is the largest count with ten digits, and it must appear unshortened.
             // One more byte makes eleven digits, which the overflow test below covers.
             EXPECT_DOUBLE_EQ(r.Get<QLCDNumber>("bytesSentLcd")->value(), 9999999999.0);
             EXPECT_DOUBLE_EQ(r.Get<QLCDNumber>("bytesReceivedLcd")->value(), 0.0) << "only its own counter";
         }},
        {"bit 40: a position arrived", Base(), [](zelk_gui_facade::NtripSettings& s) { s.firstGgaReceived = true; }, Bit(40),
         [](DialogRig& r) { EXPECT_FALSE(r.Shown(r.Get<QTextEdit>("positionWarning"))); }},
        {"bit 31: the automatic start quick-connects", Base(), [](zelk_gui_facade::NtripSettings&) {}, Bit(31),
         [](DialogRig& r) {
             // The scripted facade returns no operation, so the check and the quick connect both
             // happen within Publish. An automatic start uses the settings as stored and must not
             // save the form.
             EXPECT_EQ(r.veduru->rtkChecks, 1);
             EXPECT_EQ(r.veduru->quickConnects, 1);
             EXPECT_TRUE(r.veduru->stored.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new dialog and facade, so neither counters nor earlier hints carry
        // over.
        DialogRig rig(c.initial);
        // No initial record has a first position, so the warning must be up at the start. Without
        // this check, the bit 40 case would also pass if the warning were never shown.
        EXPECT_TRUE(rig.Shown(rig.Get<QTextEdit>("positionWarning"))) << "no position yet";
        c.change(rig.veduru->record);
        rig.veduru->Publish(c.hint);
        c.check(rig);
    }
}

TEST(NtripClientDialogTest, CountsBeyondTheDisplayShowItsOverflowMark)
{
    DialogRig rig;
    auto* lcd = rig.Get<QLCDNumber>("bytesSentLcd");
    // The spy has to exist before Publish, because the signal is emitted while the hint is
    // handled. 10000000000 has eleven digits, one more than the display takes.
    QSignalSpy overflow(lcd, &QLCDNumber::overflow);
    rig.veduru->record.bytesWritten = 10000000000ull;
    rig.veduru->Publish(Bit(37));
    EXPECT_EQ(overflow.count(), 1);
    EXPECT_DOUBLE_EQ(lcd->value(), 0.0) << "no cut-off number";
}

TEST(NtripClientDialogTest, PlaceholdersAndCommandButtons)
{
    {
        SCOPED_TRACE("no server: no command");
        zelk_gui_facade::NtripSettings s = Base();
        // Table and chosen source are both in place, so the empty server alone must be what
        // disables Connect and Fetch Sources.
        s.server.clear();
        s.sources = Table();
        s.source = Table().sources[0].description;
        DialogRig rig(s);
        EXPECT_EQ(rig.Buttons(), (std::vector<bool>{false, false, false}));
    }
    {
        SCOPED_TRACE("a fetched table: choose a mount point, then change the port");
        zelk_gui_facade::NtripSettings s = Base();
        s.sources = Table();
        DialogRig rig(s);
        EXPECT_EQ(rig.Items().front(), kSelect);
        // The cast relies on the combo box using a standard item model, which lets the prompt lose
        // its selectable flag. The assertion ends the test before a null model could be used.
        QStandardItemModel* model = qobject_cast<QStandardItemModel*>(rig.Sources()->model());
        ASSERT_TRUE(model);
        EXPECT_FALSE(model->item(0)->flags() & Qt::ItemIsSelectable) << "never a choice";
        // Index 2 is MP2 while the prompt still holds index 0. Choosing a real entry removes the
        // prompt and moves MP2 to index 1, so the checks after this go by text.
        rig.Sources()->setCurrentIndex(2);
        EXPECT_EQ(rig.Items(), (QStringList{"MP1 - RTCM 3.2 - Id1, NOR", "MP2 - RTCM 2.3 - Id2, SWE"}));
        EXPECT_EQ(rig.Sources()->currentText(), "MP2 - RTCM 2.3 - Id2, SWE");
        EXPECT_EQ(rig.Buttons(), (std::vector<bool>{true, false, true}));
        // A table belongs to the server and port it was fetched from. Going from 2101 to 2102
        // therefore empties the list down to the fetch prompt and disables Connect until sources
        // are fetched again.
        rig.Get<QSpinBox>("portSpinBox")->setValue(2102);
        EXPECT_EQ(rig.Items(), QStringList{kFetch});
        EXPECT_EQ(rig.Buttons(), (std::vector<bool>{false, false, true}));
    }
    {
        SCOPED_TRACE("editing the server clears the list too");
        zelk_gui_facade::NtripSettings s = Base();
        s.sources = Table();
        s.source = Table().sources[0].description;
        DialogRig rig(s);
        EXPECT_EQ(rig.Sources()->currentText(), "MP1 - RTCM 3.2 - Id1, NOR");
        // A single typed character is enough to make the table stale, even though the saved source
        // was selected.
        QTest::keyClicks(rig.Server(), "x");
        EXPECT_EQ(rig.Items(), QStringList{kFetch});
    }
    {
        SCOPED_TRACE("a saved mount point without a table: offered, and Connect quick-connects");
        zelk_gui_facade::NtripSettings s = Base();
        // Without a table the saved mount point is listed after the fetch prompt, at index 1, and
        // is preselected, so the user can connect without fetching first.
        s.mountPoint = "MP1";
        s.source = "MP1 - RTCM 3.2 - Id1, NOR";
        s.inputType = 5;
        DialogRig rig(s);
        EXPECT_EQ(rig.Items(), (QStringList{kFetch, "MP1 - RTCM 3.2 - Id1, NOR"}));
        EXPECT_EQ(rig.Sources()->currentIndex(), 1);
        EXPECT_EQ(rig.Buttons(), (std::vector<bool>{true, false, true}));
        QTest::mouseClick(rig.Connect(), Qt::LeftButton);
        EXPECT_EQ(rig.veduru->quickConnects, 1);
        EXPECT_EQ(rig.veduru->connects, 0);
        EXPECT_TRUE(rig.veduru->stored.empty()) << "the stored settings are used as they are";
    }
    {
        SCOPED_TRACE("a saved mount point of no usable format is not offered");
        zelk_gui_facade::NtripSettings s = Base();
        s.mountPoint = "MP3";
        s.source = "MP3 - CMR+ - Id3";
        // The same situation as the block above, with a mount point and a source text saved, but
        // inputType 0 marks the format as unusable. The entry is left out and Connect has nothing
        // to act on.
        s.inputType = 0;
        DialogRig rig(s);
        EXPECT_EQ(rig.Items(), QStringList{kFetch});
        EXPECT_FALSE(rig.Connect()->isEnabled());
    }
}

TEST(NtripClientDialogTest, FetchAndConnectSaveTheForm)
{
    zelk_gui_facade::NtripSettings s = Base();
    // An earlier choice with a usable format. It must disappear on Fetch Sources once the server
    // has been changed, or a mount point of one server would be asked of another.
    s.mountPoint = "OLD";
    s.source = "OLD - RTCM 3.2";
    s.inputType = 5;
    DialogRig rig(s);
    rig.Server()->clear();
    // Spaces at the start, at the end and inside the name must all go, leaving other.example.
    QTest::keyClicks(rig.Server(), " other .exa  mple ");
    QTest::keyClicks(rig.Get<QLineEdit>("userLineEdit"), "2");
    QTest::mouseClick(rig.Get<QRadioButton>("manualRadioButton"), Qt::LeftButton);
    EXPECT_TRUE(rig.Get<QDoubleSpinBox>("latitudeSpinBox")->isEnabled());
    rig.Get<QDoubleSpinBox>("latitudeSpinBox")->setValue(-33.5);
    QTest::mouseClick(rig.Fetch(), Qt::LeftButton);
    ASSERT_EQ(rig.veduru->stored.size(), 1u);
    const zelk_gui_facade::NtripSettings fetched = rig.veduru->stored.back();
    EXPECT_EQ(fetched.server, "other.example") << "white space removed";
    EXPECT_EQ(fetched.user, "user2");
    EXPECT_FALSE(fetched.positionFromPOS);
    EXPECT_DOUBLE_EQ(fetched.latitude, -33.5);
    EXPECT_TRUE(fetched.mountPoint.isEmpty()) << "another server: the old mount point goes";
    EXPECT_EQ(fetched.inputType, 0);
    EXPECT_EQ(rig.veduru->fetches, 1);

    // Saving replaced the record with the form's content, so the table is added to the new
    // server's settings, as an answer to the fetch would do.
    rig.veduru->record.sources = Table();
    rig.veduru->Publish(Bit(33));
    rig.Sources()->setCurrentIndex(1);
    QTest::mouseClick(rig.Connect(), Qt::LeftButton);
    // Connect saves as well, which makes this the second entry after the one from Fetch Sources.
    // Mount point, source and inputType all come from the row chosen in the table.
    ASSERT_EQ(rig.veduru->stored.size(), 2u);
    EXPECT_EQ(rig.veduru->stored.back().mountPoint, "MP1");
    EXPECT_EQ(rig.veduru->stored.back().source, "MP1 - RTCM 3.2 - Id1, NOR");
    EXPECT_EQ(rig.veduru->stored.back().inputType, 5);
    // Fetch Sources came before this and added no check: the RTK check belongs to connecting.
    EXPECT_EQ(rig.veduru->rtkChecks, 1);
    EXPECT_EQ(rig.veduru->connects, 1) << "no RTK operation: at once";
    EXPECT_EQ(rig.Sources()->currentText(), "MP1 - RTCM 3.2 - Id1, NOR") << "the reload keeps the choice";
}

// Close after construction and after commands, Cancel once something is edited; closing drops
// the edits and saves nothing.
TEST(NtripClientDialogTest, CancelDropsEditsAndClosingNeverSaves)
{
    DialogRig rig;
    // Both buttons exist all the time and the dialog swaps them by visibility, so the pointers
    // stay valid throughout the test.
    QPushButton* close = rig.Standard(QDialogButtonBox::Close);
    QPushButton* cancel = rig.Standard(QDialogButtonBox::Cancel);
    rig.dialog->open();
    EXPECT_TRUE(rig.dialog->isVisible());
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    QTest::keyClicks(rig.Password(), "-changed");
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    // Cancel must hide the dialog and also reload the stored values, since the same dialog object
    // is opened again and would otherwise still show the edit.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(rig.dialog->isVisible());
    EXPECT_EQ(rig.Password()->text(), "pw") << "the stored password again";
    EXPECT_TRUE(rig.veduru->stored.empty());

    rig.dialog->open();
    EXPECT_TRUE(close->isVisible());
    // A value set by code counts as an edit just as typing does, so Cancel replaces Close.
    rig.Get<QSpinBox>("portSpinBox")->setValue(2000);
    EXPECT_TRUE(cancel->isVisible());
    // Fetching saves the form, which leaves no unsaved edit to cancel, so Close returns without
    // the dialog being reopened.
    QTest::mouseClick(rig.Fetch(), Qt::LeftButton);
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(rig.dialog->isVisible());
    EXPECT_EQ(rig.veduru->stored.size(), 1u) << "only Fetch Sources saved";
}

TEST(NtripClientDialogTest, ConnectionWaitsForTheRtkOperation)
{
    // Complete settings with a table and a matching source, so that Connect is enabled and leads
    // to Connect rather than to QuickConnect.
    zelk_gui_facade::NtripSettings s = Base();
    s.sources = Table();
    s.source = Table().sources[0].description;
    s.mountPoint = "MP1";
    s.inputType = 5;
    {
        SCOPED_TRACE("completed");
        DialogRig rig(s);
        TestOperation op;
        rig.veduru->operation = &op;
        QTest::mouseClick(rig.Connect(), Qt::LeftButton);
        // The click has asked for the operation but must not connect yet; the command follows
        // inside the emit of Completed below.
        EXPECT_EQ(rig.veduru->connects, 0);
        emit op.Completed();
        EXPECT_EQ(rig.veduru->connects, 1);
        // The automatic start has to wait in the same way. The operation object is used a second
        // time, and its next Completed must lead to the quick connect.
        rig.dialog->StartQuickConnect();
        EXPECT_EQ(rig.veduru->quickConnects, 0);
        emit op.Completed();
        EXPECT_EQ(rig.veduru->quickConnects, 1);
    }
    {
        SCOPED_TRACE("failed");
        DialogRig rig(s);
        TestOperation op;
        rig.veduru->operation = &op;
        QSignalSpy failed(rig.dialog.get(), &NtripClientDialog::EnsureRtkViaEthernetFailed);
        QTest::mouseClick(rig.Connect(), Qt::LeftButton);
        emit op.Failed("long", "short", "help", "details");
        ASSERT_EQ(failed.count(), 1);
        // The four texts must pass through the dialog unchanged and in the same order, since
        // whoever handles the signal has nothing else to show the user.
        EXPECT_EQ(failed[0], (QVariantList{"long", "short", "help", "details"}));
        EXPECT_EQ(rig.veduru->connects, 0);
        EXPECT_EQ(rig.veduru->quickConnects, 0);
    }
}

TEST(NtripClientDialogTest, PasswordStaysMasked)
{
    zelk_gui_facade::NtripSettings s = Base();
    s.password = "s3cr3t-Pw";
    s.messages = QStringList{"Connected."};
    DialogRig rig(s);
    rig.dialog->show();
    EXPECT_EQ(rig.Password()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(rig.Password()->displayText().contains("s3cr3t"));
    // Checked again after typing because some echo modes reveal the text while it is being edited.
    QTest::keyClicks(rig.Password(), "x");
    EXPECT_FALSE(rig.Password()->displayText().contains("s3cr3t"));
    // Covers the descendants at every depth, so a widget added to the form later is checked
    // without changing this test.
    for (QWidget* w : rig.dialog->findChildren<QWidget*>()) {
        EXPECT_FALSE(w->toolTip().contains("s3cr3t")) << w->objectName().toStdString();
        EXPECT_FALSE(w->whatsThis().contains("s3cr3t")) << w->objectName().toStdString();
        EXPECT_FALSE(w->accessibleDescription().contains("s3cr3t")) << w->objectName().toStdString();
    }
    EXPECT_FALSE(rig.Get<QLineEdit>("historyLineEdit")->text().contains("s3cr3t"));
    EXPECT_FALSE(rig.Get<QPlainTextEdit>("historyTextEdit")->toPlainText().contains("s3cr3t"));
    // Screen readers read what the field displays, never the password.
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rig.Password())) {
        EXPECT_FALSE(a->text(QAccessible::Value).contains("s3cr3t"));
    }
}

TEST(NtripClientDialogTest, RefreshAllAndAGoneFacade)
{
    DialogRig rig;
    rig.veduru->record.server = "other.example";
    rig.veduru->record.bytesWritten = 77;
    // The record was changed without a hint, so the new server and count can only come from this
    // call.
    rig.dialog->RefreshAll();
    EXPECT_EQ(rig.Server()->text(), "other.example");
    EXPECT_DOUBLE_EQ(rig.Get<QLCDNumber>("bytesSentLcd")->value(), 77.0);
    // Bit 31 starts a quick connect, so a full refresh has to leave it out; otherwise refreshing
    // the form would open a connection.
    EXPECT_EQ(rig.veduru->quickConnects, 0) << "never the automatic start";
    EXPECT_EQ(rig.veduru->rtkChecks, 0);

    // The facade goes: commands do nothing and the form keeps its content.
    rig.veduru->record.sources = Table();
    rig.veduru->Publish(Bit(33));
    // Choosing a mount point while the facade still exists enables Connect, so that the click
    // further down really reaches the dialog's handler.
    rig.Sources()->setCurrentIndex(1);
    std::weak_ptr<ScriptedNtripVeduru> gone = rig.veduru;
    IVeduruSignals* emitter = &rig.emitter;
    rig.veduru.reset();
    // Expiry proves that the dialog keeps no owning reference. If it did, the facade would live on
    // and the rest of the test would check nothing.
    ASSERT_TRUE(gone.expired());
    QTest::mouseClick(rig.Connect(), Qt::LeftButton);
    QTest::mouseClick(rig.Fetch(), Qt::LeftButton);
    rig.dialog->StartQuickConnect();
    // Publish went away with the facade, so the signal is sent through the emitter, which the rig
    // still owns. All 64 bits are set, the automatic start included, and none may touch the
    // missing facade.
    emit emitter->NTRIPChanged(NTRIPHint(~uint64_t(0)));
    // Rejecting normally reloads the stored settings. With no facade to read them from, the form
    // must keep what it shows instead of going blank.
    rig.dialog->reject();
    EXPECT_EQ(rig.Server()->text(), "other.example");
    EXPECT_EQ(rig.Sources()->currentText(), "MP1 - RTCM 3.2 - Id1, NOR");
}

// With no Secret Service the password the user types is used for the run, and the dialog says
// plainly that it will not be remembered and why; it reaches no settings file and no log line.
TEST(NtripClientDialogTest, APasswordTheCredentialStoreRefusesIsSaidToBeKeptForThisRunOnly)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points the session bus at a socket path that does not exist, so no Secret Service can be
    // reached even on a desktop that runs one. It is set before the store is created.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelk-test-bus");
    SetCredentialStore(std::make_shared<KeychainCredentialStore>(std::chrono::milliseconds(5000)));
    LogCapture log("");  // every category
    {
        IVeduruSignals emitter;
        // The real facade is used here rather than the scripted one, because the refusal has to
        // travel from the credential store through the facade to the dialog.
        auto ins = std::make_shared<INSVeduru>(&emitter);
        std::shared_ptr<NTRIPVeduru> ntrip = ins;
        NtripClientDialog dialog(ntrip);
        dialog.show();
        auto* notice = dialog.findChild<QLabel*>("passwordNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->isVisibleTo(&dialog)) << "nothing to say before a password is given";
        dialog.findChild<QLineEdit*>("serverLineEdit")->setText("127.0.0.1");  // never a name to look up
        dialog.findChild<QLineEdit*>("userLineEdit")->setText("user");
        QLineEdit* password = dialog.findChild<QLineEdit*>("passwordLineEdit");
        QTest::keyClicks(password, "s3cr3t-Pw");
        QTest::mouseClick(dialog.findChild<QPushButton*>("fetchButton"), Qt::LeftButton);
        EXPECT_EQ(ins->GetNtripSettings().password, "s3cr3t-Pw") << "usable for this run";
        // The store's refusal comes from its own thread: within the GUI thread's short wait, or
        // queued after it on a loaded machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisibleTo(&dialog); }));
        EXPECT_TRUE(notice->text().startsWith("The password will not be remembered when the program ends: "))
            << notice->text().toStdString();
        // The fixed sentence with its closing space is 59 characters long, so more than 90 means
        // at least 32 characters of reason follow it.
        EXPECT_GT(notice->text().size(), 90) << "the store's reason follows: " << notice->text().toStdString();
        EXPECT_FALSE(notice->text().contains("s3cr3t"));
        EXPECT_EQ(password->text(), "s3cr3t-Pw");
    }
    SetCredentialStore(nullptr);
    // An unset and an empty variable both read as empty here, and both end up unset; any other
    // value is put back for the tests that run later in this process.
    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_EQ(line.message.find("s3cr3t"), std::string::npos) << line.message;
    const QString file = GetSettingsFileName("ntrip");
    // Without a written settings file the search below could pass simply because nothing had been
    // saved.
    ASSERT_TRUE(QFile::exists(file));
    for (const QString& folder : {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // An unset variable gives an empty folder name, which the iterator could take for the
        // current directory; the test for it comes first and skips that folder.
        while (!folder.isEmpty() && it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            // The password is looked for as plain text and in two Base64 forms. The joined
            // user:password form of HTTP Basic needs its own check: the five bytes before the
            // password shift it within Base64's groups of three, so its encoding differs from that
            // of the password alone.
            EXPECT_FALSE(bytes.contains("s3cr3t") || bytes.contains(QByteArray("s3cr3t-Pw").toBase64()) ||
                         bytes.contains(QByteArray("user:s3cr3t-Pw").toBase64()))
                << f.fileName().toStdString();
        }
    }
}
