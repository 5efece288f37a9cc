// Controls whose value the head's machine sends or restores, driven as a user drives them, on
// kestro heads prepared as simhead_setup prepares them (no stored value that hides a fault):
// one row per control and action, with the value the control shows and the value the head
// holds (read back by a second command client).

#include "CustomControls/MenuDriver.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/PanelInput.h"
#include "SettingsPanelControls/ResearchView.h"
#include "SettingsPanelControls/TxPulseView.h"
#include "SettingsPanelControls/live/PanelOnKestro.h"
#include "facade/FWDVeduru.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/UserNotice.h"
#include "facade/live/FWDFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

struct MachineControlRow {
    const char* panel;
    const char* control;
    const char* action;
    std::function<void()> act;
    std::function<QString()> shown;  // what the control shows afterwards
    QString expectShown;
    std::function<QString()> held;   // what the head (or the facade's state) holds afterwards
    QString expectHeld;
};

// Waits until the machine thread has run what is queued, then delivers its announcements, so
// that no refresh of an earlier change lands while the next row types.
void Flush(SonarDataMachine* machine)
{
    for (int round = 0; round < 3; ++round) {
        QMetaObject::invokeMethod(machine, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

// Runs the rows in order; a row that fails prints its fields.
void RunRows(const std::vector<MachineControlRow>& rows, SonarDataMachine* machine)
{
    for (const MachineControlRow& row : rows) {
        Flush(machine);
        row.act();
        QString shown, held;
        const bool settled = WaitUntil([&] {
            shown = row.shown();
            held = row.held();
            return shown == row.expectShown && held == row.expectHeld;
        }, 20000);
        EXPECT_TRUE(settled) << "panel " << row.panel << ", control " << row.control << ", action " << row.action
                             << ": shown \"" << shown.toStdString() << "\" (expected \""
                             << row.expectShown.toStdString() << "\"), held \"" << held.toStdString()
                             << "\" (expected \"" << row.expectHeld.toStdString() << "\")";
    }
}

QString HeldNumbers(const QList<double>& values)
{
    QStringList words;
    for (double v : values)
        words << QString::number(v);
    return words.join(QLatin1Char(' '));
}

EditableDoubleSlider* MachineSlider(QWidget* panel, const char* name)
{
    auto* w = panel->findChild<EditableDoubleSlider*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// ---- a bathymetric head

class BathyControlsOnKestro : public PanelOnKestro {
protected:
    void TearDown() override
    {
        SetUserNoticeHandler({});
        tx.reset();
        algorithm.reset();
        research.reset();
        PanelOnKestro::TearDown();
    }
    void Bind()
    {
        // The head's stored bottom-detection mix and flyer filter differ from kestro's boot values
        // (50000 and 20 75 6).
        SettingsPtr sonar = OpenSonarSettings(kKestroPartNumber + "_1234", true);
        sonar->setValue("Advanced/amp_phase", 55050);
        sonar->setValue("Advanced/group_size", 20);
        sonar->setValue("Advanced/colin_limit", 50);
        sonar->setValue("Advanced/intensity_limit", 8);
        sonar->sync();
        SetUserNoticeHandler([this](const UserNotice& n) { notices << n.text; });
        Connect(kKestroPartNumber, [&] {
            tx = std::make_unique<TxPulseView>(BathyPanelGroup);
            algorithm = std::make_unique<AlgorithmView>();
            research = std::make_unique<ResearchView>();
            for (QWidget* panel :
                 {static_cast<QWidget*>(tx.get()), static_cast<QWidget*>(algorithm.get()), static_cast<QWidget*>(research.get())}) {
                panel->resize(320, 600);
                panel->show();
            }
            tx->SetVeduru(veduru);
            algorithm->SetVeduru(veduru);
            research->SetVeduru(veduru);
        });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitUntil([&] { return tx->isEnabled() && MachineSlider(research.get(), "colinearityControl")->isEnabled(); },
                              20000));
    }
    QPushButton* PingRateButton() const { return tx->findChild<QWidget*>("pingRateControl")->findChild<QPushButton*>(); }
    QString ShownMix() const { return QString::number(MachineSlider(research.get(), "apmpPhaseControl")->GetIntValue()); }
    QString ShownColinearity() const
    {
        return QString::number(MachineSlider(research.get(), "colinearityControl")->GetIntValue());
    }
    QString HeldMix() { return HeldNumbers(query.Ask("set_mix").mid(0, 1)); }
    QString HeldFlyerFilter() { return HeldNumbers(query.Ask("stat_threshold")); }

    std::unique_ptr<TxPulseView> tx;
    std::unique_ptr<AlgorithmView> algorithm;
    std::unique_ptr<ResearchView> research;
    QStringList notices;
};

TEST_F(BathyControlsOnKestro, MixFlyerFilterRateAndModeHoldWhatIsShown)
{
    Bind();
    if (HasFatalFailure())
        return;
    QApplication::setActiveWindow(research.get());
    auto* multidetect = algorithm->findChild<QCheckBox*>("multiDetectCheckBox");
    ASSERT_NE(multidetect, nullptr);
    std::shared_ptr<PredefinedVeduru> presets = veduru->GetPredefined();
    ASSERT_TRUE(presets);

    const std::vector<MachineControlRow> rows = {
        // After the connection the stored mix (84 % of 65535) and flyer filter are the head's.
        {"Research", "apmpPhaseControl", "connection", [] {}, [&] { return ShownMix(); }, "84",
         [&] { return HeldMix(); }, "55050"},
        {"Research", "colinearityControl", "connection", [] {}, [&] { return ShownColinearity(); }, "50",
         [&] { return HeldFlyerFilter(); }, "20 50 8"},
        // Saved in a preset at 90 % and 20 ‰, changed, then the preset loaded.
        {"Research", "apmpPhaseControl", "type 90, Enter",
         [&] { TypeValue(MachineSlider(research.get(), "apmpPhaseControl"), "90"); }, [&] { return ShownMix(); }, "90",
         [&] { return HeldMix(); }, "58982"},
        {"Research", "colinearityControl", "type 20, Enter, save preset",
         [&] {
             TypeValue(MachineSlider(research.get(), "colinearityControl"), "20");
             WaitUntil([&] { return HeldFlyerFilter() == "20 20 8"; }, 20000);
             Flush(bathy->GetHeads().front().machine.get());
             presets->CreatePredefined("Survey");
         },
         [&] { return ShownColinearity(); }, "20", [&] { return HeldFlyerFilter(); }, "20 20 8"},
        {"Research", "apmpPhaseControl", "type 76, Enter",
         [&] { TypeValue(MachineSlider(research.get(), "apmpPhaseControl"), "76"); }, [&] { return ShownMix(); }, "76",
         [&] { return HeldMix(); }, "49807"},
        {"Research", "colinearityControl", "type 30, Enter",
         [&] { TypeValue(MachineSlider(research.get(), "colinearityControl"), "30"); }, [&] { return ShownColinearity(); },
         "30", [&] { return HeldFlyerFilter(); }, "20 30 8"},
        {"Research", "apmpPhaseControl", "load preset", [&] { presets->ApplyPredefined("Survey"); },
         [&] { return ShownMix() + " " + ShownColinearity(); }, "90 20",
         [&] { return HeldMix() + " / " + HeldFlyerFilter(); }, "58982 / 20 20 8"},
        // Rates from 1 Hz are sent as chosen; the head holds its slowest rate at or above it
        // (kestro's slowest period at its sample rate is 1.2 Hz), and the button shows both.
        {"Tx Pulse", "pingRateControl", "menu Fixed > 1 Hz",
         [&] { ASSERT_TRUE(ChooseFromMenu(PingRateButton(), {"Fixed", "1 Hz"})); },
         [&] { return PingRateButton()->text(); }, "Fixed: 1.2 Hz (1 Hz asked)",
         [&] { return commands.filter("set_rate ").value(commands.filter("set_rate ").size() - 1) + ", head " +
                      HeldNumbers(query.Ask("set_rate")); },
         "set_rate 1, head 1.2"},
        {"Tx Pulse", "pingRateControl", "menu Fixed > 2 Hz",
         [&] { ASSERT_TRUE(ChooseFromMenu(PingRateButton(), {"Fixed", "2 Hz"})); },
         [&] { return PingRateButton()->text(); }, "Fixed: 2 Hz", [&] { return HeldNumbers(query.Ask("set_rate")); },
         "2"},
        // kestro runs no Multidetect: the box stays unticked, the head keeps bathymetry and the
        // user is told which mode was refused.
        {"Algorithm", "multiDetectCheckBox", "click", [&] { QTest::mouseClick(multidetect, Qt::LeftButton); },
         [&] { return QString(multidetect->isChecked() ? "ticked" : "unticked"); }, "unticked",
         [&] {
             return HeldNumbers(query.Ask("set_mode")) +
                    (notices.filter("refused operating mode 7").isEmpty() ? "" : ", refusal told");
         },
         "1, refusal told"},
    };
    RunRows(rows, bathy->GetHeads().front().machine.get());
}

// ---- a forward-looking head, stored with the factory's depth gating

class FWDControlsOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        veduru = std::make_shared<Veduru>();
    }
    void TearDown() override
    {
        settings.reset();
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
        // Later tests store this head afresh, as the run command does.
        if (SettingsPtr sonar = OpenSonarSettings(kFWDPartNumber + "_1234", false)) {
            sonar->clear();
            sonar->sync();
        }
    }
    void Connect()
    {
        SettingsPtr factory = OpenSonarKindFactorySettings(1, false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        SettingsPtr sonar = OpenSonarSettings(kFWDPartNumber + "_1234", true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
        ASSERT_TRUE(head.Start("127.0.0.1", "1234", kFWDPartNumber));
        settings = std::make_unique<AdvancedSettingsView>();
        settings->SetVeduru(veduru);
        settings->resize(320, 480);
        settings->show();
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
        veduru->Connect(request);
        fwd = veduru->GetFWDVeduru(veduru->GetCurrentProtege().id);
        ASSERT_TRUE(fwd);
        ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled; }, 30000));
        ASSERT_TRUE(query.Open("127.0.0.1"));
        ASSERT_TRUE(WaitUntil([&] { return MachineSlider(settings.get(), "rangeControl")->isEnabled(); }, 20000));
        QApplication::setActiveWindow(settings.get());
    }
    // The head's stop range, and whether its depth gate leaves the range window whole.
    QString HeldRange()
    {
        const QList<double> r = query.Ask("range");
        if (r.size() != 4)
            return QStringLiteral("no depth gate: ") + query.Line("range");
        const bool uncut = r[2] <= r[0] && r[3] >= r[1];
        return QString::number(r[1]) + (uncut ? ", depth gate uncut" : ", depth gate " + HeldNumbers(r.mid(2)));
    }
    QString ShownStop() const { return QString::number(MachineSlider(settings.get(), "rangeControl")->GetValue()); }

    KestroAt head;
    std::shared_ptr<Veduru> veduru;
    std::shared_ptr<FWDVeduru> fwd;
    std::unique_ptr<AdvancedSettingsView> settings;
    HeadQuery query;
};

