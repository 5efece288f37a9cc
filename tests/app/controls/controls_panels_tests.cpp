// The side panel's items on kestro heads, one table row per control and action: typed values held
// to the limits as shown, limits that the shown steps can hold, the values shown again after a
// unit switch, the forward-looking automatic sound speed, AUTO bandwidth on a forward-looking
// head, the Vexa pattern within a 5° module and the side-lobe switch. After the connection and
// after each unit switch every value shown is compared with the one the head holds.

#include "ControlsOnKestro.h"

#include "Engine/SonarStateManager.h"
#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/Detection/SideLobePanel.h"
#include "SettingsPanelControls/GainControlPanel.h"
#include "SettingsPanelControls/TVGControlPanel.h"
#include "SettingsPanelControls/TxPulseView.h"
#include "SettingsPanelControls/ViewField.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/SelectedFWDVeduru.h"

#include <QCheckBox>
#include <QDateTime>
#include <QComboBox>
#include <QPushButton>

using namespace zelk_gui_facade;

namespace {

constexpr double kMetresPerFoot = 0.3048;

template <class T>
T* PanelChild(QWidget* panel, const char* name)
{
    if (!panel)
        return nullptr;
    auto* w = panel->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

EditableDoubleSlider* PanelSlider(QWidget* panel, const char* name) { return PanelChild<EditableDoubleSlider>(panel, name); }

QString OnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

class ControlsTable : public ControlsOnKestro {
protected:
    // A row without action: the control shows what the head holds (given as the expectation of
    // both, so a failing row prints the two values).
    ControlRow Same(const QString& panel, const QString& control, const QString& when,
                    std::function<QString()> shown, std::function<QString()> held)
    {
        ControlRow row{panel, control, when, {}, std::move(shown), {}, std::move(held), {}};
        return row;
    }
    void RunSame(std::vector<ControlRow> rows)
    {
        for (ControlRow& row : rows) {
            // The expectation is the head's value, read once the machine has settled.
            Settle();
            row.expectHeld = row.held();
            row.expectShown = row.expectHeld;
            RunRow(row);
        }
    }

    // The processing state's side-lobe switch, read on the machine's thread.
    QString SideLobeHeld()
    {
        bool on = false;
        QMetaObject::invokeMethod(
            machine,
            [&] {
                if (SonarStateManager* s = static_cast<SonarDataMachine*>(machine)->GetSonarStateManager())
                    on = s->IsSLSEnabled();
            },
            Qt::BlockingQueuedConnection);
        return OnOff(on);
    }
    // The head's sound speed: "automatic" for the head's own measured speed (a negative reply).
    QString SoundSpeedHeld(double factor = 1.0)
    {
        const QList<double> v = query.Ask(QStringLiteral("sound_velocity"));
        if (v.isEmpty())
            return QStringLiteral("(no reply: %1)").arg(query.Line(QStringLiteral("sound_velocity")));
        if (v[0] < 0)
            return QStringLiteral("AUTO");
        return QString::number(v[0] * factor, 'f', 1);
    }
};

// 62801-1-b, a forward-looking head: gain, the forward-looking settings, TVG, Tx pulse and
// side-lobe items of the shipped forward-looking list.
TEST_F(ControlsTable, ForwardLookingItems)
{
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62801-1-b")));
    auto* gainPanel = PanelOf<GainControlPanel>(FwdPanelGroup, QStringLiteral("gain_controls"));
    auto* settings = PanelOf<AdvancedSettingsView>(FwdPanelGroup, QStringLiteral("advanced_settings"));
    auto* tvg = PanelOf<TVGControlPanel>(FwdPanelGroup, QStringLiteral("tvg_control"));
    auto* tx = PanelOf<TxPulseView>(FwdPanelGroup, QStringLiteral("tx_pulse_settings"));
    auto* sideLobe = PanelOf<SideLobePanel>(FwdPanelGroup, QStringLiteral("side_lobe_suppression"));
    ASSERT_TRUE(gainPanel && settings && tvg && tx && sideLobe);
    EditableDoubleSlider* gain = PanelSlider(gainPanel, "gainSlider");
    EditableDoubleSlider* stop = PanelSlider(settings, "rangeControl");
    EditableDoubleSlider* start = PanelSlider(settings, "offsetControl");
    EditableDoubleSlider* focus = PanelSlider(settings, "focusDistanceControl");
    EditableDoubleSlider* speed = PanelSlider(settings, "soundVelocityControl");
    EditableDoubleSlider* opening = PanelSlider(settings, "openingAngleControl");
    EditableDoubleSlider* absorption = PanelSlider(tvg, "absorptionSlider");
    ASSERT_TRUE(WaitUntil([&] { return gain->isEnabled() && stop->isEnabled(); }, 20000));

    const QString advanced = QStringLiteral("Advanced Settings");
    // Every shown value of the forward-looking settings against the head, in the unit shown.
    auto compareAll = [&](const QString& when, bool metric) {
        const double perMetre = metric ? 1.0 : 1.0 / kMetresPerFoot;
        RunSame({
            Same(QStringLiteral("Gain Controls"), "gainSlider", when, [=] { return Shown(gain); },
                 [=] { return HeldNumber("set_gain", 0, 0); }),
            Same(advanced, "rangeControl", when, [=] { return Shown(stop); },
                 [=] { return HeldNumber("range", 1, 0, perMetre); }),
            Same(advanced, "offsetControl", when, [=] { return Shown(start); },
                 [=] { return HeldNumber("range", 0, 0, perMetre); }),
            Same(advanced, "focusDistanceControl", when, [=] { return Shown(focus); },
                 [=] { return HeldNumber("set_focus", 0, 0, perMetre); }),
            Same(advanced, "soundVelocityControl", when, [=] { return Shown(speed); },
                 [=] { return SoundSpeedHeld(perMetre); }),
            Same(advanced, "openingAngleControl", when, [=] { return Shown(opening); },
                 [=] { return HeldNumber("set_opening_angle", 0, 1); }),
            // The absorption is the processing's, per kilometre or per mile.
            Same(QStringLiteral("TVG Controls"), "absorptionSlider", when, [=] { return Shown(absorption); },
                 [=] {
                     const double perKm = veduru->GetFWD()->GetTVGSettings().absorption;
                     return QString::number(metric ? perKm : perKm * 1.609344, 'f', 0);
                 }),
        });
    };
    compareAll(QStringLiteral("after the connection"), true);
    // The head's own speed is automatic after the factory settings: shown as AUTO.
    RunRow({advanced, "soundVelocityControl", "after the connection", {}, [=] { return Shown(speed); }, "AUTO",
         [=] { return SoundSpeedHeld(); }, "AUTO"});
    // A speed typed over AUTO is the head's from then on.
    RunRow({advanced, "soundVelocityControl", "type 1490 over AUTO, Enter", [=] { Type(speed, "1490"); },
            [=] { return Shown(speed); }, "1490.0", [=] { return SoundSpeedHeld(); }, "1490.0"});

    Run({
        {"Gain Controls", "gainSlider", "type 90, Enter", [=] { Type(gain, "90"); }, [=] { return Shown(gain); }, "80",
         [=] { return HeldNumber("set_gain", 0, 0); }, "80"},
        {"Gain Controls", "gainSlider", "type -20, focus out", [=] { Type(gain, "-20", false); },
         [=] { return Shown(gain); }, "-10", [=] { return HeldNumber("set_gain", 0, 0); }, "-10"},
        {"Gain Controls", "gainSlider", "type 35, Enter", [=] { Type(gain, "35"); }, [=] { return Shown(gain); }, "35",
         [=] { return HeldNumber("set_gain", 0, 0); }, "35"},
    });

    // AUTO bandwidth is offered on a forward-looking head, and switching it off frees the mode.
    QPushButton* autoButton = PanelChild<QPushButton>(tx, "autoBandwidth");
    QComboBox* mode = PanelChild<QComboBox>(tx, "wideBandControl");
    ASSERT_TRUE(autoButton && mode);
    auto txAuto = [=] { return OnOff(veduru->GetFWD()->GetTXState().automaticBandwidth); };
    RunRow({"Tx Pulse Settings", "autoBandwidth", "look", {},
         [=] { return autoButton->isVisibleTo(tx) ? Checked(autoButton) : QStringLiteral("hidden"); }, txAuto(),
         txAuto, txAuto()});
    if (!autoButton->isChecked())
        RunRow({"Tx Pulse Settings", "autoBandwidth", "click (on)", [=] { QTest::mouseClick(autoButton, Qt::LeftButton); },
             [=] { return Checked(autoButton); }, "on", txAuto, "on"});
    RunRow({"Tx Pulse Settings", "autoBandwidth", "click (off)", [=] { QTest::mouseClick(autoButton, Qt::LeftButton); },
         [=] { return Checked(autoButton) + (mode->isEnabled() ? " mode usable" : " mode grey"); }, "off mode usable",
         txAuto, "off"});

    // The side-lobe switch reaches the processing and the box follows its state, both ways.
    auto* box = sideLobe->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return sideLobe->isEnabled(); }, 10000));
    const QString lobe = QStringLiteral("Side Lobe Suppression");
    Run({
        {lobe, "On/Off", "click", [=] { QTest::mouseClick(box, Qt::LeftButton); }, [=] { return Checked(box); },
         SideLobeHeld() == "on" ? "off" : "on", [=] { return SideLobeHeld(); }, SideLobeHeld() == "on" ? "off" : "on"},
    });
    Run({
        {lobe, "On/Off", "click again", [=] { QTest::mouseClick(box, Qt::LeftButton); }, [=] { return Checked(box); },
         SideLobeHeld() == "on" ? "off" : "on", [=] { return SideLobeHeld(); }, SideLobeHeld() == "on" ? "off" : "on"},
    });

    // Imperial units: the values are shown converted, and the far ends are values the settings
    // can hold (600 m is 1968.5 ft, 200 dB/km is 321.9 dB/mi).
    SwitchUnits(PanelChild<QPushButton>(settings, "optionsButton"), false);
    compareAll(QStringLiteral("after Options -> Imperial"), false);
    Run({
        {advanced, "focusDistanceControl", "slider End", [=] { SliderKey(focus, Qt::Key_End); },
         [=] { return Shown(focus); }, "1968", [=] { return HeldNumber("set_focus", 0, 0, 1.0 / kMetresPerFoot); },
         "1968"},
        {"TVG Controls", "absorptionSlider", "slider End", [=] { SliderKey(absorption, Qt::Key_End); },
         [=] { return Shown(absorption); }, "321",
         [=] { return QString::number(veduru->GetFWD()->GetTVGSettings().absorption, 'f', 1); }, "199.5"},
    });
    SwitchUnits(PanelChild<QPushButton>(settings, "optionsButton"), true);
    compareAll(QStringLiteral("after Options -> Metric"), true);
}

