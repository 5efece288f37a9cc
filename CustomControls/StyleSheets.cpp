/*
 * Builds Qt style sheets as text from one dark palette. Each function for a widget type returns
 * complete rules with the colours already filled in, so the dialog, wizard, table and notification
 * sheets are made by joining such texts and adding a few rules of their own. The order of joining
 * matters: of two rules with equal specificity the later one wins. Nothing is kept between calls,
 * and only LoadMainStyleSheet reads a file.
 */
#include "CustomControls/StyleSheets.h"

#include "services/FilePath.h"

#include <QFile>
#include <log4cpp/Category.hh>

namespace StyleSheets {

namespace {

// The palette.
const char kTabDialogBackground[] = "#191919";
const char kTab[] = "#262626";
const char kDialogBackground[] = "#333333";
const char kTextBackground[] = "#404040";
const char kControlBackground[] = "#4D4D4D";
// Serves more than hovering: it is also the frame of a disabled combo box and the border of a
// notification. Push and tool buttons do not use it; their hover only thickens the border.
const char kHoveredButton[] = "#545454";
// A checked button: white bold text on it reads 5.7:1 (on gray it read 4:1).
const char kCheckedButton[] = "#666666";
// Disabled text: at least 3:1 on every dark background here (#4D4D4D included), and plainly
// dimmer than the white of enabled text.
const char kDisabledText[] = "#A0A0A0";
// Meant for tabs only: on the #262626 of kTab it reads about 3.4:1, but on kControlBackground it
// would read only about 1.9:1, so it cannot stand in for kDisabledText.
const char kDisabledTabText[] = "#777777";
const char kHoveredBorder[] = "#999999";
const char kNotificationText[] = "#AAAAAA";
// Also the text colour of a tab that is not selected.
const char kPressedText[] = "#CCCCCC";
// The view's notices lie over the image: dark enough that their texts read over bright echoes.
const char kNotificationBackground[] = "rgba(16,16,16, 220)";
// Hovering raises the opacity from 220 to 235 of 255, about 86 to 92 percent.
const char kHoveredNotificationBackground[] = "rgba(25,25,25, 235)";

// The rules shared by the dialog, tab dialog and wizard sheets; a change here reaches all three.
QString DialogComponents()
{
    return ButtonStyle() + LineEditStyle() + TextEditStyle() + PlainTextEditStyle() + ComboBoxStyle() +
           SpinBoxStyle() + GroupBoxStyle() + FrameLineStyle() + ScrollAreaStyle();
}

}  // namespace

QString LoadMainStyleSheet()
{
    // The name is appended without a separator, so the folder text has to end in one.
    QFile file(GetConfigFolder() + QStringLiteral("main.css"));
    // A file that cannot be opened is logged and not fatal: the empty text is a valid sheet
    // without rules.
    if (!file.open(QIODevice::ReadOnly)) {
        log4cpp::Category::getInstance("Stylist").error("Unable to load main style sheet");
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// One multi-argument arg call fills the markers by number and not by place, so %4 (checked) may
// stand before %2 (pressed). The order of the states counts: pressed follows enabled, so a held
// button shows #CCCCCC and not white. autoBandwidth and the buttons inside a
// BigButtonSpinBoxDecorator win over the plain rule by more specific selectors; at 96 DPI the
// former shrinks from 9pt, which is 12 pixels, to 9 pixels.
QString PushButtonStyle()
{
    return QStringLiteral("QPushButton{border: 1px solid gray; padding: 2px 6px 2px 6px; background-color: %1; "
                          "min-width: 50px; font-family: \"Segoe UI\"; font-size: 9pt;}"
                          "QPushButton:enabled{color: white;}"
                          "QPushButton#autoBandwidth{font-family: \"Segoe UI\"; font-size: 9px; min-width: 18px;}"
                          "BigButtonSpinBoxDecorator QPushButton{border: 1px solid gray; padding: 0px; "
                          "min-width: 0px;}"
                          "QPushButton:hover{border-width: 2px;}"
                          "QPushButton:checked{background-color: %4; font-weight: bold;}"
                          "QPushButton:pressed{color: %2;}"
                          "QPushButton:!enabled{color: %3;}")
        .arg(kControlBackground, kPressedText, kDisabledText, kCheckedButton);
}

// QToolButton does not derive from QPushButton, so the states are spelled out again; a change of
// look has to be made in both functions.
QString ToolButtonStyle()
{
    return QStringLiteral("QToolButton{border: 1px solid gray; background-color: %1;}"
                          "QToolButton:hover{border-width: 2px;}"
                          "QToolButton:checked{background-color: %4; font-weight: bold;}"
                          "QToolButton:pressed{color: %2;}"
                          "QToolButton:!enabled{color: %3;}")
        .arg(kControlBackground, kPressedText, kDisabledText, kCheckedButton);
}

QString ButtonStyle() { return PushButtonStyle() + ToolButtonStyle(); }

QString LineEditStyle()
{
    return QStringLiteral("QLineEdit{font-family: Segoe UI; color: white; background-color: %1; "
                          "border: 1px solid gray;}"
                          "QLineEdit:hover{border: 1px solid %2;}"
                          "QLineEdit:!enabled{color: %3;}")
        .arg(kControlBackground, kHoveredBorder, kDisabledText);
}

QString TextEditStyle()
{
    return QStringLiteral("QTextEdit{font-family: Segoe UI; background-color: %1; color: white; "
                          "border: 1px solid gray;}"
                          "QTextEdit:!enabled{color: %2;}")
        .arg(kTextBackground, kDisabledText);
}

// QPlainTextEdit does not derive from QTextEdit, so the QTextEdit rules would not reach it.
QString PlainTextEditStyle()
{
    return QStringLiteral("QPlainTextEdit{font-family: Segoe UI; background-color: %1; color: white; "
                          "border: 1px solid gray;}"
                          "QPlainTextEdit:!enabled{color: %2;}")
        .arg(kTextBackground, kDisabledText);
}

// The QListView rules style the popup list, the others the closed box. The arrow image comes from
// the Qt resources and is the one the spin boxes use for down.
QString ComboBoxStyle()
{
    return QStringLiteral("QComboBox QListView{font-family: Segoe UI; font-size: 9pt;}"
                          "QComboBox QListView::item{color: white; background-color: %1;}"
                          "QComboBox QListView::item:selected{color: white; background-color: gray;}"
                          "QComboBox{font-family: Segoe UI; font-size: 9pt; margin: 0px; padding-left: 5px; "
                          "color: white; background-color: %1; border: 1px solid gray;}"
                          "QComboBox:hover{border: 1px solid %2;}"
                          "QComboBox::drop-down{border-width: 1px;}"
                          "QComboBox::drop-down:hover, QComboBox::drop-down:on{background-color: %3; "
                          "border-width: 1px;}"
                          "QComboBox::down-arrow{image: url(:/spinbox_down_arrow);}"
                          // Disabled: flat on the dialog, its frame dimmed, so it reads as not usable.
                          "QComboBox:!enabled{color: %4; background-color: %5; border: 1px solid %3;}")
        .arg(kControlBackground, kHoveredBorder, kHoveredButton, kDisabledText, kDialogBackground);
}

// The base class selector covers QSpinBox, QDoubleSpinBox and the date and time editors alike.
QString SpinBoxStyle()
{
    return QStringLiteral("QAbstractSpinBox{font-family: Segoe UI; font-size: 9pt; color: white; "
                          "background-color: %1; border: 1px solid gray;}"
                          "QAbstractSpinBox:hover{border: 1px solid %2;}"
                          "QAbstractSpinBox::down-button, QAbstractSpinBox::up-button{border-width: 1px; "
                          "border-style: none;}"
                          "QAbstractSpinBox::down-button:hover, QAbstractSpinBox::up-button:hover{"
                          "background-color: %3; border-width: 1px;}"
                          "QAbstractSpinBox::down-arrow{image: url(:/spinbox_down_arrow);}"
                          "QAbstractSpinBox::up-arrow{image: url(:/spinbox_up_arrow);}"
                          "QAbstractSpinBox:!enabled{color: %4;}")
        .arg(kControlBackground, kHoveredBorder, kHoveredButton, kDisabledText);
}

// The title is anchored to the frame's top left corner and raised by 6 pixels into the 6 pixel
// margin left above the frame. Change margin-top and bottom together, or the title is cut off or
// sinks into the content.
QString GroupBoxStyle()
{
    return QStringLiteral("QGroupBox{color: white; border: 1px solid gray; margin-top: 6px; padding-top: 6px; "
                          "background-color: %1;}"
                          "QGroupBox:!enabled{border: 1px solid gray; color: %2;}"
                          "QGroupBox::title{subcontrol-origin: border; subcontrol-position: left top; left: 9px; "
                          "bottom: 6px;}")
        .arg(kDialogBackground, kDisabledText);
}

// 4 and 5 are the values of QFrame::HLine and QFrame::VLine, so only separator lines are coloured.
// Qt tests the property when the style is applied; a frame whose shape changes later needs its
// style applied again.
QString FrameLineStyle()
{
    return QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"]{color: gray;}");
}

// Selects by object name, so only a scroll area whose content widget is called
// scrollAreaWidgetContents gets this background.
QString ScrollAreaStyle()
{
    return QStringLiteral("QWidget#scrollAreaWidgetContents{background-color: %1; color: white;}")
        .arg(kTextBackground);
}

// arg fills the last literal only, since a member call binds before +. The rule for disabled
// descendants also dims labels, check boxes and other widgets that have no rule of their own
// above.
QString DialogStyle()
{
    return DialogComponents() +
           QStringLiteral("QDialog{font-family: Segoe UI; color: white; background: %1;}"
                          "QDialog QWidget:!enabled{color: %2;}")
               .arg(kDialogBackground, kDisabledText);
}

// The dialog is darkest (#191919), an unselected tab lighter (#262626), and the selected tab
// shares %5 (#333333) with the pane, so it looks joined to its page. The selected rule follows the
// one for disabled tabs and wins where both apply.
QString TabDialogStyle()
{
    return DialogComponents() +
           QStringLiteral("QDialog{font-family: Segoe UI; color: white; background: %1;}"
                          "QDialog QWidget:!enabled{color: %6;}"
                          "QTabBar::tab{background: %2; color: %3;}"
                          "QTabBar::tab:!enabled{color: %4;}"
                          "QTabBar::tab:selected{background: %5; color: white;}"
                          "QTabWidget::pane{background: %5; color: white; border-top: 0px solid %2; "
                          "border-bottom: 0px solid %2; border-left: 0px solid %2; border-right: 0px solid %2;}")
               .arg(kTabDialogBackground, kTab, kPressedText, kDisabledTabText, kDialogBackground, kDisabledText);
}

// Hovering repeats the plain background, so the wizard does not change under the mouse. Unlike the
// dialog sheets this one has no rule for disabled descendants; only the shared rules dim disabled
// widgets.
QString WizardStyle()
{
    return DialogComponents() +
           QStringLiteral("QWizard{font-family: Segoe UI; color: white; background-color: %1;}"
                          "QWizard:hover{background-color: %1;}"
                          "QWizard > QWidget > QFrame{background-color: %1;}")
               .arg(kDialogBackground);
}

// Takes a selection of the shared rules; line edits, text edits and spin boxes get none from this
// sheet.
QString TableViewStyle()
{
    return QStringLiteral("QTableView{background-color: %1; color: white; border: 0px; margin: 0px 1px 0px 1px;}")
               .arg(kDialogBackground) +
           GroupBoxStyle() + FrameLineStyle() + ScrollAreaStyle() + ComboBoxStyle() + ButtonStyle();
}

// The QWidget rules match labels and buttons inside the notification too. They are as specific as
// the plain QPushButton rule and come later, so its background and border give way to the
// notification's. The close button stays red because its object name outranks the white of an
// enabled button.
QString NotificationStyle()
{
    // The font block reaches the notification widget and everything in it.
    return PushButtonStyle() +
           QStringLiteral("*{font-family: Segoe UI;}"
                          "QWidget{background-color: %1; border: 2px solid %2; border-radius: 2px;}"
                          "QWidget:hover{background-color: %3; border: 2px solid %4; border-radius: 0px;}"
                          "QLabel{font-weight: bold; font-size: 10pt; font-family: Segoe UI; color: %4;}"
                          "QPushButton#buttonClose{color: red; font-weight: bold;}"
                          "QPushButton#buttonClose:hover{color: white;}")
               .arg(kNotificationBackground, kHoveredButton, kHoveredNotificationBackground, kNotificationText);
}

// These sizes are in pixels where ComboBoxStyle uses points, so they do not follow the logical DPI
// as 9pt does.
QString ControlsViewStyle()
{
    return QStringLiteral("QLabel{font:Arial ; font-size: 10px;}QComboBox {font:Arial;font-size: 10px;}QButton {}");
}

}  // namespace StyleSheets
