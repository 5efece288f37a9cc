#pragma once
// What the tag table and the tag timeline use of the selected playback facade: its tags (as a
// tag recorder), its change signal, the played session's folder and frame count, and the
// conversions between tag pings, times and frames. Held weakly by the views.

#include "RecordedSession/TagInfo.h"

#include <QString>

#include <cstdint>

namespace zelk_gui_facade {

class IVeduruSignals;

class ITagPlayback : public ITagRecorder {
public:
    // The object whose PlaybackChanged announces the played recording's changes.
    virtual IVeduruSignals* GetPlaybackSignals() = 0;
    // The folder of the recorded session being played.
    virtual QString GetSessionFolder() const = 0;
    // The frame count of the played recording.
    virtual std::uint32_t GetFrameCount() const = 0;
    // Playback jumps to the frame of the tag's ping (the tag's leading 8 bytes).
    virtual void SeekToTaggedPing(std::uint64_t ping) = 0;
    virtual int Time2AbsoluteFrame(double time) const = 0;
};

}  // namespace zelk_gui_facade
