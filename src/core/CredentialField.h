#pragma once

#include <QList>
#include <QString>

namespace quorvanta {

// One field of a broker venue's credential form. `key` is the suffix of the field's vault account.
struct CredentialField
{
    QString key;
    QString label;
    QString hint;
    bool isSecret = false;

    bool operator==(const CredentialField &) const = default;

    // The Zerodha Kite venue's three fields, in form order.
    static const QList<CredentialField> &zerodhaKite();
};

} // namespace quorvanta
