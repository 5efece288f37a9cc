/*
 * Turns a key press on the watched window into a call on the sonar or recording in focus.
 * eventFilter finds the current protege's sub-facade, wraps it in a short-lived KeyShortcutTarget
 * and hands it to the live or the playback table, and both fall through to the shared display
 * table. Stepping rows read the present value from the target, change it and write it back, so no
 * value is kept between presses. The bool goes back to Qt: true stops the event, false lets it
 * travel on.
 */
#include "app/KeyShortcutHandler.h"

#include "facade/BathyVeduru.h"
#include "facade/FWDVeduru.h"
#include "facade/PlaybackVeduru.h"
#include "facade/Veduru.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace zelk_gui_facade {

namespace {

// One decibel as a brightness factor.
const double kOneDbFactor = std::pow(10.0, 0.05);

// Modifiers are compared for equality, not tested as flags, so R, Shift+R and Ctrl+R are three
// separate rows. A numeric keypad key carries Qt's keypad modifier and therefore matches none.
bool Is(QKeyEvent* e, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return e->key() == key && e->modifiers() == modifiers;
}

double StepGamma(double gamma, double step)
{
    return std::clamp(gamma + step, KeyShortcutHandler::kMinGamma, KeyShortcutHandler::kMaxGamma);
}

// The live brightness factor one decibel up or down, kept within the bars' range.
double StepBrightnessFactor(double factor, int direction)
{
    // The factor is linear, so a decibel is a multiplication: 1.0 goes up to about 1.122, and a
    // step down divides it back to 1.0.
    const double stepped = direction > 0 ? factor * kOneDbFactor : factor / kOneDbFactor;
    // The decibel bounds are converted with 10^(dB/20): -30 dB is about 0.0316 and 100 dB is
    // 100000. A factor of 0, which scaling alone could not move, is lifted to the lower bound by
    // either key.
    return std::clamp(stepped, std::pow(10.0, KeyShortcutHandler::kMinBrightnessDb / 20.0),
                      std::pow(10.0, KeyShortcutHandler::kMaxBrightnessDb / 20.0));
}

}  // namespace

// The reference is weak so that the filter does not keep the facade alive after the main window
// drops its own pointer on quitting.
KeyShortcutHandler::KeyShortcutHandler(std::shared_ptr<Veduru> veduru, QObject* parent)
    : QObject(parent), m_veduru(veduru)
{
}

bool KeyShortcutHandler::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const std::shared_ptr<Veduru> veduru = m_veduru.lock();
    if (!veduru)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Looked up afresh at each press, so a change of focus applies from the next key on.
    const int id = veduru->GetCurrentProtege().id;
    if (auto bathy = veduru->GetBathyVeduru(id))
        return _HandleBathyKey(key, std::move(bathy));
    if (auto fwd = veduru->GetFWDVeduru(id))
        return _HandleFwdKey(key, std::move(fwd));
    if (auto playback = veduru->GetPlaybackVeduru(id))
        return _HandlePlaybackKey(key, std::move(playback));
    return false;
}

bool KeyShortcutHandler::_HandleBathyKey(QKeyEvent* event, std::shared_ptr<BathyVeduru> bathy)
{
    if (!bathy)
        return false;
    BathyKeyTarget target(std::move(bathy));
    // With false, M, N, U and J stay unmatched; otherwise they would be consumed although
    // BathyKeyTarget's gain methods do nothing.
    return _HandleLiveKey(event, target, false);
}

bool KeyShortcutHandler::_HandleFwdKey(QKeyEvent* event, std::shared_ptr<FWDVeduru> fwd)
{
    if (!fwd)
        return false;
    FWDKeyTarget target(std::move(fwd));
    return _HandleLiveKey(event, target, true);
}

bool KeyShortcutHandler::_HandlePlaybackKey(QKeyEvent* event, std::shared_ptr<PlaybackVeduru> playback)
{
    if (!playback)
        return false;
    PlaybackKeyTarget target(std::move(playback));
    return _HandlePlaybackTargetKey(event, target);
}

bool KeyShortcutHandler::_HandlePlaybackTargetKey(QKeyEvent* e, KeyShortcutTarget& t)
{
    // Handled before the shared rows because playback brightness is already in decibels: the step
    // is added, with 99.5 + 1 held at 100, where the live table multiplies.
    if (Is(e, Qt::Key_E, Qt::ShiftModifier) || Is(e, Qt::Key_D, Qt::ShiftModifier)) {
        const double step = e->key() == Qt::Key_E ? 1.0 : -1.0;
        t.SetBrightnessContrast(std::clamp(t.GetBrightness() + step, kMinBrightnessDb, kMaxBrightnessDb),
                                t.GetContrast());
        return true;
    }
    return _HandleDisplayKey(e, t);
}

bool KeyShortcutHandler::_HandleDisplayKey(QKeyEvent* e, KeyShortcutTarget& t)
{
    if (Is(e, Qt::Key_R, Qt::ShiftModifier))
        t.SetGammaCorrection(StepGamma(t.GetGamma(), 0.25));
    else if (Is(e, Qt::Key_F, Qt::ShiftModifier))
        t.SetGammaCorrection(StepGamma(t.GetGamma(), -0.25));
    else if (Is(e, Qt::Key_T, Qt::ShiftModifier))
        t.SetTvgGain(t.GetTvgGain() + 1.0);
    else if (Is(e, Qt::Key_G, Qt::ShiftModifier))
        t.SetTvgGain(t.GetTvgGain() - 1.0);
    else if (Is(e, Qt::Key_F1))
        t.EnableTimeTrace(true);
    else if (Is(e, Qt::Key_F4))
        t.EnableTimeTrace(false);
    else if (Is(e, Qt::Key_F2))
        t.SetShowSettings(true);
    else if (Is(e, Qt::Key_F5))
        t.SetShowSettings(false);
    else if (Is(e, Qt::Key_V))
        t.SetColorMap(QStringLiteral("rust1"));
    else if (Is(e, Qt::Key_B))
        t.SetColorMap(QStringLiteral("blue_to_yellow"));
    else
        return false;
    return true;
}

