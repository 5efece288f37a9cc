/*
 * Converts the sub-wedge angles between stored radians and degrees, and compares settings records
 * field by field. The motion comparison builds on the background and sub-wedge ones, so a field
 * added to either must join that operator to count as a change. Floating-point fields are compared
 * exactly, without tolerance.
 */
#include "model/SystemStateRecords.h"

bool SubWedgeParams::IsZero() const
{
    return end_angle == 0.0f && start_angle == 0.0f && range_start == 0.0f && range_end == 0.0f;
}

// A stored angle of 0 reads as 90 degrees; setting 120 degrees stores 30 x 0.017453292, about
// 0.5236.
float SubWedgeParams::GetStartDeg() const { return start_angle * 57.29578f + 90.0f; }
float SubWedgeParams::GetEndDeg() const { return end_angle * 57.29578f + 90.0f; }
void SubWedgeParams::SetStartDeg(float degrees) { start_angle = (degrees - 90.0f) * 0.017453292f; }
void SubWedgeParams::SetEndDeg(float degrees) { end_angle = (degrees - 90.0f) * 0.017453292f; }

bool operator==(const SubWedgeParams& a, const SubWedgeParams& b)
{
    return a.enabled == b.enabled && a.end_angle == b.end_angle && a.start_angle == b.start_angle &&
           a.range_start == b.range_start && a.range_end == b.range_end;
}

bool operator==(const BackgroundModelParameters& a, const BackgroundModelParameters& b)
{
    return a.num_frames == b.num_frames && a.max_num_mixtures == b.max_num_mixtures && a.priorback == b.priorback &&
           a.updateback == b.updateback;
}

bool operator==(const MotionParameters& a, const MotionParameters& b)
{
    return a.enable_md == b.enable_md && a.extra_value == b.extra_value && a.background == b.background &&
           a.sub_wedge == b.sub_wedge;
}

bool operator==(const S7kSettings& a, const S7kSettings& b)
{
    // The bound must match the length of values; word 5 takes part although it is not used.
    for (int i = 0; i < 10; ++i)
        if (a.values[i] != b.values[i])
            return false;
    // The record lists are equal only with the same numbers in the same order.
    return a.port == b.port && a.auto_start == b.auto_start && a.force_push == b.force_push &&
           a.limit_7042 == b.limit_7042 && a.real_time_export == b.real_time_export &&
           a.forced_s7k_records == b.forced_s7k_records && a.md_enable_upper == b.md_enable_upper &&
           a.md_enable_lower == b.md_enable_lower;
}
