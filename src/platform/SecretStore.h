#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace quorvanta {

// The sentence for a desktop without a usable system keyring: what is missing and what provides one.
QString noKeyringText();

// The keyring stayed locked, in a sentence for the user. GNOME Keyring reports an unlock prompt the user cancelled
// as a keyring left locked, so the sentence holds for both.
QString keyringLockedText();

// A failure of the system's secret store, as every layer above it reports one. `status` carries the store's own
// code and message; `unexpectedData` an item whose bytes could not be read as text; `unavailable` means no Secret
// Service could be reached at all (no session bus, nothing providing the service, or no default keyring in it),
// with the system's text in `systemMessage`; `locked` that the keyring stayed locked: its prompt was cancelled or
// not answered (the Secret Service does not tell the two apart).
struct SecretStoreError
{
    enum class Kind { status, unexpectedData, unavailable, locked };
    Kind kind = Kind::status;
    int code = 0;          // the keyring's status code, for every kind but `unexpectedData`
    QString systemMessage; // the keyring's own text for the status, when it gave one

    QString message() const;
    // Equal when both are of the same kind, with the same code for `status` and `unavailable`.
    bool operator==(const SecretStoreError &other) const;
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
