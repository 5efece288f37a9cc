/*
 * Stores what the player reports and then signals the change, in that order, so that a slot reads
 * the new value; setting an equal value signals again.
 */
#include "Engine/PlaybackStateManager.h"

PlaybackStateManager::PlaybackStateManager(QObject* parent) : StateManager(parent) {}

void PlaybackStateManager::SetSonarSetup(const std::shared_ptr<ISonarSetup>& setup) {
    _SetSonarSetup(setup);
    _EmitSonarSetupChanged(SonarSetupHint::All);
}

void PlaybackStateManager::SetPlayBackSpeed(double speed) {
    m_speed = speed;
    emit PlaybackStateChanged();
}

void PlaybackStateManager::SetRepeatPlay(bool repeat) {
    m_repeat = repeat;
    emit PlaybackStateChanged();
}

#include "moc_PlaybackStateManager.cpp"
