#pragma once
// The feature interfaces the top facade object hands to GUI elements. Each getter returns a part
// of the forwarder (or sub-facade) that serves the current protege; the returned pointer shares
// ownership with the object that contains the part. Every interface except IDialogVeduru listens
// through VeduruSignals, whose emitter is the top facade object.

#include "facade/api/IVeduruSignals.h"

#include <memory>

namespace zelk_gui_facade {

class SelectedBathyVeduru;
class SelectedFWDVeduru;
class SelectedPlaybackVeduru;
class TVGVeduru;
class TXVeduru;
class SideLobeVeduru;
class DetectionVeduru;
class DeveloperVeduru;
class PredefinedVeduru;
class TimeTraceVeduru;

// What would end with the live connections, over every bathymetric and forward-looking protege.
struct LiveRecordingActivity {
    bool recording = false;                // some protege records sonar data
    bool insLogging = false;               // some protege's INS logs to a file
    double delayedHeaveSecondsLeft = 0.0;  // the longest delayed-heave time left
};

class IBathyVeduru : public VeduruSignals {
public:
    explicit IBathyVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IBathyVeduru() override = default;
    virtual std::shared_ptr<SelectedBathyVeduru> GetBathy() = 0;
    // Every live protege, selected or not.
    virtual LiveRecordingActivity GetLiveRecordingActivity() = 0;
    // Stops the recording of every live protege that records.
    virtual void StopAllRecordings() = 0;
};

class IFWDVeduru : public VeduruSignals {
public:
    explicit IFWDVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IFWDVeduru() override = default;
    virtual std::shared_ptr<SelectedFWDVeduru> GetFWD() = 0;
};

class IPlaybackVeduru : public VeduruSignals {
public:
    explicit IPlaybackVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IPlaybackVeduru() override = default;
    virtual std::shared_ptr<SelectedPlaybackVeduru> GetPlayback() = 0;
};

class ITVGVeduru : public VeduruSignals {
public:
    explicit ITVGVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~ITVGVeduru() override = default;
    virtual std::shared_ptr<TVGVeduru> GetTVG() = 0;
};

class ITXVeduru : public VeduruSignals {
public:
    explicit ITXVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~ITXVeduru() override = default;
    virtual std::shared_ptr<TXVeduru> GetTX() = 0;
};

class ISideLobeVeduru : public VeduruSignals {
public:
    explicit ISideLobeVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~ISideLobeVeduru() override = default;
    // Empty while a bathymetric protege (which has no side-lobe part) or none is current.
    virtual std::shared_ptr<SideLobeVeduru> GetSideLobe() = 0;
};

class IDetectionVeduru : public VeduruSignals {
public:
    explicit IDetectionVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IDetectionVeduru() override = default;
    // The detection part of that protege's own sub-facade; empty for a bathymetric or unknown id.
    virtual std::shared_ptr<DetectionVeduru> GetDetection(int protegeId) = 0;
    // The same for the current protege, through its forwarder.
    virtual std::shared_ptr<DetectionVeduru> GetDetection() = 0;
};

class IDeveloperVeduru : public VeduruSignals {
public:
    explicit IDeveloperVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IDeveloperVeduru() override = default;
    virtual std::shared_ptr<DeveloperVeduru> GetDeveloper() = 0;
};

class IPredefinedVeduru : public VeduruSignals {
public:
    explicit IPredefinedVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~IPredefinedVeduru() override = default;
    virtual std::shared_ptr<PredefinedVeduru> GetPredefined() = 0;
};

class ITimeTraceVeduru : public VeduruSignals {
public:
    explicit ITimeTraceVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~ITimeTraceVeduru() override = default;
    virtual std::shared_ptr<TimeTraceVeduru> GetTimeTrace() = 0;
};

// The connection dialog's entry points; no signal object of its own.
class IDialogVeduru {
public:
    // Emits VeduruChanged(ConnectionDialogRequested).
    virtual void ShowConnectionDialog() = 0;
    // Closes the current protege.
    virtual void CloseCurrent() = 0;

protected:
    ~IDialogVeduru() = default;
};

}  // namespace zelk_gui_facade
