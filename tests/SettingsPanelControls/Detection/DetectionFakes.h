// Stand-ins for the facade's detection and side-lobe parts: each call is written down, and the
// test answers with a changed record and a change signal, as the facade does.
#pragma once

#include "facade/api/DetectionVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace detectiontest {

using namespace zelk_gui_facade;

// Constructed before the part that emits on it.
struct Emitter {
    IVeduruSignals emitter;
};

// Bases are built left to right, so Emitter must stay first in the list for &emitter to point to a
// finished object. The setters only append text to calls and leave the record alone; a test edits
// the record through Settings() and then calls Report().
class FakeDetection : private Emitter, public DetectionVeduru {
public:
    explicit FakeDetection(int id = 7) : DetectionVeduru(&emitter), id(id) {}

    // Returns a reference, not a copy: an edit shows in the next GetDetectionSettings() call, but
    // no signal goes out until Report().
    DetectionSettings& Settings() { return m_detection; }
    // The facade's answer: the record as changed by the test, then the signal.
    void Report(uint64_t bits) { emit emitter.DetectionChanged(DetectionHint(bits)); }
    IVeduruSignals* Signals() { return &emitter; }

    int GetProtegeId() override { return id; }
    DetectionSettings GetDetectionSettings() override
    {
        // Lets a test prove that no refresh has happened yet, for example that reads is still 0
        // after a panel is bound.
        ++reads;
        return m_detection;
    }
    void EnableMotionDetection(bool e) override { calls << QString("EnableMotionDetection(%1)").arg(e); }
    void EnableSubWedge(bool e) override { calls << QString("EnableSubWedge(%1)").arg(e); }
    void SetSubWedgeParams(SubWedgeParams) override { calls << "SetSubWedgeParams"; }
    void EnableLeakageDetection(bool e) override { calls << QString("EnableLeakageDetection(%1)").arg(e); }
    void ShowLeakageHeatMap(bool s) override { calls << QString("ShowLeakageHeatMap(%1)").arg(s); }
    void SetLeakageDetectionPars(LeakageDetectionParameters p) override
    {
        calls << QString("SetLeakageDetectionPars(%1,%2,%3,%4,%5)")
                     .arg(p.kernel_size)
                     .arg(p.heat_thresh)
                     .arg(p.size_thresh)
                     .arg(p.heating_factor)
                     .arg(p.cooling_factor);
    }
    void EnableSerialMessenger(bool e) override { calls << QString("EnableSerialMessenger(%1)").arg(e); }
    void SetSerialParams(std::string port, int baud) override
    {
        calls << QString("SetSerialParams(%1,%2)").arg(QString::fromStdString(port)).arg(baud);
    }
    void EnableEthernetMessenger(bool e) override { calls << QString("EnableEthernetMessenger(%1)").arg(e); }
    void SetEthernetParams(uint32_t address, int port) override
    {
        calls << QString("SetEthernetParams(0x%1,%2)").arg(address, 8, 16, QLatin1Char('0')).arg(port);
    }
    void StartCommandService(bool s) override { calls << QString("StartCommandService(%1)").arg(s); }
    void SetCommandServiceParams(int c, int i) override
    {
        calls << QString("SetCommandServiceParams(%1,%2)").arg(c).arg(i);
    }

    int id;
    int reads = 0;
    QStringList calls;
};

// The top facade's detection getter: the forwarder of the current sonar and the sub-facades.
class FakeDetectionFacade : private Emitter, public IDetectionVeduru {
public:
    FakeDetectionFacade() : IDetectionVeduru(&emitter) {}
    std::shared_ptr<DetectionVeduru> GetDetection(int id) override
    {
        const auto it = parts.find(id);
        // An id with no entry gives null and leaves the map as it was, where operator[] would add
        // an empty entry.
        return it == parts.end() ? nullptr : it->second;
    }
    std::shared_ptr<DetectionVeduru> GetDetection() override { return current; }

    std::shared_ptr<FakeDetection> current;
    std::map<int, std::shared_ptr<FakeDetection>> parts;
};

// One object plays both the getter facade and the part it hands out, and both bases get the same
// emitter.
class FakeSideLobe : private Emitter, public SideLobeVeduru, public ISideLobeVeduru {
public:
    FakeSideLobe() : SideLobeVeduru(&emitter), ISideLobeVeduru(&emitter) {}
    SideLobeSettings GetSideLobeSettings() override { return settings; }
    void EnableSideLobeSuppression(bool e) override { calls << QString("EnableSideLobeSuppression(%1)").arg(e); }
    std::shared_ptr<SideLobeVeduru> GetSideLobe() override { return part.lock(); }
    void Report(uint64_t bits) { emit emitter.SideLobeChanged(SideLobeHint(bits)); }

    // Weak, because a shared pointer to itself would keep the object alive for good. GetSideLobe()
    // gives null until a test assigns this, and again once the last owner lets go.
    std::weak_ptr<SideLobeVeduru> part;  // the object itself, once shared
    SideLobeSettings settings;
    QStringList calls;
};

}  // namespace detectiontest
