#include "platform/LibsecretSecretStore.h"

#include <libsecret/secret.h>

#include <thread>

#include <dlfcn.h>

namespace quorvanta {

namespace {

// libsecret, and the GIO it brings with it, is loaded at the keyring's first use (the start-up prefetch's
// worker) rather than with the program: the program starts without mapping and relocating a dozen libraries.
struct SecretCalls
{
    decltype(&secret_password_lookup_binary_sync) lookup = nullptr;
    decltype(&secret_password_store_binary_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_value_get) valueBytes = nullptr;
    decltype(&secret_value_new) newValue = nullptr;
    decltype(&secret_value_unref) unrefValue = nullptr;
    QString loadError; // empty once every call was found
};

template <typename Function>
void resolveCall(void *library, const char *name, Function &function, QString &error)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && error.isEmpty())
        error = QStringLiteral("libsecret has no %1").arg(QLatin1String(name));
}

const SecretCalls &secretCalls()
{
    static const SecretCalls calls = [] {
        SecretCalls c;
        void *library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *reason = dlerror();
            c.loadError = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("libsecret-1.so.0 is missing");
            return c;
        }
        resolveCall(library, "secret_password_lookup_binary_sync", c.lookup, c.loadError);
        resolveCall(library, "secret_password_store_binary_sync", c.store, c.loadError);
        resolveCall(library, "secret_password_clear_sync", c.clear, c.loadError);
        resolveCall(library, "secret_value_get", c.valueBytes, c.loadError);
        resolveCall(library, "secret_value_new", c.newValue, c.loadError);
        resolveCall(library, "secret_value_unref", c.unrefValue, c.loadError);
        return c;
    }();
    return calls;
}

// Without libsecret there is no keyring to reach, as without a Secret Service.
SecretStoreError noLibsecret(const SecretCalls &calls)
{
    return SecretStoreError{SecretStoreError::Kind::unavailable, -1, calls.loadError};
}

