/*
 * Lays out one display's widgets once, then adjusts them as the display signals changes. SetVeduru
 * chooses the wedge, has _BuildLayout stack everything in a single grid cell, hands the display to
 * the panels and connects its signals. The signal handlers read the current settings afresh
 * through a weak pointer, so they do nothing once the display is gone. Two further paths depend on
 * geometry: moves and resizes recompute the area where the wedges draw no labels, and paints of
 * the black backdrop leave out what opaque wedge viewports will cover. Both rely on the widget
 * order and parents that _BuildLayout sets up.
 */
#include "views/ImageAndInfoView.h"

#include "facade/DisplayVeduru.h"
#include "facade/WedgeVeduru.h"
#include "services/static/Branding.h"
#include "views/BathBottomQualityLegend.h"
#include "views/ColorMapLegendView.h"
#include "views/DeviceFill.h"
#include "views/DualWedge.h"
#include "views/LabelExclusion.h"
#include "views/NotificationWidget.h"
#include "views/ScalingGraphicsView.h"
#include "views/SideScanDisplay.h"
#include "views/StatusBarWidget.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace zelk_gui_facade {

namespace {

constexpr double kLogoNaturalWidth = 1645.0;
// Lower limit of the logo's scale, reached at a view width of 658 pixels (0.4 * 1645); narrower
// views keep the logo at this size.
constexpr double kLogoMinimumScale = 0.4;

// The black behind the wedge views. The pixels under a wedge viewport that paints every pixel of
// itself (an opaque paint event) are left to that viewport, which is drawn over them next: a
// ping's repaint of the wedge then fills no black under the image first.
class BackdropScene : public QGraphicsScene {
public:
    // The callback is asked at every background paint rather than once, so the result follows
    // moves, hides and changed attributes of the wedge viewports.
    BackdropScene(std::function<QRegion()> covered, QObject* parent)
        : QGraphicsScene(parent), m_covered(std::move(covered))
    {
    }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        // The callback answers in the backdrop viewport's coordinates, while rect comes in scene
        // coordinates; the two are only comparable after the mapping below.
        const QRegion covered = m_covered ? m_covered() : QRegion();
        QPaintDevice* device = painter->device();
        if (covered.isEmpty() || !device) {
            QGraphicsScene::drawBackground(painter, rect);
            return;
        }
        const QRect whole(0, 0, device->width(), device->height());
        // toAlignedRect rounds outwards, so pixels the exposed area only partly touches are filled
        // too; the intersection then drops what lies outside the device.
        const QRegion open = QRegion(painter->transform().mapRect(rect).toAlignedRect() & whole) - covered;
        if (open.isEmpty())
            return;
        FillDeviceRegion(painter, open, backgroundBrush());
    }

private:
    // May be empty: the scene then counts nothing as covered and paints its whole background.
    std::function<QRegion()> m_covered;
};

}  // namespace

// Makes the parts that exist whatever the display's layout is; the optional ones wait for
// _BuildLayout. The notification panel and the text overlay are watched from here on, because
// their moves, resizes, shows and hides change where labels may be drawn.
ImageAndInfoView::ImageAndInfoView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    m_notificationWidget = new NotificationWidget(this);
    m_notificationWidget->installEventFilter(this);
    m_colourLegend = new ColorMapLegendView;
    m_colourLegend->setFixedSize(80, 100);
    m_splitter = new QSplitter(this);
    m_splitter->setOrientation(Qt::Vertical);
    m_textOverlay = new TextOverlay(this);
    m_textOverlay->installEventFilter(this);
}

ImageAndInfoView::~ImageAndInfoView()
{
    // Made without a parent: gone with the view even when no layout took it.
    delete m_colourLegend;
    // The pointer is null when no legend was made or a parent has already deleted it, and the
    // delete then does nothing. Otherwise deleting a child takes it off its parent, so it is not
    // deleted a second time.
    delete m_qualityLegend;
}

QWidget* ImageAndInfoView::GetWedge() const { return m_wedge; }
StatusBarWidget* ImageAndInfoView::GetStatusBar() const { return m_statusBar; }
SideScanDisplay* ImageAndInfoView::GetSideScanDisplay() const { return m_sideScanDisplay; }
TextOverlay* ImageAndInfoView::GetTextOverlay() const { return m_textOverlay; }
NotificationWidget* ImageAndInfoView::GetNotificationWidget() const { return m_notificationWidget; }
ScalingGraphicsView* ImageAndInfoView::GetLogoView() const { return m_logoView; }
ColorMapLegendView* ImageAndInfoView::GetColourLegend() const { return m_colourLegend; }
BathBottomQualityLegend* ImageAndInfoView::GetQualityLegend() const { return m_qualityLegend; }
QSplitter* ImageAndInfoView::GetSplitter() const { return m_splitter; }

