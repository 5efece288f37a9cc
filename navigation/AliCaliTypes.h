#pragma once
// Values of the heading alignment: the baseline vector and the state record the wizard reads.

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <limits>

// Primary-to-secondary antenna vector in the vessel frame, metres.
struct OffsetsVector {
    double x = 0.0;  // forward
    double y = 0.0;  // starboard
    double z = 0.0;  // down

    bool operator==(const OffsetsVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const OffsetsVector& o) const { return !(*this == o); }
};

struct AliCaliState {
    OffsetsVector initialBaseline;
    double initialSeparation = 0.0;
    OffsetsVector baseline;
    double separation = 0.0;
    bool rmsIncreasing = false;
    QString warningText;
    QString failureText;
    uint8_t state = 0;
    uint8_t page = 0;  // 0: stay on the current page; cleared after each emission
    bool processInitiated = false;
    uint16_t gamsStatus = 0;
    double headingRms = std::numeric_limits<double>::quiet_NaN();
    int32_t progress = 0;
    double headingErrorThreshold = 0.0;
    double graceSeconds = -1.0;
};

Q_DECLARE_METATYPE(OffsetsVector)
