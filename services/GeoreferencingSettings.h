#pragma once
// How sonar data are georeferenced. The navigation subsystem owns the meaning of the dump
// members; the settings store fills the offsets, the draft and the dump flag.

#include <memory>
#include <string>

struct GeoreferencingSettings
{
    double rollOffset = 0.0;     // radians
    double pitchOffset = 0.0;    // radians
    double headingOffset = 0.0;  // radians
    double sonarDraft = 0.0;     // metres, not negative
    bool dump = false;
    std::wstring dumpFilePath;
    int dumpCount = 0;
    std::shared_ptr<void> dumpTarget;
    int dumpBlockSize = 256;
    std::string text;
};
