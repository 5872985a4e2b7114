/*
 * Backs the secret store with QtKeychain jobs and turns each asynchronous job into a blocking
 * call. Each public method builds a job for the service, sets the key and hands the job to runJob.
 * It then maps the job's error to a Status and passes the job to release. runJob spins a local
 * event loop until the job's finished signal or a 30-second timer ends it. release chooses who
 * deletes the job, depending on whether it finished.
 */
#include "platform/QtKeychainSecretStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace vantrel::platform {

namespace {

// A keychain that never answers must not hang the application.
constexpr int kJobTimeoutMs = 30000;

// Runs the job to its end; false when it did not finish in time.
bool runJob(QKeychain::Job *job)
{
    // Deletion is left to release(), so the caller can still read the job's error and data after
    // the loop ends.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // If the timer fires first, the loop quits with finished still false, which the callers treat
    // as no answer.
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job that finishes inside start() has already called quit, and a quit before exec() is
    // lost, so entering the loop would wait out the whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

// A job that timed out may still finish later: let it delete itself then.
void release(QKeychain::Job *job, bool finished)
{
    if (finished) {
        job->deleteLater();
    } else {
        // A job still running may emit finished after its caller has returned; it then deletes
        // itself, and nothing else holds it.
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
}

} // namespace

SecretStore::Status QtKeychainSecretStore::write(const QString &service, const QString &key, const QByteArray &data, QString *error)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setBinaryData(data);
    const bool finished = runJob(job);
    Status status = Status::Failure;
    if (finished && job->error() == QKeychain::NoError)
        status = Status::Success;
    else if (error)
        *error = finished ? QStringLiteral("keychain error %1").arg(int(job->error())) : QStringLiteral("keychain did not answer");
    release(job, finished);
    return status;
}

SecretStore::ReadResult QtKeychainSecretStore::read(const QString &service, const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    const bool finished = runJob(job);
    // Only EntryNotFound becomes NotFound; any other error or a timeout stays Failure with empty
    // data.
    ReadResult result{Status::Failure, {}};
    if (finished) {
        if (job->error() == QKeychain::NoError)
            result = {Status::Success, job->binaryData()};
        else if (job->error() == QKeychain::EntryNotFound)
            result = {Status::NotFound, {}};
    }
    release(job, finished);
    return result;
}

SecretStore::Status QtKeychainSecretStore::remove(const QString &service, const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    const bool finished = runJob(job);
    Status status = Status::Failure;
    if (finished)
        status = job->error() == QKeychain::NoError ? Status::Success
               : job->error() == QKeychain::EntryNotFound ? Status::NotFound
                                                         : Status::Failure;
    release(job, finished);
    return status;
}

} // namespace vantrel::platform
