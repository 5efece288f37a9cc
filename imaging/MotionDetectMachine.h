#pragma once
// Control interface of motion detection, implemented by the motion node and, through the data
// machines, by the machine layer.

#include "model/SystemStateRecords.h"

class MotionDetectMachine {
public:
    virtual ~MotionDetectMachine() = default;
    virtual void EnableMotionDetection(bool on) = 0;
    virtual void SetMotionDetectionParameters(MotionParameters parameters) = 0;
    virtual void StopLearning(bool on) = 0;
    virtual void EnableSubWedge(bool on) = 0;
    virtual void SetSubWedgeParams(SubWedgeParams parameters) = 0;
};
