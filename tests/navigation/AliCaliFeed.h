#pragma once
// What the POS reports to a heading alignment manager, as the INS sub-facade hands it on: heading
// RMS (group 2), GAMS status (group 10) and the GAMS installation (message 21).

#include "navigation/AliCaliMan.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <cstdint>
#include <memory>

inline void FeedHeadingRms(AliCaliMan& man, double rms)
{
    auto s = std::make_shared<INSStatus>();
    s->headingRms = rms;
    man.OnINSStatusChanged(s, 0x400);
}

inline void FeedGamsStatus(AliCaliMan& man, uint16_t word)
{
    auto s = std::make_shared<INSStatus>();
    s->gamsStatus = word;
    man.OnINSStatusChanged(s, 0x40);
}

inline void FeedGamsInstallation(AliCaliMan& man, const OffsetsVector& baseline, float separation)
{
    auto setup = std::make_shared<INSSetup>();
    setup->SetGamsBaselineVector({baseline.x, baseline.y, baseline.z});
    auto params = setup->GetGAMSInstallationParams();
    params.antennaSeparation = separation;
    setup->SetGAMSInstallationParams(params);
    man.OnINSSetupChanged(setup, 0x2);
}
