#pragma once
// The bucket's position: NMEA 0183 on a serial line, cut into sentences; every GGA sentence goes
// to the splitter's callback. Lives on the thread that made it (the web service's); the port's
// readyRead is handled there.

#include "navigation/NmeaGGA.h"

#include <QString>

#include <memory>

class QSerialPort;

class BucketPositionReader {
public:
    // Opens the port read-only; throws std::runtime_error when it cannot be opened.
    BucketPositionReader(const QString& portName, int baudRate);
    ~BucketPositionReader();
    BucketPositionReader(const BucketPositionReader&) = delete;
    BucketPositionReader& operator=(const BucketPositionReader&) = delete;

    // Set by the owner after construction; until then sentences are cut and dropped.
    NmeaStreamSplitter& GetSplitter() { return m_splitter; }

private:
    void _OnReadyRead();

    QSerialPort* m_port;
    NmeaStreamSplitter m_splitter;
};

// A reader of the "Bucket" factory settings, or null when the reader is not enabled. Throws what
// the constructor throws.
std::unique_ptr<BucketPositionReader> CreateBucketPositionReader();
