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
    SecretStoreError result;
    result.kind = SecretStoreError::Kind::status;
    result.code = error->code;
    result.systemMessage = QString::fromUtf8(error->message);
    g_error_free(error);
    return result;
}

} // namespace

std::expected<std::optional<QByteArray>, SecretStoreError> LibsecretSecretStore::read(const QString &service,
                                                                                     const QString &account)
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
