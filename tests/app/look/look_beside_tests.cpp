// A recording played beside a live view on the 1280 x 720 laptop screen (app_look_fit_tests):
// both views share the width and neither is narrower than its text overlay, the splitter's
// handle stands out, no two range labels lie over each other; over a bright image the overlay's
// lines, the quality legend's texts and the range labels read against the pixels behind them;
// closing the playback gives the keys back to the live view at once and leaves no empty band
// under the bar. A finding names the window, the widget and the measure; each fails.
#include "LookCheck.h"
#include "LookWaterColumn.h"

#include "facade/live/BathyFixture.h"

#include "BottomPanelControls/PlaybackControlsView.h"
#include "Export/sessions/ExportImageAndInfoView.h"
#include "imaging/ProcessedData.h"
#include "model/SonarSetup.h"
#include "CustomControls/PanelItem.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "app/MainWindow.h"
#include "app/MultiSonarView.h"
#include "facade/BathyVeduru.h"
#include "facade/DisplayVeduru.h"
#include "facade/Veduru.h"
#include "machines/playback/PlaybackFixtures.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "views/BathBottomQualityLegend.h"
#include "views/DualWedge.h"
#include "views/ImageAndInfoView.h"
#include "views/ScalingGraphicsView.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QDialog>
#include <QDockWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace zelk_gui_facade;

