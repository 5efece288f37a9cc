/*
 * Reads a group's panel list, drops hidden and repeated entries, and looks up the remaining keys
 * twice: in a constant table for the title and in a map of creators for the function that makes
 * the widget. A key needs both to give an item. The map is shared by all factory objects, so
 * SetCreator changes what later GetPanelItems calls build and leaves items already made as they
 * are. The creators take the facade from the parameters, and the widget they return is held by a
 * unique_ptr until its PanelItem receives the raw pointer.
 */
#include "SettingsPanelControls/SettingsPanelItemFactory.h"

#include "CustomControls/PanelItem.h"
#include "SettingsPanelControls/AdvancedPlaybackSettingsView.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/BackscatterControls.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/BathyPanelsCreator.h"
#include "SettingsPanelControls/Detection/MotionDetectPanel.h"
#include "SettingsPanelControls/DeveloperToolPanel.h"
#include "SettingsPanelControls/GainControlPanel.h"
#include "SettingsPanelControls/PredefinedPanel.h"
#include "SettingsPanelControls/ResearchView.h"
#include "SettingsPanelControls/Detection/SideLobePanel.h"
#include "SettingsPanelControls/S7kServer/S7kServerPanel.h"
#include "SettingsPanelControls/S7kServer/S7kServerPanelCreator.h"
#include "SettingsPanelControls/TVGControlPanel.h"
#include "SettingsPanelControls/TxPulseView.h"
#include "SettingsPanelControls/TxPulseViewCreator.h"
#include "SettingsPanelControls/VeduruPushButton.h"
#include "SettingsPanelControls/ViewField.h"
#include "facade/BathyVeduru.h"
#include "facade/FWDVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/Veduru.h"
#include "facade/WedgeVeduru.h"
#include "facade/api/VeduruHints.h"

#include <QPushButton>

#include <log4cpp/Category.hh>

#include <iterator>
#include <map>
#include <set>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& SettingsPanelItemFactoryLog() { return log4cpp::Category::getInstance("SettingsPanelItemFactory"); }

// Plain C strings, so the table needs no QString built at program start; key is matched against
// the panel list, title is what the item shows.
struct TableEntry {
    const char* key;
    const char* title;
};

// The whole vocabulary, in the order the keys are tested.
const TableEntry kTable[] = {
    {"advanced_playback_settings", "Advanced Playback Settings"},
    {"playback_controls", "Playback Controls"},
    {"recording_session_settings", "Recording Session Settings"},
    {"connected_sonars", "Connected Sonars"},
    {"developer_tools", "Developer Tools"},
    {"peripheral_controls", "Peripheral Controls"},
    {gainPanelKey, gainPanelTitle},
    {txPulsePanelKey, txPulsePanelTitle},
    {s7kServerPanelKey, s7kServerPanelTitle},
    {"ins_tools", "INS Tools"},
    {"ins_connection", "INS Connection"},
    {advancedSettingsPanelKey, advancedSettingsPanelTitle},
    {viewFieldPanelKey, viewFieldPanelTitle},
    {algorithmPanelKey, algorithmPanelTitle},
    {researchPanelKey, researchPanelTitle},
    {"tags", "Tags"},
    {"side_lobe_suppression", "Side Lobe Suppression"},
    {"motion_detection", "Motion Detection"},
    {tvgPanelKey, tvgPanelTitle},
    {backscatterPanelKey, backscatterPanelTitle},
    {"predefinded_panel", "Presets"},
    {"position_connection_panel", "Position Connection Settings"},
};

// Linear search with an exact, case-sensitive match. The result points into the constant table, so
// it stays valid for the whole run and must not be deleted; null means the key is unknown.
const TableEntry* FindEntry(const QString& key)
{
    for (const TableEntry& entry : kTable)
        if (key == QLatin1String(entry.key))
            return &entry;
    return nullptr;
}

using Creator = SettingsPanelItemFactory::Creator;
using Param = SettingsPanelItemFactory::_PANEL_PARAM;

// The "Sonar Connection" and "Connection ..." buttons: ask the facade for the connection dialog while it lives.
std::unique_ptr<QPushButton> MakeConnectionButton(const QString& text, const std::shared_ptr<Veduru>& veduru)
{
    // The button has no parent here. Both callers release it straight into a panel function, which
    // then holds the raw pointer.
    auto button = std::make_unique<VeduruPushButton>(text);
    button->setDefault(true);
    button->SetVeduru(veduru);
    return button;
}

