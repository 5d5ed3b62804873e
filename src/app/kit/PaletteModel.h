#pragma once

#include "app/kit/PaletteCommand.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

// The command palette's filtering and selection rules, free of any view.
namespace PaletteModel {

// Subsequence match over characters (grapheme clusters); lower is better, nothing when the query's characters
// do not all appear in order. Each unmatched haystack character costs one before the first match and two
// after it. The query is compared as given (the caller lowercases it).
std::optional<int> fuzzyMatchScore(const QString &query, const QString &haystack);

// The query lowercased and trimmed of spaces and tabs (not line breaks) at both ends.
QString normalizedQuery(const QString &query);

// The commands matching `query`, best first; equal scores keep list order. An empty query keeps all.
QList<PaletteCommand> filtered(const QList<PaletteCommand> &commands, const QString &query);

// The selection after the list changed: kept when still listed, else the first entry, none for an empty list.
std::optional<QString> syncSelection(const QList<PaletteCommand> &list, const std::optional<QString> &selection);

// The selection moved by `step` rows, stopping at either end; none selected moves to the first row.
std::optional<QString> moveSelection(const QList<PaletteCommand> &list, const std::optional<QString> &selection,
                                     int step);

// The command Return runs: the selected one, else the first; nothing for an empty list.
std::optional<PaletteCommand> commandToRun(const QList<PaletteCommand> &list,
                                           const std::optional<QString> &selection);

} // namespace PaletteModel

} // namespace quorvanta
