// The panel lists the program ships (its own config folder, copied for the test): each kind's
// keys in order, in the basic and the advanced list, and the page the program builds from them,
// one item per entry with its title, the two POS connection panels bound to the selected
// bathymetric sonar.

#include "CustomControls/PanelItem.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SettingsPanelItemFactory.h"
#include "app/GuiCreators.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/Veduru.h"
#include "navigation/gui/ConnectionPanel.h"
#include "navigation/gui/PositionConnectionPanel.h"
#include "services/ConfigurationFiles.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>

using namespace zelk_gui_facade;

namespace {

// One expected entry of a panel list: its key in the settings and whether its item starts
// expanded.
struct Listed {
    const char* key;
    bool expanded;
};

// The expected list of one page kind. The suffix is completed to a settings group by a prefix, so
// "settings_widgets" is read as "basic_settings_widgets" and "advanced_settings_widgets". One
// entries vector serves both groups, so a shipped basic list that differs from its advanced one
// fails the test.
struct KindList {
    PanelItemGroup group;
    const char* file;
    const char* groupSuffix;
    std::vector<Listed> entries;
};

// The expected content of the shipped lists. Entries are compared by index, so their order counts
// as much as their keys and flags. The forward and the playback kind name the same file and differ
// in the group suffix.
const std::vector<KindList>& ShippedLists()
{
    static const std::vector<KindList> lists = {
        {BathyPanelGroup,
         "bathy_sonar_factorysettings.ini",
         "settings_widgets",
         {{"s7k_server_controls", true},
          {"view_field", true},
          {"tx_pulse_settings", false},
          {"bathy_algorithm", false},
          {"backscatter_controls", false},
          {"predefinded_panel", true},
          {"research", false},
          {"ins_tools", false},
          {"ins_connection", false},
          {"position_connection_panel", false},
          {"developer_tools", false}}},
        {FwdPanelGroup,
         "fwd_sonar_factorysettings.ini",
         "settings_widgets",
         {{"advanced_settings", true},
          {"gain_controls", true},
          {"tvg_control", false},
          {"tx_pulse_settings", false},
          {"predefinded_panel", true},
          {"motion_detection", false},
          {"side_lobe_suppression", false},
          {"peripheral_controls", false},
          {"recording_session_settings", false},
          {"developer_tools", false}}},
        {PlaybackPanelGroup,
         "fwd_sonar_factorysettings.ini",
         "playback_settings_widgets",
         {{"playback_controls", true},
          {"advanced_playback_settings", true},
          {"tags", true},
          {"tvg_control", false},
          {"motion_detection", false},
          {"side_lobe_suppression", false}}},
    };
    return lists;
}

// The expected title for each key, whichever page shows it: "tvg_control" is on the forward and
// the playback page under one title. The test looks keys up with at(), which throws on an unknown
// key, so a key added to ShippedLists needs a title here too.
const std::map<QString, QString>& Titles()
{
    static const std::map<QString, QString> titles = {
        {"s7k_server_controls", "Connection"},
        {"view_field", "View"},
        {"tx_pulse_settings", "Tx Pulse Settings"},
        {"bathy_algorithm", "Advanced"},
        {"backscatter_controls", "Backscatter Controls"},
        {"predefinded_panel", "Presets"},
        {"research", "Research"},
        {"ins_tools", "INS Tools"},
        {"ins_connection", "INS Connection"},
        {"position_connection_panel", "Position Connection Settings"},
        {"developer_tools", "Developer Tools"},
        {"advanced_settings", "Advanced Settings"},
        {"gain_controls", "Gain Controls"},
        {"tvg_control", "TVG Controls"},
        {"motion_detection", "Motion Detection"},
        {"side_lobe_suppression", "Side Lobe Suppression"},
        {"peripheral_controls", "Peripheral Controls"},
        {"recording_session_settings", "Recording Session Settings"},
        {"playback_controls", "Playback Controls"},
        {"advanced_playback_settings", "Advanced Playback Settings"},
        {"tags", "Tags"},
    };
    return titles;
}

TEST(ShippedPanelLists, EachKindListsItsKeysInOrderInTheBasicAndTheAdvancedList)
{
    for (const KindList& kind : ShippedLists()) {
        // This path serves only the existence check; the store below is opened by the kind's
        // group, not by this name.
        const QString path = GetConfigFolder() + kind.file;
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        SettingsPtr store = OpenPanelListSettings(kind.group);
        // Read before any beginGroup, since an open group would be put in front of the key. A
        // missing value converts to 0 and fails as well.
        EXPECT_EQ(store->value("UserMode/user_mode").toInt(), 1) << kind.file;
        for (const char* prefix : {"basic_", "advanced_"}) {
            const QString group = QLatin1String(prefix) + kind.groupSuffix;
            // The entries are read relative to the open group. Without the endGroup after the
            // read, the second pass would look in
            // "basic_settings_widgets/advanced_settings_widgets".
            store->beginGroup(group);
            const std::vector<PanelListEntry> read = ReadPanelListEntries(store.get());
            store->endGroup();
            // Ends the test on a different length, as the loop below uses one index for both
            // vectors and would run past the shorter one.
            ASSERT_EQ(read.size(), kind.entries.size()) << kind.file << " [" << group.toStdString() << "]";
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i].key.toStdString(), kind.entries[i].key) << group.toStdString() << " entry " << i;
                EXPECT_EQ(read[i].expanded, kind.entries[i].expanded) << kind.entries[i].key;
                EXPECT_TRUE(read[i].shown) << kind.entries[i].key;
            }
        }
    }
}

