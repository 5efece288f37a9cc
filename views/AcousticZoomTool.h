#pragma once
// The acoustic zoom of a forward-looking wedge: while active it draws a 45-degree sector under
// the pointer, 30 % of the displayed range deep (snapped down to a configured range value), and
// a left click asks the facade to have the head ping into that sector. Switched off, it restores
// the sector that was in force when it was switched on. GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class CoordinateConverter;
class QGraphicsPathItem;
class QGraphicsScene;
class QMouseEvent;

namespace zelk_gui_facade {

class WedgeVeduru;

class AcousticZoomTool : public QObject {
    Q_OBJECT
public:
    struct Sector {
        double open = 0.0;       // degrees
        double direction = 0.0;  // degrees, 0 in the middle of the fan
        double startRange = 0.0;
        double stopRange = 0.0;
    };

    AcousticZoomTool(QGraphicsScene* scene, QObject* parent = nullptr);
    ~AcousticZoomTool() override;

    void SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter);
    void SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru);
    void SetActive(bool on);
    bool IsActive() const { return m_active; }
    // The pointer's scene position, in whole units.
    void OnMouseMove(int x, int y);
    void OnMousePress(QMouseEvent* event);

    // The sector the pointer chose last; HasSector is false while none could be drawn.
    Sector GetChosenSector() const { return m_chosen; }
    bool HasSector() const { return m_haveSector; }
    Sector GetSavedSector() const { return m_saved; }
    QGraphicsPathItem* GetSectorItem() const { return m_sectorItem; }

private:
    Sector m_chosen;
    bool m_active = false;
    bool m_haveSector = false;
    Sector m_saved;
    std::shared_ptr<CoordinateConverter> m_converter;
    QList<int> m_rangeValues;
    std::weak_ptr<WedgeVeduru> m_veduru;
    QPointer<QGraphicsScene> m_scene;
    QGraphicsPathItem* m_sectorItem = nullptr;
};

}  // namespace zelk_gui_facade
