#pragma once
// What an exporter takes from a playback machine: its session's folder, privilege and orientation
// override, and copies of its sonar set-up and system state, read on the machine's thread.

#include <QString>

#include <memory>

class ISonarSetup;
class RecordedDataMachine;
class SystemState;

struct PlaybackSnapshot {
    bool open = false;  // the machine has a recording open
    QString folder;
    int privilege = 0;
    float orientationOverride = 0.0f;
    std::shared_ptr<ISonarSetup> setup;
    std::shared_ptr<SystemState> state;
};

// Blocks until the machine's thread answered; `caller` names the call in the machine's log.
PlaybackSnapshot ReadPlaybackSnapshot(const std::shared_ptr<RecordedDataMachine>& machine, const char* caller);
