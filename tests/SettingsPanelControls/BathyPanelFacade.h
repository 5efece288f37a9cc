/*
 * Lets a test drive a bathymetric panel from both sides with no sonar behind it. The test hands
 * over a record and the change signal goes out; a panel then reads the record back through the
 * getters, which count those reads. Commands sent by the panel end up as entries in one log. That
 * log belongs to the top facade and the inner part only holds a reference to it, so the part must
 * not be used once the facade is gone.
 */
#pragma once
// A stand-in of the selected bathymetric facade for the bathymetric setting panels: the unbound
// forwarder with every setter the panels use recorded as text in the shared CallLog
// ("ChangeUpperFilter(3.048)"), and scripted state, transmit, 7k and option records announced with
// their change signals. BathyPanelFacade hands it out as the top facade's IBathyVeduru.

#include "PanelFacade.h"

#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <memory>

namespace panel_doubles {

class RecordingBathy : public SelectedBathyVeduru {
public:
    explicit RecordingBathy(CallLog& log) : log(log) {}

    // Makes the records the facade's and announces them with bit value 1 (or the given bits).
    void Announce(const BathyState& s, uint64_t bits = BathyHint::AllChanged)
    {
        // The record is stored before the signal goes out, because a directly connected slot runs
        // inside the emit and may call GetBathyState() at once.
        state = s;
        emit BathyChanged(BathyHint(bits));
    }
    void AnnounceTX(const TXState& t)
    {
        tx = t;
        emit TXChanged(TXHint(TXHint::AllChanged));
    }
    void AnnounceOptions(bool metric)
    {
        // Only the metric flag changes; the other option fields keep what the test last put in
        // options.
        options.metric = metric;
        emit OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    }

    // The comma expression counts the read first and then returns a copy of the record, so a test
    // can tell whether a refresh read it.
    BathyState GetBathyState() override { return ++reads, state; }
    TXState GetTXState() override { return ++reads, tx; }
    S7kInfo GetS7kInfo() override { return ++reads, s7k; }
    OptionsSettings GetOptions() override { return ++reads, options; }

    // Integers and flags are logged as doubles, so true goes in as 1 and false as 0.
    void ChangeGateMode(int32_t mode) override { log.Add("ChangeGateMode", {double(mode)}); }
    void ChangeUpperFilter(double value) override { log.Add("ChangeUpperFilter", {value}); }
    void ChangeLowerFilter(double value) override { log.Add("ChangeLowerFilter", {value}); }
    void ChangeOpeningAngle(double degrees) override { log.Add("ChangeOpeningAngle", {degrees}); }
    void ChangeDirection(double degrees) override { log.Add("ChangeDirection", {degrees}); }
    void ChangeFollowingBottom(bool on) override { log.Add("ChangeFollowingBottom", {double(on)}); }
    void SetAutoGateMode(int32_t mode) override { log.Add("SetAutoGateMode", {double(mode)}); }
    void ChangeSoundVelocity(double v) override { log.Add("ChangeSoundVelocity", {v}); }
    void ChangeAutoSoundVelocity(bool on) override { log.Add("ChangeAutoSoundVelocity", {double(on)}); }
    void SetGateTilt(double tilt) override { log.Add("SetGateTilt", {tilt}); }
    void RollCompensate(bool on) override { log.Add("RollCompensate", {double(on)}); }
    void SetPitchStabilization(bool on) override { log.Add("SetPitchStabilization", {double(on)}); }
    void SetPulseAmplitude(int amplitude) override { log.Add("SetPulseAmplitude", {double(amplitude)}); }
    void ChangeBeamDistribution(BeamDistribution d) override { log.Add("ChangeBeamDistribution", {double(d.GetKind())}); }
    void ChangeOperation(int32_t mode) override { log.Add("ChangeOperation", {double(mode)}); }
    void SetMultiDetectSensitivity(double s) override { log.Add("SetMultiDetectSensitivity", {s}); }
    void S7kServerSetMultiDetectPoints(bool upper, bool lower) override
    {
        log.Add("S7kServerSetMultiDetectPoints", {double(upper), double(lower)});
    }
    void SetBathyAmpPhase(int32_t value) override { log.Add("SetBathyAmpPhase", {double(value)}); }
    void ChangeStatThreshold(int32_t group, int32_t colinearity, int32_t intensity) override
    {
        log.Add("ChangeStatThreshold", {double(group), double(colinearity), double(intensity)});
    }

    BathyState state;
    TXState tx;
    S7kInfo s7k;
    OptionsSettings options;
    int reads = 0;  // record getters called

private:
    CallLog& log;
};

class BathyPanelFacade : public IBathyVeduru {
public:
    BathyPanelFacade() : IBathyVeduru(nullptr), bathy(std::make_shared<RecordingBathy>(log))
    {
        // The base is built before bathy exists and so starts with nullptr; the pointer is set
        // here to the part, which emits the change signals itself.
        signalEmitter = bathy.get();
        bathy->options.metric = true;
    }
    std::shared_ptr<SelectedBathyVeduru> GetBathy() override { return bathy; }
    LiveRecordingActivity GetLiveRecordingActivity() override { return {}; }
    void StopAllRecordings() override {}

    // Declared before bathy, whose constructor takes a reference to it: members are built in this
    // order and destroyed in reverse.
    CallLog log;
    std::shared_ptr<RecordingBathy> bathy;
};

}  // namespace panel_doubles
