/*
 * Turns a head's data type code and subtype into a kind, and looks up beam count, data width and
 * packet code from those numbers. A descriptor is filled either by the constructor, from type to
 * kind, or by SetFromKind, from kind to type; the lookups then just read it. SectorLimits keeps
 * its own copy of a descriptor and asks it whether tilt narrows the sector.
 */
#include "model/SonarTypeInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
int32_t KindFromType(uint8_t type, int32_t subtype, bool flag)
{
    // Subtype 6 is tested first and so wins over the flag: type 1 with the flag set gives 8 here,
    // not 20. Type 11 is outside the range and keeps kind 7.
    if (subtype == 6 && type >= 1 && type <= 10) {
        switch (type) {
        case 3: case 4: case 5: case 10:
            return 9;
        default:
            return 8;
        }
    }
    switch (type) {
    case 1: case 6:
        return flag ? 20 : 1;
    case 2: case 7:
        return 2;
    case 3: case 5:
        return 4;
    case 4:
        return 3;
    case 8: case 9:
        return 5;
    case 10:
        return 6;
    case 11:
        return 7;
    default:
        return 0;
    }
}
}  // namespace

SonarTypeInfo::SonarTypeInfo(uint8_t type, int32_t subtype, bool flag)
    : m_type(type), m_kind(KindFromType(type, subtype, flag)), m_subtype(subtype),
      m_flag((type == 1 || type == 6) && flag)
{
}

void SonarTypeInfo::SetFromKind(int32_t kind)
{
    m_kind = kind;
    m_subtype = -1;
    m_flag = kind == 20;
    // Kinds other than 7, 8 and 9 leave the type at 0, so GetDataWidthCode returns 0 for them,
    // while the beam count and packet code still follow from the kind.
    m_type = 0;
    if (kind == 7) {
        m_type = 11;
    } else if (kind == 8) {
        m_type = 6;
        m_subtype = 6;
    } else if (kind == 9) {
        m_type = 4;
        m_subtype = 6;
    }
}

int SonarTypeInfo::GetNumberOfBeams() const
{
    if (m_subtype == 6)
        return 1024;
    switch (m_kind) {
    case 1: case 3:
        return 512;
    case 2: case 4: case 20:
        return 256;
    case 5: case 6: case 7:
        return 1024;
    default:
        return 0;
    }
}

int SonarTypeInfo::GetDataWidthCode() const
{
    if (m_subtype == 6) {
        if (m_type == 1 || m_type == 2)
            return 2;
        if (m_type == 3)
            return 1;
    }
    switch (m_type) {
    case 4: case 5: case 10:
        return 1;
    case 6: case 7: case 9:
        return 2;
    case 11:
        return 3;
    default:
        return 0;
    }
}

int SonarTypeInfo::GetPacketTypeCode(bool rollCompensation) const
{
    if (m_subtype == 6) {
        if (m_kind == 8)
            return 6;
        if (m_kind == 9)
            return 4;
    }
    switch (m_kind) {
    case 1: case 20:
        return rollCompensation ? 6 : 1;
    case 2:
        return rollCompensation ? 7 : 2;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return rollCompensation ? 9 : 8;
    case 6:
        return 10;
    case 7:
        return 11;
    default:
        return 0;
    }
}

bool SonarTypeInfo::UsesTiltedSector() const
{
    switch (m_kind) {
    case 3: case 4: case 6: case 7: case 9:
        return true;
    default:
        return false;
    }
}

SectorLimits::SectorLimits(bool headPair, bool rollCompensation, const SonarTypeInfo& type_, double rollMargin,
                           double wedgeOverlap)
    : type(type_), roll_compensation(rollCompensation), roll_margin(rollMargin), head_pair(headPair),
      wedge_overlap(wedgeOverlap)
{
}

double SectorLimits::GetMaxSector() const
{
    // The margin comes off both sides: with margin 5 and overlap 10 one head gets 170 degrees, a
    // pair 2 * 170 - 10 = 330.
    const double x = 180.0 - 2.0 * roll_margin;
    return head_pair ? 2.0 * x - wedge_overlap : x;
}

double SectorLimits::ClampViewingSector(double sector, double tilt) const
{
    // At least 1 degree: a tilt that leaves no sector must not switch the head's imaging off.
    if (type.UsesTiltedSector())
        return std::max(1.0, std::min(sector, 180.0 - 2.0 * (std::fabs(tilt) + 10.0)));
    // The flag fixes the sector, so the requested value is ignored here.
    if (type.GetFlag())
        return roll_compensation ? 110.0 : 130.0;
    if (!roll_compensation)
        return std::min(sector, 360.0);
    return std::min(sector, GetMaxSector());
}

double SectorLimits::ClampTilt(double tilt, double sector) const
{
    if (!type.UsesTiltedSector())
        return tilt;
    // The tilt bound of ClampViewingSector solved for tilt: a sector of 100 allows 40 - 10 = 30
    // degrees, and a tilt of 30 allows 180 - 2 * 40 = 100.
    const double c = (180.0 - sector) / 2.0 - 10.0;
    const double m = std::min(std::fabs(tilt), c);
    return tilt < 0.0 ? -m : m;
}
