// The setting commands of the live machine: each runs on the machine thread as a named command,
// sends its head commands and stores what the head confirmed. A reply that does not confirm a
// command stores the value the head reports to a query (when that parses) and is reported.

#include "machines/SonarDataMachine.h"
#include "machines/SonarDataMachineInternal.h"

#include "Engine/SonarDataParser.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "Export/S7kDeviceInfo.h"
#include "Export/server/S7kServerNode.h"
#include "machines/Builder.h"
#include "machines/SonarBuilder.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "model/TxPulseSettings.h"
#include "model/Units.h"
#include "services/BuildRevision.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

#include <QFile>
#include <QTimer>
#include <QStringList>
#include <log4cpp/Category.hh>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

using live_machine::Log;

namespace {

// Both ends count as plausible, and a NaN fails the comparisons. ChangeAutoSoundVelocity relies on
// this: the 0 it uses when there is no parser is rejected here and replaced by its default.
bool PlausibleSoundVelocity(float v) { return v >= 1300.0f && v <= 1700.0f && v != 0.0f; }
}  // namespace

namespace {
// The setting a head command word stands for, as the user knows it.
QString SettingLabel(const char* word) {
    // The keys are the exact command words passed to the report functions below. set_msb1 and
    // set_msb2 share one label because the user sees a single two-band setting. A new command
    // needs a row here to be named in the user's terms.
    static const std::pair<const char*, const char*> labels[] = {
        {"set_tx", "Frequency"},
        {"set_rate", "Ping rate"},
        {"range", "Range"},
        {"set_gain", "Gain"},
        {"autogain", "Auto gain"},
        {"set_vga", "TVG"},
        {"set_tp", "Test point"},
        {"set_tp_range", "Test point range"},
        {"sound_velocity", "Sound velocity"},
        {"set_time_source", "Time source"},
        {"direction", "Direction"},
        {"opening_angle", "Opening angle"},
        {"set_focus", "Focus"},
        {"set_gate_tilt", "Sonar tilt"},
        {"set_sidescan_split", "Sidescan split"},
        {"set_resample", "Beam distribution"},
        {"set_resolution", "Resolution"},
        {"set_mix", "Amplitude/phase"},
        {"stat_threshold", "Detection thresholds"},
        {"set_autogate_preset", "Gate preset"},
        {"set_mode", "Operating mode"},
        {"set_tx_aperture", "Transmit aperture"},
        {"set_tx_beam_number", "Transmit beams"},
        {"set_tx_direction", "Transmit direction"},
        {"set_tx_opening_angle", "Transmit opening angle"},
        {"set_msb1", "Two-band pulse"},
        {"set_msb2", "Two-band pulse"},
    };
    // The words are compared by content with strcmp, as the caller's pointer need not be the one
    // in the table, for example when it comes from a map key.
    for (const auto& l : labels)
        if (std::strcmp(l.first, word) == 0)
            return QString::fromLatin1(l.second);
    // A word without a row is shown as it stands, so a notice still names the command, though not
    // in the user's terms.
    return QString::fromLatin1(word);
}
}  // namespace

// Builds the "the head holds" part of the notice from the stored setup, so a caller that has just
// stored a queried value must do so before calling this. A word without a branch below, such as
// set_tx or set_time_source, leaves the held text empty and the notice ends at "not taken".
void SonarDataMachine::_ReportUnconfirmed(const char* word, const QString& asked) {
    // What the machine holds for the word: the head's last confirmed value.
    QString held;
    // Six significant digits without trailing zeros: 12.50 becomes "12.5" and 1482.3456 becomes
    // "1482.35".
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    SonarStateManager* m = GetSonarStateManager();
    // Without a state manager or a setup the held value stays empty, and the refusal is still
    // reported.
    const std::shared_ptr<ISonarSetup> setup = m ? m->GetSonarSetup() : nullptr;
    if (setup) {
        const SonarSetupData& r = setup->GetSetupData();
        // A std::string makes the comparisons below compare text; two char pointers would compare
        // addresses.
        const std::string w(word);
        if (w == "set_rate")
            held = number(setup->GetPingRate()) + QStringLiteral(" Hz");
        else if (w == "set_gain")
            held = number(r.gain);
        else if (w == "autogain")
            held = number(r.autogain);
        else if (w == "set_tp")
            held = number(r.test_point);
        else if (w == "set_focus")
            held = number(r.focus) + QStringLiteral(" m");
        else if (w == "direction")
            held = number(setup->GetDirection()) + QStringLiteral("°");
        else if (w == "sound_velocity")
            held = setup->GetSoundVelocity() > 0 ? number(setup->GetSoundVelocity()) + QStringLiteral(" m/s")
                                                 : QStringLiteral("its own");
        else if (w == "set_vga")
            held = number(r.vga_ramp) + QStringLiteral(" / ") + number(r.vga_second);
        else if (w == "set_mode")
            held = QStringLiteral("mode ") + number(r.mode);
        else if (w == "set_mix")
            held = number(r.amp_phase);
        else if (w == "set_gate_tilt")
            held = number(setup->GetTiltAngle()) + QStringLiteral("°");
        else if (w == "set_sidescan_split")
            held = number(r.sidescan_split_dir) + QStringLiteral("° / ") + number(r.sidescan_split_width) +
                   QStringLiteral("°");
    }
    _ReportNotTaken(word, asked, held);
}

// Tells a refusal in two forms: the Error signal and the log carry the raw command word,
// ChangeNotTaken carries the user's wording. With word "set_gain", asked "20" and held "12" the
// notice reads "Gain: 20 not taken, the head holds 12". Empty asked or held texts drop their part
// of the sentence.
void SonarDataMachine::_ReportNotTaken(const char* word, const QString& asked, const QString& held,
                                       const QString& setting) {
    // No answer is no refusal: the change is kept and sent again once the head answers.
    if (_ChangeIsKept())
        return;
    const QString text = QStringLiteral("The head did not confirm \"%1\"").arg(QLatin1String(word));
    // The text goes in as an argument to "%s", so a percent sign inside it is not read as a
    // format.
    Log().error("%s", text.toLocal8Bit().constData());
    emit Error(text);
    // A caller's own setting name wins over the table. The range and pulse reports use this, since
    // one command word covers several controls there.
    QString notice = (setting.isEmpty() ? SettingLabel(word) : setting) + QStringLiteral(": ");
    if (!asked.isEmpty())
        notice += asked + QLatin1Char(' ');
    notice += QStringLiteral("not taken");
    if (!held.isEmpty())
        notice += QStringLiteral(", the head holds ") + held;
    const QString key = QString::fromLatin1(word);
    // take() removes the entry while reading it, so the deferred notice set up by
    // _ReportOutsideLimits does not tell the same value a second time. On the early return above
    // the entry stays, and that deferred notice tells it.
    if (m_outsideLimits.contains(key))
        notice += QStringLiteral(" (") + _OutsideLimitsText(key, m_outsideLimits.take(key)) + QLatin1Char(')');
    emit ChangeNotTaken(notice);
}

