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
