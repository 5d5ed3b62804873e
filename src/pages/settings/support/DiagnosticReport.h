#pragma once

#include "core/Diagnostics.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quorvanta {

class AppState;
class AuthManager;

namespace DiagnosticReport {

// What the report reads of the state and the account session now.
DiagnosticInputs inputsFrom(const AppState &app, const AuthManager &auth);
// A fresh report (a new reference every time), with what it takes from the keyring read on the keyring thread.
// Besides the stored keys the report builder scrubs, the account session token and the core's bearer token are
// taken out of its text too.
QCoro::Task<Diagnostics::Report> build(AppState &app, const AuthManager &auth);

// Writes `text` as UTF-8 without a byte-order mark to `path`, atomically (written aside, then moved into
// place), readable and writable by the owner only (mode 0600). The error's description on failure.
std::expected<void, QString> save(const QString &path, const QString &text);

} // namespace DiagnosticReport

} // namespace quorvanta
