// The side panel on a real facade: the bathymetric page of a kestro head, whose developer panel
// stores the INS server and a switch where the program's settings keep them, and the playback
// page of a recording, whose orientation constant reaches the playback state.

#include "PanelOnKestro.h"

#include "machines/playback/PlaybackFixtures.h"
#include "SettingsPanelControls/PanelInput.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "SettingsPanelControls/AdvancedPlaybackSettingsView.h"
#include "SettingsPanelControls/DeveloperToolPanel.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "SettingsPanelControls/ViewField.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "services/ConfigurationFiles.h"
#include "support/RunPython.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

using namespace zelk_gui_facade;

namespace {

// Stores the list of panels that a side panel's page is built from, then checks what those panels
// do on a real facade. The tests write the list first, since the page is created from it later.
// The head tests bind the side panel in Connect's callback, while the playback tests bind it and
// then open a recording through OpenWithView. Results are read where they end up: in the settings
// file, in the head's reply or in the playback state.
void WritePanelList(PanelItemGroup group, const char* groupName, const QStringList& entries)
{
    SettingsPtr store = OpenPanelListSettings(group);
    // Removes the whole group, so that entries of a longer earlier list cannot remain behind the
    // new ones.
    store->remove(QLatin1String(groupName));
    store->beginGroup(QLatin1String(groupName));
    // Keys are padded to two digits, item00, item01 and so on, so that sorting by name keeps the
    // list order; without padding item10 would come before item2. An entry such as
    // "view_field,true" is stored as a list of two strings.
    for (int i = 0; i < entries.size(); ++i)
        store->setValue(QStringLiteral("item%1").arg(i, 2, 10, QChar('0')), entries.at(i).split(','));
    store->endGroup();
    // Writes the list out now, so that a settings object opened later on the same store finds it.
    store->sync();
}

using SidePanelOnKestro = PanelOnKestro;

TEST_F(SidePanelOnKestro, BathyPageDeveloperPanelStoresTheInsServerAndTheSwitch)
{
    WritePanelList(BathyPanelGroup, "basic_settings_widgets",
                   {"tx_pulse_settings,false", "developer_tools,true", "predefinded_panel,true"});
    // Local to the test body, so it is destroyed before TearDown closes the facade.
    SidePanel side;
    Connect("62810-1-b", [&] { side.SetVeduru(veduru); });
    SettingsPanel* page = side.GetPage(BathyPanelGroup);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(side.GetStack()->currentWidget(), page);
    // One item for each entry written above, including the one marked false.
    ASSERT_EQ(page->GetItems().size(), 3u);
    auto* developer = page->findChild<DeveloperToolPanel*>();
    ASSERT_NE(developer, nullptr);

    auto* combo = developer->findChild<QComboBox*>(QStringLiteral("posComboBox"));
    combo->lineEdit()->setText(QStringLiteral("127.0.0.1"));
    // Setting the text by program does not count as confirming it; the Return key stands for the
    // operator doing so.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    developer->findChild<QCheckBox*>(QStringLiteral("dataFlow"))->setChecked(true);

    const std::string file = OpenGuiSettings()->fileName().toStdString();
    // A separate parser reads the file, so the check covers what is on disk and not what a
    // settings object holds in memory. configparser ignores case in option names, so the
    // mixed-case key is found either way.
    const std::string out = RunPython("import configparser\n"
                                      "c = configparser.ConfigParser()\n"
                                      "c.read(r'''" + file + "''')\n"
                                      "print(c['PositionProvider']['ip_address'])\n"
                                      "print(c['developer_tools']['onlyFileActivity'])\n",
                                      "read_gui_settings.py");
    // The address is stored as one 32-bit number with the first part highest: 127 * 16777216 + 1 =
    // 2130706433.
    EXPECT_EQ(out, "2130706433\ntrue\n");
}

TEST_F(SidePanelOnKestro, SwathTypedInTheViewItemReachesTheHead)
{
    WritePanelList(BathyPanelGroup, "basic_settings_widgets", {"view_field,true", "developer_tools,false"});
    SidePanel side;
    side.resize(320, 900);
    side.show();
    Connect("62810-1-b", [&] { side.SetVeduru(veduru); });
    SettingsPanel* page = side.GetPage(BathyPanelGroup);
    ASSERT_NE(page, nullptr);
    auto* view = page->findChild<ViewField*>();
    ASSERT_NE(view, nullptr);
    auto* swath = view->findChild<EditableDoubleSlider*>(QStringLiteral("swathControl"));
    ASSERT_NE(swath, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return swath->isEnabled(); }, 20000));
    // The connection itself may have set 60: then 45 shows that the typed value travels.
    const QString target = swath->GetValue() == 60.0 ? QStringLiteral("45") : QStringLiteral("60");
    // The typed keys need a focused slider, and focus needs an active window; that is also why
    // this test shows the side panel.
    QApplication::setActiveWindow(&side);
    TypeValue(swath, target);
    // A second command connection reads the head's own answer.
    EXPECT_TRUE(WaitUntil([&] { return query.Line("set_opening_angle").section(' ', 1, 1) == target + ".0"; }, 20000))
        << query.Line("set_opening_angle").toStdString() << "; sent " << commands.join(" | ").toStdString();
}

