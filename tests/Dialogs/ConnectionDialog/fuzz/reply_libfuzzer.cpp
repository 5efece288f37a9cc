// libFuzzer entry: one discovery reply per input.
#include "Dialogs/ConnectionDialog/SonarDetector.h"

#include <log4cpp/Category.hh>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initialiser runs on the first call only, so logging is silenced once.
    static const bool quiet = [] {
        log4cpp::Category::getInstance("SonarDetector").setPriority(log4cpp::Priority::FATAL);
        return true;
    }();
    (void)quiet;
    const auto info = SonarDetector::_ParseReply(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)), QStringLiteral("10.0.0.5"));
    if (info && info->values.size() > size_t(SonarDetector::kMaxPairs)) __builtin_trap();
    return 0;
}
