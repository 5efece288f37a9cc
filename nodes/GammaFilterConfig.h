#pragma once

// What the data machines and graph builders call to set an image chain's gamma.
class GammaFilterConfig {
public:
    virtual ~GammaFilterConfig() = default;
    // 1.0, 0 and negative values leave the samples unchanged.
    virtual void SetGammaCorrection(double gamma) = 0;
};
