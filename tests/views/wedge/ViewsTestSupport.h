// Converters of known geometry and mouse events for the view tests.
#pragma once

#include "imaging/CoordinateConverter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

// A sector from angle `right` to `left` (degrees) over 0 .. range metres with the apex in the
// image, range gates from scanStart to scanStop; imageHeight pixels high.
inline std::shared_ptr<CoordinateConverter> SectorConverter(double range = 50.0, double left = 135.0,
                                                            double right = 45.0, double scanStart = 5.0,
                                                            double scanStop = 20.0, double imageHeight = 500.0)
{
    auto c = std::make_shared<CoordinateConverter>();
    c->SetScanParameters(scanStart, scanStop, scanStop, range, true, 0.0, left, right, 0.0, false, false);
    c->SetImageSize(imageHeight);
    return c;
}

inline void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos,
                      Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
