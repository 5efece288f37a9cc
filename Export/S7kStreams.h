#pragma once
// Record sinks: where serialised 7k records go (a file stream, a Qt device, a TCP socket).
// A sink never owns what it writes to.

#include <cstdint>

namespace S7kDataDefinitions {

class AbstractS7kStream {
public:
    virtual ~AbstractS7kStream() = default;
    // Returns the number of bytes written; fewer than size on a failure.
    virtual unsigned Write(const char* data, unsigned size) = 0;
    // Ends a network packet.
    virtual void Flush() = 0;
};

}  // namespace S7kDataDefinitions

#include <iosfwd>
#include <vector>

class QIODevice;
class QAbstractSocket;

namespace S7kDataDefinitions {

// Writes to a std::ostream (files), flushing after every write, and counts the bytes.
class StdS7kStream : public AbstractS7kStream {
public:
    explicit StdS7kStream(std::ostream& stream) : m_stream(stream) {}
    // Reports 0 (and logs one ERROR until a write succeeds again) when the stream fails.
    unsigned Write(const char* data, unsigned size) override;
    void Flush() override {}
    void ResetByteCount() { m_total = 0; }
    uint64_t GetByteCount() const { return m_total; }

private:
    std::ostream& m_stream;
    uint64_t m_total = 0;
    bool m_failed = false;
};

// Writes to a Qt I/O device.
class QS7kStream : public AbstractS7kStream {
public:
    explicit QS7kStream(QIODevice* device) : m_device(device) {}
    // Returns what the device took (0 on a device error); a short write is logged at ERROR.
    unsigned Write(const char* data, unsigned size) override;
    void Flush() override {}

protected:
    QIODevice* m_device;
};

// Writes to a TCP socket. The writes of one network packet are gathered and Flush hands them
// to the kernel in one call without blocking; what the kernel does not take then waits in the
// socket's own buffer, behind which later packets queue, so the bytes leave in order.
class QTcpS7kStream : public QS7kStream {
public:
    explicit QTcpS7kStream(QAbstractSocket* socket);
    unsigned Write(const char* data, unsigned size) override;
    void Flush() override;

private:
    // A packet larger than this is handed on before its Flush.
    static constexpr size_t kMaxGathered = size_t(1) << 20;

    QAbstractSocket* m_socket;
    std::vector<char> m_packet;
};

}  // namespace S7kDataDefinitions
