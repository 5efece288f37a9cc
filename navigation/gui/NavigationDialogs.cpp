/*
 * Runs the file and question dialogs of the navigation GUI through replaceable functions. Three
 * function-local statics hold the replacements: the Set functions overwrite them, and the Ask
 * functions test them on each call and build the Qt dialog while the static is empty.
 */
#include "navigation/gui/NavigationDialogs.h"

#include <QFileDialog>

namespace zelk_gui_facade {
namespace nav_dialogs {

namespace {
// A static inside a function is constructed at first use, so a setter that runs during static
// initialisation still finds a constructed object.
FileAsker& OpenAsker()
{
    static FileAsker asker;
    return asker;
}
FileAsker& SaveAsker()
{
    static FileAsker asker;
    return asker;
}
MessageAsker& BoxAsker()
{
    static MessageAsker asker;
    return asker;
}
}  // namespace

void SetOpenFileAsker(FileAsker asker) { OpenAsker() = std::move(asker); }
void SetSaveFileAsker(FileAsker asker) { SaveAsker() = std::move(asker); }
void SetMessageAsker(MessageAsker asker) { BoxAsker() = std::move(asker); }

QString AskOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (OpenAsker())
        return OpenAsker()(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString AskSaveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (SaveAsker())
        return SaveAsker()(parent, caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QMessageBox::StandardButton Ask(const Question& q)
{
    if (BoxAsker())
        return BoxAsker()(q);
    QMessageBox box(q.icon, q.title, q.text, q.buttons, q.parent);
    if (q.fixedSize)
        box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (q.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(q.defaultButton);
    if (!q.styleSheet.isEmpty())
        box.setStyleSheet(q.styleSheet);
    // exec() runs a nested event loop until the box is answered, so other slots can run before Ask
    // returns.
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace nav_dialogs
}  // namespace zelk_gui_facade
