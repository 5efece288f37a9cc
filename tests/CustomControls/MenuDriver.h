#pragma once
// Drives a push button's drop-down menu as a user does: the click opens the menu (its own event
// loop), and a timer inside that loop walks the popups with the keyboard.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Opens the entries of `path` in turn (each a submenu but possibly the last, found by text).
// Without `inLast` the last entry is chosen with Enter; with it, the last entry is opened as a
// submenu and `inLast` gets that popup. Whatever is still open is closed afterwards. Returns
// whether the whole path was found.
inline bool ChooseFromMenu(QPushButton* button, const QStringList& path,
                           const std::function<void(QMenu*)>& inLast = {})
{
    bool found = false;
    QTimer walk;  // dies with this call, so it never fires after a menu that did not open
    walk.setSingleShot(true);
    QObject::connect(&walk, &QTimer::timeout, [&] {
        for (int i = 0; i < path.size(); ++i) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                break;
            QAction* entry = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == path[i])
                    entry = a;
            if (!entry)
                break;
            menu->setActiveAction(entry);
            const bool last = i + 1 == path.size();
            if (!last || inLast) {
                QTest::keyClick(menu, Qt::Key_Right);
                if (last) {
                    auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    found = opened && opened != menu;
                    if (found)
                        inLast(opened);
                }
            } else {
                found = true;
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
        for (int open = 0; open < 8 && QApplication::activePopupWidget(); ++open)
            QApplication::activePopupWidget()->close();
    });
    // A menu the walk could not close (a fault under test) is closed after a while, so the test
    // fails instead of waiting in the menu for ever.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        found = false;
        for (int open = 0; open < 8 && QApplication::activePopupWidget(); ++open)
            QApplication::activePopupWidget()->close();
        // A menu hidden while it opened still runs its loop: shown and closed, it ends it.
        if (QMenu* menu = button->menu()) {
            menu->popup(button->mapToGlobal(QPoint()));
            menu->close();
        }
    });
    walk.start(0);
    rescue.start(5000);
    QTest::mouseClick(button, Qt::LeftButton);
    // The popups took the activation; the button's window gets it back for the next input.
    QApplication::setActiveWindow(button->window());
    return found;
}

// The texts of a menu's entries, in order.
inline QStringList EntryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    return texts;
}
