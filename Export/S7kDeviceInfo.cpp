/*
 * Parses a part-number text into the device identifier, serial number and sample rate of the
 * record headers, and composes the version text of the installation values. Parsing reports no
 * errors: a part that can't be read keeps its default.
 */
#include "Export/S7kDeviceInfo.h"

#include "protocol/SonarModels.h"
#include "services/SonarModelCatalogue.h"

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

S7kDeviceInfo::S7kDeviceInfo() : device_id(sonar_models::kDefaultS7kDeviceId) {}

void S7kDeviceInfo::DeviceInfoFromPartNumber(const std::string& text)
{
    // Reset first, so that an object used again keeps nothing of the previous text.
    device_id = sonar_models::kDefaultS7kDeviceId;
    serial_number = 0;

    // The model is the five-digit field at the start (after an optional '#'); digits elsewhere
    // (a serial number holding another model's number) never select a model.
    const size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() >= start + 5) {
        const std::string field = text.substr(start, 5);
        const bool digits = std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
        // A sixth digit means a longer number, not a model: "123456" selects none.
        const bool ends = text.size() == start + 5 || !std::isdigit(static_cast<unsigned char>(text[start + 5]));
        if (digits && ends) {
            if (const sonar_models::ModelInfo* m = sonar_models::FindModel(field.c_str()))
                device_id = m->s7kDeviceId;
        }
    }

    const size_t hash = text.rfind('#');
    if (hash != std::string::npos) {
        const char* p = text.c_str() + hash + 1;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        // Rejects text without digits and numbers beyond 32 bits; characters after the digits are
        // ignored, so "#77A" gives 77. A negative number is sign-extended, so -1 fills all 64
        // bits.
        if (end != p && errno == 0 && v >= INT32_MIN && v <= INT32_MAX)
            serial_number = uint64_t(int64_t(int32_t(v)));
    }
    sample_rate = float(GetSampleRate());
}

// Delegates, so the version text reads "0.0.0 ()" rather than being empty.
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
