// The side panel, its pages and item factory against panel lists written into a private
// application folder, the panel item, and the presets, playback and developer panels against
// small stand-ins of their facade parts.

#include "CustomControls/PanelItem.h"
#include "Dialogs/CommandTerminal.h"
#include "Dialogs/LoadConfigDialog.h"
#include "SettingsPanelControls/AdvancedPlaybackSettingsView.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/BackscatterControls.h"
#include "SettingsPanelControls/DeveloperToolPanel.h"
#include "SettingsPanelControls/GainControlPanel.h"
#include "SettingsPanelControls/PredefinedPanel.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SettingsPanelItemFactory.h"
#include "SettingsPanelControls/SidePanel.h"
#include "SettingsPanelControls/TVGControlPanel.h"
#include "SettingsPanelControls/VeduruPushButton.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/DeveloperVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/VeduruHints.h"
#include "facade/api/VeduruInterfaces.h"
#include "services/AppFolderTest.h"
#include "services/SettingsKeys.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace zelk_gui_facade {
// Covers the side panel from the list file down to single panels. The page tests write factory
// settings files into the test's config folder, build a SettingsPanel or SidePanel and read back
// titles and open states, so a list must be written before the page it feeds. The presets and
// developer tests instead bind a panel to PartsFacade, whose parts announce changes and record the
// calls they get. Item creators belong to the factory, not to a page, so the fixture installs and
// removes its own around each test. SidePanelProbe lets a test choose a page kind without a
// matching sonar.
struct SidePanelProbe {
    static void Show(SidePanel& panel, int kind) { panel._ShowPanel(kind); }
};
}  // namespace zelk_gui_facade

namespace {

// Gives the titles in page order. An item that no longer exists still takes its place as "<gone>",
// so the other positions do not shift and a comparison shows the loss.
QStringList Titles(const SettingsPanel& page)
{
    QStringList titles;
    for (const auto& item : page.GetItems())
        titles << (item ? item->GetTitle() : QStringLiteral("<gone>"));
    return titles;
}

// Gives the states in the same order as Titles. An item that no longer exists counts as closed, so
// only Titles can tell the two apart.
QStringList States(const SettingsPanel& page)
{
    QStringList states;
    for (const auto& item : page.GetItems())
        states << (item && item->IsExpanded() ? QStringLiteral("open") : QStringLiteral("closed"));
    return states;
}

class SidePanelTest : public AppFolderTest {
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // Plain labels take the place of the gain and TVG panels, so the list tests depend on the
        // factory and the page alone. This one writes the expanded flag it was given into its
        // text, which lets a test see what the creator was told.
        SettingsPanelItemFactory::SetCreator(QStringLiteral("gain_controls"), [](const auto& p) {
            auto label = std::make_unique<QLabel>(QStringLiteral("gain:") + (p.expanded ? "open" : "closed"));
            label->setObjectName(QStringLiteral("gainLabel"));
            return std::unique_ptr<QWidget>(std::move(label));
        });
        SettingsPanelItemFactory::SetCreator(QStringLiteral("tvg_control"), [](const auto&) {
            return std::unique_ptr<QWidget>(new QLabel(QStringLiteral("tvg")));
        });
    }
    void TearDown() override
    {
        // The creators are set through static calls and outlast the fixture object. A null creator
        // gives the key back to the factory's own panel, so later tests in the process do not meet
        // these labels.
        for (const char* key : {"gain_controls", "tvg_control"})
            SettingsPanelItemFactory::SetCreator(QLatin1String(key), nullptr);
        AppFolderTest::TearDown();
    }
    // Each rewrite gets a later modification time: the settings cache re-reads a file by its time
    // and size, and two lists of one size can be written within one clock tick.
    void WriteList(const char* file, const QByteArray& text)
    {
        const QString path = GetConfigFolder() + file;
        WriteFile(path, text);
        // Static, so it counts on through all tests in the process: the first rewrite is dated one
        // second ahead, the second two. Starting again at zero in each test could give two files
        // the same time.
        static int rewrites = 0;
        QFile written(path);
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(QDateTime::currentDateTime().addSecs(++rewrites), QFileDevice::FileModificationTime);
    }

    std::shared_ptr<Veduru> veduru = std::make_shared<Veduru>();
};

