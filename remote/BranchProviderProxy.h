#pragma once
// The provider the facade hands to its data machines: the three branches come from the target
// (the web service), the rotator's data node is made here and registered with the rotator.

#include "remote/nodes/IBranchProvider.h"

class IRotator;

// A rotator data node without a time syncer or input function yet.
std::unique_ptr<RotatorDataProvider> CreateRotatorDataProviderNode();

class BranchProviderProxy : public IBranchProvider {
public:
    // Neither is owned; both outlive the proxy.
    BranchProviderProxy(IBranchProvider* target, IRotator* rotator);
    ~BranchProviderProxy() override;

    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override;
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) override;
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override;
    // The rotator keeps only a weak reference to the node's input: a destroyed node gets nothing.
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override;

private:
    IRotator* m_rotator;
    IBranchProvider* m_target;
};
