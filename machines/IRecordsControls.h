#pragma once
// What the facade drives an opened recording through: the machine's configuration interfaces,
// the noise threshold, the player, the frame numbering, the orientation override and the tags.

#include "RecordedSession/RecordingInterfaces.h"
#include "machines/IDataControls.h"
#include "machines/RecordingPlayer.h"

class NoiseThresholdConfig {
public:
    virtual ~NoiseThresholdConfig() = default;
    // Fraction of full scale; 0 or less switches it off.
    virtual void SetNoiseThreshold(double threshold) = 0;
};

class IRecordsControls : public virtual IDataControls,
                         public NoiseThresholdConfig,
                         public RecordingPlayer,
                         public Recording,
                         public OrientationOverrideConfig,
                         public TagFile {
public:
    ~IRecordsControls() override = default;
};
