#include "navigation/NavigationMetaTypes.h"

#include <mutex>

void RegisterNavigationMetaTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<std::shared_ptr<NmeaGGA>>("std::shared_ptr<NmeaGGA>");
        qRegisterMetaType<std::shared_ptr<INSStatus>>("std::shared_ptr<INSStatus>");
        qRegisterMetaType<std::shared_ptr<INSSetup>>("std::shared_ptr<INSSetup>");
        qRegisterMetaType<std::uint64_t>("uint64_t");
        qRegisterMetaType<DeviceOperation*>("DeviceOperation*");
    });
}

std::vector<QByteArray> NavigationMetaTypeNames() {
    return {QMetaObject::normalizedType("std::shared_ptr<NmeaGGA>"), QMetaObject::normalizedType("std::shared_ptr<INSStatus>"),
            QMetaObject::normalizedType("std::shared_ptr<INSSetup>"), QMetaObject::normalizedType("uint64_t"),
            QMetaObject::normalizedType("DeviceOperation*")};
}