bool KeyShortcutHandler::NextFrequency(const KeyShortcutTarget::Pulse& pulse, double& next)
{
    const std::vector<int>& list = pulse.frequencies;
    if (list.empty())
        return false;
    // An int converts to double exactly, so only an equal value matches. With 200, 400 and 700 in
    // the list, 400 leads to 700, 700 wraps to 200, and an unlisted 450 also leads to 200.
    auto it = std::find_if(list.begin(), list.end(), [&](int f) { return double(f) == pulse.frequency; });
    next = (it == list.end() || it + 1 == list.end()) ? list.front() : *(it + 1);
    return true;
}

bool KeyShortcutHandler::_HandleLiveKey(QKeyEvent* e, KeyShortcutTarget& t, bool forwardLooking)
{
    if (Is(e, Qt::Key_Q)) {
        t.SetPlaying(true);
    } else if (Is(e, Qt::Key_W)) {
        // While recording, W leaves the pinging on but still consumes the key.
        if (!t.IsRecording())
            t.SetPlaying(false);
    } else if (Is(e, Qt::Key_X)) {
        t.SetRecording(true);
    } else if (Is(e, Qt::Key_C)) {
        if (t.IsRecording())
            t.SetRecording(false);
    } else if (Is(e, Qt::Key_E)) {
        t.ChangeUpperFilter(t.GetUpperFilter() + 1.0);
    } else if (Is(e, Qt::Key_D)) {
        t.ChangeUpperFilter(t.GetUpperFilter() - 1.0);
    } else if (Is(e, Qt::Key_E, Qt::ShiftModifier)) {
        t.SetBrightnessContrast(StepBrightnessFactor(t.GetBrightness(), 1), t.GetContrast());
    } else if (Is(e, Qt::Key_D, Qt::ShiftModifier)) {
        t.SetBrightnessContrast(StepBrightnessFactor(t.GetBrightness(), -1), t.GetContrast());
    } else if (Is(e, Qt::Key_R)) {
        t.ChangeLowerFilter(t.GetLowerFilter() + 20.0);
    } else if (Is(e, Qt::Key_F)) {
        t.ChangeLowerFilter(t.GetLowerFilter() - 20.0);
    } else if (Is(e, Qt::Key_R, Qt::ControlModifier)) {
        t.ApplyFactory();
    } else if (Is(e, Qt::Key_A)) {
        t.ChangeOpeningAngle(t.GetOpeningAngle() + 10.0);
    } else if (Is(e, Qt::Key_S)) {
        t.ChangeOpeningAngle(t.GetOpeningAngle() - 10.0);
    } else if (Is(e, Qt::Key_Z)) {
        double next = 0.0;
        // Without presets there is nothing to step to; this is the one matched row that leaves the
        // press to normal processing.
        if (!NextFrequency(t.GetTxPulseParameters(), next))
            return false;
        t.SetFrequency(next);
    } else if (Is(e, Qt::Key_T)) {
        t.SetBandwidth(t.GetTxPulseParameters().bandwidth + 10.0);
    } else if (Is(e, Qt::Key_G)) {
        t.SetBandwidth(t.GetTxPulseParameters().bandwidth - 10.0);
    } else if (Is(e, Qt::Key_Y)) {
        t.SetSweepTime(t.GetTxPulseParameters().sweepTime + 50.0);
    } else if (Is(e, Qt::Key_H)) {
        t.SetSweepTime(t.GetTxPulseParameters().sweepTime - 50.0);
    } else if (Is(e, Qt::Key_I)) {
        t.SetPulseAmplitude(t.GetTxPulseParameters().amplitude + 1);
    } else if (Is(e, Qt::Key_K)) {
        t.SetPulseAmplitude(t.GetTxPulseParameters().amplitude - 1);
    } else if (forwardLooking && Is(e, Qt::Key_M)) {
        t.SetAutoGain(true);
    } else if (forwardLooking && Is(e, Qt::Key_N)) {
        t.SetAutoGain(false);
    } else if (forwardLooking && Is(e, Qt::Key_U)) {
        t.SetGain(t.GetGain() + 1.0);
    } else if (forwardLooking && Is(e, Qt::Key_J)) {
        t.SetGain(t.GetGain() - 1.0);
    } else if (Is(e, Qt::Key_F3)) {
        t.RequestLoadDialog();
    } else if (e->modifiers() == Qt::AltModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5) {
        // Qt's digit key codes are consecutive, so Alt+3 gives n = 3 and the name at index 2. With
        // fewer than three names the press is consumed and nothing is applied.
        const int n = e->key() - Qt::Key_1 + 1;
        const QStringList quick = t.GetQuickButtons();
        if (quick.size() >= n)
            t.ApplyPredefined(quick.at(n - 1));
    } else {
        return _HandleDisplayKey(e, t);
    }
    return true;
}

}  // namespace zelk_gui_facade