namespace {
// A length as the user sees it (metres or feet).
QString NoticeLength(double metres, bool imperial) {
    // The stored lengths are metres; conversion happens here, at display, so comparisons elsewhere
    // stay in metres.
    return imperial ? QString::number(MetersToFeet(metres), 'g', 6) + QStringLiteral(" ft")
                    : QString::number(metres, 'g', 6) + QStringLiteral(" m");
}
}  // namespace

// Both arrays hold metres in the order start range, stop range, start depth, stop depth. At most
// one limit is named in the notice. Example in gate mode 0 on a bathymetric head: asked 1 to 50 m,
// held 1 to 40 m gives "Lower gate: 50 m not taken, the head holds 40 m".
void SonarDataMachine::_ReportRangeNotTaken(const double asked[4], const double held[4]) {
    // Under the limit the user changed, by the name of its control (a bathymetric head's upper and
    // lower gate, a forward-looking head's start and stop range), its stop limit first; limits sent
    // again unchanged are the range.
    SonarStateManager* m = GetSonarStateManager();
    // Without a state manager the lengths are shown in metres.
    const bool imperial = m && m->GetSystemState()->GetUnitSystem() == int32_t(Imperial);
    const bool forwardLooking = m_sonarInfo->GetModelKind() == 1;
    // The gate mode decides which pair of limits the two controls stand for: ranges in mode 0,
    // depths in mode 1, start depth with stop range in mode 2. A forward-looking head is treated
    // as mode 0 whatever is stored, as ChangeUpperFilter and ChangeLowerFilter do.
    const int gateMode = forwardLooking || !m ? 0 : m->GetGuiGateMode();
    // Indices into the limits (start range, stop range, start depth, stop depth): stop, start.
    const std::array<int, 2> order = gateMode == 1 ? std::array<int, 2>{3, 2}
                                     : gateMode == 2 ? std::array<int, 2>{1, 2}
                                                     : std::array<int, 2>{1, 0};
    // The names are in the same stop, start order as the indices above, so one position selects
    // both the limit and its name.
    const char* const names[2] = {forwardLooking ? "Stop range" : "Lower gate",
                                  forwardLooking ? "Start range" : "Upper gate"};
    int changed = -1;
    // The loop ends at the first difference, so when both limits differ the stop limit is the one
    // told. The small tolerance keeps rounding in the last digits from counting as a change.
    for (int k = 0; k < 2 && changed < 0; ++k)
        if (std::fabs(asked[order[k]] - held[order[k]]) > 1e-6)
            changed = k;
    // Asked and held agree, so no single control can be named. The stop limit is shown under the
    // general name and no held value is given, as it would only repeat the asked one.
    if (changed < 0) {
        _ReportNotTaken("range", NoticeLength(asked[order[0]], imperial), QString(), QStringLiteral("Range"));
        return;
    }
    const int i = order[changed];
    _ReportNotTaken("range", NoticeLength(asked[i], imperial), NoticeLength(held[i], imperial),
                    QString::fromLatin1(names[changed]));
}

// The difference between asked and before picks which settings are named; held supplies the values
// the head kept. Example: frequency 400 to 450 and bandwidth 80 to 60, both refused, gives
// "Frequency: 450 kHz, bandwidth 60 kHz not taken, the head holds 400 kHz, bandwidth 80 kHz".
void SonarDataMachine::_ReportTxNotTaken(const TxPulseSettings& asked, const TxPulseSettings& before,
                                         const TxPulseSettings& held) {
    // Under the pulse setting the user changed, in its own units; several at once in one notice.
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    QStringList names, askedValues, heldValues;
    // The three lists grow together, so an index means the same setting in each of them; the code
    // below depends on that.
    const auto add = [&](bool differs, const char* name, const QString& a, const QString& h) {
        if (!differs)
            return;
        names << QString::fromLatin1(name);
        askedValues << a;
        heldValues << h;
    };
    // Differences under 0.1 count as unchanged: 400.05 against 400 kHz is not named. The amplitude
    // and the match filter are compared exactly.
    add(std::fabs(asked.frequency - before.frequency) >= 0.1, "Frequency", number(asked.frequency) + " kHz",
        number(held.frequency) + " kHz");
    add(std::fabs(asked.bandwidth - before.bandwidth) >= 0.1, "Bandwidth", number(asked.bandwidth) + " kHz",
        number(held.bandwidth) + " kHz");
    add(asked.amplitude != before.amplitude, "Pulse amplitude", number(asked.amplitude), number(held.amplitude));
    add(std::fabs(asked.sweep_time - before.sweep_time) >= 0.1, "Sweep time", number(asked.sweep_time) + " µs",
        number(held.sweep_time) + " µs");
    add(asked.matched_filter != before.matched_filter, "Match filter", onOff(asked.matched_filter),
        onOff(held.matched_filter));
    // With no difference found the frequency stands in. The lists must hold at least one entry,
    // because takeFirst may not be called on an empty list.
    if (names.isEmpty())
        add(true, "Frequency", number(asked.frequency) + " kHz", number(held.frequency) + " kHz");
    // The first name as the setting; the others follow in the values.
    QString label = names.takeFirst();
    // The first value is removed from each list along with its name, so the remaining names and
    // values still line up in the loop.
    QString askedText = askedValues.takeFirst(), heldText = heldValues.takeFirst();
    for (int i = 0; i < names.size(); ++i) {
        askedText += QStringLiteral(", ") + names[i].toLower() + QLatin1Char(' ') + askedValues[i];
        heldText += QStringLiteral(", ") + names[i].toLower() + QLatin1Char(' ') + heldValues[i];
    }
    _ReportNotTaken("set_tx", askedText, heldText, label);
}

// Turns a value read outside the limits into the text in the notice's brackets. The unit is chosen
// by command word, and a word that is not range, rate or pulse gets degrees, so a new caller with
// another unit needs its own branch.
QString SonarDataMachine::_OutsideLimitsText(const QString& word, const QString& value) {
    QString unit;
    if (word == QLatin1String("range"))
        unit = QStringLiteral(" m");
    else if (word == QLatin1String("set_rate"))
        unit = QStringLiteral(" Hz");
    else if (word == QLatin1String("set_tx"))
        unit = QStringLiteral(" kHz");
    else
        unit = QStringLiteral("°");
    return QStringLiteral("the head reports ") + value + unit + QStringLiteral(", outside the model's limits");
}

