#include "Export/sessions/ExportImageAndInfoView.h"

#include "facade/WedgeVeduru.h"
#include "facade/api/DisplaySettings.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/ProcessedData.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"

#include <QGraphicsView>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <cstring>

namespace zelk_gui_facade {

namespace {

// Setup hint bits the overlay follows.
constexpr uint64_t kSonarNameHint = 0x1000000;
constexpr uint64_t kFocusHint = 0x100;
constexpr uint64_t kMatchFilterHint = 0x8000;

// The sonar name of a setup record (a NUL-padded field).
QString SonarName(const SonarSetupData& d)
{
    const size_t n = strnlen(d.sonar_id, sizeof d.sonar_id);
    return QString::fromLatin1(d.sonar_id, int(n));
}

QString Fixed2(double value) { return QStringLiteral("%1").arg(value, 0, 'f', 2); }

}  // namespace

// ---- ExportWedgeWidget

ExportWedgeWidget::ExportWedgeWidget(bool bathymetryItems) : WedgeWidget(nullptr, false)
{
    _SetupScene(bathymetryItems, false, false);
    _BindConverter(bathymetryItems);
}

ExportWedgeWidget::~ExportWedgeWidget() = default;

void ExportWedgeWidget::TakeDisplayOptions(bool metric, double textSize, int gridMode)
{
    _ApplyUnitsAndTextSize(metric, textSize);
    SetGridMode(gridMode);
}

void ExportWedgeWidget::TakeSetup(const ISonarSetup& setup)
{
    DisplaySettings g;
    WedgeVeduru::FillDisplaySetup(g, setup);
    // Each frame in the setup's own sector: no roll turns it and no pointer read-out follows it.
    g.rollCompensationSetting = 0;
    // The depth grid and its labels are drawn in the view's frame, turned by the orientation.
    const double orientation = setup.GetOrientationAngle();
    const bool turned = m_converter->GetDisplayRotation() != orientation;
    m_converter->SetDisplayRotation(orientation);
    _ApplyGeometry(g);
    // A turn alone leaves the sector as it was: the items are regenerated for it all the same.
    if (turned && m_converter->GetImageSize() != 0)
        m_converter->SetImageSize(m_converter->GetImageSize());
}

// ---- ExportTextOverlay

ExportTextOverlay::ExportTextOverlay() : TextOverlay(nullptr) { _CreateLines(); }

ExportTextOverlay::~ExportTextOverlay() = default;

// ---- ExportImageAndInfoView

ExportImageAndInfoView::ExportImageAndInfoView(bool bathymetryFrames)
    : ImageAndInfoView(nullptr, Qt::WindowFlags()), m_painter(std::make_unique<QPainter>()),
      m_bathymetryFrames(bathymetryFrames)
{
    m_wedge = new ExportWedgeWidget(bathymetryFrames);
    m_textOverlay = new ExportTextOverlay;
    _SetTextOverlay(m_textOverlay);
    // White on the black image area also where no application style sheet says so.
    QPalette palette = m_textOverlay->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_textOverlay->setPalette(palette);
    _BuildLayout(m_wedge, false, false, bathymetryFrames, false);
    // A frame is the image alone: no view frames drawn round it.
    for (QGraphicsView* view : findChildren<QGraphicsView*>())
        view->setFrameShape(QFrame::NoFrame);
    // Painted only into pixmaps: never on a screen.
    setAttribute(Qt::WA_DontShowOnScreen);
}

ExportImageAndInfoView::~ExportImageAndInfoView()
{
    delete m_textOverlay;
    m_textOverlay = nullptr;
    delete m_wedge;
    m_wedge = nullptr;
    m_zoomRegion.reset();
    m_pixmap.reset();
    m_painter.reset();
}

void ExportImageAndInfoView::SetExportSize(QSize size)
{
    m_renderTwice = true;
    resize(size);
    m_pixmap = std::make_unique<QPixmap>(size);
}

QSize ExportImageAndInfoView::GetExportSize() const { return m_pixmap ? m_pixmap->size() : QSize(); }

void ExportImageAndInfoView::SetColorMap(const QString& name) { _SetColourMap(name); }

void ExportImageAndInfoView::SetSystemState(std::shared_ptr<SystemState> state)
{
    m_zoomRegion.reset();
    if (!state)
        return;
    // The operator's units, text size and grid, as the played wedge and its overlay show them.
    const bool metric = state->GetUnitSystem() == 0;
    m_wedge->TakeDisplayOptions(metric, state->GetDisplayTextSize(), state->GetShowGridMode());
    m_textOverlay->SetUnits(metric);
    m_textOverlay->SetTextSize(state->GetDisplayTextSize());
    if (!state->GetGraphicalZoom())
        return;
    const ZoomRecord region = state->GetPitchSubWedge();
    // A region without area would crop every frame to nothing.
    if (!(region.width > 0.0) || !(region.height > 0.0))
        return;
    m_zoomRegion = std::make_unique<ZoomRecord>(region);
}

WedgeImageInfo ExportImageAndInfoView::InfoFromBathy(const ProcessedBathyData& b)
{
    WedgeImageInfo w;
    w.sweepTime = b.pulse_length;
    w.bandwidth = b.bandwidth;
    BandEdges<float>(b.frequency, b.bandwidth, w.startFrequency[0], w.stopFrequency[0]);
    w.pingNumber[0] = b.ping_number;
    w.time[0] = b.time;
    w.pingRate = b.ping_rate;
    w.lostPackets[0] = b.record_value;
    int32_t total = 0;
    for (const auto& l : w.lostPackets)
        total += l.second;
    w.lostPacketTotal = total;
    w.lostPacketPeriod = b.constant;
    w.nadirDepth[0] = b.nadir_depth;
    w.soundSpeed[0] = float(b.sound_velocity);
    return w;
}

WedgeImageInfo ExportImageAndInfoView::InfoFromWaterColumn(const ProcessedWaterColData& c)
{
    WedgeImageInfo w;
    // The water-column product carries the sweep time in seconds.
    w.sweepTime = double(c.pulse_length) * 1000000.0;
    w.bandwidth = c.bandwidth;
    BandEdges<double>(double(c.frequency), double(c.bandwidth), w.startFrequency[0], w.stopFrequency[0]);
    w.pingNumber[0] = c.ping_number;
    w.frameRate = c.ping_rate;
    w.roll = c.header_values[0];
    w.pitch = c.header_values[1];
    w.yaw = c.header_values[2];
    w.resolution = c.range_resolution;
    return w;
}

WedgeImageInfo ExportImageAndInfoView::PingInfo(const ProcessedWaterColData& c, const ProcessedBathyData* b)
{
    if (!b)
        return InfoFromWaterColumn(c);
    WedgeImageInfo w = InfoFromBathy(*b);
    const WedgeImageInfo wc = InfoFromWaterColumn(c);
    w.sweepTime = wc.sweepTime;
    w.bandwidth = wc.bandwidth;
    w.startFrequency = wc.startFrequency;
    w.stopFrequency = wc.stopFrequency;
    w.pingNumber = wc.pingNumber;
    // The ping rate stays the bathymetry's, as the played wedge reads it.
    w.roll = wc.roll;
    w.pitch = wc.pitch;
    w.yaw = wc.yaw;
    w.resolution = wc.resolution;
    return w;
}

void ExportImageAndInfoView::OnBathyDataReady(std::shared_ptr<ProcessedBathyData> data)
{
    if (!data)
        return;
    m_bathyByPing[data->ping_number] = std::move(data);
    while (m_bathyByPing.size() > kHeldBathy)
        m_bathyByPing.erase(m_bathyByPing.begin());
}

void ExportImageAndInfoView::OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> data)
{
    if (!data)
        return;
    if (m_zoomRegion)
        _Crop(*data);
    else
        _Render(*data);
}