// A null display leaves the view unbuilt. One sonar gives a single wedge and two give a pair; with
// any other number the view is built without a wedge, and the code that uses m_wedge has to accept
// null.
void ImageAndInfoView::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    if (!veduru)
        return;
    const DisplayLayout layout = veduru->GetDisplayLayout();
    QWidget* wedge = nullptr;
    if (layout.sonarIds.size() == 1) {
        auto* single = new WedgeWidget();
        const std::shared_ptr<WedgeVeduru> relay = veduru->GetWedgeVeduruForSonar(layout.sonarIds.front());
        // Connected before the wedge gets the relay: Qt runs slots in the order of connection, so
        // the overlay hears of an image before any slot the wedge connects to the same signal in
        // the next call.
        _TextsFollowImagesOf(relay);
        single->SetWedgeVeduru(relay);
        wedge = single;
    } else if (layout.sonarIds.size() == 2) {
        auto* pair = new DualWedge();
        // The lookup handed to the pair holds the display weakly, so the pair does not keep it
        // alive; once the display is gone, the lookup yields null.
        const std::weak_ptr<DisplayVeduru> weak = veduru;
        pair->SetVeduru(layout.sonarIds,
                        [weak, this](const QString& id) {
                            const std::shared_ptr<DisplayVeduru> d = weak.lock();
                            std::shared_ptr<WedgeVeduru> relay = d ? d->GetWedgeVeduruForSonar(id) : nullptr;
                            _TextsFollowImagesOf(relay);
                            return relay;
                        });
        wedge = pair;
    }
    // Bathymetric flags: 1 the status strip, 2 the sidescan display, 3 the bottom-quality legend.
    _BuildLayout(wedge, layout.bathyFlag1, layout.bathyFlag2, layout.bathyFlag3, layout.showLogo);
    m_veduru = veduru;

    if (m_sideScanDisplay)
        m_sideScanDisplay->SetVeduru(veduru);
    m_textOverlay->SetVeduru(veduru);
    if (m_statusBar)
        m_statusBar->SetVeduru(veduru);
    m_notificationWidget->SetVeduru(veduru);

    // Connected last, when all the widgets the handlers touch exist. This view applies the
    // sidescan's visibility, the overlay's corner and the legend colours only when these signals
    // arrive, not during the build. With this as context, the connections end with the view.
    connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
            [this](DisplayHint flags) { _OnDisplayChanged(flags); });
    connect(veduru.get(), &IVeduruSignals::OptionsChanged, this,
            [this](OptionsHint flags) { _OnOptionsChanged(flags); });
}

void ImageAndInfoView::_TextsFollowImagesOf(const std::shared_ptr<WedgeVeduru>& relay)
{
    if (!relay)
        return;
    connect(relay.get(), &WedgeVeduru::WCReady, this, [this] {
        if (m_textOverlay)
            m_textOverlay->OnImageShown();
    });
}

void ImageAndInfoView::_SetTextOverlay(TextOverlay* overlay)
{
    // The same overlay passed again must be ignored, or the delete below would destroy the one to
    // be kept.
    if (!overlay || overlay == m_textOverlay)
        return;
    delete m_textOverlay;
    overlay->setParent(this);
    m_textOverlay = overlay;
}

