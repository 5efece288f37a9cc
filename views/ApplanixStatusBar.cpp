#include "views/ApplanixStatusBar.h"

#include "app/colourmaps/ColorName.h"
#include "facade/DisplayVeduru.h"
#include "views/StatusSetters.h"

#include "ui_ApplanixStatusBar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

namespace zelk_gui_facade {

QString InsFrameStyle(uint16_t colour)
{
    return QStringLiteral("QFrame{background-color:%1}")
        .arg(StyleSheets::ColorName(static_cast<Qt::GlobalColor>(colour)));
}

ApplanixStatusBar::ApplanixStatusBar(QWidget* parent) : QWidget(parent), m_ui(new Ui::ApplanixStatusBar)
{
    m_ui->setupUi(this);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->insModeStatus), static_cast<QWidget*>(m_ui->insHealthStatus),
                       static_cast<QWidget*>(m_ui->insFaultDetectionStatus),
                       static_cast<QWidget*>(m_ui->insLoggingStatus), static_cast<QWidget*>(m_ui->attitudeStatus),
                       static_cast<QWidget*>(m_ui->headingStatus), static_cast<QWidget*>(m_ui->positionStatus),
                       static_cast<QWidget*>(m_ui->ntripClientStatus), static_cast<QWidget*>(m_ui->rtkServerStatus),
                       static_cast<QWidget*>(m_ui->rtkServer)})
        w->hide();
    m_ui->insMode->installEventFilter(this);
    m_ui->accuracy->installEventFilter(this);
    m_ui->ntripClient->installEventFilter(this);
    m_ui->primaryGNSSStatus->setStyleSheet(QStringLiteral("QLabel{color:#000000}"));
    m_ui->secondaryGNSSStatus->setStyleSheet(QStringLiteral("QLabel{color:#000000}"));
}

ApplanixStatusBar::~ApplanixStatusBar() = default;

void ApplanixStatusBar::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    m_veduru = veduru;
    if (veduru)
        connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
                [this](DisplayHint flags) { _OnDisplayChanged(flags); });
}

void ApplanixStatusBar::_OnDisplayChanged(DisplayHint flags)
{
    if (flags.Has(DisplayHint::StatusChanged))
        _Refresh();
}

void ApplanixStatusBar::_Refresh()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const StatusBarInfo status = veduru->GetStatusBarInfo();
    _Apply(status.applanixStatus);
}

void ApplanixStatusBar::_Apply(const ApplanixStatusInfo& info)
{
    using P = ApplanixStatusInfo;
    const auto& parts = info.parts;

    // These squares follow their text: a new colour under an unchanged text is not shown.
    auto textedSquare = [](const ApplanixStatusPart& part, QLabel* status, QWidget* group, QWidget* frame) {
        if (part.text == status->text())
            return;
        SetTextIfChanged(status, part.text);
        SetToolTipIfChanged(group, part.text);
        SetStyleIfChanged(frame, InsFrameStyle(part.colour));
    };
    textedSquare(parts[P::GnssPage], m_ui->insModeStatus, m_ui->insMode, m_ui->insModeFrame);
    textedSquare(parts[P::Navigation], m_ui->insHealthStatus, m_ui->insHealth, m_ui->insHealthFrame);
    textedSquare(parts[P::Faults], m_ui->insFaultDetectionStatus, m_ui->insFaultDetection,
                 m_ui->insFaultDetectionFrame);
    if (parts[P::Logging].text != m_ui->insLogging->toolTip()) {
        SetToolTipIfChanged(m_ui->insLogging, parts[P::Logging].text);
        SetStyleIfChanged(m_ui->insLoggingFrame, InsFrameStyle(parts[P::Logging].colour));
    }
    SetToolTipIfChanged(m_ui->accuracy, parts[P::AttitudePage].text);
    SetStyleIfChanged(m_ui->headingFrame, InsFrameStyle(parts[P::HeadingAlignment].colour));
    SetStyleIfChanged(m_ui->attitudeFrame, InsFrameStyle(parts[P::GamsA].colour));
    SetStyleIfChanged(m_ui->positionFrame, InsFrameStyle(parts[P::GamsB].colour));
    SetTextIfChanged(m_ui->primaryGNSSStatus, parts[P::PrimarySatellites].text2);
    SetStyleIfChanged(m_ui->primaryGNSSFrame, InsFrameStyle(parts[P::PrimarySatellites].colour));
    SetTextIfChanged(m_ui->secondaryGNSSStatus, parts[P::SecondarySatellites].text2);
    SetStyleIfChanged(m_ui->secondaryGNSSFrame, InsFrameStyle(parts[P::SecondarySatellites].colour));
    SetToolTipIfChanged(m_ui->ntripClient, parts[P::NtripClient].text);
    SetStyleIfChanged(m_ui->ntripClientFrame, InsFrameStyle(parts[P::NtripClient].colour));
}

bool ApplanixStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* groups[3] = {m_ui->insMode, m_ui->accuracy, m_ui->ntripClient};
    QPoint* positions[3] = {&m_insModePos, &m_accuracyPos, &m_ntripClientPos};
    if (event->type() == QEvent::ToolTip) {
        const QPoint global = static_cast<QHelpEvent*>(event)->globalPos();
        for (int i = 0; i < 3; ++i)
            if (groups[i]->underMouse())
                *positions[i] = global;
    } else if (event->type() == QEvent::ToolTipChange && QToolTip::isVisible()) {
        QWidget* w = qobject_cast<QWidget*>(watched);
        int watchedIndex = -1;
        for (int i = 0; i < 3; ++i)
            if (groups[i] == w)
                watchedIndex = i;
        if (watchedIndex >= 0 && w->underMouse() && !positions[watchedIndex]->isNull()) {
            for (int i = 0; i < 3; ++i)
                if (groups[i]->underMouse()) {
                    QToolTip::showText(*positions[i], w->toolTip());
                    break;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zelk_gui_facade

#include "moc_ApplanixStatusBar.cpp"
