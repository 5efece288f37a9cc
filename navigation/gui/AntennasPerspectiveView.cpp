/*
 * Draws two antennas and the sonar head in one projection, in metres scaled to whatever size the
 * widget has. SetView stores a description, rewrites the legends and asks for a repaint. The paint
 * then derives scale and origin from the description, and the drawing steps share these two fields
 * and the painter's translated coordinates. So the fit must run before any other drawing step, and
 * the later steps lie on top of the earlier ones. The dialog wraps one such widget, hands
 * descriptions on to it and takes its title from them.
 */
#include "navigation/gui/AntennasPerspectiveView.h"

#include "CustomControls/ToolWindow.h"
#include "services/static/Branding.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Pixels kept free on each side of the drawing; the discs, axis labels and legends reach into it.
constexpr int kBorder = 50;
constexpr double kMarkerRadius = 12.0;
// Spreads below this are no spread: the fit then shows a 1 m extent.
constexpr double kMinimumExtent = 1e-3;

// Maps NaN and infinity to 0, so that one bad coordinate puts an antenna on an axis instead of
// spoiling the scale for the whole drawing.
double Finite(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

AntennasPerspectiveView::AntennasPerspectiveView(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* grid = new QGridLayout(this);
    QFont f = font();
    f.setPointSize(10);
    leverArmLegendLabel = new QLabel(QStringLiteral("Lever arm: (0, 0)"), this);
    leverArmLegendLabel->setObjectName(QStringLiteral("leverArmLegendLabel"));
    baselineLegendLabel = new QLabel(QStringLiteral("Baseline: (0, 0)"), this);
    baselineLegendLabel->setObjectName(QStringLiteral("baselineLegendLabel"));
    for (QLabel* l : {leverArmLegendLabel, baselineLegendLabel}) {
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setTextFormat(Qt::PlainText);
    }
    // The legends stand in the top border, above the antenna discs at its inner edge.
    grid->setContentsMargins(grid->contentsMargins().left(), 2, grid->contentsMargins().right(), 0);
    grid->setVerticalSpacing(0);
    filler = new QLabel(this);
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    grid->addWidget(leverArmLegendLabel, 0, 1);
    grid->addWidget(baselineLegendLabel, 1, 1);
    grid->addWidget(filler, 2, 0, 1, 2);
}

// Scale and origin keep the values of the last paint until the repaint requested here has run.
void AntennasPerspectiveView::SetView(const PerspectiveViewDescription& description)
{
    view = description;
    _UpdateLegends();
    update();
}

// The baseline is the secondary position minus the primary one: with h at 1 and 3 the legend shows
// 2. The values are shown as given, without the replacement of non-finite numbers that the drawing
// uses.
void AntennasPerspectiveView::_UpdateLegends()
{
    leverArmLegendLabel->setText(tr("Lever arm: (%1 %2, %3, %4)")
                                     .arg(view.horizontalAxisName)
                                     .arg(view.primaryH)
                                     .arg(view.verticalAxisName)
                                     .arg(view.primaryV));
    baselineLegendLabel->setText(tr("Baseline: (%1 %2, %3, %4)")
                                     .arg(view.horizontalAxisName)
                                     .arg(view.secondaryH - view.primaryH)
                                     .arg(view.verticalAxisName)
                                     .arg(view.secondaryV - view.primaryV));
}

// Gives pixels relative to the translated origin, not to the widget's corner. Widget y grows
// downwards, hence the minus: at 0.01 m per pixel, (1, 2) becomes (100, -200). Needs the scale
// from _FitToWidget.
QPointF AntennasPerspectiveView::_ToWidget(double h, double v) const
{
    return QPointF(Finite(h) / scale, -Finite(v) / scale);
}

// Example for a 500 x 400 widget, so W = 400 and H = 300, with the primary at (0, 1) and the
// secondary at (-2, 3): needH is 2 and needV is 3, so scale = max(2/400, 3/300) = 0.01. The origin
// becomes (50 + 200, 350), and the secondary lands at (50, 50), the inner corner of the border.
void AntennasPerspectiveView::_FitToWidget(QPainter& painter)
{
    // At least 1, since both sizes are divisors below and a widget under 100 pixels would give
    // zero or less.
    const double H = std::max(1, height() - 2 * kBorder);
    const double W = std::max(1, width() - 2 * kBorder);
    const double ph = Finite(view.primaryH), sh = Finite(view.secondaryH);
    const double pv = Finite(view.primaryV), sv = Finite(view.secondaryV);
    const double hmin = std::min(ph, sh), hmax = std::max(ph, sh);
    const double vmin = std::min(pv, sv), vmax = std::max(pv, sv);
    // With both antennas on the positive side the extent counts from the reference point: 2 and 3
    // need 3 m, not 1 m.
    const double needH = std::max(hmax - hmin, hmax);
    const double needV = std::max(vmax - vmin, vmax);
    // Without this case two antennas at the origin would give scale 0 and a division by it. Here 1
    // m fills the shorter side: 1/300 for 400 x 300.
    if (needH < kMinimumExtent && needV < kMinimumExtent)
        scale = 1.0 / std::min(W, H);
    else
        scale = std::max(needH / W, needV / H);
    // Negative coordinates push the origin right or up by their length in pixels; otherwise it
    // sits at the lower left inner corner.
    origin = QPointF(hmin < 0 ? kBorder - hmin / scale : kBorder, vmin < 0 ? H + kBorder + vmin / scale : H + kBorder);
    painter.translate(origin);
    // Saved after the translation; the matching restore() ends paintEvent.
    painter.save();
}

void AntennasPerspectiveView::_DrawSonar(QPainter& painter)
{
    const QPixmap picture(view.picture);
    if (picture.isNull())
        return;
    const double w = view.pictureWidth / scale;
    const double h = view.pictureHeight / scale;
    // A picture far larger than the view says nothing.
    if (!(w > 0 && h > 0) || w > 1e5 || h > 1e5)
        return;
    // Centred on the reference point and true to scale: 0.25 m at 0.01 m per pixel is 25 pixels
    // wide, starting at -12.5.
    painter.drawPixmap(QRectF(-w / 2, -h / 2, int(w), int(h)), picture, QRectF(picture.rect()));
}

void AntennasPerspectiveView::_DrawAxes(QPainter& painter)
{
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Length of 1 m in pixels, so the arrows double as a scale bar; their heads stay 3 pixels
    // whatever the scale.
    const double L = 1.0 / scale;
    QPainterPath arrow(QPointF(0, 0));
    arrow.lineTo(L, 0);
    arrow.lineTo(L - 3, 3);
    arrow.lineTo(L - 3, -3);
    arrow.lineTo(L, 0);
    painter.drawPath(arrow);
    painter.drawText(QPointF(std::trunc(L + 3), 0), view.horizontalAxisName + QStringLiteral(" (m)"));
    // The same path turned a quarter to the left points up. The rotation is undone before the
    // labels, which would otherwise run vertically.
    painter.rotate(-90);
    painter.drawPath(arrow);
    painter.rotate(90);
    painter.drawText(QPointF(0, std::trunc(-L - 15)), view.verticalAxisName);
    painter.drawText(QPointF(0, std::trunc(-L - 3)), QStringLiteral("(m)"));
    painter.drawText(QPointF(-30, 15), QStringLiteral("Sonar Ref"));
}

// The white pen and brush set here also serve the baseline and the discs, which set none of their
// own.
void AntennasPerspectiveView::_DrawLeverArm(QPainter& painter)
{
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(0, 0), _ToWidget(view.primaryH, view.primaryV));
}

