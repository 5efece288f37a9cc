// The two-item flow layout: one row when both fit, else two.
#include "CustomControls/FlowLayout.h"

#include "GuiApplication.h"
#include "support/LogCapture.h"

#include <QSpacerItem>
#include <QStyle>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Checks the geometry, height and size hint that the layout computes for zero to three fixed-size
// items. Tests add items, call setGeometry with a rectangle, then read the rectangles back through
// itemAt, while heightForWidth and sizeHint are asked for separately. Items 300 and 200 wide are
// the usual pair, so 500 is the width at which one row turns into two. The fixture makes sure the
// application object exists before a test creates widgets.
class FlowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

// Items of fixed hint widths (40 high), owned by the layout.
QSpacerItem* Item(int width) { return new QSpacerItem(width, 40, QSizePolicy::Fixed, QSizePolicy::Fixed); }

TEST_F(FlowLayoutTest, PlacesTwoItemsInOneOrTwoRows)
{
    // With width 600 the spare 100 is halved, giving 300 + 50 and 200 + 50. Below 500 each item
    // takes a full row, and the height is 40 + 4 + 40 = 84. A margin of 5 takes 10 off the usable
    // width and adds 10 to the height, so 509 leaves 499 and wraps, with height 94.
    const struct {
        int margin;
        int width;
        QRect first;
        QRect second;
        int height;
    } cases[] = {
        {0, 600, {0, 0, 350, 40}, {350, 0, 250, 40}, 40},
        {0, 500, {0, 0, 300, 40}, {300, 0, 200, 40}, 40},     // just fits
        {0, 601, {0, 0, 350, 40}, {350, 0, 250, 40}, 40},     // the odd pixel stays empty
        {0, 701, {0, 0, 400, 40}, {400, 0, 300, 40}, 40},     // spare 201: 100 each
        {0, 450, {0, 0, 450, 40}, {0, 44, 450, 40}, 84},
        {0, 499, {0, 0, 499, 40}, {0, 44, 499, 40}, 84},
        {5, 610, {0, 0, 350, 40}, {350, 0, 250, 40}, 50},     // margins narrow, items stay at 0
        {5, 509, {0, 0, 499, 40}, {0, 44, 499, 40}, 94},
    };
    for (const auto& c : cases) {
        // A fresh layout for each case, since items stay in the layout they were added to and it
        // holds two at most.
        FlowLayout layout(c.margin, -1, -1);
        layout.addItem(Item(300));
        layout.addItem(Item(200));
        layout.setGeometry(QRect(0, 0, c.width, 100));
        EXPECT_EQ(layout.itemAt(0)->geometry(), c.first) << c.width;
        EXPECT_EQ(layout.itemAt(1)->geometry(), c.second) << c.width;
        EXPECT_EQ(layout.heightForWidth(c.width), c.height) << c.width;
    }
}

TEST_F(FlowLayoutTest, SizeHintFollowsTheParentWidth)
{
    QWidget parent;
    auto* layout = new FlowLayout(0, 5, -1);
    parent.setLayout(layout);
    layout->addItem(Item(300));
    layout->addItem(Item(200));
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->expandingDirections(), Qt::Vertical);
    EXPECT_EQ(layout->minimumSize(), QSize(0, 0));

    // The width comes from the parent, not from an earlier setGeometry call; none is made here.
    parent.resize(520, 100);  // measured at 500: one row, the widths add
    // 300 + 200 plus 10, with margin 0 and horizontal spacing 5. The wrapped hint below has the
    // same 10 on top of 300.
    EXPECT_EQ(layout->sizeHint(), QSize(510, 40));
    parent.resize(519, 100);  // measured at 499: two rows, the wider item counts
    EXPECT_EQ(layout->sizeHint(), QSize(310, 84));
}

TEST_F(FlowLayoutTest, HorizontalSpacingFallsBackToTheParent)
{
    QWidget parent;
    auto* own = new FlowLayout(0, -1, -1);
    parent.setLayout(own);
    // Compared with the style's own answer instead of a fixed number, because the metric differs
    // between styles.
    EXPECT_EQ(own->HorizontalSpacing(),
              parent.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &parent));
    FlowLayout given(0, 7, -1);
    EXPECT_EQ(given.HorizontalSpacing(), 7);
    // With neither a spacing of its own nor a parent to ask, the layout reports -1.
    FlowLayout orphan(0, -1, -1);
    EXPECT_EQ(orphan.HorizontalSpacing(), -1);
}

TEST_F(FlowLayoutTest, FewerItemsThanTwoAreLaidOutWithoutReadingPastThem)
{
    FlowLayout layout(0, 0, 0);
    layout.setGeometry(QRect(0, 0, 300, 100));
    EXPECT_EQ(layout.heightForWidth(300), 0);
    EXPECT_EQ(layout.sizeHint(), QSize(0, 0));  // no parent: measured at the layout's own width

    layout.addItem(Item(100));
    layout.setGeometry(QRect(0, 0, 300, 100));
    // A single item is stretched to the whole width, not kept at its hint of 100.
    EXPECT_EQ(layout.itemAt(0)->geometry(), QRect(0, 0, 300, 40));
    // Narrower than the item's hint, yet still one row of 40.
    EXPECT_EQ(layout.heightForWidth(50), 40);
    EXPECT_EQ(layout.sizeHint(), QSize(100, 40));
    EXPECT_EQ(layout.itemAt(1), nullptr);
    EXPECT_EQ(layout.itemAt(-1), nullptr);
    EXPECT_EQ(layout.takeAt(3), nullptr);

    QLayoutItem* taken = layout.takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(layout.count(), 0);
    // takeAt hands the item over to the caller, so the layout's destructor no longer frees it.
    delete taken;
}

TEST_F(FlowLayoutTest, AThirdItemIsReportedAndLeftOut)
{
    LogCapture log("FlowLayout");
    FlowLayout layout(0, 0, 0);
    layout.addItem(Item(300));
    layout.addItem(Item(200));
    // Two items must stay silent, which ties the message checked below to the third one.
    EXPECT_FALSE(log.Has("only supports 2"));
    QSpacerItem* third = Item(100);
    layout.addItem(third);
    EXPECT_TRUE(log.Has("Flow Layout only supports 2 layout items"));
    layout.setGeometry(QRect(0, 0, 600, 100));
    EXPECT_EQ(layout.itemAt(1)->geometry(), QRect(350, 0, 250, 40));
    // A null rectangle shows that setGeometry never reached the third item.
    EXPECT_EQ(third->geometry(), QRect());
}

}  // namespace
