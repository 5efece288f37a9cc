/*
 * Runs Qt's folder dialog and keeps its detail columns readable. ChooseDataFolder sets the dialog
 * up and hands it to FitFolderDialogColumns before exec, which schedules the fitting to run inside
 * the dialog's event loop.
 */
#include "CustomControls/ChooseFolder.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

void FitFolderColumnsNow(QTreeView* view)
{
    QHeaderView* header = view->header();
    if (!header || header->count() == 0)
        return;
    // Size, type and date as wide as their titles and entries; the name takes what is left.
    for (int column = 1; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            view->resizeColumnToContents(column);
    // Both settings are needed for the name column to be the one that takes up spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Too narrow for them and a name beside: the dialog widens, as far as its screen allows.
    int needed = std::max(160, header->sectionSizeHint(0));
    for (int column = 1; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            needed += header->sectionSize(column);
    QWidget* window = view->window();
    // With 700 needed and a viewport of 500, a window 640 wide grows by 200 to 840, or to 800 on a
    // screen with that much room.
    const int missing = needed - header->viewport()->width();
    if (missing > 0 && window) {
        const QScreen* screen = window->screen();
        const int widest = screen ? screen->availableGeometry().width() : window->width() + missing;
        window->resize(std::min(window->width() + missing, widest), window->height());
    }
}

}  // namespace

void FitFolderDialogColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    // Entries that arrive later can be wider, so each loaded folder fits the columns again; the
    // view as context ends the connection with it.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] { FitFolderColumnsNow(view); });
    // Runs once the event loop turns, for a first fit that does not wait for a folder to load.
    QTimer::singleShot(0, view, [view] { FitFolderColumnsNow(view); });
}

QString ChooseDataFolder(QWidget* parent, const QString& caption, const QString& start)
{
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    // The columns can be fitted only in Qt's own dialog, where the tree view is a child widget to
    // be found.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    FitFolderDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}
