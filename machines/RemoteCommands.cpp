// The live machine's text commands: the words of the remote command service (motion and
// leakage detection) and the raw head commands of the terminal, whose replies are recorded in
// the head state.

#include "machines/SonarDataMachine.h"
#include "machines/SonarDataMachineInternal.h"

#include "Engine/CommandService.h"
#include "Engine/SonarCommunication.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "machines/Builder.h"

#include <QStringList>
#include <QThread>
#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

using live_machine::Log;

namespace {

// The intervals printed for md_window, md_model, md_priorback and md_updateback are enforced in
// WithinBounds, so a change to one needs the other. The text is returned through fromLatin1 and
// must stay within that character set.
const char* const kHelpText =
    "--- Motion Detection --- \r\n"
    "md_enable ENABLE\tEnable or disable Motion detection\r\n"
    "\t\t\t(ENABLE: 0|1 Default: 0)\r\n"
    "md_window WINDOW\tNumber of samples to estimate model\r\n"
    "\t\t\t(WINDOW [100,200] Default: 100)\r\n"
    "md_model MODEL\t\tNumber of models for each pixel\r\n"
    "\t\t\t(MODEL 3|4|5 Default: 4)\r\n"
    "md_priorback PRIOR\tPrior probability of a pixel belonging to background\r\n"
    "\t\t\t(PRIOR [0.01,0.99] Default: 0.6)\r\n"
    "md_updateback UPDATE\tRate of background model change\r\n"
    "\t\t\t(UPDATE [0.01,0.99] Default: 0.01)\r\n"
    "md_set_pitch UPDATE\tSet\\Get the pitch intervals for the motion detector\r\n"
    "\t\t\t(UPDATE Empty to get, space separated list to set)\r\n"
    "md_get_backgourn_alg_type\tReturns what background algorithm is being used\r\n"
    "\t\t\t(0 if MOG2 from OpenCV 3.0.0 is in use, 1 if FOregroundGaussian from IPP 7.0 is in use)\r\n"
    "Note that md_priorback and md_updateback don't do anything if md_get_backgourn_alg_type is 0\r\n"
    "\r\n"
    "--- Leakage Detection ---\r\n"
    "mdl_enable ENABLE\tEnable or disable Leakage detection\r\n"
    "\t\t\t(ENABLE: 0|1 Default: 0)\r\n"
    "mdl_reset\t\tReset detections - if enabled a priori\r\n"
    "mdl_kernel KERNEL\tKernel. Default: 3\r\n"
    "mdl_heat_threshold\tHeat threshold. Default: 50\r\n"
    "mdl_area_threshold\tArea threshold. Default: 10\r\n"
    "mdl_heating_factor\tHeating factor. Default: 4\r\n"
    "mdl_cooling_factor\tCooling factor. Default: 1\r\n"
    "mdl_send_message T\tSend leakage messages to port. Default: 1\r\n"
    "\r\n"
    "--- MISC ---\r\n"
    "send_wedge_image\tSends a JPEG wedge image to a preconfigure host:port\r\n"
    "send_whole_image\tSends a whole JPEG wedge image to a host:port\r\n"
    "purge_modem_buffers\tCleans the modem transmission buffers\r\n"
    "\r\n";

// Whether a value fits the int it is meant for (no NaN, no infinity, nothing out of range).
bool FitsInt(double value) {
    // Converting a double outside the int range is undefined behaviour, so values are tested
    // before the casts. Both limits are exact as doubles: 2147483647 passes and 2147483648 does
    // not.
    return std::isfinite(value) && value >= double(std::numeric_limits<int32_t>::min()) &&
           value <= double(std::numeric_limits<int32_t>::max());
}

// Whether a value lies within what the help gives its word: counts and enumerations as whole
// numbers, fractions within their interval, everything else finite. Words without a bound take
// any finite value.
bool WithinBounds(const QString& word, double value) {
    // Tested first because md_set_pitch, the thresholds and the factors have no other check, and
    // NaN or infinity would reach the parameters.
    if (!std::isfinite(value))
        return false;
    // Whole numbers only: for md_model 3, 4 and 5 pass, while 3.5 fails the floor comparison and 6
    // the upper limit.
    const auto whole = [&](double lo, double hi) { return value == std::floor(value) && value >= lo && value <= hi; };
    if (word == QLatin1String("md_window"))
        return whole(100, 200);
    if (word == QLatin1String("md_model"))
        return whole(3, 5);
    if (word == QLatin1String("md_priorback") || word == QLatin1String("md_updateback"))
        return value >= 0.01 && value <= 0.99;
    // The kernel has no interval of its own, but it is cast to int later and so has to fit one.
    if (word == QLatin1String("mdl_kernel"))
        return FitsInt(value);
    return true;
}

// Builds the answer form of the settings, for instance "md_window 150 #".
QString WordAndValue(const QString& word, const QString& value) { return QStringLiteral("%1 %2 #").arg(word, value); }
// Six significant digits, so a stored 0.123456789 is answered as 0.123457.
QString WordAndValue(const QString& word, double value) { return WordAndValue(word, QString::number(value, 'g', 6)); }
QString WordAndValue(const QString& word, int value) { return WordAndValue(word, QString::number(value)); }
// A string literal passed as the value would land here, because a pointer converts to bool more
// readily than to QString; text has to be passed as a QString.
QString WordAndValue(const QString& word, bool value) { return WordAndValue(word, value ? 1 : 0); }
}  // namespace

