#pragma once
// The player half of a played recording: start, stop, seek, refresh, speed and repeat.

class RecordingPlayer {
public:
    virtual ~RecordingPlayer() = default;
    virtual void StartPlayback() = 0;
    virtual void StopPlayback() = 0;
    // Sends the frame under the cursor through the graph again, with the current setup.
    virtual void RefreshCurrentImage() = 0;
    virtual void SeekToFramenumber(int index) = 0;
    virtual void SetPlayBackSpeed(double playBackSpeed) = 0;
    virtual void SetRepeatPlay(bool repeatOn) = 0;
};
