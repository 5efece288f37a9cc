/*
 * Describes where a recording goes and names the folder and files it consists of. A RecordingInfo
 * pairs a parent folder with a session name, taken from the clock or split from an existing path,
 * and the file paths are derived from these on request. CreateSession makes the folder and opens a
 * RecordedSession over it. A format disabled in the settings gets the null device as its path, so
 * callers need no special case. LoadSoundVelocityProfile stands apart and checks a profile text
 * before handing it out.
 */
#include "RecordedSession/RecordingInfo.h"

#include "RecordedSession/RecordedSession.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QStringList>

#include <log4cpp/Category.hh>

#include <fstream>
#include <sstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Registered during static initialization, so the type is known to Qt by name for queued signals.
// The default constructor mentions the constant to keep it in use.
const int s_metaTypeId = qRegisterMetaType<RecordingInfo>("RecordingInfo");
log4cpp::Category& s_recordingInfoLog = log4cpp::Category::getInstance("RecordingInfo");

// The profile is owned through a unique_ptr, so a copy needs its own object; no profile stays no
// profile.
std::unique_ptr<ZqmFile::SoundVelocityProfile> CopyProfile(const std::unique_ptr<ZqmFile::SoundVelocityProfile>& p)
{
    return p ? std::make_unique<ZqmFile::SoundVelocityProfile>(*p) : nullptr;
}

// A null source, such as an object that was moved from, yields default components, so a copy
// always has some.
std::unique_ptr<SystemComponentsInfo> CopyComponents(const std::unique_ptr<SystemComponentsInfo>& p)
{
    return std::make_unique<SystemComponentsInfo>(p ? *p : SystemComponentsInfo());
}
}  // namespace

// The static local lives until the program ends, so the returned reference stays valid.
const fs::path& RecordingInfo::NullDevicePath()
{
    static const fs::path path("/dev/null");
    return path;
}

RecordingInfo::RecordingInfo()
    : systemComponentsInfo(std::make_unique<SystemComponentsInfo>()),
      recordingFolder(GetRecordingAreaPath()),
      sessionName(MakeSessionName(QDateTime::currentDateTime()))
{
    (void)s_metaTypeId;
}

RecordingInfo::RecordingInfo(const fs::path& sessionFolder)
    : systemComponentsInfo(std::make_unique<SystemComponentsInfo>())
{
    // Trailing separators would make filename() empty: "/data/run1/" must split into "/data" and
    // "run1". One character is always kept, so "/" survives.
    std::string text = sessionFolder.string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    const fs::path trimmed(text);
    recordingFolder = trimmed.parent_path();
    sessionName = trimmed.filename().string();
}

RecordingInfo::RecordingInfo(const RecordingInfo& other)
    : soundVelocityProfile(CopyProfile(other.soundVelocityProfile)),
      systemComponentsInfo(CopyComponents(other.systemComponentsInfo)),
      recordingFolder(other.recordingFolder),
      sessionName(other.sessionName)
{
}

RecordingInfo& RecordingInfo::operator=(const RecordingInfo& other)
{
    if (this != &other) {
        soundVelocityProfile = CopyProfile(other.soundVelocityProfile);
        systemComponentsInfo = CopyComponents(other.systemComponentsInfo);
        recordingFolder = other.recordingFolder;
        sessionName = other.sessionName;
    }
    return *this;
}

// Moving hands over both owned pointers and leaves them null in the source.
RecordingInfo::RecordingInfo(RecordingInfo&& other) noexcept = default;
RecordingInfo& RecordingInfo::operator=(RecordingInfo&& other) noexcept = default;
RecordingInfo::~RecordingInfo() = default;

// Gives YYYY-MM-DD-HH_MM_SS. The padding matters, because MakeSessionFileName counts characters:
// 7:05:09 must become 07_05_09.
std::string RecordingInfo::MakeSessionName(const QDateTime& time)
{
    const QTime t = time.time();
    const QString clock = QString("%1_%2_%3")
                              .arg(t.hour(), 2, 10, QChar('0'))
                              .arg(t.minute(), 2, 10, QChar('0'))
                              .arg(t.second(), 2, 10, QChar('0'));
    // Qt fills the lowest-numbered placeholder first, so the date goes to %2 and the clock to %3.
    return QString("%2-%3").arg(time.date().toString(Qt::ISODate), clock).toStdString();
}

