#pragma once
// State manager of a recording being played back: the setup is whatever the recording reports,
// plus the player's speed and repeat settings, mirrored for the GUI.

#include "Engine/StateManager.h"

#include <atomic>

class PlaybackStateManager : public StateManager {
    Q_OBJECT
public:
    explicit PlaybackStateManager(QObject* parent = nullptr);

    // Holds the recording's setup and announces it at once with all bits, whatever the bracket.
    void SetSonarSetup(const std::shared_ptr<ISonarSetup>& setup);
    void SetPlayBackSpeed(double speed);
    void SetRepeatPlay(bool repeat);
    // Written on the machine thread, read on the GUI thread.
    double GetPlayBackSpeed() const { return m_speed.load(std::memory_order_relaxed); }
    bool GetRepeatPlay() const { return m_repeat.load(std::memory_order_relaxed); }

signals:
    void PlaybackStateChanged();

private:
    std::atomic<double> m_speed{2.0};
    std::atomic<bool> m_repeat{false};
};
