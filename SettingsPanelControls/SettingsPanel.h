#pragma once
// One page of the side panel: the panel items of one kind's list, top to bottom, built at once
// when the page is made. In single-toggled mode, opening an item closes the others.
// GUI thread only.

#include "CustomControls/PanelItem.h"
#include "services/ConfigurationFiles.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace zelk_gui_facade {


class Veduru;

class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    SettingsPanel(PanelItemGroup group, const std::shared_ptr<Veduru>& veduru, bool singleToggled,
                  QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void RestoreDefaultExpansion();
    // The page's items in list order (destroyed ones as null).
    const std::vector<QPointer<PanelItem>>& GetItems() const { return items; }

private:
    void _CollapseOthers(const PanelItem* expanded);

    std::vector<QPointer<PanelItem>> items;
    bool singleToggled = false;
};

}  // namespace zelk_gui_facade
