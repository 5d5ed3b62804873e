#pragma once

#include <QMap>
#include <QString>

#include <expected>
#include <optional>

namespace quorvanta {

// What the broker login and the connections store need of the application's secret store (the keyring
// vault): the three item operations by account name, and the vault's Kite credential helpers. The vault
// adapts to it; tests use an in-memory store. What only reads is const.
class BrokerKeyring
{
public:
    struct Error
    {
        QString description; // the vault's own description of the failure

        QString message() const { return description; }
        bool operator==(const Error &) const = default;
    };

    virtual ~BrokerKeyring() = default;

    // The stored text, or no value when the account holds no item.
    virtual std::expected<std::optional<QString>, Error> read(const QString &account) const = 0;
    virtual std::expected<void, Error> write(const QString &value, const QString &account) = 0;
    // True when an item was removed, false when there was none.
    virtual std::expected<bool, Error> remove(const QString &account) = 0;

    // All three Kite credentials stored and non-empty; a read failure counts as absent.
    virtual bool kiteCredentialsComplete() const = 0;
    // The stored, non-empty values of the Kite fields that are not secret, by field key.
    virtual QMap<QString, QString> kiteShareableValues() const = 0;
    // Removes the API key, the API secret and the access token, in that order, stopping at the first
    // failure. The pinned account is left alone.
    virtual std::expected<void, Error> deleteKiteCredentials() = 0;
};

} // namespace quorvanta
