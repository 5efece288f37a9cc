/*
 * Hands out fixed texts that identify the program: the revision id written by the build, its
 * shortened form, the version and the part number.
 */
#include "services/BuildRevision.h"

#include "BuildRevisionId.h"  // written by the build

std::string GetBuildRevision() { return ZELK_BUILD_REVISION; }

std::string GetShortCommitHash() {
    const std::string revision = GetBuildRevision();
    return revision.size() <= 7 ? revision : revision.substr(0, 7);
}

std::string GetSoftwareVersion() { return std::to_string(11) + "." + std::to_string(3) + "." + std::to_string(0); }

std::string GetSoftwarePartNumber() { return "62880"; }
