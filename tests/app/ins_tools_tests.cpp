// The program's "ins_tools" creator: a key list naming it gives the "INS Tools" item with the
// tools panel bound to the Veduru's selected bathymetric sonar.

#include "CustomControls/PanelItem.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SettingsPanelItemFactory.h"
#include "app/GuiCreators.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/Veduru.h"
#include "navigation/gui/ToolsPanel.h"
#include "services/AppFolderTest.h"
#include "services/FilePath.h"

#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

class InsToolsItem : public AppFolderTest {
protected:
    void TearDown() override
    {
        SettingsPanelItemFactory::SetCreator(QStringLiteral("ins_tools"), nullptr);
        AppFolderTest::TearDown();
    }
};

TEST_F(InsToolsItem, AKeyListNamingItGivesTheBoundToolsPanel)
{
    WriteFile(GetConfigFolder() + "bathy_sonar_factorysettings.ini",
              "[basic_settings_widgets]\n1=ins_tools,true\n");
    RegisterGuiCreators();
    auto veduru = std::make_shared<Veduru>();
    SettingsPanel page(BathyPanelGroup, veduru, false);
    ASSERT_EQ(page.GetItems().size(), 1u);
    EXPECT_EQ(page.GetItems()[0]->GetTitle(), "INS Tools");
    auto* panel = page.findChild<ToolsPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetVeduru(), veduru->GetBathy());
    EXPECT_EQ(panel->GetINSVeduru().get(), static_cast<IINSVeduru*>(veduru->GetBathy().get()));
    // No sonar: the POS tools wait; the TSS1 dialog opens.
    EXPECT_FALSE(panel->findChild<QPushButton*>("setupWizardButton")->isEnabled());
    panel->findChild<QPushButton*>("tss1Button")->click();
    auto* tss1 = panel->findChild<QDialog*>("Tss1SetupDialog");
    ASSERT_NE(tss1, nullptr);
    EXPECT_TRUE(tss1->isVisible());
    tss1->close();
}
