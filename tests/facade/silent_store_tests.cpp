// A credential store that does not answer (a locked or hung keyring): the INS sub-facade starts and
// takes a new NTRIP password without waiting for it, and takes the store's answer when it comes.
#include "facade/INSVeduru.h"
#include "facade/api/UserNotice.h"
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "support/SilentCredentialStore.h"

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
