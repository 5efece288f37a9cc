#pragma once
// How bathymetry is georeferenced: mounting offsets, draft, debug dump, ray tracer and the
// navigation roles the georeferencing node uses. The settings store fills the offsets, the
// draft and the dump flag; the creator of the grid parameters sets the rest.

#include <memory>
#include <string>

class Sound_velocity_profile;

struct GeoreferencingSettings
{
    double rollOffset = 0.0;     // radians
    double pitchOffset = 0.0;    // radians
    double headingOffset = 0.0;  // radians
    double sonarDraft = 0.0;     // metres, not negative
    bool debugDump = false;
    std::wstring debugDumpPath;
    std::shared_ptr<Sound_velocity_profile> rayTracer;  // empty: straight rays
    bool useRotator = false;
    bool usePosition = true;
    std::string datum;  // "heave", "altitude" or empty (heave)
};
