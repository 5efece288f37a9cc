#include "Export/S7kStreams.h"

#include <QAbstractSocket>
#include <QIODevice>

#include <log4cpp/Category.hh>

#include <sys/socket.h>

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

unsigned QTcpS7kStream::Write(const char* data, unsigned size)
{
    if (size == 0)
        return 0;
    if (!m_device || !m_device->isWritable()) {
        qLogger.error("Error writing to S7K: the device is not open for writing");
        return 0;
    }
    m_packet.insert(m_packet.end(), data, data + size);
    if (m_packet.size() >= kMaxGathered)
        Flush();
    return size;
}

void QTcpS7kStream::Flush()
{
    if (!m_socket)
        return;
    const char* rest = m_packet.data();
    size_t left = m_packet.size();
    // Straight to the kernel while nothing waits in the socket's buffer: one call a packet, and
    // the socket's write notifier is not armed and disarmed for every packet.
    const qintptr fd = m_socket->socketDescriptor();
    if (left > 0 && fd >= 0 && m_socket->bytesToWrite() == 0 &&
        m_socket->state() == QAbstractSocket::ConnectedState) {
        while (left > 0) {
            const ssize_t n = ::send(int(fd), rest, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                rest += n;
                left -= size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // Full (or failed): the socket takes the rest and reports a failure itself.
                break;
            }
        }
    }
    if (left > 0 && m_device->isWritable()) {
        const qint64 n = m_device->write(rest, qint64(left));
        if (n != qint64(left))
            qLogger.error("Error writing to S7K. Wrote %lld instead of %zu", static_cast<long long>(n), left);
    }
    m_packet.clear();
    m_socket->flush();
}

}  // namespace S7kDataDefinitions
