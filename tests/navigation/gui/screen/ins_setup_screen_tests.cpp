// The INS setup wizard and the tools panel in real windows: every page is drawn with its fields
// (not a blank page), and the antenna pictures are in the primary antenna list.

#include "../ScriptedSelected.h"

#include "navigation/gui/ApplanixSetupWizard.h"
#include "navigation/gui/ToolsPanel.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zelk_gui_facade;

namespace {

// Counts the distinct colours on every second pixel each way, about a quarter of the image. A
// blank page yields very few, while drawn text and fields yield many.
int Colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// Does nothing unless the screenshot folder is set, so ordinary runs write no files.
void Save(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("ZELK_SCREENSHOT_DIR"))
        image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

}  // namespace

TEST(InsSetupOnScreen, EveryPageShowsItsFieldsAndTheAntennasTheirPictures)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    auto facade = std::make_shared<ScriptedSelected>();
    ApplanixDataDefinitions::COMPortParameters com3;
    com3.inputSelect = 4;
    com3.outputSelect = 1;
    facade->setup->SetCOMPortParameters(3, com3);
    {
        // The block destroys the wizard before the panel is bound to the same facade.
        ApplanixSetupWizard wizard(INSSystem(), facade->GetINSSetup(), facade, {});
        wizard.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        for (int page = 0; page < 4; ++page) {
            QCoreApplication::processEvents();
            const QImage image = wizard.grab().toImage();
            // Pages are numbered from one in the file names: page 0 gives ins_setup_page1.png.
            Save(image, (std::string("ins_setup_page") + char('1' + page) + ".png").c_str());
            // Only the upper two thirds count, 400 rows of 600, so the wizard's buttons at the
            // bottom cannot make a blank page pass.
            EXPECT_GT(Colours(image.copy(0, 0, image.width(), image.height() * 2 / 3)), 20) << page;
            wizard.next();
        }
        auto* antennas = wizard.findChild<QComboBox*>("antennaComboBox");
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(antennas->itemIcon(i).pixmap(32, 32).toImage().isNull()) << i;
        // The fourth entry must have no icon, so the pictures belong to particular antennas and
        // are not a common default.
        EXPECT_TRUE(antennas->itemIcon(3).isNull());
    }
    ToolsPanel panel;
    // Set before the binding, so the panel finds it on its first look at the facade.
    facade->info.firmwareSupported = true;
    panel.SetVeduru(std::shared_ptr<SelectedBathyVeduru>(facade));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage tools = panel.grab().toImage();
    Save(tools, "ins_tools_panel.png");
    EXPECT_GT(Colours(tools), 10);
    panel.close();
    ScriptedSelected::DrainEvents();
}
