#pragma once
// Whether this program can operate a sonar model.

#include <QString>

// False when the sixth letter of the option group of the identifier's part number is H, N, R or V
// (in any case); true otherwise, also when the identifier has no such letter.
bool IsCompatibleSonar(const QString& identifier);
