/*
 * Turns the table's current row into calls on the model: seek, edit, export or delete. The menu
 * entries and a double click end in the same handlers, which read currentIndex() and not the mouse
 * position, so the row has to be current before they run. Editing goes by way of the model, and
 * the dialog opens only when it emits ShowEditTagDialog.
 */
#include "Tags/TagListView.h"

#include "Tags/FrameTagDialog.h"
#include "Tags/TagListModel.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>

#include <log4cpp/Category.hh>

#include <exception>

namespace {
log4cpp::Category& TagListViewLog() { return log4cpp::Category::getInstance("TagListView"); }

void ShowError(QWidget* parent, const char* what, const std::exception& e)
{
    TagListViewLog().error(std::string(what) + ": " + e.what());
    QMessageBox::warning(parent, "Error", QString::fromLocal8Bit(e.what()), QMessageBox::Ok);
}
}  // namespace

TagListView::TagListView(TagListModel* model, QWidget* parent)
    : QTableView(parent), m_model(model), m_menu(new QMenu(this))
{
    m_model->setParent(this);
    setModel(m_model);
    connect(m_menu->addAction("Edit"), &QAction::triggered, this, &TagListView::_Edit);
    connect(m_menu->addAction("Export to File"), &QAction::triggered, this, &TagListView::_Export);
    connect(m_menu->addAction("Delete"), &QAction::triggered, this, &TagListView::_Delete);

    // Has to follow setModel(), which creates the selection model used here. The current row also
    // changes by keyboard, so the arrow keys seek as well.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, m_model,
            [this](const QModelIndex& current, const QModelIndex&) { m_model->TagClicked(current); });
    connect(m_model, &TagListModel::ShowEditTagDialog, this, &TagListView::_OpenEditDialog);
    connect(this, &QWidget::customContextMenuRequested, this, &TagListView::_OnRightClickItem);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Qt emits customContextMenuRequested only under this policy.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet("QTableView { background-color: #333333;color:white;border:0px}");
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnWidth(0, 50);
    setColumnWidth(1, 100);
    setColumnWidth(2, 50);
    setMinimumHeight(250);
    setEnabled(m_model->IsConnected());
}

// The QPointer is null once the dialog has been destroyed elsewhere, and deleting null does
// nothing.
TagListView::~TagListView() { delete m_dialog.data(); }

QAction* TagListView::GetAction(const QString& text) const
{
    for (QAction* a : m_menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

void TagListView::_OnRightClickItem(QPoint) { m_menu->exec(QCursor::pos()); }

void TagListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    _Edit();
}

void TagListView::_Edit() { m_model->EditTag(currentIndex()); }

void TagListView::_Delete()
{
    // RemoveTag lets the facade's exceptions through; they must end here, as Qt does not support
    // exceptions leaving a slot.
    try {
        m_model->RemoveTag(currentIndex());
    } catch (const std::exception& e) {
        ShowError(this, "Deleting the tag failed", e);
    }
}

void TagListView::_Export()
{
    const QModelIndex index = currentIndex();
    if (!m_model->TagAt(index)) return;
    bool written = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        written = m_model->ExportTag(index);
    } catch (const std::exception& e) {
        // Override cursors stack, so each path out restores exactly once, and before a message box
        // opens under the wait cursor.
        QApplication::restoreOverrideCursor();
        ShowError(this, "Exporting the tag failed", e);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!written && m_model->IsConnected())
        QMessageBox::warning(this, "Export to File", "The tag's span could not be written to a file.", QMessageBox::Ok);
}

void TagListView::_OpenEditDialog(TAG_INFO tag)
{
    auto* dialog = new zelk_gui_facade::FrameTagDialog(m_model->GetTagRecorder(), std::move(tag), false, this);
    // At most one edit dialog exists: a new request replaces the earlier one.
    delete m_dialog.data();
    m_dialog = dialog;
    dialog->setModal(true);
    dialog->show();
}

#include "moc_TagListView.cpp"