TEST_F(SidePanelTest, ListEntriesGiveItemsInKeyOrderWithTheirStates)
{
    // Seven entries give three items. The keys are sorted, so a comes before b although b is
    // written first. d has a field too many, and f has no state and also repeats the panel of a;
    // neither gives an item. e and g name no panel the factory can make.
    WriteList("bathy_sonar_factorysettings.ini",
              "[basic_settings_widgets]\n"
              "b=tvg_control,True\n"
              "a=gain_controls,true\n"
              "c=connected_sonars,false\n"
              "d=research,true,no\n"
              "e=Gain_Controls,true\n"
              "f=gain_controls\n"
              "g=ins_tools,true\n");
    // The capture has to exist before the page, because the page's constructor reads the list and
    // the unknown keys are logged during it.
    LogCapture log("SettingsPanelItemFactory");
    SettingsPanel page(BathyPanelGroup, veduru, false);
    // Every item starts open; the list's states apply once the page restores them.
    EXPECT_EQ(States(page), QStringList({"open", "open", "open"}));
    page.RestoreDefaultExpansion();
    EXPECT_EQ(Titles(page), QStringList({"Gain Controls", "TVG Controls", "Connected Sonars"}));
    // Entry b says True with a capital letter and ends up closed: the state is compared exactly,
    // and only lowercase true opens an item.
    EXPECT_EQ(States(page), QStringList({"open", "closed", "closed"}));
    // The creator hears the entry's state; an empty item keeps an empty framed body.
    ASSERT_NE(page.findChild<QLabel*>(QStringLiteral("gainLabel")), nullptr);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("gainLabel"))->text(), QStringLiteral("gain:open"));
    auto* frame = page.GetItems()[2]->findChild<QFrame*>(QStringLiteral("panelFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->findChildren<QWidget*>().isEmpty());
    // Letter case matters; a table key without a creator is as unknown as any other.
    EXPECT_EQ(log.Count("SettingsPanelFactory cannot recognize Gain_Controls"), 1u);
    EXPECT_EQ(log.Count("SettingsPanelFactory cannot recognize ins_tools"), 1u);
}

// A damaged list of thousands of entries: each key makes one item at most, and the list is read
// no further than there are panels.
TEST_F(SidePanelTest, LongOrRepeatedListsGiveEachPanelOnce)
{
    QByteArray text = "[basic_settings_widgets]\n";
    // Counting from 100000 keeps the numbers at six digits, so sorting the keys as text equals
    // sorting them by number; k10 would otherwise come before k2. Even numbers name tvg_control,
    // which is why TVG Controls is the first title.
    for (int i = 0; i < 2000; ++i)
        text += QByteArray("k") + QByteArray::number(100000 + i) + "=" +
                (i % 2 ? QByteArray("gain_controls") : QByteArray("tvg_control")) + ",true\n";
    WriteList("bathy_sonar_factorysettings.ini", text);
    LogCapture log("SettingsPanelItemFactory");
    SettingsPanel page(BathyPanelGroup, veduru, false);
    EXPECT_EQ(Titles(page), QStringList({"TVG Controls", "Gain Controls"}));
    // Two of the 2000 entries become items and 1998 are left out. They are reported in one message
    // with the count, so a damaged list cannot flood the log.
    EXPECT_EQ(log.Count("entries left out"), 1u);
    EXPECT_EQ(log.Count("1998 of 2000 entries left out"), 1u);

    text = "[basic_settings_widgets]\n";
    // Fills the list with as many unknown names as there are panels, 22 at present, and adds one
    // valid entry. z sorts after the k keys and is therefore the 23rd, which the page must not
    // reach.
    const size_t panels = SettingsPanelItemFactory::GetKeys().size();
    for (size_t i = 0; i < panels; ++i)
        text += QByteArray("k") + QByteArray::number(100000 + int(i)) + "=unknown_" + QByteArray::number(int(i)) + ",true\n";
    text += "z=gain_controls,true\n";
    WriteList("bathy_sonar_factorysettings.ini", text);
    SettingsPanel bounded(BathyPanelGroup, veduru, false);
    EXPECT_TRUE(Titles(bounded).isEmpty()) << "the entry after as many entries as there are panels";
}

TEST_F(SidePanelTest, UserModeChoosesTheListAndPlaybackReadsTheForwardLookingFile)
{
    const QByteArray lists = "[basic_settings_widgets]\n1=gain_controls,true\n"
                             "[advanced_settings_widgets]\n1=tvg_control,true\n";
    // user_mode 0 picks the advanced list, while a missing mode and the value 5 both give the
    // basic one. Each list names a different panel, so the title alone tells which was read.
    struct Case {
        const char* mode;
        const char* title;
    } cases[] = {{"", "Gain Controls"}, {"[UserMode]\nuser_mode=0\n", "TVG Controls"},
                 {"[UserMode]\nuser_mode=5\n", "Gain Controls"}};
    for (const Case& c : cases) {
        WriteList("bathy_sonar_factorysettings.ini", QByteArray(c.mode) + lists);
        SettingsPanel page(BathyPanelGroup, veduru, false);
        EXPECT_EQ(Titles(page), QStringList({QString::fromLatin1(c.title)})) << c.mode;
    }
    // Both files hold a playback list, each naming another panel. If the bathymetric file were
    // read, the title would be Gain Controls.
    WriteList("bathy_sonar_factorysettings.ini", "[basic_playback_settings_widgets]\n1=gain_controls,true\n");
    WriteList("fwd_sonar_factorysettings.ini", "[basic_playback_settings_widgets]\n1=tvg_control,true\n");
    SettingsPanel playback(PlaybackPanelGroup, veduru, false);
    EXPECT_EQ(Titles(playback), QStringList({"TVG Controls"}));
}

TEST_F(SidePanelTest, SingleToggledPageStartsAsListedThenKeepsOneOpen)
{
    WriteList("bathy_sonar_factorysettings.ini",
              "[basic_settings_widgets]\n1=gain_controls,true\n2=tvg_control,true\n3=connected_sonars,false\n");
    SettingsPanel page(BathyPanelGroup, veduru, true);
    // Restoring the listed states is not a toggle, so two items may be open on a page that
    // otherwise keeps one. The rule takes hold with the first click, which opens the third item
    // and closes both others.
    page.RestoreDefaultExpansion();
    EXPECT_EQ(States(page), QStringList({"open", "open", "closed"}));
    QTest::mouseClick(page.GetItems()[2]->findChild<QPushButton*>(QStringLiteral("expanderButton")), Qt::LeftButton);
    EXPECT_EQ(States(page), QStringList({"closed", "closed", "open"}));
}

TEST_F(SidePanelTest, PagesAreBuiltOnceAndAnUnknownKindKeepsTheShownPage)
{
    WriteList("bathy_sonar_factorysettings.ini", "[basic_settings_widgets]\n1=gain_controls,true\n2=tvg_control,true\n");
    WriteList("fwd_sonar_factorysettings.ini", "[basic_playback_settings_widgets]\n1=tvg_control,true\n");
    SidePanel side;
    side.SetVeduru(veduru);
    // No sonar: the facade's default protege is bathymetric.
    emit veduru->VeduruChanged(VeduruHint(1));
    SettingsPanel* bathy = side.GetPage(BathyPanelGroup);
    ASSERT_NE(bathy, nullptr);
    EXPECT_EQ(side.GetStack()->currentWidget(), bathy);
    EXPECT_GE(side.GetStack()->minimumHeight(), 2160);
    // Closed by hand to mark this page. A page built anew from the list would have both items
    // open, so the closed first item found later shows that the old page came back with its state.
    bathy->GetItems()[0]->SetExpanded(false);

    SidePanelProbe::Show(side, PlaybackPanelGroup);
    ASSERT_NE(side.GetPage(PlaybackPanelGroup), nullptr);
    EXPECT_EQ(side.GetStack()->currentWidget(), side.GetPage(PlaybackPanelGroup));
    {
        LogCapture log("SidePanel");
        // The kind 3 belongs to no page. The call must log once and leave the stack alone, so the
        // playback page is still current afterwards.
        SidePanelProbe::Show(side, 3);
        EXPECT_EQ(log.Count("Unknown Sonar Type .. cannot choose panel"), 1u);
    }
    EXPECT_EQ(side.GetStack()->currentWidget(), side.GetPage(PlaybackPanelGroup));
    SidePanelProbe::Show(side, BathyPanelGroup);
    EXPECT_EQ(side.GetPage(BathyPanelGroup), bathy);
    EXPECT_EQ(side.GetStack()->currentWidget(), bathy);
    EXPECT_EQ(States(*bathy), QStringList({"closed", "open"}));
    // A page is made when its kind is first shown. Two kinds were shown, so the stack holds two
    // pages, and asking for the forward-looking one gives null instead of building it.
    EXPECT_EQ(side.GetStack()->count(), 2);
    EXPECT_EQ(side.GetPage(FwdPanelGroup), nullptr);
}

// The forward-looking page's own panels, and the bathymetric page's backscatter panel; the
// forward-looking settings take the factory's connection button.
TEST_F(SidePanelTest, FactoryMakesTheGainTVGBackscatterAndForwardLookingPanels)
{
    // Takes the fixture's labels out again, so that the pages below get the factory's own gain and
    // TVG panels.
    for (const char* key : {"gain_controls", "tvg_control"})
        SettingsPanelItemFactory::SetCreator(QLatin1String(key), nullptr);
    WriteList("fwd_sonar_factorysettings.ini",
              "[basic_settings_widgets]\n1=advanced_settings,true\n2=gain_controls,true\n3=tvg_control,true\n");
    WriteList("bathy_sonar_factorysettings.ini", "[basic_settings_widgets]\n1=backscatter_controls,true\n");
    SettingsPanel fwdPage(FwdPanelGroup, veduru, false);
    EXPECT_EQ(Titles(fwdPage), QStringList({"Advanced Settings", "Gain Controls", "TVG Controls"}));
    EXPECT_NE(fwdPage.findChild<GainControlPanel*>(), nullptr);
    EXPECT_NE(fwdPage.findChild<TVGControlPanel*>(), nullptr);
    auto* settings = fwdPage.findChild<AdvancedSettingsView*>();
    ASSERT_NE(settings, nullptr);
    // A widget passed to deleteLater remains a child until its deferred delete event is handled,
    // and no event loop runs here. Delivering those events first makes the count below cover only
    // the buttons that stay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto buttons = settings->findChildren<QPushButton*>();
    QStringList texts;
    for (const QPushButton* b : buttons)
        texts << b->text();
    EXPECT_EQ(texts.count(QStringLiteral("Connection ...")), 1) << texts.join(", ").toStdString();
    auto* connection = settings->findChild<VeduruPushButton*>();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->text(), "Connection ...");
    EXPECT_TRUE(connection->isDefault());

    SettingsPanel bathyPage(BathyPanelGroup, veduru, false);
    EXPECT_EQ(Titles(bathyPage), QStringList({"Backscatter Controls"}));
    EXPECT_NE(bathyPage.findChild<BackscatterControls*>(), nullptr);
}

