#pragma once
// A credential store kept in memory, for tests that must see what is stored as a secret.

#include "services/CredentialStore.h"

#include <QString>

#include <map>
#include <optional>

class MemoryCredentialStore : public ICredentialStore {
public:
    bool WriteSecret(const QString& key, const QString& secret) override
    {
        if (failWrites)
            return false;
        secrets[key] = secret;
        return true;
    }
    std::optional<QString> ReadSecret(const QString& key) override
    {
        auto it = secrets.find(key);
        return it == secrets.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool DeleteSecret(const QString& key) override
    {
        secrets.erase(key);
        return true;
    }

    std::map<QString, QString> secrets;
    bool failWrites = false;  // every write refused, as a locked keyring would
};
