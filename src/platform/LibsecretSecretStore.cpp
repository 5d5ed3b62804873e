#include "platform/LibsecretSecretStore.h"

#include <libsecret/secret.h>

namespace quorvanta {

namespace {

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
    bool unavailable = false;
    if (domain == G_IO_ERROR) {
        // No session bus to reach (none running, or none that can be started here). A cancelled call is not.
        unavailable = code != G_IO_ERROR_CANCELLED;
    } else if (domain == G_DBUS_ERROR) {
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

LibsecretSecretStore::~LibsecretSecretStore()
{
    // A prefetch still running ends before the store does.
    if (m_prefetched.valid())
        m_prefetched.wait();
}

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
    m_prefetched = std::async(std::launch::async, [service, accounts] {
                       QHash<QString, ReadResult> answers;
                       for (const QString &account : accounts)
                           answers.insert(prefetchKey(service, account), lookUp(service, account));
                       return answers;
                   }).share();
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
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(vaultSchema(), nullptr, &error, "service", s.constData(),
                                                            "account", a.constData(), nullptr);
    if (error)
        return std::unexpected(takeError(error));
    if (!value)
        return std::optional<QByteArray>{};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return std::optional<QByteArray>{std::move(result)};
}

std::expected<void, SecretStoreError> LibsecretSecretStore::write(const QString &service, const QString &account,
                                                                  const QByteArray &value)
{
    {
        std::lock_guard lock(m_lock);
        m_prefetchUsable.remove(prefetchKey(service, account));
    }
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray label = QStringLiteral("Quorvanta: %1").arg(account).toUtf8();
    SecretValue *secret = secret_value_new(value.constData(), value.size(), "text/plain");
    GError *error = nullptr;
    const gboolean ok = secret_password_store_binary_sync(vaultSchema(), SECRET_COLLECTION_DEFAULT,
                                                          label.constData(), secret, nullptr, &error, "service",
                                                          s.constData(), "account", a.constData(), nullptr);
    secret_value_unref(secret);
    if (error)
        return std::unexpected(takeError(error));
    if (!ok)
        return std::unexpected(SecretStoreError{SecretStoreError::Kind::status, -1, {}});
    return {};
}

std::expected<bool, SecretStoreError> LibsecretSecretStore::remove(const QString &service, const QString &account)
{
    {
        std::lock_guard lock(m_lock);
        m_prefetchUsable.remove(prefetchKey(service, account));
    }
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(vaultSchema(), nullptr, &error, "service", s.constData(),
                                                        "account", a.constData(), nullptr);
    if (error)
        return std::unexpected(takeError(error));
    return removed != FALSE;
}

} // namespace quorvanta
