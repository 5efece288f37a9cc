#pragma once
// The two heads of a head pair side by side: two wedge views on one black background, meeting in
// the middle, each bound to its own head's wedge relay.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QGraphicsScene;
class ScalingGraphicsView;

namespace zelk_gui_facade {

class DisplayVeduru;
class WedgeVeduru;
class WedgeWidget;

class DualWedge : public QWidget {
public:
    explicit DualWedge(QWidget* parent = nullptr);
    ~DualWedge() override;

    // The relay of a sonar id (empty when unknown).
    using RelayLookup = std::function<std::shared_ptr<WedgeVeduru>(const QString&)>;
    // Binds the left wedge to the first sonar of the list and the right wedge to the second;
    // a name the list does not have binds nothing.
    void SetVeduru(const std::vector<QString>& sonarIds, const RelayLookup& lookup);
    // The same with the sonar ids of the display facade's layout and the relays it binds.
    void SetVeduru(const std::shared_ptr<DisplayVeduru>& display);

    WedgeWidget* GetLeftWedge() const { return m_leftWedge; }
    WedgeWidget* GetRightWedge() const { return m_rightWedge; }
    ScalingGraphicsView* GetBackgroundView() const { return m_backgroundView; }

private:
    void _SetupUi();

    QGraphicsScene* m_backgroundScene = nullptr;
    QPointer<ScalingGraphicsView> m_backgroundView;
    QPointer<WedgeWidget> m_leftWedge;
    QPointer<WedgeWidget> m_rightWedge;
};

}  // namespace zelk_gui_facade
