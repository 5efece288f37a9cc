#pragma once
// The build revision the program was built from.

#include <string>

// The 40-digit revision id fixed at build time.
std::string GetBuildRevision();
// The revision id shortened to its first 7 characters (a shorter id whole).
std::string GetShortCommitHash();
// The program's version text, "11.3.0".
std::string GetSoftwareVersion();
// The program's own five-digit part number.
std::string GetSoftwarePartNumber();
