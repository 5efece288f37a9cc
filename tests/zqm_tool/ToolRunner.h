/*
 * Each Tool object owns one temporary folder, which is both the working directory of the program
 * and the place where tests write inputs and read outputs, so a relative name means the same file
 * on both sides. A test writes its inputs, runs the program, then checks the Result and the files
 * left behind. The folder goes away with the object.
 */
#pragma once
// Runs the zqm_tool program in a temporary working folder and collects what it printed.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zqm_test {

struct Result {
    int code = -1;
    std::string out, err;
};

struct Tool {
    QTemporaryDir dir;
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    Result Run(const QStringList& args, const QStringList& environment = {}) const
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        if (!environment.isEmpty()) {
            QStringList env = QProcess::systemEnvironment();
            // Appended to the inherited variables, so a caller can pass just "TZ=UTC" and keep the
            // rest.
            env += environment;
            p.setEnvironment(env);
        }
        p.start(ZQM_TOOL_BIN, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        Result r;
        // A crash gives -2, which keeps it apart from the exit codes the tests expect.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    std::string Read(const std::string& name) const
    {
        // A missing file reads as an empty string, just like an empty one; use Exists to tell them
        // apart.
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream f(Path(name), std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    bool Exists(const std::string& name) const { return QFile::exists(QString::fromStdString(Path(name))); }
};

// Counts matches that don't overlap: "aa" is found twice in "aaaa". The search moves on by the
// length of what, so what must not be empty.
inline std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace zqm_test
