/*
 * Builds a widget that stretches a side-scan image over a black panel, with a time scale to its
 * left and a distance scale beneath. Signals of the DisplayVeduru lead to handlers that lock a
 * weak pointer, read the image data, options or layout, and hand plain values to ShowSideScan,
 * ApplyUnitSystem and SetTimeSpan. The image and the distance scale are linked by m_halfWidth,
 * kept in metres: ShowSideScan derives it and _UpdateDistanceScale converts it for display. Until
 * data arrives the scales show -30 to 0 and -10 to 10.
 */
#include "views/SideScanDisplay.h"

#include "facade/DisplayVeduru.h"
#include "imaging/ProcessedData.h"
#include "views/DeviceFill.h"

#include <QGraphicsPixmapItem>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>

namespace zelk_gui_facade {

namespace {

const QColor kScaleGrey(125, 125, 125);

// The 10 and 5 passed to divideScale are upper limits for major and minor steps; the engine picks
// round step sizes within them, so the number of ticks varies with the range.
QwtScaleDiv LinearDivision(double from, double to)
{
    QwtLinearScaleEngine engine(10);
    return engine.divideScale(from, to, 10, 5);
}

// The picture's view. The scene's black goes only where the opaque picture leaves pixels
// uncovered (the margin round it and its edges): the pixels it covers wholly get no fill first.
class PictureView : public QGraphicsView {
public:
    explicit PictureView(QWidget* parent) : QGraphicsView(parent) {}

    void SetPicture(const QGraphicsPixmapItem* item) { m_picture = item; }

protected:
    // Starts from the exposed area in viewport pixels and subtracts what the picture is sure to
    // cover. The subtraction needs a visible, fully opaque pixmap under transforms that at most
    // move and scale: a rotated picture would not fill its bounding rectangle, and an alpha
    // channel would let unfilled pixels show through. When a condition fails, the whole exposed
    // area is filled.
    void drawBackground(QPainter* painter, const QRectF& rect) override
    {
        if (!scene())
            return;
        const QTransform toViewport = viewportTransform();
        const QRect whole = viewport()->rect();
        // Rounded outward and grown by one pixel, so that fractional edges leave no unfilled seam:
        // a span from 10.3 to 20.6 becomes 10 to 21, then 9 to 22, before it is clipped to the
        // viewport.
        QRegion open(toViewport.mapRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1) & whole);
        if (m_picture && m_picture->isVisible() && m_picture->opacity() >= 1.0 && !m_picture->pixmap().isNull() &&
            !m_picture->pixmap().hasAlphaChannel() && m_picture->sceneTransform().type() <= QTransform::TxScale &&
            toViewport.type() <= QTransform::TxScale) {
            // The pixels wholly inside the picture, less one at each edge.
            const QRectF mapped = toViewport.mapRect(m_picture->sceneBoundingRect());
            const QRect inside = PixelsWhollyInside(mapped);
            if (inside.isValid())
                open -= inside;
        }
        FillDeviceRegion(painter, open, scene()->backgroundBrush());
    }

private:
    // Not owned; the scene owns the item once it is added. While null, the background is filled
    // everywhere.
    const QGraphicsPixmapItem* m_picture = nullptr;
};

}  // namespace

SSScaleDraw::SSScaleDraw(QString unit, bool absolute) : m_unit(std::move(unit)), m_absolute(absolute) {}

// With m_absolute set the sign is dropped, so a scale from -10 to 10 reads "10 m" at both ends,
// while the time scale keeps "-30 s".
QwtText SSScaleDraw::label(double value) const
{
    QwtText text(QStringLiteral("%1 %2").arg(QString::number(m_absolute ? std::fabs(value) : value), m_unit),
                 QwtText::AutoText);
    text.setColor(kScaleGrey);
    return text;
}

// The pen is set before the call to the base class, which draws with the painter's current pen.
void SSScaleDraw::drawTick(QPainter* painter, double value, double len) const
{
    painter->setPen(QPen(kScaleGrey, 1, Qt::SolidLine));
    QwtScaleDraw::drawTick(painter, value, len);
}

