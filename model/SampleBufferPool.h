#pragma once
// Sample buffers handed back by the records that held them, for the next record a reader makes.
// A reader that makes a record a ping and a consumer on another thread that frees it keep
// writing new, cold heap blocks (zero filled, often faulted in anew); taking the block last given
// back writes memory still in the caches and skips the fill. Thread-safe; holds a few buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SampleBufferPool {
public:
    explicit SampleBufferPool(std::size_t maxBuffers = 16);
    // A buffer of n bytes: the one given back last when it is large enough and not more than
    // twice n, else a new one. What it holds is undefined; the caller overwrites all of it.
    std::vector<std::uint8_t> Take(std::size_t n);
    // Keeps the buffer for a later Take; freed when the pool is full or it holds nothing.
    void Give(std::vector<std::uint8_t>&& buffer);
    std::size_t Size();

private:
    const std::size_t m_maxBuffers;
    std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_buffers;
};

// Returns a record's samples to its pool when the record goes. A copy of a record gets no pool,
// and assigning a record keeps the target's own.
class SampleRecycler {
public:
    SampleRecycler() = default;
    SampleRecycler(const SampleRecycler&) {}
    SampleRecycler& operator=(const SampleRecycler&) { return *this; }
    void SetPool(std::shared_ptr<SampleBufferPool> pool) { m_pool = std::move(pool); }
    void Recycle(std::vector<std::uint8_t>& samples) {
        if (m_pool) m_pool->Give(std::move(samples));
    }

private:
    std::shared_ptr<SampleBufferPool> m_pool;
};
