/*
 * Turns each posted notice into a card widget and uses the column's layout as the sole record of
 * what is open: title, text and key are kept as dynamic properties on the card, and Cards() reads
 * the layout back whenever a list is needed. Post() drops a switched-off or already shown notice,
 * makes room, then inserts the card, whose OK button leads to _Close(). Adding and closing both
 * end in _Fit(), which settles visibility and announces the change. Two guarded pointers decide
 * which area WindowNoticeArea() hands out.
 */
#include "app/NoticeArea.h"

#include "CustomControls/PersistentNeverShowAgainDialog.h"
#include "CustomControls/StyleSheets.h"
#include "facade/api/UserNotice.h"
#include "services/static/Branding.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& NoticeAreaLog() { return log4cpp::Category::getInstance("NoticeArea"); }

const char kTitleProperty[] = "noticeTitleText";
const char kTextProperty[] = "noticeText";
const char kKeyProperty[] = "noticeKey";

QPointer<NoticeArea>& WindowArea()
{
    static QPointer<NoticeArea> area;
    return area;
}

QPointer<NoticeArea>& OwnArea()
{
    static QPointer<NoticeArea> area;
    return area;
}

QString NoticeAreaStyle()
{
    return StyleSheets::PushButtonStyle() +
           QStringLiteral("QScrollArea#NoticeArea, QWidget#NoticeColumn{background: #262626; border: none;}"
                          "QFrame#Notice{background: #333333; border: 1px solid #777777; border-radius: 2px;}"
                          "QFrame#Notice[error=\"true\"]{border: 1px solid #E06C6C;}"
                          "QFrame#Notice QLabel, QFrame#Notice QCheckBox{border: none; background: transparent; "
                          "color: white; font-family: \"Segoe UI\"; font-size: 9pt;}"
                          "QFrame#Notice QLabel#noticeTitle{font-weight: bold;}");
}

}  // namespace

NoticeArea::NoticeArea(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("NoticeArea"));
    setStyleSheet(NoticeAreaStyle());
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFixedWidth(kWidth);
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("NoticeColumn"));
    m_cards = new QVBoxLayout(m_column);
    m_cards->setContentsMargins(6, 6, 6, 6);
    m_cards->setSpacing(6);
    // The stretch takes up spare height so that the cards stay packed at the top. It must remain
    // the last item, since Post() inserts at count() - 1: with two cards count() is 3 and the new
    // card gets index 2.
    m_cards->addStretch(1);
    setWidget(m_column);
    hide();
}

QVector<QFrame*> NoticeArea::Cards() const
{
    QVector<QFrame*> cards;
    // The stretch item has no widget, so the cast yields null and it is left out.
    for (int i = 0; i < m_cards->count(); ++i)
        if (auto* card = qobject_cast<QFrame*>(m_cards->itemAt(i)->widget()))
            cards << card;
    return cards;
}

void NoticeArea::Post(const UserNotice& notice)
{
    // Without a key there is nothing to store the user's choice under, so such a notice gets no
    // box.
    const bool switchable = notice.neverShowAgain && !notice.key.isEmpty();
    if (switchable && !IsMessageEnabled(notice.key))
        return;
    const QString title = notice.title.isEmpty() ? Branding::GetApplicationName() : notice.title;
    // Compared by the title as displayed, so a notice without a title equals one that names the
    // application explicitly.
    for (QFrame* shown : Cards()) {
        if (shown->property(kTitleProperty).toString() == title && shown->property(kTextProperty).toString() == notice.text) {
            ensureWidgetVisible(shown);
            return;
        }
    }
    QVector<QFrame*> open = Cards();
    // Works on a snapshot that shrinks with each closed card, which ends the loop. With 30 cards
    // open one goes, and the new card makes 30 again.
    while (open.size() >= kMaxCards) {
        NoticeAreaLog().info("The oldest notice gives way: %s",
                             open.front()->property(kTextProperty).toString().toLocal8Bit().constData());
        _Close(open.takeFirst());
    }

    auto* card = new QFrame(m_column);
    card->setObjectName(QStringLiteral("Notice"));
    // Set before the card is first shown: the style sheet's [error="true"] selector is evaluated
    // when the widget is polished, and a later change would not restyle it by itself.
    card->setProperty("error", notice.error);
    card->setProperty(kTitleProperty, title);
    card->setProperty(kTextProperty, notice.text);
    card->setProperty(kKeyProperty, switchable ? notice.key : QString());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    auto* heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* text = new QLabel(notice.text, card);
    text->setObjectName(QStringLiteral("noticeText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    QCheckBox* never = nullptr;
    if (switchable) {
        never = new QCheckBox(tr("I never want to see this message again"), card);
        never->setObjectName(QStringLiteral("disableMessageCheckBox"));
        layout->addWidget(never);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(tr("OK"), card);
    ok->setObjectName(QStringLiteral("noticeOkButton"));
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The box takes effect only when OK is pressed; never is null for a notice that cannot be
    // switched off.
    connect(ok, &QPushButton::clicked, this, [this, card, never] {
        if (never && never->isChecked())
            DisableMessage(card->property(kKeyProperty).toString());
        _Close(card);
    });
    // Newest last, above the stretch.
    m_cards->insertWidget(m_cards->count() - 1, card);
    _Fit();
    // Scrolled to once the column has its new height.
    QTimer::singleShot(0, this, [this, card = QPointer<QFrame>(card)] {
        // Null if the card was closed and deleted before the timer fired.
        if (card)
            ensureWidgetVisible(card);
    });
}

void NoticeArea::_Close(QFrame* card)
{
    // Leaves the layout first, so that Cards() no longer counts it when _Fit() runs. Deletion is
    // deferred because the call may come from the clicked signal of a button inside this card.
    m_cards->removeWidget(card);
    card->hide();
    card->deleteLater();
    _Fit();
}

void NoticeArea::_Fit()
{
    const bool any = !Cards().isEmpty();
    if (!parentWidget()) {
        // The area of its own: a tool window that follows its cards' height.
        setWindowTitle(Branding::GetApplicationName());
        if (any) {
            m_column->adjustSize();
            // A column of 200 gives a height of 202; from 598 on the height stays at 600 and the
            // cards scroll.
            resize(kWidth, std::min(m_column->sizeHint().height() + 2, 600));
        }
    }
    setVisible(any);
    // Emitted after the visibility is settled, so a slot sees the final state.
    emit CardsChanged();
}

void SetWindowNoticeArea(NoticeArea* area) { WindowArea() = area; }

NoticeArea* WindowNoticeArea()
{
    // The window's area takes precedence. Cards already open in the fallback area stay there when
    // a window area is set later.
    if (WindowArea())
        return WindowArea();
    if (!OwnArea()) {
        auto* area = new NoticeArea(nullptr);
        area->setWindowFlags(Qt::Tool);
        // Keeps an open notice window from holding the application alive after its last main
        // window closes.
        area->setAttribute(Qt::WA_QuitOnClose, false);
        OwnArea() = area;
    }
    return OwnArea();
}

}  // namespace zelk_gui_facade
