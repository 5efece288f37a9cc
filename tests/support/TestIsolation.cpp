// Linked into every test program and benchmark: before main, HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR move to a fresh temporary folder (XDG_STATE_HOME is unset, so it follows HOME)
// unless HOME and XDG_CONFIG_HOME already lie in the temporary folder (tests/run_isolated.sh
// gives one), so a program run by hand never writes into the user's real settings. The folder is
// removed when the process that made it ends (a program that re-runs itself with exec keeps its
// process id).
//
// The program also gets an application folder of its own (ZELK_APPLICATION_FOLDER): the entries
// of its real folder (or of the folder its caller gives) linked, its "config" folder (the factory
// stores) copied, so that no test writes into the factory files zelkgui reads, and programs
// running at the same time never share them. A folder given by the caller is used as it is only
// when it is such a copy (it holds the stamp file); child processes inherit it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const kOwnerVariable = "ZELK_TEST_HOME_OWNER";
const char* const kFolderVariable = "ZELK_TEST_HOME_FOLDER";
const char* const kAppVariable = "ZELK_APPLICATION_FOLDER";
const char* const kAppOwnerVariable = "ZELK_TEST_APP_OWNER";
// Marks an application folder made as a copy (here or by tests/run_isolated.sh).
const char* const kCopyStamp = ".zelk-isolated-copy";

std::string TemporaryRoot() {
    const char* t = std::getenv("TMPDIR");
    std::string root = t && *t ? t : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

bool InTemporaryFolder(const char* variable, const std::string& root) {
    const char* v = std::getenv(variable);
    if (!v || !*v) return false;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::weakly_canonical(v, ec);
    if (ec) return false;
    const std::string p = path.string(), r = std::filesystem::weakly_canonical(root, ec).string();
    return !ec && p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/';
}

void RemoveOwnFolder() {
    const char* owner = std::getenv(kOwnerVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (!owner || !folder || std::to_string(getpid()) != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void RemoveOwnAppFolder() {
    const char* owner = std::getenv(kAppOwnerVariable);
    const char* folder = std::getenv(kAppVariable);
    if (!owner || !folder || std::to_string(getpid()) != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The program's own folder with its config folder copied and everything else linked.
void IsolateApplicationFolder() {
    const char* owner = std::getenv(kAppOwnerVariable);
    if (owner && std::to_string(getpid()) == owner) {
        std::atexit(RemoveOwnAppFolder);
        return;
    }
    std::error_code ec;
    const char* given = std::getenv(kAppVariable);
    std::filesystem::path real;
    if (given && *given) {
        // A copy made for a parent is this test's too; any other folder (the program's own
        // among them) is copied, never written.
        std::error_code stampError;
        if (std::filesystem::is_regular_file(std::filesystem::path(given) / kCopyStamp, stampError)) return;
        if (std::filesystem::is_directory(given, ec)) real = std::filesystem::canonical(given, ec);
    }
    if (real.empty()) real = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || real.empty()) return;
    // Beside a temporary HOME, else in a folder of its own; either way removed when this process
    // ends (a wrapper such as xvfb-run runs the program as a child, which inherits the folder).
    std::string pattern;
    bool beside = false;
    if (InTemporaryFolder("HOME", TemporaryRoot())) {
        const std::filesystem::path folder =
            std::filesystem::path(std::getenv("HOME")).parent_path() / ("app." + std::to_string(getpid()));
        if (std::filesystem::create_directory(folder, ec)) {
            pattern = folder.string();
            beside = true;
        }
    }
    if (!beside) {
        pattern = TemporaryRoot() + "/zelkapp.XXXXXX";
        if (!mkdtemp(pattern.data())) return;
    }
    const std::filesystem::path app(pattern);
    for (const auto& entry : std::filesystem::directory_iterator(real, ec)) {
        const std::filesystem::path name = entry.path().filename();
        std::error_code entryError;
        if (name == kCopyStamp) continue;
        if (name == "config")
            std::filesystem::copy(entry.path(), app / name, std::filesystem::copy_options::recursive, entryError);
        else
            std::filesystem::create_symlink(entry.path(), app / name, entryError);
    }
    if (FILE* stamp = std::fopen((app / kCopyStamp).c_str(), "w")) std::fclose(stamp);
    setenv(kAppVariable, pattern.c_str(), 1);
    setenv(kAppOwnerVariable, std::to_string(getpid()).c_str(), 1);
    std::atexit(RemoveOwnAppFolder);
}

__attribute__((constructor(101))) void IsolateHome() {
    IsolateApplicationFolder();
    const char* owner = std::getenv(kOwnerVariable);
    if (owner && std::to_string(getpid()) == owner) {
        // This process made the folder before an exec of itself.
        std::atexit(RemoveOwnFolder);
        return;
    }
    const std::string root = TemporaryRoot();
    if (InTemporaryFolder("HOME", root) && InTemporaryFolder("XDG_CONFIG_HOME", root)) return;
    std::string pattern = root + "/zelktest.XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    const std::string home = pattern + "/home", config = pattern + "/config", tmp = pattern + "/tmp/",
                      runtime = pattern + "/runtime";
    mkdir(home.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    mkdir(tmp.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    if (!std::getenv("TEST_TMPDIR")) setenv("TEST_TMPDIR", tmp.c_str(), 1);
    setenv(kOwnerVariable, std::to_string(getpid()).c_str(), 1);
    setenv(kFolderVariable, pattern.c_str(), 1);
    std::atexit(RemoveOwnFolder);
}

}  // namespace
