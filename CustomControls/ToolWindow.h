#pragma once
// What every tool window of the program has, with or without a window manager: a "Close" button
// of its own, Escape to close it (a QDialog rejects on Escape by itself), and a place: centred
// over the main window the first time it opens, then where the user left it, also when the window
// is made anew. Closing goes through the window's own close(), so each window keeps what its
// close does (hide, delete, end its work).

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace tool_window {

// Adds a row with a "Close" button at the right to layout (the window's own, at its bottom).
QPushButton* AddCloseButton(QWidget* window, QBoxLayout* layout);

// Escape closes window; it opens where described above. place: the name its place is kept under
// (default: its class name).
void Manage(QWidget* window, const QString& place = QString());

// Forgets where the tool windows were left: each opens centred over the main window again.
void ForgetPlaces();

}  // namespace tool_window
