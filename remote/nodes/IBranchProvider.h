#pragma once
// What the data machines ask for the branches that feed the remote services. The caller owns
// what it receives; null when the provider has none to give.

#include <memory>

class BoatPositionBranch;
class GridGeneratorBranch;
class NadirDepthBranch;
class RotatorDataProvider;
struct GridGeneratorParams;

class IBranchProvider {
public:
    virtual ~IBranchProvider() = default;
    virtual std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() = 0;
    virtual std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) = 0;
    virtual std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() = 0;
    // The node through which the rotator's pan angles enter a single head's graph.
    virtual std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() = 0;
};
