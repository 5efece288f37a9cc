/*
 * Works as a deny list: four option letters rule a sonar out, and a missing letter passes.
 */
#include "CustomControls/IsCompatibleSonar.h"

#include "services/SonarModelCatalogue.h"

bool IsCompatibleSonar(const QString& identifier)
{
    const QChar letter = GetPartNumberOption(identifier, 6);
    return !(letter == QLatin1Char('H') || letter == QLatin1Char('N') || letter == QLatin1Char('R') ||
             letter == QLatin1Char('V'));
}
