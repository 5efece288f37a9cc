/*
 * Fills a two-column table with stored configurations and their quick-button boxes, and writes the
 * user's choice back through the facade. _Refresh copies the facade's state into the table,
 * _CollectTable reads the table back in the same form, and comparing the two tells whether a
 * rebuild is needed or ticks are unsaved. Table signals reach _UpdateButtons queued, and it
 * decides which buttons are usable. The facade is held weakly, so each method locks it first and
 * does without it when it is gone.
 */
#include "Dialogs/LoadConfigDialog.h"

#include "ui_LoadConfigDialog.h"

#include "Dialogs/ConfigDialogStyle.h"
#include "Dialogs/PresetTimeSource.h"
#include "facade/api/PredefinedVeduru.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidgetItem>

namespace zelk_gui_facade {

LoadConfigDialog::LoadConfigDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(new Ui::LoadConfigDialog)
{
    ui->setupUi(this);
    setStyleSheet(ConfigDialogStyle());
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(ui->loadButton, &QPushButton::clicked, this, &LoadConfigDialog::_OnLoad);
    connect(ui->deleteButton, &QPushButton::clicked, this, &LoadConfigDialog::_OnDelete);
    ui->loadButton->setEnabled(false);
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setHorizontalHeaderLabels({tr("Configurations"), tr("Quick Button")});
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Queued: the buttons follow once the event that changed the table is over.
    connect(ui->tableWidget, &QTableWidget::itemChanged, this, &LoadConfigDialog::_UpdateButtons, Qt::QueuedConnection);
    connect(ui->tableWidget, &QTableWidget::itemSelectionChanged, this, &LoadConfigDialog::_UpdateButtons,
            Qt::QueuedConnection);
}

LoadConfigDialog::~LoadConfigDialog() { delete ui; }

void LoadConfigDialog::SetVeduru(const std::shared_ptr<PredefinedVeduru>& veduru)
{
    // Drops the link to the former facade, whose changes would otherwise still trigger a refresh
    // here. On the first call the connection is empty and this does nothing.
    disconnect(m_changeConnection);
    m_veduru = veduru;
    // Without a facade the rows stay as they were, and the methods that need one return early or
    // skip that step.
    if (!veduru)
        return;
    if (veduru->signalEmitter)
        m_changeConnection = connect(veduru->signalEmitter, &IVeduruSignals::PredefinedChanged, this,
                                     [this](PredefinedHint hint) {
                                         if (hint.Has(PredefinedHint::AllChanged))
                                             _Refresh();
                                     });
    _Refresh();
}

void LoadConfigDialog::keyPressEvent(QKeyEvent* event)
{
    // Plain F6 only: with Shift or another modifier the key goes on to QDialog, which also handles
    // Escape.
    if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LoadConfigDialog::_Refresh()
{
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const PredefinedSettings settings = veduru->GetPredefined();
    ui->folderPathLabel->setText(settings.folder);
    const PredefinedSettings shown = _CollectTable();
    // A table that already matches is left alone, so a change notice doesn't cost the user the
    // selection. Otherwise all rows are rebuilt from the facade, and ticks not yet saved give way
    // to the stored ones.
    if (shown.names == settings.names && shown.visibleButtons == settings.visibleButtons)
        return;
    QTableWidget* table = ui->tableWidget;
    table->clearContents();
    table->setRowCount(settings.names.size());
    for (int row = 0; row < settings.names.size(); ++row) {
        const QString& name = settings.names.at(row);
        auto* nameItem = new QTableWidgetItem(name);
        nameItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table->setItem(row, 0, nameItem);
        auto* quickItem = new QTableWidgetItem;
        // Enabled and checkable but not editable: the box can be ticked, while the cell takes no
        // text.
        quickItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Names are compared with case, so "Reef" and "reef" are two configurations with separate
        // boxes.
        quickItem->setCheckState(settings.visibleButtons.contains(name, Qt::CaseSensitive) ? Qt::Checked
                                                                                           : Qt::Unchecked);
        table->setItem(row, 1, quickItem);
    }
}

void LoadConfigDialog::_UpdateButtons()
{
    QItemSelectionModel* selection = ui->tableWidget->selectionModel();
    // At most one row may stay selected; with two or more, the selection shrinks to the current
    // row. That change queues another run of this slot.
    if (selection->selectedRows().size() >= 2)
        selection->select(selection->currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Counted again, because the line above may just have reduced the selection.
    const int selected = selection->selectedRows().size();
    if (selected == 1) {
        ui->deleteButton->setEnabled(true);
        ui->loadButton->setEnabled(true);
    } else if (selected == 0) {
        ui->deleteButton->setEnabled(false);
        // With no row selected, loading is still offered when the ticks differ from the stored
        // ones, so that quick buttons can be saved without applying a configuration.
        ui->loadButton->setEnabled(_HasChanges());
    }
}

QString LoadConfigDialog::_SelectedName() const
{
    const QModelIndexList rows = ui->tableWidget->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return QString();
    const QTableWidgetItem* item = ui->tableWidget->item(rows.first().row(), 0);
    return item ? item->text() : QString();
}

void LoadConfigDialog::_OnDelete()
{
    // The table isn't edited here. The row goes when the facade reports AllChanged and _Refresh
    // rebuilds the table.
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    const QString name = _SelectedName();
    if (veduru && !name.isEmpty())
        veduru->RemovePredefined(name);
}

void LoadConfigDialog::_OnLoad()
{
    if (const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock()) {
        const QString name = _SelectedName();
        // Applying a configuration is optional; the quick buttons below are saved with or without
        // a selected row.
        if (!name.isEmpty())
            ApplyPresetAsking(this, *veduru, name);
        veduru->SetVisibleButtons(_CollectTable().visibleButtons);
    }
    // Hides even if the facade is gone.
    hide();
}

PredefinedSettings LoadConfigDialog::_CollectTable() const
{
    PredefinedSettings contents;
    const QTableWidget* table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* nameItem = table->item(row, 0);
        // A missing item counts as an empty name, which keeps one entry in names for each row.
        const QString name = nameItem ? nameItem->text() : QString();
        contents.names << name;
        const QTableWidgetItem* quickItem = table->item(row, 1);
        if (quickItem && quickItem->checkState() == Qt::Checked)
            contents.visibleButtons << name;
    }
    return contents;
}

bool LoadConfigDialog::_HasChanges() const
{
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return false;
    const PredefinedSettings settings = veduru->GetPredefined();
    const PredefinedSettings shown = _CollectTable();
    // The lists are compared entry by entry, so a different order counts as a change too.
    return shown.names != settings.names || shown.visibleButtons != settings.visibleButtons;
}

}  // namespace zelk_gui_facade

#include "moc_LoadConfigDialog.cpp"