// 62810-x, the bathymetric head of scripts/run.sh: the algorithm and view items of the shipped
// bathymetric list.
TEST_F(ControlsTable, BathymetricItems)
{
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62810-x")));
    auto* algorithm = PanelOf<AlgorithmView>(BathyPanelGroup, QStringLiteral("bathy_algorithm"));
    auto* view = PanelOf<ViewField>(BathyPanelGroup, QStringLiteral("view_field"));
    ASSERT_TRUE(algorithm && view);
    EditableDoubleSlider* speed = PanelSlider(algorithm, "soundVelocityControl");
    EditableDoubleSlider* tilt = PanelSlider(algorithm, "sonarOrientationControl");
    EditableDoubleSlider* swath = PanelSlider(view, "swathControl");
    QCheckBox* automatic = PanelChild<QCheckBox>(algorithm, "automaticSoundVelCheckBox");
    QCheckBox* roll = PanelChild<QCheckBox>(algorithm, "rollCheckBox");
    ASSERT_TRUE(speed && tilt && swath && automatic && roll);
    ASSERT_TRUE(WaitUntil([&] { return automatic->isEnabled() && swath->isEnabled(); }, 20000));

    const QString panel = QStringLiteral("Algorithm");
    auto compareAll = [&](const QString& when, bool metric) {
        const double perMetre = metric ? 1.0 : 1.0 / kMetresPerFoot;
        RunSame({
            Same(panel, "soundVelocityControl", when, [=] { return Shown(speed); },
                 [=] { return SoundSpeedHeld(perMetre); }),
            // The head's tilt is counted the other way round.
            Same(panel, "sonarOrientationControl", when, [=] { return Shown(tilt); },
                 [=] { return HeldNumber("set_gate_tilt", 0, 1, -1.0); }),
            Same(QStringLiteral("View"), "swathControl", when, [=] { return Shown(swath); },
                 [=] { return HeldNumber("set_opening_angle", 0, 1); }),
        });
    };
    compareAll(QStringLiteral("after the connection"), true);

    auto bathyRoll = [=] { return OnOff(veduru->GetBathy()->GetBathyState().rollCompensationSetting > 0); };
    Run({
        {panel, "automaticSoundVelCheckBox", "untick", [=] {
             if (automatic->isChecked())
                 QTest::mouseClick(automatic, Qt::LeftButton);
         },
         [=] { return Checked(automatic) + (speed->isEnabled() ? " speed usable" : " speed grey"); },
         "off speed usable", [=] { return SoundSpeedHeld() == "AUTO" ? "AUTO" : "manual"; }, "manual"},
        {panel, "soundVelocityControl", "type 1524, Enter", [=] { Type(speed, "1524"); }, [=] { return Shown(speed); },
         "1524.0", [=] { return SoundSpeedHeld(); }, "1524.0"},
    });
    SwitchUnits(PanelChild<QPushButton>(algorithm, "optionsButton"), false);
    compareAll(QStringLiteral("after Options -> Imperial"), false);
    RunRow({panel, "soundVelocityControl", "after Options -> Imperial", {}, [=] { return Shown(speed); }, "5000.0",
         [=] { return SoundSpeedHeld(); }, "1524.0"});
    SwitchUnits(PanelChild<QPushButton>(algorithm, "optionsButton"), true);
    compareAll(QStringLiteral("after Options -> Metric"), true);
    Run({
        {panel, "soundVelocityControl", "after Options -> Metric", {}, [=] { return Shown(speed); }, "1524.0",
         [=] { return SoundSpeedHeld(); }, "1524.0"},
        {panel, "soundVelocityControl", "big button down", [=] { BigStep(speed, false); },
         [=] { return Shown(speed); }, "1523.0", [=] { return SoundSpeedHeld(); }, "1523.0"},
    });

    // With roll compensation (a POS answers) the tilt is limited to 80°: 85 typed is held to 80 and
    // sent so.
    PosData pos;
    ASSERT_TRUE(AnsweringPos(pos, 60));
    if (!roll->isChecked()) {
        ASSERT_TRUE(roll->isEnabled()) << "roll compensation cannot be switched on here";
        RunRow({panel, "rollCheckBox", "tick", [=] { QTest::mouseClick(roll, Qt::LeftButton); },
             [=] { return Checked(roll); }, "on", bathyRoll, "on"});
    }
    ASSERT_TRUE(WaitUntil([&] { return tilt->GetMaximum() == 80.0; }, 10000)) << tilt->GetMaximum();
    Run({
        {panel, "sonarOrientationControl", "type 85, Enter", [=] { Type(tilt, "85"); }, [=] { return Shown(tilt); },
         "80.0", [=] { return HeldNumber("set_gate_tilt", 0, 1, -1.0); }, "80.0"},
        {panel, "sonarOrientationControl", "type -85, focus out", [=] { Type(tilt, "-85", false); },
         [=] { return Shown(tilt); }, "-80.0", [=] { return HeldNumber("set_gate_tilt", 0, 1, -1.0); }, "-80.0"},
    });
}

