/*
 * Forwards branch requests to the target and builds rotator data nodes itself. The proxy keeps
 * none of the objects it returns; they belong to the caller.
 */
#include "remote/BranchProviderProxy.h"

#include "machines/Branches.h"
#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"

std::unique_ptr<RotatorDataProvider> CreateRotatorDataProviderNode() { return std::make_unique<RotatorDataProvider>(); }

BranchProviderProxy::BranchProviderProxy(IBranchProvider* target, IRotator* rotator)
    : m_rotator(rotator), m_target(target)
{
}

BranchProviderProxy::~BranchProviderProxy() = default;

std::unique_ptr<BoatPositionBranch> BranchProviderProxy::GetBoatPositionBranch()
{
    // Without a target the result is null, the same answer a provider with nothing to lend gives,
    // so callers must be ready for it.
    return m_target ? m_target->GetBoatPositionBranch() : nullptr;
}

std::unique_ptr<GridGeneratorBranch> BranchProviderProxy::GetGridGeneratorBranch(const GridGeneratorParams& params)
{
    return m_target ? m_target->GetGridGeneratorBranch(params) : nullptr;
}

std::unique_ptr<NadirDepthBranch> BranchProviderProxy::GetNadirDepthBranch()
{
    return m_target ? m_target->GetNadirDepthBranch() : nullptr;
}

std::unique_ptr<RotatorDataProvider> BranchProviderProxy::CreateRotatorDataProvider()
{
    // Held in a local until its input is registered, then handed over. Without a rotator the
    // caller still gets a node, just one that is not registered with any.
    std::unique_ptr<RotatorDataProvider> provider = CreateRotatorDataProviderNode();
    // The node owns its input function; the rotator holds it weakly.
    if (m_rotator) m_rotator->AddTelegramListener(provider->GetInputCallback());
    return provider;
}