TEST(ShippedPanelLists, EveryEntryBecomesATitledItemOfItsPage)
{
    // Called before the first page is constructed, and again in the next page test, so that each
    // can run alone or in any order.
    RegisterGuiCreators();
    auto veduru = std::make_shared<Veduru>();
    for (const KindList& kind : ShippedLists()) {
        SettingsPanel page(kind.group, veduru, false);
        // The flags compared below are the shipped defaults, so the page is put into that state
        // first.
        page.RestoreDefaultExpansion();
        const auto& items = page.GetItems();
        ASSERT_EQ(items.size(), kind.entries.size()) << "kind " << kind.group;
        for (size_t i = 0; i < items.size(); ++i) {
            // An empty pointer ends the test here instead of being dereferenced in the next
            // checks.
            ASSERT_TRUE(items[i]);
            const QString key = QLatin1String(kind.entries[i].key);
            EXPECT_EQ(items[i]->GetKey(), key);
            EXPECT_EQ(items[i]->GetTitle(), Titles().at(key)) << kind.entries[i].key;
            EXPECT_EQ(items[i]->IsExpanded(), kind.entries[i].expanded) << kind.entries[i].key;
        }
    }
}

// The two POS connection panels of the bathymetric page: bound to the selected bathymetric
// sonar, the address box checked as IPv4 and the provider only shown.
TEST(ShippedPanelLists, TheBathymetricPageHoldsBothBoundPosConnectionPanels)
{
    RegisterGuiCreators();
    auto veduru = std::make_shared<Veduru>();
    SettingsPanel page(BathyPanelGroup, veduru, false);
    // Found by type alone, at any depth below the page; the result is null when the page holds no
    // such panel.
    auto* ins = page.findChild<ConnectionPanel*>();
    ASSERT_NE(ins, nullptr);
    // Compared with the sonar of the same Veduru the page was given, so a panel bound to another
    // one fails.
    EXPECT_EQ(ins->GetVeduru(), veduru->GetBathy());
    auto* position = page.findChild<PositionConnectionPanel*>();
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->objectName(), "PositionConnectionPanel");
    // These children are found by type and object name, so renaming one in the panel gives null
    // here, which the assertion below catches before any use.
    auto* provider = position->findChild<QComboBox*>("providerComboBox");
    auto* address = position->findChild<QLineEdit*>("ipAddressLineEdit");
    auto* connectButton = position->findChild<QPushButton*>("connectButton");
    auto* status = position->findChild<QLabel*>("statusLabel");
    ASSERT_TRUE(provider && address && connectButton && status);
    EXPECT_FALSE(provider->isEnabled());
    // Four numbers in the right form, but 300 is above 255, the most an IPv4 part can hold, so a
    // check of the form alone would let it pass.
    address->setText("300.1.2.3");
    // click() does nothing on a disabled button, so the button has to be enabled with no
    // connection made. The slots run within the call, which lets the status be read without an
    // event loop.
    connectButton->click();
    EXPECT_EQ(status->text(), "Ip address not valid");
}

}  // namespace
