/*
 * Builds the string that stands for the decision-relevant part of a snapshot.
 * voiceContextRevision() cleans and sorts the two lists, writes four fields as compact JSON text
 * with a fixed key order, and hashes its UTF-8 bytes. The functions keep no state, so equal input
 * gives an equal revision; a change to trimming, ordering, escaping or key order changes the
 * digests.
 */
#include "voice/VoiceContextRevision.h"

#include <QCryptographicHash>

#include <algorithm>
#include "core/PrintfText.h"

namespace quorvanta {

namespace {

bool isTrimmed(char32_t c)
{
    // A line feed is not trimmed: it survives cleaning and is later written as an escape.
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

} // namespace

QStringList voiceCleanList(const QStringList &entries)
{
    QStringList out;
    for (const QString &entry : entries) {
        const QList<uint> scalars = entry.toUcs4();
        qsizetype begin = 0;
        qsizetype end = scalars.size();
        // Scanning whole code points keeps surrogate pairs intact. "\t job 1 " becomes "job 1",
        // with the inner space kept.
        while (begin < end && isTrimmed(scalars.at(begin)))
            ++begin;
        while (end > begin && isTrimmed(scalars.at(end - 1)))
            --end;
        if (begin == end)
            continue;
        out.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData() + begin), end - begin));
    }
    return out;
}

QString voiceCanonicalString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'\t': out.append(QLatin1StringView("\\t")); break;
        case U'\n': out.append(QLatin1StringView("\\n")); break;
        case U'\r': out.append(QLatin1StringView("\\r")); break;
        case U'"': out.append(QLatin1StringView("\\\"")); break;
        case U'\\': out.append(QLatin1StringView("\\\\")); break;
        default:
            if (c < 0x20)
                out.append(printfText("\\u%04x", static_cast<unsigned>(c)));
            else
                out.append(QString::fromUcs4(&c, 1));
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString voiceCanonicalList(const QStringList &entries)
{
    // Sort by the code points of the composed form; UTF-16 order differs above the basic plane.
    QList<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(entries.size());
    // The composed form is only the sort key; the entry is written in the form it came in. U+FF21
    // sorts before U+1F600 here, whereas UTF-16 would put the surrogate pair first.
    for (const QString &entry : entries)
        keyed.append({entry.normalized(QString::NormalizationForm_C).toUcs4(), entry});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList written;
    written.reserve(keyed.size());
    for (const auto &item : keyed)
        written.append(voiceCanonicalString(item.second));
    return QLatin1Char('[') + written.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString digestHex(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

QString voiceContextRevision(const VoiceContextSnapshot &snapshot)
{
    // No spaces, keys in alphabetical order. One job "a" on page "home" gives
    // {"active_jobs":["a"],"current_surface":"home","focused_entity":"","pending_inputs":[]}.
    const QString canonical = QLatin1StringView("{\"active_jobs\":") + voiceCanonicalList(voiceCleanList(snapshot.activeJobs))
        + QLatin1StringView(",\"current_surface\":") + voiceCanonicalString(snapshot.currentSurface)
        + QLatin1StringView(",\"focused_entity\":") + voiceCanonicalString(snapshot.focusedEntity)
        + QLatin1StringView(",\"pending_inputs\":") + voiceCanonicalList(voiceCleanList(snapshot.pendingInputs))
        + QLatin1Char('}');
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    return QLatin1StringView("sha256:") + digestHex(digest);
}

} // namespace quorvanta
