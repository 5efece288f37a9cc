#pragma once
// The one signal vocabulary of the GUI facade. The facade never pushes values: it announces that
// a part changed with a hint word, and each listener re-reads what it shows through the getters
// of the interface it holds. The declaration order below is the signal index of the meta object.

#include "facade/api/VeduruHints.h"

#include <QObject>

#include <memory>

struct TimeTraceData;

namespace zelk_gui_facade {

class IVeduruSignals : public QObject {
    Q_OBJECT
public:
    // Registers the hint types first, so that listeners on other threads get them queued.
    explicit IVeduruSignals(QObject* parent = nullptr);
    ~IVeduruSignals() override;

signals:
    void VeduruChanged(zelk_gui_facade::VeduruHint hint);
    void BathyChanged(zelk_gui_facade::BathyHint hint);
    void FWDChanged(zelk_gui_facade::FWDHint hint);
    void PlaybackChanged(zelk_gui_facade::PlaybackHint hint);
    void TVGChanged(zelk_gui_facade::TVGHint hint);
    void TXChanged(zelk_gui_facade::TXHint hint);
    void SideLobeChanged(zelk_gui_facade::SideLobeHint hint);
    void DetectionChanged(zelk_gui_facade::DetectionHint hint);
    void DeveloperChanged(zelk_gui_facade::DeveloperHint hint);
    void PredefinedChanged(zelk_gui_facade::PredefinedHint hint);
    void INSChanged(zelk_gui_facade::INSHint hint);
    void ApplanixChanged(zelk_gui_facade::ApplanixHint hint);
    void TimeTraceChanged(zelk_gui_facade::TimeTraceHint hint);
    void WedgeChanged(zelk_gui_facade::WedgeHint hint);
    void DisplayChanged(zelk_gui_facade::DisplayHint hint);
    void OptionsChanged(zelk_gui_facade::OptionsHint hint);
    void TimeTraceReady(std::shared_ptr<TimeTraceData> data);
    void NTRIPChanged(zelk_gui_facade::NTRIPHint hint);
    void PardoExportChanged();
};

// Base of every component and getter interface: the object it emits on and a listener connects
// to. Inside a sub-facade that is the sub-facade, inside a forwarder the forwarder. Not owned.
class VeduruSignals {
public:
    explicit VeduruSignals(IVeduruSignals* emitter) : signalEmitter(emitter) {}
    virtual ~VeduruSignals() = default;

    IVeduruSignals* signalEmitter;
};

}  // namespace zelk_gui_facade
