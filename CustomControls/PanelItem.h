#pragma once
// The expandable box of a settings panel: a full-width header button with the panel's title and,
// below it, a framed body holding the panel widget. Clicking the header shows or hides the body.
// The item knows its panel's key and the expanded state its list asks for, and announces when it
// opens, so that a page can keep one item open at a time. GUI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>

namespace zelk_gui_facade {

class PanelItem : public QWidget {
    Q_OBJECT
public:
    PanelItem(const QString& title, const QString& key, QWidget* parent = nullptr,
              Qt::WindowFlags flags = Qt::WindowFlags());

    // The body's layout takes the widget; without the layout the widget is destroyed.
    void SetWidget(QWidget* widget);
    void SetExpanded(bool expanded);
    bool IsExpanded() const;
    void SetDefaultExpanded(bool expanded) { defaultExpanded = expanded; }
    void RestoreDefaultExpanded();
    QString GetKey() const { return key; }
    QString GetTitle() const { return title; }

signals:
    // Emitted when the header becomes checked, before the body is shown.
    void Expanded(const zelk_gui_facade::PanelItem* sender);

private slots:
    void _ExpanderToggled(bool checked);

private:
    QPointer<QPushButton> expanderButton;
    QPointer<QGridLayout> contentLayout;
    QPointer<QFrame> panelFrame;
    QString title;
    QString key;
    bool defaultExpanded = false;
};

}  // namespace zelk_gui_facade
