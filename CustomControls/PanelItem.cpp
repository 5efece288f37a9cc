/*
 * The header button's check state is the single record of whether the item is open: clicks and
 * SetExpanded both change it, and its toggled signal leads to _ExpanderToggled, which shows or
 * hides the body. The child widgets and the layout are held in QPointers, which turn null when
 * their object is deleted, so the methods test them before use.
 */
#include "CustomControls/PanelItem.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk_gui_facade {

namespace {

const char kHeaderStyle[] =
    "QPushButton{background-color: #595959;border-color: #333333;color: #D2D2D2;height: 20px;}"
    "#expanderButton {font-weight: bold;border-width: 0px;border-style: solid;text-align: left;padding-left: 2px;}"
    "#expanderButton:checked {color: #FFFFFF;}";
const char kBodyStyle[] =
    "#panelFrame{border-top: 0px solid rgb(89, 89, 89);border-left: 1px solid #595959;border-right: 1px solid rgb(89, "
    "89, 89);border-bottom: 1px solid rgb(89, 89, 89);QLabel{font:Arial ; font-size: 10px;} QComboBox "
    "{font:Arial;font-size: 10px;}}";

}  // namespace

PanelItem::PanelItem(const QString& title, const QString& key, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), title(title), key(key)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 0, 1, 1);

    auto* header = new QPushButton(title, this);
    expanderButton = header;
    // The style sheet selects by object name, so this has to match its #expanderButton rules; the
    // same holds for panelFrame below.
    header->setObjectName(QStringLiteral("expanderButton"));
    header->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    header->setCheckable(true);
    header->setChecked(true);
    layout->addWidget(header);

    auto* frame = new QFrame(this);
    panelFrame = frame;
    frame->setObjectName(QStringLiteral("panelFrame"));
    frame->setStyleSheet(QString::fromLatin1(kBodyStyle));
    layout->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    contentLayout = grid;

    // Connected last: a new item is expanded and has said nothing.
    connect(header, &QPushButton::toggled, this, &PanelItem::_ExpanderToggled);
}

void PanelItem::SetWidget(QWidget* widget)
{
    if (!widget)
        return;
    // The caller has given the widget away; with no layout to take it, deleting it here prevents a
    // leak.
    if (!contentLayout) {
        delete widget;
        return;
    }
    contentLayout->addWidget(widget, 0, 0);
}

void PanelItem::SetExpanded(bool expanded)
{
    // Setting the state the button already has emits no toggled, so a second SetExpanded(true)
    // announces nothing.
    if (expanderButton)
        expanderButton->setChecked(expanded);
}

bool PanelItem::IsExpanded() const { return expanderButton && expanderButton->isChecked(); }

void PanelItem::RestoreDefaultExpanded() { SetExpanded(defaultExpanded); }

void PanelItem::_ExpanderToggled(bool checked)
{
    if (!panelFrame)
        return;
    if (checked) {
        // Directly connected receivers run first, so a page can fold the item that was open before
        // this body takes up room.
        emit Expanded(this);
        panelFrame->show();
    } else {
        panelFrame->hide();
    }
}

}  // namespace zelk_gui_facade

#include "moc_PanelItem.cpp"
