#pragma once
// Data layout of a head's beams (data type code and kind) and the sector limits it allows.

#include <cstdint>

class SonarTypeInfo
{
public:
    SonarTypeInfo() = default;
    // Kind follows from the data type; the flag only stays for data types 1 and 6.
    SonarTypeInfo(uint8_t type, int32_t subtype, bool flag);

    // Rebuilds the descriptor from the kind a setup stores.
    void SetFromKind(int32_t kind);

    uint8_t GetType() const { return m_type; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetSubtype() const { return m_subtype; }
    bool GetFlag() const { return m_flag; }
    bool IsSubtype6() const { return m_subtype == 6; }
    bool IsType7() const { return m_kind == 7; }

    int GetNumberOfBeams() const;
    int GetDataWidthCode() const;
    int GetPacketTypeCode(bool rollCompensation) const;
    bool UsesTiltedSector() const;

    // The flag is not compared.
    bool operator!=(const SonarTypeInfo& other) const
    {
        return m_type != other.m_type || m_kind != other.m_kind || m_subtype != other.m_subtype;
    }
    bool operator==(const SonarTypeInfo& other) const { return !(*this != other); }

private:
    uint8_t m_type = 0;
    int32_t m_kind = 0;
    int32_t m_subtype = -1;
    bool m_flag = false;
};

// Bounds of the viewing sector and the gate tilt for one head (or a head pair).
class SectorLimits
{
public:
    SectorLimits(bool headPair, bool rollCompensation, const SonarTypeInfo& type, double rollMargin,
                 double wedgeOverlap);

    double ClampViewingSector(double sector, double tilt) const;
    double ClampTilt(double tilt, double sector) const;
    double GetMaxSector() const;

    SonarTypeInfo type;
    bool roll_compensation;
    double roll_margin;
    bool head_pair;
    double wedge_overlap;
};
