// libsecret first: glib names struct members "signals", which Qt defines as a macro.
#include <libsecret/secret.h>

#include "platform/LibsecretSecretStore.h"

#include <QLibrary>

namespace vantrel::platform {

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{30000};

// libsecret, and the GLib object system and GIO it brings, load at the keychain's first use
// rather than with the program: a dozen libraries and their initialisers less before the
// first window shows. (GLib itself comes with Qt.) Loaded once, never unloaded.
struct SecretLibrary {
    decltype(&secret_password_storev) storev = nullptr;
    decltype(&secret_password_store_finish) storeFinish = nullptr;
    decltype(&secret_password_lookupv) lookupv = nullptr;
    decltype(&secret_password_lookup_finish) lookupFinish = nullptr;
    decltype(&secret_password_free) free = nullptr;
    decltype(&secret_password_clearv) clearv = nullptr;
    decltype(&secret_password_clear_finish) clearFinish = nullptr;
    decltype(&g_object_ref) objectRef = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_cancellable_new) cancellableNew = nullptr;
    decltype(&g_cancellable_cancel) cancel = nullptr;
    decltype(&g_cancellable_is_cancelled) isCancelled = nullptr;

    bool loaded() const
    {
        return storev && storeFinish && lookupv && lookupFinish && free && clearv && clearFinish && objectRef
            && objectUnref && cancellableNew && cancel && isCancelled;
    }

    // Null when the library (or one of its functions) is missing: no keychain then.
    static const SecretLibrary *get()
    {
        static const SecretLibrary library = [] {
            SecretLibrary l;
            QLibrary secret(QStringLiteral("secret-1"), 0);
            if (!secret.load())
                return l;
            // The GObject and GIO functions are found through libsecret, which depends on them.
            auto resolve = [&secret](auto &function, const char *name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(secret.resolve(name));
            };
            resolve(l.storev, "secret_password_storev");
            resolve(l.storeFinish, "secret_password_store_finish");
            resolve(l.lookupv, "secret_password_lookupv");
            resolve(l.lookupFinish, "secret_password_lookup_finish");
            resolve(l.free, "secret_password_free");
            resolve(l.clearv, "secret_password_clearv");
            resolve(l.clearFinish, "secret_password_clear_finish");
            resolve(l.objectRef, "g_object_ref");
            resolve(l.objectUnref, "g_object_unref");
            resolve(l.cancellableNew, "g_cancellable_new");
            resolve(l.cancel, "g_cancellable_cancel");
            resolve(l.isCancelled, "g_cancellable_is_cancelled");
            return l;
        }();
        return library.loaded() ? &library : nullptr;
    }
};

// The item form of earlier builds (QtKeychain's), so a session stored by one of them is still
// found: attributes "user" (the key), "server" (the service) and "type" (the secret is the
// data in base64).
const SecretSchema *itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.qt.keychain";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"type", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The attributes that name one item; the strings must outlive the table.
class ItemAttributes
{
public:
    ItemAttributes(const QString &service, const QString &key)
        : m_service(service.toUtf8()), m_key(key.toUtf8()), m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char *>("user"), m_key.data());
        g_hash_table_insert(m_table, const_cast<char *>("server"), m_service.data());
    }
    ~ItemAttributes() { g_hash_table_unref(m_table); }
    ItemAttributes(const ItemAttributes &) = delete;
    ItemAttributes &operator=(const ItemAttributes &) = delete;

    GHashTable *table() const { return m_table; }
    void addType() { g_hash_table_insert(m_table, const_cast<char *>("type"), const_cast<char *>("base64")); }

private:
    QByteArray m_service;
    QByteArray m_key;
    GHashTable *m_table;
};

// One asynchronous libsecret call, waited for in a main context of its own that is the
// thread's default while it runs: the Secret Service's answers are dispatched there, and
// nothing of Qt's (which runs on the global default context) is. After the time-out the call
// is cancelled, which ends it promptly.
class PrivateWait
{
public:
    PrivateWait(const SecretLibrary &library, std::chrono::milliseconds timeout)
        : m_library(library), m_context(g_main_context_new()), m_cancellable(library.cancellableNew()), m_timeout(timeout)
    {
        g_main_context_push_thread_default(m_context);
    }
    ~PrivateWait()
    {
        if (m_result)
            m_library.objectUnref(m_result);
        m_library.objectUnref(m_cancellable);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    }
    PrivateWait(const PrivateWait &) = delete;
    PrivateWait &operator=(const PrivateWait &) = delete;