TEST_F(SidePanelTest, ShippedListsNameOnlyTableKeys)
{
    const std::vector<QString> keys = SettingsPanelItemFactory::GetKeys();
    // Pins the size of the table, so adding or removing a panel key means changing this number
    // too.
    ASSERT_EQ(keys.size(), 22u);
    for (const char* name : {"bathy_sonar_factorysettings.ini", "fwd_sonar_factorysettings.ini"}) {
        QFile file(QStringLiteral(ZELK_SOURCE_DIR "/app/config/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        int entries = 0;
        QString group;
        // The shipped files are read as raw text and not through a page, so an entry that a page
        // would leave out, such as a repeated or unknown one, is checked as well.
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('[')) {
                group = line;
                continue;
            }
            // Basic, advanced and playback lists all have settings_widgets in their section names,
            // so one test covers them. Other sections, such as the user mode, are passed over.
            if (!group.contains(QLatin1String("settings_widgets")) || !line.contains('='))
                continue;
            // For 1=gain_controls,true the first section call leaves gain_controls,true and the
            // second cuts at the comma, leaving gain_controls.
            const QString key = line.section('=', 1).section(',', 0, 0);
            EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << name << ": " << key.toStdString();
            ++entries;
        }
        // With no entries found the loop would check nothing and still pass, for instance after
        // the sections were renamed.
        EXPECT_GT(entries, 0) << name;
    }
}

