#pragma once
// The arithmetic and texts the control bars share: brightness in dB against the linear factor,
// the playback speed against its slider position, the pointer read-outs, and the user manual.

#include <QString>

class QMessageBox;
class QWidget;

namespace zelk_gui_facade {
namespace bars {

// 10^(dB / 20).
double DecibelToFactor(double decibel);
// 20 log10(factor); only meaningful for a factor above 0.
double FactorToDecibel(double factor);

// Speed positions 0 to 4 stand for 0.25, 0.5, 1, 2 and 4 (2 to the whole position, times 0.25).
double SpeedForPosition(double position);
// The whole part of log2(4 s), held to 0 to 4; a speed that is not above 0 (or not a number)
// gives 0.
int PositionForSpeed(double speed);
// "x" and the speed in fixed notation with two decimals.
QString SpeedLabel(double speed);

// The bathymetric read-out of a pointer at (x across, y down) metres:
// "Depth: %1%6,   Offset: %2%6 \nRange: %3%6,   Angle: %4deg %5", lengths with two decimals and
// the angle from straight down with one, each right-aligned in five characters.
QString BathyPointerText(double xMeters, double yMeters, bool metric);
// The forward-looking and playback read-out "Range: %1%4,   Angle: %2deg %3" with the given
// beam angle and, for a beam of 0 or more, a second line "Beam: n". Empty (the label keeps its
// text) when the point lies behind the sonar: its angle below 0 or at least 361, or no number.
QString RangeAngleBeamText(double xMeters, double yMeters, double angle, int beam, bool metric);

// Opens the user manual with the desktop's program for local files, and says in a message over
// parent's window where the manual lies, whether it opened, or that the file is missing.
// Returns the message shown (one per window, reused by later calls).
QMessageBox* OpenUserManual(QWidget* parent);

}  // namespace bars
}  // namespace zelk_gui_facade