namespace {

bool BesideOnLaptopScreen()
{
    return std::getenv("DISPLAY") && QGuiApplication::platformName() == "xcb" &&
           QGuiApplication::primaryScreen()->geometry().size() == QSize(1280, 720);
}

void BesideSettle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QString ViewName(const SonarLayoutItem* item)
{
    const auto display = item->GetDisplayVeduru();
    const DisplayLayout layout = display ? display->GetDisplayLayout() : DisplayLayout();
    return QStringLiteral("SonarLayoutItem %1 (%2)")
        .arg(item->GetProtegeId())
        .arg(layout.live ? QStringLiteral("live") : QStringLiteral("playback"));
}

std::vector<SonarLayoutItem*> ItemsBeside(MainWindow& window)
{
    std::vector<SonarLayoutItem*> items;
    QSplitter* splitter = window.GetSonarViewLayout() ? window.GetSonarViewLayout()->GetSplitter() : nullptr;
    for (int i = 0; splitter && i < splitter->count(); ++i)
        if (auto* item = qobject_cast<SonarLayoutItem*>(splitter->widget(i)); item && item->isVisible())
            items.push_back(item);
    return items;
}

std::vector<WedgeWidget*> WedgesOf(const ImageAndInfoView* view)
{
    std::vector<WedgeWidget*> wedges;
    if (auto* single = qobject_cast<WedgeWidget*>(view->GetWedge()))
        wedges.push_back(single);
    else if (view->GetWedge())
        for (WedgeWidget* w : view->GetWedge()->findChildren<WedgeWidget*>())
            wedges.push_back(w);
    return wedges;
}

class BesideFindings {
public:
    void Add(const QString& what) { m_all << what; }
    void Report() const
    {
        for (const QString& f : m_all)
            ADD_FAILURE() << f.toStdString();
    }

private:
    QStringList m_all;
};

// Width, share and handle of the views beside each other, and their range labels.
void CheckBeside(MainWindow& window, const QString& where, BesideFindings& out)
{
    BesideSettle();
    const std::vector<SonarLayoutItem*> items = ItemsBeside(window);
    if (items.size() != 2) {
        out.Add(QStringLiteral("%1: %2 views beside each other, not 2").arg(where).arg(items.size()));
        return;
    }
    int total = 0;
    for (SonarLayoutItem* item : items) {
        total += item->width();
        const ImageAndInfoView* view = item->GetView();
        const TextOverlay* overlay = view ? view->GetTextOverlay() : nullptr;
        if (!overlay)
            continue;
        // The playback of the fixtures' bathymetric pings shows the quality legend as the live view.
        if (!view->GetQualityLegend() || !view->GetQualityLegend()->isVisible())
            out.Add(QStringLiteral("%1, %2: no Bottom Quality legend").arg(where, ViewName(item)));
        if (item->width() < overlay->sizeHint().width())
            out.Add(QStringLiteral("%1, %2: %3 px wide, narrower than its text overlay's %4 px")
                        .arg(where, ViewName(item))
                        .arg(item->width())
                        .arg(overlay->sizeHint().width()));
        // Every shown line of the overlay whole inside its view.
        const QRect inside(view->mapToGlobal(QPoint(0, 0)), view->size());
        for (const QLabel* line : overlay->findChildren<QLabel*>()) {
            if (!line->isVisible() || line->text().isEmpty())
                continue;
            const QRect at(line->mapToGlobal(QPoint(0, 0)), line->sizeHint());
            if (!inside.contains(at))
                out.Add(QStringLiteral("%1, %2: overlay line \"%3\" at %4 px of %5 cut by the view's edge")
                            .arg(where, ViewName(item), line->text().left(40))
                            .arg(at.right() - inside.left())
                            .arg(inside.width()));
        }
        for (WedgeWidget* wedge : WedgesOf(view)) {
            const QHash<QString, QRect> labels = wedge->GetDrawnRangeLabels();
            for (auto a = labels.begin(); a != labels.end(); ++a)
                for (auto b = std::next(a); b != labels.end(); ++b)
                    if (a.value().adjusted(1, 1, -1, -1).intersects(b.value().adjusted(1, 1, -1, -1)))
                        out.Add(QStringLiteral("%1, %2: range labels \"%3\" and \"%4\" overlap (%5 px by %6 px)")
                                    .arg(where, ViewName(item), a.key(), b.key())
                                    .arg((a.value() & b.value()).width())
                                    .arg((a.value() & b.value()).height()));
        }
    }
    // A view opened beside another takes an equal share.
    const int difference = std::abs(items[0]->width() - items[1]->width());
    if (difference * 10 > total)
        out.Add(QStringLiteral("%1: the views share %2 px as %3 and %4 px, not equally")
                    .arg(where)
                    .arg(total)
                    .arg(items[0]->width())
                    .arg(items[1]->width()));
    // The handle between them: wide enough to take and lighter than the frames beside it.
    QSplitter* splitter = window.GetSonarViewLayout()->GetSplitter();
    QSplitterHandle* handle = splitter->handle(1);
    if (!handle || handle->width() < 4) {
        out.Add(QStringLiteral("%1, the splitter's handle: %2 px wide, under 4").arg(where).arg(handle ? handle->width() : 0));
        return;
    }
    const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
    const QImage grab = window.screen()
                            ->grabWindow(0, origin.x() - 3, origin.y(), handle->width() + 6, handle->height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    double inside = 0.0, beside = 0.0;
    int n = 0;
    for (int y = 0; y < grab.height(); y += 4, ++n) {
        inside += look::Luminance(grab.pixel(3 + handle->width() / 2, y));
        beside += std::max(look::Luminance(grab.pixel(0, y)), look::Luminance(grab.pixel(grab.width() - 1, y)));
    }
    const double ratio = n ? look::Contrast(inside / n, beside / n) : 0.0;
    if (ratio < 1.5)
        out.Add(QStringLiteral("%1, the splitter's handle: contrast %2 against the views beside it, below 1.5")
                    .arg(where)
                    .arg(ratio, 0, 'f', 2));
}

// The image area of every view bright: the black behind the wedges and the wedges' scenes white.
void BrightenImages(MainWindow& window)
{
    for (SonarLayoutItem* item : ItemsBeside(window))
        for (QGraphicsView* view : item->GetView()->findChildren<QGraphicsView*>())
            if (view->scene() && view->objectName() != QLatin1String("LogoView")) {
                view->scene()->setBackgroundBrush(Qt::white);
                view->viewport()->update();
            }
}

// The quality legend's texts where it paints them (7 pt, baselines as it draws them).
void AddLegendTexts(look::Look& look, const BathBottomQualityLegend* legend, const QWidget* root = nullptr)
{
    if (!legend || !(root ? legend->isVisibleTo(root) : legend->isVisible()))
        return;
    QFont font = legend->font();
    font.setPointSize(7);
    const QFontMetrics metrics(font);
    const auto add = [&](const QPoint& baseline, const QString& text) {
        look.AddSceneText(legend, metrics.boundingRect(text).translated(baseline), text);
    };
    add(QPoint(0, 10), QStringLiteral("Bottom"));
    add(QPoint(0, 20), QStringLiteral("Quality"));
}

}  // namespace

TEST(LookFitBeside, APlaybackBesideTheLiveViewReadsAndGivesTheKeysBack)
{
    if (!BesideOnLaptopScreen())
        GTEST_SKIP() << "runs on the 1280 x 720 screen of app_look_fit_tests (ZELK_LOOK_SCREEN=1280x720x24)";
    REQUIRE_PRIVATE_NETWORK();
    if (!QFile::exists(KestroProcess::Program()))
        GTEST_SKIP() << "kestro is not built beside the test binary";
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    SetRecordingArea(area.path());
    SetSonarBuilderFactory(nullptr);
    WriteLastUsedSonars({});
    const QString session = area.filePath("2024-05-01-12_30_45");
    ASSERT_NO_FATAL_FAILURE(playtest::WriteSmallSession(session, 300));
    const QString serial = "1241";
    KestroAt head;
    ASSERT_TRUE(head.Start("127.0.0.1", serial, kKestroPartNumber));
    PrepareHeadSettings(kKestroPartNumber, KestroHeadInfo()->GetModelKind(), {serial});

    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    BesideSettle();
    if (auto* dialog = qobject_cast<QDialog*>(window->GetConnectionDialog()); dialog && dialog->isVisible())
        dialog->reject();
    const std::shared_ptr<Veduru> veduru = window->GetVeduru();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(RequestHead("127.0.0.1", serial, 0));
    veduru->Connect(request);
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetProteges().empty(); }, 30000));
    auto* bar = window->GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return bar->currentWidget() && bar->currentWidget()->isEnabled(); }, 30000));
    const int liveId = veduru->GetCurrentProtege().id;
    BesideSettle();
    const int barHeight = window->GetBottomPanel()->height();

    // The recording opened while the head pings, as Ctrl+Shift+O opens it.
    ASSERT_TRUE(veduru->OpenRecording(session));
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<PlaybackControlsView*>(bar->currentWidget()) &&
                                       bar->currentWidget()->isEnabled(); },
                          20000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<SonarLayoutItem*> items = ItemsBeside(*window);
            if (items.size() != 2)
                return false;
            // The live head's depth grid is labelled (the recording of the fixtures has no grid).
            for (SonarLayoutItem* item : items)
                if (item->GetProtegeId() == liveId)
                    for (WedgeWidget* wedge : WedgesOf(item->GetView()))
                        if (!wedge->GetDrawnRangeLabels().isEmpty())
                            return true;
            return false;
        },
        20000))
        << "the live view draws its range labels: " << [&] {
               QString all;
               for (SonarLayoutItem* item : ItemsBeside(*window))
                   for (WedgeWidget* wedge : WedgesOf(item->GetView()))
                       all += QStringLiteral("%1 %2 px: %3 labels; ")
                                  .arg(ViewName(item))
                                  .arg(item->width())
                                  .arg(wedge->GetDrawnRangeLabels().size());
               window->grab().save(QStringLiteral("/tmp/look126_beside_fail.png"));
               return all.toStdString();
           }();
    BesideFindings findings;
    CheckBeside(*window, QStringLiteral("MainWindow-beside at 1280 x 720"), findings);

    // Over a bright image every text of the views measured against the pixels behind it, the live
    // overlay with its lines of a ping.
    const auto shownLines = [&] {
        int shown = 0;
        for (SonarLayoutItem* item : ItemsBeside(*window))
            if (item->GetProtegeId() == liveId)
                for (const QLabel* line : item->GetView()->GetTextOverlay()->findChildren<QLabel*>())
                    shown += line->isVisible() && !line->text().isEmpty();
        return shown;
    };
    EXPECT_TRUE(WaitUntil([&] { return shownLines() >= 6; }, 10000)) << shownLines() << " overlay lines shown";
    BrightenImages(*window);
    BesideSettle();
    look::Look look;
    for (SonarLayoutItem* item : ItemsBeside(*window)) {
        AddLegendTexts(look, item->GetView()->GetQualityLegend());
        for (WedgeWidget* wedge : WedgesOf(item->GetView())) {
            const QHash<QString, QRect> labels = wedge->GetDrawnRangeLabels();
            for (auto it = labels.begin(); it != labels.end(); ++it)
                look.AddSceneText(wedge->GetView()->viewport(), it.value(), it.key());
        }
    }
    // Rendered at once with the texts it is checked against: no paint is pending between them.
    MultiSonarView* views = window->GetSonarViewLayout();
    for (const look::Finding& f : look.CheckRendered(views, views->grab().toImage(), QStringLiteral("MultiSonarView-bright")))
        if (f.what.startsWith(QLatin1String("contrast")))
            findings.Add(QStringLiteral("%1, over a bright image: %2").arg(f.png, f.what));

    // Closed, the playback gives the keys to the live view at once, and its bar's height goes.
    veduru->CloseCurrent();
    ASSERT_TRUE(WaitUntil([&] { return ItemsBeside(*window).size() == 1; }, 5000));
    BesideSettle();
    if (veduru->GetCurrentProtege().id != liveId)
        findings.Add(QStringLiteral("MainWindow after the playback closed: the current view is %1, not the live view %2")
                         .arg(veduru->GetCurrentProtege().id)
                         .arg(liveId));
    if (std::abs(window->GetBottomPanel()->height() - barHeight) > 2)
        findings.Add(QStringLiteral("MainWindow after the playback closed, BottomPanel: %1 px high, %2 px before it "
                                    "opened")
                         .arg(window->GetBottomPanel()->height())
                         .arg(barHeight));
    // A key of the live view works at once: B takes the blue_to_yellow colour map.
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_B);
    const auto live = veduru->GetBathyVeduru(liveId);
    if (!live || !WaitUntil([&] { return live->GetOptions().colorMap == QLatin1String("blue_to_yellow"); }, 5000))
        findings.Add(QStringLiteral("MainWindow after the playback closed: the key B did not reach the live view"));
    window->close();
    QMetaObject::invokeMethod(window.get(), "_OnAboutToQuit");
    window.reset();
    QCoreApplication::processEvents();
    findings.Report();
}

