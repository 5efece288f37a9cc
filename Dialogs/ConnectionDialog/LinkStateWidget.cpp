#include "Dialogs/ConnectionDialog/LinkStateWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QTransform>

namespace {
const char kOkStyle[] = "QWidget { background-color: rgba(0, 255, 127, 100%) }";
const char kErrorStyle[] = "QWidget { background-color: rgba(255, 127, 127, 100%) }";
const char kIdleStyle[] = "QWidget { background-color: gray }";
const char kTransparentStyle[] = "QWidget { background-color: transparent }";
}  // namespace

LinkStateWidget::LinkStateWidget(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("LinkStateWidget"));
    resize(41, 41);
    setMaximumSize(41, 41);
    setWindowTitle(QStringLiteral("Form"));
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(1);
    m_gridLayout->setContentsMargins(1, 1, 1, 1);
    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    m_widget->setMaximumSize(16777215, 16777215);
    m_widget->setStyleSheet(QStringLiteral(".QWidget { background-color:gray }"));
    m_gridLayout2 = new QGridLayout(m_widget);
    m_gridLayout2->setObjectName(QStringLiteral("gridLayout_2"));
    m_gridLayout2->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(m_widget);
    m_label->setObjectName(QStringLiteral("label"));
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    m_label->setSizePolicy(policy);
    m_label->setMinimumSize(0, 0);
    m_label->setMaximumSize(41, 41);
    m_label->setStyleSheet(QStringLiteral("color:white"));
    m_label->setScaledContents(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_gridLayout2->addWidget(m_label, 0, 0);
    m_gridLayout->addWidget(m_widget, 0, 0);

    SetIdle();
    m_label->hide();
}

LinkStateWidget::~LinkStateWidget() { delete m_timer; }

void LinkStateWidget::SetOk() { _SetSettled(QString::fromLatin1(kOkStyle)); }
void LinkStateWidget::SetError() { _SetSettled(QString::fromLatin1(kErrorStyle)); }
void LinkStateWidget::SetIdle() { _SetSettled(QString::fromLatin1(kIdleStyle)); }
void LinkStateWidget::SetBusy() { _StartAnimation(QStringLiteral(":busy0"), QStringLiteral(":busy45")); }
void LinkStateWidget::SetBusyFail() { _StartAnimation(QStringLiteral(":busy_fail_0"), QStringLiteral(":busy_fail_45")); }

void LinkStateWidget::StopAndHide()
{
    _StopAnimation();
    hide();
}

void LinkStateWidget::_SetSettled(const QString& style)
{
    m_label->hide();
    _StopAnimation();
    _SetSquareStyle(style);
}

void LinkStateWidget::_SetSquareStyle(const QString& style)
{
    if (m_widget->styleSheet() == style) return;
    m_widget->setStyleSheet(style);
    // Qt can go on painting the square by the rules of its old sheet (seen on a loaded machine:
    // a grey square under a green sheet, for good): polished again, it paints by the new one.
    m_widget->style()->unpolish(m_widget);
    m_widget->style()->polish(m_widget);
    m_widget->update();
}

void LinkStateWidget::_StartAnimation(const QString& first, const QString& second)
{
    _StopAnimation();
    _SetSquareStyle(QString::fromLatin1(kTransparentStyle));
    m_label->show();
    m_angle = 0;
    m_first = first;
    m_second = second;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { _AnimationStep(); });
    m_timer->start(kStepMs);
}

void LinkStateWidget::_StopAnimation()
{
    if (!m_timer) return;
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
}

void LinkStateWidget::_AnimationStep()
{
    const bool square = m_angle % 90 == 0;
    QPixmap picture(square ? m_first : m_second);
    QTransform turn;
    turn.rotate(square ? m_angle : m_angle + 45, Qt::ZAxis);
    m_label->setPixmap(picture.transformed(turn, Qt::FastTransformation));
    m_angle = (m_angle - 45) % 360;
}
