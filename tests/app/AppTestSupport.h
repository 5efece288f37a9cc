// Helpers of the app tests: the programs beside the test binary, run as the user would run them,
// each with a temporary folder (TMPDIR, settings) of the test's own.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

inline QString ProgramBesideTests(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A zelkgui process with its own temporary folder, settings home and environment.
class ZelkGuiProcess {
public:
    explicit ZelkGuiProcess(const QString& home, const QString& tmp)
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home + "/home");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.remove("XDG_STATE_HOME");
        env.insert("TMPDIR", tmp);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(home + "/home");
        QDir().mkpath(home + "/config");
        QDir().mkpath(tmp);
        QDir().mkdir(home + "/runtime");
        QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~ZelkGuiProcess()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished();
        }
    }
    void Start(const QStringList& arguments)
    {
        proc.setProcessEnvironment(env);
        proc.start(ProgramBesideTests("zelkgui"), arguments);
        proc.waitForStarted();
    }
    // Runs to the end; false when it did not end in time.
    bool Run(const QStringList& arguments, int timeoutMs = 60000)
    {
        Start(arguments);
        const bool ended = proc.waitForFinished(timeoutMs);
        out += proc.readAllStandardOutput();
        err += proc.readAllStandardError();
        return ended;
    }
    void Read()
    {
        out += proc.readAllStandardOutput();
        err += proc.readAllStandardError();
    }

    QProcessEnvironment env;
    QProcess proc;
    QByteArray out;
    QByteArray err;
};