// Collects rejected values by command word. _ReportNotTaken may pick one up while the current
// command still runs; what is left afterwards is told by the timer.
void SonarDataMachine::_ReportOutsideLimits(const QString& word, const QString& value) {
    // Told with the change it answered when that is not taken; else on its own once the command
    // that read it is done.
    const bool first = m_outsideLimits.isEmpty();
    // A second value for the same word replaces the first, so one word gives one text.
    m_outsideLimits.insert(word, value);
    // A map that already holds something has a timer pending, and that timer will tell this entry
    // too.
    if (!first)
        return;
    // A zero timer fires once control is back in the event loop, after the running command has had
    // its chance to take the entry. Passing this as the context drops the call if the machine is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        // The map is emptied before the first signal goes out, so a value reported from a
        // connected slot starts a new collection with its own timer and does not alter the one
        // being walked. If the entries were already taken, the loop has nothing to tell.
        const QMap<QString, QString> left = std::exchange(m_outsideLimits, {});
        // The temporary byte array from toLatin1 lives to the end of the whole expression, so the
        // pointer passed to SettingLabel stays valid during the call.
        for (auto it = left.begin(); it != left.end(); ++it)
            emit ChangeNotTaken(SettingLabel(it.key().toLatin1().constData()) + QStringLiteral(": ") +
                                _OutsideLimitsText(it.key(), it.value()) +
                                QStringLiteral("; the value held before is kept"));
    });
}

// Checks a pulse read from the head: frequency and bandwidth in kHz, length in microseconds. With
// limits of 200 and 700 kHz, a pulse of 400 kHz, -80 kHz, amplitude 0 and 1000 us passes; the same
// pulse at 750 kHz is logged and refused.
bool SonarDataMachine::_TxWithinLimits(double frequency, double bandwidth, int amplitude, double length) const {
    const std::vector<int> limits = m_sonarInfo->GetFrequencyLimits();
    // A model that does not give exactly two limits gets 0 for both, and then any pulse with a
    // non-zero frequency fails.
    const double lower = limits.size() == 2 ? limits[0] : 0.0, upper = limits.size() == 2 ? limits[1] : 0.0;
    // The bandwidth may have either sign, so its magnitude is compared with the upper frequency
    // limit. The length must be above 0 and at most one second (1.0e6 us). The finite checks
    // reject NaN and infinity from a garbled reply.
    const bool ok = std::isfinite(frequency) && frequency >= lower && frequency <= upper && std::isfinite(bandwidth) &&
                    std::fabs(bandwidth) <= upper && amplitude >= -15 && amplitude <= 15 && std::isfinite(length) &&
                    length > 0 && length <= 1.0e6;
    if (!ok)
        Log().error("The head reports a pulse outside the model's limits (%g-%g kHz): %g kHz, %g kHz, amplitude %d, "
                    "%g us",
                    lower, upper, frequency, bandwidth, amplitude, length);
    return ok;
}

// Describes this installation to the 7k server when it starts listening. The mounting offsets and
// the draft are read from the settings at each call, not kept here.
S7kInstallationInfo SonarDataMachine::_S7kInstallationInfo() const {
    const std::shared_ptr<GeoreferencingSettings> geo = ReadGeoreferencingSettings();
    // When no georeferencing settings can be read, the default-constructed ones are used, so the
    // server can still start.
    const GeoreferencingSettings values = geo ? *geo : GeoreferencingSettings();
    return S7kInstallationInfo(m_sonarInfo->GetFirmwareString().toStdString(), 11, 3, 0, GetShortCommitHash(),
                               values.rollOffset, values.pitchOffset, values.headingOffset, values.sonarDraft);
}

// ---- display preferences

void SonarDataMachine::ChangeBottomPointSize(int pointSize) {
    // Q_ARG records each argument with its type name as written here, and Qt matches such names as
    // text at run time. A renamed method or a changed parameter type must therefore be changed in
    // this line as well, since the compiler does not compare the two.
    QUEUED("ChangeBottomPointSize", Q_ARG(int, pointSize));
    _Guarded("ChangeBottomPointSize", [&] { m_stateManager->SetBottomPointSize(pointSize); });
}

void SonarDataMachine::ChangeDisplayTextSize(int textSize) {
    QUEUED("ChangeDisplayTextSize", Q_ARG(int, textSize));
    _Guarded("ChangeDisplayTextSize", [&] { m_stateManager->SetDisplayTextSize(textSize); });
}

void SonarDataMachine::ChangeWedgeDisplayPreference(WedgeDisplayPreference rotation) {
    QUEUED("ChangeWedgeDisplayPreference", Q_ARG(WedgeDisplayPreference, rotation));
    _Guarded("ChangeWedgeDisplayPreference", [&] { m_stateManager->SetWedgeDisplayPreference(int32_t(rotation)); });
}

void SonarDataMachine::ChangeUnitSystem(UnitSystem units) {
    QUEUED("ChangeUnitSystem", Q_ARG(UnitSystem, units));
    // Stored as a plain integer; _ReportRangeNotTaken compares that same number with Imperial to
    // choose feet or metres for its notices.
    _Guarded("ChangeUnitSystem", [&] { m_stateManager->SetUnitSystem(int32_t(units)); });
}

void SonarDataMachine::ChangeBathyPointColor(BathyPresetColors colorcombo, BathyPointsColor colors) {
    QUEUED("ChangeBathyPointColor", Q_ARG(BathyPresetColors, colorcombo), Q_ARG(BathyPointsColor, colors));
    _Guarded("ChangeBathyPointColor", [&] {
        m_stateManager->SetBathyPresetColors(int32_t(colorcombo));
        m_stateManager->SetBathyPointColors(colors);
    });
}

void SonarDataMachine::EnableGraphicalZoom(bool enable) {
    QUEUED("EnableGraphicalZoom", Q_ARG(bool, enable));
    _Guarded("EnableGraphicalZoom", [&] { m_stateManager->SetGraphicalZoom(enable); });
}

void SonarDataMachine::EnableAcousticZoom(bool enable) {
    QUEUED("EnableAcousticZoom", Q_ARG(bool, enable));
    _Guarded("EnableAcousticZoom", [&] { GetSonarStateManager()->SetAcousticZoom(enable); });
}

void SonarDataMachine::SetAutoAdaptiveGates(bool enable) {
    QUEUED("SetAutoAdaptiveGates", Q_ARG(bool, enable));
    _Guarded("SetAutoAdaptiveGates", [&] { GetSonarStateManager()->SetAutoAdaptiveGatesEnabled(enable); });
}

