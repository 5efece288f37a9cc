#pragma once
// The window "Leakage Detection Heat Map" of one sonar: the leakage controls on the left, the
// last heat map the facade stored, with its text over the bottom of the picture, on the right.
// It follows every heat-map update (DetectionChanged bit 1), closes itself when the sonar's part
// closes (bit 2) and deletes itself when closed.

#include "facade/api/VeduruHints.h"

#include <QWidget>

#include <memory>

class QGraphicsPixmapItem;
class QGraphicsScene;
class QLabel;
class ScalingGraphicsView;

namespace zelk_gui_facade {
class DetectionVeduru;
class LeakageDetectionControl;
}  // namespace zelk_gui_facade

class HeatMapViewer : public QWidget {
    Q_OBJECT
public:
    // A window of its own, shown at once, owned by parent.
    explicit HeatMapViewer(QWidget* parent = nullptr);
    ~HeatMapViewer() override;

    void SetDetectionVeduru(const std::shared_ptr<zelk_gui_facade::DetectionVeduru>& detection);
    // The sonar of the facade part; 0 when it is gone.
    int GetSonarId() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _Refresh();
    void _OnDetectionChanged(zelk_gui_facade::DetectionHint hint);

    std::weak_ptr<zelk_gui_facade::DetectionVeduru> m_detection;
    QGraphicsScene* m_scene;
    ScalingGraphicsView* m_view;
    QGraphicsPixmapItem* m_picture;
    zelk_gui_facade::LeakageDetectionControl* m_controls;
    QLabel* m_caption;
};
