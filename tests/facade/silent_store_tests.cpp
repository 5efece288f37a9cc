// A credential store that does not answer (a locked or hung keyring): the INS sub-facade starts and
// takes a new NTRIP password without waiting for it, and takes the store's answer when it comes.
#include "facade/INSVeduru.h"
#include "facade/api/UserNotice.h"
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "support/MemoryCredentialStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace zelk_gui_facade;

namespace {

// Every call waits until Answer() (or, so that a fault cannot hang the test, 20 s), then is
// answered from memory.
class SilentStore : public MemoryCredentialStore {
public:
    bool WriteSecret(const QString& key, const QString& secret) override
    {
        Wait();
        return MemoryCredentialStore::WriteSecret(key, secret);
    }
    std::optional<QString> ReadSecret(const QString& key) override
    {
        Wait();
        return MemoryCredentialStore::ReadSecret(key);
    }
    bool DeleteSecret(const QString& key) override
    {
        Wait();
        return MemoryCredentialStore::DeleteSecret(key);
    }
    void Answer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answering = true;
        m_changed.notify_all();
    }
    void Silence()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answering = false;
        waited = 0;
    }
    // Calls that came before the answer.
    std::atomic<int> waited{0};

private:
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_answering)
            ++waited;
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_answering; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_answering = false;
};

bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(SilentCredentialStore, StartAndANewPasswordDoNotWaitForItAndItsAnswerIsTaken)
{
    {
        auto memory = std::make_shared<MemoryCredentialStore>();
        SetCredentialStore(memory);
        ::NtripSettings n;
        ReadNtripSettings(n);
        n.server = "caster.example";
        n.userName = "surveyor";
        n.password = "first-Pw";
        WriteNtripSettings(n);
        auto silent = std::make_shared<SilentStore>();
        silent->secrets = memory->secrets;
        SetCredentialStore(silent);
    }
    const auto silent = std::dynamic_pointer_cast<SilentStore>(GetCredentialStore());
    IVeduruSignals emitter;
    QSignalSpy changes(&emitter, &IVeduruSignals::NTRIPChanged);

    auto veduru = std::make_unique<INSVeduru>(&emitter);
    // Started while the store is silent: the settings file is read, the password not yet.
    EXPECT_EQ(silent->waited, 1);
    EXPECT_EQ(veduru->GetNtripSettings().server, "caster.example");
    EXPECT_EQ(veduru->GetNtripSettings().user, "surveyor");
    EXPECT_TRUE(veduru->GetNtripSettings().password.isEmpty());

    silent->Answer();
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetNtripSettings().password == "first-Pw"; }));
    EXPECT_GE(changes.count(), 1);

    // A new password while the store is silent again: handed to it off this thread, kept here.
    silent->Silence();
    zelk_gui_facade::NtripSettings s = veduru->GetNtripSettings();
    s.password = "second-Pw";
    veduru->SetNtripSettings(s);
    EXPECT_EQ(silent->waited, 1);
    EXPECT_EQ(veduru->GetNtripSettings().password, "second-Pw");
    silent->Answer();
    ASSERT_TRUE(WaitUntil([&] { return silent->secrets.count("ntrip") && silent->ReadSecret("ntrip") == QString("second-Pw"); }));
    veduru.reset();
    SetCredentialStore(nullptr);
}

}  // namespace