TEST(PanelItemTest, StartsOpenAndSilentAndAnnouncesOnlyOpening)
{
    PanelItem item(QStringLiteral("Title"), QStringLiteral("key"));
    QSignalSpy spy(&item, &PanelItem::Expanded);
    auto* body = new QLabel(QStringLiteral("body"));
    item.SetWidget(body);
    item.show();
    EXPECT_TRUE(item.IsExpanded());
    EXPECT_TRUE(body->isVisible());
    // Setting the default only stores it, and the item stays open until RestoreDefaultExpanded
    // applies it. A page uses the same two steps for the states in its list.
    item.SetDefaultExpanded(false);
    EXPECT_TRUE(item.IsExpanded());
    item.RestoreDefaultExpanded();
    EXPECT_FALSE(item.IsExpanded());
    EXPECT_FALSE(body->isVisible());
    EXPECT_EQ(spy.count(), 0);
    // Starts as true, so the false expected below can only come from the handler. It proves that
    // Expanded is emitted while the body is still hidden, before the item opens.
    bool bodyShownAtSignal = true;
    QObject::connect(&item, &PanelItem::Expanded, [&] { bodyShownAtSignal = body->isVisible(); });
    QTest::mouseClick(item.findChild<QPushButton*>(QStringLiteral("expanderButton")), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(bodyShownAtSignal);
    EXPECT_TRUE(body->isVisible());
    // The item is open already, so opening it again is no change and must not emit a second
    // signal.
    item.SetExpanded(true);
    EXPECT_EQ(spy.count(), 1);
}

TEST(AdvancedPlaybackTest, StaysDisabledWithoutARecordingsState)
{
    auto veduru = std::make_shared<Veduru>();
    AdvancedPlaybackSettingsView view;
    EXPECT_FALSE(view.isEnabled());
    view.SetVeduru(veduru);
    emit veduru->GetPlayback()->PlaybackChanged(PlaybackHint(1));
    EXPECT_FALSE(view.isEnabled());
    auto* grid = view.findChild<QComboBox*>(QStringLiteral("gridCombo"));
    QStringList items;
    // Joins each text with its data, as in Arcs=1, so an entry that is renamed, moved or given
    // another number fails the comparison.
    for (int i = 0; i < grid->count(); ++i)
        items << QStringLiteral("%1=%2").arg(grid->itemText(i)).arg(grid->itemData(i).toInt());
    EXPECT_EQ(items, QStringList({"None=0", "Arcs=1", "Radial Lines=2", "Arcs And Radial=3"}));
}

// ---- the presets, playback and developer panels against stand-ins of their parts

class FakePredefined : public PredefinedVeduru {
public:
    using PredefinedVeduru::PredefinedVeduru;
    // Stores the names before it signals, because the panel reads the state while it handles the
    // hint. The bits pass through unchanged: 1 refreshes the quick buttons, 2 opens the load
    // dialog and 3 does both.
    void Announce(const QStringList& names, int bits)
    {
        m_predefined.visibleButtons = names;
        emit signalEmitter->PredefinedChanged(PredefinedHint(bits));
    }
    void CreatePredefined(QString) override {}
    void RemovePredefined(QString) override {}
    // Recorded in the same list as the named presets, so a test sees the order of both kinds of
    // call.
    void ApplyFactory() override { applied << QStringLiteral("FACTORY"); }
    void ApplyPredefined(QString name) override { applied << name; }
    void SetVisibleButtons(QStringList) override {}
    QStringList applied;
};

class FakeDeveloper : public DeveloperVeduru {
public:
    using DeveloperVeduru::DeveloperVeduru;
    // Sets the state first and signals second, so that a panel refreshing inside the signal
    // already finds the new address.
    void Announce(uint32_t address)
    {
        m_developer.providerAddress = address;
        emit signalEmitter->DeveloperChanged(DeveloperHint(1));
    }
    void SetDataFlow(bool on) override { calls << QStringLiteral("data %1").arg(on); }
    void SetWedgeFlow(bool on) override { calls << QStringLiteral("wedge %1").arg(on); }
    void SetPitchStabilization(bool) override {}
    void SetDeveloperFlag(bool) override {}
    // Keeps the address besides recording the call, so the next refresh reads back what the panel
    // sent. It emits nothing itself; a test that wants a refresh calls Announce.
    void SetPositionProviderAddress(uint32_t address) override
    {
        calls << QStringLiteral("address %1").arg(address);
        m_developer.providerAddress = address;
    }
    QStringList calls;
};

// A facade with just the presets and developer parts. IVeduruSignals is the first base and so is
// complete before its pointer goes to the other two, and the parts, being members, are made after
// all bases.
class PartsFacade : public IVeduruSignals, public IPredefinedVeduru, public IDeveloperVeduru {
public:
    PartsFacade() : IPredefinedVeduru(this), IDeveloperVeduru(this) {}
    std::shared_ptr<PredefinedVeduru> GetPredefined() override { return predefined; }
    std::shared_ptr<DeveloperVeduru> GetDeveloper() override { return developer; }
    std::shared_ptr<FakePredefined> predefined = std::make_shared<FakePredefined>(this);
    std::shared_ptr<FakeDeveloper> developer = std::make_shared<FakeDeveloper>(this);
};

// Reads the quick buttons in layout order. Every item in the layout must be a push button, since
// the cast result is used directly. The optional list collects the buttons themselves, so that a
// test can tell kept buttons from new ones with equal texts.
QStringList QuickTexts(const PredefinedPanel& panel, QList<QPushButton*>* buttons = nullptr)
{
    QStringList texts;
    QVBoxLayout* layout = panel.GetQuickButtonLayout();
    for (int i = 0; i < layout->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(layout->itemAt(i)->widget());
        texts << button->text();
        if (buttons)
            *buttons << button;
    }
    return texts;
}

TEST(PredefinedPanelTest, QuickButtonsFollowTheFacadeAndApply)
{
    auto facade = std::make_shared<PartsFacade>();
    PredefinedPanel panel;
    panel.SetVeduru(facade);
    EXPECT_TRUE(QuickTexts(panel).isEmpty());
    facade->predefined->Announce({"A", "B"}, 1);
    QList<QPushButton*> first;
    EXPECT_EQ(QuickTexts(panel, &first), QStringList({"A", "B"}));
    // Announcing equal names must leave the existing buttons in place, which is checked by pointer
    // and not by text.
    facade->predefined->Announce({"A", "B"}, 1);
    QList<QPushButton*> same;
    QuickTexts(panel, &same);
    EXPECT_EQ(same, first);
    facade->predefined->Announce({"A", "C"}, 1);
    QList<QPushButton*> replaced;
    EXPECT_EQ(QuickTexts(panel, &replaced), QStringList({"A", "C"}));
    // A changed list replaces all the buttons, even the one for A that is in both lists. Only the
    // pointer value is compared, as the old button may be gone.
    EXPECT_FALSE(replaced.contains(first[0]));
    QTest::mouseClick(replaced[1], Qt::LeftButton);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("defaultConfigButton")), Qt::LeftButton);
    EXPECT_EQ(facade->predefined->applied, QStringList({"C", "FACTORY"}));
}

