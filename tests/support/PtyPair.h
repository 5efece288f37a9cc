#pragma once
// A socat pseudo-terminal pair in a temporary folder: the links a and b are the two ends
// (raw, no echo). ok once socat has both ends open.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct PtyPair {
    QTemporaryDir dir;
    QProcess socat;
    QString a, b;
    bool ok = false;

    PtyPair()
    {
        a = dir.filePath("A");
        b = dir.filePath("B");
        socat.setProcessChannelMode(QProcess::MergedChannels);
        socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        while (!log.contains("starting data transfer loop") && clock.elapsed() < 10000) {
            if (socat.state() == QProcess::NotRunning) break;
            socat.waitForReadyRead(50);
            log += socat.readAll();
        }
        ok = log.contains("starting data transfer loop");
    }
    ~PtyPair()
    {
        socat.terminate();
        socat.waitForFinished(3000);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
};
