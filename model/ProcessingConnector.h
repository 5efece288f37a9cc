#pragma once
// Registry of a graph's nodes by name; makes and breaks edges by name. Owns no node.

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class IProcessPacketNode;

class ProcessingConnector {
public:
    virtual ~ProcessingConnector() = default;

    // Registers a node; an existing entry of that name is replaced (its edges stay).
    void AddNode(const std::string& name, IProcessPacketNode* node);
    // Unknown names throw std::out_of_range before any edge is touched.
    void Connect(const std::string& from, const std::string& to);
    // Connects each name of the chain to the next.
    void ConnectChain(std::initializer_list<std::string> names);
    void Disconnect(const std::string& from, const std::string& to);
    IProcessPacketNode* GetNode(const std::string& name);
    bool HasNode(const std::string& name);
    // Forgets the node and removes it from every registered node's outputs.
    void RemoveNode(const std::string& name);
    // Empties every registered node's outputs, then calls Stop on each, in name order.
    void DisconnectAndStopAll();

    // A registered node with its outputs, in the order they were added.
    struct NodeView {
        std::string name;
        IProcessPacketNode* node;
        std::vector<IProcessPacketNode*> outputs;
    };
    // Every registered node, in name order.
    std::vector<NodeView> GetView();

private:
    std::mutex m_mutex;
    std::map<std::string, IProcessPacketNode*> m_nodes;
};
