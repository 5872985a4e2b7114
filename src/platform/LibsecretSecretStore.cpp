// libsecret first: glib names struct members "signals", which Qt defines as a macro.
#include <libsecret/secret.h>

#include "platform/LibsecretSecretStore.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <coroutine>
#include <utility>

namespace vantrel::platform {

namespace {

using Status = SecretStore::Status;
using Result = SecretStore::Result;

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

// One asynchronous GLib call: start it with &GAsyncCall::done and the call's address, then
// co_await call.result(). GLib's default main context (Qt's event loop) delivers it.
// It lives in the awaiting coroutine's frame, which stays until the answer came.
class GAsyncCall
{
public:
    GAsyncCall() = default;
    ~GAsyncCall()
    {
        if (m_result)
            g_object_unref(m_result);
    }
    GAsyncCall(const GAsyncCall &) = delete;
    GAsyncCall &operator=(const GAsyncCall &) = delete;

    static void done(GObject *, GAsyncResult *result, gpointer self)
    {
        auto *call = static_cast<GAsyncCall *>(self);
        call->m_result = G_ASYNC_RESULT(g_object_ref(result));
        if (call->m_waiter)
            std::exchange(call->m_waiter, {}).resume();
    }

    class Awaiter
    {
    public:
        explicit Awaiter(GAsyncCall *call) : m_call(call) {}
        bool await_ready() const noexcept { return m_call->m_result != nullptr; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_call->m_waiter = waiter; }
        GAsyncResult *await_resume() const noexcept { return m_call->m_result; }

    private:
        GAsyncCall *m_call;
    };
    Awaiter result() { return Awaiter(this); }

private:
    GAsyncResult *m_result = nullptr;
    std::coroutine_handle<> m_waiter;
};

// Owns what libsecret hands back.
struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
};
struct ItemList {
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};
struct ServiceRef {
    SecretService *service = nullptr;
    ~ServiceRef() { g_clear_object(&service); }
};

// Answers arrive only through a GLib event loop; without one (Qt built or run without GLib's
// dispatcher) a call would wait for ever, so there is no keychain.
bool glibRunsHere()
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

QString describe(const GError *error)
{
    return QStringLiteral("keychain error: ") + QString::fromUtf8(error ? error->message : "unknown");
}

Result failed(Status status, const GError *error)
{
    return Result{status, {}, describe(error)};
}

// A bus without the Secret Service (nothing owns the name, nothing can be started for it)
// or no session bus at all.
bool isServiceMissing(const GError *error)
{
    if (!error)
        return false;
    if (error->domain == G_DBUS_ERROR)
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER
            || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED
            || error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error->code == G_DBUS_ERROR_DISCONNECTED;
    return error->domain == G_IO_ERROR && (error->code == G_IO_ERROR_CLOSED || error->code == G_IO_ERROR_NOT_FOUND);
}

Status statusOf(const GError *error)
{
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return Status::Locked;
    return isServiceMissing(error) ? Status::Unavailable : Status::Failure;
}

// The Secret Service with an open session (libsecret keeps one per process once it is open);
// none, with the reason in result, where no keychain answers.
QCoro::Task<SecretService *> openService(Result &result)
{
    if (!glibRunsHere()) {
        result = Result{Status::Unavailable, {}, QStringLiteral("keychain error: no GLib event loop")};
        co_return nullptr;
    }
    GAsyncCall call;
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, &GAsyncCall::done, &call);
    ErrorHolder failure;
    SecretService *service = secret_service_get_finish(co_await call.result(), &failure.error);
    if (!service)
        result = failed(Status::Unavailable, failure.error);
    co_return service;
}

// The items of service and key, unlocked where the keychain let us: an unlock prompt shows when
// the collection is locked, and its items stay locked when the user dismisses it.
QCoro::Task<Status> findItems(SecretService *service, GHashTable *attributes, SecretSearchFlags flags, ItemList &found,
                              Result &result)
{
    GAsyncCall call;
    secret_service_search(service, itemSchema(), attributes, SecretSearchFlags(flags | SECRET_SEARCH_UNLOCK), nullptr,
                          &GAsyncCall::done, &call);
    ErrorHolder failure;
    found.items = secret_service_search_finish(service, co_await call.result(), &failure.error);
    if (failure.error) {
        result = failed(statusOf(failure.error), failure.error);
        co_return result.status;
    }
    for (GList *item = found.items; item; item = item->next) {
        if (secret_item_get_locked(SECRET_ITEM(item->data))) {
            result = Result{Status::Locked, {}, QStringLiteral("keychain error: the keychain stayed locked")};
            co_return Status::Locked;
        }
    }
    co_return found.items ? Status::Success : Status::NotFound;
}

} // namespace