std::shared_ptr<ProcessedWaterColData> ExportImageAndInfoView::_NewProduct(const ProcessedWaterColData& data,
                                                                         QImage image)
{
    auto out = std::make_shared<ProcessedWaterColData>();
    out->image = std::move(image);
    out->beam_angles = data.beam_angles;
    out->time = data.time;
    out->ping_number = data.ping_number;
    std::memcpy(out->header_values, data.header_values, sizeof out->header_values);
    out->ping_rate = data.ping_rate;
    out->sound_velocity = data.sound_velocity;
    return out;
}

void ExportImageAndInfoView::_Render(const ProcessedWaterColData& data)
{
    if (!m_pixmap)
        return;
    // The ping's own bathymetry, or no bottom: never another ping's.
    const auto paired = m_bathyByPing.find(data.ping_number);
    const ProcessedBathyData* bathy = paired != m_bathyByPing.end() ? paired->second.get() : nullptr;
    if (m_bathymetryFrames) {
        if (bathy && !bathy->points.empty())
            m_wedge->_ShowBathy(*bathy);
        else
            m_wedge->ClearBottom();
    }
    m_wedge->ShowImage(data.image, data.beam_angles);
    WedgeImageInfo info = PingInfo(data, bathy);
    if (m_bathymetryFrames && !bathy)
        info.nadirDepth[0] = -1.0;  // "N/A", not the depth of a ping before
    // The focus distance comes with the setup, not with each ping: the frame keeps it shown.
    info.focusDistance = m_focusDistance;
    m_textOverlay->SetScanInfo(info);

    // A widget that is never shown gets no layout pass of its own: lines shown or hidden since the
    // last frame are laid out here, children before their parents.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QLayout* l = (*it)->layout())
            l->activate();
    if (layout())
        layout()->activate();
    _KeepLabelsClearOfOverlay();

    m_painter->begin(m_pixmap.get());
    const RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
    render(m_painter.get(), QPoint(0, 0), QRegion(rect()), flags);
    ++m_paintCount;
    if (m_renderTwice) {
        // The first pass lays the children out for the new size; the second paints them there.
        _KeepLabelsClearOfOverlay();
        render(m_painter.get(), QPoint(0, 0), QRegion(rect()), flags);
        ++m_paintCount;
        m_renderTwice = false;
    }
    m_painter->end();
    emit ExportDataReady(_NewProduct(data, m_pixmap->toImage()));
}

