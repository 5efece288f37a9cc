#pragma once
// Opening the files zqm_tool reads: only regular files, so a FIFO or a device never blocks a run.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zqm {

// Opens name for reading in the given stdio mode; nullptr with the cause in error otherwise.
inline std::FILE* OpenRegularFile(const std::string& name, const char* mode, std::string& error)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        error = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace zqm