TEST_F(FWDControlsOnKestro, RangesHoldWhatIsShownWithADepthGateThatDoesNotCutThem)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    const double stop = fwd->GetFWDState().stopRange;
    const QString connected = QString::number(stop);
    const std::vector<MachineControlRow> rows = {
        // The slider shows whole metres.
        {"Advanced", "rangeControl", "connection", [] {}, [&] { return ShownStop(); }, QString::number(std::round(stop)),
         [&] { return HeldRange(); }, connected + ", depth gate uncut"},
        {"Advanced", "rangeControl", "type 50, Enter",
         [&] { TypeValue(MachineSlider(settings.get(), "rangeControl"), "50"); }, [&] { return ShownStop(); }, "50",
         [&] { return HeldRange(); }, "50, depth gate uncut"},
        {"zoom", "acoustic zoom", "118.9 to 188.9 m",
         [&] { veduru->GetFWD()->SetSectorParameters(118.9, 188.9, 0.0, 60.0); },
         [&] { return QString::number(fwd->GetFWDState().stopRange); }, "188.9", [&] { return HeldRange(); },
         "188.9, depth gate uncut"},
        {"zoom", "acoustic zoom", "restore",
         [&] { veduru->GetFWD()->RestoreSectorParameters(1.0, 50.0, 0.0, 120.0); }, [&] { return ShownStop(); },
         "50", [&] { return HeldRange(); }, "50, depth gate uncut"},
    };
    RunRows(rows, fwd->GetMachine().get());
}

}  // namespace
