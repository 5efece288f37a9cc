// The POS system status dialog fed status and configuration records through its hooks: each fault
// flag lights only its own indicator, the corrections show "in use" or "not used", nothing can be
// clicked, and the configuration hides the auxiliary GNSS box.

#include "navigation/gui/ApplanixFaultDetectionDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Feeds records straight into the dialog's two hooks, without a facade or a POS, and reads the
// result from child widgets found by object name. The check boxes serve as three-state lamps:
// partially checked stands for unknown until the first status arrives, and afterwards for a
// correction that is not used. Indicators collects them in flag order, so the index in the vector
// is the flag number that the tests compare with.
std::vector<QCheckBox*> Indicators(ApplanixFaultDetectionDialog& d)
{
    std::vector<QCheckBox*> all;
    for (int f = 0; f < ApplanixFaultCount; ++f) {
        auto* c = d.findChild<QCheckBox*>(ApplanixFaultDetectionDialog::IndicatorName(f));
        // A non-void function cannot use ASSERT. A missing box is reported here and its null is
        // still stored, so that later indices keep matching their flags.
        EXPECT_TRUE(c) << f;
        all.push_back(c);
    }
    return all;
}

// These four flags report something in use rather than a fault, so their indicators follow another
// rule than the rest.
bool IsCorrection(int f)
{
    return f == GscBit6 || f == GscBit7 || f == GscBit8 || f == GscBit9;
}

TEST(FaultDetectionDialog, BeforeAnyDataEverythingIsUnknownAndNothingCanBeClicked)
{
    ApplanixFaultDetectionDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Applanix System Status");
    const auto all = Indicators(dialog);
    ASSERT_EQ(all.size(), 35u);
    // Counts all check boxes in the dialog, so one without a flag behind it would be noticed.
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 35);
    dialog.show();
    for (QCheckBox* c : all) {
        ASSERT_TRUE(c);
        EXPECT_EQ(c->checkState(), Qt::PartiallyChecked) << c->objectName().toStdString();
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // The box is disabled, so the click must not move it to another state.
        QTest::mouseClick(c, Qt::LeftButton);
        EXPECT_EQ(c->checkState(), Qt::PartiallyChecked) << c->objectName().toStdString();
    }
    EXPECT_EQ(dialog.findChild<QLabel*>("noBadIMUFrames")->text(), "?");
    EXPECT_EQ(dialog.findChild<QLabel*>("posVersionLabel")->text(), "POS Version");
    EXPECT_EQ(dialog.findChild<QLabel*>("marineStar_4")->text(), "Not Ready");
    EXPECT_EQ(dialog.findChild<QLabel*>("marineStar_5")->text(), "Not Active");
    EXPECT_EQ(dialog.findChild<QLabel*>("marineStar_11")->text(), "N/A");
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("auxiliaryGNSSGroupBox")->isVisible());
}

TEST(FaultDetectionDialog, EachFlagLightsOnlyItsIndicator)
{
    ApplanixFaultDetectionDialog dialog;
    const auto all = Indicators(dialog);
    ASSERT_EQ(all.size(), size_t(ApplanixFaultCount));
    for (int set = 0; set < ApplanixFaultCount; ++set) {
        // A fresh record in each round has just one flag set, so the dialog must also turn off the
        // indicator of the round before.
        ApplanixStatusInfo status;
        status.faults[size_t(set)] = 1;
        dialog.OnApplanixStatusChanged(status);
        for (int f = 0; f < ApplanixFaultCount; ++f) {
            Qt::CheckState expected = Qt::Unchecked;
            // With GscBit6 set, its own box is unchecked, the three other corrections are
            // partially checked and the remaining 31 boxes are unchecked. With an ordinary flag
            // set, all four corrections are partially checked.
            if (IsCorrection(f))
                expected = f == set ? Qt::Unchecked : Qt::PartiallyChecked;  // in use / not used
            else if (f == set)
                expected = Qt::Checked;
            EXPECT_EQ(all[size_t(f)]->checkState(), expected)
                << "flag " << set << " indicator " << all[size_t(f)]->objectName().toStdString();
        }
    }
}

TEST(FaultDetectionDialog, CountsTextsAndVersions)
{
    ApplanixFaultDetectionDialog dialog;
    dialog.show();
    ApplanixStatusInfo status;
    // The largest 16-bit count; taken as a signed 16-bit number it would show as -1.
    status.imuFailures = 65535;
    status.lbandStatus = "<b>Tracking</b>";
    status.lbandMarineStarOperationMode = "G2";
    dialog.OnApplanixStatusChanged(status);
    EXPECT_EQ(dialog.findChild<QLabel*>("noBadIMUFrames")->text(), "65535");
    auto* first = dialog.findChild<QLabel*>("marineStar_1");
    EXPECT_EQ(first->text(), "<b>Tracking</b>");
    // Plain text keeps markup in a received string from being interpreted, so the tags appear as
    // characters.
    EXPECT_EQ(first->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.findChild<QLabel*>("marineStar_11")->text(), "G2");

    ApplanixGUI gui;
    gui.firmwareVersion = "10.23";
    gui.systemVersion = "MV-320";
    gui.primaryGnssVersion = "BD982";
    gui.secondaryGnssVersion = "OPT";
    gui.com3InputAuxGnss = false;
    dialog.OnApplanixGUIChanged(gui);
    EXPECT_EQ(dialog.findChild<QLabel*>("posVersionLabel")->text(), "POS Version (10.23)");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("posVersionLine")->text(), "MV-320");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("primaryGNSSLine")->text(), "BD982");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("optionsLine")->text(), "OPT");
    auto* aux = dialog.findChild<QGroupBox*>("auxiliaryGNSSGroupBox");
    const QRect imuPlace = dialog.findChild<QGroupBox*>("imuGroupBox")->geometry();
    EXPECT_FALSE(aux->isVisible());
    gui.com3InputAuxGnss = true;
    dialog.OnApplanixGUIChanged(gui);
    EXPECT_TRUE(aux->isVisible());
    // Showing the box may leave layout work in the event queue. Running it first compares the
    // settled position; only the corner is compared, so the size may change.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.findChild<QGroupBox*>("imuGroupBox")->geometry().topLeft(), imuPlace.topLeft());
}

}  // namespace
