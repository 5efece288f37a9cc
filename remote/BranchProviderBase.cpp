#include "remote/BranchProviderBase.h"

// The null results destroy nothing, but a return of a unique_ptr needs its type complete.
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "machines/Branches.h"

std::unique_ptr<BoatPositionBranch> BranchProviderBase::GetBoatPositionBranch() { return nullptr; }

std::unique_ptr<GridGeneratorBranch> BranchProviderBase::GetGridGeneratorBranch(const GridGeneratorParams&)
{
    return nullptr;
}

std::unique_ptr<NadirDepthBranch> BranchProviderBase::GetNadirDepthBranch() { return nullptr; }

std::unique_ptr<RotatorDataProvider> BranchProviderBase::CreateRotatorDataProvider() { return nullptr; }
