// The bathymetric page of the side panel as a person sees it: a real window 900 pixels high under Xvfb
// on a real facade without a sonar, with the shipped list; the X screen is grabbed and the items'
// headers and bodies are checked by a python3 PIL reader.

#include "CustomControls/PanelItem.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "facade/Veduru.h"
#include "facade/api/VeduruHints.h"

#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zelk_gui_facade;

TEST(SidePanelOnScreen, HeadersAndBodiesOfTheBathymetricPage)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    auto veduru = std::make_shared<Veduru>();
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.move(0, 0);
    window.resize(320, 900);
    SidePanel side(&window);
    side.resize(320, 900);
    side.SetVeduru(veduru);
    emit veduru->VeduruChanged(VeduruHint(1));
    // The panel takes the width its page needs; the window follows it.
    window.resize(side.width(), 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SettingsPanel* page = side.GetPage(BathyPanelGroup);
    ASSERT_NE(page, nullptr);

    QStringList items;
    QStringList seen;
    for (const auto& item : page->GetItems()) {
        ASSERT_TRUE(item);
        const QRect r(item->mapToGlobal(QPoint(0, 0)), item->size());
        if (r.bottom() >= 900)
            break;
        const int header = item->findChild<QWidget*>(QStringLiteral("expanderButton"))->height();
        items << QStringLiteral("%1,%2,%3,%4,%5,%6")
                     .arg(r.x() + 1)
                     .arg(r.y())
                     .arg(r.width() - 2)
                     .arg(r.height())
                     .arg(header)
                     .arg(item->IsExpanded() ? 1 : 0);
        seen << item->GetKey() + (item->IsExpanded() ? "+" : "-");
    }
    for (const char* want : {"view_field+", "predefinded_panel+", "research-", "developer_tools-"})
        EXPECT_TRUE(seen.contains(QLatin1String(want))) << want << " in " << seen.join(' ').toStdString();
    QCoreApplication::processEvents();

    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    const QString png = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/bathy_page.png");
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, window.width(), 900).save(png));
    QProcess reader;
    reader.start("/usr/bin/python3", {QStringLiteral(ZELK_PANELS_SCREEN_DIR "/side_panel_pixels.py"), png,
                                      items.join(';')});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardOutput().toStdString()
                                    << reader.readAllStandardError().toStdString() << " items "
                                    << items.join(';').toStdString();
}