TEST(PredefinedPanelTest, FacadeRequestOpensTheLoadDialogAfterTheRefresh)
{
    auto facade = std::make_shared<PartsFacade>();
    PredefinedPanel panel;
    panel.SetVeduru(facade);
    for (int bits : {2, 3}) {
        QStringList seen;
        // The dialog runs its own event loop inside Announce, which returns only once the dialog
        // is closed. The look at the buttons and the reject are therefore queued beforehand and
        // run within that loop; without the reject the test would hang.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<LoadConfigDialog*>(w); dialog && dialog->isVisible()) {
                    seen << QuickTexts(panel).join(',');
                    dialog->reject();
                }
        });
        facade->predefined->Announce({"X"}, bits);
        EXPECT_EQ(seen.size(), 1) << bits;
        // Hint 2 alone does not refresh the buttons, so none are seen while the dialog is up. With
        // 3 the button X is already there, which shows that the refresh comes before the dialog.
        EXPECT_EQ(seen.value(0), bits == 3 ? QStringLiteral("X") : QString()) << bits;
    }
}

// The panel stores its switches in the settings, so the test needs the private application folder
// of AppFolderTest.
class DeveloperPanelTest : public AppFolderTest {};

TEST_F(DeveloperPanelTest, AddressesFlagsAndTerminal)
{
    auto facade = std::make_shared<PartsFacade>();
    // The first octet goes into the highest byte. This address is one of the four listed, so it is
    // selected at index 1 and no entry is added.
    facade->developer->Announce((192u << 24) | (168u << 16) | (53u << 8) | 200u);
    auto panel = std::make_unique<DeveloperToolPanel>();
    panel->SetVeduru(facade);
    auto* combo = panel->findChild<QComboBox*>(QStringLiteral("posComboBox"));
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 1);
    // An address that is not in the list is added as a fifth entry and selected.
    facade->developer->Announce((10u << 24) | 7u);
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentText(), QStringLiteral("10.0.0.7"));
    // Drops whatever binding and the announcements caused, so the next comparison sees only the
    // typed address.
    facade->developer->calls.clear();

    // A typed address is sent as its number; a text that is none is refused with a reason.
    combo->lineEdit()->setText(QStringLiteral("127.0.0.1"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // The loopback address has 127 in the highest byte and 1 in the lowest: 127 * 16777216 + 1 =
    // 2130706433.
    EXPECT_EQ(facade->developer->calls, QStringList({"address 2130706433"}));
    // 300 does not fit into an octet. The list of calls must stay as it was, with the reason shown
    // at the field.
    combo->lineEdit()->setText(QStringLiteral("10.0.0.300"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(facade->developer->calls, QStringList({"address 2130706433"}));
    EXPECT_EQ(combo->toolTip(), QStringLiteral("Not an IPv4 address"));
    EXPECT_TRUE(combo->styleSheet().contains(QLatin1String("red")));
    facade->developer->calls.clear();

    // Each switch is stored at once, beside what another panel stored meanwhile.
    DeveloperTools other;
    // Reads before writing, so that only stopWedgeGUI changes. The panel must do the same when its
    // switch is set below; writing from a copy taken earlier would turn stopWedgeGUI off again.
    ReadDeveloperTools(other);
    other.stopWedgeGUI = true;
    WriteDeveloperTools(other);
    panel->findChild<QCheckBox*>(QStringLiteral("dataFlow"))->setChecked(true);
    DeveloperTools stored;
    ReadDeveloperTools(stored);
    // The names differ between layers: the dataFlow box is stored as onlyFileActivity and sent
    // through SetDataFlow, while wedgeFlow is stored as stopWedgeGUI and sent through
    // SetWedgeFlow.
    EXPECT_TRUE(stored.onlyFileActivity);
    EXPECT_TRUE(stored.stopWedgeGUI);
    EXPECT_EQ(facade->developer->calls, QStringList({"data 1"}));

    // A new panel (the next start) shows the stored switches and sends them at its first refresh.
    auto again = std::make_unique<DeveloperToolPanel>();
    // Cleared after the new panel is built and before it is bound, so the two calls expected below
    // come from the binding.
    facade->developer->calls.clear();
    again->SetVeduru(facade);
    EXPECT_TRUE(again->findChild<QCheckBox*>(QStringLiteral("dataFlow"))->isChecked());
    EXPECT_TRUE(again->findChild<QCheckBox*>(QStringLiteral("wedgeFlow"))->isChecked());
    EXPECT_EQ(facade->developer->calls, QStringList({"data 1", "wedge 1"}));

    // The first panel (the other page) hears the change at its next refresh.
    again->findChild<QCheckBox*>(QStringLiteral("wedgeFlow"))->setChecked(false);
    // The address itself does not matter here. The announcement makes the first panel refresh, and
    // in doing so it reads the stored switches again.
    facade->developer->Announce(7u);
    EXPECT_FALSE(panel->findChild<QCheckBox*>(QStringLiteral("wedgeFlow"))->isChecked());
    EXPECT_TRUE(panel->findChild<QCheckBox*>(QStringLiteral("dataFlow"))->isChecked());
    // Switching one off leaves the other as it was stored, since both live in the same record.
    ReadDeveloperTools(stored);
    EXPECT_FALSE(stored.stopWedgeGUI);
    EXPECT_TRUE(stored.onlyFileActivity);

    auto* launch = panel->findChild<QPushButton*>(QStringLiteral("cmdLaunchButton"));
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_TRUE(panel->GetTerminal()->isVisible());
    // The button toggles. The second click hides the terminal without deleting it, so GetTerminal
    // can still be asked.
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(panel->GetTerminal()->isVisible());
}

}  // namespace
