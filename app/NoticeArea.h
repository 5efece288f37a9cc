#pragma once
// The window's one place for the facade's notices (UserNotice): every notice is a card of its
// title, its text (plain text) and "OK", and for a notice that may be switched off the box "I never
// want to see this message again". Cards stack top-down in one column beside the sonar view, so
// two notices never lie over each other nor over the view's overlay lines and range labels; the
// column is hidden while no notice is open and scrolls when the cards outgrow it. A notice whose
// title and text are already shown is not added again. GUI thread only.

#include <QScrollArea>
#include <QString>
#include <QVector>

class QFrame;
class QVBoxLayout;

namespace zelk_gui_facade {

struct UserNotice;

class NoticeArea : public QScrollArea {
    Q_OBJECT
public:
    explicit NoticeArea(QWidget* parent = nullptr);

    // Adds the notice's card (nothing for a notice switched off under its key, or already shown).
    void Post(const UserNotice& notice);
    // The open cards, oldest first.
    QVector<QFrame*> Cards() const;

    static constexpr int kWidth = 270;
    // The oldest card gives way beyond this many.
    static constexpr int kMaxCards = 30;

signals:
    void CardsChanged();

private:
    void _Close(QFrame* card);
    void _Fit();

    QWidget* m_column = nullptr;
    QVBoxLayout* m_cards = nullptr;
};

// The area the GUI's notice handler shows notices in: the main window's, while it is open (the
// pointer is dropped with the area).
void SetWindowNoticeArea(NoticeArea* area);
// The window's area; without a window a small tool window of its own, made when first needed.
NoticeArea* WindowNoticeArea();

}  // namespace zelk_gui_facade
