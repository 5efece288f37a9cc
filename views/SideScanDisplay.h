#pragma once
// The newest sidescan picture of the sonar in focus, stretched over the whole view, with a time
// scale on its left (seconds, from minus the displayed span to 0) and an across-track distance
// scale below it (from minus to plus half the swath, labelled without sign). GUI thread only.

#include "CustomControls/UnitSystemView.h"
#include "facade/api/VeduruHints.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qwt_scale_draw.h>

#include <memory>

class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsView;
class QImage;
class QwtScaleWidget;

namespace zelk_gui_facade {

class DisplayVeduru;

// Grey scale labels "<value> <unit>", the magnitude when absolute.
class SSScaleDraw : public QwtScaleDraw {
public:
    SSScaleDraw(QString unit, bool absolute);

    void SetUnit(const QString& unit)
    {
        m_unit = unit;
        invalidateCache();
    }
    QwtText label(double value) const override;

protected:
    void drawTick(QPainter* painter, double value, double len) const override;
    void drawBackbone(QPainter* painter) const override;

private:
    QString m_unit;
    bool m_absolute;
};

class SideScanDisplay : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    explicit SideScanDisplay(QWidget* parent = nullptr);
    ~SideScanDisplay() override;

    void SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru);

    QwtScaleWidget* GetDistanceScale() const;
    QwtScaleWidget* GetTimeScale() const;
    QGraphicsView* GetBaseView() const;
    int GetHalfWidth() const { return m_halfWidth; }

    // Shows one picture; the swath's half width in metres is (two-way time x sound speed) / 2.
    void ShowSideScan(const QImage& image, double twoWayTime, double soundSpeed);
    // Sets the unit system and redoes the distance scale.
    void ApplyUnitSystem(bool metric);
    // The time scale runs from -span to 0.
    void SetTimeSpan(double seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

    void _SetupUi();
    void _OnSideScanReady();
    void _UpdateDistanceScale();
    void _OnOptionsChanged();
    void _OnDisplayChanged(DisplayHint flags);

private:
    QPointer<QGraphicsView> m_baseView;
    QGraphicsPixmapItem* m_pixmapItem = nullptr;
    QGraphicsScene* m_scene = nullptr;
    QPointer<QwtScaleWidget> m_distanceScale;
    QPointer<QwtScaleWidget> m_timeScale;
    SSScaleDraw* m_distanceScaleDraw = nullptr;
    int m_halfWidth = 10;
    std::weak_ptr<DisplayVeduru> m_veduru;
};

}  // namespace zelk_gui_facade
