#pragma once
// Playback reading of an opened recording: the cursor, the setup of the frame under it, and
// the system description stored in the file.

#include <memory>

class ISonarSetup;
class SystemComponentsInfo;

class RecordingReader {
public:
    virtual ~RecordingReader() = default;
    // Moves the cursor; announces the setup when the frame lies in another segment, and the
    // end of the stream for a frame beyond the number of frames.
    virtual void SetCurrentFrame(int frame) = 0;
    // The setup of the current segment (never null), with the orientation override applied.
    virtual std::shared_ptr<ISonarSetup> GetSonarSetup() = 0;
    // Fills info from the open file (left unchanged when the file holds none); returns info.
    virtual SystemComponentsInfo& ReadSystemComponentsInfo(SystemComponentsInfo& info) = 0;
};
