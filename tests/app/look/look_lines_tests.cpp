// Lines off the texts: no pixel of a wedge's line items (grid, depth and range lines, gates,
// outline, rulers) inside a text rectangle of the text overlay, the legends or a range label.
// Measured on pixels: the view is grabbed again with its lines alone, each in a key colour no text
// has, over no image. Each finding fails and goes to findings.tsv of ZELK_LOOK_DIR with the grab.
#include "LookCheck.h"

#include "Export/sessions/ExportImageAndInfoView.h"
#include "imaging/ProcessedData.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "views/BathBottomQualityLegend.h"
#include "views/ColorMapLegendView.h"
#include "views/GraphicsDistanceLineItem.h"
#include "views/ImageAndInfoView.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// A line pixel of the key colour (magenta at any strength); texts are grey or white.
bool KeyPixel(QRgb c) { return qRed(c) > qGreen(c) + 40 && qBlue(c) > qGreen(c) + 40; }

// The viewport grabbed with its line items alone, in the key colour, over no image and no bottom.
QImage LinesAlone(WedgeWidget* wedge)
{
    QGraphicsScene* scene = wedge->GetScene();
    QWidget* viewport = wedge->GetView()->viewport();
    std::vector<QGraphicsItem*> hidden;
    std::vector<std::pair<PolyLineItem*, QPen>> lines;
    std::vector<std::pair<GraphicsDistanceLineItem*, QPen>> rulers;
    const auto key = [](QPen pen) {
        pen.setColor(QColor(255, 0, 255, pen.color().alpha()));
        return pen;
    };
    for (QGraphicsItem* item : scene->items()) {
        if (dynamic_cast<BottomLineItem*>(item) || dynamic_cast<QGraphicsPixmapItem*>(item)) {
            if (item->isVisible()) {
                item->hide();
                hidden.push_back(item);
            }
        } else if (auto* line = dynamic_cast<PolyLineItem*>(item)) {
            lines.emplace_back(line, line->GetPen());
            line->SetPen(key(line->GetPen()));
        } else if (auto* ruler = dynamic_cast<GraphicsDistanceLineItem*>(item)) {
            rulers.emplace_back(ruler, ruler->GetPen());
            ruler->SetPen(key(ruler->GetPen()));
        }
    }
    const QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QGraphicsItem* item : hidden)
        item->show();
    for (auto& [line, pen] : lines)
        line->SetPen(pen);
    for (auto& [ruler, pen] : rulers)
        ruler->SetPen(pen);
    viewport->update();
    return image;
}

struct TextRect {
    QString text;
    QRect rect;  // viewport coordinates
};

QRect InViewport(const QWidget* viewport, const QWidget* w)
{
    return QRect(viewport->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size());
}

// The overlay's shown lines, the legends and the wedge's range and ruler labels over a viewport.
std::vector<TextRect> Texts(const ImageAndInfoView* view, WedgeWidget* wedge)
{
    const QWidget* viewport = wedge->GetView()->viewport();
    std::vector<TextRect> texts;
    if (view) {
        if (const TextOverlay* overlay = view->GetTextOverlay(); overlay && overlay->isVisibleTo(view))
            for (const QLabel* line : overlay->findChildren<QLabel*>())
                if (line->isVisibleTo(view) && !line->text().isEmpty())
                    texts.push_back({line->text().left(40), InViewport(viewport, line)});
        if (view->GetColourLegend() && view->GetColourLegend()->isVisibleTo(view))
            texts.push_back({QStringLiteral("colour legend"), InViewport(viewport, view->GetColourLegend())});
        if (view->GetQualityLegend() && view->GetQualityLegend()->isVisibleTo(view))
            texts.push_back({QStringLiteral("quality legend"), InViewport(viewport, view->GetQualityLegend())});
    }
    const QHash<QString, QRect> labels = wedge->GetDrawnRangeLabels();
    for (auto it = labels.begin(); it != labels.end(); ++it)
        texts.push_back({it.key(), it.value()});
    for (const auto& label : wedge->GetDrawnRulerLabels())
        texts.push_back({label.first, label.second});
    return texts;
}

void Write(const QString& png, const QImage& image, const QStringList& findings)
{
    const QString dir = qEnvironmentVariable("ZELK_LOOK_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(png));
    if (findings.isEmpty())
        return;
    QFile f(QDir(dir).filePath(QStringLiteral("findings.tsv")));
    const bool fresh = !f.exists();
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&f);
    out.setCodec("UTF-8");
    if (fresh)
        out << "png\tfinding\n";
    for (const QString& finding : findings)
        out << png << '\t' << finding << '\n';
}

}  // namespace

