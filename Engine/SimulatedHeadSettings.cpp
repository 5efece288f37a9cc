/*
 * Loads the head's settings into a temporary state manager, changes their time source and saves
 * them under the head's id; a fresh lookup, not the save itself, decides the result.
 */
#include "Engine/SimulatedHeadSettings.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "model/ISonarSetup.h"
#include "services/SonarSettingsSets.h"

bool SeedSimulatedHeadSettings(const SonarInfo& head)
{
    const QString id = head.GetSonarId();
    if (SonarSettingsHaveConfig(id))
        return true;
    SonarStateManager state(id);
    state.LoadSonarSettings(head);
    TimingSource timing;
    state.GetSonarSetup()->GetTimingSource(timing);
    timing.source = kSimulatedHeadTimeSource;
    state.GetSonarSetup()->SetTimingSource(timing);
    state.SaveSonarSettings(id);
    return SonarSettingsHaveConfig(id);
}
