#pragma once
// Where the two GNSS antennas sit relative to the sonar reference point, in one projection: the
// sonar head's picture at the origin, 1 m axis arrows, the lever arm to the primary antenna, the
// baseline to the secondary one, numbered markers and two legend lines.

#include <QDialog>
#include <QPointF>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;

// One projection: view coordinates in metres, h to the right and v upwards.
struct PerspectiveViewDescription {
    QString title;
    QString horizontalAxisName;
    QString verticalAxisName;
    QString picture;
    double primaryH = 0.0;
    double primaryV = 0.0;
    double secondaryH = 0.0;
    double secondaryV = 0.0;
    double pictureWidth = 0.0;
    double pictureHeight = 0.0;
};

class AntennasPerspectiveView : public QWidget {
    Q_OBJECT
public:
    explicit AntennasPerspectiveView(QWidget* parent = nullptr);

    void SetView(const PerspectiveViewDescription& description);
    const PerspectiveViewDescription& GetView() const { return view; }
    // Metres per pixel of the last paint (-1 before the first).
    double GetScale() const { return scale; }
    QPointF GetOrigin() const { return origin; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF _ToWidget(double h, double v) const;
    void _FitToWidget(QPainter& painter);
    void _DrawSonar(QPainter& painter);
    void _DrawAxes(QPainter& painter);
    void _DrawLeverArm(QPainter& painter);
    void _DrawBaseline(QPainter& painter);
    void _DrawAntennaMarkers(QPainter& painter);
    void _DrawAntennaNumbers(QPainter& painter);
    void _UpdateLegends();

    PerspectiveViewDescription view;
    double scale = -1.0;
    QPointF origin;
    QLabel* leverArmLegendLabel = nullptr;
    QLabel* baselineLegendLabel = nullptr;
    QLabel* filler = nullptr;
};

class AntennasPerspectiveViewDialog : public QDialog {
    Q_OBJECT
public:
    explicit AntennasPerspectiveViewDialog(QWidget* parent = nullptr);

    void SetView(const PerspectiveViewDescription& description);
    AntennasPerspectiveView* View() const { return antennaView; }

private:
    AntennasPerspectiveView* antennaView = nullptr;
};
