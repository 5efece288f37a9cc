/*
 * Turns each way of choosing a ping mode into one Selected signal: listed rates arrive through
 * IntegerAction's own triggered signal, a typed rate through Enter in the line edit, and the other
 * modes through plain menu actions. BuildMenu reads the fixed values and the custom limits once,
 * so the setters have to run before it. A choice does not change the button's text here; that
 * happens when SetSelection is called from outside.
 */
#include "CustomControls/MenuPushButton.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

IntegerAction::IntegerAction(int integer, QObject* parent, const QString& suffix) : QAction(parent), value(integer)
{
    // 50 with the suffix "Hz" gives "50 Hz"; an empty suffix gives "50" without a trailing blank.
    setText(suffix.isEmpty() ? QString::number(integer) : QStringLiteral("%1 %2").arg(integer).arg(suffix));
    // QAction's signal carries no integer, so it is relayed with the value added. The class's own
    // triggered hides the inherited one, which is why the base signal is named in full.
    connect(this, &QAction::triggered, this, &IntegerAction::_OnTriggered);
}

void IntegerAction::_OnTriggered(bool checked) { emit triggered(value, checked); }

MenuPushButton::MenuPushButton(QWidget* parent) : QWidget(parent), button(new QPushButton(this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button, 0, 0);
    // Focus given to this widget goes on to the inner button, so the keyboard reaches the menu.
    setFocusProxy(button);
}

MenuPushButton::~MenuPushButton() = default;

void MenuPushButton::SetFixedValues(const std::vector<int>& values)
{
    fixedValues = std::make_unique<std::vector<int>>(values);
}

void MenuPushButton::SetCustomMinimum(double minimum) { customMinimum = minimum; }

void MenuPushButton::SetCustomMaximum(double maximum) { customMaximum = maximum; }

void MenuPushButton::BuildMenu()
{
    mainMenu = new QMenu(this);
    QMenu* fixedMenu = mainMenu->addMenu(fixedText);
    if (fixedValues)
        for (int rate : *fixedValues) {
            auto* action = new IntegerAction(rate, this, QStringLiteral("Hz"));
            connect(action, &IntegerAction::triggered, this, &MenuPushButton::_OnFixedValueTriggered);
            fixedMenu->addAction(action);
        }
    QMenu* editMenu = fixedMenu->addMenu(QStringLiteral("Edit"));
    customValueEdit = new QLineEdit(editMenu);
    // The limits are copied here, so a later SetCustomMinimum or SetCustomMaximum leaves this
    // field as it is. One digit after the decimal point is accepted.
    customValueEdit->setValidator(new QDoubleValidator(customMinimum, customMaximum, 1, customValueEdit));
    customValueEdit->setToolTip(
        QStringLiteral("%1 - %2 Hz").arg(QLocale().toString(customMinimum), QLocale().toString(customMaximum)));
    auto* editAction = new QWidgetAction(editMenu);
    editAction->setDefaultWidget(customValueEdit);
    editMenu->addAction(editAction);
    // Enter with acceptable input only: editingFinished would also fire when the menu merely
    // closes over an earlier text, and send that rate again.
    connect(customValueEdit, &QLineEdit::returnPressed, this, &MenuPushButton::_OnCustomValueFinished);

    connect(mainMenu->addAction(fullRangeText), &QAction::triggered, this, &MenuPushButton::_OnFullRangeClicked);
    connect(mainMenu->addAction(adaptiveText), &QAction::triggered, this, &MenuPushButton::_OnAdaptiveClicked);
    connect(mainMenu->addAction(externalTriggerText), &QAction::triggered, this,
            &MenuPushButton::_OnExternalTriggerClicked);
    // setMenu takes no ownership; the menu is deleted with this widget, its parent.
    button->setMenu(mainMenu);
}

void MenuPushButton::SetSelection(PingMode mode, double value, double held)
{
    QString text;
    switch (int(mode)) {
    case PingModeFixed: {
        const QString asked = QLocale().toString(value, 'g', 6);
        // Both rates are compared as text of six significant digits, so 9.9999999 held against 10
        // asked reads "10" twice and shows no "asked" part.
        const QString kept = held > 0.0 ? QLocale().toString(held, 'g', 6) : asked;
        text = kept == asked ? QStringLiteral("%1: %2 Hz").arg(fixedText, asked)
                             : QStringLiteral("%1: %2 Hz (%3 Hz asked)").arg(fixedText, kept, asked);
        break;
    }
    case PingModeFullRange: text = fullRangeText; break;
    case PingModeAdaptive: text = adaptiveText; break;
    case PingModeExternal: text = externalTriggerText; break;
    default: break;
    }
    button->setText(text);
}

// These three modes have no rate of their own; -1.0 fills the place.
void MenuPushButton::_OnFullRangeClicked(bool) { emit Selected(PingModeFullRange, -1.0); }

void MenuPushButton::_OnAdaptiveClicked(bool) { emit Selected(PingModeAdaptive, -1.0); }

void MenuPushButton::_OnExternalTriggerClicked(bool) { emit Selected(PingModeExternal, -1.0); }

void MenuPushButton::_OnFixedValueTriggered(int integer, bool) { emit Selected(PingModeFixed, double(integer)); }

void MenuPushButton::_OnCustomValueFinished()
{
    bool ok = false;
    const double rate = QLocale().toDouble(customValueEdit->text(), &ok);
    if (!ok)
        return;
    // The menus close as after any other choice (the main menu closes its open submenus).
    mainMenu->hide();
    emit Selected(PingModeFixed, rate);
}

#include "moc_MenuPushButton.cpp"
