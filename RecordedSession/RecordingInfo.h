#pragma once
// Names a recorded session before it exists: the recording folder, the session name, and
// what goes into the recording file's header streams. Also answers the paths of the side
// files written into the session folder (a format switched off in the setting
// recording_settings/disabled_fileformats gets the null device).

#include "RecordedSession/RecordingRecords.h"
#include "RecordedSession/SystemComponentsInfo.h"

#include <QDateTime>
#include <QMetaType>

#include <filesystem>
#include <memory>
#include <string>

class RecordedSession;

class RecordingInfo {
public:
    // Where the output of a switched-off file format goes.
    static const std::filesystem::path& NullDevicePath();

    // Recording folder from the recording area setting; session name from the local time now.
    RecordingInfo();
    // A session folder: its parent is the recording folder, its last component the session name.
    explicit RecordingInfo(const std::filesystem::path& sessionFolder);
    RecordingInfo(const RecordingInfo& other);
    RecordingInfo& operator=(const RecordingInfo& other);
    RecordingInfo(RecordingInfo&& other) noexcept;
    RecordingInfo& operator=(RecordingInfo&& other) noexcept;
    ~RecordingInfo();

    // "yyyy-MM-dd-HH_mm_ss" of the given local time.
    static std::string MakeSessionName(const QDateTime& time);

    std::filesystem::path GetSessionFolder() const { return recordingFolder / sessionName; }
    // Creates the session folder (last level only) when missing and opens a session over it.
    // Throws std::filesystem::filesystem_error, or std::invalid_argument when the session
    // name is no single file-name component.
    std::unique_ptr<RecordedSession> CreateSession() const;
    std::filesystem::path GetXyzFilePath() const;
    std::filesystem::path GetS7kFilePath(const std::string& prefix) const;
    // Path of the recording file in the given run folder, or the null device when "zqm" is
    // switched off.
    std::filesystem::path GetZqmFilePath(const std::filesystem::path& runFolder) const;
    // True when the word is listed in recording_settings/disabled_fileformats (exact case).
    static bool IsFormatDisabled(const QString& word);
    // Session-file name: the session name without "_" and "-", "_" after the eight date
    // digits, the prefix in front and the extension set. std::out_of_range when fewer than
    // eight characters are left.
    static std::string MakeSessionFileName(const std::string& sessionName, const std::string& prefix,
                                           const std::string& extension);

    std::unique_ptr<ZqmFile::SoundVelocityProfile> soundVelocityProfile;
    std::unique_ptr<SystemComponentsInfo> systemComponentsInfo;
    std::filesystem::path recordingFolder;
    std::string sessionName;
};

Q_DECLARE_METATYPE(RecordingInfo)

// A sound velocity profile record from a profile file: version 1, the file's content as
// text. Throws std::runtime_error naming the file when it cannot be read, and naming the file and
// the line (also logged at ERROR) when a line after the three header lines is not a depth and a
// sound velocity.
ZqmFile::SoundVelocityProfile LoadSoundVelocityProfile(const std::filesystem::path& file);
