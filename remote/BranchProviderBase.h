#pragma once
// A branch provider that has nothing to lend: every operation returns null. Providers derive from
// it and override what they give.

#include "remote/nodes/IBranchProvider.h"

class BranchProviderBase : public IBranchProvider {
public:
    ~BranchProviderBase() override = default;
    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override;
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) override;
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override;
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override;
};
