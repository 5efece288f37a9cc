#pragma once
// The build revision the program was built from.

#include <string>

// The 40-digit revision id fixed at build time.
std::string GetBuildRevision();
// The revision id shortened to its first 7 characters (a shorter id whole).
std::string GetShortCommitHash();
