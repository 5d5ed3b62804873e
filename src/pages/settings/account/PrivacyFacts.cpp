/*
 * Turns facts already read from this computer into short display texts, with no state and no file
 * or keyring access of its own. The .env fact also carries a tint, which warns only when an
 * existing file is open beyond its owner.
 */
#include "pages/settings/account/PrivacyFacts.h"

#include <QRegularExpression>

namespace quorvanta::PrivacyFacts {

QString brokerKeys(int venueCount)
{
    if (venueCount <= 0)
        return QStringLiteral("system keyring \u00b7 none stored");
    return QStringLiteral("system keyring \u00b7 device-only \u00b7 ") + QString::number(venueCount) +
           QStringLiteral(" venue") + (venueCount == 1 ? QString() : QStringLiteral("s"));
}

Fact envFile(const Diagnostics::FileMode &mode)
{
    if (!mode.exists)
        return {QStringLiteral("no .env yet \u2014 created mode 600 on first save"), ThemeColor::ink};
    if (mode.ownerOnly)
        return {QStringLiteral("local .env \u00b7 mode ") + mode.octal + QStringLiteral(" \u00b7 owner-only"), ThemeColor::ink};
    return {QStringLiteral("local .env \u00b7 mode ") + mode.octal + QStringLiteral(" \u2014 broader than 600"),
            ThemeColor::warn};
}

QString shownPath(const QString &path, const QString &home)
{
    // An empty home would leave a pattern that matches before each slash and at the end, turning
    // "/a" into "~/a~".
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    // Only the home folder itself: "/home/al" never turns "/home/alice" into "~ice".
    QString shown = path;
    // Escaping keeps a dot in a folder name literal.
    shown.replace(QRegularExpression(QRegularExpression::escape(home) + QStringLiteral("(?=/|$)")), QStringLiteral("~"));
    return shown;
}

} // namespace quorvanta::PrivacyFacts