// Every item of the playback page of the side panel disabled (as before a recording's first
// state, or a field its switch turns off): each disabled text reads at 3:1 or more against what
// is behind it.
TEST(LookFitBeside, DisabledFieldsOfThePlaybackPanelRead)
{
    if (!BesideOnLaptopScreen())
        GTEST_SKIP() << "runs on the 1280 x 720 screen of app_look_fit_tests (ZELK_LOOK_SCREEN=1280x720x24)";
    REQUIRE_PRIVATE_NETWORK();
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    SetRecordingArea(area.path());
    WriteLastUsedSonars({});
    const QString session = area.filePath("2024-05-01-12_30_45");
    ASSERT_NO_FATAL_FAILURE(playtest::WriteSmallSession(session, 100));
    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui", "-OpenRecording", session});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* stack = window->GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<PlaybackControlsView*>(stack->currentWidget()) &&
                                       stack->currentWidget()->isEnabled(); },
                          20000));
    if (auto* dialog = qobject_cast<QDialog*>(window->GetConnectionDialog()); dialog && dialog->isVisible())
        dialog->reject();
    auto* scroll = window->GetSettingsDock()->findChild<QScrollArea*>("SettingsScrollArea");
    auto* page = qobject_cast<SettingsPanel*>(window->GetSidePanel()->GetStack()->currentWidget());
    ASSERT_TRUE(scroll && page);
    BesideFindings findings;
    for (const QPointer<PanelItem>& item : page->GetItems()) {
        if (!item || !item->isVisible())
            continue;
        item->SetExpanded(true);
        BesideSettle();
        scroll->ensureWidgetVisible(item, 0, 0);
        // The item's fields disabled, its title bar as it is.
        std::vector<QWidget*> disabled;
        for (QWidget* w : item->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isEnabled() && !qobject_cast<QAbstractButton*>(w)) {
                w->setEnabled(false);
                disabled.push_back(w);
            }
        BesideSettle();
        look::Look look;
        for (const look::Finding& f : look.Check(window.get(), QStringLiteral("MainWindow-playback-disabled-") + item->GetKey()))
            if (f.what.startsWith(QLatin1String("contrast")) && f.what.contains(QLatin1String("below 3.0")))
                findings.Add(QStringLiteral("%1, the side panel's item \"%2\" disabled: %3").arg(f.png, item->GetKey(), f.what));
        for (QWidget* w : disabled)
            w->setEnabled(true);
        item->SetExpanded(false);
    }
    window->close();
    QMetaObject::invokeMethod(window.get(), "_OnAboutToQuit");
    window.reset();
    QCoreApplication::processEvents();
    findings.Report();
}

