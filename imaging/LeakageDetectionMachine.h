#pragma once
// Control interface of leakage detection, implemented by the leakage node and, through the
// data machines, by the machine layer.

#include "model/SystemStateRecords.h"

class LeakageDetectionMachine {
public:
    virtual ~LeakageDetectionMachine() = default;
    virtual void EnableLeakageDetection(bool on) = 0;
    virtual void ShowLeakageHeatMap(bool on) = 0;
    virtual void SetLeakageDetectionPars(LeakageDetectionParameters parameters) = 0;
    virtual void EnableSerialMessenger(bool on) = 0;
    virtual void SetSerialParams(LeakageSerialMessengerParameters parameters) = 0;
    virtual void EnableEthernetMessenger(bool on) = 0;
    virtual void SetEthernetParams(LeakageEthernetMessengerParameters parameters) = 0;
};
