#pragma once
// The python rotator stand-in as a child process, a collector of callback results, and a wait
// that runs the test thread's event loop until a condition holds.

#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rotatortest {

// Runs the event loop until pred() holds or the time is up (a condition set by another thread is
// seen within a few milliseconds).
template <typename P>
bool WaitUntil(P pred, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(2);
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline std::string ErrorText(const Rotator::CallbackParams& p)
{
    if (!p.error) return "";
    try {
        std::rethrow_exception(p.error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Results of the callbacks it made, in arrival order, from any thread.
class Results {
public:
    Rotator::Callback Make()
    {
        return Rotator::Callback([this](const Rotator::CallbackParams& p) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(p);
        });
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results.size();
    }
    Rotator::CallbackParams At(std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results.at(i);
    }
    bool WaitFor(std::size_t n, int timeoutMs = 5000) const
    {
        return WaitUntil([&] { return Count() >= n; }, timeoutMs);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Rotator::CallbackParams> m_results;
};

// tests/.../rotator_standin.py on 127.0.0.1; the switches as the script documents them.
class StandIn {
public:
    explicit StandIn(const std::vector<std::string>& switches = {})
    {
        static std::atomic<int> counter{0};
        m_log = ::testing::TempDir() + "rotator_standin_" + std::to_string(getpid()) + "_" +
                std::to_string(counter++) + ".log";
        std::remove(m_log.c_str());
        std::vector<std::string> args = {"python3", ZELK_ROTATOR_TEST_DIR "/rotator_standin.py", "--log", m_log};
        args.insert(args.end(), switches.begin(), switches.end());
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[64] = {0};
        if (f && std::fgets(line, sizeof line, f)) m_port = std::atoi(line);
        if (f) std::fclose(f);
    }
    ~StandIn() { Kill(); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    int Port() const { return m_port; }
    void Kill()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    // The telegrams received so far, without CR LF.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    bool WaitForLog(std::size_t n, int timeoutMs = 5000) const
    {
        return WaitUntil([&] { return Log().size() >= n; }, timeoutMs);
    }

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace rotatortest
