/*
 * Keeps the session in the keychain through QtKeychain jobs, awaiting each job's finished signal
 * before reading its result. load and save share the available_ flag. Once a job fails with
 * anything other than a missing entry, that call and every later one go to the embedded
 * MemorySessionStore for the rest of the run.
 */
#include "platform/auth/KeychainSessionStore.h"

#include "platform/log/Log.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace velmor::auth {

namespace {

void warnMemoryOnly(QKeychain::Error error) {
    logLine(u"⚠️ Keychain unavailable (error "_s + QString::number(int(error)) +
            u"): the sign-in is kept for this session only"_s);
}

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString account)
    : service_(std::move(service)), account_(std::move(account)) {}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load() {
    if (!available_) {
        std::optional<QByteArray> kept = co_await memory_.load();
        co_return kept;
    }
    auto* job = new QKeychain::ReadPasswordJob(service_);
    // With auto-delete off, the job stays alive after finished so its error and data can still be
    // read; deleteLater frees it afterwards.
    job->setAutoDelete(false);
    // With the insecure fallback off, QtKeychain does not drop to plain storage when no keychain
    // service answers.
    job->setInsecureFallback(false);
    job->setKey(account_);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    const QByteArray data = job->binaryData();
    job->deleteLater();
    if (error == QKeychain::NoError)
        co_return data;
    // A missing entry is the ordinary no-session case and leaves the keychain in use.
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    available_ = false;
    warnMemoryOnly(error);
    co_return std::nullopt;
}

QCoro::Task<void> KeychainSessionStore::save(QByteArray session) {
    if (available_) {
        QKeychain::Job* job = nullptr;
        // An empty session means removal under the SessionStore contract, so the entry is deleted
        // instead of written empty.
        if (session.isEmpty()) {
            job = new QKeychain::DeletePasswordJob(service_);
        } else {
            auto* write = new QKeychain::WritePasswordJob(service_);
            write->setBinaryData(session);
            job = write;
        }
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(account_);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        const QKeychain::Error error = job->error();
        job->deleteLater();
        // Deleting an entry that never existed counts as success.
        if (error == QKeychain::NoError || (session.isEmpty() && error == QKeychain::EntryNotFound))
            co_return;
        available_ = false;
        warnMemoryOnly(error);
    }
    // This is reached when the keychain was already off or has just failed. The session being
    // saved is then kept in memory, so this run does not lose it.
    co_await memory_.save(std::move(session));
}

} // namespace velmor::auth