void SonarDataMachine::SetSonarOrientation(double roll, double pitch, double yaw) {
    QUEUED("SetSonarOrientation", Q_ARG(double, roll), Q_ARG(double, pitch), Q_ARG(double, yaw));
    // The orientation goes to the head link alone: nothing is stored here, and without a link the
    // call has no effect.
    if (m_communication)
        m_communication->SetSonarOrientation(float(roll), float(pitch), float(yaw));
}

void SonarDataMachine::SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) {
    QUEUED("SetSonarDataPacketsToProcess", Q_ARG(SonarDataPacketsToProcess, switches));
    _Guarded("SetSonarDataPacketsToProcess", [&] {
        // The switches live in the parser, so with no parser present there is nothing to set.
        if (SonarDataParser* parser = _Parser())
            parser->SetSonarDataPacketsToProcess(switches);
    });
}

// ---- transmitter

void SonarDataMachine::ChangeMsbSettings(MsbSettings msb) {
    QUEUED("ChangeMsbSettings", Q_ARG(MsbSettings, msb));
    _Guarded("ChangeMsbSettings", [&] {
        // A second band with a sweep time of exactly 0 is the request to leave two-band operation,
        // so neither band is sent as a pulse.
        if (msb.set2.sweep_time == 0.0f) {
            _SwitchOffSecondBand();
            return;
        }
        SonarStateManager* m = GetSonarStateManager();
        MsbSet first = msb.set1, second = msb.set2;
        // Both bands are sent even if the first is refused; each result is then stored and
        // reported on its own.
        const bool firstOk =
            m_communication->SetMsb1(first.frequency, first.bandwidth, first.pulse_amplitude, first.sweep_time);
        const bool secondOk =
            m_communication->SetMsb2(second.frequency, second.bandwidth, second.pulse_amplitude, second.sweep_time);
        // Starting from the stored settings keeps the old values of a band for which the head gave
        // nothing usable.
        MsbSettings stored = m->GetMsbSettings();
        if (firstOk)
            stored.set1 = first;
        // The query runs only when the second band was refused, because of the short-circuit. It
        // overwrites the asked values in second with what the head reports, so the line below
        // stores head values in either case.
        if (secondOk || m_communication->GetMsb(second.frequency, second.bandwidth, second.pulse_amplitude,
                                                second.sweep_time))
            stored.set2 = second;
        // Written back when a band was confirmed or the query brought a different value. If both
        // were refused and the query failed or matched, the state is left alone.
        if (firstOk || secondOk || stored != m->GetMsbSettings())
            m->SetMsbSettings(stored);
        if (!firstOk)
            _ReportUnconfirmed("set_msb1");
        if (!secondOk)
            _ReportUnconfirmed("set_msb2");
    });
}

void SonarDataMachine::ChangeTxAperture(ApertureWidth width) {
    QUEUED("ChangeTxAperture", Q_ARG(ApertureWidth, width));
    _Guarded("ChangeTxAperture", [&] {
        // The aperture width is translated into the head's size code, and shading 1 goes with it.
        // Both are plain variables because the query may replace them.
        int size = _ApertureSizeFor(int(width)), shading = 1;
        // The pattern shared by most commands here: the set call runs while the arguments are
        // evaluated, so its result is known on entry. The query lambda fills the same local
        // variables, captured by reference, and the store lambda then reads whatever they hold,
        // confirmed or queried.
        _Settle("set_tx_aperture",
                m_communication->SetTxAperture(size, shading),
                [&] { return m_communication->GetTxAperture(size, shading); },
                [&] { GetSonarStateManager()->SetTxAperture(size, shading); });
    });
}

void SonarDataMachine::EnableAutomaticBandwidth(bool enable) {
    QUEUED("EnableAutomaticBandwidth", Q_ARG(bool, enable));
    _Guarded("EnableAutomaticBandwidth", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // Asking for the state already held does nothing, so a repeated call neither recomputes
        // the pulse nor queries the head.
        if (m->GetAutomaticBandwidth() == enable)
            return;
        if (enable) {
            m->SetAutomaticBandwidth(true);
            _FollowRangeWithPulse();
            return;
        }
        // Switching off sends no new pulse. The one the head is using at this moment is read back
        // and becomes the stored manual setting, so the display and the head agree from here on.
        double frequency = 0, bandwidth = 0, length = 0;
        int amplitude = 0;
        bool matched = false;
        const bool queried = m_communication->GetTx(frequency, bandwidth, amplitude, length, matched);
        // The pulse and the flag change inside one setup update, so they belong to the same
        // change.
        m->BeginSetupUpdate();
        if (queried)
            m->SetTx(int32_t(frequency), int32_t(bandwidth), amplitude, int32_t(length), matched);
        m->SetAutomaticBandwidth(false);
        m->EndSetupUpdate();
        // Automatic bandwidth is off even when the query failed. The pulse stored earlier then
        // stays, and the failed query is reported.
        if (!queried)
            _ReportUnconfirmed("set_tx");
    });
}

void SonarDataMachine::ChangeMsbSpecificSettings(bool msbOn) {
    QUEUED("ChangeMsbSpecificSettings", Q_ARG(bool, msbOn));
    _Guarded("ChangeMsbSpecificSettings", [&] {
        SonarStateManager* m = GetSonarStateManager();
        if (!msbOn) {
            // Leaving two-band operation brings back the automatic bandwidth remembered on entry.
            // The other settings changed below are not restored here.
            EnableAutomaticBandwidth(m->GetMsbCachedAutoBandwidth());
            return;
        }
        // Two-band operation runs with operation 1, a direction of 0, no roll compensation and no
        // water column. These are full commands of their own, called directly, so each one sends,
        // stores and reports by itself.
        ChangeOperation(1);
        ChangeDirection(0.0);
        RollCompensate(false);
        _EnableWaterColumnStream(false);
        m->SetDisplayWaterColumn(false);
        // The flag works once: when set, this entry keeps the value cached earlier and clears the
        // flag, so the next entry caches again.
        if (m_skipBandwidthCache)
            m_skipBandwidthCache = false;
        else
            m->SetMsbCachedAutoBandwidth(m->GetAutomaticBandwidth());
        // Must follow the caching above. Switched off first, the cache would hold false and
        // leaving would never bring automatic bandwidth back.
        EnableAutomaticBandwidth(false);
    });
}

// ---- ping, trigger and gains

