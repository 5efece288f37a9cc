// The wedge view with the tests' reach into its records and its start gate line. Kept apart from
// the kestro fixture: the gate lines' line sets and the machines' grids share a name.
#pragma once

#include "views/WedgeWidget.h"

#include <QPolygonF>

class LiveWedge : public zelk_gui_facade::WedgeWidget {
public:
    LiveWedge() : WedgeWidget(nullptr, true) {}
    using WedgeWidget::_OnWedgeChanged;
    bool HasImage() const { return m_currentImage != nullptr; }
    // The start gate line in scene coordinates (its first polyline), and its running drag.
    QPolygonF StartGateLine() const;
    bool StartGateDragging() const;
    double StartGateDragDepth() const;
    // Points of the bottom line, and whether it is shown.
    size_t BottomPoints() const;
    // A metric point in the coordinates of the wedge widget; relative: as the gate lines convert.
    QPoint WidgetPixel(double x, double y, bool relative = false) const;
    // A metric point at that range and angle in the coordinates of the graphics view's viewport.
    QPoint ViewportPixel(double range, double degrees) const;
    // The channel indicator's beam and beam count, and whether it is shown.
    int ChannelBeam() const;
    int ChannelBeamCount() const;
    bool ChannelShown() const;
};
