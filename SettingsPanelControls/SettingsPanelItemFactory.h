#pragma once
// Turns the keys of a kind's panel list into panel items: each key's panel widget, bound to its
// part of the facade and wrapped into a PanelItem titled from the key table. The panels of this
// library are made here; panels of libraries above it come from creators the program registers
// (SetCreator). A key outside the table, or one whose panel has no creator yet, gives no item.
// GUI thread only.

#include "services/ConfigurationFiles.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace zelk_gui_facade {

class PanelItem;
class Veduru;

class SettingsPanelItemFactory {
public:
    struct _PANEL_PARAM {
        QString key;
        bool expanded = false;
        std::shared_ptr<Veduru> veduru;
        PanelItemGroup group = BathyPanelGroup;
    };
    // Returns the panel widget for the parameters (owned by the caller), or null.
    using Creator = std::function<std::unique_ptr<QWidget>(const _PANEL_PARAM&)>;

    // Registers (or replaces) the creator of a table key; a key outside the table is refused
    // (false). An empty function removes the registration (this library's own creator of the
    // key, if any, takes its place again).
    static bool SetCreator(const QString& key, Creator creator);
    // The title of a table key; empty for any other key.
    static QString GetTitle(const QString& key);
    // Every key of the table, in the order it is tested.
    static std::vector<QString> GetKeys();

    std::vector<std::unique_ptr<PanelItem>> GetPanelItems(PanelItemGroup group,
                                                          const std::shared_ptr<Veduru>& veduru) const;

private:
    std::unique_ptr<PanelItem> _GetPanelItemFromName(const _PANEL_PARAM& param, PanelItemGroup group) const;
    static std::unique_ptr<PanelItem> _MakePanelItem(std::unique_ptr<QWidget> widget, const QString& title,
                                                     const QString& key, bool expanded);
};

}  // namespace zelk_gui_facade
