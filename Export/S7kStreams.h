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

// Writes to a TCP socket; Flush pushes buffered bytes out without blocking.
class QTcpS7kStream : public QS7kStream {
public:
    explicit QTcpS7kStream(QAbstractSocket* socket);
    void Flush() override;

private:
    QAbstractSocket* m_socket;
};

}  // namespace S7kDataDefinitions
