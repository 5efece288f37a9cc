#include "Export/S7kStreams.h"

#include <QAbstractSocket>
#include <QIODevice>

#include <log4cpp/Category.hh>

#include <cerrno>
#include <cstring>
#include <ostream>

namespace S7kDataDefinitions {

namespace {
log4cpp::Category& stdLogger = log4cpp::Category::getInstance("StdS7kStream");
log4cpp::Category& qLogger = log4cpp::Category::getInstance("QS7kStream");
}  // namespace

unsigned StdS7kStream::Write(const char* data, unsigned size)
{
    if (size == 0)
        return 0;
    if (m_stream.good()) {
        errno = 0;
        m_stream.write(data, std::streamsize(size));
        m_stream.flush();
    }
    if (!m_stream.good()) {
        if (!m_failed) {
            const int err = errno;
            stdLogger.error("Error writing to S7K file stream: %s", err ? std::strerror(err) : "stream failed");
            m_failed = true;
        }
        return 0;
    }
    m_failed = false;
    m_total += size;
    return size;
}

unsigned QS7kStream::Write(const char* data, unsigned size)
{
    // A device that closed (a socket after its peer left) takes nothing; Qt would warn on the console.
    if (!m_device || !m_device->isWritable()) {
        qLogger.error("Error writing to S7K: the device is not open for writing");
        return 0;
    }
    const qint64 n = m_device->write(data, qint64(size));
    if (n == qint64(size))
        return size;
    qLogger.error("Error writing to S7K. Wrote %lld instead of %u", static_cast<long long>(n), size);
    return n < 0 ? 0u : unsigned(n);
}

QTcpS7kStream::QTcpS7kStream(QAbstractSocket* socket) : QS7kStream(socket), m_socket(socket) {}

void QTcpS7kStream::Flush()
{
    if (m_socket)
        m_socket->flush();
}

}  // namespace S7kDataDefinitions
