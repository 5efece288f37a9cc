// Concrete components for the tests: the pure setters record their calls, the records can be
// set directly.
#pragma once

#include "facade/api/DeveloperVeduru.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/PredefinedVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TXVeduru.h"

#include <QSignalSpy>

#include <vector>

namespace test_components {

using namespace zelk_gui_facade;

// One recorded ApplyTVG call. The members stand in the parameter order because the call is stored
// through a braced list, which fills them by position; two swapped bools or doubles would still
// compile and mislabel the record.
struct AppliedTVG {
    bool display;
    bool data;
    double spreading;
    double absorption;
    double gain;
};

class TVG : public TVGVeduru {
public:
    using TVGVeduru::TVGVeduru;
    // Stores the arguments only: neither the settings nor the baseline change here, so a test that
    // needs other state writes it through Settings() or Baseline().
    void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) override
    {
        applied.push_back({display, data, spreading, absorption, gain});
    }
    // A reference to the inherited member, not a copy, so a write through it changes the
    // component's state without passing a setter.
    TVGSettings& Settings() { return m_settings; }
    // Dereferences m_baseline as it is, so the baseline has to exist before the call.
    TVGBaseline& Baseline() { return *m_baseline; }
    // Calls in order of arrival. Nothing here empties it, so a count covers the component's whole
    // life unless the test clears it.
    std::vector<AppliedTVG> applied;
};

// The empty overrides make the class instantiable and leave no trace of a call; what a test can
// observe comes from OptionsVeduru itself.
class Options : public OptionsVeduru {
public:
    using OptionsVeduru::OptionsVeduru;
    void SetSonarTiming(int, QString) override {}
    void SetTriggerEdge(TriggerEdge) override {}
    void SetBottomPointSize(int) override {}
    void SetDisplayTextSize(int) override {}
    void SetWedgeDisplayPreference(WedgeDisplayPreference) override {}
    void SetImageQuality(int) override {}
    void SetUnitSystem(UnitSystem) override {}
    void SetBathyPointColors(BathyPresetColors, BathyPointsColor) override {}
    void SetColorMap(QString) override {}
    void SetGamma(double) override {}
};

class Developer : public DeveloperVeduru {
public:
    using DeveloperVeduru::DeveloperVeduru;
    void SetDataFlow(bool) override {}
    void SetWedgeFlow(bool) override {}
    void SetPitchStabilization(bool) override {}
    void SetDeveloperFlag(bool) override {}
    void SetPositionProviderAddress(uint32_t) override {}
};

class Predefined : public PredefinedVeduru {
public:
    using PredefinedVeduru::PredefinedVeduru;
    void CreatePredefined(QString) override {}
    void RemovePredefined(QString) override {}
    void ApplyFactory() override {}
    void ApplyPredefined(QString) override {}
    void SetVisibleButtons(QStringList) override {}
};

class TX : public TXVeduru {
public:
    using TXVeduru::TXVeduru;
    void SetPingMode(PingMode) override {}
    void SetPingRate(double) override {}
    void EnableAutomaticBandwidth(bool) override {}
    void SetMsbMode(int) override {}
    void SetFrequency(double) override {}
    void SetMatchFilter(bool) override {}
    void SetSweepTime(double) override {}
    void SetBandwidth(double) override {}
    void SetBandMode(BandMode) override {}
    void SetPulseAmplitude(int) override {}
    void StopVexaScanning() override {}
    void SetVexaBeamNumber(int) override {}
    void SetVexaDirection(double) override {}
    void SetVexaOpeningAngle(double) override {}
    void SetVexaDisplayAllAngles(bool) override {}
    void SetVexaDisplayAngle(double) override {}
    void SetTxAperture(ApertureWidth) override {}
    // Mutable access to the inherited m_tx, for the tests to fill, since the empty setters above
    // never write it.
    TXState& State() { return m_tx; }
};

}  // namespace test_components