// Every wedge of a window.
void CheckLinesClearOfTexts(QWidget* window, const QString& name)
{
    for (WedgeWidget* wedge : window->findChildren<WedgeWidget*>()) {
        if (!wedge->isVisibleTo(window) || !wedge->GetView())
            continue;
        const ImageAndInfoView* view = nullptr;
        for (QWidget* w = wedge->parentWidget(); w && !view; w = w->parentWidget())
            view = qobject_cast<const ImageAndInfoView*>(w);
        // The labels as the grab of the lines placed them (the same as the view's own paint).
        const QImage lines = LinesAlone(wedge);
        const std::vector<TextRect> texts = Texts(view, wedge);
        QStringList findings;
        int keyPixels = 0;
        for (int y = 0; y < lines.height(); ++y)
            for (int x = 0; x < lines.width(); ++x)
                keyPixels += KeyPixel(lines.pixel(x, y));
        for (const TextRect& t : texts) {
            const QRect r = t.rect & lines.rect();
            int inside = 0;
            QPoint first;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (KeyPixel(lines.pixel(x, y)) && inside++ == 0)
                        first = QPoint(x, y);
            if (inside > 0)
                findings << QStringLiteral("line through \"%1\": %2 pixels from %3,%4")
                                .arg(t.text)
                                .arg(inside)
                                .arg(first.x())
                                .arg(first.y());
        }
        const QString png = QStringLiteral("%1-lines@%2x%3.png").arg(name).arg(lines.width()).arg(lines.height());
        Write(png, lines, findings);
        EXPECT_GT(keyPixels, 500) << png.toStdString() << ": no lines grabbed";
        for (const QString& f : findings)
            ADD_FAILURE() << png.toStdString() << ": " << f.toStdString();
    }
}

namespace {

// A frame of the export view fed directly: a 140 degree swath down to the range, with the
// bathymetry of its ping, in the operator's units, text size and grid mode.
std::unique_ptr<ExportImageAndInfoView> Frame(QSize size, int units, int textSize, int gridMode, double range)
{
    auto view = std::make_unique<ExportImageAndInfoView>(true);
    auto setup = std::make_shared<SonarSetup>();
    setup->SetStartRange(1.0);
    setup->SetStopRange(range);
    setup->GetSetupData().start_angle = 20.0f;
    setup->GetSetupData().end_angle = 160.0f;
    setup->GetSetupData().focus = 12.5f;
    std::strcpy(setup->GetSetupData().sonar_id, "62810-1-b_Simulator");
    view->OnDisplaySetupChanged(setup, ~uint64_t(0));
    view->SetExportSize(size);
    auto state = std::make_shared<SystemState>();
    state->SetUnitSystem(units);
    state->SetDisplayTextSize(textSize);
    state->SetShowGridMode(gridMode);
    view->SetSystemState(state);
    auto bathy = std::make_shared<ProcessedBathyData>();
    bathy->ping_number = 417;
    bathy->time = 1700000000.0;
    bathy->ping_rate = 12.5;
    bathy->nadir_depth = 0.4 * range;
    bathy->sound_velocity = 1490.0;
    bathy->frequency = 400000.0f;
    bathy->bandwidth = 80000.0f;
    bathy->pulse_length = 500.0f;
    for (int i = 0; i <= 100; ++i) {
        const double a = (20.0 + 1.4 * i) * M_PI / 180.0;
        const double r = 0.4 * range / std::sin(a);
        bathy->points.emplace_back(r * std::cos(a), r * std::sin(a));
        bathy->classes.push_back(i % 5);
    }
    view->OnBathyDataReady(bathy);
    auto data = std::make_shared<ProcessedWaterColData>();
    data->image = QImage(256, 400, QImage::Format_ARGB32);
    data->image.fill(Qt::black);
    data->beam_angles = std::make_shared<std::vector<float>>();
    for (int b = 0; b < 256; ++b)
        data->beam_angles->push_back(float((-70.0 + 140.0 * b / 255.0) * M_PI / 180.0));
    data->ping_number = 417;
    data->ping_rate = 12.5;
    view->OnWaterColumnDataReady(data);
    return view;
}

}  // namespace

// Exported frames at the video sizes, as the operator set the wedge: lines keep off the overlay,
// the legends and the depth labels.
TEST(LookOfLines, ExportedFramesKeepLinesOffTheTexts)
{
    const struct {
        const char* name;
        QSize size;
        int units, textSize, gridMode;
        double range;
    } cases[] = {
        {"720p-metric-10-arcs", QSize(1280, 720), 0, 10, 1, 300.0},
        {"720p-imperial-14-both", QSize(1280, 720), 1, 14, 3, 57.3},
        {"1080p-imperial-20-radial", QSize(1920, 1080), 1, 20, 2, 120.0},
        {"720p-metric-1-both", QSize(1280, 720), 0, 1, 3, 40.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ExportImageAndInfoView> view = Frame(c.size, c.units, c.textSize, c.gridMode, c.range);
        EXPECT_GE(view->GetExportWedge()->GetDrawnRangeLabels().size(), 3) << "depth labels drawn";
        const QString name = QStringLiteral("ExportLines-") + c.name;
        // The frame as a person sees it, beside the grab of its lines.
        const QImage frame = view->grab().toImage();
        Write(QStringLiteral("%1@%2x%3.png").arg(name).arg(frame.width()).arg(frame.height()), frame, {});
        CheckLinesClearOfTexts(view.get(), name);
    }
}