void AntennasPerspectiveView::_DrawBaseline(QPainter& painter)
{
    painter.drawLine(_ToWidget(view.primaryH, view.primaryV), _ToWidget(view.secondaryH, view.secondaryV));
}

void AntennasPerspectiveView::_DrawAntennaMarkers(QPainter& painter)
{
    for (const QPointF& p : {_ToWidget(view.primaryH, view.primaryV), _ToWidget(view.secondaryH, view.secondaryV)}) {
        // The path starts at the arc's own starting point, angle 0 on the right, so arcTo adds no
        // connecting line.
        QPainterPath disc(p + QPointF(kMarkerRadius, 0));
        disc.arcTo(QRectF(p.x() - kMarkerRadius, p.y() - kMarkerRadius, 2 * kMarkerRadius, 2 * kMarkerRadius), 0, 360);
        painter.drawPath(disc);
    }
}

void AntennasPerspectiveView::_DrawAntennaNumbers(QPainter& painter)
{
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter.setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QFont f = painter.font();
    f.setWeight(75);
    painter.setFont(f);
    // drawText takes the left end of the text's base line; the shift brings the digit to about the
    // middle of its disc.
    painter.drawText(_ToWidget(view.primaryH, view.primaryV) + QPointF(-3, 4), QStringLiteral("1"));
    painter.drawText(_ToWidget(view.secondaryH, view.secondaryV) + QPointF(-3, 4), QStringLiteral("2"));
}

void AntennasPerspectiveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _FitToWidget(painter);
    _DrawSonar(painter);
    _DrawAxes(painter);
    _DrawLeverArm(painter);
    _DrawBaseline(painter);
    _DrawAntennaMarkers(painter);
    _DrawAntennaNumbers(painter);
    painter.restore();
}

AntennasPerspectiveViewDialog::AntennasPerspectiveViewDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AntennasPerspectiveViewDialog"));
    resize(591, 395);
    // Room for the axes, the antennas and the legends apart from each other.
    setMinimumSize(360, 240);
    setSizeIncrement(0, 0);
    setWindowIcon(QIcon(QStringLiteral(":/app_icon_gray_32")));
    // The dark ground that the white axes, lines and discs need to be seen.
    setStyleSheet(QStringLiteral("background: rgb(84, 84, 84)"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    antennaView = new AntennasPerspectiveView(this);
    antennaView->setObjectName(QStringLiteral("antennaView"));
    antennaView->setStyleSheet(QStringLiteral("background: transparent;"));
    grid->addWidget(antennaView, 0, 0);
    auto* closeRow = new QVBoxLayout;
    closeRow->setContentsMargins(6, 0, 6, 6);
    tool_window::AddCloseButton(this, closeRow);
    grid->addLayout(closeRow, 1, 0);
    // The view keeps its room; the button's row comes on top.
    resize(591, 395 + closeRow->sizeHint().height());
    setWindowTitle(QStringLiteral("Antenna View"));
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
}

void AntennasPerspectiveViewDialog::SetView(const PerspectiveViewDescription& description)
{
    antennaView->SetView(description);
    setWindowTitle(description.title);
}

#include "moc_AntennasPerspectiveView.cpp"