// Opens a recording of five frames (of a head pair when pair is set) with a side panel bound
// first, and returns its playback view once the recording's state has enabled it.
AdvancedPlaybackSettingsView* OpenWithView(Veduru& veduru, SidePanel& side, playtest::SessionFolder& folder,
                                           bool pair)
{
    // Five stamps, from 100.0 to 100.4 in steps of 0.1.
    std::vector<double> stamps;
    for (int i = 0; i < 5; ++i)
        stamps.push_back(100.0 + 0.1 * i);
    std::vector<playtest::Ping> pings = playtest::Pings(stamps);
    // The second head gets the same stamps, so its pings pair up with the first head's. The loop
    // runs over a second set and not over pings itself, because push_back may move the elements
    // being iterated.
    if (pair)
        for (const playtest::Ping& p : playtest::Pings(stamps)) {
            pings.push_back(p);
            pings.back().head = 1;
        }
    // Runs after the pair has been added, so that the flag is cleared for both heads.
    for (playtest::Ping& p : pings)
        p.bathy = false;
    folder.Write(pings);
    EXPECT_TRUE(veduru.OpenRecording(folder.Path()));
    SettingsPanel* page = side.GetPage(PlaybackPanelGroup);
    // ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer. Failures are recorded with EXPECT, and the caller asserts on the null result.
    EXPECT_NE(page, nullptr);
    if (!page)
        return nullptr;
    EXPECT_EQ(side.GetStack()->currentWidget(), page);
    auto* view = page->findChild<AdvancedPlaybackSettingsView*>();
    EXPECT_NE(view, nullptr);
    // Bound in answer to the selection, the view hears the recording's state when it comes.
    EXPECT_TRUE(view && WaitUntil([&] { return view->isEnabled(); }, 20000));
    return view;
}

TEST_F(SidePanelOnKestro, PlaybackPageSendsTheGridAndTheOrientationConstant)
{
    WritePanelList(PlaybackPanelGroup, "basic_playback_settings_widgets", {"advanced_playback_settings,true"});
    SidePanel side;
    side.SetVeduru(veduru);
    playtest::SessionFolder folder;
    AdvancedPlaybackSettingsView* view = OpenWithView(*veduru, side, folder, false);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("orientationControl"))->isVisibleTo(view));
    auto* spin = view->findChild<EditableDoubleSlider*>(QStringLiteral("orientationControl"))
                     ->findChild<QDoubleSpinBox*>(QStringLiteral("pSpinBox"));
    ASSERT_NE(spin, nullptr);
    // The next line checks the playback state without waiting, so the value has to get there
    // within this call.
    spin->setValue(12.5);
    EXPECT_DOUBLE_EQ(veduru->GetPlayback()->GetPlaybackInfo().orientationAngleOverride, 12.5);

    auto* grid = view->findChild<QComboBox*>(QStringLiteral("gridCombo"));
    grid->setCurrentIndex(2);
    EXPECT_TRUE(WaitUntil([&] { return veduru->GetPlayback()->GetPlaybackInfo().showGridMode == 2; }, 10000));
    // A mode the facade reports is shown, not sent back.
    veduru->GetPlayback()->SetShowGridMode(3);
    EXPECT_TRUE(WaitUntil([&] { return grid->currentIndex() == 3; }, 10000));
    EXPECT_EQ(grid->currentText(), QStringLiteral("Arcs And Radial"));
    // The mode must still be 3 after the list has moved.
    EXPECT_EQ(veduru->GetPlayback()->GetPlaybackInfo().showGridMode, 3);
}

TEST_F(SidePanelOnKestro, PlaybackOfAHeadPairHidesTheOrientationAndFlipRows)
{
    WritePanelList(PlaybackPanelGroup, "basic_playback_settings_widgets", {"advanced_playback_settings,true"});
    SidePanel side;
    side.SetVeduru(veduru);
    playtest::SessionFolder folder;
    AdvancedPlaybackSettingsView* view = OpenWithView(*veduru, side, folder, true);
    ASSERT_NE(view, nullptr);
    // Visibility is asked relative to the view, because the side panel is never shown in this test
    // and isVisible would be false for every row.
    for (const char* name : {"orientationControl", "OrientationSpinboxLabel", "overrideImageFlipCheckBox",
                             "overrideImageFlipLabel"})
        EXPECT_FALSE(view->findChild<QWidget*>(QLatin1String(name))->isVisibleTo(view)) << name;
    // The grid row stays, so the four rows above are hidden one by one and not along with the
    // whole view.
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("gridCombo"))->isVisibleTo(view));
}

}  // namespace
