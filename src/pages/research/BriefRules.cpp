/*
 * Decides which falsifiers a brief sends, and whether it may be filed, from the texts passed in.
 * chosenFalsifiers yields the distinct list whose size canFile tests, and draftToAdd keeps a
 * written list trimmed and without repeats.
 */
#include "pages/research/BriefRules.h"

#include <optional>

namespace quorvanta::BriefRules {

QStringList chosenFalsifiers(const QStringList &candidateOrder, const QSet<QString> &picked,
                             const QStringList &written)
{
    QStringList out;
    QSet<QString> seen;
    auto add = [&](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            return;
        // Compared trimmed but kept as first met: "ROE falls" followed by " ROE falls " gives one
        // entry, the untouched first form.
        seen.insert(trimmed);
        out.append(text);
    };
    for (const QString &text : candidateOrder) {
        if (picked.contains(text))
            add(text);
    }
    // A ticked text no longer among the candidates still counts.
    QStringList others;
    for (const QString &text : picked) {
        if (!candidateOrder.contains(text))
            others.append(text);
    }
    // A QSet has no fixed order, so sorting gives the same list on each call.
    others.sort();
    for (const QString &text : others)
        add(text);
    for (const QString &text : written)
        add(text);
    return out;
}

bool canFile(const QString &edge, const QStringList &chosen)
{
    return !edge.trimmed().isEmpty() && chosen.size() >= falsifiersNeeded;
}

QString counterText(qsizetype chosen)
{
    return QString::number(chosen) + QStringLiteral(" of 3");
}

std::optional<QString> draftToAdd(const QString &draft, const QStringList &written)
{
    const QString trimmed = draft.trimmed();
    if (trimmed.isEmpty() || written.contains(trimmed))
        return std::nullopt;
    return trimmed;
}

} // namespace quorvanta::BriefRules
