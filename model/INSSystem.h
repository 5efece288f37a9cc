#pragma once
// The inertial navigation system that belongs to a sonar head: maker, IMU and the head
// model's default geometry for it.

#include <array>
#include <cstdint>
#include <string>

namespace log4cpp
{
class Category;
}

class INSSystem
{
public:
    using Vector3 = std::array<double, 3>;  // x, y, z

    INSSystem() = default;
    INSSystem(const std::string& partNumber, bool foreignHead, uint8_t insType, const Vector3& imuMountingAngles,
              const Vector3& referenceOffset);

    std::string GetPartNumber() const { return m_partNumber; }
    std::string GetModelName() const { return m_modelName; }
    bool IsForeignHead() const { return m_foreignHead; }
    uint8_t GetType() const { return m_insType; }  // 0 unknown, 1 Applanix, 2 Novatel
    int16_t GetImuCode() const { return m_imuCode; }
    Vector3 GetLeverArm1() const { return m_imuLeverArm; }        // IMU lever arm, metres
    Vector3 GetLeverArm2() const { return m_imuMountingAngles; }  // IMU mounting angles, degrees
    Vector3 GetLeverArm3() const { return m_referenceOffset; }    // reference point offset, metres

    void SetLeverArm1(const Vector3& v) { m_imuLeverArm = v; }
    void SetLeverArm2(const Vector3& v) { m_imuMountingAngles = v; }
    void SetModelName(const std::string& name) { m_modelName = name; }
    void SetImuCode(int16_t code) { m_imuCode = code; }

    // foreignHead is not compared; doubles compare exactly.
    bool operator==(const INSSystem& other) const;
    bool operator!=(const INSSystem& other) const { return !(*this == other); }

    // "Type:\t\t<maker>\nIMU:\t\t<IMU name>", no final line break.
    std::string ToText() const;

    // Name of an IMU model code; "Unknown" for codes without one.
    static std::string ImuName(int16_t code);

private:
    static log4cpp::Category& logger;

    std::string m_partNumber;
    bool m_foreignHead = false;
    uint8_t m_insType = 0;
    Vector3 m_imuLeverArm{0.0, 0.0, 0.0};
    Vector3 m_imuMountingAngles{0.0, 0.0, 0.0};
    Vector3 m_referenceOffset{0.0, 0.0, 0.0};
    std::string m_modelName = "Unknown";
    int16_t m_imuCode = 0;
};
