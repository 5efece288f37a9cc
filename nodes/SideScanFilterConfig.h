#pragma once

// What the data machines call to change a sidescan chain's picture length or clear its picture.
class SideScanFilterConfig {
public:
    virtual ~SideScanFilterConfig() = default;
    // How far back (seconds) lines are held in the picture.
    virtual void SetSideScanLength(double seconds) = 0;
    // Drops every held line.
    virtual void ClearSideScan() = 0;
};
