#pragma once
// Queued-connection argument types of the navigation objects.

#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/NmeaGGA.h"
#include "navigation/records/INSStatus.h"

#include <QByteArray>
#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(std::shared_ptr<INSStatus>)

// Registers "std::shared_ptr<NmeaGGA>", "std::shared_ptr<INSStatus>", "std::shared_ptr<INSSetup>",
// "uint64_t" and "DeviceOperation*" (idempotent, any thread).
void RegisterNavigationMetaTypes();

// The names RegisterNavigationMetaTypes registers, in order.
std::vector<QByteArray> NavigationMetaTypeNames();