void ExportImageAndInfoView::_Crop(const ProcessedWaterColData& data)
{
    const ZoomRecord& z = *m_zoomRegion;
    const double w = data.image.width();
    const double h = data.image.height();
    const QRect region(int(std::trunc(w * z.left)), int(std::trunc(h * z.top)), int(std::trunc(w * z.width)),
                       int(std::trunc(h * z.height)));
    QImage image = data.image.copy(region).convertToFormat(QImage::Format_Indexed8);
    const std::shared_ptr<CoordinateConverter> converter = m_wedge->GetConverter();
    image.setText(QStringLiteral("Roll"), Fixed2(data.header_values[0]));
    image.setText(QStringLiteral("Pitch"), Fixed2(data.header_values[1]));
    image.setText(QStringLiteral("Yaw"), Fixed2(data.header_values[2]));
    image.setText(QStringLiteral("Rotation"), Fixed2(converter->GetRotation().Degrees()));
    image.setText(QStringLiteral("SonarFlipped"), QStringLiteral("false"));
    image.setText(QStringLiteral("PixPerMeter"), Fixed2(converter->GetScale()));
    emit ExportDataReady(_NewProduct(data, std::move(image)));
}

void ExportImageAndInfoView::OnDisplaySetupChanged(std::shared_ptr<ISonarSetup> setup, uint64_t hint)
{
    if (!setup)
        return;
    const SonarSetupData& d = setup->GetSetupData();
    // The angles at bytes 16 and 20 of the record, in the order the live view passes them.
    _PlaceOverlay(d.end_angle, d.start_angle, setup->GetOrientationAngle() + setup->GetTiltAngle());

    m_wedge->TakeSetup(*setup);
    if (m_wedge->GetView())
        m_wedge->GetView()->viewport()->update();

    if (hint & kSonarNameHint)
        m_textOverlay->SetSonarNames(QStringList{SonarName(d)}, QStringList{QString()});
    if (hint & kFocusHint) {
        m_focusDistance = double(d.focus);
        m_textOverlay->SetFocusDistance(m_focusDistance);
    }
    if (hint & kMatchFilterHint) {
        const bool shown = d.toggle_matchfilter;
        if (QLabel* l = m_textOverlay->GetLine(TextOverlay::SweepTime))
            l->setVisible(shown);
        if (QLabel* l = m_textOverlay->GetLine(TextOverlay::FrequencyRange))
            l->setVisible(shown);
    }
}

}  // namespace zelk_gui_facade

#include "moc_ExportImageAndInfoView.cpp"
