#pragma once
// The vertical colour bar of the current colour map, drawn beside the sonar image: 20 pixels
// wide, the first stop at the bottom edge and the last at the top edge, no ticks or labels.
// GUI thread only.

#include "app/colourmaps/ColourMap.h"

#include <QString>
#include <QWidget>

namespace zelk_gui_facade {

class ColorMapLegendView : public QWidget {
public:
    explicit ColorMapLegendView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Loads the map of that name from the colour-map folder. A name that is no single file-name
    // component loads nothing and leaves the default black-to-white bar. Does not repaint: the
    // caller updates.
    void SetColorMap(const QString& name);

    const ColourMap& GetColourMap() const { return m_colourMap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColourMap m_colourMap;
};

}  // namespace zelk_gui_facade
