#pragma once

// What the data machines and graph builders call to set an image chain's brightness and contrast.
class BrightnessContrastFilterConfig {
public:
    virtual ~BrightnessContrastFilterConfig() = default;
    // brightness: linear factor; contrast: 1.0 leaves the level, 0.0 lifts by half of full scale.
    virtual void SetBrightnessContrast(float brightness, float contrast) = 0;
};
