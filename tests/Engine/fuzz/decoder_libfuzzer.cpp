// libFuzzer entry: the input is a byte stream; its first byte picks the chunk size.
#include "FuzzStream.h"

#include <log4cpp/Category.hh>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (log4cpp::Category::getInstance("ZELKDataParser").setPriority(log4cpp::Priority::FATAL), true);
    (void)quiet;
    if (size == 0) return 0;
    std::vector<uint8_t> stream(data + 1, data + size);
    fuzz_stream::FeedAll(stream, {size_t(data[0]) * 16 + 1});
    return 0;
}