void SonarDataMachine::SetPingAndTriggerMode(PingMode pmode, TriggerMode::Mode tmode) {
    QUEUED("SetPingAndTriggerMode", Q_ARG(PingMode, pmode), Q_ARG(TriggerMode::Mode, tmode));
    _Guarded("SetPingAndTriggerMode", [&] {
        SonarStateManager* m = GetSonarStateManager();
        m->SetPingMode(int32_t(pmode));
        int trigger = int(tmode);
        // In external ping mode the requested trigger mode is overridden by the one belonging to
        // the stored edge, so an edge chosen earlier takes effect here.
        if (pmode == PingModeExternal)
            trigger = _TriggerModeForEdge(m->GetTriggerEdge());
        _SetTriggerMode(trigger);
    });
}

void SonarDataMachine::SetTriggerEdge(TriggerEdge edge) {
    QUEUED("SetTriggerEdge", Q_ARG(TriggerEdge, edge));
    _Guarded("SetTriggerEdge", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // The edge matters to the head only in external ping mode. In other modes it is just
        // stored, and SetPingAndTriggerMode uses it when external mode is chosen.
        if (m->GetPingMode() == int32_t(PingModeExternal))
            _SetTriggerMode(_TriggerModeForEdge(int(edge)));
        m->SetTriggerEdge(int32_t(edge));
    });
}

void SonarDataMachine::ChangeGains(double adc, int bf, int mf, int vf) {
    QUEUED("ChangeGains", Q_ARG(double, adc), Q_ARG(int, bf), Q_ARG(int, mf), Q_ARG(int, vf));
    _Guarded("ChangeGains", [&] {
        // These gains are sent but not stored here, so a refusal is reported without a query; the
        // gain shown as held is the last one stored by other means.
        if (!m_communication->SetGains(adc, bf, mf, vf))
            _ReportUnconfirmed("set_gain");
    });
}

void SonarDataMachine::SetGain(double gain) {
    QUEUED("SetGain", Q_ARG(double, gain));
    _Guarded("SetGain", [&] {
        double value = gain;
        // The store keeps whole numbers, rounded to the nearest: a confirmed 12.6 is stored as 13.
        _Settle("set_gain",
                m_communication->SetGain(value), [&] { return m_communication->GetGain(value); },
                [&] { GetSonarStateManager()->SetGain(int32_t(std::lround(value))); });
    });
}

void SonarDataMachine::SetAutoGain(int ag) {
    QUEUED("SetAutoGain", Q_ARG(int, ag));
    _Guarded("SetAutoGain", [&] {
        int value = ag;
        _Settle("autogain",
                m_communication->SetAutoGain(value), [&] { return m_communication->GetAutoGain(value); },
                [&] { GetSonarStateManager()->SetAutoGain(value); });
    });
}

void SonarDataMachine::ChangeVga(double start, double ramp) {
    QUEUED("ChangeVga", Q_ARG(double, start), Q_ARG(double, ramp));
    _Guarded("ChangeVga", [&] {
        double a = start, b = ramp;
        _Settle("set_vga",
                m_communication->SetVga(a, b), [&] { return m_communication->GetVga(a, b); },
                [&] { GetSonarStateManager()->SetVga(a, b); });
    });
}

void SonarDataMachine::ChangeTestPoint(int tp) {
    QUEUED("ChangeTestPoint", Q_ARG(int, tp));
    _Guarded("ChangeTestPoint", [&] {
        int value = tp;
        _Settle("set_tp",
                m_communication->SetTestPoint(value), [&] { return m_communication->GetTestPoint(value); },
                [&] { GetSonarStateManager()->SetTestPoint(value); });
    });
}

void SonarDataMachine::ChangeSoundVelocity(float soundVel) {
    QUEUED("ChangeSoundVelocity", Q_ARG(float, soundVel));
    _Guarded("ChangeSoundVelocity", [&] {
        float value = soundVel;
        const bool confirmed = m_communication->SetSoundVelocity(value);
        SonarStateManager* m = GetSonarStateManager();
        // The test is on the requested velocity, not on the reply. A positive request stores the
        // confirmed or queried value. A refused request for the head's own velocity stores
        // nothing, since a queried number would look like a fixed velocity.
        if (soundVel > 0) {
            if (confirmed || m_communication->GetSoundVelocity(value))
                m->SetSoundVelocity(value);
        } else if (confirmed) {
            // A value of 0 or less selects the head's own sound velocity: the request is kept.
            m->SetSoundVelocity(soundVel);
        }
        // Reported last, so the notice shows the value stored just above; a stored value of 0 or
        // less is shown as "its own".
        if (!confirmed)
            _ReportUnconfirmed("sound_velocity");
    });
}

void SonarDataMachine::ChangeAutoSoundVelocity(bool enable) {
    QUEUED("ChangeAutoSoundVelocity", Q_ARG(bool, enable));
    _Guarded("ChangeAutoSoundVelocity", [&] {
        if (enable) {
            // Any value of 0 or less selects the head's own velocity, and ChangeSoundVelocity
            // stores the request as it is.
            ChangeSoundVelocity(-1.0f);
            return;
        }
        SonarDataParser* parser = _Parser();
        // Switching automatic off freezes the velocity last seen in the sonar data. A last value
        // of 1482 m/s is sent as it is; 0 (no parser) or 1200 is replaced by 1500 m/s.
        float last = parser ? parser->GetSoundVelocity() : 0.0f;
        if (!PlausibleSoundVelocity(last))
            last = 1500.0f;
        ChangeSoundVelocity(last);
        emit LastSoundVelocitySet(last);
    });
}

void SonarDataMachine::AutoStartPlaying() {
    QUEUED("AutoStartPlaying");
    _Guarded("AutoStartPlaying", [&] {
        // The preference is kept per head, by part number, so one head can start on connection
        // while another waits.
        if (ReadStartPlayingOnConnection(m_sonarInfo->GetValue(SonarInfo::PartNumber)))
            StartPlaying();
    });
}

void SonarDataMachine::SetSonarTiming(int timeSource, QString NTPServer) {
    QUEUED("SetSonarTiming", Q_ARG(int, timeSource), Q_ARG(QString, NTPServer));
    _Guarded("SetSonarTiming", [&] {
        TimingSource timing;
        timing.source = timeSource;
        timing.server = NTPServer.toStdString();
        // Used only after a refusal, when the head is asked which source it runs on. The query
        // returns no server, so the requested server name is stored with either source.
        int queried = timeSource;
        const bool confirmed = m_communication->SetTimeSource(timing);
        if (confirmed)
            GetSonarStateManager()->SetTimingSource(timing.source, NTPServer);
        else if (m_communication->GetTimeSource(queried))
            GetSonarStateManager()->SetTimingSource(queried, NTPServer);
        if (!confirmed)
            _ReportUnconfirmed("set_time_source");
    });
}

// ---- sector, gates and beams

