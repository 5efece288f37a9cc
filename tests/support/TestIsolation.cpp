// Linked into every test program: before main, HOME and XDG_CONFIG_HOME move to a fresh temporary
// folder unless both already lie in the temporary folder (tests/run_isolated.sh gives one), so a
// program run by hand never writes into the user's real settings. The folder is removed when the
// process that made it ends (a program that re-runs itself with exec keeps its process id).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const kOwnerVariable = "ZELK_TEST_HOME_OWNER";
const char* const kFolderVariable = "ZELK_TEST_HOME_FOLDER";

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

__attribute__((constructor(101))) void IsolateHome() {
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
    const std::string home = pattern + "/home", config = pattern + "/config", tmp = pattern + "/tmp/";
    mkdir(home.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    mkdir(tmp.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (!std::getenv("TEST_TMPDIR")) setenv("TEST_TMPDIR", tmp.c_str(), 1);
    setenv(kOwnerVariable, std::to_string(getpid()).c_str(), 1);
    setenv(kFolderVariable, pattern.c_str(), 1);
    std::atexit(RemoveOwnFolder);
}

}  // namespace
