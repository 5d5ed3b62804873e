/*
 * Ranks palette commands against a typed query and works out which one is selected. `filtered`
 * normalizes the query, scores each command's text and sorts by score; the selection functions
 * then look up an id in the list they are given. Nothing is kept between calls, so the caller
 * holds both list and selection.
 */
#include "app/kit/PaletteModel.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvanta::PaletteModel {

namespace {

QStringList graphemes(const QString &text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            parts.append(text.mid(start, end - start));
        start = end;
    }
    return parts;
}

QString firstGrapheme(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text;
}

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Gives -1 both for no selection and for an id no longer listed; the callers rely on that.
int indexOf(const QList<PaletteCommand> &list, const std::optional<QString> &id)
{
    if (!id)
        return -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == *id)
            return int(i);
    }
    return -1;
}

} // namespace

// Matches greedily from the left without looking for a tighter fit: "ab" in "a ab" takes the first
// "a", giving 2 gaps plus 2 unmatched, a score of 4. Characters after the last match count too, so
// longer texts rank lower.
std::optional<int> fuzzyMatchScore(const QString &query, const QString &haystack)
{
    const QStringList q = graphemes(query);
    if (q.isEmpty())
        return 0;
    const QStringList h = graphemes(haystack);
    qsizetype p = 0;
    int matched = 0;
    int gaps = 0;
    for (const QString &character : h) {
        // Lowercasing can lengthen a string, so only the first cluster of the result is compared.
        if (p < q.size() && firstGrapheme(character.toLower()) == q[p]) {
            ++p;
            ++matched;
        } else if (matched > 0) {
            ++gaps;
        }
    }
    if (p < q.size())
        return std::nullopt;
    return gaps + (int(h.size()) - matched);
}

QString normalizedQuery(const QString &query)
{
    const QString lower = query.toLower();
    qsizetype begin = 0;
    qsizetype end = lower.size();
    while (begin < end && isSpaceOrTab(lower[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(lower[end - 1]))
        --end;
    return lower.mid(begin, end - begin);
}

QList<PaletteCommand> filtered(const QList<PaletteCommand> &commands, const QString &query)
{
    const QString q = normalizedQuery(query);
    if (q.isEmpty())
        return commands;
    QList<std::pair<int, PaletteCommand>> kept;
    for (const PaletteCommand &command : commands) {
        // The joining space lets a query run from title into subtitle: "chat nav" matches "chat
        // navigate".
        const QString haystack = command.title.toLower() + u' ' + command.subtitle.value_or(QString()).toLower();
        if (const auto score = fuzzyMatchScore(q, haystack))
            kept.append({*score, command});
    }
    // Only scores are compared, so stability is what keeps ties in list order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<PaletteCommand> result;
    result.reserve(kept.size());
    for (auto &entry : kept)
        result.append(std::move(entry.second));
    return result;
}

std::optional<QString> syncSelection(const QList<PaletteCommand> &list, const std::optional<QString> &selection)
{
    if (list.isEmpty())
        return std::nullopt;
    if (indexOf(list, selection) >= 0)
        return selection;
    return list.first().id;
}

std::optional<QString> moveSelection(const QList<PaletteCommand> &list, const std::optional<QString> &selection,
                                     int step)
{
    if (list.isEmpty())
        return selection;
    const int i = indexOf(list, selection);
    // With no listed selection `i` is -1, so a step of 1 gives row 0 and a step of -1 is clamped
    // to it. The clamp needs a non-empty list, hence the earlier return.
    const int next = std::clamp(i + step, 0, int(list.size()) - 1);
    return list[next].id;
}

std::optional<PaletteCommand> commandToRun(const QList<PaletteCommand> &list,
                                           const std::optional<QString> &selection)
{
    if (list.isEmpty())
        return std::nullopt;
    const int i = indexOf(list, selection);
    return list[i >= 0 ? i : 0];
}

} // namespace quorvanta::PaletteModel