// The live machine of the protege in focus; null for a recording or none.
std::shared_ptr<DataMachine> CurrentLiveMachine(Veduru& veduru)
{
    // The id is looked up among the bathymetric sonars first and then among the forward-looking
    // ones; an id found in neither leaves the wedge null, and so the result.
    const int id = veduru.GetCurrentProtege().id;
    std::shared_ptr<WedgeVeduru> wedge;
    if (const auto bathy = veduru.GetBathyVeduru(id)) {
        // A sonar with several heads is represented by its first one. With no heads yet the result
        // is null, and the forward-looking lookup is not tried.
        if (!bathy->GetHeads().empty())
            wedge = bathy->GetHeads().front().wedge;
    } else if (const auto fwd = veduru.GetFWDVeduru(id)) {
        wedge = fwd->GetWedge();
    }
    return wedge ? wedge->GetMachine() : nullptr;
}

// The terminal follows the live sonar in focus; it is bound again only when that changes.
void BindTerminal(DeveloperToolPanel* panel, const std::shared_ptr<Veduru>& veduru)
{
    if (!veduru)
        return;
    // Shared, because the lambda is copied into the connection: the direct call below and the
    // later signals must compare with the same remembered machine. It is weak inside, so
    // remembering a machine does not keep it alive.
    auto bound = std::make_shared<std::weak_ptr<DataMachine>>();
    // The lambda is stored in a connection whose sender is the facade itself; a shared_ptr
    // captured there would let the facade keep itself alive.
    const std::weak_ptr<Veduru> weak = veduru;
    auto bind = [panel, weak, bound] {
        const auto v = weak.lock();
        if (!v)
            return;
        const auto machine = CurrentLiveMachine(*v);
        // Skips the rebinding when a change leaves the machine as it was. On the first call with
        // no live sonar both sides are null, so the panel is not called at all.
        if (machine == bound->lock())
            return;
        *bound = machine;
        panel->SetTerminalMachine(machine);
    };
    // Binds once by hand, since the signal reports only changes that come after the connection is
    // made.
    bind();
    // The panel is the context object, so Qt drops the connection when the panel is destroyed and
    // the raw pointer in the lambda is not used after that.
    QObject::connect(veduru.get(), &IVeduruSignals::VeduruChanged, panel, [bind](VeduruHint hint) {
        if (hint.Has(1))
            bind();
    });
}

