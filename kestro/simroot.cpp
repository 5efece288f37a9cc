/*
 * Maps paths of the head to files below a root directory and opens them. The root comes from
 * sim_root_set or, on first use, from the environment, and is then cached. sim_path only joins the
 * two parts; sim_client_path first checks the name and afterwards where the result really lies. On
 * failure both leave an empty string in a usable output buffer.
 */
#include "kestro/simroot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string g_root;
bool g_root_set = false;

const std::string& root() {
    if (!g_root_set) {
        const char* env = getenv("KESTRO_SIM_ROOT");
        g_root = (env && *env) ? env : "./kestro-sim";
        g_root_set = true;
    }
    return g_root;
}
}  // namespace

void sim_root_set(const char* path) {
    if (path && *path) {
        g_root = path;
        while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
        g_root_set = true;
    } else {
        // The next root() call reads the environment again.
        g_root_set = false;
    }
}

const char* sim_root_get() { return root().c_str(); }

int sim_path(const char* head_path, char* out, size_t out_len) {
    if (!out || out_len == 0) return -1;
    out[0] = 0;
    if (!head_path) return -1;
    const char* sep = (head_path[0] == '/') ? "" : "/";
    const int n = snprintf(out, out_len, "%s%s%s", root().c_str(), sep, head_path);
    // snprintf returns the length it needed, so this catches a cut path, which could name a
    // different file.
    if (n < 0 || size_t(n) >= out_len) {
        out[0] = 0;
        return -1;
    }
    return 0;
}

int sim_client_path(const char* name, char* out, size_t out_len) {
    if (!out || out_len == 0) return -1;
    out[0] = 0;
    if (!name) return -1;
    // Looks at most one character past the limit, enough to tell that a name is too long.
    const size_t len = strnlen(name, SIM_CLIENT_NAME_MAX + 1);
    if (len == 0 || len > SIM_CLIENT_NAME_MAX) return -1;
    for (size_t i = 0; i < len; ++i) {
        // Unsigned, so bytes from 128 up are not taken for negative values and refused as control
        // characters.
        const unsigned char c = (unsigned char)name[i];
        if (c < 32 || c == 127) return -1;
    }
    // No ".." path component anywhere.
    const char* p = name;
    while (*p) {
        while (*p == '/') ++p;
        const char* e = p;
        while (*e && *e != '/') ++e;
        // Matches a whole component: "a/../b" is refused, "a/..b" is not.
        if (e - p == 2 && p[0] == '.' && p[1] == '.') return -1;
        p = e;
    }
    if (sim_path(name, out, out_len) != 0) return -1;
    // A file that exists must really lie below the root (no link out of it).
    char real_file[PATH_MAX];
    char real_root[PATH_MAX];
    // Fails for a file that does not exist yet; the joined path is then accepted as it is.
    if (realpath(out, real_file) != nullptr) {
        if (realpath(root().c_str(), real_root) == nullptr) {
            out[0] = 0;
            return -1;
        }
        const size_t rl = strlen(real_root);
        // The slash after the prefix matters: root "/tmp/sim" must not match "/tmp/simx/f". Root
        // "/" already ends in one, hence the special case.
        const bool inside = strncmp(real_file, real_root, rl) == 0 &&
                            (real_file[rl] == '/' || (rl == 1 && real_root[0] == '/'));
        if (!inside) {
            out[0] = 0;
            return -1;
        }
    }
    return 0;
}

FILE* open_regular_file(const char* path, bool* not_regular) {
    if (not_regular) *not_regular = false;
    if (!path || !*path) return nullptr;
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
    // checked.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (not_regular) *not_regular = true;
        close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    // On success the stream owns the descriptor and fclose releases it; on failure it must be
    // closed here.
    if (!f) close(fd);
    return f;
}
