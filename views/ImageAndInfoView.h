#pragma once
// The whole view of one sonar position: the wedge (one wedge view, or a wedge pair) on a black
// image area, the text overlay in the corner the sector leaves free, the legends and the logo in
// the upper right corner, the notification panel in the lower right corner, the sonar status
// strip above, and the sidescan display below a splitter. Built once for one display; display
// and option changes re-arrange it. GUI thread only.

#include "facade/api/VeduruHints.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QGraphicsScene;
class QGraphicsView;
class QGridLayout;
class QRegion;
class QSplitter;
class ScalingGraphicsView;

namespace zelk_gui_facade {

class BathBottomQualityLegend;
class ColorMapLegendView;
class DisplayVeduru;
class NotificationWidget;
class SideScanDisplay;
class StatusBarWidget;
class TextOverlay;
class WedgeVeduru;

class ImageAndInfoView : public QWidget {
    Q_OBJECT
public:
    enum Corner : int { LowerLeft = 0, UpperLeft = 1, UpperRight = 2, LowerRight = 3 };

    explicit ImageAndInfoView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ImageAndInfoView() override;

    QSize minimumSizeHint() const override { return QSize(0, 0); }

    // Builds the view for its display; called once.
    void SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru);

    QWidget* GetWedge() const;
    StatusBarWidget* GetStatusBar() const;
    SideScanDisplay* GetSideScanDisplay() const;
    TextOverlay* GetTextOverlay() const;
    NotificationWidget* GetNotificationWidget() const;
    ScalingGraphicsView* GetLogoView() const;
    ColorMapLegendView* GetColourLegend() const;
    BathBottomQualityLegend* GetQualityLegend() const;
    QSplitter* GetSplitter() const;
    // The alignment the image-area grid gives a child (0 when it is not in the grid).
    Qt::Alignment AlignmentOf(QWidget* widget) const;

protected:
    // Replaces the view's own text overlay (before _BuildLayout); the view takes it.
    void _SetTextOverlay(TextOverlay* overlay);
    void _BuildLayout(QWidget* wedge, bool statusBar, bool sideScan, bool qualityLegend, bool logo);
    void _PlaceOverlay(float startAngle, float endAngle, float rotation);
    void _PlaceInCorner(int corner, QWidget* widget);
    void _ScaleLogo(double factor);
    void _SetColourMap(const QString& name);

    void _OnDisplayChanged(DisplayHint flags);
    void _ApplyLayout();
    void _OnOptionsChanged(OptionsHint flags);
    void _ApplyLegends();
    // The wedge views draw no label under the text overlay.
    void _KeepLabelsClearOfOverlay();
    // The overlay's texts change with the water-column images of this relay's sonar.
    void _TextsFollowImagesOf(const std::shared_ptr<WedgeVeduru>& relay);
    // The part of the backdrop's viewport that opaque wedge viewports above it paint themselves.
    QRegion _OpaqueOverBackdrop() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<NotificationWidget> m_notificationWidget;
    QPointer<ScalingGraphicsView> m_logoView;
    QGraphicsScene* m_logoScene = nullptr;
    QPointer<QGridLayout> m_imageGrid;
    QPointer<ColorMapLegendView> m_colourLegend;
    QPointer<QSplitter> m_splitter;
    QPointer<StatusBarWidget> m_statusBar;
    QPointer<BathBottomQualityLegend> m_qualityLegend;
    QPointer<SideScanDisplay> m_sideScanDisplay;
    std::weak_ptr<DisplayVeduru> m_veduru;
    QPointer<TextOverlay> m_textOverlay;
    QPointer<QWidget> m_wedge;
    QPointer<QGraphicsView> m_backdrop;
};

}  // namespace zelk_gui_facade