// Builds a fresh map at each call. It holds functions only, so no widget exists until a creator is
// called. Table keys without an entry here, such as "tags" or "ins_tools", give no item until
// SetCreator registers one.
std::map<QString, Creator> BuiltInCreators()
{
    std::map<QString, Creator> creators;
    // Returns a null widget on purpose of having the key known: _GetPanelItemFromName still makes
    // a titled item for it, with null passed to SetWidget.
    creators[QStringLiteral("connected_sonars")] = [](const Param&) { return std::unique_ptr<QWidget>(); };
    // The one creator here that needs the group as well as the facade.
    creators[QString::fromLatin1(txPulsePanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        return CreateTxPulseView(p.group, p.veduru);
    };
    creators[QString::fromLatin1(s7kServerPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto button = MakeConnectionButton(QStringLiteral("Sonar Connection"), p.veduru);
        // Without a facade this stays null, and the panel is still created with its button.
        std::shared_ptr<IBathy> bathy;
        if (p.veduru)
            bathy = p.veduru->GetBathy();
        return CreateS7kServerPanel(bathy, button.release());
    };
    creators[QStringLiteral("side_lobe_suppression")] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<SideLobePanel>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QStringLiteral("motion_detection")] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<MotionDetectPanel>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QString::fromLatin1(viewFieldPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        return CreateViewField(p.veduru);
    };
    creators[QString::fromLatin1(algorithmPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        return CreateAlgorithmView(p.veduru);
    };
    creators[QString::fromLatin1(researchPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        return CreateResearchView(p.veduru);
    };
    creators[QStringLiteral("predefinded_panel")] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<PredefinedPanel>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QString::fromLatin1(gainPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<GainControlPanel>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QString::fromLatin1(tvgPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<TVGControlPanel>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QString::fromLatin1(backscatterPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<BackscatterControls>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QString::fromLatin1(advancedSettingsPanelKey)] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<AdvancedSettingsView>();
        panel->SetVeduru(p.veduru);
        panel->SetConnectionButton(MakeConnectionButton(QStringLiteral("Connection ..."), p.veduru).release());
        return panel;
    };
    creators[QStringLiteral("advanced_playback_settings")] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<AdvancedPlaybackSettingsView>();
        panel->SetVeduru(p.veduru);
        return panel;
    };
    creators[QStringLiteral("developer_tools")] = [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<DeveloperToolPanel>();
        panel->SetVeduru(p.veduru);
        // Takes the raw pointer while the unique_ptr still owns the panel; the binding then lives
        // as long as the panel, not this call.
        BindTerminal(panel.get(), p.veduru);
        return panel;
    };
    return creators;
}

// The map is built at first use, so a registration made early in the program finds the built-in
// creators already in place and replaces them instead of being overwritten later.
std::map<QString, Creator>& Creators()
{
    static std::map<QString, Creator> creators = BuiltInCreators();
    return creators;
}

}  // namespace

bool SettingsPanelItemFactory::SetCreator(const QString& key, Creator creator)
{
    // Checked before the map is touched, so the map holds table keys only.
    if (!FindEntry(key))
        return false;
    if (creator) {
        Creators()[key] = std::move(creator);
        return true;
    }
    // Removing a registration brings back this library's own creator of the key, if it has one.
    Creators().erase(key);
    // A replaced creator is not kept anywhere, so the built-in one is taken from a newly built
    // map. For a key without one, the erase above is the whole effect.
    std::map<QString, Creator> builtIn = BuiltInCreators();
    if (const auto found = builtIn.find(key); found != builtIn.end())
        Creators()[key] = std::move(found->second);
    return true;
}

QString SettingsPanelItemFactory::GetTitle(const QString& key)
{
    const TableEntry* entry = FindEntry(key);
    return entry ? QString::fromLatin1(entry->title) : QString();
}

// Lists the full table, including keys that have no creator at the moment; a key from here can
// therefore still give no item.
std::vector<QString> SettingsPanelItemFactory::GetKeys()
{
    std::vector<QString> keys;
    for (const TableEntry& entry : kTable)
        keys.push_back(QString::fromLatin1(entry.key));
    return keys;
}

std::vector<std::unique_ptr<PanelItem>> SettingsPanelItemFactory::GetPanelItems(
    PanelItemGroup group, const std::shared_ptr<Veduru>& veduru) const
{
    std::vector<std::unique_ptr<PanelItem>> items;
    // A damaged list may name a panel many times or hold thousands of entries: each key counts
    // once, and no more entries than there are panels.
    const size_t limit = std::size(kTable);
    // Holds the keys met so far, hidden and unknown ones included. A key first listed as hidden
    // thus stays hidden even if a later entry shows it.
    std::set<QString> seen;
    size_t leftOut = 0;
    const std::vector<PanelListEntry> entries = ReadPanelList(group);
    for (const PanelListEntry& entry : entries) {
        const QString key = QString::fromUtf8(entry.key);
        // The size test comes first, so the set never grows past the table's 22 rows. For the list
        // A, B, A the third insert fails and leftOut becomes 1; after 22 different keys, a 23rd is
        // counted without being inserted.
        if (seen.size() >= limit || !seen.insert(key).second) {
            ++leftOut;
            continue;
        }
        if (!entry.shown)
            continue;
        _PANEL_PARAM param;
        param.key = key;
        param.expanded = entry.expanded;
        param.veduru = veduru;
        param.group = group;
        if (auto item = _GetPanelItemFromName(param, group))
            items.push_back(std::move(item));
    }
    // One warning for the whole list, however many entries were dropped; hidden entries and keys
    // without a creator are not in the count.
    if (leftOut > 0 && SettingsPanelItemFactoryLog().isWarnEnabled())
        SettingsPanelItemFactoryLog().warn("Panel list in %s: %zu of %zu entries left out (a panel named more than once, or more entries "
                   "than the %zu panels there are)",
                   OpenPanelListSettings(group)->fileName().toLocal8Bit().constData(), leftOut, entries.size(), limit);
    return items;
}

std::unique_ptr<PanelItem> SettingsPanelItemFactory::_GetPanelItemFromName(const _PANEL_PARAM& param,
                                                                           PanelItemGroup group) const
{
    const TableEntry* entry = FindEntry(param.key);
    // An unknown key is turned into the end iterator, so the single test below covers both
    // failures, and past it entry is not null.
    const auto found = entry ? Creators().find(param.key) : Creators().end();
    if (found == Creators().end()) {
        // The program's log, not the console: the shipped lists name panels a build may lack.
        if (SettingsPanelItemFactoryLog().isDebugEnabled())
            SettingsPanelItemFactoryLog().debug("SettingsPanelFactory cannot recognize %s", param.key.toUtf8().constData());
        return nullptr;
    }
    // The parameters are const, so the group is set on a copy; the group argument wins over the
    // one in param.
    _PANEL_PARAM withGroup = param;
    withGroup.group = group;
    return _MakePanelItem(found->second(withGroup), QString::fromLatin1(entry->title), param.key, param.expanded);
}

std::unique_ptr<PanelItem> SettingsPanelItemFactory::_MakePanelItem(std::unique_ptr<QWidget> widget,
                                                                    const QString& title, const QString& key,
                                                                    bool expanded)
{
    auto item = std::make_unique<PanelItem>(title, key);
    item->SetWidget(widget.release());
    // The item starts open, and the list's flag is stored only as its default. SidePanel calls
    // RestoreDefaultExpansion once the page is in its stack.
    item->SetExpanded(true);
    item->SetDefaultExpanded(expanded);
    return item;
}

}  // namespace zelk_gui_facade
