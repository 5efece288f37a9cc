/*
 * Holds the provider name and address in memory, signalling listeners when either changes, while
 * the static pair only converts to and from stored settings.
 */
#include "facade/api/DeveloperVeduru.h"

#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

DeveloperSettings DeveloperVeduru::GetDeveloperSettings() { return m_developer; }

void DeveloperVeduru::UpdateDeveloperSettings(const DeveloperSettings& settings)
{
    // The flag is not compared, so a record differing only there is dropped without a signal.
    if (settings.providerName == m_developer.providerName && settings.providerAddress == m_developer.providerAddress)
        return;
    log4cpp::Category::getInstance("DeveloperVeduru").debug("Emitting System Dev");
    // Stored before the emit, so a directly connected slot that calls GetDeveloperSettings already
    // reads the new record.
    m_developer = settings;
    emit signalEmitter->DeveloperChanged(DeveloperHint::AllChanged);
}

DeveloperSettings DeveloperVeduru::ReadDeveloperSettings()
{
    const PositionProviderSettings stored = ReadPositionProviderSettings();
    DeveloperSettings settings;
    settings.providerName = stored.name;
    settings.providerAddress = stored.address;
    return settings;
}

void DeveloperVeduru::WriteDeveloperSettings(const DeveloperSettings& settings)
{
    WritePositionProviderSettings(PositionProviderSettings{settings.providerName, settings.providerAddress});
}

}  // namespace zelk_gui_facade
