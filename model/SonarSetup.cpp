/*
 * Chooses the version class for a setup record and keeps the wrapper's single owned object in step
 * with it. Each new record, whether it comes from another setup, a caller or raw bytes, passes
 * through SetSetupData, which builds a fresh version object and swaps it in. State held outside
 * the record therefore has to be set again after that call.
 */
#include "model/SonarSetup.h"

#include <log4cpp/Category.hh>

namespace
{
log4cpp::Category& s_sonarSetupLog = log4cpp::Category::getInstance("SonarSetup");
}

std::unique_ptr<SonarSetup_V00> MakeSonarSetupVersion(const SonarSetupData& record)
{
    switch (record.version) {
    case 0: return std::make_unique<SonarSetup_V00>(record);
    case 1: return std::make_unique<SonarSetup_V01>(record);
    case 2: return std::make_unique<SonarSetup_V02>(record);
    case 3:
    case 4: return std::make_unique<SonarSetup_V04>(record);
    case 5: return std::make_unique<SonarSetup_V05>(record);
    case 6: return std::make_unique<SonarSetup_V06>(record);
    case 7: return std::make_unique<SonarSetup_V07>(record);
    case 8: return std::make_unique<SonarSetup_V08>(record);
    case 9: return std::make_unique<SonarSetup_V09>(record);
    case 10: return std::make_unique<SonarSetup_V010>(record);
    case 11: return std::make_unique<SonarSetup_V011>(record);
    case 12: return std::make_unique<SonarSetup_V012>(record);
    case 13: return std::make_unique<SonarSetup_V013>(record);
    case 14: return std::make_unique<SonarSetup_V014>(record);
    case 15: return std::make_unique<SonarSetup_V015>(record);
    default: return std::make_unique<SonarSetup_V016>(record);
    }
}

SonarSetup::SonarSetup() : m_setup(std::make_unique<SonarSetup_V016>()) {}

SonarSetup::SonarSetup(std::unique_ptr<SonarSetup_V00> version) : m_setup(std::move(version))
{
    // The forwarding methods dereference m_setup unchecked, so every constructor must leave it
    // non-null.
    if (!m_setup)
        m_setup = std::make_unique<SonarSetup_V016>();
}

SonarSetup::SonarSetup(const std::shared_ptr<ISonarSetup>& source)
{
    if (!source) {
        if (s_sonarSetupLog.isPriorityEnabled(log4cpp::Priority::ERROR))
            s_sonarSetupLog.errorStream() << "Copy of a missing setup requested; using the default setup";
        m_setup = std::make_unique<SonarSetup_V016>();
        return;
    }
    // Comes first because it replaces the version object; old scan values set earlier would be
    // lost with the previous one.
    SetSetupData(source->GetSetupData());
    if (source->GetOldStartScan() > 0.0)
        SetOldStartScan(source->GetOldStartScan());

    // The old stop scan is read through the concrete types, so the source may be a wrapper or a
    // bare version object. With another implementation it stays 0 and nothing is carried over.
    double oldStopScan = 0.0;
    if (const auto* wrapper = dynamic_cast<const SonarSetup*>(source.get()))
        oldStopScan = wrapper->GetOldStopScan();
    else if (const auto* version = dynamic_cast<const SonarSetup_V00*>(source.get()))
        oldStopScan = version->GetOldStopScan();
    if (oldStopScan > 0.0)
        SetOldStopScan(oldStopScan);
}

void SonarSetup::SetSetupData(const SonarSetupData& record)
{
    // Built first, so a failed allocation leaves the current object in place.
    std::unique_ptr<SonarSetup_V00> next = MakeSonarSetupVersion(record);
    // Destroys the previous object. The record may be a reference into it, obtained from
    // GetSetupData, so it must not be read after this point.
    m_setup = std::move(next);
}

bool SonarSetup::SetSetupDataFromBytes(const void* bytes, std::size_t size)
{
    if (!bytes || size < sizeof(SonarSetupData)) {
        if (s_sonarSetupLog.isPriorityEnabled(log4cpp::Priority::ERROR))
            s_sonarSetupLog.errorStream() << "Setup record of " << size << " bytes refused; a record holds "
                                 << sizeof(SonarSetupData) << " bytes";
        return false;
    }
    auto record = std::make_unique<SonarSetupData>();
    // Goes through the byte loader rather than a cast, so flag bytes are normalised before the
    // version is looked up and the input needs no alignment.
    SonarSetupDataFromBytes(*record, bytes, sizeof(SonarSetupData));
    SetSetupData(*record);
    return true;
}