void SonarDataMachine::ChangeDirection(double direction) {
    QUEUED("ChangeDirection", Q_ARG(double, direction));
    _Guarded("ChangeDirection", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // The direction and the range sent after it belong to one setup update.
        m->BeginSetupUpdate();
        const SonarSetupData& record = m->GetSonarSetup()->GetSetupData();
        const SectorLimits limits(false, m->GetRollCompensation() > 0, _SonarType(), record.roll_margin,
                                  record.wedge_overlap);
        // The direction is limited before it is sent. The bounds depend on the present viewing
        // sector, the roll compensation, the sonar type, the roll margin and the wedge overlap, so
        // the value sent can be smaller than the one asked for.
        double value = limits.ClampTilt(direction, m->GetViewingSector());
        _Settle("direction",
                m_communication->SetDirection(value), [&] { return m_communication->GetDirection(value); },
                [&] { m->SetDirection(value); });
        // Runs after the direction is settled, whether it was confirmed or not, so the range goes
        // out against the direction now stored.
        _ResendRange();
        m->EndSetupUpdate();
    });
}

void SonarDataMachine::ChangeOpeningAngle(double open) {
    QUEUED("ChangeOpeningAngle", Q_ARG(double, open));
    _Guarded("ChangeOpeningAngle", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // The smallest angle sent is 1 degree: a request for 0.3 becomes 1.
        const double wanted = open < 1.0 ? 1.0 : open;
        double direction = m->GetDirection();
        // The opening angle is sent together with a direction, so the head's present one is asked
        // for first. When it does not answer, the stored direction is used and is not written
        // back.
        const bool queried = m_communication->GetDirection(direction);
        double visible = m->GetViewingSector();
        const bool taken = _SendOpeningAngle(wanted, direction, m->GetRollCompensation() > 0, _SonarType(), visible);
        m->BeginSetupUpdate();
        // Stored whether or not the angle was taken: visible starts as the present sector and is
        // what _SendOpeningAngle leaves in it.
        m->SetOpeningAngle(visible);
        if (queried)
            m->SetDirection(direction);
        // A refused angle changes nothing that the range or the ping rate depends on, so both are
        // left alone. The setup update must still be closed before returning.
        if (!taken) {
            m->EndSetupUpdate();
            return;
        }
        _ResendRange();
        // In trigger mode 0 the ping rate is raised or lowered to the new maximum. The maximum is
        // read after the range has been sent again, and the signal tells listeners the rate that
        // was asked for.
        if (m->GetTriggerMode() == 0) {
            const float maxRate = m->GetMaxPingRate();
            ChangePingRate(maxRate);
            emit PingRateSet(maxRate);
        }
        m->EndSetupUpdate();
        if (!queried)
            _ReportUnconfirmed("direction");
    });
}

void SonarDataMachine::ChangeFocusDistance(double distance) {
    QUEUED("ChangeFocusDistance", Q_ARG(double, distance));
    _Guarded("ChangeFocusDistance", [&] {
        float focus = float(distance);
        _Settle("set_focus",
                m_communication->SetFocus(focus), [&] { return m_communication->GetFocus(focus); },
                [&] { GetSonarStateManager()->SetFocusDistance(focus); });
    });
}

void SonarDataMachine::SetGateTilt(double orientation) {
    QUEUED("SetGateTilt", Q_ARG(double, orientation));
    _Guarded("SetGateTilt", [&] {
        SonarStateManager* m = GetSonarStateManager();
        double tilt = orientation;
        const bool tiltTaken = m_communication->SetGateTilt(tilt);
        // After a refusal tilt holds the head's own value if the query worked. The sidescan split
        // below is computed from this variable, so it follows the head and not the request.
        if (tiltTaken || m_communication->GetGateTilt(tilt))
            m->SetGateTilt(float(tilt));
        if (!tiltTaken)
            _ReportUnconfirmed("set_gate_tilt", QString::number(orientation, 'g', 6) + QStringLiteral("°"));
        // A forward-looking head gets no sidescan split, so the command ends with the tilt.
        if (m_sonarInfo->GetModelKind() == 1)
            return;
        // The split direction is the tilt times the stored multiplier: a tilt of 10 with a
        // multiplier of -1 gives -10. The split width is sent again unchanged.
        float first = float(m->GetSystemState()->GetSideScanSplitDirectionMultiplier() * tilt);
        float second = m->GetSideScanSplitWidth();
        // The split follows the tilt: one change for the user, told once under the tilt.
        const bool splitTaken = m_communication->SetSideScanSplit(first, second);
        if (splitTaken || m_communication->GetSideScanSplit(first, second))
            m->SetSideScanSplit(first, second);
        // When the tilt was refused too, its notice already covers the change and the split stays
        // silent.
        if (!splitTaken && tiltTaken)
            _ReportUnconfirmed("set_sidescan_split");
    });
}

void SonarDataMachine::ChangeUpperFilter(double start) {
    QUEUED("ChangeUpperFilter", Q_ARG(double, start));
    _Guarded("ChangeUpperFilter", [&] {
        // A forward-looking head shows ranges only: they are set whatever gate mode is stored.
        const int gateMode = m_sonarInfo->GetModelKind() == 1 ? 0 : GetSonarStateManager()->GetGuiGateMode();
        // The upper limit is a range in mode 0 and a depth in modes 1 and 2. This pairing must
        // agree with ChangeGateMode and _ReportRangeNotTaken.
        switch (gateMode) {
        case 0:
            _SetStartRange(start);
            break;
        case 1:
        case 2:
            _SetStartRangeAndDepth(start);
            break;
        default:
            break;
        }
        // Runs for an unknown mode as well, where no limit was sent.
        _FollowRangeWithPulse();
    });
}

void SonarDataMachine::ChangeLowerFilter(double start) {
    QUEUED("ChangeLowerFilter", Q_ARG(double, start));
    _Guarded("ChangeLowerFilter", [&] {
        const int gateMode = m_sonarInfo->GetModelKind() == 1 ? 0 : GetSonarStateManager()->GetGuiGateMode();
        // The lower limit is a range in modes 0 and 2 and a depth in mode 1, so in mode 2 the two
        // controls differ in kind: the upper one is a depth, the lower one a range.
        switch (gateMode) {
        case 0:
        case 2:
            _SetStopRangeAndDepth(start);
            break;
        case 1:
            _SetStopDepth(start);
            break;
        default:
            break;
        }
        _FollowRangeWithPulse();
    });
}