// A word with a value sets it and a word alone queries it; both answer with what the state or node
// holds afterwards, so a caller can see whether the setting took hold. The state manager must
// exist, since it is used without a test, while the builder and its nodes may be absent.
QString SonarDataMachine::ExecuteCommand(const QString& text) {
    const SonarCommunication::CommandReply command = SonarCommunication::_ParseReply(text);
    const QString& word = command.word;
    // Only the first value counts, except for md_set_pitch, which takes the whole list. The 0.0
    // for a missing value is a filler that hasValue keeps from being applied.
    const double value = command.values.isEmpty() ? 0.0 : command.values.first();
    bool hasValue = !command.values.isEmpty();
    // A value outside its word's bounds changes nothing; the answer gives the value kept.
    const bool allWithin = std::all_of(command.values.begin(), command.values.end(),
                                       [&](double v) { return WithinBounds(word, v); });
    // One bad value refuses the whole command: "md_window 150 300" changes nothing, although only
    // the 150 would have been used.
    if (hasValue && !allWithin) {
        Log().error("Remote command %s: value %s out of range; nothing changed", word.toLocal8Bit().constData(),
                    text.simplified().section(QLatin1Char(' '), 1).toLocal8Bit().constData());
        // With the flag down, the branches below treat the command as a query.
        hasValue = false;
    }
    StateManager* state = m_stateManager.get();
    Builder* builder = m_builder.get();
    MotionDetectProcessor* motion = builder ? builder->GetMotionDetectProcessor() : nullptr;
    LeakageDetectionNode* leakage = builder ? builder->GetLeakageDetectionNode() : nullptr;

    // The motion-detection record with one field changed by a value, then read back.
    const auto motionField = [&](const std::function<void(MotionParameters&)>& set) {
        // Without this return a plain query would write the filler 0.0 into the record.
        if (!hasValue)
            return;
        // A copy of the whole record is changed and handed to the machine's setter, so the other
        // fields keep their values and the state is not altered behind the setter's back.
        MotionParameters parameters = state->GetMotionDetectionParameters();
        set(parameters);
        SetMotionDetectionParameters(parameters);
    };
    const auto leakageField = [&](const std::function<void(LeakageDetectionParameters&)>& set) {
        if (!hasValue)
            return;
        LeakageDetectionParameters parameters = state->GetLeakageDetectionPars();
        set(parameters);
        SetLeakageDetectionPars(parameters);
    };
    // These helpers read the state anew on each call. A copy taken before the setting would answer
    // with the old value.
    const auto motionEnabled = [&] { return state->GetMotionDetectionParameters().enable_md; };
    const auto bg = [&] { return state->GetMotionDetectionParameters().background; };
    const auto ld = [&] { return state->GetLeakageDetectionPars(); };

    if (word == QLatin1String("help"))
        return QString::fromLatin1(kHelpText);
    if (word == QLatin1String("md_enable")) {
        // Any nonzero value switches on, so 2 does the same as 1.
        if (hasValue)
            EnableMotionDetection(value != 0);
        return WordAndValue(word, motionEnabled());
    }
    if (word == QLatin1String("md_window")) {
        // WithinBounds has admitted whole numbers from 100 to 200 only, so the cast drops nothing.
        motionField([&](MotionParameters& p) { p.background.num_frames = int(value); });
        return WordAndValue(word, int(bg().num_frames));
    }
    if (word == QLatin1String("md_model")) {
        motionField([&](MotionParameters& p) { p.background.max_num_mixtures = int(value); });
        return WordAndValue(word, int(bg().max_num_mixtures));
    }
    if (word == QLatin1String("md_priorback")) {
        motionField([&](MotionParameters& p) { p.background.priorback = value; });
        return WordAndValue(word, bg().priorback);
    }
    if (word == QLatin1String("md_updateback")) {
        motionField([&](MotionParameters& p) { p.background.updateback = value; });
        return WordAndValue(word, bg().updateback);
    }
    // This answer is the bare number, without the word and the closing sign of the other settings.
    if (word == QLatin1String("md_get_backgourn_alg_type"))
        return QString::number(state->GetMotionDetectionParameters().background_algorithm);
    if (word == QLatin1String("md_set_pitch")) {
        if (hasValue && motion) {
            // The list replaces the former intervals as a whole; it does not add to them. The heat
            // map is then reset, so heat gathered under the old intervals does not carry over.
            motion->SetPitchIntervals(std::vector<double>(command.values.begin(), command.values.end()));
            if (leakage)
                leakage->ResetHeatMap();
        }
        // Entries of -180 are left out of the answer. Intervals -30 and 15 give "md_set_pitch -30
        // 15 #", and without a motion node the answer is "md_set_pitch #".
        QString reply = QStringLiteral("md_set_pitch ");
        if (motion)
            for (double pitch : motion->GetPitchIntervals())
                if (pitch != -180.0)
                    reply += QString::number(pitch, 'g', 6) + QLatin1Char(' ');
        return reply + QLatin1Char('#');
    }
    if (word == QLatin1String("mdl_enable")) {
        if (hasValue)
            EnableLeakageDetection(value != 0);
        return WordAndValue(word, state->IsLeakageDetectionEnabled());
    }
    // Resets by switching detection off and on again, so there must be a running detection to
    // begin with.
    if (word == QLatin1String("mdl_reset")) {
        if (!motionEnabled())
            return QStringLiteral("No Detection running");
        // Read before anything is switched off, because it decides which of the two detections is
        // started again.
        const bool leakageWasOn = state->IsLeakageDetectionEnabled();
        EnableMotionDetection(false);
        if (leakageWasOn) {
            EnableLeakageDetection(true);
            // The state is asked again after the restart, so the answer reports the outcome and
            // not the request.
            return QStringLiteral("Leakage detection restarted: %1")
                .arg(state->IsLeakageDetectionEnabled() ? QStringLiteral("SUCCESS") : QStringLiteral("FALSE"));
        }
        EnableMotionDetection(true);
        return QStringLiteral("Motion detection restarted: %1")
            .arg(motionEnabled() ? QStringLiteral("SUCCESS") : QStringLiteral("FALSE"));
    }
    if (word == QLatin1String("mdl_kernel")) {
        // Fractions are cut off: 3.7 is stored as 3, and the answer shows 3.
        leakageField([&](LeakageDetectionParameters& p) { p.kernel_size = int(value); });
        return WordAndValue(word, int(ld().kernel_size));
    }
    // For this word and the three after it, WithinBounds asks for no more than a finite value.
    if (word == QLatin1String("mdl_heat_threshold")) {
        leakageField([&](LeakageDetectionParameters& p) { p.heat_thresh = value; });
        return WordAndValue(word, ld().heat_thresh);
    }
    if (word == QLatin1String("mdl_area_threshold")) {
        leakageField([&](LeakageDetectionParameters& p) { p.size_thresh = value; });
        return WordAndValue(word, ld().size_thresh);
    }
    if (word == QLatin1String("mdl_heating_factor")) {
        leakageField([&](LeakageDetectionParameters& p) { p.heating_factor = value; });
        return WordAndValue(word, ld().heating_factor);
    }
    if (word == QLatin1String("mdl_cooling_factor")) {
        leakageField([&](LeakageDetectionParameters& p) { p.cooling_factor = value; });
        return WordAndValue(word, ld().cooling_factor);
    }
    // This switch lives in the leakage node and not in the state. Without the node a value is
    // dropped and the answer is 0.
    if (word == QLatin1String("mdl_send_message")) {
        if (hasValue && leakage)
            leakage->SetSendMessages(value != 0);
        return WordAndValue(word, leakage ? leakage->GetSendMessages() : false);
    }
    // The command service and the leakage node are each purged if present, and the answer is empty
    // in either case.
    if (word == QLatin1String("purge_modem_buffers")) {
        if (m_commandService)
            m_commandService->PurgeModemBuffers();
        if (leakage)
            leakage->ResetModem();
        return QString();
    }
    return QStringLiteral("Unknown command: %1").arg(word);
}

