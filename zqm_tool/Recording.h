#pragma once
// Opening and closing recordings the way every zqm_tool command reports it.

#include "RecordedSession/IZelkFile.h"

#include <iostream>
#include <string>

namespace zqm {

inline void CloseQuietly(IZelkFile& f)
{
    try {
        f.Close();
    } catch (const std::exception& e) {
        std::cerr << "Error when closing the recording: " << e.what() << std::endl;
    }
}

// Opens read-only; false (reported) when the file cannot be opened or holds no segment.
inline bool OpenRecording(IZelkFile& f, const std::string& file)
{
    if (f.Open(file, true)) return true;
    std::cout.flush();
    std::cerr << "Unable to open " << file << std::endl;
    return false;
}

inline void ReportException(const std::string& file, const char* what)
{
    std::cout.flush();
    std::cerr << "Unable to open " << file << ":\n\tException: " << what << std::endl;
}

}  // namespace zqm
