// Head commands of the beam distribution, the gate opening, the multi-frequency sets, AUTO
// bandwidth on a forward-looking head and the fixed ping rate, on kestro heads prepared as
// scripts/run.sh prepares them: one row per control and action, with what the control shows and
// what the head holds (read back by a second command client). Every head reply since the
// connection is logged; none may be "Unknown command".

#include "ControlsOnKestro.h"

#include "CustomControls/MenuDriver.h"
#include "Engine/SonarStateManager.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/TxPulseView.h"
#include "SettingsPanelControls/ViewField.h"
#include "services/FilePath.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace zelk_gui_facade;

namespace {

template <class T>
T* Child(QWidget* panel, const char* name)
{
    if (!panel)
        return nullptr;
    auto* w = panel->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QString Numbers(const QList<double>& values)
{
    QStringList words;
    for (double v : values)
        words << QString::number(v);
    return words.join(QLatin1Char(' '));
}

QPushButton* PingRateButton(QWidget* tx)
{
    QWidget* control = tx ? tx->findChild<QWidget*>(QStringLiteral("pingRateControl")) : nullptr;
    return control ? control->findChild<QPushButton*>() : nullptr;
}

class HeadCommandsTable : public ControlsOnKestro {
protected:
    void TearDown() override
    {
        ControlsOnKestro::TearDown();
        // Later tests store this head afresh, as the run command does.
        if (SettingsPtr sonar = sonarId.isEmpty() ? nullptr : OpenSonarSettings(sonarId, false)) {
            sonar->clear();
            sonar->sync();
        }
    }
    // The replies "Unknown command" since the connection, and the last line of a command word
    // the program sent.
    QString Refusals() { return QString::number(link.Count("Unknown command")); }
    QList<double> LastSent(const QString& word)
    {
        const std::string prefix = "_SendCommand: " + word.toStdString() + " ";
        QList<double> values;
        for (const LogCapture::Line& l : link.Lines()) {
            const size_t at = l.message.find(prefix);
            if (at == std::string::npos)
                continue;
            values.clear();
            for (const QString& w : QString::fromStdString(l.message.substr(at + prefix.size()))
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts))
                values << w.toDouble();
        }
        return values;
    }
    // The pulse the program's table gives for a stop range at the frequency asked.
    QString PulseForRange(double range)
    {
        std::pair<double, double> pulse;
        QMetaObject::invokeMethod(
            machine,
            [&] {
                SonarStateManager* s = static_cast<SonarDataMachine*>(machine)->GetSonarStateManager();
                pulse = s->LookupBandwidthAndSweepTime(s->GetRequestedFrequency(), range);
            },
            Qt::BlockingQueuedConnection);
        return QStringLiteral("bw %1 kHz, %2 us").arg(pulse.first).arg(pulse.second);
    }
    QString HeldPulse()
    {
        const QList<double> tx = query.Ask(QStringLiteral("set_tx"));
        if (tx.size() < 4)
            return QStringLiteral("(no set_tx reply: %1)").arg(query.Line(QStringLiteral("set_tx")));
        return QStringLiteral("bw %1 kHz, %2 us").arg(tx[1]).arg(tx[3]);
    }

    LogCapture link{"SonarCommunication"};
};

// 62810-x, the bathymetric head of scripts/run.sh: Roll, sector and beam-distribution changes.
TEST_F(HeadCommandsTable, RollAndSectorKeepTheBeamDistribution)
{
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62810-x")));
    auto* algorithm = PanelOf<AlgorithmView>(BathyPanelGroup, QStringLiteral("bathy_algorithm"));
    auto* view = PanelOf<ViewField>(BathyPanelGroup, QStringLiteral("view_field"));
    ASSERT_TRUE(algorithm && view);
    QCheckBox* roll = Child<QCheckBox>(algorithm, "rollCheckBox");
    QComboBox* beams = Child<QComboBox>(algorithm, "beamDistributionCombo");
    EditableDoubleSlider* swath = Child<EditableDoubleSlider>(view, "swathControl");
    ASSERT_TRUE(roll && beams && swath);
    ASSERT_TRUE(WaitUntil([&] { return roll->isEnabled() && swath->isEnabled(); }, 20000));
    if (roll->isChecked()) {
        QTest::mouseClick(roll, Qt::LeftButton);
        Settle();
    }

    const QString panel = QStringLiteral("Algorithm");
    // Roll, the distribution shown / the head's data type, its gate opening, the refusals.
    auto shown = [=] { return Checked(roll) + ", " + beams->currentText(); };
    auto held = [=] {
        const QString gate = HeldNumber(QStringLiteral("set_gate_opening_angle"), 0, 1);
        return Held(QStringLiteral("set_resample")) + ", gate " + (gate == "0.0" ? gate : QStringLiteral("open")) +
               ", " + Refusals() + " refused";
    };
    auto choose = [=](const QString& label) {
        const int index = beams->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        beams->setCurrentIndex(index);
        emit beams->activated(index);
    };
    Run({
        {panel, "rollCheckBox", "connection", {}, shown, "off, Equiangular 512", held, "1, gate 0.0, 0 refused"},
        {panel, "rollCheckBox", "tick", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, shown,
         "on, Equiangular 512", held, "6, gate open, 0 refused"},
        {QStringLiteral("View"), "swathControl", "type 100, Enter (roll on)", [=] { Type(swath, "100"); }, shown,
         "on, Equiangular 512", held, "6, gate open, 0 refused"},
        {panel, "rollCheckBox", "untick", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, shown,
         "off, Equiangular 512", held, "1, gate 0.0, 0 refused"},
        {QStringLiteral("View"), "swathControl", "type 120, Enter (roll off)", [=] { Type(swath, "120"); }, shown,
         "off, Equiangular 512", held, "1, gate 0.0, 0 refused"},
        {panel, "beamDistributionCombo", "choose Equidistant 256", [=] { choose("Equidistant 256"); }, shown,
         "off, Equidistant 256", held, "5, gate 0.0, 0 refused"},
        {panel, "rollCheckBox", "tick (equidistant)", [=] { QTest::mouseClick(roll, Qt::LeftButton); }, shown,
         "on, Equidistant 256", held, "5, gate open, 0 refused"},
        {panel, "beamDistributionCombo", "choose Equiangular 256", [=] { choose("Equiangular 256"); }, shown,
         "on, Equiangular 256", held, "7, gate open, 0 refused"},
    });
}

// 62801-1-b, the forward-looking head of scripts/run.sh --forward-looking: the multi-frequency set
// of the connection, AUTO bandwidth without bathymetry, and a fixed rate the head cannot run.
TEST_F(HeadCommandsTable, ForwardLookingPulseFollowsTheRangeAndTheRateShowsWhatTheHeadHolds)
{
    // The pulses of AUTO bandwidth by range: 10 kHz FM below 60 m, CW beyond.
    QFile table(GetConfigFolder() + QStringLiteral("SurveyType.ini"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly)) << table.fileName().toStdString();
    table.write("[freq2rangebwst]\n"
                "1\\frequency=1000\n"
                "1\\range2bwst\\1\\range=60\n1\\range2bwst\\1\\bandwidth=10\n1\\range2bwst\\1\\sweeptime=300\n"
                "1\\range2bwst\\2\\range=1000\n1\\range2bwst\\2\\bandwidth=0\n1\\range2bwst\\2\\sweeptime=500\n"
                "1\\range2bwst\\size=2\n"
                "size=1\n");
    table.close();
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62801-1-b")));
    auto* settings = PanelOf<AdvancedSettingsView>(FwdPanelGroup, QStringLiteral("advanced_settings"));
    auto* tx = PanelOf<TxPulseView>(FwdPanelGroup, QStringLiteral("tx_pulse_settings"));
    ASSERT_TRUE(settings && tx);
    EditableDoubleSlider* stop = Child<EditableDoubleSlider>(settings, "rangeControl");
    EditableDoubleSlider* resolution = Child<EditableDoubleSlider>(tx, "resolutionSlider");
    QPushButton* autoButton = Child<QPushButton>(tx, "autoBandwidth");
    QPushButton* rate = PingRateButton(tx);
    ASSERT_TRUE(stop && resolution && autoButton && rate);
    ASSERT_TRUE(WaitUntil([&] { return stop->isEnabled() && autoButton->isEnabled(); }, 20000));

    const QString pulse = QStringLiteral("Tx Pulse Settings");
    // The factory's AUTO bandwidth: the connection sends the pulse of the stored range.
    RunRow({pulse, "autoBandwidth", "connection", {}, [=] { return Checked(autoButton); }, "on",
            [=] { return HeldPulse(); }, PulseForRange(fwd->GetFWDState().stopRange)});
    // The second multi-frequency set the connection sent is the head's.
    RunRow({pulse, "(connection)", "set_msb2 of the connection", {}, [=] { return Refusals() + " refused"; },
            "0 refused", [=] { return Numbers(query.Ask(QStringLiteral("set_msb2"))); },
            Numbers(LastSent(QStringLiteral("set_msb2")))});

    Run({
        {QStringLiteral("Advanced Settings"), "rangeControl", "type 50, Enter", [=] { Type(stop, "50"); },
         [=] { return Shown(stop); }, "50", [=] { return HeldNumber(QStringLiteral("range"), 1, 0); }, "50"},
    });
    if (autoButton->isChecked())
        RunRow({pulse, "autoBandwidth", "click (off)", [=] { QTest::mouseClick(autoButton, Qt::LeftButton); },
                [=] { return Checked(autoButton); }, "off",
                [=] { return Checked(autoButton); }, "off"});
    // A manual resolution of 18.8 cm in FM is a 4 kHz pulse.
    QComboBox* bands = Child<QComboBox>(tx, "wideBandControl");
    ASSERT_TRUE(bands);
    RunRow({pulse, "wideBandControl", "choose FM Long range",
            [=] {
                const int index = bands->findText(QStringLiteral("FM Long range"));
                if (bands->currentIndex() == index)
                    emit bands->currentIndexChanged(index);
                else
                    bands->setCurrentIndex(index);
            },
            [=] { return bands->currentText() + ", up to " + QString::number(resolution->GetMaximum()) + " cm"; },
            "FM Long range, up to 37.5 cm",
            [=] { return HeldNumber(QStringLiteral("set_tx"), 3, 0) + " us"; }, "500 us"});
    // (The panel's refresh from the band change lands before the typing.)
    RunRow({pulse, "resolutionSlider", "type 18.8, Enter",
            [=] {
                Settle();
                Type(resolution, "18.8");
            },
            [=] { return Shown(resolution); }, "18.8", [=] { return HeldNumber(QStringLiteral("set_tx"), 1, 0); },
            "4"});
    const QString at50 = PulseForRange(50), at70 = PulseForRange(70);
    EXPECT_NE(at50, HeldPulse()) << "the range's pulse is the manual one: the rows show nothing";
    Run({
        {pulse, "autoBandwidth", "click (on)", [=] { QTest::mouseClick(autoButton, Qt::LeftButton); },
         [=] { return Checked(autoButton); }, "on", [=] { return HeldPulse(); }, at50},
        {QStringLiteral("Advanced Settings"), "rangeControl", "type 70, Enter (AUTO on)",
         [=] {
             Settle();
             Type(stop, "70");
         },
         [=] { return Shown(stop); }, "70", [=] { return HeldPulse(); }, at70},
    });

    // kestro's slowest rate at its sample rate is 1.2 Hz: the button names both rates; a rate the
    // head runs reads plainly.
    Run({
        {pulse, "pingRateControl", "menu Fixed > 1 Hz", [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Fixed", "1 Hz"})); },
         [=] { return rate->text(); }, "Fixed: 1.2 Hz (1 Hz asked)",
         [=] { return Numbers(query.Ask(QStringLiteral("set_rate"))); }, "1.2"},
        {pulse, "pingRateControl", "menu Fixed > 2 Hz", [=] { ASSERT_TRUE(ChooseFromMenu(rate, {"Fixed", "2 Hz"})); },
         [=] { return rate->text(); }, "Fixed: 2 Hz", [=] { return Numbers(query.Ask(QStringLiteral("set_rate"))); },
         "2"},
    });
    RunRow({pulse, "(all rows)", "replies since the connection", {}, [=] { return Refusals() + " refused"; },
            "0 refused", [] { return QString(); }, QString()});
}

}  // namespace
