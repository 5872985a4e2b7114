// libsecret first: glib names struct members "signals", which Qt defines as a macro.
#include <libsecret/secret.h>

#include "platform/LibsecretSecretStore.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLibrary>
#include <QList>
#include <QThread>

#include <coroutine>
#include <utility>

namespace vantrel::platform {

namespace {

using Status = SecretStore::Status;
using Result = SecretStore::Result;

// libsecret, and the GLib object system and GIO it brings, load at the keychain's first use
// rather than with the program: a dozen libraries and their initialisers less before the
// first window shows. (GLib itself comes with Qt.) Loaded once, never unloaded. No GObject
// cast macros below: they would call into the object system directly.
struct SecretLibrary {
    decltype(&secret_service_get) serviceGet = nullptr;
    decltype(&secret_service_get_finish) serviceGetFinish = nullptr;
    decltype(&secret_service_search) search = nullptr;
    decltype(&secret_service_search_finish) searchFinish = nullptr;
    decltype(&secret_service_store) store = nullptr;
    decltype(&secret_service_store_finish) storeFinish = nullptr;
    decltype(&secret_item_get_locked) itemLocked = nullptr;
    decltype(&secret_item_get_secret) itemSecret = nullptr;
    decltype(&secret_item_delete) itemDelete = nullptr;
    decltype(&secret_item_delete_finish) itemDeleteFinish = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    decltype(&secret_error_get_quark) secretErrorQuark = nullptr;
    decltype(&g_dbus_error_quark) dbusErrorQuark = nullptr;
    decltype(&g_io_error_quark) ioErrorQuark = nullptr;
    decltype(&g_object_ref) objectRef = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_cancellable_new) cancellableNew = nullptr;
    decltype(&g_cancellable_cancel) cancel = nullptr;

    bool loaded() const
    {
        return serviceGet && serviceGetFinish && search && searchFinish && store && storeFinish && itemLocked
            && itemSecret && itemDelete && itemDeleteFinish && valueNew && valueGet && valueUnref && secretErrorQuark
            && dbusErrorQuark && ioErrorQuark && objectRef && objectUnref && cancellableNew && cancel;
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
            resolve(l.serviceGet, "secret_service_get");
            resolve(l.serviceGetFinish, "secret_service_get_finish");
            resolve(l.search, "secret_service_search");
            resolve(l.searchFinish, "secret_service_search_finish");
            resolve(l.store, "secret_service_store");
            resolve(l.storeFinish, "secret_service_store_finish");
            resolve(l.itemLocked, "secret_item_get_locked");
            resolve(l.itemSecret, "secret_item_get_secret");
            resolve(l.itemDelete, "secret_item_delete");
            resolve(l.itemDeleteFinish, "secret_item_delete_finish");
            resolve(l.valueNew, "secret_value_new");
            resolve(l.valueGet, "secret_value_get");
            resolve(l.valueUnref, "secret_value_unref");
            resolve(l.secretErrorQuark, "secret_error_get_quark");
            resolve(l.dbusErrorQuark, "g_dbus_error_quark");
            resolve(l.ioErrorQuark, "g_io_error_quark");
            resolve(l.objectRef, "g_object_ref");
            resolve(l.objectUnref, "g_object_unref");
            resolve(l.cancellableNew, "g_cancellable_new");
            resolve(l.cancel, "g_cancellable_cancel");
            return l;
        }();
        return library.loaded() ? &library : nullptr;
    }
};

// The library once the first call loaded it (a call only ever follows a successful load).
const SecretLibrary &lib()
{
    return *SecretLibrary::get();
}

void stopWaitingForAnswers();

// Cancelled when the application quits: a call still waiting then (an unlock prompt nobody
// answered) ends while the application lets its last tasks finish, and libsecret takes its
// prompt down. Nothing waits for it otherwise.
GCancellable *quitting()
{
    static GCancellable *const cancellable = [] {
        GCancellable *c = lib().cancellableNew();
        if (auto *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, [c, app] {
                lib().cancel(c);
                QMetaObject::invokeMethod(app, &stopWaitingForAnswers, Qt::QueuedConnection);
            });
        }
        return c;
    }();
    return cancellable;
}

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

