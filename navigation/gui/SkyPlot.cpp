/*
 * Paints the satellites of a SkyPlotViewModel on a polar grid and shows the count per system in
 * two labels. The model's layoutChanged updates the labels and asks for a paint. Each paint moves
 * the origin to the plot's centre, draws the grid, which also sets degreesPerPixel, and then
 * places the satellites by that scale. The grid therefore has to be drawn first.
 */
#include "navigation/gui/SkyPlot.h"

#include "navigation/gui/SkyPlotViewModel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 15;

// Returns early when the colour is already set: this runs in every paint, and a palette change
// asks the label to paint again.
void StyleCountLabel(QLabel* label, const QColor& colour)
{
    if (label->autoFillBackground() && label->palette().brush(QPalette::Window).color() == colour)
        return;
    QPalette p = label->palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

}  // namespace

SkyPlot::SkyPlot(QWidget* parent) : QWidget(parent)
{
    resize(400, 300);
    setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* grid = new QGridLayout(this);
    QFont f = font();
    f.setPointSize(10);
    gpsCountLabel = new QLabel(this);
    gpsCountLabel->setObjectName(QStringLiteral("gpsCountLabel"));
    glonassCountLabel = new QLabel(this);
    glonassCountLabel->setObjectName(QStringLiteral("glonassCountLabel"));
    for (QLabel* l : {gpsCountLabel, glonassCountLabel}) {
        l->setFont(f);
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("color: white;"));
    }
    // The empty label takes the stretching row, which keeps the two counts at the top.
    filler = new QLabel(this);
    grid->addWidget(gpsCountLabel, 0, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(glonassCountLabel, 1, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(filler, 2, 0);
    grid->setRowStretch(2, 1);
}

SkyPlot::~SkyPlot() = default;

// The plot shares ownership of the model; null empties the plot. The old model is disconnected
// first, as it may live on elsewhere and would still trigger updates.
void SkyPlot::SetModel(std::shared_ptr<SkyPlotViewModel> m)
{
    if (model)
        disconnect(model.get(), nullptr, this, nullptr);
    model = std::move(m);
    if (model) {
        // QWidget::update is overloaded, and QOverload<> picks the form without arguments.
        connect(model.get(), &QAbstractItemModel::layoutChanged, this, QOverload<>::of(&QWidget::update));
        // The counts also change here, so the labels are laid out for their text before the paint.
        connect(model.get(), &QAbstractItemModel::layoutChanged, this, &SkyPlot::_UpdateCountLabels);
    }
    update();
}

// The side is 95% of the shorter contents side, times scale. A 400 by 300 widget has contents of
// 370 by 270 inside its margins, so the full plot is int(256.5) = 256 pixels wide. A widget
// smaller than its margins gives 0, not a negative size.
QRect SkyPlot::_PlotRect(double scale, bool onOrigin) const
{
    const QRect contents = contentsRect();
    const int m = std::max(0, std::min(contents.width(), contents.height()));
    const int side = std::max(0, int((m - 0.05 * m) * scale));
    QRect r(0, 0, side, side);
    if (onOrigin)
        r.moveCenter(QPoint(0, 0));
    else
        r.moveCenter(contents.center());
    return r;
}

void SkyPlot::paintEvent(QPaintEvent*)
{
    const QRect plot = _PlotRect(1.0, false);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor("white"));
    QFont f = painter.font();
    // A pixel size must be above 0, hence the lower bound for a tiny plot. _DrawGrid reads it back
    // with pixelSize(), which works because the size is set in pixels here.
    f.setPixelSize(std::max(1, int(plot.height() * 0.04)));
    painter.setFont(f);
    painter.translate(plot.center());
    // The grid changes the pen and the rotation; restoring gives the satellites an upright
    // painter.
    painter.save();
    _DrawGrid(painter);
    painter.restore();
    _DrawSatellites(painter);
    // SetModel only asks for a paint, so a new model's counts first reach the labels here.
    _UpdateCountLabels();
}

