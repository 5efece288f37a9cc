#pragma once
// A node that runs an action on every packet for which a predicate holds, before handling the
// packet as any node does (as a rule: forwarding it).

#include "model/ProcessPacketNodeBase.h"

#include <functional>
#include <memory>

class ConditionalProcessingNode : public ProcessPacketNodeBase {
public:
    using Predicate = std::function<bool(const std::shared_ptr<ZELKPacket>&)>;
    using Action = std::function<void(const std::shared_ptr<ZELKPacket>&)>;

    ConditionalProcessingNode(Predicate predicate, Action action);
    ~ConditionalProcessingNode() override = default;

    // An empty predicate or action throws std::bad_function_call.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;

private:
    Predicate m_predicate;
    Action m_action;
};
