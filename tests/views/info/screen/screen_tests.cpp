// The whole sonar position as a person sees it: the image-and-info view in a 1280 x 1000 window
// under Xvfb, bound through the display facade over the bathymetric sub-facade connected to kestro.
#include "facade/live/BathyFixture.h"

#include "facade/DisplayVeduru.h"
#include "imaging/ProcessedData.h"
#include "views/ColorMapLegendView.h"
#include "views/ImageAndInfoView.h"
#include "views/NotificationWidget.h"
#include "views/SideScanDisplay.h"
#include "views/StatusBarWidget.h"
#include "views/TextOverlay.h"

#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace zelk_gui_facade;

namespace {

bool Black(QRgb c) { return qRed(c) <= 10 && qGreen(c) <= 10 && qBlue(c) <= 10; }

int PingNumber(const TextOverlay* overlay)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Ping Number:\\s+(\\d+)")).match(overlay->GetLine(TextOverlay::PingNumber)->text());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class InfoViewOnScreen : public BathyOnKestro {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no X display (xvfb-run)";
        BathyOnKestro::SetUp();
    }
};

TEST_F(InfoViewOnScreen, ShowsTheHeadsScanInformationSidescanAndStatus)
{
    ConnectSingle();
    ASSERT_TRUE(veduru);
    auto display = std::make_shared<DisplayVeduru>();
    display->BindBathy(veduru);
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(1280, 1000);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    emit display->DisplayChanged(DisplayHint(1 | 2 | 4 | 8));
    emit display->OptionsChanged(OptionsHint(1));

    veduru->SetDisplaySideScan(true);
    veduru->SetDisplayWaterColumn(true);
    veduru->SetPlaying(true);

    TextOverlay* overlay = view.GetTextOverlay();
    ASSERT_TRUE(WaitUntil([&] { return overlay->GetLine(TextOverlay::SonarName)->text().contains("62810-1-b_1234"); },
                          20000))
        << overlay->GetLine(TextOverlay::SonarName)->text().toStdString();
    EXPECT_TRUE(overlay->GetLine(TextOverlay::SonarName)->text().startsWith("Sonar Name:"));
    ASSERT_TRUE(WaitUntil([&] { return PingNumber(overlay) > 0; }, 20000));
    const int first = PingNumber(overlay);
    ASSERT_TRUE(WaitUntil([&] { return PingNumber(overlay) > first; }, 20000));

    // The sidescan picture: shown once the layout says so, and not all black.
    SideScanDisplay* ss = view.GetSideScanDisplay();
    ASSERT_NE(ss, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !ss->isHidden() && ss->height() > 100; }, 20000));
    int sidescanPings = 0;
    QObject::connect(display.get(), &DisplayVeduru::SSReady, &receiver, [&] { ++sidescanPings; });
    ASSERT_TRUE(WaitUntil([&] { return sidescanPings >= 3; }, 30000));
    const QImage window = view.grab().toImage();
    if (const char* png = std::getenv("ZELK_INFO_VIEW_PNG"))  // for a look at the whole view
        window.save(QString::fromLocal8Bit(png));
    const QRect area(ss->GetBaseView()->mapTo(&view, QPoint(0, 0)), ss->GetBaseView()->size());
    int lit = 0;
    for (int y = area.top() + 2; y < area.bottom() - 2; y += 4)
        for (int x = area.left() + 2; x < area.right() - 2; x += 4)
            lit += Black(window.pixel(x, y)) ? 0 : 1;
    EXPECT_GT(lit, 10) << "sidescan area " << area.width() << "x" << area.height();

    // The colour legend's bar runs monotonically through its map along its height.
    ColorMapLegendView* legend = view.GetColourLegend();
    ASSERT_NE(legend, nullptr);
    std::vector<int> grey;
    for (int y = 1; y < legend->height() - 1; ++y)
        grey.push_back(qGray(window.pixel(legend->mapTo(&view, QPoint(10, y)))));
    ASSERT_GT(grey.size(), 10u);
    EXPECT_NE(grey.front(), grey.back());
    const bool rising = grey.back() > grey.front();
    for (size_t i = 1; i < grey.size(); ++i)
        EXPECT_TRUE(rising ? grey[i] >= grey[i - 1] : grey[i] <= grey[i - 1]) << "row " << i;

    // The status strip stands on black.
    StatusBarWidget* strip = view.GetStatusBar();
    ASSERT_NE(strip, nullptr);
    const QPoint stripCorner = strip->mapTo(&view, QPoint(2, 2));
    EXPECT_TRUE(Black(window.pixel(stripCorner))) << std::hex << window.pixel(stripCorner);

    // A click on the strip reopens a closed notification panel.
    NotificationWidget* panel = view.GetNotificationWidget();
    panel->Close();
    EXPECT_TRUE(panel->IsClosed());
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(WaitUntil([&] { return !panel->IsClosed(); }, 5000));

    // Without the head the stream names leave the normal grey for the time-out or error colour.
    QLabel* bathyName = strip->findChild<QLabel*>("bathymetryLabel");
    ASSERT_NE(bathyName, nullptr);
    kestro.Stop();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const QString style = bathyName->styleSheet();
            return style.contains("#CCCCCC") || style.contains("#FFFFFF");
        },
        30000))
        << bathyName->styleSheet().toStdString();
}

}  // namespace
