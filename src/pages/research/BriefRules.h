#pragma once

// The decision brief's rules: which falsifiers count and when the brief can be filed.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta::BriefRules {

inline constexpr int falsifiersNeeded = 3;

// The falsifiers sent: the ticked candidates in the core's order, then the written ones in order, each text
// once and blank texts left out (a text both ticked and written counts once).
QStringList chosenFalsifiers(const QStringList &candidateOrder, const QSet<QString> &picked,
                             const QStringList &written);
// A non-blank edge sentence and at least three distinct falsifiers.
bool canFile(const QString &edge, const QStringList &chosen);
// "2 of 3"; the count is not capped.
QString counterText(qsizetype chosen);
// The draft added to the written list: trimmed, non-empty and not yet written; else nothing.
std::optional<QString> draftToAdd(const QString &draft, const QStringList &written);

} // namespace quorvanta::BriefRules
