/*
 * Paints a fixed column of colour swatches with labels below a two-line title. SetColors rebuilds
 * the pens and requests a repaint; paintEvent takes each swatch's fill from the pen of the same
 * index.
 */
#include "views/BathBottomQualityLegend.h"

#include "views/LabelExclusion.h"
#include "views/PolyLineItem.h"

#include <QFontMetrics>
#include <QPainter>

namespace zelk_gui_facade {

namespace {
constexpr int kPenWidth = 2;
// Must stay in the order of m_pens, which differs from the argument order of SetColors.
const char* const kLabels[] = {"Bad", "Flyer", "Low SNR", "Good", "Multidetect"};
}  // namespace

BathBottomQualityLegend::BathBottomQualityLegend(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      m_pens(CreateBottomQualityPens(0xFF00FF00, 0xFFFF8C00, 0xFFFFFF00, 0xFF800000, 0xFF55FFFF, kPenWidth))
{
}

void BathBottomQualityLegend::SetColors(uint32_t good, uint32_t lowSnr, uint32_t flyer, uint32_t bad,
                                        uint32_t multidetect)
{
    m_pens = CreateBottomQualityPens(good, lowSnr, flyer, bad, multidetect, kPenWidth);
    update();
}

void BathBottomQualityLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPen textPen(Qt::white);
    const QPen initialPen = painter.pen();
    QFont font = painter.font();
    font.setPointSize(7);
    painter.setFont(font);

    // Each text on a dark backing of its own: white on bright echoes would not read.
    const QFontMetrics metrics(font);
    const auto text = [&](const QPoint& baseline, const QString& t) {
        painter.fillRect(metrics.boundingRect(t).translated(baseline).adjusted(-1, -1, 1, 1), TextBackingColour());
        painter.setPen(textPen);
        painter.drawText(baseline, t);
    };
    // Baselines run 45, 65, 85, 105, 125, so at most five rows are drawn.
    int y = 45;
    for (int i = 0; i < m_pens.size() && y <= 125; ++i, y += 20) {
        // The text helper leaves a white pen behind, so the outline pen is set again for each
        // swatch.
        painter.setPen(initialPen);
        painter.setBrush(m_pens[i].brush());
        // For y = 45 the swatch covers 30 to 50, with the text baseline inside it.
        painter.drawRect(0, y - 15, 20, 20);
        text(QPoint(25, y), QString::fromLatin1(kLabels[i % 5]));
    }
    text(QPoint(0, 10), QStringLiteral("Bottom"));
    text(QPoint(0, 20), QStringLiteral("Quality"));
}

}  // namespace zelk_gui_facade
