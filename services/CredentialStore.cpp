/*
 * Gives callers on ordinary threads a blocking, time-limited way to write, read and delete
 * secrets, although the keychain jobs themselves run asynchronously on one dedicated thread. The
 * keychain store's methods go through Run, which posts a job to that thread and waits on a shared
 * Answer until the job's finished signal fills it in. The application object must exist first, and
 * its destruction stops the thread. A process-wide, replaceable store sits on top, and
 * ReadSecretOffThread uses it from a separate pool thread, so that a slow read does not hold up
 * the thread that asked.
 */
#include "services/CredentialStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <log4cpp/Category.hh>
#include <qt5keychain/keychain.h>

#include <condition_variable>
#include <mutex>

namespace {

const QString kService = QStringLiteral("Kavden zelkgui");

log4cpp::Category& CredentialStoreLog()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("Settings");
    return category;
}

enum class JobKind { Write, Read, Delete };

// One call's answer, shared by the waiting caller and the credential thread (which may answer
// after the caller gave up).
struct Answer {
    // Guards the fields below, which the job's handler writes while the caller may be waiting or
    // already gone.
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    // Starts as a failure, so a call that ends without an answer passes neither for success nor,
    // in DeleteSecret, for a missing entry.
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;  // what a read found
};

// The one thread that owns every keychain job (QtKeychain keeps per-thread state and runs its
// jobs from a queue bound to the thread that started the first one).
class CredentialThread
{
public:
    // Creates the thread on first use. Once Stop has begun it returns null, so that a late call
    // cannot start a new thread while the application is being torn down.
    static QThread* Get()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_thread && !s_ended) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("CredentialStore"));
            s_context = new QObject;
            // Calls queued to this object run in the event loop of the thread it lives in; this is
            // how Run gets its jobs onto the credential thread.
            s_context->moveToThread(s_thread);
            QObject::connect(s_thread, &QThread::finished, s_context, &QObject::deleteLater);
            s_thread->start();
            // Qt calls Stop when the application object is destroyed.
            qAddPostRoutine(&CredentialThread::Stop);
        }
        return s_thread;
    }
    static QObject* Context()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_context;
    }

private:
    // At the application's end: a job still waiting delays the exit at most the default bound.
    static void Stop()
    {
        QThread* thread = nullptr;
        {
            // The pointers are taken and cleared under the lock, but the wait below happens
            // outside it; otherwise Get and Context would block for as long as a job holds up the
            // thread.
            std::lock_guard<std::mutex> lock(s_mutex);
            thread = s_thread;
            s_thread = nullptr;
            s_context = nullptr;
            s_ended = true;
        }
        if (!thread)
            return;
        thread->quit();
        // Destroying a QThread that is still running aborts the program, so after a timeout the
        // object is left alone. s_ended then stays true and later calls are refused.
        if (thread->wait(static_cast<unsigned long>(KeychainCredentialStore::kDefaultBound.count()))) {
            delete thread;
            std::lock_guard<std::mutex> lock(s_mutex);
            s_ended = false;  // a later application object gets a thread of its own
        } else if (CredentialStoreLog().isErrorEnabled()) {
            CredentialStoreLog().error("Credential store: the credential thread did not end within %lld ms; leaving it",
                        static_cast<long long>(KeychainCredentialStore::kDefaultBound.count()));
        }
    }

    static std::mutex s_mutex;
    static QThread* s_thread;
    static QObject* s_context;
    static bool s_ended;
};

std::mutex CredentialThread::s_mutex;
QThread* CredentialThread::s_thread = nullptr;
QObject* CredentialThread::s_context = nullptr;
bool CredentialThread::s_ended = false;

QKeychain::Job* MakeJob(JobKind kind, const QString& secret)
{
    switch (kind) {
    case JobKind::Write: {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setTextData(secret);
        return job;
    }
    case JobKind::Read:
        return new QKeychain::ReadPasswordJob(kService);
    case JobKind::Delete:
        break;
    }
    return new QKeychain::DeletePasswordJob(kService);
}

