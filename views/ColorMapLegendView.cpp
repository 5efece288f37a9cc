/*
 * Loads a colour map by name and paints its stops as a vertical gradient bar as high as the
 * widget.
 */
#include "views/ColorMapLegendView.h"

#include <QLinearGradient>
#include <QPainter>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& ColorMapLegendViewLog() { return log4cpp::Category::getInstance("ColorMapLegendDisplay"); }
constexpr int kBarWidth = 20;
}  // namespace

ColorMapLegendView::ColorMapLegendView(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_colourMap(16)
{
}

void ColorMapLegendView::SetColorMap(const QString& name)
{
    const QString path = ColourMapFilePath(name);
    // An empty path means the name was refused; the gradient is reset so that the previous map
    // does not stay on show.
    if (path.isEmpty()) {
        // Refused name (logged by ColourMapFilePath): back to the default bar.
        m_colourMap.SetGradient(0, 0, 0, 255, 255, 255);
        return;
    }
    ColorMapLegendViewLog().info("Using colourMap: %s", path.toLocal8Bit().constData());
    m_colourMap.Load(path);
}

void ColorMapLegendView::paintEvent(QPaintEvent*)
{
    const int h = height();
    // The gradient starts at the bottom because widget y grows downwards: position 0 lands at y =
    // h and position 1 at y = 0.
    QLinearGradient gradient(QPointF(0, h), QPointF(0, 0));
    for (const ColourMapStop& stop : m_colourMap.GetStops())
        gradient.setColorAt(stop.position, QColor(stop.red, stop.green, stop.blue));
    QPainter painter(this);
    painter.setBrush(gradient);
    painter.drawRect(0, 0, kBarWidth, h);
}

}  // namespace zelk_gui_facade
