#pragma once
// Configuration of the side-lobe suppression, called by the data machine on its own thread.

#include "model/SystemStateRecords.h"

class SideLobeSuppressionMachine {
public:
    virtual ~SideLobeSuppressionMachine() = default;
    virtual void EnableSLS(bool on) = 0;
    virtual void SetSLSParameters(SLSParameters parameters) = 0;
};
