#pragma once
// The description of an OffsetsEdit's three rows: captions, values, limits and units, whether
// the box is open and whether its fields are enabled.

#include <QString>

struct OffsetsEditConfig {
    struct Limits {
        double minimum = -1.0;
        double maximum = 1.0;
        double step = 0.01;
        double decimals = 3.0;  // applied as an integer
        QString suffix = QStringLiteral("m");
    };

    OffsetsEditConfig() = default;
    // The lever-arm editors' defaults: "+Fwd", "+Stbd", "+Down", -1 to 1 m in steps of 0.01.
    OffsetsEditConfig(double x, double y, double z, bool expanded, bool enabled)
        : x(x), y(y), z(z), expanded(expanded), enabled(enabled)
    {
    }

    QString xLabel = QStringLiteral("+Fwd");
    QString yLabel = QStringLiteral("+Stbd");
    QString zLabel = QStringLiteral("+Down");
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool expanded = true;
    Limits xLimits;
    Limits yLimits;
    Limits zLimits;
    bool enabled = true;
};