QCoro::Task<Result> LibsecretSecretStore::write(const QString &service, const QString &key, const QByteArray &data)
{
    Result result;
    ServiceRef secrets;
    secrets.service = co_await openService(result);
    if (!secrets.service)
        co_return result;
    ItemAttributes attributes(service, key);
    attributes.addType();
    const QByteArray label = service.toUtf8();
    const QByteArray secret = data.toBase64();
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GAsyncCall call;
    // A locked collection is unlocked first, through a prompt when the keychain needs one.
    secret_service_store(secrets.service, itemSchema(), attributes.table(), SECRET_COLLECTION_DEFAULT, label.constData(),
                         value, nullptr, &GAsyncCall::done, &call);
    secret_value_unref(value);
    ErrorHolder failure;
    const bool stored = secret_service_store_finish(secrets.service, co_await call.result(), &failure.error);
    if (stored && !failure.error)
        co_return Result{Status::Success, {}, {}};
    // A dismissed unlock leaves the collection locked: libsecret then reports IS_LOCKED.
    co_return failed(failure.error ? statusOf(failure.error) : Status::Failure, failure.error);
}

QCoro::Task<Result> LibsecretSecretStore::read(const QString &service, const QString &key)
{
    Result result;
    ServiceRef secrets;
    secrets.service = co_await openService(result);
    if (!secrets.service)
        co_return result;
    // Not secret_password_lookup(): it answers a dismissed unlock as "no item", which would
    // read as nobody having signed in.
    ItemAttributes attributes(service, key);
    ItemList found;
    const Status search = co_await findItems(secrets.service, attributes.table(), SECRET_SEARCH_LOAD_SECRETS, found, result);
    if (search == Status::NotFound)
        co_return Result{Status::NotFound, {}, {}};
    if (search != Status::Success)
        co_return result;
    SecretValue *value = secret_item_get_secret(SECRET_ITEM(found.items->data));
    // Unlocked only after the search loaded the secrets (elsewhere, meanwhile): read as locked,
    // and a retry reads it.
    if (!value)
        co_return Result{Status::Locked, {}, QStringLiteral("keychain error: the item was locked when read")};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(bytes, qsizetype(length)), QByteArray::AbortOnBase64DecodingErrors);
    secret_value_unref(value);
    if (!decoded)
        co_return Result{Status::Failure, {}, QStringLiteral("keychain error: the item is not in the expected form")};
    co_return Result{Status::Success, std::move(*decoded), {}};
}

QCoro::Task<Result> LibsecretSecretStore::remove(const QString &service, const QString &key)
{
    Result result;
    ServiceRef secrets;
    secrets.service = co_await openService(result);
    if (!secrets.service)
        co_return result;
    // Found (and unlocked) first: secret_password_clear() answers a dismissed unlock as
    // "nothing to delete", and the item would outlive a sign-out unnoticed.
    ItemAttributes attributes(service, key);
    ItemList found;
    const Status search = co_await findItems(secrets.service, attributes.table(), SECRET_SEARCH_ALL, found, result);
    if (search == Status::NotFound)
        co_return Result{Status::NotFound, {}, {}};
    if (search != Status::Success)
        co_return result;
    for (GList *item = found.items; item; item = item->next) {
        GAsyncCall call;
        secret_item_delete(SECRET_ITEM(item->data), nullptr, &GAsyncCall::done, &call);
        ErrorHolder failure;
        if (!secret_item_delete_finish(SECRET_ITEM(item->data), co_await call.result(), &failure.error))
            co_return failed(statusOf(failure.error), failure.error);
    }
    co_return Result{Status::Success, {}, {}};
}

} // namespace vantrel::platform
