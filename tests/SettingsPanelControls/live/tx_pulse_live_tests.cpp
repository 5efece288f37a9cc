// The transmit pulse panel on a real head: what the operator sets in the panel reaches kestro
// (read back by a second command client), and what the facade is told shows in the panel.

#include "PanelOnKestro.h"

#include "CustomControls/FrequencyComboBox.h"
#include "CustomControls/MenuDriver.h"
#include "SettingsPanelControls/PanelInput.h"
#include "SettingsPanelControls/TxPulseView.h"
#include "facade/api/TXVeduru.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zelk_gui_facade;

namespace {

// Drives the transmit pulse panel against a connected head and checks both directions: a panel
// gesture is confirmed by asking the head through query, a facade setter by the text the panel
// then shows. Bind connects first and builds the panel inside the callback it hands to Connect, so
// a test calls Bind before it touches panel. The head answers in its own time, so a change is
// mostly awaited with WaitUntil for up to 20 seconds instead of being compared at once.
class TxPulseOnKestro : public PanelOnKestro {
protected:
    void TearDown() override
    {
        // The panel is bound to veduru and goes first. As a plain member it would otherwise live
        // until the fixture's destructor, after the base TearDown has run.
        panel.reset();
        PanelOnKestro::TearDown();
    }
    void Bind(const QString& partNumber)
    {
        Connect(partNumber, [&] {
            panel = std::make_unique<TxPulseView>(BathyPanelGroup);
            panel->SetVeduru(veduru);
            panel->resize(300, 600);
            panel->show();
            QApplication::setActiveWindow(panel.get());
        });
        // A fatal assertion ends only the function it stands in, so after a failed Connect control
        // still arrives here, where panel may be null. The tests repeat this check after Bind for
        // the same reason.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitUntil([&] { return panel->isEnabled(); }, 20000));
    }
    template <class T>
    T* Get(const char* name) const
    {
        // ASSERT_NE needs a void function, so a missing child is recorded under its name and null
        // goes back to the caller.
        T* w = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* PingRateButton() const { return Get<QWidget>("pingRateControl")->findChild<QPushButton*>(); }

    std::unique_ptr<TxPulseView> panel;
};

TEST_F(TxPulseOnKestro, RateAndFrequencyReachTheHeadAndFacadeChangesShow)
{
    Bind(kKestroPartNumber);
    if (HasFatalFailure())
        return;

    // A short range on the head, so that 15 Hz is within its ping rate.
    const QString range = query.Line("range 0 20");
    ASSERT_TRUE(range.contains(" 20.0")) << range.toStdString();
    ASSERT_TRUE(ChooseFromMenu(PingRateButton(), {"Fixed", "15 Hz"}));
    EXPECT_TRUE(WaitUntil([&] { return query.Line("set_rate") == "set_rate 15.0 # in Hz"; }, 20000))
        << query.Line("set_rate").toStdString() << "; sent " << commands.join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return PingRateButton()->text() == "Fixed: 15 Hz"; }, 20000))
        << PingRateButton()->text().toStdString();

    // A listed frequency other than the current one, typed in and left.
    auto* frequency = Get<FrequencyComboBox>("frequencyControl");
    ASSERT_GE(frequency->count(), 2);
    const QString current = frequency->currentData(Qt::UserRole).toString();
    QString typed;
    // Searches from the end for an entry that differs from the current one. With entries 200 and
    // 400 and 400 current, the last is skipped and 200 is typed.
    for (int i = frequency->count() - 1; i >= 0 && typed.isEmpty(); --i)
        if (frequency->itemData(i, Qt::UserRole).toString() != current)
            typed = frequency->itemData(i, Qt::UserRole).toString();
    frequency->setFocus();
    // With the old text selected the first key replaces it; otherwise the digits would be added to
    // the current frequency.
    frequency->lineEdit()->selectAll();
    QTest::keyClicks(frequency->lineEdit(), typed);
    PingRateButton()->setFocus();  // leaves the field
    EXPECT_TRUE(WaitUntil([&] { return query.Ask("set_tx").value(0) == typed.toDouble(); }, 20000))
        << "typed " << typed.toStdString() << ", head " << query.Line("set_tx").toStdString() << "; list "
        << static_cast<QStringListModel*>(frequency->model())->stringList().join(",").toStdString() << " limits "
        << frequency->toolTip().toStdString() << "; sent " << commands.join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return frequency->currentText() == FormatFrequency(typed); }, 20000))
        << frequency->currentText().toStdString();

    // A facade setter: the head takes it and the panel shows it.
    veduru->GetTX()->SetPingRate(20);
    EXPECT_TRUE(WaitUntil([&] { return PingRateButton()->text() == "Fixed: 20 Hz"; }, 20000))
        << PingRateButton()->text().toStdString();
    EXPECT_EQ(query.Ask("set_rate").value(0), 20.0);
}

TEST_F(TxPulseOnKestro, VexaStepsReachTheHead)
{
    Bind(QStringLiteral("62810-1-bbbdbb"));
    if (HasFatalFailure())
        return;
    auto* scanning = Get<QCheckBox>("scanningCheckBox");
    ASSERT_TRUE(scanning->isVisibleTo(panel.get())) << "the head reports no Vexa module";
    ASSERT_TRUE(scanning->isEnabled()) << scanning->toolTip().toStdString();
    auto* steps = Get<EditableDoubleSlider>("beamsDoubleSlider");
    // A click toggles, so a head that is already scanning is left alone. The 20 is expected only
    // right after switching on here, as a head found scanning may hold another number.
    if (!scanning->isChecked()) {
        scanning->click();
        ASSERT_TRUE(WaitUntil([&] { return steps->isEnabled(); }, 20000));
        EXPECT_EQ(query.Ask("set_tx_beam_number").value(0), 20.0);
    }
    TypeValue(steps, "8");
    EXPECT_TRUE(WaitUntil([&] { return query.Ask("set_tx_beam_number").value(0) == 8.0; }, 20000))
        << query.Line("set_tx_beam_number").toStdString();
    // query is a separate client, so its answer does not show that the facade has caught up; the
    // facade's state gets its own wait.
    EXPECT_TRUE(WaitUntil([&] { return veduru->GetTX()->GetTXState().vexaBeamNumber == 8; }, 20000));
    EXPECT_EQ(steps->GetIntValue(), 8);
}

}  // namespace
