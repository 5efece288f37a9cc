#include "SettingsPanelControls/PredefinedPanel.h"

#include "Dialogs/LoadConfigDialog.h"
#include "Dialogs/PresetTimeSource.h"
#include "Dialogs/SaveConfigDialog.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/VeduruHints.h"
#include "facade/api/VeduruInterfaces.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk_gui_facade {

PredefinedPanel::PredefinedPanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("PredefinedPanel"));
    setWindowTitle(QStringLiteral("Form"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto addButton = [&](const char* name, const QString& text, int row) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        grid->addWidget(button, row, 0);
        return button;
    };
    QPushButton* load = addButton("loadConfigButton", QStringLiteral("Load Config ..."), 0);
    QPushButton* save = addButton("saveConfigButton", QStringLiteral("Save Config ..."), 1);
    QPushButton* factory = addButton("defaultConfigButton", QStringLiteral("Default Config"), 2);
    quickButtonLayout = new QVBoxLayout();
    quickButtonLayout->setObjectName(QStringLiteral("quickButtonLayout"));
    grid->addLayout(quickButtonLayout, 3, 0);
    connect(load, &QPushButton::clicked, this, &PredefinedPanel::_OnLoadConfig);
    connect(save, &QPushButton::clicked, this, &PredefinedPanel::_OnSaveConfig);
    connect(factory, &QPushButton::clicked, this, &PredefinedPanel::_OnDefaultConfig);
}

void PredefinedPanel::SetVeduru(const std::shared_ptr<IPredefinedVeduru>& source)
{
    const auto part = source ? source->GetPredefined() : nullptr;
    veduru = part;
    if (part && part->signalEmitter) {
        connect(part->signalEmitter, &IVeduruSignals::PredefinedChanged, this, [this](PredefinedHint hint) {
            if (hint.Has(1))
                _Refresh();
            if (hint.Has(2))
                _OnLoadConfig();
        });
    }
    _Refresh();
}

void PredefinedPanel::_Refresh()
{
    const auto part = veduru.lock();
    if (!part)
        return;
    _UpdateQuickButtons(part->GetPredefined().visibleButtons);
}

void PredefinedPanel::_UpdateQuickButtons(const QStringList& names)
{
    bool same = quickButtonLayout->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i) {
        const auto* button = qobject_cast<QPushButton*>(quickButtonLayout->itemAt(i)->widget());
        same = button && button->text() == names.at(i);
    }
    if (same)
        return;
    _ClearQuickButtons();
    _AddQuickButtons(names);
}

void PredefinedPanel::_ClearQuickButtons()
{
    while (QLayoutItem* item = quickButtonLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void PredefinedPanel::_AddQuickButtons(const QStringList& names)
{
    for (const QString& name : names) {
        auto* button = new QPushButton(name, this);
        connect(button, &QPushButton::clicked, this, &PredefinedPanel::_OnQuickButtonClicked);
        quickButtonLayout->addWidget(button);
    }
}

void PredefinedPanel::_OnQuickButtonClicked()
{
    const auto* button = qobject_cast<QPushButton*>(sender());
    const auto part = veduru.lock();
    if (button && part)
        ApplyPresetAsking(this, *part, button->text());
}

void PredefinedPanel::_OnDefaultConfig()
{
    if (const auto part = veduru.lock())
        part->ApplyFactory();
}

void PredefinedPanel::_OnLoadConfig()
{
    LoadConfigDialog dialog;
    dialog.SetVeduru(veduru.lock());
    dialog.exec();
}

void PredefinedPanel::_OnSaveConfig()
{
    SaveConfigDialog dialog;
    dialog.SetVeduru(veduru.lock());
    dialog.exec();
}

}  // namespace zelk_gui_facade

#include "moc_PredefinedPanel.cpp"
