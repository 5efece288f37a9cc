#pragma once
// The interfaces through which players, exporters and the GUI reach an opened recording.

#include "RecordedSession/TagInfo.h"

#include <QString>

#include <cstdint>
#include <string>

// Tags of a recording that is played: the tag recorder interface over a recording file.
class TagFile : public ITagRecorder {
public:
    // Removes the tag with the same identifier, never another of its ping; false when the file refused.
    virtual bool DeleteTagFromFile(TAG_INFO tag) = 0;
};

// Frame numbering of a recording. Frame numbers are absolute across runs; a ping key holds
// the ping number in its low 29 bits and the head index in the top three bits.
class Recording {
public:
    virtual ~Recording() = default;
    virtual bool OpenRecording(const QString& folderPath) = 0;
    virtual std::string GetRecordingId() const = 0;
    virtual QString CurrentFolderPath() const = 0;
    virtual unsigned GetNumberOfFrames() const = 0;
    virtual int GetCurrentFramenumber() const = 0;
    virtual int FindNextAbsoluteFrameUp(unsigned pingNumber) const = 0;
    virtual int FindNextAbsoluteFrameDown(unsigned pingNumber) const = 0;
    virtual int UniquePing2AbsoluteFrame(std::uint32_t pingKey) const = 0;
    virtual int Time2AbsoluteFrame(double time) const = 0;
    virtual std::uint32_t AbsalouteFrame2UniquePing(int frame) const = 0;
    virtual void GetStartAndStopPingNumbers(int& first, int& last) const = 0;
};

class OrientationOverrideConfig {
public:
    virtual ~OrientationOverrideConfig() = default;
    // Degrees; +infinity: no override.
    virtual void SetOrientationAngleOverride(float angle) = 0;
};
