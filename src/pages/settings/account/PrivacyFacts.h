#pragma once

// What the "Privacy on this computer" card reads from this machine: the broker credentials in the keyring, the
// permission bits of the .env file and where the data directory is.

#include "app/kit/Theme.h"
#include "core/Diagnostics.h"

#include <QString>

namespace quorvanta::PrivacyFacts {

struct Fact
{
    QString text;
    ThemeColor tint = ThemeColor::ink;
    bool operator==(const Fact &) const = default;
};

// "system keyring · device-only · 1 venue" (plural from 2), or "system keyring · none stored" for 0.
QString brokerKeys(int venueCount);
// "local .env · mode 600 · owner-only", "local .env · mode 644 — broader than 600" (amber), or the text for no
// file yet.
Fact envFile(const Diagnostics::FileMode &mode);
// The path with every occurrence of the home folder (as a whole folder) written as "~".
QString shownPath(const QString &path, const QString &home);

} // namespace quorvanta::PrivacyFacts