std::unique_ptr<RecordedSession> RecordingInfo::CreateSession() const
{
    QString reason;
    // Checked before anything is created on disk, since the name becomes part of a path.
    if (!IsSafePathComponent(QString::fromStdString(sessionName), &reason))
        throw std::invalid_argument("Refused session name \"" + sessionName + "\": " + reason.toStdString());
    const fs::path folder = GetSessionFolder();
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    // A missing folder is the normal case for a new session; any other failure, such as denied
    // access, is thrown.
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("exists", folder, ec);
    if (!fs::exists(st)) {
        // create_directory returns false without an error if the directory has appeared meanwhile,
        // so only ec decides. It makes one level only: the parent folder must exist.
        if (!fs::create_directory(folder, ec) && ec) throw fs::filesystem_error("create_directory", folder, ec);
    } else if (!fs::is_directory(st)) {
        throw fs::filesystem_error("create_directory", folder, std::make_error_code(std::errc::not_a_directory));
    }
    // The constructor indexes the folder at once, so the folder has to exist by now.
    return std::make_unique<RecordedSession>(QString::fromStdString(folder.string()));
}

// Reads the setting on each call, so a change applies to the next path requested. The match is
// exact: "XYZ" in the list does not disable "xyz".
bool RecordingInfo::IsFormatDisabled(const QString& word)
{
    const QStringList disabled = ReadSetting("recording_settings", "disabled_fileformats", QStringList()).toStringList();
    return disabled.contains(word, Qt::CaseSensitive);
}

// Strips the separators and puts one underscore after the eighth character, so YYYY-MM-DD-HH_MM_SS
// becomes YYYYMMDD_HHMMSS. The prefix is added afterwards and keeps its own dashes and
// underscores.
std::string RecordingInfo::MakeSessionFileName(const std::string& name, const std::string& prefix,
                                               const std::string& extension)
{
    std::string base;
    for (char c : name)
        if (c != '_' && c != '-') base += c;
    // insert at position 8 needs at least 8 characters; testing here gives a message that names
    // the session.
    if (base.size() < 8) throw std::out_of_range("session name too short for a file name: " + name);
    base.insert(8, "_");
    fs::path file(prefix + base);
    file.replace_extension(extension);
    return file.string();
}

fs::path RecordingInfo::GetXyzFilePath() const
{
    if (IsFormatDisabled("xyz")) return NullDevicePath();
    return GetSessionFolder() / MakeSessionFileName(sessionName, "", ".xyz");
}

fs::path RecordingInfo::GetS7kFilePath(const std::string& prefix) const
{
    if (IsFormatDisabled("s7k")) return NullDevicePath();
    return GetSessionFolder() / MakeSessionFileName(sessionName, prefix, ".s7k");
}

fs::path RecordingInfo::GetZqmFilePath(const fs::path& runFolder) const
{
    if (IsFormatDisabled("zqm")) return NullDevicePath();
    // The name is fixed, because RecordedSession looks for exactly this file in a run folder.
    return runFolder / "sonarFile.zqm";
}

ZqmFile::SoundVelocityProfile LoadSoundVelocityProfile(const fs::path& file)
{
    std::error_code ec;
    // A FIFO or a device would block the read for good.
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec))
        throw std::runtime_error("Cannot open sound velocity profile " + file.string() + ": not a regular file");
    // Binary mode keeps the text byte for byte, which is why the blank-line test below also
    // accepts a carriage return.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open sound velocity profile " + file.string());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators end silently on a read error, so without this test a truncated text would pass
    // as complete.
    if (in.bad()) throw std::runtime_error("Cannot read sound velocity profile " + file.string());
    // After three header lines every line holds a depth and a sound velocity; a line that does
    // not would be left out of the profile's 7k record.
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (number <= 3) continue;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream values(line);
        float depth = 0, velocity = 0;
        // Text after the two numbers is tolerated: "12.5 1490 x" passes, "12.5" alone does not.
        if (values >> depth >> velocity) continue;
        const std::string message = "Sound velocity profile " + file.string() + ", line " + std::to_string(number) +
                                    ": not a depth and a sound velocity: " + line;
        // The message quotes the file's own line, so it goes in as an argument; a percent sign in
        // it must not act as a format.
        s_recordingInfoLog.error("%s", message.c_str());
        throw std::runtime_error(message);
    }
    return ZqmFile::SoundVelocityProfile(1, std::move(text));
}
