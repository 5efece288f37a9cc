#pragma once
// The docks of the main window, all made one way.

#include <QString>

class QDockWidget;
class QWidget;

// A dock with the title as its object name, no contents margins, allowed on the left and right
// only, movable and floatable but not closable, at most maximumWidth wide. Owned by the caller
// (through the parent).
QDockWidget* CreateDockWidget(const QString& title, QWidget* parent, int maximumWidth);
