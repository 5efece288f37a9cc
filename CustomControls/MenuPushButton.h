#pragma once
// The ping-mode button: its drop-down menu offers a fixed ping rate (listed or typed), full
// range, adaptive and external trigger; a choice emits the mode and, for a fixed rate, the rate.
// The text shows the mode set from outside. GUI thread only.

#include "model/StateEnums.h"

#include <QAction>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLineEdit;
class QMenu;
class QPushButton;

// A menu entry carrying one integer, shown as the integer and an optional suffix ("50 Hz").
class IntegerAction : public QAction {
    Q_OBJECT
public:
    IntegerAction(int integer, QObject* parent, const QString& suffix);

signals:
    void triggered(int integer, bool checked);

private slots:
    void _OnTriggered(bool checked);

private:
    int value;
};

class MenuPushButton : public QWidget {
    Q_OBJECT
public:
    explicit MenuPushButton(QWidget* parent = nullptr);
    ~MenuPushButton() override;

    void SetFixedValues(const std::vector<int>& values);
    // The range of a typed rate.
    void SetCustomMinimum(double minimum);
    void SetCustomMaximum(double maximum);
    // Builds the menu from the fixed values and the typed range; call once, after the setters.
    void BuildMenu();
    // The text: "Fixed: 12.5 Hz", "Full Range", "Adaptive", "Ext. Trigger", empty for other
    // modes. A fixed rate the head holds (held > 0) other than the one asked reads
    // "Fixed: 1.2 Hz (1 Hz asked)". Emits nothing.
    void SetSelection(PingMode mode, double value, double held = -1.0);

signals:
    void Selected(PingMode mode, double fixedValue);

private slots:
    void _OnFullRangeClicked(bool checked);
    void _OnAdaptiveClicked(bool checked);
    void _OnExternalTriggerClicked(bool checked);
    void _OnFixedValueTriggered(int integer, bool checked);
    void _OnCustomValueFinished();

private:
    QLineEdit* customValueEdit = nullptr;
    QPushButton* button;
    QString fullRangeText = QStringLiteral("Full Range");
    QString adaptiveText = QStringLiteral("Adaptive");
    QString externalTriggerText = QStringLiteral("Ext. Trigger");
    QString fixedText = QStringLiteral("Fixed");
    std::unique_ptr<std::vector<int>> fixedValues;
    double customMinimum = 0.0;
    double customMaximum = 0.0;
    QMenu* mainMenu = nullptr;
};