// One asynchronous GLib call: start it with &GAsyncCall::done and call.userData(), then
// co_await call.result(). GLib's default main context (Qt's event loop) delivers the answer.
//
// Once the application quits, no call waits for its answer any more: it gives none (a null
// result). libsecret does not always answer a call cancelled while its unlock prompt is up
// (the answer did not come within the time quitting allows), and a call that never resumes
// keeps its coroutine, and every coroutine awaiting it, for good. libsecret keeps the call's
// state until it answers; an answer nobody waits for any more is dropped there.
class GAsyncCall
{
    struct State {
        GAsyncResult *result = nullptr;
        std::coroutine_handle<> waiter;
        bool answered = false;
        bool abandoned = false; // the call went before libsecret answered
        ~State()
        {
            if (result)
                lib().objectUnref(result);
        }
        void wake()
        {
            s_waiting.removeOne(this);
            if (waiter)
                std::exchange(waiter, {}).resume();
        }
    };

public:
    GAsyncCall() = default;
    ~GAsyncCall()
    {
        s_waiting.removeOne(m_state);
        if (m_state->answered)
            delete m_state;
        else
            m_state->abandoned = true;
    }
    GAsyncCall(const GAsyncCall &) = delete;
    GAsyncCall &operator=(const GAsyncCall &) = delete;

    gpointer userData() const { return m_state; }

    static void done(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *state = static_cast<State *>(data);
        state->answered = true;
        if (state->abandoned) {
            delete state;
            return;
        }
        state->result = static_cast<GAsyncResult *>(lib().objectRef(result));
        state->wake();
    }

    // The application quits: every call still waiting resumes without its answer.
    static void stopWaiting()
    {
        s_quitting = true;
        const QList<State *> waiting = s_waiting;
        for (State *state : waiting) {
            // A call resumed before it may have ended another one meanwhile.
            if (s_waiting.contains(state))
                state->wake();
        }
    }

    class Awaiter
    {
    public:
        explicit Awaiter(GAsyncCall *call) : m_state(call->m_state) {}
        bool await_ready() const noexcept { return m_state->answered || s_quitting; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            m_state->waiter = waiter;
            s_waiting.append(m_state);
        }
        // Null when the application quit before the answer came.
        GAsyncResult *await_resume() const noexcept { return m_state->result; }

    private:
        State *m_state;
    };
    Awaiter result() { return Awaiter(this); }

private:
    // Main thread only, like every keychain call.
    static inline QList<State *> s_waiting;
    static inline bool s_quitting = false;
    State *m_state = new State;
};

void stopWaitingForAnswers()
{
    GAsyncCall::stopWaiting();
}

// The result of a call the application quit before it was answered.
Result unansweredAtQuit()
{
    return Result{Status::Failure, {}, QStringLiteral("keychain error: the application quit before the keychain answered")};
}

// Owns what libsecret hands back.
struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
};
struct ItemList {
    GList *items = nullptr;
    ~ItemList() { g_list_free_full(items, reinterpret_cast<GDestroyNotify>(lib().objectUnref)); }
};
struct ServiceRef {
    SecretService *service = nullptr;
    ~ServiceRef()
    {
        if (service)
            lib().objectUnref(service);
    }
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
    if (error->domain == lib().dbusErrorQuark())
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER
            || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED
            || error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error->code == G_DBUS_ERROR_DISCONNECTED;
    return error->domain == lib().ioErrorQuark() && (error->code == G_IO_ERROR_CLOSED || error->code == G_IO_ERROR_NOT_FOUND);
}

Status statusOf(const GError *error)
{
    if (g_error_matches(error, lib().secretErrorQuark(), SECRET_ERROR_IS_LOCKED))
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
    if (!SecretLibrary::get()) {
        result = Result{Status::Unavailable, {}, QStringLiteral("keychain error: libsecret is not installed")};
        co_return nullptr;
    }
    GAsyncCall call;
    lib().serviceGet(SECRET_SERVICE_OPEN_SESSION, quitting(), &GAsyncCall::done, call.userData());
    GAsyncResult *answer = co_await call.result();
    if (!answer) {
        result = unansweredAtQuit();
        co_return nullptr;
    }
    ErrorHolder failure;
    SecretService *service = lib().serviceGetFinish(answer, &failure.error);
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
    lib().search(service, itemSchema(), attributes, SecretSearchFlags(flags | SECRET_SEARCH_UNLOCK), quitting(),
                          &GAsyncCall::done, call.userData());
    GAsyncResult *answer = co_await call.result();
    if (!answer) {
        result = unansweredAtQuit();
        co_return result.status;
    }
    ErrorHolder failure;
    found.items = lib().searchFinish(service, answer, &failure.error);
    if (failure.error) {
        result = failed(statusOf(failure.error), failure.error);
        co_return result.status;
    }
    for (GList *item = found.items; item; item = item->next) {
        if (lib().itemLocked(static_cast<SecretItem *>(item->data))) {
            result = Result{Status::Locked, {}, QStringLiteral("keychain error: the keychain stayed locked")};
            co_return Status::Locked;
        }
    }
    co_return found.items ? Status::Success : Status::NotFound;
}