void SonarDataMachine::ChangeGateMode(int enumGM) {
    QUEUED("ChangeGateMode", Q_ARG(int, enumGM));
    _Guarded("ChangeGateMode", [&] {
        SonarStateManager* m = GetSonarStateManager();
        m->BeginSetupUpdate();
        double upper = 0, lower = 0;
        bool known = true;
        // The limits are read under the old mode, before it is replaced, and then issued under the
        // new one. The numbers stay and their meaning changes: ranges of 2 to 50 m in mode 0
        // become depths of 2 to 50 m in mode 1.
        switch (m->GetGuiGateMode()) {
        case 0:
            upper = m->GetStartRange();
            lower = m->GetStopRange();
            break;
        case 1:
            upper = m->GetStartDepth();
            lower = m->GetStopDepth();
            break;
        case 2:
            upper = m->GetStartDepth();
            lower = m->GetStopRange();
            break;
        default:
            // No limits belong to an unknown mode: nothing is re-issued.
            known = false;
            break;
        }
        // Has to stand between reading and re-issuing, because ChangeUpperFilter and
        // ChangeLowerFilter look up the stored mode to decide what to send.
        m->SetGuiGateMode(enumGM);
        if (known) {
            ChangeUpperFilter(upper);
            ChangeLowerFilter(lower);
        }
        m->EndSetupUpdate();
    });
}

void SonarDataMachine::ChangeBeamDistribution(BeamDistribution beamDistribution) {
    QUEUED("ChangeBeamDistribution", Q_ARG(BeamDistribution, beamDistribution));
    _Guarded("ChangeBeamDistribution", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // Taken before anything is sent; the checks for leaving or entering a mode compare against
        // this earlier type.
        const SonarTypeInfo current = _SonarType();
        // Subtype 6 runs without water column and sidescan, so their displays and three of the 7k
        // values go off before the streaming mode and the operation change. Leaving it for another
        // subtype goes back to operation 1.
        if (beamDistribution.IsSubtype6()) {
            SetDisplayWaterColumn(false);
            SetDisplaySideScan(false);
            S7kSettings s7k = m->GetS7kSettings();
            s7k.values[1] = s7k.values[2] = s7k.values[3] = 0;
            m->SetS7kSettings(s7k);
            SetStreamingMode(StreamingMode(4));
            ChangeOperation(6);
        } else if (current.IsSubtype6()) {
            ChangeOperation(1);
        }
        const int idNumber = m_sonarInfo->GetIdNumber();
        // One file name per head: an id of 42 gives PrePipeModeSettings_42, and a head with id 0
        // is told apart by its IP address.
        const QString pipeName = QStringLiteral("PrePipeModeSettings_%1")
                                     .arg(idNumber != 0 ? QString::number(idNumber) : m_sonarInfo->GetIpAddress());
        // Leaving type 7 brings back the settings saved on entering it. The file is then deleted,
        // as it belongs to that one stay; a failed deletion is logged and the change goes on.
        if (current.IsType7() && !beamDistribution.IsType7()) {
            ApplyPredefined(pipeName);
            const QString file = GetPredefinedSettingsFile(m_sonarInfo->GetModelKind(), pipeName);
            if (QFile::exists(file) && !QFile::remove(file))
                Log().error("ChangeBeamDistribution: could not delete %s", file.toLocal8Bit().constData());
        }
        // The code sent depends on the roll compensation as well as on the distribution chosen.
        int code = beamDistribution.GetPacketTypeCode(m->GetRollCompensation() > 0);
        // The store step is empty because the geometry is stored further down, from the code as it
        // stands after this call.
        _Settle("set_resample",
                m_communication->SetResample(code), [&] { return m_communication->GetResample(code); }, [] {});
        // Built from the code the head confirmed or reported, not from the request. If the head
        // refuses and reports its old code, the steps below work with the old kind, and a refused
        // type 7 does not count as entered.
        const SonarTypeInfo made(uint8_t(code), beamDistribution.GetSubtype(), beamDistribution.GetFlag());
        const bool entersPipeMode = !current.IsType7() && made.IsType7();
        // Saved before the new geometry is stored and the opening angle is sent again, so the file
        // is written ahead of those changes.
        if (entersPipeMode)
            CreatePredefined(pipeName);
        m->SetResampleGeometry(made.GetKind());
        // These kinds need the opening angle sent again after the change, with the sector that is
        // already visible.
        if (made.UsesTiltedSector() || made.GetFlag())
            ChangeOpeningAngle(m->GetViewingSector());
        // The script comes last, after the settings are saved and the geometry and sector are in
        // place.
        if (entersPipeMode)
            _RunHeadCommandScript();
    });
}

void SonarDataMachine::SetMultiDetectSensitivity(double sensitivity) {
    QUEUED("SetMultiDetectSensitivity", Q_ARG(double, sensitivity));
    _Guarded("SetMultiDetectSensitivity", [&] {
        // _SendStatThresholdMd is given no value, so the sensitivity must be in the state before
        // it is called.
        GetSonarStateManager()->SetMultidetectSensitivity(sensitivity);
        _SendStatThresholdMd();
    });
}

void SonarDataMachine::SetBathyAmpPhase(int value) {
    QUEUED("SetBathyAmpPhase", Q_ARG(int, value));
    _Guarded("SetBathyAmpPhase", [&] {
        int mix = value;
        _Settle("set_mix",
                m_communication->SetMix(mix), [&] { return m_communication->GetMix(mix); },
                [&] { GetSonarStateManager()->SetMix(mix); });
    });
}

void SonarDataMachine::ChangeStatThreshold(int groupSize, int colinearity, int intensity) {
    QUEUED("ChangeStatThreshold", Q_ARG(int, groupSize), Q_ARG(int, colinearity), Q_ARG(int, intensity));
    _Guarded("ChangeStatThreshold", [&] {
        int a = groupSize, b = colinearity, c = intensity;
        _Settle("stat_threshold",
                m_communication->SetStatThreshold(a, b, c),
                [&] { return m_communication->GetStatThreshold(a, b, c); },
                [&] { GetSonarStateManager()->SetStatThreshold(a, b, c); });
    });
}

void SonarDataMachine::SetFollowBDA(bool followBDA) {
    QUEUED("SetFollowBDA", Q_ARG(bool, followBDA));
    _Guarded("SetFollowBDA", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // A range of -1 makes the test point follow; otherwise the user's saved range is used,
        // with 2.0 as its default.
        double range = followBDA ? -1.0 : ReadSetting(QStringLiteral("Sonar"), QStringLiteral("tp_range"), 2.0).toDouble();
        if (m_communication->SetTpRange(range))
            m->SetTpRange(range);
        else
            _ReportUnconfirmed("set_tp_range");
        // The 7042 limit follows the switch whether or not the head confirmed the range.
        S7kSettings s7k = m->GetS7kSettings();
        s7k.limit_7042 = followBDA;
        m->SetS7kSettings(s7k);
    });
}

