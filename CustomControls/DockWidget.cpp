/*
 * Builds each dock with the same settings; the title doubles as the object name by which
 * QMainWindow's saveState and restoreState tell docks apart.
 */
#include "CustomControls/DockWidget.h"

#include <QDockWidget>

QDockWidget* CreateDockWidget(const QString& title, QWidget* parent, int maximumWidth)
{
    auto* dock = new QDockWidget(title, parent);
    dock->setObjectName(title);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setMaximumWidth(maximumWidth);
    return dock;
}
