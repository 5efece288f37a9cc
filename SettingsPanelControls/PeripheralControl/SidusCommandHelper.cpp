#include "SettingsPanelControls/PeripheralControl/SidusCommandHelper.h"

#include "services/SettingsStore.h"

#include <cmath>

SidusCommandHelper::SidusCommandHelper()
{
    SettingsPtr store = OpenConfigIni(QStringLiteral("sidus_calibration"));
    store->beginGroup(QStringLiteral("sidus_unit_calibration"));
    const int panZero = store->value(QStringLiteral("pan_motor_zero_deg_cmd"), 0).toInt();
    const int tiltZero = store->value(QStringLiteral("tilt_motor_zero_deg_cmd"), 0).toInt();
    const double cmdPerDeg = store->value(QStringLiteral("cmd_per_deg"), 0.0).toDouble();
    const QString type = store->value(QStringLiteral("rotator_type"), QStringLiteral("missing")).toString();
    bool multOk = false;
    double mult = store->value(QStringLiteral("speed_cmd_mult"), 1.0).toDouble(&multOk);
    if (!multOk) mult = 1.0;
    // Without a usable scale nothing of the file is taken.
    if (cmdPerDeg == 0.0 || !std::isfinite(cmdPerDeg)) return;
    m_panZero = panZero;
    m_tiltZero = tiltZero;
    m_cmdPerDeg = cmdPerDeg;
    m_rotatorType = type;
    m_speedMultiplier = mult;
}

SidusCommandHelper::~SidusCommandHelper() = default;

int SidusCommandHelper::PanAngleToCmd(double degrees) const
{
    return int(std::trunc(degrees * m_cmdPerDeg + 0.5)) + m_panZero;
}

int SidusCommandHelper::TiltAngleToCmd(double degrees) const
{
    return int(std::trunc(degrees * m_cmdPerDeg + 0.5)) + m_tiltZero;
}

double SidusCommandHelper::PanCmdToAngle(int counts) const { return double(counts - m_panZero) / m_cmdPerDeg; }

double SidusCommandHelper::TiltCmdToAngle(int counts) const { return double(counts - m_tiltZero) / m_cmdPerDeg; }

int SidusCommandHelper::SpeedToCmd(int speed) const { return int(std::trunc(speed * m_speedMultiplier)); }

int SidusCommandHelper::CmdToSpeed(int value) const
{
    if (m_speedMultiplier == 0.0) return 0;
    return int(std::trunc(value / m_speedMultiplier));
}