    GCancellable *cancellable() const { return m_cancellable; }
    static void onDone(GObject *, GAsyncResult *result, gpointer self)
    {
        auto *wait = static_cast<PrivateWait *>(self);
        wait->m_result = static_cast<GAsyncResult *>(wait->m_library.objectRef(result));
    }

    // Call after starting the call with onDone and this; returns its result to finish.
    GAsyncResult *wait()
    {
        GSource *timer = g_timeout_source_new(guint(m_timeout.count()));
        g_source_set_callback(
            timer,
            [](gpointer self) -> gboolean {
                auto *wait = static_cast<PrivateWait *>(self);
                wait->m_library.cancel(wait->m_cancellable);
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(timer, m_context);
        while (!m_result)
            g_main_context_iteration(m_context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        return m_result;
    }
    bool timedOut() const { return m_library.isCancelled(m_cancellable); }

private:
    const SecretLibrary &m_library;
    GMainContext *m_context;
    GCancellable *m_cancellable;
    GAsyncResult *m_result = nullptr;
    std::chrono::milliseconds m_timeout;
};

// The error's text for the log; it never holds the secret.
QString describe(GError *error, bool timedOut)
{
    if (timedOut)
        return QStringLiteral("keychain did not answer");
    return QStringLiteral("keychain error: ") + QString::fromUtf8(error ? error->message : "unknown");
}

const QString kNoLibrary = QStringLiteral("keychain library (libsecret) not found");

} // namespace

LibsecretSecretStore::LibsecretSecretStore(QObject *parent)
    : LibsecretSecretStore(kDefaultTimeout, parent)
{
}

LibsecretSecretStore::LibsecretSecretStore(std::chrono::milliseconds timeout, QObject *parent)
    : SecretStore(parent), m_timeout(timeout)
{
}

SecretStore::Status LibsecretSecretStore::write(const QString &service, const QString &key, const QByteArray &data, QString *error)
{
    const SecretLibrary *library = SecretLibrary::get();
    if (!library) {
        if (error)
            *error = kNoLibrary;
        return Status::Failure;
    }
    ItemAttributes attributes(service, key);
    attributes.addType();
    const QByteArray label = service.toUtf8();
    const QByteArray secret = data.toBase64();
    PrivateWait call(*library, m_timeout);
    library->storev(itemSchema(), attributes.table(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(),
                    call.cancellable(), &PrivateWait::onDone, &call);
    GError *failure = nullptr;
    const bool stored = library->storeFinish(call.wait(), &failure);
    if (stored && !failure)
        return Status::Success;
    if (error)
        *error = describe(failure, call.timedOut());
    g_clear_error(&failure);
    return Status::Failure;
}

SecretStore::ReadResult LibsecretSecretStore::read(const QString &service, const QString &key)
{
    const SecretLibrary *library = SecretLibrary::get();
    if (!library)
        return {Status::Failure, {}};
    ItemAttributes attributes(service, key);
    PrivateWait call(*library, m_timeout);
    library->lookupv(itemSchema(), attributes.table(), call.cancellable(), &PrivateWait::onDone, &call);
    GError *failure = nullptr;
    gchar *secret = library->lookupFinish(call.wait(), &failure);
    if (failure) {
        g_clear_error(&failure);
        return {Status::Failure, {}};
    }
    if (!secret)
        return {Status::NotFound, {}};
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(secret), QByteArray::AbortOnBase64DecodingErrors);
    library->free(secret);
    if (!decoded)
        return {Status::Failure, {}};
    return {Status::Success, std::move(*decoded)};
}

SecretStore::Status LibsecretSecretStore::remove(const QString &service, const QString &key)
{
    const SecretLibrary *library = SecretLibrary::get();
    if (!library)
        return Status::Failure;
    ItemAttributes attributes(service, key);
    PrivateWait call(*library, m_timeout);
    library->clearv(itemSchema(), attributes.table(), call.cancellable(), &PrivateWait::onDone, &call);
    GError *failure = nullptr;
    const bool removed = library->clearFinish(call.wait(), &failure);
    if (failure) {
        g_clear_error(&failure);
        return Status::Failure;
    }
    return removed ? Status::Success : Status::NotFound;
}

} // namespace vantrel::platform
