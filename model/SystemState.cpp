/*
 * Implements the two SystemState setters that can leave the state as it was.
 */
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

#include <atomic>
#include <cmath>

namespace
{
log4cpp::Category& s_systemStateLog = log4cpp::Category::getInstance("SystemState");
std::atomic<bool> reportedSensitivity{false};
}  // namespace

bool SystemState::SetS7kSettings(const S7kSettings& value)
{
    if (value == m_s7k)
        return false;
    m_s7k = value;
    return true;
}

void SystemState::SetMultidetectSensitivityFromControl(int value)
{
    // With constants 50 and 10, a control value of 35 gives 1 - 25 / 50 = 0.5.
    const double c0 = m_multidetect.constants[0];
    const double c1 = m_multidetect.constants[1];
    const double s = 1.0 - (value - c1) / c0;
    if (c0 == 0.0 || !std::isfinite(s)) {
        // The flag is shared by all SystemState objects, so the warning appears at most once per
        // process. The exchange runs before the priority test and uses up that one chance even
        // while warnings are disabled.
        if (!reportedSensitivity.exchange(true) && s_systemStateLog.isPriorityEnabled(log4cpp::Priority::WARN))
            s_systemStateLog.warnStream() << "Multi-detect sensitivity from control " << value << " with constants " << c0
                                << ", " << c1 << " is not a number; sensitivity kept at "
                                << m_multidetect.sensitivity;
        return;
    }
    m_multidetect.sensitivity = s;
}
