/*
 * Resolves names to node pointers and edits edges through the nodes' own output lists, so the map
 * holds no edges. Connect, Disconnect and GetNode throw std::out_of_range on an unknown name,
 * while RemoveNode ignores one. The mutex stays held during calls into nodes, so AddOutput,
 * RemoveOutput, GetOutputs and Stop must not call back into the connector.
 */
#include "model/ProcessingConnector.h"

#include "model/ProcessPacketNodeBase.h"

void ProcessingConnector::AddNode(const std::string& name, IProcessPacketNode* node) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes[name] = node;
}

void ProcessingConnector::Connect(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    IProcessPacketNode* a = m_nodes.at(from);
    IProcessPacketNode* b = m_nodes.at(to);
    a->AddOutput(b);
}

void ProcessingConnector::ConnectChain(std::initializer_list<std::string> names) {
    const std::string* previous = nullptr;
    for (const std::string& name : names) {
        // Connect locks the non-recursive mutex itself, so it must not be held here. For a, b, c
        // with c unknown, the edge a to b stays when the second Connect throws.
        if (previous)
            Connect(*previous, name);
        previous = &name;
    }
}

void ProcessingConnector::Disconnect(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    IProcessPacketNode* a = m_nodes.at(from);
    IProcessPacketNode* b = m_nodes.at(to);
    a->RemoveOutput(b);
}

IProcessPacketNode* ProcessingConnector::GetNode(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.at(name);
}

bool ProcessingConnector::HasNode(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nodes.count(name) != 0;
}

void ProcessingConnector::RemoveNode(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_nodes.find(name);
    if (it == m_nodes.end()) return;
    IProcessPacketNode* removed = it->second;
    m_nodes.erase(it);
    // The erased entry is no longer visited here, and the removed node keeps its own outputs.
    for (auto& entry : m_nodes) entry.second->RemoveOutput(removed);
}

void ProcessingConnector::DisconnectAndStopAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // GetOutputs returns a list by value, so RemoveOutput cannot disturb this iteration.
    for (auto& entry : m_nodes)
        for (IProcessPacketNode* out : entry.second->GetOutputs()) entry.second->RemoveOutput(out);
    for (auto& entry : m_nodes) entry.second->Stop();
}

std::vector<ProcessingConnector::NodeView> ProcessingConnector::GetView() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<NodeView> view;
    view.reserve(m_nodes.size());
    for (auto& entry : m_nodes) {
        const auto outputs = entry.second->GetOutputs();
        view.push_back({entry.first, entry.second, {outputs.begin(), outputs.end()}});
    }
    return view;
}
