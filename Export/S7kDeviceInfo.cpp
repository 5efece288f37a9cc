#include "Export/S7kDeviceInfo.h"

#include "protocol/SonarModels.h"
#include "services/SonarModelCatalogue.h"

S7kDeviceInfo::S7kDeviceInfo() : device_id(sonar_models::kDefaultS7kDeviceId) {}

S7kInstallationInfo::S7kInstallationInfo() : S7kInstallationInfo(std::string(), 0, 0, 0, std::string(), 0, 0, 0, 0) {}

S7kInstallationInfo::S7kInstallationInfo(const std::string& fw, int major, int minor, int patch,
                                         const std::string& revision, double roll, double pitch, double heading,
                                         double d)
    : firmware(fw),
      software_version(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + " (" +
                       revision + ")"),
      roll_offset(roll), pitch_offset(pitch), heading_offset(heading), draft(d)
{
}
