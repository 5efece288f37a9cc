#pragma once
// Installation and configuration of one inertial navigation system: a value object, copied
// deep and handed between threads behind std::shared_ptr.

#include "navigation/records/INSStatus.h"

#include <memory>

#include <QMetaType>

class INSSetup : public BasePositionInfo {
public:
    INSSetup();
    INSSetup(const INSSetup& other);
    INSSetup& operator=(const INSSetup& other);
    ~INSSetup() override;
};

Q_DECLARE_METATYPE(std::shared_ptr<INSSetup>)
