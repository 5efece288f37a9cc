#pragma once
// The display chain's float stages wired in their order: convert to float, gain, TVG, clamp,
// brightness/contrast, convert back, gamma. Settings are left to the user; packets go in at `to`
// and leave from `gamma`.

#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThresholdNode.h"

struct FloatDisplayChain {
    ConvertTo32f to;
    DisplayGain gain;
    TVGNode tvg;
    ThresholdNode threshold;
    BrightnessContrastNode bc;
    ConvertFrom32f from;
    GammaFilterNode gamma;

    FloatDisplayChain() {
        to.AddOutput(&gain);
        gain.AddOutput(&tvg);
        tvg.AddOutput(&threshold);
        threshold.AddOutput(&bc);
        bc.AddOutput(&from);
        from.AddOutput(&gamma);
    }
    FloatDisplayChain(const FloatDisplayChain&) = delete;
    FloatDisplayChain& operator=(const FloatDisplayChain&) = delete;
};
