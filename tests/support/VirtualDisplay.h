// Re-runs the test program under xvfb-run so that it has an X display of its own.
// ZELK_TEST_XVFB tells the child it is inside; without xvfb-run the program goes on as it is.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// screen: the virtual screen's size and depth, as xvfb-run's "-screen 0" takes it.
inline void EnterVirtualDisplay(int argc, char** argv, const char* screen = "1280x1024x24") {
    if (std::getenv("ZELK_TEST_XVFB")) return;
    setenv("ZELK_TEST_XVFB", "1", 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return;
    self[n] = 0;
    std::string server = std::string("-screen 0 ") + screen;
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               server.data(), self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    // xvfb-run runs as a child: this process ends with its status, so that what it made for the
    // run (its own HOME and program folder) is removed at its exit.
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        execvp("xvfb-run", args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)  // no xvfb-run: go on as it is
        return;
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}
