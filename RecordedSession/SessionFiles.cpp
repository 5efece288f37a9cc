#include "RecordedSession/SessionFiles.h"

#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The session name without "-" and "_", "_" after the eight date digits: the digits of the
// session's own file names; empty for a folder name that has no such form.
std::string SessionDigits(const std::string& sessionName)
{
    std::string base;
    for (char c : sessionName)
        if (c != '_' && c != '-')
            base += c;
    if (base.size() < 8)
        return std::string();
    base.insert(8, "_");
    return base;
}

std::string RegexQuoted(const std::string& text)
{
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

HeldPath::HeldPath(const fs::path& path) : m_fd(::open(path.c_str(), O_PATH | O_CLOEXEC)) {}

HeldPath::~HeldPath()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HeldPath::HeldPath(HeldPath&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

HeldPath& HeldPath::operator=(HeldPath&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

fs::path HeldPath::Current() const
{
    if (m_fd < 0)
        return fs::path();
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", m_fd);
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(link, buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size())
        return fs::path();
    const fs::path now(std::string(buffer.data(), size_t(n)));
    // The link of a deleted file names where it was: only a path that is the held file counts.
    struct stat held {}, there {};
    if (::fstat(m_fd, &held) != 0 || ::stat(now.c_str(), &there) != 0 || held.st_dev != there.st_dev ||
        held.st_ino != there.st_ino)
        return fs::path();
    return now;
}

bool SamePlace(const fs::path& a, const fs::path& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool SessionFiles::IsRecordedName(const fs::path& relative, const std::string& sessionName)
{
    const std::string first = relative.begin() == relative.end() ? std::string() : relative.begin()->string();
    if (std::distance(relative.begin(), relative.end()) > 1)
        return AllDigits(first) || Lower(relative.extension().string()) == ".zqm";
    const std::string name = relative.filename().string();
    const std::string lower = Lower(name);
    if (lower == "sessioninfo.ini" || Lower(relative.extension().string()) == ".zqm")
        return true;
    // Live 7k files and the position file: "[<prefix>_]<digits>[_<part>].s7k|.xyz".
    std::string digits = R"(\d{8}_\d{6})";
    const std::string own = SessionDigits(sessionName);
    if (!own.empty())
        digits = "(?:" + digits + "|" + RegexQuoted(own) + ")";
    static const std::regex insLog(R"([^.]+\.\d{3})");
    const std::regex live("(?:[A-Za-z]+_)?" + digits + R"((?:_\d+)?\.(?:s7k|xyz))", std::regex::icase);
    return std::regex_match(name, live) || std::regex_match(name, insLog);
}

SessionFiles::SessionFiles(const fs::path& sessionFolder)
{
    if (sessionFolder.empty())
        return;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(sessionFolder, ec);
    const std::string sessionName = (ec ? sessionFolder : root).filename().string();
    for (fs::recursive_directory_iterator it(sessionFolder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError))
            continue;
        const fs::path relative = it->path().lexically_relative(sessionFolder);
        if (!IsRecordedName(relative, sessionName))
            continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0)
            continue;
        m_files.push_back(it->path());
        m_ids.push_back({st.st_dev, st.st_ino});
    }
}

std::string SessionFiles::Find(const fs::path& target) const
{
    struct stat st {};
    if (target.empty() || ::stat(target.c_str(), &st) != 0)
        return std::string();
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i].device == st.st_dev && m_ids[i].inode == st.st_ino)
            return m_files[i].string();
    return std::string();
}

std::string SessionFiles::TargetProblem(const fs::path& target) const
{
    if (target.empty())
        return "No file is given";
    const std::string own = Find(target);
    if (!own.empty())
        return target.string() + " is the recorded file " + own + " of the session: choose another file";
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return target.string() + " is not a regular file";
        if (::access(target.c_str(), W_OK) != 0)
            return target.string() + " cannot be written: " + std::strerror(errno);
        return std::string();
    }
    if (errno != ENOENT)
        return target.string() + " cannot be used: " + std::strerror(errno);
    // A symbolic link that leads nowhere would be followed by the open: refused as well.
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0)
        return target.string() + " is a link to a missing file";
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return "The folder " + folder.string() + " does not exist";
    if (!S_ISDIR(dir.st_mode))
        return folder.string() + " is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "The folder " + folder.string() + " cannot take new files: " + std::strerror(errno);
    return std::string();
}
