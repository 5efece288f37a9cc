// The dialog "Export to grid DB" over a real grid export facade, exporter and grid processor on
// recordings the test writes (the grids go to a collecting branch): the opening range, the range
// and grid size an export is started with, the controls during and after an export, Stop, a
// window close during an export, and a recording without bathymetry.

#include "machines/playback/PlaybackFixtures.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "Export/S7kExport/GridDbExportDialog.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "facade/PardoExportVeduru.h"
#include "machines/Branches.h"
#include "model/NodePackets.h"
#include "nodes/TrafficNode.h"
#include "remote/nodes/IBranchProvider.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace zelk_gui_facade;
using namespace playtest;

namespace {

struct Pings : ProcessPacketNodeNoChange {
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override
    {
        if (packet->GetType() == BathyPointsType)
            seen.push_back(std::static_pointer_cast<BathyPointsPacket>(packet)->GetData()->GetPingNumber());
    }
    std::vector<int> seen;
};

struct Provider : IBranchProvider {
    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override { return nullptr; }
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override { return nullptr; }
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override { return nullptr; }
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override
    {
        params = p;
        if (refuse)
            return nullptr;  // as when no grid line could be made in the database
        auto branch = std::make_unique<GridGeneratorBranch>(p);
        branch->GetTrafficFilter()->AddOutput(&pings);
        if (!failWith.empty())
            QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady,
                             [this](std::shared_ptr<Grid>, std::function<void()>, std::function<void(std::string)> failed) {
                                 failed(failWith);
                             });
        return branch;
    }
    GridGeneratorParams params;
    Pings pings;
    bool refuse = false;
    std::string failWith;  // the database's answer to every grid chunk
};

// Pings 100..400 of one head, a tenth of a second apart; without bathymetry when asked.
std::vector<Ping> Recording(bool bathy = true)
{
    std::vector<Ping> out;
    for (int p = 100; p <= 400; ++p)
        out.push_back({p, 1000.0 + 0.1 * (p - 100), bathy, true});
    return out;
}

struct Controls {
    explicit Controls(GridDbExportDialog& d)
        : from(d.findChild<EditableDoubleSlider*>("spinFrom")),
          to(d.findChild<EditableDoubleSlider*>("spinTo")),
          size(d.findChild<QComboBox*>("comboBoxGridSize")),
          bar(d.findChild<QProgressBar*>("progressBar")),
          info(d.findChild<QLabel*>("infoLabel")),
          close(d.findChild<QPushButton*>("closeButton")),
          stop(d.findChild<QPushButton*>("cancelButton")),
          exportButton(d.findChild<QPushButton*>("exportButton"))
    {
    }
    // Enabled controls, in the order from, to, grid size, Close, Stop, Export.
    std::string Enabled() const
    {
        std::string s;
        for (QWidget* w : std::initializer_list<QWidget*>{from, to, size, close, stop, exportButton})
            s += w->isEnabled() ? '1' : '0';
        return s;
    }
    EditableDoubleSlider* from;
    EditableDoubleSlider* to;
    QComboBox* size;
    QProgressBar* bar;
    QLabel* info;
    QPushButton* close;
    QPushButton* stop;
    QPushButton* exportButton;
};

class GridDbDialog : public ::testing::Test {
protected:
    void Open(bool bathy = true)
    {
        folder.Write(Recording(bathy));
        pardo = std::make_shared<PardoExportVeduru>(folder.Path() + "/0/sonarFile.zqm", &provider);
        dialog.SetExportVeduru(pardo);
        dialog.show();
    }
    // Runs fn once from inside the export (the processor turns the event loop per ping).
    void During(std::function<void()> fn) { QTimer::singleShot(0, &dialog, std::move(fn)); }

    SessionFolder folder;
    Provider provider;
    std::shared_ptr<PardoExportVeduru> pardo;
    GridDbExportDialog dialog;
    Controls c{dialog};
};

TEST_F(GridDbDialog, OpensAtTheRecordingsRangeWithTheControlsOfTheForm)
{
    Open();
    EXPECT_EQ(c.from->GetValue(), 100.0);
    EXPECT_EQ(c.to->GetValue(), 400.0);
    for (EditableDoubleSlider* s : {c.from, c.to}) {
        EXPECT_EQ(s->GetMinimum(), 100.0);
        EXPECT_EQ(s->GetMaximum(), 400.0);
    }
    EXPECT_EQ(c.size->count(), 2);
    EXPECT_EQ(c.size->currentData().toDouble(), 0.5);
    EXPECT_EQ(c.bar->minimum(), 1);
    EXPECT_EQ(c.bar->value(), 1);
    EXPECT_TRUE(c.info->text().isEmpty());
    EXPECT_EQ(c.Enabled(), "111101") << "Stop waits for an export";
}

