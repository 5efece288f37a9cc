// Shared pieces of the live machine tests: a graph builder whose source is the head's packet
// parser, the event-loop wait, kestro started on its fixed ports, and a credential store in memory.
#pragma once

#include "support/PrivateNetwork.h"
#include "Engine/SonarDataParser.h"
#include "Engine/SonarInfo.h"
#include "machines/Builder.h"
#include "machines/SonarDataMachine.h"
#include "services/CredentialStore.h"
#include "support/MemoryCredentialStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

// A macro because GTEST_SKIP() returns from the function it stands in; inside a helper it would
// leave just the helper. Use it in a function that returns void.
#define REQUIRE_PRIVATE_NETWORK()                                                                  \
    do {                                                                                           \
        if (!InPrivateNetwork()) GTEST_SKIP() << "needs a private network namespace (unshare -rn)"; \
    } while (0)

// Tests the condition before the first wait, so one that already holds returns at once. The limit
// is checked between rounds and can be overrun by one round.
inline bool WaitUntil(const std::function<bool()>& cond, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > limitMs) return false;
        QEventLoop loop;
        // The timer ends each round after about 5 ms, so the condition is looked at again even if
        // no event arrives.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The common graph with the head's packet parser as its source.
class ParserGraphBuilder : public Builder {
public:
    ParserGraphBuilder(int idNumber, int privilege) : m_idNumber(idNumber), m_privilege(privilege) {}
    // Stops the graph while m_parser still exists; members are destroyed after this body.
    ~ParserGraphBuilder() override { Stop(); }
    void CreateNodes() override {
        m_parser = std::make_unique<SonarDataParser>(m_idNumber, m_privilege);
        // The connector gets a plain pointer, and ownership stays with m_parser.
        m_connector.AddNode("SourceDataProcessor", m_parser.get());
    }
    void ConnectNodes() override {}
    IProcessPacketNode* GetSourceNode() override { return m_parser.get(); }

private:
    int m_idNumber;
    int m_privilege;
    std::unique_ptr<SonarDataParser> m_parser;
};

// The factory stays in force for later machines until SetSonarBuilderFactory() is called again;
// nullptr brings back the live graph.
inline void UseParserGraph() {
    SetSonarBuilderFactory(
        [](int id, int privilege) -> std::unique_ptr<Builder> { return std::make_unique<ParserGraphBuilder>(id, privilege); });
}

// kestro on the head ports of the namespace, with its simulation root in a folder of its own.
class KestroProcess {
public:
    static QString Program() { return QDir(QCoreApplication::applicationDirPath()).filePath("kestro"); }
    // False means that the program did not launch or did not print its ready line in time. In the
    // second case output still receives the text.
    bool Start(const QString& partNumber, QByteArray* output = nullptr) {
        proc = std::make_unique<QProcess>();
        QDir(dir.path()).mkpath("sim/mnt");
        proc->setWorkingDirectory(dir.path());
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(Program(), {"-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S", "#1234", "-N",
                                partNumber});
        if (!proc->waitForStarted()) return false;
        QByteArray out;
        const bool up = WaitUntil([&] {
            // Output is collected across reads because the ready line may arrive in pieces.
            out += proc->readAll();
            return out.contains("Starting periodic household process");
        });
        if (output) *output = out;
        return up;
    }
    void Stop() {
        if (proc && proc->state() != QProcess::NotRunning) {
            proc->kill();
            proc->waitForFinished();
        }
    }
    // Kills the process before the members go, so its folder is not removed under it.
    ~KestroProcess() { Stop(); }
    QTemporaryDir dir;
    std::unique_ptr<QProcess> proc;
};
