/*
 * Stores what is known of a head's inertial system, compares two such records and turns the
 * numeric type and IMU codes into text. ToText relies on ImuName, which needs no object.
 */
#include "model/INSSystem.h"

#include <log4cpp/Category.hh>

log4cpp::Category& INSSystem::logger = log4cpp::Category::getInstance("INSSystem");

// The model name stays "Unknown", and the IMU code and lever arm stay zero, until their setters
// are called.
INSSystem::INSSystem(const std::string& partNumber, bool foreignHead, uint8_t insType,
                     const Vector3& imuMountingAngles, const Vector3& referenceOffset)
    : m_partNumber(partNumber), m_foreignHead(foreignHead), m_insType(insType),
      m_imuMountingAngles(imuMountingAngles), m_referenceOffset(referenceOffset)
{
}

bool INSSystem::operator==(const INSSystem& other) const
{
    if (m_partNumber != other.m_partNumber || m_insType != other.m_insType)
        return false;
    const Vector3* mine[3] = {&m_imuLeverArm, &m_imuMountingAngles, &m_referenceOffset};
    const Vector3* theirs[3] = {&other.m_imuLeverArm, &other.m_imuMountingAngles, &other.m_referenceOffset};
    // One NaN component makes two records unequal, even a record compared with itself, because NaN
    // equals nothing.
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 3; ++i)
            if (!((*mine[v])[i] == (*theirs[v])[i]))
                return false;
    return m_modelName == other.m_modelName && m_imuCode == other.m_imuCode;
}

std::string INSSystem::ImuName(int16_t code)
{
    switch (code) {
    case 1: return "AP18/IMU69";
    case 2: return "AP20/IMU42";
    case 3: return "AP30/IMU64";
    case 4: return "AP20/IMU82";
    case 7: return "AP30/IMU89";
    // Codes 5 and 6 fall in a gap of the table and end here, as does the initial code 0.
    default: return "Unknown";
    }
}

std::string INSSystem::ToText() const
{
    std::string text = "Type:\t\t";
    switch (m_insType) {
    case 0: text += "Unknown\n"; break;
    case 1: text += "Applanix\n"; break;
    case 2: text += "Novatel\n"; break;
    default: break;
    }
    text += "IMU:\t\t";
    text += ImuName(m_imuCode);
    return text;
}
