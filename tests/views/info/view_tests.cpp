// The image-and-info view built for displays of one, two and three sonars: its parts, the corner
// of the text overlay, the logo's size, the sidescan visibility and the version line.
#include "FakeDisplay.h"

#include "services/static/Branding.h"
#include "views/DualWedge.h"
#include "views/ImageAndInfoView.h"
#include "views/NotificationWidget.h"
#include "views/ScalingGraphicsView.h"
#include "views/SideScanDisplay.h"
#include "views/StatusBarWidget.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QPixmap>
#include <QSplitter>
#include <QTest>

using namespace zelk_gui_facade;

namespace {

std::shared_ptr<FakeDisplay> BathyDisplay(QStringList ids)
{
    auto d = std::make_shared<FakeDisplay>();
    d->layout.sonarIds = std::move(ids);
    d->layout.statusBar = true;
    d->layout.sidescanCreated = true;
    d->layout.qualityLegend = true;
    d->layout.logo = true;
    d->layout.headTexts = QStringList{QStringLiteral("4.2.45")};
    return d;
}

}  // namespace

TEST(ImageAndInfoView, WedgeByNumberOfSonars)
{
    struct Case {
        QStringList ids;
        bool single;
        bool pair;
    };
    const Case cases[] = {
        {{QStringLiteral("A")}, true, false},
        {{QStringLiteral("A"), QStringLiteral("B")}, false, true},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        auto display = BathyDisplay(c.ids);
        ImageAndInfoView view;
        view.SetVeduru(display);
        EXPECT_EQ(qobject_cast<WedgeWidget*>(view.GetWedge()) != nullptr, c.single) << c.ids.size();
        EXPECT_EQ(dynamic_cast<DualWedge*>(view.GetWedge()) != nullptr, c.pair) << c.ids.size();
        EXPECT_EQ(display->relayRequests.size(), size_t(c.single || c.pair ? c.ids.size() : 0));
        // Without a wedge the rest of the view is still there.
        EXPECT_NE(view.GetStatusBar(), nullptr);
        EXPECT_NE(view.GetSideScanDisplay(), nullptr);
        EXPECT_EQ(view.minimumSizeHint(), QSize(0, 0));
    }
}

TEST(ImageAndInfoView, PartsFollowTheLayoutFlags)
{
    auto display = std::make_shared<FakeDisplay>();  // neither status bar, sidescan nor logo
    display->layout.sonarIds = QStringList{QStringLiteral("A")};
    ImageAndInfoView view;
    view.SetVeduru(display);
    EXPECT_EQ(view.GetStatusBar(), nullptr);
    EXPECT_EQ(view.GetSideScanDisplay(), nullptr);
    EXPECT_EQ(view.GetLogoView(), nullptr);
    EXPECT_EQ(view.GetSplitter()->count(), 1);
    EXPECT_EQ(view.AlignmentOf(view.GetNotificationWidget()), Qt::AlignRight | Qt::AlignBottom);
    emit display->DisplayChanged(DisplayHint(1 | 2));  // skipped parts are skipped
}

TEST(ImageAndInfoView, OverlayCornerByTheSectorsEndEdge)
{
    auto display = BathyDisplay({QStringLiteral("A")});
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(800, 600);
    EXPECT_EQ(view.AlignmentOf(view.GetTextOverlay()), Qt::AlignLeft | Qt::AlignBottom);
    struct Case {
        double end;
        double rotation;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {230, 0, Qt::AlignLeft | Qt::AlignTop},     {170, 0, Qt::AlignLeft | Qt::AlignBottom},
        {245, 0, Qt::AlignLeft | Qt::AlignTop},     {270, 0, Qt::AlignRight | Qt::AlignBottom},
        {290, 0, Qt::AlignRight | Qt::AlignBottom}, {300, 0, Qt::AlignLeft | Qt::AlignBottom},
        {200, 40, Qt::AlignLeft | Qt::AlignTop},    {200, 70, Qt::AlignRight | Qt::AlignBottom},
    };
    for (const Case& c : cases) {
        display->settings.setupValue16 = 0.0;
        display->settings.setupValue20 = c.end;
        display->settings.wedgeRotation = c.rotation;
        emit display->DisplayChanged(DisplayHint(2));
        EXPECT_EQ(view.AlignmentOf(view.GetTextOverlay()), c.alignment) << c.end << " " << c.rotation;
    }
}

TEST(ImageAndInfoView, LogoScalesWithTheViewWidthButNotBelowFortyPercent)
{
    const QPixmap logo(Branding::GetLogoResource());
    ASSERT_FALSE(logo.isNull());
    auto display = BathyDisplay({QStringLiteral("A")});
    ImageAndInfoView view;
    view.SetVeduru(display);
    ASSERT_NE(view.GetLogoView(), nullptr);
    EXPECT_EQ(view.GetLogoView()->objectName(), QStringLiteral("LogoView"));
    struct Case {
        int width;
        double scale;
    };
    for (const Case& c : {Case{400, 0.4}, Case{3290, 2.0}, Case{1645, 1.0}}) {
        view.resize(c.width, 600);
        emit display->DisplayChanged(DisplayHint(2));
        EXPECT_EQ(view.GetLogoView()->size(), QSize(int(logo.width() * c.scale), int(logo.height() * c.scale)))
            << c.width;
    }
}

TEST(ImageAndInfoView, LayoutBitShowsTheSidescanAndTheFirmware)
{
    auto display = BathyDisplay({QStringLiteral("A")});
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(800, 600);
    view.show();
    SideScanDisplay* ss = view.GetSideScanDisplay();
    QLabel* version = Child<QLabel>(view.GetStatusBar(), "versionLabel");
    EXPECT_TRUE(ss->isHidden());

    display->layout.sidescanShown = true;
    emit display->DisplayChanged(DisplayHint(2));  // only the placement
    EXPECT_TRUE(ss->isHidden());
    EXPECT_EQ(version->text(), QStringLiteral("Version: 11.3.0   FW: Unknown"));

    emit display->DisplayChanged(DisplayHint(1));
    EXPECT_FALSE(ss->isHidden());
    EXPECT_EQ(version->text(), QStringLiteral("Version: 11.3.0   FW: 4.2.45"));

    display->layout.sidescanShown = false;
    display->layout.headTexts.clear();  // no firmware text: "Unknown", not a read past the list
    emit display->DisplayChanged(DisplayHint(1));
    EXPECT_TRUE(ss->isHidden());
    EXPECT_EQ(version->text(), QStringLiteral("Version: 11.3.0   FW: Unknown"));
}

TEST(ImageAndInfoView, ClickOnTheStripReopensAClosedPanel)
{
    auto display = BathyDisplay({QStringLiteral("A")});
    display->status.insStatus.message = QStringLiteral("POS failed");
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(800, 600);
    view.show();
    NotificationWidget* panel = view.GetNotificationWidget();
    emit display->DisplayChanged(DisplayHint(8));
    EXPECT_FALSE(panel->isHidden());
    panel->Close();
    EXPECT_TRUE(panel->isHidden());

    QTest::mouseClick(view.GetStatusBar(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(display->notificationRequests, 1);
    EXPECT_FALSE(panel->isHidden());

    // A gone display leaves every handler without effect.
    display.reset();
    QTest::mouseClick(view.GetStatusBar(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(panel->isHidden());
}
