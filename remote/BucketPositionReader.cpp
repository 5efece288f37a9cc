/*
 * Moves bytes from a serial port into the sentence splitter whenever the port reports new data.
 * The factory function decides from the settings whether a reader is made at all.
 */
#include "remote/BucketPositionReader.h"

#include "services/SettingsKeys.h"

#include <QSerialPort>

#include <log4cpp/Category.hh>

#include <stdexcept>

namespace {
log4cpp::Category& BucketPositionReaderLog() { return log4cpp::Category::getInstance("BucketPositionReader"); }
}  // namespace

BucketPositionReader::BucketPositionReader(const QString& portName, int baudRate) : m_port(new QSerialPort(portName))
{
    // The port is also the connection's context, so deleting it ends the connection and the
    // captured this is not used afterwards.
    QObject::connect(m_port, &QSerialPort::readyRead, m_port, [this] { _OnReadyRead(); }, Qt::DirectConnection);
    m_port->setBaudRate(baudRate, QSerialPort::AllDirections);
    if (!m_port->open(QIODevice::ReadOnly)) {
        const std::string text =
            "Bucket position: Could not open the " + portName.toStdString() + " serial port!";
        // The destructor does not run for an object whose constructor throws, so the port has to
        // be freed here.
        delete m_port;
        throw std::runtime_error(text);
    }
    BucketPositionReaderLog().info("Reading bucket positions from %s at %d baud", portName.toStdString().c_str(), baudRate);
}

BucketPositionReader::~BucketPositionReader()
{
    m_splitter.buffer.clear();
    m_splitter.callback = nullptr;
    delete m_port;
}

void BucketPositionReader::_OnReadyRead()
{
    const QByteArray bytes = m_port->readAll();
    // A read can end in the middle of a sentence, so new bytes are added behind what the buffer
    // still holds before it is cut.
    m_splitter.buffer.append(bytes.constData(), size_t(bytes.size()));
    m_splitter.Feed();
}

std::unique_ptr<BucketPositionReader> CreateBucketPositionReader()
{
    const BucketSettings settings = ReadBucketSettings();
    if (!settings.enabled) return nullptr;
    return std::make_unique<BucketPositionReader>(settings.port, settings.baudRate);
}
