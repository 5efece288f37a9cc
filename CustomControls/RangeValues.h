#pragma once
// The range values the acoustic zoom window snaps to: "RangeValues" of "FormatSettings.ini" in
// the configuration folder, integers separated by ";".

#include <QList>

// The configured list, in the order of the setting; the default list when the file or the key
// is missing. Never empty; the file is only read.
QList<int> ReadRangeValues();

// The largest value of the list not above x; the smallest when x is at or below it, the
// largest when x is at or above it. 0 for an empty list.
int SnapToRangeValue(const QList<int>& values, double x);