// A frame exported over echoes bright everywhere: the overlay's lines, the quality legend's texts
// and the depth labels measured against the pixels behind them in the frame itself.
TEST(LookOfBrightFrames, TextsOfAFrameOverBrightEchoesRead)
{
    ExportImageAndInfoView view(true);
    std::shared_ptr<ProcessedWaterColData> frame;
    QObject::connect(&view, &ExportImageAndInfoView::ExportDataReady,
                     [&frame](std::shared_ptr<ProcessedWaterColData> d) { frame = std::move(d); });
    auto setup = std::make_shared<SonarSetup>();
    setup->SetStartRange(1.0);
    setup->SetStopRange(300.0);
    setup->GetSetupData().start_angle = 20.0f;
    setup->GetSetupData().end_angle = 160.0f;
    setup->GetSetupData().focus = 12.5f;
    std::strcpy(setup->GetSetupData().sonar_id, "62810-x_Simulator");
    view.OnDisplaySetupChanged(setup, ~uint64_t(0));
    view.SetExportSize(QSize(1280, 720));
    // Bright behind the image as well: every text of the frame stands on bright pixels.
    for (QGraphicsView* v : view.findChildren<QGraphicsView*>())
        if (v->scene() && v->objectName() != QLatin1String("LogoView"))
            v->scene()->setBackgroundBrush(QColor(250, 250, 250));
    QImage bright(256, 400, QImage::Format_ARGB32);
    bright.fill(qRgb(250, 250, 250));
    const auto data = look::WaterColumnPing(bright);
    view.OnWaterColumnDataReady(data);
    view.OnWaterColumnDataReady(data);
    ASSERT_TRUE(frame);
    look::Look look;
    AddLegendTexts(look, view.GetQualityLegend(), &view);
    QWidget* viewport = view.GetExportWedge()->GetView()->viewport();
    const QHash<QString, QRect> labels = view.GetExportWedge()->GetDrawnRangeLabels();
    EXPECT_FALSE(labels.isEmpty()) << "depth labels drawn";
    for (auto it = labels.begin(); it != labels.end(); ++it)
        look.AddSceneText(viewport, it.value(), it.key());
    for (const look::Finding& f : look.CheckRendered(&view, frame->image, QStringLiteral("ExportView-bright")))
        if (f.what.startsWith(QLatin1String("contrast")))
            ADD_FAILURE() << f.png.toStdString() << ", over bright echoes: " << f.what.toStdString();
}
