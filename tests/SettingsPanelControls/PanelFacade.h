#pragma once
// A stand-in of the facade's top object for the setting panels: it is the change-signal emitter
// and hands out parts that record every setter call, in order, as text ("SetPingRate(15)"), and
// announce scripted states with bit value 1. The panels of other parts add their interface and
// recording part here in the same way.

#include "facade/api/TXVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string>

namespace panel_doubles {

using namespace zelk_gui_facade;

// The calls of the parts, shared by all parts of one facade.
struct CallLog {
    void Add(const char* name, std::initializer_list<double> args = {})
    {
        QStringList texts;
        for (double a : args)
            texts << QString::number(a, 'g', 10);
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), texts.join(QStringLiteral(", ")));
    }
    // The calls so far, joined by " | ", and forgets them.
    std::string Take()
    {
        const std::string joined = calls.join(QStringLiteral(" | ")).toStdString();
        calls.clear();
        return joined;
    }
    QStringList calls;
};

class RecordingTX : public TXVeduru {
public:
    RecordingTX(IVeduruSignals* emitter, CallLog& log) : TXVeduru(emitter), log(log) {}

    // Makes s the state and announces it (TXChanged with bit value 1).
    void Announce(const TXState& s)
    {
        m_tx = s;
        emit signalEmitter->TXChanged(TXHint(TXHint::AllChanged));
    }
    TXState& State() { return m_tx; }

    void SetPingMode(PingMode mode) override { log.Add("SetPingMode", {double(mode)}); }
    void SetPingRate(double rate) override { log.Add("SetPingRate", {rate}); }
    void EnableAutomaticBandwidth(bool enable) override { log.Add("EnableAutomaticBandwidth", {double(enable)}); }
    void SetMsbMode(int mode) override { log.Add("SetMsbMode", {double(mode)}); }
    void SetFrequency(double frequency) override { log.Add("SetFrequency", {frequency}); }
    void SetMatchFilter(bool on) override { log.Add("SetMatchFilter", {double(on)}); }
    void SetSweepTime(double sweepTime) override { log.Add("SetSweepTime", {sweepTime}); }
    void SetBandwidth(double bandwidth) override { log.Add("SetBandwidth", {bandwidth}); }
    void SetBandMode(BandMode mode) override
    {
        log.Add("SetBandMode", {double(mode.GetType()), mode.GetResolution()});
    }
    void SetPulseAmplitude(int amplitude) override { log.Add("SetPulseAmplitude", {double(amplitude)}); }
    void StopVexaScanning() override { log.Add("StopVexaScanning"); }
    void SetVexaBeamNumber(int number) override { log.Add("SetVexaBeamNumber", {double(number)}); }
    void SetVexaDirection(double degrees) override { log.Add("SetVexaDirection", {degrees}); }
    void SetVexaOpeningAngle(double degrees) override { log.Add("SetVexaOpeningAngle", {degrees}); }
    void SetVexaDisplayAllAngles(bool all) override { log.Add("SetVexaDisplayAllAngles", {double(all)}); }
    void SetVexaDisplayAngle(double degrees) override { log.Add("SetVexaDisplayAngle", {degrees}); }
    void SetTxAperture(ApertureWidth width) override { log.Add("SetTxAperture", {double(width)}); }

private:
    CallLog& log;
};

class PanelFacade : public IVeduruSignals, public ITXVeduru {
public:
    PanelFacade() : ITXVeduru(this), tx(std::make_shared<RecordingTX>(this, log)) {}
    std::shared_ptr<TXVeduru> GetTX() override { return tx; }

    CallLog log;
    std::shared_ptr<RecordingTX> tx;
};

}  // namespace panel_doubles