// 62810-1-bbbdbb, a bathymetric head with a 5° Vexa module: the scan pattern sent at switch-on
// and kept over a switch-off lies within the module.
TEST_F(ControlsTable, VexaWithinAFiveDegreeModule)
{
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62810-1-bbbdbb")));
    auto* tx = PanelOf<TxPulseView>(BathyPanelGroup, QStringLiteral("tx_pulse_settings"));
    ASSERT_TRUE(tx);
    QCheckBox* scanning = PanelChild<QCheckBox>(tx, "scanningCheckBox");
    EditableDoubleSlider* opening = PanelSlider(tx, "openingAngleDoubleSlider");
    EditableDoubleSlider* direction = PanelSlider(tx, "directionDoubleSlider");
    ASSERT_TRUE(scanning && opening && direction);
    ASSERT_TRUE(WaitUntil([&] { return tx->isEnabled() && scanning->isVisibleTo(tx) && scanning->isEnabled(); }, 20000));

    const QString panel = QStringLiteral("Tx Pulse Settings");
    auto pattern = [=] {
        return HeldNumber("set_tx_opening_angle", 0, 1) + " / " + HeldNumber("set_tx_direction", 0, 1);
    };
    auto shownPattern = [=] { return Shown(opening) + " / " + Shown(direction); };
    if (scanning->isChecked())
        RunRow({panel, "scanningCheckBox", "untick", [=] { QTest::mouseClick(scanning, Qt::LeftButton); },
             [=] { return Checked(scanning); }, "off", [=] { return OnOff(veduru->GetBathy()->GetTXState().vexaActive); },
             "off"});
    Run({
        {panel, "scanningCheckBox", "tick", [=] { QTest::mouseClick(scanning, Qt::LeftButton); }, shownPattern,
         "5.0 / 0.0", pattern, "5.0 / 0.0"},
        {panel, "scanningCheckBox", "untick", [=] { QTest::mouseClick(scanning, Qt::LeftButton); },
         [=] { return Checked(scanning); }, "off", [=] { return OnOff(veduru->GetBathy()->GetTXState().vexaActive); },
         "off"},
        {panel, "scanningCheckBox", "tick again", [=] { QTest::mouseClick(scanning, Qt::LeftButton); }, shownPattern,
         "5.0 / 0.0", pattern, "5.0 / 0.0"},
    });
}

