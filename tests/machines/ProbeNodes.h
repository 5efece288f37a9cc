#pragma once
// Probes for graph tests: a node that records the packets reaching it (with the OS name of the
// delivering thread) and a branch that hangs such a node behind a named node.

#include "machines/IProcessingBranch.h"
#include "model/ProcessPacketNodeBase.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class Probe : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(packet->GetType());
        m_threadName = name;
        m_cv.notify_all();
    }
    std::vector<int> Types() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }
    bool Saw(int type) {
        const auto types = Types();
        return std::find(types.begin(), types.end(), type) != types.end();
    }
    std::string ThreadName() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threadName;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.clear();
    }
    // Waits (a guard against a hung worker, not a timing) until count packets arrived.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_types.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_types;
    std::string m_threadName;
};

class ProbeBranch : public IProcessingBranch {
public:
    ProbeBranch(std::string name, std::string target) : m_name(std::move(name)), m_target(std::move(target)) {}
    BranchAttachment GetAttachment() override { return {&probe, m_name, m_target}; }
    Probe probe;

private:
    std::string m_name;
    std::string m_target;
};
