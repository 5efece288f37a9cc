#pragma once
// The key to the colours of the detected-bottom points: one swatch and label per detection
// quality class (Bad, Flyer, Low SNR, Good, Multidetect) under the title "Bottom" / "Quality".
// GUI thread only.

#include <QList>
#include <QPen>
#include <QWidget>

#include <cstdint>

namespace zelk_gui_facade {

class BathBottomQualityLegend : public QWidget {
public:
    explicit BathBottomQualityLegend(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The five colours (ARGB) in the order good, low SNR, flyer, bad, multidetect; repaints.
    void SetColors(uint32_t good, uint32_t lowSnr, uint32_t flyer, uint32_t bad, uint32_t multidetect);

    // The pens in class order: bad, flyer, low SNR, good, multidetect.
    const QList<QPen>& GetPens() const { return m_pens; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QPen> m_pens;
};

}  // namespace zelk_gui_facade
