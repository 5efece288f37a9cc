#pragma once
// A chain of nodes that attaches behind a named node of a graph, and the trunk every graph has.

#include <string>

class IProcessPacketNode;
class BeamGeometryNode;
class PositionCompensationNode;
class BathyQualityFilterNode;

// Where a branch goes: its first node, its registry name and the name of the node it follows.
struct BranchAttachment {
    IProcessPacketNode* node = nullptr;
    std::string name;
    std::string targetName;
};

class IProcessingBranch {
public:
    virtual ~IProcessingBranch() = default;
    virtual BranchAttachment GetAttachment() = 0;
};

class ITrunk : public IProcessingBranch {
public:
    // Attaches a branch behind the trunk's last node.
    virtual void AttachBranch(IProcessingBranch* branch) = 0;
    // Adds a node as an output of the trunk's last node.
    virtual void ConnectOutput(IProcessPacketNode* target) = 0;
    virtual BeamGeometryNode* GetBeamGeometryNode() = 0;
    virtual PositionCompensationNode* GetPositionCompensationNode() = 0;
    virtual BathyQualityFilterNode* GetBathyQualityFilterNode() = 0;
};
