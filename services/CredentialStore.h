#pragma once
// Secrets (the NTRIP caster password) live in the platform's credential store, never in a
// settings file or a log line. On Linux that is the Secret Service, reached through QtKeychain.

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

class ICredentialStore
{
public:
    virtual ~ICredentialStore() = default;
    // False (logged) when the secret could not be stored.
    virtual bool WriteSecret(const QString& key, const QString& secret) = 0;
    // WriteSecret, with *reason (when given) saying why a refused secret was not stored. The
    // reason never holds the secret.
    virtual bool StoreSecret(const QString& key, const QString& secret, QString* reason);
    // nullopt when there is no such entry or the store cannot be reached (logged).
    virtual std::optional<QString> ReadSecret(const QString& key) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual bool DeleteSecret(const QString& key) = 0;
};

// The Secret Service through QtKeychain, service name "Kavden zelkgui". Every job runs on one
// long-lived credential thread, whatever thread calls; the caller waits for the answer at most
// `bound` (logged as an error and reported as a failure after that). It needs the Qt
// application object; the thread ends when the application object goes.
class KeychainCredentialStore : public ICredentialStore
{
public:
    static constexpr std::chrono::milliseconds kDefaultBound{10000};

    explicit KeychainCredentialStore(std::chrono::milliseconds bound = kDefaultBound) : m_bound(bound) {}

    bool WriteSecret(const QString& key, const QString& secret) override;
    bool StoreSecret(const QString& key, const QString& secret, QString* reason) override;
    std::optional<QString> ReadSecret(const QString& key) override;
    bool DeleteSecret(const QString& key) override;

private:
    std::chrono::milliseconds m_bound;
};

// The store the settings readers and writers use (the keychain one unless replaced).
std::shared_ptr<ICredentialStore> GetCredentialStore();
void SetCredentialStore(std::shared_ptr<ICredentialStore> store);

// Reads the secret on a credential thread of its own (a store may not answer for long: a locked
// keyring, a hung daemon) and hands the answer to done on context's thread, queued; nothing when
// context is gone by then. Reads run one at a time, in order.
void ReadSecretOffThread(const QString& key, QObject* context, std::function<void(std::optional<QString>)> done);
