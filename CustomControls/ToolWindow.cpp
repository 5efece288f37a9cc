#include "CustomControls/ToolWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

namespace tool_window {

namespace {

// Where each kind of tool window was left, for this run of the program.
QHash<QString, QPoint>& ToolWindowPlaces()
{
    static QHash<QString, QPoint> places;
    return places;
}

QWidget* MainWindowOf(QWidget* window)
{
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window && qobject_cast<QMainWindow*>(w) && w->isVisible())
            main = w;
    if (!main && window->parentWidget())
        main = window->parentWidget()->window();
    return main && main != window ? main : nullptr;
}

// Keeps rect on the screen's free area (its top left first, when it is larger).
QPoint OnScreen(QRect rect, const QRect& screen)
{
    if (screen.isEmpty())
        return rect.topLeft();
    rect.moveRight(std::min(rect.right(), screen.right()));
    rect.moveBottom(std::min(rect.bottom(), screen.bottom()));
    rect.moveLeft(std::max(rect.left(), screen.left()));
    rect.moveTop(std::max(rect.top(), screen.top()));
    return rect.topLeft();
}

class ToolWindowPlacer : public QObject {
public:
    ToolWindowPlacer(QWidget* window, const QString& place) : QObject(window), m_window(window), m_place(place)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous())
                _Place();
            break;
        case QEvent::Move:
        case QEvent::Hide:
            if (m_placed && m_window->isVisible())
                ToolWindowPlaces().insert(m_place, m_window->pos());
            break;
        default:
            break;
        }
        return false;
    }

private:
    void _Place()
    {
        QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        const QRect free = screen ? screen->availableGeometry() : QRect();
        QRect rect(QPoint(0, 0), m_window->frameGeometry().size().expandedTo(m_window->size()));
        const auto kept = ToolWindowPlaces().constFind(m_place);
        if (kept != ToolWindowPlaces().constEnd()) {
            rect.moveTopLeft(*kept);
        } else if (QWidget* main = MainWindowOf(m_window)) {
            rect.moveCenter(main->frameGeometry().center());
        } else if (!free.isEmpty()) {
            rect.moveCenter(free.center());
        } else {
            return;
        }
        m_window->move(OnScreen(rect, free));
        m_placed = true;
        ToolWindowPlaces().insert(m_place, m_window->pos());
    }

    QWidget* m_window;
    QString m_place;
    bool m_placed = false;
};

}  // namespace

QPushButton* AddCloseButton(QWidget* window, QBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), window);
    close->setObjectName(QStringLiteral("toolWindowCloseButton"));
    close->setAutoDefault(false);
    row->addWidget(close);
    layout->addLayout(row);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    return close;
}

void ForgetPlaces() { ToolWindowPlaces().clear(); }

void Manage(QWidget* window, const QString& place)
{
    if (!qobject_cast<QDialog*>(window)) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    }
    new ToolWindowPlacer(window, place.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : place);
}

}  // namespace tool_window
