// The NTRIP password through the real credential store (Secret Service over D-Bus).
// Run by run_with_keyring.sh, which starts a private D-Bus session with an unlocked keyring.
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
