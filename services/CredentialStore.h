#pragma once
// Secrets (the NTRIP caster password) live in the platform's credential store, never in a
// settings file or a log line. On Linux that is the Secret Service, reached through QtKeychain.

#include <QString>

#include <memory>
#include <optional>

class ICredentialStore
{
public:
    virtual ~ICredentialStore() = default;
    // False (logged) when the secret could not be stored.
    virtual bool WriteSecret(const QString& key, const QString& secret) = 0;
    // nullopt when there is no such entry or the store cannot be reached (logged).
    virtual std::optional<QString> ReadSecret(const QString& key) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual bool DeleteSecret(const QString& key) = 0;
};

// The Secret Service through QtKeychain, service name "Kavden zelkgui". Each call waits for
// its job in a local event loop; it needs the Qt application object and a D-Bus session.
class KeychainCredentialStore : public ICredentialStore
{
public:
    bool WriteSecret(const QString& key, const QString& secret) override;
    std::optional<QString> ReadSecret(const QString& key) override;
    bool DeleteSecret(const QString& key) override;
};

// The store the settings readers and writers use (the keychain one unless replaced).
std::shared_ptr<ICredentialStore> GetCredentialStore();
void SetCredentialStore(std::shared_ptr<ICredentialStore> store);
