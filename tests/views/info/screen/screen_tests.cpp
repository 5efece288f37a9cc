// The whole sonar position as a person sees it: the image-and-info view in a 1280 x 1000 window
// under Xvfb, bound through a display over the bathymetric sub-facade connected to kestro.
#include "facade/live/BathyFixture.h"

#include "facade/DisplayVeduru.h"
#include "imaging/ProcessedData.h"
#include "views/DisplaySource.h"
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

using namespace zelk_gui_facade;

namespace {

// The display over one bathymetric sub-facade: its records copied on request, its change bits
// re-announced with the display's own.
class BathyDisplay : public DisplaySource {
public:
    explicit BathyDisplay(std::shared_ptr<BathyVeduru> bathy)
        : m_bathy(bathy), m_relayDisplay(std::make_shared<DisplayVeduru>())
    {
        m_relayDisplay->BindBathy(bathy);
        BathyVeduru* b = bathy.get();
        connect(b, &BathyVeduru::SSReady, this, &DisplaySource::SSReady);
        connect(b, &BathyVeduru::ShowNotification, this, &DisplaySource::ShowNotification);
        connect(b, &IVeduruSignals::BathyChanged, this, [this](BathyHint h) {
            if (h.Has(BathyHint::AllChanged))
                emit DisplayChanged(DisplayHint(1));
            if (h.Has(BathyHint::DisplaySetupChanged))
                emit DisplayChanged(DisplayHint(2));
            if (h.Has(BathyHint::ImageInfoChanged))
                emit DisplayChanged(DisplayHint(4));
            if (h.Has(BathyHint::StatusChanged | BathyHint::S7kChanged))
                emit DisplayChanged(DisplayHint(8));
        });
        connect(b, &IVeduruSignals::INSChanged, this, [this](INSHint) { emit DisplayChanged(DisplayHint(8)); });
        connect(b, &IVeduruSignals::OptionsChanged, this, [this](OptionsHint h) { emit OptionsChanged(h); });
    }
    DisplayViewLayout GetDisplayLayout() override
    {
        DisplayViewLayout l;
        const auto b = m_bathy.lock();
        if (!b)
            return l;
        const BathyState s = b->GetBathyState();
        l.statusBar = l.sidescanCreated = l.qualityLegend = l.logo = true;
        l.sidescanShown = s.displaySidescan;
        l.sidescanLength = s.sidescanLength;
        l.sonarIds = s.sonarIds;
        l.nickNames = s.nickNames;
        l.headTexts = s.firmwareTexts;
        return l;
    }
    DisplaySettings GetDisplaySettings() override
    {
        const auto b = m_bathy.lock();
        return b ? b->GetDisplaySettings() : DisplaySettings();
    }
    DisplayStatus GetStatusBarInfo() override
    {
        DisplayStatus s;
        if (const auto b = m_bathy.lock()) {
            s.s7k = b->GetS7kInfo();
            s.sonarStatus = b->GetSonarStatusInfo();
            s.insConnection = b->GetConnectionInfo();
            s.insStatus = b->GetStatusInfo();
            s.applanix = b->GetApplanixStatus();
            s.imageInfo = b->GetDisplaySettings().imageInfo;
        }
        return s;
    }
    OptionsSettings GetOptions() override
    {
        const auto b = m_bathy.lock();
        return b ? b->GetOptions() : OptionsSettings();
    }
    std::shared_ptr<ProcessedSideScanData> GetSS() override
    {
        const auto b = m_bathy.lock();
        return b ? b->GetSS() : nullptr;
    }
    std::shared_ptr<WedgeVeduru> GetWedgeVeduruForSonar(const QString& id) override
    {
        // The relay's edits reach the sub-facade through a display facade bound to it.
        return m_relayDisplay->GetWedgeVeduruForSonar(id);
    }
    void RequestNotification() override
    {
        if (const auto b = m_bathy.lock())
            b->RequestNotification();
    }
    void SetNotificationFlag(bool pending) override
    {
        if (const auto b = m_bathy.lock())
            b->SetNotificationFlag(pending);
    }

private:
    std::weak_ptr<BathyVeduru> m_bathy;
    std::shared_ptr<DisplayVeduru> m_relayDisplay;
};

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
    auto display = std::make_shared<BathyDisplay>(veduru);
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
    QObject::connect(display.get(), &DisplaySource::SSReady, &receiver, [&] { ++sidescanPings; });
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
