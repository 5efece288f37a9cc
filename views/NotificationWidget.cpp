/*
 * Keeps one rich-text label in step with the display's status. A status change, closing, reopening
 * and dismissing all end in _Refresh, which fetches a fresh StatusBarInfo and passes it to
 * _BuildMessage; that either hides the panel or rebuilds the whole text. Between refreshes the
 * widget itself remembers only whether it was closed, and it holds the display weakly, so it does
 * not keep it alive.
 */
#include "views/NotificationWidget.h"

#include "CustomControls/StyleSheets.h"
#include "facade/DisplayVeduru.h"
#include "services/FeatureConstants.h"

#include "ui_NotificationWidget.h"

#include <QCoreApplication>

namespace zelk_gui_facade {

namespace {

const QString& Red()
{
    static const QString colour = QStringLiteral("#FF6347");
    return colour;
}

const QString& Grey()
{
    static const QString colour = QStringLiteral("#AAAAAA");
    return colour;
}

// An item text escaped, with its own "<br/>" line breaks kept.
QString EscapedItem(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    // Runs after the escaping, so only the exact form "<br/>" comes back: "a<br/><b>" becomes
    // "a<br/>&lt;b&gt;".
    escaped.replace(QStringLiteral("&lt;br/&gt;"), QStringLiteral("<br/>"));
    return escaped;
}

}  // namespace

QString ColouredText(const QString& colour, const QString& html)
{
    // Both arguments go in with one arg() call, so a "%1" inside the html stays text and is not
    // taken for a placeholder.
    return feature_constants::kNotificationTemplate.arg(colour, html);
}

QString ColouredTitledList(const QString& title, const QStringList& items, const QString& colour)
{
    QString text = QCoreApplication::translate("NotificationWidget", "%1<br/>").arg(title.toHtmlEscaped());
    // Nothing is put between items: "a<br/>" and "b" give " - a<br/> - b", so an item brings its
    // own line break.
    for (const QString& item : items)
        text += QCoreApplication::translate("NotificationWidget", " - %1").arg(EscapedItem(item));
    return ColouredText(colour, text);
}

NotificationWidget::NotificationWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::NotificationWidget)
{
    m_ui->setupUi(this);
    m_ui->widget->setStyleSheet(StyleSheets::NotificationStyle());
    m_ui->label->setTextFormat(Qt::RichText);
    hide();
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &NotificationWidget::Close);
    connect(m_ui->dismissButton, &QPushButton::clicked, this, &NotificationWidget::DismissTimingErrors);
}

// Defined here, where ui_NotificationWidget.h makes the type held by the unique_ptr complete; its
// deletion would not compile in the header.
NotificationWidget::~NotificationWidget() = default;

void NotificationWidget::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    m_veduru = veduru;
    if (!veduru)
        return;
    connect(veduru.get(), &DisplayVeduru::ShowNotification, this, &NotificationWidget::Reopen);
    connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
            [this](DisplayHint flags) { _OnDisplayChanged(flags); });
}

void NotificationWidget::_OnDisplayChanged(DisplayHint flags)
{
    if (flags.Has(DisplayHint::StatusChanged))
        _Refresh();
}

void NotificationWidget::Close()
{
    m_closed = true;
    _Refresh();
}

void NotificationWidget::Reopen()
{
    m_closed = false;
    _Refresh();
}

void NotificationWidget::DismissTimingErrors()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    veduru->SetNotificationFlag(false);
    // Hidden before the refresh, because _BuildMessage shows the button again if a clock problem
    // is still reported.
    m_ui->dismissButton->hide();
    _Refresh();
}

void NotificationWidget::_Refresh()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const StatusBarInfo status = veduru->GetStatusBarInfo();
    _BuildMessage(status);
}

void NotificationWidget::_BuildMessage(const StatusBarInfo& status)
{
    const WedgeImageInfo& clock = status.imageInfo;
    // A pending notification outranks m_closed: after Close() the panel stays up while one is
    // pending, and hides at the first refresh without one.
    if (!clock.notificationPending && m_closed) {
        hide();
        return;
    }
    const QString& bottomSearch = status.sonarStatus.groups[SonarStatusInfo::BottomSearch].description;
    const INSStatusInfo& ins = status.insStatus;
    // Pointers into status, valid only during this call.
    const INSStatusPart* groups[3] = {&ins.dataStatus, &ins.controlStatus, &ins.configStatus};
    const QString& ntrip = status.applanixStatus.parts[ApplanixStatusInfo::NtripClient].text2;
    const QString& corrections = status.applanixStatus.parts[ApplanixStatusInfo::RtkCorrections].text2;
    const QString& failure = status.s7kInfo.failureText;

    // Tests the same texts that are appended below. A new source has to be added in both places,
    // or it would not open the panel when it is the only one. An INS group counts by its header
    // alone; its lines are ignored while the header is empty.
    const bool nothing = bottomSearch.isEmpty() && ins.message.isEmpty() && groups[0]->header.isEmpty() &&
                         groups[1]->header.isEmpty() && groups[2]->header.isEmpty() && failure.isEmpty() &&
                         ntrip.isEmpty() && corrections.isEmpty();
    if (nothing && !clock.staleTime && !clock.timeMismatch) {
        hide();
        return;
    }

    QString text;
    auto append = [&text](const QString& part) {
        if (!text.isEmpty())
            text += QStringLiteral("<br/><br/>");
        text += part;
    };
    // The order of these blocks is the order on screen, with the server failure first and the
    // clock problems last.
    if (!failure.isEmpty())
        append(ColouredText(Red(), failure.toHtmlEscaped()));
    if (!bottomSearch.isEmpty())
        append(ColouredText(Grey(), bottomSearch.toHtmlEscaped()));
    if (!ins.message.isEmpty())
        append(ColouredText(Grey(), ins.message.toHtmlEscaped()));
    for (const INSStatusPart* g : groups)
        if (!g->header.isEmpty())
            append(ColouredTitledList(g->header, g->lines, Grey()));
    if (!ntrip.isEmpty())
        append(ColouredText(Grey(), ntrip.toHtmlEscaped()));
    if (!corrections.isEmpty())
        append(ColouredText(Grey(), corrections.toHtmlEscaped()));
    if (clock.staleTime) {
        m_ui->dismissButton->show();
        append(ColouredText(Red(), QStringLiteral("Sonar time is incorrect")));
    }
    if (clock.timeMismatch) {
        m_ui->dismissButton->show();
        append(ColouredText(Red(), QStringLiteral("Sonar time discrepancy for primary and secondary head")));
    }
    m_ui->label->setText(text);
    show();
}

}  // namespace zelk_gui_facade

#include "moc_NotificationWidget.cpp"
