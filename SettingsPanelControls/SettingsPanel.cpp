#include "SettingsPanelControls/SettingsPanel.h"

#include "CustomControls/PanelItem.h"
#include "CustomControls/StyleSheets.h"
#include "SettingsPanelControls/SettingsPanelItemFactory.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zelk_gui_facade {

SettingsPanel::SettingsPanel(PanelItemGroup group, const std::shared_ptr<Veduru>& veduru, bool singleToggled,
                             QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), singleToggled(singleToggled)
{
    auto* layout = new QVBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto panelItems = SettingsPanelItemFactory().GetPanelItems(group, veduru);
    const QString style = StyleSheets::TableViewStyle();
    for (auto& owned : panelItems) {
        PanelItem* item = owned.release();
        item->setStyleSheet(style);
        if (singleToggled)
            connect(item, &PanelItem::Expanded, this, &SettingsPanel::_CollapseOthers);
        layout->addWidget(item);
        items.emplace_back(item);
    }
    layout->addLayout(new QHBoxLayout(), 1);
    setLayout(layout);
}

void SettingsPanel::RestoreDefaultExpansion()
{
    for (const auto& item : items)
        if (item)
            item->RestoreDefaultExpanded();
}

void SettingsPanel::_CollapseOthers(const PanelItem* expanded)
{
    for (const auto& item : items)
        if (item && item != expanded)
            item->SetExpanded(false);
}

}  // namespace zelk_gui_facade

#include "moc_SettingsPanel.cpp"
