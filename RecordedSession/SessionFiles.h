#pragma once
// The files a recording wrote into its session folder, found by the names the recorder and the
// live writers give them: everything in a numbered run folder, every ".zqm", "SessionInfo.ini",
// the live 7k files and the position file (session digits with an optional "M_"/"S_" prefix and
// part number), and INS log files ("<set>.<three digits>"). Exports use it to refuse a target that
// is, or links to, one of them, and to refuse targets that are no regular file or lie in a folder
// that cannot take a new file. The folder is read once, at construction.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Holds a file or folder open without reading it and tells the path it has now, found through the
// open descriptor: a rename or move of it, or of a folder above it, is followed. Linux only
// (/proc/self/fd); without it, or once the file is deleted, the path is empty.
class HeldPath {
public:
    HeldPath() = default;
    explicit HeldPath(const std::filesystem::path& path);
    ~HeldPath();
    HeldPath(HeldPath&& other) noexcept;
    HeldPath& operator=(HeldPath&& other) noexcept;
    HeldPath(const HeldPath&) = delete;
    HeldPath& operator=(const HeldPath&) = delete;

    bool IsHeld() const { return m_fd >= 0; }
    std::filesystem::path Current() const;

private:
    int m_fd = -1;
};

// True when both paths name the same file or folder.
bool SamePlace(const std::filesystem::path& a, const std::filesystem::path& b);

class SessionFiles {
public:
    SessionFiles() = default;
    explicit SessionFiles(const std::filesystem::path& sessionFolder);

    // The recorded file that target names or links to (the same file); empty when none.
    std::string Find(const std::filesystem::path& target) const;
    // Why target cannot take an export: a recorded file of the session, an existing path that is
    // no regular file, or a new file in a folder that is missing or not writable. Empty when the
    // target may be written.
    std::string TargetProblem(const std::filesystem::path& target) const;

    const std::vector<std::filesystem::path>& Files() const { return m_files; }
    // True for a path (relative to the session folder) that the recording writes.
    static bool IsRecordedName(const std::filesystem::path& relative, const std::string& sessionName);

private:
    struct Identity {
        dev_t device;
        ino_t inode;
    };
    std::vector<std::filesystem::path> m_files;
    std::vector<Identity> m_ids;
};
