#pragma once
// The image filter settings a data machine forwards to its graph's filter nodes.

#include "imaging/ImagePresenter.h"
#include "nodes/BrightnessContrastFilterConfig.h"
#include "nodes/GammaFilterConfig.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/SideScanFilterConfig.h"

class FilterConfig : public BrightnessContrastFilterConfig,
                     public MedianFilterConfig,
                     public TemporalMedianFilterConfig,
                     public GammaFilterConfig,
                     public PresenterConfig,
                     public SideScanFilterConfig {
public:
    ~FilterConfig() override = default;
};
