/*
 * Makes the argument types of the navigation objects' signals known to Qt by name, so that queued
 * connections can copy them from one thread to another. One function registers the types and the
 * other lists the same names, and the two must be kept in step by hand. Registration has to run
 * before the first queued connection that uses one of the types.
 */
#include "navigation/NavigationMetaTypes.h"

#include "navigation/PositionCommunicator.h"
#include "navigation/PositionLogger.h"

#include <mutex>

void RegisterNavigationMetaTypes() {
    static std::once_flag once;
    // Concurrent first callers wait here until the registration is complete, so the types are
    // usable as soon as any call returns.
    std::call_once(once, [] {
        qRegisterMetaType<std::shared_ptr<NmeaGGA>>("std::shared_ptr<NmeaGGA>");
        qRegisterMetaType<std::shared_ptr<INSStatus>>("std::shared_ptr<INSStatus>");
        qRegisterMetaType<std::shared_ptr<INSSetup>>("std::shared_ptr<INSSetup>");
        // Qt looks a queued argument up by its spelling in the signal signature, so the alias
        // needs its own entry although the underlying integer type is built in.
        qRegisterMetaType<std::uint64_t>("uint64_t");
        qRegisterMetaType<DeviceOperation*>("DeviceOperation*");
        qRegisterMetaType<NtripSource>("NtripSource");
        qRegisterMetaType<NtripSourceList>("NtripSourceList");
        qRegisterMetaType<std::shared_ptr<NtripStatus>>("std::shared_ptr<NtripStatus>");
        qRegisterMetaType<NtripStatusHint::Hint>("NtripStatusHint::Hint");
        qRegisterMetaType<std::uint16_t>("uint16_t");
        qRegisterMetaType<OffsetsVector>("OffsetsVector");
        qRegisterMetaType<INSDataConnection::Status>("INSDataConnection::Status");
        qRegisterMetaType<LoggingStatus>("LoggingStatus");
        qRegisterMetaType<Version>("Version");
        qRegisterMetaType<INSSystem>("INSSystem");
        qRegisterMetaType<std::uint8_t>("uint8_t");
    });
}

// Names pass through Qt's normalisation so that they compare equal to the parameter types in a
// method signature. A type added above belongs at the same position here.
std::vector<QByteArray> NavigationMetaTypeNames() {
    return {QMetaObject::normalizedType("std::shared_ptr<NmeaGGA>"), QMetaObject::normalizedType("std::shared_ptr<INSStatus>"),
            QMetaObject::normalizedType("std::shared_ptr<INSSetup>"), QMetaObject::normalizedType("uint64_t"),
            QMetaObject::normalizedType("DeviceOperation*"), QMetaObject::normalizedType("NtripSource"), QMetaObject::normalizedType("NtripSourceList"),
            QMetaObject::normalizedType("std::shared_ptr<NtripStatus>"), QMetaObject::normalizedType("NtripStatusHint::Hint"),
            QMetaObject::normalizedType("uint16_t"), QMetaObject::normalizedType("OffsetsVector"),
            QMetaObject::normalizedType("INSDataConnection::Status"), QMetaObject::normalizedType("LoggingStatus"),
            QMetaObject::normalizedType("Version"), QMetaObject::normalizedType("INSSystem"),
            QMetaObject::normalizedType("uint8_t")};
}
