/*
 * Describes a head at this machine's loopback address by part number and serial, and returns what
 * the settings seeding answers.
 */
#include "facade/SimulatedHead.h"

#include "Engine/SimulatedHeadSettings.h"
#include "Engine/SonarInfo.h"

namespace zelk_gui_facade {

bool SeedSimulatedHead(const QString& partNumber, const QString& serial)
{
    SonarInfo head(QStringLiteral("127.0.0.1"));
    head.SetValue(SonarInfo::PartNumber, partNumber);
    head.SetValue(SonarInfo::Serial, serial);
    return SeedSimulatedHeadSettings(head);
}

}  // namespace zelk_gui_facade
