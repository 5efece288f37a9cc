#pragma once
// Queued-connection argument types of the navigation objects.

#include "model/INSSystem.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/NmeaGGA.h"
#include "navigation/NtripTypes.h"
#include "navigation/AliCaliTypes.h"
#include "navigation/records/INSStatus.h"

#include <QByteArray>
#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(std::shared_ptr<INSStatus>)
Q_DECLARE_METATYPE(Version)
Q_DECLARE_METATYPE(INSSystem)

// Registers "std::shared_ptr<NmeaGGA>", "std::shared_ptr<INSStatus>", "std::shared_ptr<INSSetup>",
// "uint64_t", "DeviceOperation*", the NTRIP client's types, "OffsetsVector", "INSDataConnection::Status",
// "LoggingStatus", "Version", "INSSystem", "uint8_t" and "uint16_t" (idempotent, any thread).
void RegisterNavigationMetaTypes();

// The names RegisterNavigationMetaTypes registers, in order.
std::vector<QByteArray> NavigationMetaTypeNames();
