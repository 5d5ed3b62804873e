#pragma once

#include <QString>

#include <functional>

namespace quorvanta {

// One line the account session asks the application event log to record.
struct AuthEvent
{
    enum class Category { Auth, Error };
    Category category = Category::Auth;
    QString name;   // e.g. "auth.signin"
    QString detail; // empty: no detail

    // "auth" or "error", as the event log prints it.
    QString categoryWord() const { return category == Category::Auth ? QStringLiteral("auth") : QStringLiteral("error"); }
    bool operator==(const AuthEvent &) const = default;
};

using AuthEventSink = std::function<void(const AuthEvent &)>;

} // namespace quorvanta
