#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace quorvanta {

// The sentence for a desktop without a usable system keyring: what is missing and what provides one.
QString noKeyringText();

// Why the keyring did not do what it was asked, in a sentence for the user.
QString keyringCancelledText();
QString keyringLockedText();

// A failure of the system's secret store. `status` carries the store's own code and message; `unavailable`
// means no Secret Service could be reached at all (no session bus, nothing providing the service, or no
// default keyring in it), with the system's text in `systemMessage`; `cancelled` that the user dismissed the
// keyring's prompt; `locked` that the keyring stayed locked (its unlock was refused or never answered).
struct SecretStoreError
{
    enum class Kind { status, unexpectedData, unavailable, cancelled, locked };
    Kind kind = Kind::status;
    int code = 0;
    QString systemMessage;

    QString message() const;
};

// Generic-password items of the system's secret store: one item per (service, account).
// Implementations are safe to call from any thread.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The item's bytes, or no value when there is no such item.
    virtual std::expected<std::optional<QByteArray>, SecretStoreError> read(const QString &service,
                                                                           const QString &account) = 0;
    // Stores the bytes under (service, account), replacing an earlier item.
    virtual std::expected<void, SecretStoreError> write(const QString &service, const QString &account,
                                                        const QByteArray &value) = 0;
    // True when an item was removed, false when there was none.
    virtual std::expected<bool, SecretStoreError> remove(const QString &service, const QString &account) = 0;
};

} // namespace quorvanta