// Runs once, since it installs the view's top layout. The backdrop, wedge, legends, overlay and
// notification panel share cell (0, 0) of the image grid; they overlap on purpose, and the order
// in which they are added decides which lies on top.
void ImageAndInfoView::_BuildLayout(QWidget* wedge, bool statusBar, bool sideScan, bool qualityLegend, bool logo)
{
    m_wedge = wedge;
    if (statusBar)
        m_statusBar = new StatusBarWidget(this);
    if (sideScan)
        m_sideScanDisplay = new SideScanDisplay();
    if (qualityLegend) {
        m_qualityLegend = new BathBottomQualityLegend;
        m_qualityLegend->setFixedSize(80, 140);
    }

    auto* main = new QVBoxLayout(this);
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    if (m_statusBar)
        main->addWidget(m_statusBar);
    main->addWidget(m_splitter);

    auto* imageArea = new QWidget;
    m_imageGrid = new QGridLayout(imageArea);
    m_imageGrid->setContentsMargins(0, 0, 0, 0);

    auto* backdropScene = new BackdropScene([this] { return _OpaqueOverBackdrop(); }, this);
    backdropScene->setBackgroundBrush(Qt::black);
    auto* backdrop = new QGraphicsView(backdropScene);
    m_backdrop = backdrop;
    // The filter sees the viewport's paint events first and can drop those that lie wholly under
    // the wedge.
    backdrop->viewport()->installEventFilter(this);
    // Its scene's black fills every exposed pixel: nothing behind it is drawn first.
    backdrop->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Added first, so it is the lowest child of the image area. _OpaqueOverBackdrop compares child
    // indexes and counts only widgets that come after it.
    m_imageGrid->addWidget(backdrop, 0, 0);

    if (m_wedge) {
        auto* wedgeGrid = new QGridLayout;
        wedgeGrid->setContentsMargins(3, 3, 3, 3);
        wedgeGrid->addWidget(m_wedge, 0, 0);
        // A nested layout still gives its widgets the image area as parent, so the wedge becomes a
        // later sibling of the backdrop. The 3 pixel margins leave the backdrop visible around it.
        m_imageGrid->addLayout(wedgeGrid, 0, 0, Qt::AlignVCenter);
    }

    if (logo) {
        const QPixmap pixmap(Branding::GetLogoResource());
        m_logoScene = new QGraphicsScene(this);
        m_logoScene->setBackgroundBrush(Qt::black);
        m_logoScene->addItem(new QGraphicsPixmapItem(pixmap));
        m_logoView = new ScalingGraphicsView(m_logoScene, this);
        m_logoView->setPreTransformRect(QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        m_logoView->setObjectName(QStringLiteral("LogoView"));
    }
    auto* corner = new QGridLayout;
    // The legends keep 6 pixels from the image area's edges.
    corner->setContentsMargins(6, 6, 6, 6);
    const Qt::Alignment upperRight = Qt::AlignRight | Qt::AlignTop;
    if (m_logoView)
        corner->addWidget(m_logoView, 0, 0, upperRight);
    if (m_colourLegend)
        corner->addWidget(m_colourLegend, 1, 0, upperRight);
    if (m_qualityLegend)
        corner->addWidget(m_qualityLegend, 2, 0, upperRight);
    m_imageGrid->addLayout(corner, 0, 0, upperRight);

    m_textOverlay->setContentsMargins(0, 0, 0, 0);
    m_imageGrid->addWidget(m_textOverlay, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    m_imageGrid->addWidget(m_notificationWidget, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    m_splitter->addWidget(imageArea);
    if (m_sideScanDisplay) {
        m_splitter->addWidget(m_sideScanDisplay);
        // Stays hidden until _ApplyLayout reads from the display that the sidescan is to be shown.
        m_sideScanDisplay->hide();
    }
}

// Finds only widgets placed directly in the image grid. The wedge, the legends and the logo sit in
// nested layouts and so give 0, as null does.
Qt::Alignment ImageAndInfoView::AlignmentOf(QWidget* widget) const
{
    if (!m_imageGrid || !widget)
        return Qt::Alignment();
    const int index = m_imageGrid->indexOf(widget);
    return index < 0 ? Qt::Alignment() : m_imageGrid->itemAt(index)->alignment();
}

// The two hints are independent and may come together; the layout is then applied before the
// overlay is placed.
void ImageAndInfoView::_OnDisplayChanged(DisplayHint flags)
{
    if (flags.Has(DisplayHint::AllChanged))
        _ApplyLayout();
    if (flags.Has(DisplayHint::DisplaySettingsChanged)) {
        const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
        if (!veduru)
            return;
        const DisplaySettings g = veduru->GetDisplaySettings();
        _PlaceOverlay(float(g.setupValue16), float(g.setupValue20), float(g.wedgeRotation));
    }
}

void ImageAndInfoView::_ApplyLayout()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const DisplayLayout layout = veduru->GetDisplayLayout();
    if (m_sideScanDisplay)
        m_sideScanDisplay->setVisible(layout.sidescanShown);
    if (m_statusBar)
        m_statusBar->SetVersion(layout.headTexts.empty() ? QStringLiteral("Unknown") : layout.headTexts.front());
}

void ImageAndInfoView::_PlaceOverlay(float startAngle, float endAngle, float rotation)
{
    (void)startAngle;  // the overlay keeps clear of the sector's end edge only
    if (width() <= 0)
        return;
    if (m_textOverlay) {
        // Decides the corner from where the sector ends after rotation. An end angle of 240 with
        // rotation 0 gives 60, so upper left; 290 gives 110, still lower right as the bound is
        // inclusive; 300 gives 120, which matches no case and keeps the initial lower left. The
        // upper right is not chosen here, as the legends and the logo are there.
        const float x = endAngle + rotation - 180.0f;
        int corner = LowerLeft;
        if (x < 20.0f)
            corner = LowerLeft;
        else if (x <= 65.0f)
            corner = UpperLeft;
        else if (x <= 110.0f)
            corner = LowerRight;
        _PlaceInCorner(corner, m_textOverlay);
    }
    // Takes the view's width at the time of this call: 1316 pixels give a factor of 0.8.
    _ScaleLogo(width() / kLogoNaturalWidth);
}

void ImageAndInfoView::_PlaceInCorner(int corner, QWidget* widget)
{
    Qt::Alignment alignment;
    switch (corner) {
    case LowerLeft: alignment = Qt::AlignLeft | Qt::AlignBottom; break;
    case UpperLeft: alignment = Qt::AlignLeft | Qt::AlignTop; break;
    case UpperRight: alignment = Qt::AlignRight | Qt::AlignTop; break;
    case LowerRight: alignment = Qt::AlignRight | Qt::AlignBottom; break;
    // An unknown corner leaves the widget where it is.
    default: return;
    }
    if (!m_imageGrid || !widget)
        return;
    // Only the grid item is replaced. The widget keeps its parent and with it its place in the
    // stacking order.
    m_imageGrid->removeWidget(widget);
    m_imageGrid->addWidget(widget, 0, 0, alignment);
}

bool ImageAndInfoView::eventFilter(QObject* watched, QEvent* event)
{
    // A repaint of the backdrop that lies wholly under the wedge's viewports is theirs alone.
    if (event->type() == QEvent::Paint && m_backdrop && watched == m_backdrop->viewport() &&
        (static_cast<QPaintEvent*>(event)->region() - _OpaqueOverBackdrop()).isEmpty())
        return true;
    // The overlay and the wedge viewports: a move or resize of either changes where they meet.
    switch (event->type()) {
    // These events are only observed and still reach their widget; the filter swallows nothing but
    // the paints above.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched != this)
            _KeepLabelsClearOfOverlay();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void ImageAndInfoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _KeepLabelsClearOfOverlay();
}

// Gathers the areas covered by text, legends and notice in this view's coordinates, then hands
// each wedge viewport the same region in its own. It runs on every watched move or resize, which
// is cheap when nothing changed: SetLabelExclusion returns without a repaint if the region is
// equal.
void ImageAndInfoView::_KeepLabelsClearOfOverlay()
{
    if (!m_wedge)
        return;
    std::vector<ScalingGraphicsView*> views;
    // findChildren returns descendants only, so a wedge that is itself a WedgeWidget has to be
    // added separately; the loop below finds those inside a pair.
    if (auto* single = qobject_cast<WedgeWidget*>(m_wedge.data()))
        views.push_back(single->GetView());
    for (WedgeWidget* w : m_wedge->findChildren<WedgeWidget*>())
        views.push_back(w->GetView());
    // The overlay's text: its shown lines, not the whole widget. Shown relative to this view, so a
    // view painted only into pixmaps (never on a screen) keeps its labels clear as well.
    QRect text;
    if (m_textOverlay && m_textOverlay->isVisibleTo(this))
        for (const QLabel* line : m_textOverlay->findChildren<QLabel*>())
            if (line->isVisibleTo(this) && !line->text().isEmpty())
                text |= QRect(line->mapTo(this, QPoint(0, 0)), line->size());
    QRegion covered(text);
    // The legends and a shown notice.
    for (const QWidget* legend : {static_cast<QWidget*>(m_colourLegend), static_cast<QWidget*>(m_qualityLegend),
                                  static_cast<QWidget*>(m_notificationWidget)})
        if (legend && legend->isVisibleTo(this))
            covered += QRect(legend->mapTo(this, QPoint(0, 0)), legend->size());
    for (ScalingGraphicsView* view : views) {
        if (!view)
            continue;
        QWidget* viewport = view->viewport();
        // The property marks a viewport whose events are already filtered, so the filter is
        // installed once although this function runs often.
        if (!viewport->property("zelkOverlayWatched").toBool()) {
            viewport->setProperty("zelkOverlayWatched", true);
            viewport->installEventFilter(this);
        }
        // mapFrom gives this view's origin as the viewport sees it. For a viewport at (10, 30)
        // that is (-10, -30), so text at (15, 200) lands at (5, 170).
        SetLabelExclusion(viewport, covered.translated(viewport->mapFrom(this, QPoint(0, 0))));
    }
}

// Returns the region in the backdrop viewport's coordinates. It must never claim too much: both
// the scene's background and the event filter skip painting there, and a pixel nobody else paints
// would keep stale content. Every doubtful viewport is therefore left out, and the region is empty
// before the layout is built or without a wedge.
QRegion ImageAndInfoView::_OpaqueOverBackdrop() const
{
    QRegion covered;
    QWidget* area = m_backdrop ? m_backdrop->parentWidget() : nullptr;
    if (!area || !m_wedge || !area->isAncestorOf(m_wedge))
        return covered;
    std::vector<const QWidget*> viewports;
    if (auto* single = qobject_cast<WedgeWidget*>(m_wedge.data()))
        viewports.push_back(single->GetView() ? single->GetView()->viewport() : nullptr);
    for (WedgeWidget* w : m_wedge->findChildren<WedgeWidget*>())
        viewports.push_back(w->GetView() ? w->GetView()->viewport() : nullptr);
    // Qt keeps child widgets in stacking order, lowest first, so a higher index than the
    // backdrop's means above it.
    const QObjectList& stacked = area->children();
    const int backdropIndex = stacked.indexOf(m_backdrop.data());
    const QPoint backdropOrigin = m_backdrop->viewport()->mapTo(area, QPoint(0, 0));
    for (const QWidget* viewport : viewports) {
        // A viewport counts only if it promises to paint all its pixels, is shown within the image
        // area and has no mask cutting holes in it. Being a descendant of the area also guarantees
        // that the parent walk below ends.
        if (!viewport || !viewport->testAttribute(Qt::WA_OpaquePaintEvent) || !viewport->isVisibleTo(area) ||
            !viewport->mask().isEmpty() || !area->isAncestorOf(viewport))
            continue;
        // The viewport's rectangle as each parent up to the image area clips it; the widget that
        // holds it must lie above the backdrop.
        QRect shown = viewport->rect();
        const QWidget* w = viewport;
        bool plain = true;
        while (w->parentWidget() != area) {
            // A graphics effect on the viewport or any parent may alter or blend what is painted,
            // so the promise of opaque pixels no longer holds. The last widget of the walk, the
            // direct child of the area, is tested after the loop.
            plain = plain && !w->graphicsEffect();
            // Moves the rectangle into the parent's coordinates and clips it there: 400x300 at (5,
            // 5) in a parent of 380x300 becomes 375x295 at (5, 5).
            shown = shown.translated(w->pos()) & w->parentWidget()->rect();
            w = w->parentWidget();
        }
        shown = shown.translated(w->pos()) & area->rect();
        if (plain && !w->graphicsEffect() && stacked.indexOf(const_cast<QWidget*>(w)) > backdropIndex)
            covered += shown.translated(-backdropOrigin);
    }
    return covered;
}

void ImageAndInfoView::_ScaleLogo(double factor)
{
    if (!m_logoView)
        return;
    // Only the lower end is limited. A 200x100 pixmap becomes 160x80 at factor 0.8, and 80x40 at
    // 0.3, which is raised to 0.4.
    const double s = factor < kLogoMinimumScale ? kLogoMinimumScale : factor;
    const QPixmap pixmap(Branding::GetLogoResource());
    m_logoView->setFixedSize(int(pixmap.width() * s), int(pixmap.height() * s));
    m_logoView->scaleSceneToCurrentDimensions();
}

void ImageAndInfoView::_OnOptionsChanged(OptionsHint flags)
{
    if (flags.Has(OptionsHint::AllChanged))
        _ApplyLegends();
}

void ImageAndInfoView::_ApplyLegends()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const OptionsSettings options = veduru->GetOptions();
    _SetColourMap(options.colorMap);
    // The quality legend exists only if the layout asked for it when the view was built; the
    // colour map is applied either way.
    if (m_qualityLegend) {
        const BathyPointsColor& c = options.bathyPointColors;
        m_qualityLegend->SetColors(c.good, c.low_snr, c.flyer, c.bad, c.md);
    }
}

void ImageAndInfoView::_SetColourMap(const QString& name)
{
    if (!m_colourLegend)
        return;
    m_colourLegend->SetColorMap(name);
    m_colourLegend->update();
    m_colourLegend->updateGeometry();
}

}  // namespace zelk_gui_facade

#include "moc_ImageAndInfoView.cpp"