void SonarDataMachine::StopVexaScanning() {
    QUEUED("StopVexaScanning");
    _Guarded("StopVexaScanning", [&] {
        int beams = 1;
        float direction = 0.0f, opening = 0.0f;
        // Each flag is true when the variable holds a value from the head, either the confirmed
        // setting or, after a refusal, the queried one. The query is skipped when the command was
        // confirmed.
        const bool beamsOk = m_communication->SetTxBeamNumber(beams) || m_communication->GetTxBeamNumber(beams);
        const bool directionOk =
            m_communication->SetTxDirection(direction) || m_communication->GetTxDirection(direction);
        const bool openingOk =
            m_communication->SetTxOpeningAngle(opening) || m_communication->GetTxOpeningAngle(opening);
        SonarStateManager* m = GetSonarStateManager();
        TxSettings tx;
        // Starting from the stored settings leaves a field as it was when the head gave no value
        // for it; the three are then stored in one call.
        m->GetSonarSetup()->GetTxSettings(tx);
        if (beamsOk)
            tx.beams = beams;
        if (directionOk)
            tx.direction = direction;
        if (openingOk)
            tx.opening = opening;
        m->SetTxSettings(tx);
        if (!beamsOk)
            _ReportUnconfirmed("set_tx_beam_number");
        if (!directionOk)
            _ReportUnconfirmed("set_tx_direction");
        if (!openingOk)
            _ReportUnconfirmed("set_tx_opening_angle");
    });
}

void SonarDataMachine::ChangeVexaDirection(float angleDeg) {
    QUEUED("ChangeVexaDirection", Q_ARG(float, angleDeg));
    _Guarded("ChangeVexaDirection", [&] {
        float value = angleDeg;
        _Settle("set_tx_direction",
                m_communication->SetTxDirection(value), [&] { return m_communication->GetTxDirection(value); },
                [&] { GetSonarStateManager()->SetTxDirection(value); });
    });
}

void SonarDataMachine::ChangeVexaOpeningAngle(float angleDeg) {
    QUEUED("ChangeVexaOpeningAngle", Q_ARG(float, angleDeg));
    _Guarded("ChangeVexaOpeningAngle", [&] {
        float value = angleDeg;
        _Settle("set_tx_opening_angle",
                m_communication->SetTxOpeningAngle(value),
                [&] { return m_communication->GetTxOpeningAngle(value); },
                [&] { GetSonarStateManager()->SetTxOpeningAngle(value); });
    });
}

void SonarDataMachine::ChangeVexaBeamNumber(int number) {
    QUEUED("ChangeVexaBeamNumber", Q_ARG(int, number));
    _Guarded("ChangeVexaBeamNumber", [&] {
        int value = number;
        _Settle("set_tx_beam_number",
                m_communication->SetTxBeamNumber(value), [&] { return m_communication->GetTxBeamNumber(value); },
                [&] { GetSonarStateManager()->SetTxBeamNumber(value); });
    });
}

// ---- 7k server

void SonarDataMachine::S7kServerOn(bool on) {
    QUEUED("S7kServerOn", Q_ARG(bool, on));
    _Guarded("S7kServerOn", [&] {
        SonarStateManager* m = GetSonarStateManager();
        S7kSettings s7k = m->GetS7kSettings();
        // A builder of another kind gives a null pointer here, and then there is no 7k server to
        // start or stop.
        auto* live = dynamic_cast<SonarBuilder*>(m_builder.get());
        S7kServerNode* server = live ? live->GetS7kServerNode() : nullptr;
        if (on) {
            // Listening counts only if a server exists and it accepted the start; a missing server
            // ends up as a failed start.
            const bool listening = server && server->StartListening(_S7kInstallationInfo());
            if (!listening)
                Log().error("S7kServerOn: the 7k server could not start listening");
            // values[5] holds the server's state for the rest of the program: 1 listening, 2 could
            // not start, 0 switched off.
            s7k.values[5] = listening ? 1 : 2;
        } else {
            if (server)
                server->StopListening();
            s7k.values[5] = 0;
        }
        m->SetS7kSettings(s7k);
    });
}

void SonarDataMachine::S7kServerSetPort(uint16_t port) {
    QUEUED("S7kServerSetPort", Q_ARG(uint16_t, port));
    _Guarded("S7kServerSetPort", [&] {
        auto* live = dynamic_cast<SonarBuilder*>(m_builder.get());
        // The port goes to the server node if there is one and is stored in either case, so it is
        // not lost when no node exists yet.
        if (S7kServerNode* server = live ? live->GetS7kServerNode() : nullptr)
            server->SetPort(port);
        S7kSettings s7k = m_stateManager->GetS7kSettings();
        s7k.port = port;
        m_stateManager->SetS7kSettings(s7k);
    });
}

void SonarDataMachine::S7kServerSetAutoStart(bool autoStart) {
    QUEUED("S7kServerSetAutoStart", Q_ARG(bool, autoStart));
    _Guarded("S7kServerSetAutoStart", [&] {
        // The whole settings structure is read, one field changed and the structure stored again.
        // Doing this on the machine thread keeps two queued commands from overwriting each other's
        // field.
        S7kSettings s7k = m_stateManager->GetS7kSettings();
        s7k.auto_start = autoStart;
        m_stateManager->SetS7kSettings(s7k);
    });
}

void SonarDataMachine::S7kServerSetForcePush(bool forcePush) {
    QUEUED("S7kServerSetForcePush", Q_ARG(bool, forcePush));
    _Guarded("S7kServerSetForcePush", [&] {
        S7kSettings s7k = m_stateManager->GetS7kSettings();
        s7k.force_push = forcePush;
        m_stateManager->SetS7kSettings(s7k);
    });
}

void SonarDataMachine::S7kServerSetMultiDetectPoints(bool upper, bool lower) {
    QUEUED("S7kServerSetMultiDetectPoints", Q_ARG(bool, upper), Q_ARG(bool, lower));
    _Guarded("S7kServerSetMultiDetectPoints", [&] {
        S7kSettings s7k = m_stateManager->GetS7kSettings();
        // Both switches are stored in one call, so listeners do not see one changed without the
        // other.
        s7k.md_enable_upper = upper;
        s7k.md_enable_lower = lower;
        m_stateManager->SetS7kSettings(s7k);
    });
}

void SonarDataMachine::SetS7kRealTimeExport(bool exp) {
    QUEUED("SetS7kRealTimeExport", Q_ARG(bool, exp));
    _Guarded("SetS7kRealTimeExport", [&] {
        S7kSettings s7k = m_stateManager->GetS7kSettings();
        s7k.real_time_export = exp;
        m_stateManager->SetS7kSettings(s7k);
    });
}