const SecretSchema *vaultSchema()
{
    static const SecretSchema schema = {
        "in.quorvanta.core.vault",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

SecretStoreError takeError(GError *error)
{
    SecretStoreError result =
        LibsecretSecretStore::errorFor(error->domain, error->code, QString::fromUtf8(error->message));
    g_error_free(error);
    return result;
}

} // namespace

SecretStoreError LibsecretSecretStore::errorFor(quint32 domain, int code, const QString &systemMessage)
{
    // GIO's error domains by their names (the quarks G_IO_ERROR and G_DBUS_ERROR stand for), without GIO.
    const GQuark ioError = g_quark_from_static_string("g-io-error-quark");
    const GQuark dbusError = g_quark_from_static_string("g-dbus-error-quark");
    const GQuark secretError = g_quark_from_static_string("secret-error"); // SECRET_ERROR, without libsecret
    bool unavailable = false;
    // The keyring stayed locked: a prompt that was cancelled, and (GNOME Keyring) an unlock prompt that was
    // dismissed or never answered, which it reports as a locked collection.
    if ((domain == ioError && code == G_IO_ERROR_CANCELLED) || (domain == secretError && code == SECRET_ERROR_IS_LOCKED))
        return SecretStoreError{SecretStoreError::Kind::locked, code, systemMessage};
    if (domain == ioError) {
        // No session bus to reach (none running, or none that can be started here).
        unavailable = true;
    } else if (domain == dbusError) {
        switch (code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:   // nothing provides org.freedesktop.secrets
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:    // the service runs but has no default keyring
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED: // the service's activation failed
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            unavailable = true;
            break;
        default:
            break;
        }
    }
    return SecretStoreError{unavailable ? SecretStoreError::Kind::unavailable : SecretStoreError::Kind::status, code,
                            systemMessage};
}

// A prefetch still running (held by an unanswered unlock prompt, say) is left to end on its own thread, which
// owns everything it uses.
LibsecretSecretStore::~LibsecretSecretStore() = default;

QString LibsecretSecretStore::prefetchKey(const QString &service, const QString &account)
{
    return service + QLatin1Char('\n') + account;
}

void LibsecretSecretStore::prefetch(const QString &service, const QStringList &accounts)
{
    std::lock_guard lock(m_lock);
    if (m_prefetched.valid())
        return; // one prefetch per store
    for (const QString &account : accounts)
        m_prefetchUsable.insert(prefetchKey(service, account), true);
    std::promise<QHash<QString, ReadResult>> answering;
    m_prefetched = answering.get_future().share();
    // At the process's own priority: the GLib threads the first keyring call starts (its D-Bus connection's
    // worker among them) carry every later keyring call, and a thread keeps the priority of the one that made it.
    // Made from a thread ten steps nicer, they held a sign-in's session write beside busy processors for seconds.
    std::thread([service, accounts, answering = std::move(answering)]() mutable {
        QHash<QString, ReadResult> answers;
        for (const QString &account : accounts)
            answers.insert(prefetchKey(service, account), lookUp(service, account));
        answering.set_value(std::move(answers));
    }).detach();
}

std::expected<std::optional<QByteArray>, SecretStoreError> LibsecretSecretStore::read(const QString &service,
                                                                                     const QString &account)
{
    std::shared_future<QHash<QString, ReadResult>> prefetched;
    const QString key = prefetchKey(service, account);
    {
        std::lock_guard lock(m_lock);
        auto usable = m_prefetchUsable.find(key);
        if (usable != m_prefetchUsable.end() && *usable) {
            *usable = false;
            prefetched = m_prefetched;
        }
    }
    if (prefetched.valid())
        return prefetched.get().value(key);
    return lookUp(service, account);
}

LibsecretSecretStore::ReadResult LibsecretSecretStore::lookUp(const QString &service, const QString &account)
{
    const SecretCalls &calls = secretCalls();
    if (!calls.loadError.isEmpty())
        return std::unexpected(noLibsecret(calls));
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    SecretValue *value = calls.lookup(vaultSchema(), nullptr, &error, "service", s.constData(), "account",
                                      a.constData(), nullptr);
    if (error)
        return std::unexpected(takeError(error));
    if (!value)
        return std::optional<QByteArray>{};
    gsize length = 0;
    const gchar *bytes = calls.valueBytes(value, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    calls.unrefValue(value);
    return std::optional<QByteArray>{std::move(result)};
}

std::expected<void, SecretStoreError> LibsecretSecretStore::write(const QString &service, const QString &account,
                                                                  const QByteArray &value)
{
    {
        std::lock_guard lock(m_lock);
        m_prefetchUsable.remove(prefetchKey(service, account));
    }
    const SecretCalls &calls = secretCalls();
    if (!calls.loadError.isEmpty())
        return std::unexpected(noLibsecret(calls));
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray label = QStringLiteral("Quorvanta: %1").arg(account).toUtf8();
    SecretValue *secret = calls.newValue(value.constData(), value.size(), "text/plain");
    GError *error = nullptr;
    const gboolean ok = calls.store(vaultSchema(), SECRET_COLLECTION_DEFAULT,
                                                          label.constData(), secret, nullptr, &error, "service",
                                                          s.constData(), "account", a.constData(), nullptr);
    calls.unrefValue(secret);
    if (error)
        return std::unexpected(takeError(error));
    if (!ok) // no error, nothing stored: the prompt the store raised was dismissed
        return std::unexpected(SecretStoreError{SecretStoreError::Kind::locked, -1, {}});
    return {};
}

std::expected<bool, SecretStoreError> LibsecretSecretStore::remove(const QString &service, const QString &account)
{
    {
        std::lock_guard lock(m_lock);
        m_prefetchUsable.remove(prefetchKey(service, account));
    }
    const SecretCalls &calls = secretCalls();
    if (!calls.loadError.isEmpty())
        return std::unexpected(noLibsecret(calls));
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    const gboolean removed = calls.clear(vaultSchema(), nullptr, &error, "service", s.constData(), "account",
                                         a.constData(), nullptr);
    if (error)
        return std::unexpected(takeError(error));
    return removed != FALSE;
}

} // namespace quorvanta