void SSScaleDraw::drawBackbone(QPainter* painter) const
{
    painter->setPen(QPen(kScaleGrey, 1, Qt::SolidLine));
    QwtScaleDraw::drawBackbone(painter);
}

SideScanDisplay::SideScanDisplay(QWidget* parent) : QWidget(parent) { _SetupUi(); }

SideScanDisplay::~SideScanDisplay() = default;

QwtScaleWidget* SideScanDisplay::GetDistanceScale() const { return m_distanceScale; }
QwtScaleWidget* SideScanDisplay::GetTimeScale() const { return m_timeScale; }
QGraphicsView* SideScanDisplay::GetBaseView() const { return m_baseView; }

void SideScanDisplay::_SetupUi()
{
    auto* view = new PictureView(this);
    m_baseView = view;
    m_baseView->setMinimumSize(200, 200);
    m_baseView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // With this flag the view does not restore the painter after the background or an item is
    // drawn, so state changed there carries over to what is drawn next.
    m_baseView->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    m_baseView->setObjectName(QStringLiteral("_baseView"));
    m_baseView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_baseView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_baseView->setRenderHints(m_baseView->renderHints() | QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The view draws every pixel of its viewport (the black round the picture, then the picture):
    // a new picture repaints the viewport alone, not the window and the frames behind it.
    m_baseView->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    m_pixmapItem = new QGraphicsPixmapItem();
    m_pixmapItem->setTransformationMode(Qt::SmoothTransformation);
    view->SetPicture(m_pixmapItem);
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(Qt::black);
    m_baseView->setScene(m_scene);
    m_scene->addItem(m_pixmapItem);

    // The scales and frames are created without a parent; adding them to the layouts below gives
    // them one, and with it an owner.
    m_timeScale = new QwtScaleWidget(QwtScaleDraw::LeftScale);
    m_timeScale->setScaleDiv(LinearDivision(-30.0, 0.0));
    m_timeScale->setContentsMargins(3, 3, 0, 0);
    m_timeScale->setScaleDraw(new SSScaleDraw(QStringLiteral("s"), false));
    m_timeScale->setMargin(0);

    m_distanceScale = new QwtScaleWidget(QwtScaleDraw::BottomScale);
    m_distanceScale->setScaleDiv(LinearDivision(-10.0, 10.0));
    m_distanceScale->setContentsMargins(0, 0, 3, 3);
    // The scale widget takes ownership of the draw object and carries over the division set above.
    // The pointer is kept so that ApplyUnitSystem can change the unit later.
    m_distanceScaleDraw = new SSScaleDraw(QStringLiteral("m"), true);
    m_distanceScale->setScaleDraw(m_distanceScaleDraw);
    m_distanceScale->setMargin(0);

    // The time scale's end labels ("0 s", "-30 s") stand half above and below its first and last
    // tick: the scale keeps that room at both ends, and the picture keeps the same margins so
    // that its rows stay beside their times.
    const int labelHalf = std::max(7, QFontMetrics(m_timeScale->font()).height() / 2 + 1);
    // For a font 15 pixels high labelHalf is 15 / 2 + 1 = 8; for very small fonts it stays at 7.
    m_timeScale->setBorderDist(labelHalf, labelHalf);
    auto* imageFrame = new QWidget;
    imageFrame->setStyleSheet(QStringLiteral("background-color:black;"));
    auto* frameLayout = new QVBoxLayout(imageFrame);
    frameLayout->setContentsMargins(2, labelHalf, 10, labelHalf);
    frameLayout->addWidget(m_baseView);

    auto* container = new QWidget;
    container->setStyleSheet(QStringLiteral("background-color:black;"));
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(imageFrame, 0, 1);
    grid->addWidget(m_timeScale, 0, 0);
    grid->addWidget(m_distanceScale, 1, 1);

    auto* own = new QGridLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(container, 0, 0);
}

// Keeps no strong reference, so each handler must lock the pointer and cope with its being gone.
// Nothing is read here: scales and picture stay as they are until the first signals.
void SideScanDisplay::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    m_veduru = veduru;
    if (!veduru)
        return;
    connect(veduru.get(), &DisplayVeduru::SSReady, this, &SideScanDisplay::_OnSideScanReady);
    connect(veduru.get(), &IVeduruSignals::OptionsChanged, this, [this](OptionsHint) { _OnOptionsChanged(); });
    connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
            [this](DisplayHint flags) { _OnDisplayChanged(flags); });
}

