// The NTRIP password through the real credential store (Secret Service over D-Bus).
// Run by run_with_keyring.sh, which starts a private D-Bus session with an unlocked keyring.
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <thread>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Keychain, SecretsRoundTripAndDelete)
{
    KeychainCredentialStore store;
    ASSERT_TRUE(store.WriteSecret("probe", "value with spaces")) << "no Secret Service in this session";
    EXPECT_EQ(store.ReadSecret("probe").value_or(""), "value with spaces");
    EXPECT_TRUE(store.DeleteSecret("probe"));
    EXPECT_FALSE(store.ReadSecret("probe").has_value());
    EXPECT_TRUE(store.DeleteSecret("probe"));  // nothing left to delete
}

TEST(Keychain, NtripPasswordIsOnlyInTheKeyring)
{
    NtripSettings n;
    n.userName = "surveyor";
    n.password = "caster-pass";
    WriteNtripSettings(n);
    EXPECT_FALSE(ReadFile(GetSettingsFileName("ntrip")).contains("caster-pass"));
    EXPECT_EQ(KeychainCredentialStore().ReadSecret("ntrip").value_or(""), "caster-pass");
    NtripSettings back;
    ReadNtripSettings(back);
    EXPECT_EQ(back.password, "caster-pass");

    // An old entry with the password after the colon is moved into the keyring.
    {
        SettingsPtr s = OpenNtripSettings();
        s->setValue("ntrip/user", QString::fromLatin1(QByteArray("olduser:oldpass").toBase64()));
    }
    ReadNtripSettings(back);
    EXPECT_EQ(back.password, "oldpass");
    EXPECT_EQ(KeychainCredentialStore().ReadSecret("ntrip").value_or(""), "oldpass");
    EXPECT_FALSE(ReadFile(GetSettingsFileName("ntrip")).contains(QByteArray("olduser:oldpass").toBase64()));
}

// A job on the main thread, a read on a thread that then ends, a main-thread job again: the
// keychain library kept per-thread state, so this crashed when every caller ran its own job.
TEST(Keychain, CallsFromThreadsThatEndBetweenMainThreadCalls)
{
    KeychainCredentialStore store;
    for (int round = 0; round < 50; ++round) {
        const QString value = QStringLiteral("secret %1").arg(round);
        ASSERT_TRUE(store.WriteSecret("sequence", value)) << "round " << round;
        std::optional<QString> seen;
        std::thread reader([&] { seen = KeychainCredentialStore().ReadSecret("sequence"); });
        reader.join();
        ASSERT_EQ(seen.value_or("<none>"), value) << "round " << round;
        ASSERT_TRUE(store.DeleteSecret("sequence")) << "round " << round;
    }
    EXPECT_FALSE(store.ReadSecret("sequence").has_value());
}

TEST(Keychain, AReaderThreadWhileTheMainThreadWrites)
{
    KeychainCredentialStore store;
    ASSERT_TRUE(store.WriteSecret("shared", "v0"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, misses{0};
    std::thread reader([&] {
        KeychainCredentialStore own;
        while (!stop) {
            const std::optional<QString> v = own.ReadSecret("shared");
            if (!v || !v->startsWith('v'))
                ++misses;
            ++reads;
        }
    });
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(store.WriteSecret("shared", QStringLiteral("v%1").arg(i)));
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(store.ReadSecret("shared").value_or(""), "v50");
}

// The Secret Service's process on this session bus.
qint64 SecretServicePid()
{
    QProcess gdbus;
    gdbus.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          "org.freedesktop.secrets"});
    if (!gdbus.waitForFinished(10000) || gdbus.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch m = QRegularExpression("uint32 (\\d+)").match(QString::fromLatin1(gdbus.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A keyring that stops answering: each call gives up after its bound with an error that names
// the key but never the secret. Defined last: the stopped keyring answers the late jobs at the end.
TEST(Keychain, AKeyringThatStopsAnsweringFailsAfterTheBound)
{
    const qint64 pid = SecretServicePid();
    ASSERT_GT(pid, 0) << "no Secret Service owner on the session bus";
    LogCapture log("Settings");
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    KeychainCredentialStore store(std::chrono::milliseconds(500));
    const bool wrote = store.WriteSecret("stalled", "hidden-value");
    const std::optional<QString> read = store.ReadSecret("stalled");
    ::kill(pid_t(pid), SIGCONT);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(log.Count("no answer within 500 ms"), 2u);
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_EQ(line.message.find("hidden-value"), std::string::npos) << line.message;
    // Once it answers again, so does the store.
    KeychainCredentialStore patient;
    EXPECT_TRUE(patient.WriteSecret("after", "x"));
    EXPECT_EQ(patient.ReadSecret("after").value_or(""), "x");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
