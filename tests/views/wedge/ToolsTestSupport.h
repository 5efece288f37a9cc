// A display facade that records the wedge tools' edits, and scene mouse events.
#pragma once

#include "facade/DisplayVeduru.h"
#include "facade/WedgeVeduru.h"
#include "model/Geometry.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include <memory>
#include <vector>

struct SectorCall {
    double start, stop, direction, open;
};

// The overrides store their arguments and do not call the base class. Restored sectors go to a
// list of their own, so a test can tell them from new edits.
class RecordingDisplay : public zelk_gui_facade::DisplayVeduru {
public:
    std::vector<SectorCall> sectors;
    std::vector<SectorCall> restored;
    std::vector<SubWedgeParams> subWedges;
    std::vector<int32_t> graphicalZoom;

    void SetSectorParameters(double start, double stop, double direction, double open) override
    {
        sectors.push_back({start, stop, direction, open});
    }
    void RestoreSectorParameters(double start, double stop, double direction, double open) override
    {
        restored.push_back({start, stop, direction, open});
    }
    void SetSubWedgeParams(SubWedgeParams params) override { subWedges.push_back(params); }
    void EnableGraphicalZoom(int32_t enable) override { graphicalZoom.push_back(enable); }
};

// A wedge relay whose edits reach a recording display.
struct RecordedRelay {
    // Both members have their initialisers run before this body, so the relay is given a display
    // that exists.
    RecordedRelay() { relay->SetDisplay(display); }
    std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
    std::shared_ptr<zelk_gui_facade::WedgeVeduru> relay = std::make_shared<zelk_gui_facade::WedgeVeduru>();
};

inline Vector2D Polar(double length, double degrees)
{
    Vector2D v;
    v.SetPolar(length, Angle(degrees));
    return v;
}

// A mouse event of the left button handed to the scene at a scene point.
inline void SceneMouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& p)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setScreenPos(p.toPoint());
    // The last and the button-down position equal the current one, so code that works from their
    // difference sees no movement.
    e.setLastScenePos(p);
    e.setButtonDownScenePos(Qt::LeftButton, p);
    // As in Qt's own events, a move has no causing button but the left one held, and a release
    // names the left button while none is held any more.
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    // Events start out accepted; clearing the flag leaves it to the receivers to accept this one.
    e.setAccepted(false);
    QApplication::sendEvent(&scene, &e);
}