// The rim is elevation 0 and the centre 90, so 180 degrees span the height: 256 pixels give
// 0.703125 degrees per pixel. A ring of scale t / 90 lies at elevation 90 - t.
void SkyPlot::_DrawGrid(QPainter& painter)
{
    const QRect r = _PlotRect(1.0, true);
    // A plot too small to hold a ring keeps a finite scale.
    degreesPerPixel = 180.0 / std::max(1, r.height());
    // Qt measures arc angles in sixteenths of a degree, so this is the full circle.
    painter.drawArc(r, 0, 360 * 16);

    QPen dashed(QBrush(Qt::white), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(dashed);
    QPainterPath rings;
    for (int t : {80, 60, 40, 20})
        rings.addEllipse(_PlotRect(t / 90.0, true));
    painter.drawPath(rings);

    const QLine spoke(0, 0, r.width() / 2, 0);
    // Twelve turns of 30 degrees bring the painter back to its start, which the upright letters
    // below depend on.
    for (int angle = 0; angle < 360; angle += 30) {
        painter.setPen(QPen(QBrush(Qt::white), 1, angle % 90 == 0 ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(spoke);
        painter.rotate(30);
    }

    painter.setPen(QColor("white"));
    const int p = painter.font().pixelSize();
    painter.drawText(QPoint(r.right(), int(p * 0.5)), QStringLiteral("E"));
    painter.drawText(QPoint(int(-p / 3.0), r.top()), QStringLiteral("N"));
    painter.drawText(QPoint(r.left() - p, int(p * 0.5)), QStringLiteral("W"));
    painter.drawText(QPoint(int(-p / 3.0), r.bottom() + p), QStringLiteral("S"));
    // The outermost ring, t = 80, is labelled 10 and the innermost, t = 20, is labelled 70.
    for (int t : {80, 60, 40, 20})
        painter.drawText(QPoint(0, _PlotRect(t / 90.0, true).top()), QString::number(double(90 - t), 'g'));
}

void SkyPlot::_DrawSatellites(QPainter& painter)
{
    if (!model)
        return;
    const double radius = _PlotRect(1.0, true).height() * 0.02;
    for (const SkyPlotViewModel::Row& s : model->GetSatellites()) {
        // NaN or infinity has no valid conversion to int, so such a satellite is not drawn, though
        // the labels still count it.
        if (!std::isfinite(s.elevation) || !std::isfinite(s.azimuth))
            continue;
        const double d = (90.0 - s.elevation) / degreesPerPixel;
        // Turns a compass bearing into screen axes, where y grows downwards. With a 256 pixel
        // plot, elevation 30 gives d = 85.33; azimuth 90 then lands at (85, 0), to the right, and
        // azimuth 0 at (0, -85), straight up.
        const double a = (180.0 - s.azimuth) * M_PI / 180.0;
        const int x = int(std::sin(a) * d);
        const int y = int(std::cos(a) * d);
        painter.translate(x, y);
        painter.setBrush(QBrush(s.colour, Qt::SolidPattern));
        painter.setPen(QPen(QBrush(s.colour), 1, Qt::SolidLine));
        painter.drawEllipse(QPointF(0, 0), radius, radius);
        painter.setBrush(QBrush(Qt::white));
        painter.setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine));
        painter.drawText(QPoint(0, 0), s.label);
        // Undoes the shift with the same integers, so the next satellite starts from the centre
        // again.
        painter.translate(-x, -y);
    }
}

// Without a model both counts are 0, on the same colours the view model starts with.
void SkyPlot::_UpdateCountLabels()
{
    const int gps = model ? model->GetGpsCount() : 0;
    const int glonass = model ? model->GetGlonassCount() : 0;
    gpsCountLabel->setText(QStringLiteral("%1: %2").arg(QStringLiteral("GPS")).arg(gps));
    glonassCountLabel->setText(QStringLiteral("%1: %2").arg(QStringLiteral("GLONASS")).arg(glonass));
    StyleCountLabel(gpsCountLabel, model ? model->GetGpsColour() : QColor(Qt::darkRed));
    StyleCountLabel(glonassCountLabel, model ? model->GetGlonassColour() : QColor(Qt::blue));
}
