#pragma once
// The command texts of a pan/tilt unit, one operation at a time. Motor 0 is the pan motor,
// motor 1 the tilt motor; another index gives an empty text. The texts end in the four
// characters "\r\n" (backslash sequences), which the serial worker turns into CR LF.

#include <QString>

class ICommandFormatter {
public:
    virtual ~ICommandFormatter() = default;

    virtual QString JogForward(int motor) const = 0;
    virtual QString JogBackward(int motor) const = 0;
    virtual QString Stop(int motor) const = 0;
    virtual QString MoveToAngle(int motor, double degrees) const = 0;
    virtual QString QueryAngle(int motor) const = 0;
    virtual QString SetSpeed(int motor, int speed) const = 0;
    virtual QString QuerySpeed(int motor) const = 0;
    virtual QString EngageBrake(int motor) const = 0;
    virtual QString ReleaseBrake(int motor) const = 0;
    virtual QString Home(int motor) const = 0;
};
