#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace quorvanta {

// A failure of the secret store.
struct VaultError
{
    enum class Kind {
        Store,          // the store refused or failed; `detail` is its own description
        UnreadableItem, // the stored value is not text
        Unavailable,    // no system keyring could be reached at all
    };
    Kind kind = Kind::Store;
    QString detail;

    QString message() const;
    bool operator==(const VaultError &) const = default;
};

// What the account session needs of the system keyring: one secret text per account name.
class SessionVault
{
public:
    virtual ~SessionVault() = default;
    // The stored text, or none when the account holds nothing.
    virtual std::expected<std::optional<QString>, VaultError> read(const QString &account) = 0;
    virtual std::expected<void, VaultError> write(const QString &account, const QString &value) = 0;
    // Whether something was removed.
    virtual std::expected<bool, VaultError> remove(const QString &account) = 0;
};

} // namespace quorvanta
