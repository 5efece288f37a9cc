// A command client of kestro beside the machine's, for live tests that read back what the head got.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <functional>

// A command client of kestro beside the machine's: asks the head for its current values.
class HeadQuery {
public:
    bool Open(const QString& address)
    {
        socket.connectToHost(address, 2209);
        return socket.waitForConnected(5000) && ReadUntil([](const QByteArray& b) { return b.endsWith("\r\n\n"); });
    }
    // The numbers of the head's reply to a query, before its comment.
    QList<double> Ask(const QString& query)
    {
        buffer.clear();
        socket.write(query.toLatin1());
        if (!socket.waitForBytesWritten(5000) || !ReadUntil([](const QByteArray& b) { return b.endsWith("\r\n"); }))
            return {};
        const QStringList words =
            QString::fromLatin1(buffer).section(QLatin1Char('#'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<double> values;
        if (words.value(0) != query)
            return values;
        for (int i = 1; i < words.size(); ++i)
            values << words[i].toDouble();
        return values;
    }

    // The head's whole reply line to a query, comment included, without the line end.
    QString Line(const QString& query)
    {
        buffer.clear();
        socket.write(query.toLatin1());
        if (!socket.waitForBytesWritten(5000) || !ReadUntil([](const QByteArray& b) { return b.endsWith("\r\n"); }))
            return {};
        return QString::fromLatin1(buffer).trimmed();
    }

private:
    bool ReadUntil(const std::function<bool(const QByteArray&)>& done)
    {
        while (!done(buffer)) {
            if (!socket.waitForReadyRead(5000))
                return false;
            buffer += socket.readAll();
        }
        return true;
    }
    QTcpSocket socket;
    QByteArray buffer;
};
