#include "services/CredentialStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>

#include <log4cpp/Category.hh>
#include <qt5keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Kavden zelkgui");

log4cpp::Category& Log()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("Settings");
    return category;
}

// Runs a job to its end; false (logged, without the secret) when it failed.
bool Run(QKeychain::Job& job, const QString& key, const char* what, bool missingIsError)
{
    if (!QCoreApplication::instance()) {
        if (Log().isErrorEnabled())
            Log().error("Credential store: cannot %s \"%s\" before the application exists", what,
                        key.toLocal8Bit().constData());
        return false;
    }
    job.setAutoDelete(false);
    job.setInsecureFallback(false);  // never a clear-text file
    job.setKey(key);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::NoError)
        return true;
    if ((job.error() != QKeychain::EntryNotFound || missingIsError) && Log().isErrorEnabled())
        Log().error("Credential store: could not %s \"%s\": %s", what, key.toLocal8Bit().constData(),
                    job.errorString().toLocal8Bit().constData());
    return false;
}

QMutex g_mutex;
std::shared_ptr<ICredentialStore> g_store;

}  // namespace

bool KeychainCredentialStore::WriteSecret(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(secret);
    return Run(job, key, "store the secret", true);
}

std::optional<QString> KeychainCredentialStore::ReadSecret(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    if (!Run(job, key, "read the secret", false))
        return std::nullopt;
    return job.textData();
}

bool KeychainCredentialStore::DeleteSecret(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    if (Run(job, key, "delete the secret", false))
        return true;
    return job.error() == QKeychain::EntryNotFound;
}

std::shared_ptr<ICredentialStore> GetCredentialStore()
{
    QMutexLocker lock(&g_mutex);
    if (!g_store)
        g_store = std::make_shared<KeychainCredentialStore>();
    return g_store;
}

void SetCredentialStore(std::shared_ptr<ICredentialStore> store)
{
    QMutexLocker lock(&g_mutex);
    g_store = std::move(store);
}
