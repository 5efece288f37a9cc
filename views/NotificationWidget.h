#pragma once
// The warnings the display holds for the sonar in focus as coloured rich text: a 7k server
// failure, the bottom search, INS and position messages, NTRIP and correction messages and the
// two sonar clock problems. "X" closes the panel unless clock problems are pending; they are
// acknowledged with "Dismiss timing error(s)". Every text from the facade is HTML-escaped before
// it goes into the rich text. GUI thread only.

#include "facade/api/VeduruHints.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class NotificationWidget;
}

namespace zelk_gui_facade {

class DisplayVeduru;
struct StatusBarInfo;

// "<font color="colour">html</font>"; the html is taken as it is.
QString ColouredText(const QString& colour, const QString& html);
// The escaped title and "<br/>", then " - item" per item (a "<br/>" in an item stays a line
// break, any other markup is escaped), coloured.
QString ColouredTitledList(const QString& title, const QStringList& items, const QString& colour);

class NotificationWidget : public QWidget {
    Q_OBJECT
public:
    explicit NotificationWidget(QWidget* parent = nullptr);
    ~NotificationWidget() override;

    void SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru);
    bool IsClosed() const { return m_closed; }

public slots:
    void Close();
    void Reopen();
    void DismissTimingErrors();

protected:
    void _OnDisplayChanged(DisplayHint flags);
    void _Refresh();
    void _BuildMessage(const StatusBarInfo& status);

private:
    std::unique_ptr<Ui::NotificationWidget> m_ui;
    std::weak_ptr<DisplayVeduru> m_veduru;
    bool m_closed = false;
};

}  // namespace zelk_gui_facade
