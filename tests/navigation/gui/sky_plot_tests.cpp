// The sky plot's table model, its plot and its dialog bound to a scripted status sub-facade: the
// satellite systems and labels, the status texts, the red cells of a lost signal, and the rule
// that the models change only while the dialog is shown.

#include "ScriptedVedurus.h"

#include "navigation/gui/GNSSChannelStatus.h"
#include "navigation/gui/SkyPlot.h"
#include "navigation/gui/SkyPlotDialog.h"
#include "navigation/gui/SkyPlotViewModel.h"

#include <QBrush>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Resolves the index through the model and flattens the value to text, so numbers and strings can
// be compared alike. An invalid value also becomes an empty string, so an empty result alone does
// not tell a missing value from a blank one; the checks that need that difference call data() and
// isValid() directly.
QString Cell(const SkyPlotViewModel& m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role).toString();
}

TEST(SkyPlotViewModel, DecodesChannelsIntoColumnsBySatelliteSystem)
{
    SkyPlotViewModel model;
    // Each satellite is a column and each of its values a row. The first satellite has azimuth
    // 12.5 in row 2, elevation 45 in row 3 and signal strengths 41 and 0 in rows 4 and 5.
    model.SetChannels({Channel(51, 5, 12.5f, 45.0f, 41.0f, 0.0f), Channel(52, 1, 270.0f, 10.0f, 0.0f, 0.5f),
                       Channel(75, 11, 0.0f, 89.5f)});
    EXPECT_EQ(model.rowCount(), 6);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.GetGpsCount(), 1);
    EXPECT_EQ(model.GetGlonassCount(), 2);

    EXPECT_EQ(Cell(model, 0, 0), "51");
    // Numbers above 51 count as GLONASS and are shown less 51: 52 becomes 1 and 75 becomes 24,
    // while 51 itself is still GPS and keeps its number.
    EXPECT_EQ(Cell(model, 0, 1), "1");
    EXPECT_EQ(Cell(model, 0, 2), "24");
    EXPECT_EQ(Cell(model, 1, 0), "L1 Phase Lock");
    EXPECT_EQ(Cell(model, 1, 1), "") << "status 1 has no text";
    EXPECT_EQ(Cell(model, 1, 2), "L2 Phase Lock");
    EXPECT_FLOAT_EQ(model.data(model.index(2, 0)).toFloat(), 12.5f);
    EXPECT_FLOAT_EQ(model.data(model.index(3, 2)).toFloat(), 89.5f);
    EXPECT_FLOAT_EQ(model.data(model.index(4, 0)).toFloat(), 41.0f);

    // The PRN row carries the system's colour on white; a lost signal shows a red cell.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkRed));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(model.data(model.index(3, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    // Only a strength of exactly zero is lost here: the first satellite has 0 on L2, the second 0
    // on L1. The second's 0.5 on L2 must stay uncoloured, so rounding to whole numbers before the
    // comparison would break this.
    EXPECT_EQ(model.data(model.index(5, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(model.data(model.index(4, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(model.data(model.index(5, 1), Qt::BackgroundRole).isValid()) << "0.5 dB is a signal";
    EXPECT_FALSE(model.data(model.index(4, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0), Qt::BackgroundRole).isValid());

    EXPECT_FALSE(model.data(model.index(0, 3)).isValid()) << "beyond the satellites";
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.headerData(4, Qt::Vertical).toString(), "L1 SNR");
    // Row 6 is one past the last row, and its header reads as empty text.
    EXPECT_EQ(model.headerData(6, Qt::Vertical).toString(), "");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toInt(), 2);
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());

    // An empty list must reset the two counters as well as the columns, since the plot's labels
    // show them.
    model.SetChannels({});
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.GetGpsCount() + model.GetGlonassCount(), 0);
}

TEST(GNSSChannelStatus, TrackingStatusTexts)
{
    // The L2 texts repeat the L1 texts six codes later, for example 5 and 11 for phase lock. The
    // gaps at 1, 4, 7 and 10 and everything from 12 up to the largest 16-bit value give an empty
    // text.
    const std::vector<std::pair<uint16_t, QString>> cases = {
        {0, "L1 Idle"},        {1, ""},         {2, "L1 Acquisition"}, {3, "L1 Code Lock"}, {4, ""},
        {5, "L1 Phase Lock"},  {6, "L2 Idle"},  {7, ""},               {8, "L2 Acquisition"},
        {9, "L2 Code Lock"},   {10, ""},        {11, "L2 Phase Lock"}, {12, ""},           {65535, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GNSSChannelStatus::TrackingStatusText(c.first), c.second) << c.first;
}

TEST(SkyPlot, EmptyPlotShowsZeroCountsAndSurvivesTinySizes)
{
    auto model = std::make_shared<SkyPlotViewModel>();
    SkyPlot plot;
    plot.SetModel(model);
    plot.resize(300, 200);
    // Grabbing renders the widget without showing it, so the paint code runs here.
    QImage first = plot.grab().toImage();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(plot.GpsCountLabel()->text(), "GPS: 0");
    EXPECT_EQ(plot.GlonassCountLabel()->text(), "GLONASS: 0");

    // A satellite on a plot with no room draws nothing infinite.
    model->SetChannels({Channel(3, 5, 10.0f, 20.0f)});
    // The grabbed images are ignored: the loop only requires that painting copes with almost no
    // area or none.
    for (QSize size : {QSize(30, 30), QSize(1, 1), QSize(0, 0)}) {
        plot.resize(size);
        plot.grab();
    }
    EXPECT_EQ(plot.GpsCountLabel()->text(), "GPS: 1");
}

struct SkyPlotDialogTest : ::testing::Test {
    // Must stay declared before the scripted object, whose initializer takes its address; members
    // are built in declaration order and destroyed in reverse.
    IVeduruSignals emitter;
    std::shared_ptr<ScriptedStatusVeduru> veduru = std::make_shared<ScriptedStatusVeduru>(&emitter);
    SkyPlotDialog dialog;

    static ApplanixStatusInfo WithSatellites(std::vector<ApplanixDataDefinitions::ChannelStatus> primary,
                                             std::vector<ApplanixDataDefinitions::ChannelStatus> secondary)
    {
        ApplanixStatusInfo s;
        s.primarySatellites = std::move(primary);
        s.secondarySatellites = std::move(secondary);
        return s;
    }
};

TEST_F(SkyPlotDialogTest, ModelsChangeOnlyWhileTheDialogIsShown)
{
    EXPECT_EQ(dialog.windowTitle(), "Sky Plot");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // The status is in place before binding, so the zero columns below come from the dialog being
    // hidden and not from a lack of data.
    veduru->status = WithSatellites({Channel(5, 5, 0, 45)}, {});
    dialog.SetVeduru(veduru);
    EXPECT_EQ(dialog.PrimaryModel()->columnCount(), 0) << "hidden: the record is only kept";

    dialog.show();
    veduru->Publish(WithSatellites({Channel(5, 5, 0, 45), Channel(60, 3, 90, 0)}, {Channel(7, 0, 180, 30)}));
    EXPECT_EQ(dialog.PrimaryModel()->columnCount(), 2);
    EXPECT_EQ(dialog.SecondaryModel()->columnCount(), 1);
    auto* table = dialog.findChild<QTableView*>("primaryTableView");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->columnCount(), 2);
    // The header keeps its own section count, so this shows that the view was told of the change,
    // not just that the model holds two columns.
    EXPECT_EQ(table->horizontalHeader()->count(), 2) << "the table follows the new column count";

    // Hidden again: updates are not shown, and showing keeps the previous satellites.
    dialog.hide();
    // An empty status would clear both models if it were taken over while hidden; the two columns
    // after showing again prove that it was not.
    veduru->Publish(WithSatellites({}, {}));
    dialog.show();
    EXPECT_EQ(dialog.PrimaryModel()->columnCount(), 2);
    // The next update while shown replaces both lists: one primary satellite is left, and the
    // empty secondary list removes the earlier one.
    veduru->Publish(WithSatellites({Channel(9, 5, 0, 10)}, {}));
    EXPECT_EQ(dialog.PrimaryModel()->columnCount(), 1);
    EXPECT_EQ(dialog.SecondaryModel()->columnCount(), 0);
}

TEST_F(SkyPlotDialogTest, OtherChangesLeaveTheDialogUnchanged)
{
    // Shown before binding, so visibility cannot be what holds back the updates below.
    dialog.show();
    dialog.SetVeduru(veduru);
    veduru->Publish(WithSatellites({Channel(5, 5, 0, 45)}, {}));
    ASSERT_EQ(dialog.PrimaryModel()->columnCount(), 1);
    const int reads = veduru->reads;
    // Changed without an announcement: a dialog that wrongly read again would raise the read count
    // and drop to zero columns.
    veduru->status = WithSatellites({}, {});
    emit emitter.VeduruChanged(VeduruHint(VeduruHint::AllChanged));
    // Sets all 64 hint bits, so no INS change of any kind may cause a read.
    emit emitter.INSChanged(INSHint(~uint64_t(0)));
    emit emitter.ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged));
    EXPECT_EQ(veduru->reads, reads);
    EXPECT_EQ(dialog.PrimaryModel()->columnCount(), 1);
}

}  // namespace