// Runs one job on the credential thread and waits for it at most `bound`. The answer's error
// is NoError on success; false (logged, without the secret) when it failed or timed out.
bool Run(JobKind kind, const QString& key, const QString& secret, const char* what, bool missingIsError,
         std::chrono::milliseconds bound, Answer& result)
{
    const QByteArray keyText = key.toLocal8Bit();
    if (!QCoreApplication::instance()) {
        if (CredentialStoreLog().isErrorEnabled())
            CredentialStoreLog().error("Credential store: cannot %s \"%s\" before the application exists", what, keyText.constData());
        result.errorText = QStringLiteral("the credential store is not started yet");
        return false;
    }
    QThread* thread = CredentialThread::Get();
    QObject* context = CredentialThread::Context();
    // Get and Context take the lock separately, so Stop may run between them; either pointer can
    // be null.
    if (!thread || !context) {
        if (CredentialStoreLog().isErrorEnabled())
            CredentialStoreLog().error("Credential store: cannot %s \"%s\": the application is ending", what, keyText.constData());
        result.errorText = QStringLiteral("the application is ending");
        return false;
    }
    // Waiting here would block the very event loop that has to run the job, so the call could end
    // in nothing but a timeout.
    if (QThread::currentThread() == thread) {
        if (CredentialStoreLog().isErrorEnabled())
            CredentialStoreLog().error("Credential store: cannot %s \"%s\" from inside a credential job", what, keyText.constData());
        result.errorText = QStringLiteral("the credential store was called from inside one of its jobs");
        return false;
    }

    // Shared ownership, because a job can finish after the caller has timed out and returned. The
    // lambdas capture by value for the same reason.
    auto answer = std::make_shared<Answer>();
    const bool posted = QMetaObject::invokeMethod(
        context,
        [kind, key, secret, answer]() {
            QKeychain::Job* job = MakeJob(kind, secret);
            // The finished handler below reads the result first and then deletes the job itself
            // with deleteLater.
            job->setAutoDelete(false);
            job->setInsecureFallback(false);  // never a clear-text file
            job->setKey(key);
            QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job* finished) {
                {
                    std::lock_guard<std::mutex> lock(answer->mutex);
                    answer->error = finished->error();
                    answer->errorText = finished->errorString();
                    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                        answer->text = read->textData();
                    // Set under the lock together with the results, so a waiter that sees done
                    // also sees a complete answer. The notification follows after unlocking, so
                    // the woken caller does not run into a held mutex.
                    answer->done = true;
                }
                answer->ready.notify_all();
                finished->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (!posted) {
        if (CredentialStoreLog().isErrorEnabled())
            CredentialStoreLog().error("Credential store: cannot %s \"%s\": the credential thread is gone", what, keyText.constData());
        result.errorText = QStringLiteral("the credential store is gone");
        return false;
    }

    std::unique_lock<std::mutex> lock(answer->mutex);
    // The predicate catches an answer that came before the wait began and ignores spurious
    // wake-ups. A timeout does not cancel the job: a write reported as failed may still take
    // effect later.
    if (!answer->ready.wait_for(lock, bound, [&] { return answer->done; })) {
        if (CredentialStoreLog().isErrorEnabled())
            CredentialStoreLog().error("Credential store: no answer within %lld ms to %s \"%s\"; giving up",
                        static_cast<long long>(bound.count()), what, keyText.constData());
        // Milliseconds are shown as seconds: 10000 reads "10 s" and 2500 reads "2.5 s".
        result.errorText = QStringLiteral("the credential store gave no answer within %1 s").arg(bound.count() / 1000.0);
        return false;
    }
    result.error = answer->error;
    result.errorText = answer->errorText;
    result.text = answer->text;
    if (result.error == QKeychain::NoError)
        return true;
    // A missing entry is an ordinary result for a read or delete, so it returns false without a
    // log line; a write passes missingIsError and logs it.
    if ((result.error != QKeychain::EntryNotFound || missingIsError) && CredentialStoreLog().isErrorEnabled())
        CredentialStoreLog().error("Credential store: could not %s \"%s\": %s", what, keyText.constData(),
                    result.errorText.toLocal8Bit().constData());
    return false;
}

QMutex g_mutex;
std::shared_ptr<ICredentialStore> g_store;

}  // namespace

// Serves stores that implement just WriteSecret; with no detail to pass on, it gives a general
// reason.
bool ICredentialStore::StoreSecret(const QString& key, const QString& secret, QString* reason)
{
    if (WriteSecret(key, secret))
        return true;
    if (reason)
        *reason = QStringLiteral("the credential store refused it");
    return false;
}

// Here the direction is reversed: WriteSecret relies on StoreSecret. The override below must
// therefore not call the base version, which would call back into WriteSecret without end.
bool KeychainCredentialStore::WriteSecret(const QString& key, const QString& secret)
{
    return StoreSecret(key, secret, nullptr);
}

bool KeychainCredentialStore::StoreSecret(const QString& key, const QString& secret, QString* reason)
{
    Answer answer;
    if (Run(JobKind::Write, key, secret, "store the secret", true, m_bound, answer))
        return true;
    if (reason)
        *reason = answer.errorText.isEmpty() ? QStringLiteral("the credential store refused it") : answer.errorText;
    return false;
}

// An entry that holds an empty text is returned as an empty string, which differs from nullopt. A
// missing entry and a failed read both give nullopt.
std::optional<QString> KeychainCredentialStore::ReadSecret(const QString& key)
{
    Answer answer;
    if (!Run(JobKind::Read, key, QString(), "read the secret", false, m_bound, answer))
        return std::nullopt;
    return answer.text;
}

bool KeychainCredentialStore::DeleteSecret(const QString& key)
{
    Answer answer;
    if (Run(JobKind::Delete, key, QString(), "delete the secret", false, m_bound, answer))
        return true;
    // Nothing to delete counts as success, as the entry is gone either way. After a timeout the
    // error is still OtherError, so the result is false.
    return answer.error == QKeychain::EntryNotFound;
}

// The returned shared pointer keeps the store alive for its user even if SetCredentialStore
// replaces it in the meantime.
std::shared_ptr<ICredentialStore> GetCredentialStore()
{
    QMutexLocker lock(&g_mutex);
    if (!g_store)
        g_store = std::make_shared<KeychainCredentialStore>();
    return g_store;
}

// Setting null drops the current store, and the next GetCredentialStore creates a keychain store
// again.
void SetCredentialStore(std::shared_ptr<ICredentialStore> store)
{
    QMutexLocker lock(&g_mutex);
    g_store = std::move(store);
}

namespace {
QThreadPool& SecretReadThread()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();  // kept for the program's life: a read may never end
        // A single worker is what keeps the reads in order; a read that hangs therefore holds back
        // those queued behind it.
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}
}  // namespace

// context must not be null, and must stay alive until this function returns: its thread is read
// here and the guarded pointer is made from it.
void ReadSecretOffThread(const QString& key, QObject* context, std::function<void(std::optional<QString>)> done)
{
    // The answer goes to a relay of the context's thread that lives until it has delivered it:
    // the credential thread never touches the context, which may be gone by then.
    auto* relay = new QObject;
    relay->moveToThread(context->thread());
    const QPointer<QObject> target(context);
    SecretReadThread().start([key, relay, target, done] {
        const std::shared_ptr<ICredentialStore> store = GetCredentialStore();
        const std::optional<QString> secret = store ? store->ReadSecret(key) : std::nullopt;
        // Runs in the event loop of the context's thread. The relay is released first, so it goes
        // away even when the context no longer exists and done is not called.
        QMetaObject::invokeMethod(relay, [relay, target, done, secret] {
            relay->deleteLater();
            if (target)  // read on the context's own thread
                done(secret);
        }, Qt::QueuedConnection);
    });
}
