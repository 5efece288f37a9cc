// The foldable group box and the combo box whose choice can be taken back.
#include "CustomControls/CancellableComboBox.h"
#include "CustomControls/DropDownGroupBox.h"

#include "GuiApplication.h"
#include "support/LogCapture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Exercises two small widgets. CancellableComboBox keeps the current and the previous index, and
// CancelSelection goes back to the previous one without a signal but with a log line, which
// LogCapture counts. DropDownGroupBox ties the visibility of one content widget to its check mark.
class SmallControls : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

void Fill(QComboBox& box)
{
    // Adding items to an empty QComboBox selects the first one by itself, which is why the tests
    // start from index 0.
    box.addItems({"zero", "one", "two", "three"});
}

TEST_F(SmallControls, ACancelledChoiceReturnsToTheEntryBeforeItSilently)
{
    const struct {
        const char* how;
        // The first way names the base class and so goes past the derived class's own
        // setCurrentIndex; the record has to be kept on that path too.
        void (*choose)(CancellableComboBox&, int);
    } ways[] = {
        {"user (base class)", [](CancellableComboBox& b, int i) { b.QComboBox::setCurrentIndex(i); }},
        {"setCurrentIndex, signals on", [](CancellableComboBox& b, int i) { b.setCurrentIndex(i); }},
        {"setCurrentIndex, signals blocked",
         [](CancellableComboBox& b, int i) {
             const bool was = b.blockSignals(true);
             b.setCurrentIndex(i);
             b.blockSignals(was);
         }},
    };
    for (const auto& way : ways) {
        CancellableComboBox box;
        Fill(box);  // the first item is recorded: current 0
        // Attached after Fill, so the automatic selection of the first item is not counted.
        QSignalSpy changed(&box, &CancellableComboBox::currentIndexChanged);
        way.choose(box, 2);
        EXPECT_EQ(box.currentIndex(), 2) << way.how;
        EXPECT_EQ(box.PreviousIndex(), 0) << way.how;
        EXPECT_EQ(box.CurrentRecordedIndex(), 2) << way.how;
        // The count depends on the way taken, as a blocked box emits nothing, so the cancel is
        // compared with this number and not with a fixed one.
        const int emitted = changed.count();
        EXPECT_LE(emitted, 1) << way.how << ": one change, at most one signal";

        LogCapture log("CancellableComboBox");
        box.CancelSelection();
        EXPECT_EQ(box.currentIndex(), 0) << way.how;
        EXPECT_EQ(box.CurrentRecordedIndex(), 0) << way.how;
        EXPECT_EQ(changed.count(), emitted) << way.how << ": cancelling emits nothing";
        EXPECT_EQ(log.Count("Item selection is cancelled"), 1u) << way.how;
        // The silence must end with the cancel, or the next real choice would go unnoticed.
        EXPECT_FALSE(box.signalsBlocked()) << way.how;
    }
}

TEST_F(SmallControls, CancelWithoutAnEarlierChoiceDoesNothing)
{
    // An empty box has index -1 and nothing to go back to, so neither the index nor the log
    // changes.
    CancellableComboBox empty;
    LogCapture log("CancellableComboBox");
    empty.CancelSelection();
    EXPECT_EQ(empty.currentIndex(), -1);
    EXPECT_TRUE(log.Lines().empty());

    // A blocked state set by the caller survives a cancel.
    CancellableComboBox box;
    Fill(box);
    box.QComboBox::setCurrentIndex(3);
    box.blockSignals(true);
    box.CancelSelection();
    EXPECT_TRUE(box.signalsBlocked());
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST_F(SmallControls, FoldingGroupBoxHidesItsContentAndBorderWhenUnchecked)
{
    DropDownGroupBox box;
    EXPECT_TRUE(box.styleSheet().contains("QGroupBox::indicator:checked { image: url(:/spinbox_up_arrow); }\n"));
    // Among style rules of equal weight the last one wins, so this one stands at the end to
    // override any border set earlier.
    EXPECT_TRUE(box.styleSheet().endsWith("QGroupBox:unchecked { border: 0; }\n"));
    // Null content is accepted and leaves the box without a check mark, as there is nothing to
    // fold.
    box.SetContent(nullptr);
    EXPECT_FALSE(box.isCheckable());

    auto* content = new QLabel("inside", &box);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(content);
    box.SetContent(content);
    // The content can only report itself visible once the box around it is shown.
    box.show();
    EXPECT_TRUE(box.isCheckable());
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(content->isVisible());

    box.setChecked(false);
    EXPECT_FALSE(content->isVisible());
    box.setChecked(true);
    EXPECT_TRUE(content->isVisible());
}

}  // namespace
