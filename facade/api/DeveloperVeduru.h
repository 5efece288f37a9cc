#pragma once
// Developer switches of one sonar and the position provider it is told about.

#include "facade/api/IVeduruSignals.h"

#include <QString>

#include <cstdint>

namespace zelk_gui_facade {

struct DeveloperSettings {
    bool flag = false;  // kept as given; nothing acts on it
    QString providerName;
    uint32_t providerAddress = 0;  // IPv4 as a number
};

class DeveloperVeduru : public VeduruSignals {
public:
    explicit DeveloperVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~DeveloperVeduru() override = default;

    virtual DeveloperSettings GetDeveloperSettings();
    virtual void SetDataFlow(bool on) = 0;
    virtual void SetWedgeFlow(bool on) = 0;
    virtual void SetPitchStabilization(bool on) = 0;
    virtual void SetDeveloperFlag(bool flag) = 0;
    virtual void SetPositionProviderAddress(uint32_t address) = 0;

    // Takes the record unless its name and address equal the stored ones; emits when taken.
    void UpdateDeveloperSettings(const DeveloperSettings& settings);

    // The settings group "PositionProvider" as a record (flag false).
    static DeveloperSettings ReadDeveloperSettings();
    static void WriteDeveloperSettings(const DeveloperSettings& settings);

protected:
    DeveloperSettings m_developer;
};

}  // namespace zelk_gui_facade