// Sends one raw command to the head and records the setting in the head state once the reply
// confirms it. A command that is not confirmed leaves the recorded state as it was.
void SonarDataMachine::SendCommand(QString command) {
    // On the caller's thread; a queued call comes back here on the machine thread, where these
    // steps change nothing.
    command = command.trimmed();
    if (command.isEmpty())
        return;
    // Handled here and not sent as text: "total_range 25" calls SetTotalRange with 25. A missing
    // or unreadable number ends the command without any effect.
    if (command.startsWith(QLatin1String("total_range"))) {
        const QStringList parts = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const double range = parts.size() >= 2 ? parts[1].toDouble(&ok) : 0.0;
        if (ok)
            SetTotalRange(range);
        return;
    }
    if (!_QueueToMachineThread("SendCommand", Qt::QueuedConnection, Q_ARG(QString, command)))
        return;
    _Guarded("SendCommand", [&] {
        static const char* kPlace = "SonarDataMachine::SendCommand";
        const QString& text = command;
        const SonarCommunication::CommandReply sent = SonarCommunication::_ParseReply(text);
        const QString replyText = m_communication->SendCommand(text);
        SonarCommunication::CommandReply reply = SonarCommunication::_ParseReply(replyText);
        // Most entries of the table cast their values to int, so one value beyond that range
        // rejects the whole reply.
        const bool inRange = std::all_of(reply.values.begin(), reply.values.end(), FitsInt);
        // A setting is confirmed by a reply with at least one value (heads answer some words in a
        // shorter form): the values it carries are the head's, the others stay as sent. A bare
        // query confirms nothing.
        if (reply.word != sent.word || sent.values.isEmpty() || reply.values.isEmpty() || !inRange) {
            Log().error("%s - Incorrect reply: %s", kPlace, replyText.toLocal8Bit().constData());
            return;
        }
        // Fills the reply up from the command: "set_tx 1 2 3 4 1" answered by "set_tx 1 2" becomes
        // 1 2 3 4 1. The values the head did send are not overwritten.
        for (int i = reply.values.size(); i < sent.values.size(); ++i)
            reply.values.append(sent.values[i]);
        SonarStateManager* m = GetSonarStateManager();
        const QList<double>& v = reply.values;
        // Reads 0 for a value that neither the reply nor the command had, so "set_vga 5" answered
        // with one value records 5 and 0.
        const auto at = [&v](int i) { return i < v.size() ? v[i] : 0.0; };
        const bool kindOne = m_sonarInfo->GetModelKind() == 1;
        using Record = std::function<void()>;
        // Maps each word to the step that records it. The lambdas refer to the values of this
        // call, so the table must be built per call and cannot be made static.
        const std::map<QString, Record> table = {
            {"set_mix",
             [&] {
                 // The number of values selects the overload, so a command with one value passes
                 // no made-up second one.
                 if (v.size() >= 2)
                     m->SetMix(int(at(0)), int(at(1)));
                 else
                     m->SetMix(int(at(0)));
             }},
            {"start_depth", [&] { m->SetStartDepth(at(0)); }},
            {"stop_depth", [&] { m->SetStopDepth(at(0)); }},
            {"opening_angle", [&] { m->SetOpeningAngle(at(0)); }},
            {"direction", [&] { m->SetDirection(at(0)); }},
            {"set_focus", [&] { m->SetFocusDistance(float(at(0))); }},
            {"set_rate", [&] { m->SetPingRate(float(at(0))); }},
            {"set_tx", [&] { m->SetTx(int(at(0)), int(at(1)), int(at(2)), int(at(3)), at(4) != 0); }},
            {"set_gain", [&] { m->SetGain(int(at(0))); }},
            {"set_vga", [&] { m->SetVga(at(0), at(1)); }},
            {"stat_threshold", [&] { m->SetStatThreshold(int(at(0)), int(at(1)), int(at(2))); }},
            {"set_autogate_preset", [&] { m->SetAutoGatePreset(int(at(0))); }},
            {"set_tp", [&] { m->SetTestPoint(int(at(0))); }},
            {"start_range", [&] { m->SetStartRange(at(0)); }},
            {"stop_range", [&] { m->SetStopRange(at(0)); }},
            {"set_range",
             [&] {
                 // One command carries both limits: "set_range 2 30" records start 2 and stop 30.
                 // The word range does the same.
                 m->SetStartRange(at(0));
                 m->SetStopRange(at(1));
             }},
            {"range",
             [&] {
                 m->SetStartRange(at(0));
                 m->SetStopRange(at(1));
             }},
            {"set_mode", [] {}},
            {"set_sound_velocity", [&] { m->SetSoundVelocity(float(at(0))); }},
            {"set_resolution", [&] { m->SetResolution(int(at(0)), int(at(1))); }},
            {"set_resample", [&] { m->SetResample(int(at(0))); }},
            {"set_rollcomp", [&] { m->SetRollCompensation(int(at(0))); }},
            {"set_gate_mode", [&] { m->SetGateMode(int(at(0))); }},
            {"autogain", [&] { m->SetAutoGain(int(at(0))); }},
            {"set_gate_tilt",
             [&] {
                 // For model kind 1 the reply is accepted, but no tilt is recorded and no error is
                 // logged.
                 if (!kindOne)
                     m->SetGateTilt(float(at(0)));
             }},
            {"set_trigger_mode", [&] { m->SetTriggerMode(int32_t(unsigned(at(0)))); }},
        };
        const auto entry = table.find(reply.word);
        // The word has to be known to the communication and to the table. The head has already
        // received the command by now; what an unknown word loses is its record.
        if (m_communication->GetCommandId(reply.word) == 0 || entry == table.end()) {
            Log().error("%s: Unknown command %s", kPlace, text.toLocal8Bit().constData());
            return;
        }
        // An entry with an empty body, like set_mode, accepts the reply and records nothing.
        entry->second();
    });
}