// The forward-looking overlay shows the head's date and time, as the bathymetric one does, unless
// the user set Wedge/show_timestamp to false.
class ForwardLookingClock : public ControlsOnKestro, public ::testing::WithParamInterface<const char*> {};

TEST_P(ForwardLookingClock, OverlayShowsTheHeadsClockUnlessSwitchedOff)
{
    const QString stored = QString::fromLatin1(GetParam());
    if (!stored.isEmpty()) {
        SettingsPtr gui = OpenGuiSettings();
        gui->setValue(QStringLiteral("Wedge/show_timestamp"), stored == QLatin1String("true"));
        gui->sync();
    }
    ASSERT_NO_FATAL_FAILURE(Connect(QStringLiteral("62801-1-b")));
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    RunRow({"forward-looking overlay", "clock line", "connection, Wedge/show_timestamp " +
                (stored.isEmpty() ? QStringLiteral("not set") : stored), {},
            [=] { return fwd->CurrentDisplaySettings().imageInfo.showTimestamp ? QStringLiteral("shown")
                                                                                : QStringLiteral("hidden"); },
            stored == QLatin1String("false") ? QStringLiteral("hidden") : QStringLiteral("shown"),
            [=] {
                const auto& times = fwd->CurrentDisplaySettings().imageInfo.time;
                if (!times.count(0))
                    return QStringLiteral("(no ping time)");
                return QDateTime::fromMSecsSinceEpoch(qint64(times.at(0) * 1000.0), Qt::UTC).date().toString(Qt::ISODate);
            },
            today});
    SettingsPtr gui = OpenGuiSettings();
    gui->remove(QStringLiteral("Wedge/show_timestamp"));
    gui->sync();
}

INSTANTIATE_TEST_SUITE_P(StoredChoice, ForwardLookingClock, ::testing::Values("", "false", "true"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string v = info.param;
                             return v.empty() ? std::string("NotSet") : v == "false" ? std::string("False")
                                                                                      : std::string("True");
                         });

}  // namespace
