#pragma once
// The calibration of a Sidus pan/tilt unit: motor counts at zero degrees, counts per degree,
// the speed multiplier and the model name, read once from "sidus_calibration.ini" in the
// configuration folder (group "sidus_unit_calibration"), with the conversions between
// degrees and motor counts.

#include <QString>

class SidusCommandHelper {
public:
    SidusCommandHelper();
    virtual ~SidusCommandHelper();

    int PanAngleToCmd(double degrees) const;
    int TiltAngleToCmd(double degrees) const;
    double PanCmdToAngle(int counts) const;
    double TiltCmdToAngle(int counts) const;
    int SpeedToCmd(int speed) const;
    int CmdToSpeed(int value) const;

    QString GetRotatorType() const { return m_rotatorType; }
    int GetPanZero() const { return m_panZero; }
    int GetTiltZero() const { return m_tiltZero; }
    double GetCmdPerDeg() const { return m_cmdPerDeg; }

private:
    QString m_rotatorType = QStringLiteral("Unknown");
    double m_speedMultiplier = 1.0;
    int m_panZero = 4095;
    int m_tiltZero = 4095;
    double m_cmdPerDeg = 11.375;
};
