// A kestro head for the benchmarks that connect the facade to a simulated sonar, and the head's
// connection record.
#pragma once

#include "Engine/SonarInfo.h"
#include "bench/support/BenchTiming.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

struct BenchKestro {
    QTemporaryDir dir;
    QProcess proc;
    // Starts kestro at the rate given and waits until it serves.
    bool Start(const QString& program, const QString& address, const QString& serial, const QString& part,
               int rate = 60)
    {
        QDir(dir.path()).mkpath("sim/mnt");
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(program, {"-B", address, "-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S",
                             "#" + serial, "-N", part, "-F", QString::number(rate)});
        if (!proc.waitForStarted())
            return false;
        QByteArray out;
        return WaitFor([&] {
            out += proc.readAll();
            return out.contains("Starting periodic household process");
        }, 10000);
    }
    ~BenchKestro()
    {
        proc.kill();
        proc.waitForFinished();
    }
};

inline std::shared_ptr<SonarInfo> BenchHead(const QString& address, const QString& serial, const QString& part,
                                            int privilege)
{
    auto head = std::make_shared<SonarInfo>(address);
    head->SetValue(SonarInfo::PartNumber, part);
    head->SetValue(SonarInfo::Serial, serial);
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1"));
    head->SetPrivilege(privilege);
    return head;
}
