#pragma once
// The keyboard control of the sonar or recording in focus: an event filter the main window
// installs on itself. A key press runs the key table of the focused sub-facade's mode
// (bathymetric, forward-looking, playback); a row matches only on its key with exactly its
// modifiers, and a matched row consumes the press. Every action goes through the facade: the
// current protege's bathymetric, forward-looking or playback sub-facade. A gone facade or a
// protege without sub-facade leaves every key to normal processing.
// GUI thread only; the facade is held only for the duration of one key press.

#include "app/KeyShortcutTarget.h"

#include <QObject>

#include <memory>

class QKeyEvent;

namespace zelk_gui_facade {

class BathyVeduru;
class FWDVeduru;
class PlaybackVeduru;
class Veduru;

class KeyShortcutHandler : public QObject {
public:
    // Keeps a weak reference to the facade.
    explicit KeyShortcutHandler(std::shared_ptr<Veduru> veduru, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The bounds of the display steps: gamma, and live brightness in decibels.
    static constexpr double kMinGamma = 0.25;
    static constexpr double kMaxGamma = 4.0;
    static constexpr double kMinBrightnessDb = -30.0;
    static constexpr double kMaxBrightnessDb = 100.0;

    // The key tables; true when the press matched a row of the mode.
    static bool _HandleBathyKey(QKeyEvent* event, std::shared_ptr<BathyVeduru> bathy);
    static bool _HandleFwdKey(QKeyEvent* event, std::shared_ptr<FWDVeduru> fwd);
    static bool _HandlePlaybackKey(QKeyEvent* event, std::shared_ptr<PlaybackVeduru> playback);

    // The transmit frequency after the current one in the list, the first after the last or
    // when the current one is not listed; false for an empty list.
    static bool NextFrequency(const KeyShortcutTarget::Pulse& pulse, double& next);

private:
    static bool _HandleLiveKey(QKeyEvent* event, KeyShortcutTarget& live, bool forwardLooking);
    static bool _HandlePlaybackTargetKey(QKeyEvent* event, KeyShortcutTarget& playback);
    // The rows every mode shares: gamma, TVG gain, time trace, settings panel, colour maps.
    static bool _HandleDisplayKey(QKeyEvent* event, KeyShortcutTarget& target);

    std::weak_ptr<Veduru> m_veduru;
};

}  // namespace zelk_gui_facade
