/*
 * Size and exception checks that node handlers run before and around their work on a record.
 */
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <string>

namespace node_support {

size_t CheckedSampleCount(int64_t beams, int64_t samples, size_t bytesPerSample, size_t bytesPresent,
                          const char* what) {
    // Tested before the casts below, which would turn -1 into a huge unsigned count.
    if (beams < 0 || samples < 0)
        throw std::length_error(std::string(what) + ": negative size " + std::to_string(beams) + " x " +
                                std::to_string(samples));
    const uint64_t count = uint64_t(beams) * uint64_t(samples);
    // The division comes first so that the product after it cannot wrap. For 512 x 1000 samples of
    // 2 bytes, 1,024,000 bytes must be present; a sample size of 0 divides by 1 and fits.
    if (count > uint64_t(SIZE_MAX) / (bytesPerSample ? bytesPerSample : 1) ||
        count * bytesPerSample > uint64_t(bytesPresent))
        throw std::length_error(std::string(what) + ": " + std::to_string(beams) + " x " + std::to_string(samples) +
                                " samples of " + std::to_string(bytesPerSample) + " bytes do not fit " +
                                std::to_string(bytesPresent) + " bytes");
    return size_t(count);
}

bool RunGuarded(log4cpp::Category& log, const char* where, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        // With ERROR disabled the failure shows only in the false result.
        if (log.isPriorityEnabled(log4cpp::Priority::ERROR))
            log.error(std::string(where) + ": Exception :: " + e.what());
    } catch (...) {
        if (log.isPriorityEnabled(log4cpp::Priority::ERROR))
            log.error(std::string(where) + ": Exception :: unknown exception");
    }
    return false;
}

}  // namespace node_support