void SideScanDisplay::resizeEvent(QResizeEvent* event)
{
    if (m_baseView && m_scene)
        m_baseView->fitInView(m_scene->itemsBoundingRect(), Qt::IgnoreAspectRatio);
    QWidget::resizeEvent(event);
}

void SideScanDisplay::_OnSideScanReady()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const std::shared_ptr<ProcessedSideScanData> data = veduru->GetSS();
    if (!data)
        return;
    ShowSideScan(data->image, data->end_time, data->sound_velocity);
}

// The travel time covers the way out and back, hence the factor 0.5: 0.25 s at 1500 m/s gives
// 187.5, truncated to 187 metres. The scale is rebuilt just when this whole number changes.
void SideScanDisplay::ShowSideScan(const QImage& image, double twoWayTime, double soundSpeed)
{
    const int halfWidth = int(twoWayTime * soundSpeed * 0.5);
    if (halfWidth != m_halfWidth) {
        m_halfWidth = halfWidth;
        _UpdateDistanceScale();
    }
    if (!m_scene || !m_pixmapItem || !m_baseView)
        return;
    // Must be read before setPixmap, which changes the bounds it is compared with.
    const QRectF before = m_scene->itemsBoundingRect();
    m_pixmapItem->setPixmap(QPixmap::fromImage(image));
    const QRectF rect(image.rect());
    // qFuzzyCompare is relative and fails near zero, so 1 is added to both sides; x and y are
    // normally 0. An image of unchanged size keeps the present fit, while one growing from 400 to
    // 401 rows is fitted again.
    if (!qFuzzyCompare(before.x() + 1.0, rect.x() + 1.0) || !qFuzzyCompare(before.y() + 1.0, rect.y() + 1.0) ||
        !qFuzzyCompare(before.width() + 1.0, rect.width() + 1.0) ||
        !qFuzzyCompare(before.height() + 1.0, rect.height() + 1.0))
        m_baseView->fitInView(rect, Qt::IgnoreAspectRatio);
}

void SideScanDisplay::_UpdateDistanceScale()
{
    // Below one metre the scale keeps +-1, so its division never collapses.
    const double x = ToDisplayLength(std::max(m_halfWidth, 1));
    if (m_distanceScale)
        m_distanceScale->setScaleDiv(LinearDivision(-x, x));
}

// The unit text is set before the division is rebuilt, so both change together. m_halfWidth stays
// in metres, so switching back and forth adds no rounding error.
void SideScanDisplay::ApplyUnitSystem(bool metric)
{
    SetUnitSystem(metric);
    if (m_distanceScaleDraw)
        m_distanceScaleDraw->SetUnit(IsMetric() ? QStringLiteral("m") : QStringLiteral("ft"));
    _UpdateDistanceScale();
}

// Time runs back from 0 at the top: 30 seconds gives a scale from -30 to 0.
void SideScanDisplay::SetTimeSpan(double seconds)
{
    if (m_timeScale)
        m_timeScale->setScaleDiv(LinearDivision(-seconds, 0.0));
}

void SideScanDisplay::_OnOptionsChanged()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    ApplyUnitSystem(veduru->GetOptions().metric);
}

// Changes without the AllChanged flag are ignored and leave the time scale as it is.
void SideScanDisplay::_OnDisplayChanged(DisplayHint flags)
{
    if (!flags.Has(DisplayHint::AllChanged))
        return;
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    SetTimeSpan(veduru->GetDisplayLayout().sidescanLength);
}

}  // namespace zelk_gui_facade

#include "moc_SideScanDisplay.cpp"
