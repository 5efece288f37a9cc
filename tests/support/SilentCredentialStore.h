#pragma once
// A credential store that does not answer (a locked or hung keyring): every call waits until
// Answer() (or, so that a fault cannot hang a test, 20 s), then is answered from memory.

#include "support/MemoryCredentialStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class SilentStore : public MemoryCredentialStore {
public:
    bool WriteSecret(const QString& key, const QString& secret) override
    {
        Wait();
        return MemoryCredentialStore::WriteSecret(key, secret);
    }
    std::optional<QString> ReadSecret(const QString& key) override
    {
        Wait();
        return MemoryCredentialStore::ReadSecret(key);
    }
    bool DeleteSecret(const QString& key) override
    {
        Wait();
        return MemoryCredentialStore::DeleteSecret(key);
    }
    void Answer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answering = true;
        m_changed.notify_all();
    }
    void Silence()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answering = false;
        waited = 0;
    }
    // Calls that came before the answer.
    std::atomic<int> waited{0};

private:
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_answering)
            ++waited;
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_answering; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answering = false;
};