TEST_F(GridDbDialog, ExportsTheWholePingsOfTheSlidersWithTheChosenGridSize)
{
    Open();
    c.from->SetValue(200.4);  // the fields hold whole pings
    c.to->SetValue(300.2);
    c.size->setCurrentIndex(1);  // "1 m"
    std::string during;
    bool closedDuring = true;
    During([&] {
        during = c.Enabled();
        dialog.close();
        dialog.reject();
        closedDuring = !dialog.isVisible();
    });
    QTest::mouseClick(c.exportButton, Qt::LeftButton);
    EXPECT_EQ(during, "000010") << "only Stop during the export";
    EXPECT_FALSE(closedDuring) << "the window stays while its export runs";
    EXPECT_EQ(provider.params.bin_size, 1.0);
    ASSERT_FALSE(provider.pings.seen.empty());
    EXPECT_EQ(provider.pings.seen.front(), 200);
    EXPECT_EQ(provider.pings.seen.back(), 300);
    EXPECT_EQ(c.Enabled(), "000100") << "only Close after Done";
    EXPECT_EQ(c.info->text(), "Done!");
    EXPECT_EQ(c.bar->value(), 100);
    EXPECT_TRUE(pardo->GetExportState().done);

    QTest::mouseClick(c.close, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(GridDbDialog, StopShowsTheCancelTextAndLeavesOnlyClose)
{
    Open();
    During([&] { QTest::mouseClick(c.stop, Qt::LeftButton); });
    QTest::mouseClick(c.exportButton, Qt::LeftButton);
    EXPECT_EQ(c.info->text(), "Export canceled, partially exported grid can be deleted in Pardo");
    EXPECT_EQ(c.bar->value(), 1);
    EXPECT_EQ(c.Enabled(), "000100");
    const PardoExportState s = pardo->GetExportState();
    EXPECT_TRUE(s.cancelled);
    EXPECT_FALSE(s.done);
    EXPECT_FALSE(s.exporting);
    EXPECT_LT(provider.pings.seen.size(), 301u);
}

TEST_F(GridDbDialog, ARecordingWithoutBathymetryGivesAnEmptyRangeAndNoExport)
{
    Open(false);
    const PardoExportState s = pardo->GetExportState();
    EXPECT_LT(s.lastPing, s.firstPing) << "an empty range";
    EXPECT_EQ(c.from->GetValue(), 0.0);
    EXPECT_EQ(c.to->GetValue(), 0.0);
    EXPECT_FALSE(c.exportButton->isEnabled());
    EXPECT_TRUE(c.close->isEnabled());
}

// Grids the database did not take, or no grid line at all: the dialog says why, never "Done!",
// and a new export can be started.
TEST_F(GridDbDialog, AnExportWhoseGridsWereNotWrittenShowsTheError)
{
    struct Case {
        bool refuse;
        const char* failWith;
        const char* shown;
    } cases[] = {
        {false, "ERROR:  relation \"grid_data_staging\" does not exist",
         "1 of 1 grid chunks were not written to the grid database: ERROR:  relation \"grid_data_staging\" does not "
         "exist"},
        {true, "", "The grid export did not run: No grid line could be made in the grid database (is it reachable?)"},
    };
    Open();
    for (const Case& k : cases) {
        provider.refuse = k.refuse;
        provider.failWith = k.failWith;
        QTest::mouseClick(c.exportButton, Qt::LeftButton);
        EXPECT_EQ(c.info->text().toStdString(), k.shown);
        EXPECT_EQ(c.Enabled(), "111101") << "ready for another try";
        const PardoExportState s = pardo->GetExportState();
        EXPECT_FALSE(s.done);
        EXPECT_EQ(s.error.toStdString(), k.shown);
    }
}

TEST(GridDbDialogAlone, WithoutAFacadeStopOnlyUpdatesTheDialog)
{
    GridDbExportDialog dialog;
    Controls c(dialog);
    {
        auto gone = std::make_shared<PardoExportVeduru>("/nowhere/0/sonarFile.zqm", nullptr);
        dialog.SetExportVeduru(gone);
    }
    QTest::mouseClick(c.exportButton, Qt::LeftButton);  // nothing to start
    dialog.OnCancel();  // Stop is disabled without a running export
    EXPECT_EQ(c.info->text(), "Export canceled, partially exported grid can be deleted in Pardo");
    EXPECT_EQ(c.bar->value(), 1);
}

// The dialog opens as high as its rows need: no empty band under its buttons.
TEST(GridDbDialogAlone, OpensAsHighAsItsRowsNeed)
{
    GridDbExportDialog dialog;
    Controls c(dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int below = dialog.height() - (c.exportButton->geometry().bottom() + 1);
    EXPECT_LE(below, 2 * dialog.layout()->contentsMargins().bottom() + 4) << below << " px under the buttons";
}

}  // namespace