// The items stored under service and key, on the keychain opened into `secrets`: Success with
// `found` filled, NotFound, or a failure that `result` describes.
QCoro::Task<Status> findStored(const QString &service, const QString &key, SecretSearchFlags flags, ServiceRef &secrets,
                               ItemList &found, Result &result)
{
    secrets.service = co_await openService(result);
    if (!secrets.service)
        co_return Status::Failure;
    ItemAttributes attributes(service, key);
    const Status search = co_await findItems(secrets.service, attributes.table(), flags, found, result);
    co_return search;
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
    SecretValue *value = lib().valueNew(secret.constData(), secret.size(), "text/plain");
    GAsyncCall call;
    // A locked collection is unlocked first, through a prompt when the keychain needs one.
    lib().store(secrets.service, itemSchema(), attributes.table(), SECRET_COLLECTION_DEFAULT, label.constData(),
                         value, quitting(), &GAsyncCall::done, call.userData());
    lib().valueUnref(value);
    GAsyncResult *answer = co_await call.result();
    if (!answer)
        co_return unansweredAtQuit();
    ErrorHolder failure;
    const bool stored = lib().storeFinish(secrets.service, answer, &failure.error);
    if (stored && !failure.error)
        co_return Result{Status::Success, {}, {}};
    // A dismissed unlock leaves the collection locked: libsecret then reports IS_LOCKED.
    co_return failed(failure.error ? statusOf(failure.error) : Status::Failure, failure.error);
}

QCoro::Task<Result> LibsecretSecretStore::read(const QString &service, const QString &key)
{
    Result result;
    ServiceRef secrets;
    ItemList found;
    // Not secret_password_lookup(): it answers a dismissed unlock as "no item", which would
    // read as nobody having signed in.
    const Status search = co_await findStored(service, key, SECRET_SEARCH_LOAD_SECRETS, secrets, found, result);
    if (search == Status::NotFound)
        co_return Result{Status::NotFound, {}, {}};
    if (search != Status::Success)
        co_return result;
    SecretValue *value = lib().itemSecret(static_cast<SecretItem *>(found.items->data));
    // Unlocked only after the search loaded the secrets (elsewhere, meanwhile): read as locked,
    // and a retry reads it.
    if (!value)
        co_return Result{Status::Locked, {}, QStringLiteral("keychain error: the item was locked when read")};
    gsize length = 0;
    const gchar *bytes = lib().valueGet(value, &length);
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(bytes, qsizetype(length)), QByteArray::AbortOnBase64DecodingErrors);
    lib().valueUnref(value);
    if (!decoded)
        co_return Result{Status::Failure, {}, QStringLiteral("keychain error: the item is not in the expected form")};
    co_return Result{Status::Success, std::move(*decoded), {}};
}

QCoro::Task<Result> LibsecretSecretStore::remove(const QString &service, const QString &key)
{
    Result result;
    ServiceRef secrets;
    ItemList found;
    // Found (and unlocked) first: secret_password_clear() answers a dismissed unlock as
    // "nothing to delete", and the item would outlive a sign-out unnoticed.
    const Status search = co_await findStored(service, key, SECRET_SEARCH_ALL, secrets, found, result);
    if (search == Status::NotFound)
        co_return Result{Status::NotFound, {}, {}};
    if (search != Status::Success)
        co_return result;
    for (GList *item = found.items; item; item = item->next) {
        GAsyncCall call;
        auto *secretItem = static_cast<SecretItem *>(item->data);
        lib().itemDelete(secretItem, quitting(), &GAsyncCall::done, call.userData());
        GAsyncResult *answer = co_await call.result();
        if (!answer)
            co_return unansweredAtQuit();
        ErrorHolder failure;
        if (!lib().itemDeleteFinish(secretItem, answer, &failure.error))
            co_return failed(statusOf(failure.error), failure.error);
    }
    co_return Result{Status::Success, {}, {}};
}

} // namespace vantrel::platform
