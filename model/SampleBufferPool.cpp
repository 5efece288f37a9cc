/*
 * Recycles byte buffers last in, first out, under one mutex; sizing and filling a taken buffer
 * happen outside the lock.
 */
#include "model/SampleBufferPool.h"

SampleBufferPool::SampleBufferPool(std::size_t maxBuffers) : m_maxBuffers(maxBuffers) {}

std::vector<std::uint8_t> SampleBufferPool::Take(std::size_t n) {
    std::vector<std::uint8_t> buffer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_buffers.empty()) {
            buffer = std::move(m_buffers.back());
            m_buffers.pop_back();
        }
    }
    // For n = 1000 a capacity of 1000 to 2001 is kept; any other buffer is dropped, not put back.
    if (buffer.capacity() < n || buffer.capacity() / 2 > n) buffer = std::vector<std::uint8_t>();
    // Only bytes beyond the buffer's last size are filled.
    buffer.resize(n);
    return buffer;
}

void SampleBufferPool::Give(std::vector<std::uint8_t>&& buffer) {
    if (buffer.capacity() == 0) return;
    // Declared before the lock, so a surplus buffer is freed after the mutex is released.
    std::vector<std::uint8_t> freed;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_buffers.size() < m_maxBuffers)
        m_buffers.push_back(std::move(buffer));
    else
        freed = std::move(buffer);
}

std::size_t SampleBufferPool::Size() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffers.size();
}
