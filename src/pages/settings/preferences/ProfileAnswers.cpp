/*
 * Converts between a stored FinancialProfile and the questionnaire's answers, where numbers and
 * exclusions are editable text and multiple choices are sets. An edit goes through loaded, then
 * refusal, then built; built does not check anything itself, so refusal has to be asked first. The
 * text helpers come in pairs, formatPercent with readDecimal and joinExclusions with
 * splitExclusions, so that an untouched answer survives the trip. A change to one of a pair needs
 * the matching change in the other.
 */
#include "pages/settings/preferences/ProfileAnswers.h"

#include "pages/settings/preferences/ProfileOptions.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace quorvanta::ProfileRules {

using namespace Qt::Literals::StringLiterals;

namespace {

// A tab is a control character and not in the Separator_Space category, so it is tested by itself.
// Line breaks are in neither group and count as text.
bool isSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A QSet has no dependable order; sorting makes the same choices give the same list each time.
QStringList sortedMembers(const QSet<QString> &set)
{
    return sortedByCodePoint(QStringList(set.cbegin(), set.cend()));
}

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// These are the cases nextPiece would otherwise split, unquote or trim.
bool needsQuotes(const QString &exclusion)
{
    return exclusion.contains(u',') || exclusion.contains(u'"') || trimSpaces(exclusion) != exclusion;
}

// One piece of an exclusions line starting at `from`: the piece and where the next one starts (past the comma),
// or -1 at the end of the line.
std::pair<QString, qsizetype> nextPiece(const QString &text, qsizetype from)
{
    // Looks past leading spaces for an opening quote; `from` stays as it is for the unquoted
    // reading at the end.
    qsizetype i = from;
    while (i < text.size() && isSpace(text.at(i)))
        ++i;
    if (i < text.size() && text.at(i) == u'"') {
        QString quoted;
        qsizetype j = i + 1;
        bool closed = false;
        while (j < text.size()) {
            if (text.at(j) == u'"') {
                // Two quotes in a row stand for one and do not close the piece, so this test comes
                // before the closing one.
                if (j + 1 < text.size() && text.at(j + 1) == u'"') {
                    quoted += u'"';
                    j += 2;
                    continue;
                }
                closed = true;
                ++j;
                break;
            }
            quoted += text.at(j);
            ++j;
        }
        if (closed) {
            // Whatever follows the closing quote up to the next comma belongs to the same piece.
            const qsizetype comma = text.indexOf(u',', j);
            const QString rest = text.mid(j, comma < 0 ? -1 : comma - j);
            // Spaces after the closing quote go; anything else there joins the quoted text.
            qsizetype keep = rest.size();
            while (keep > 0 && isSpace(rest.at(keep - 1)))
                --keep;
            // For `"a, b" x, c` the quoted part is `a, b` and the rest is ` x`, giving `a, b x`;
            // the next piece starts after the second comma.
            return {quoted + rest.left(keep), comma < 0 ? -1 : comma + 1};
        }
        // An open quote is an ordinary character.
    }
    // Starts over from `from`, so an open quote stays in the text and no longer protects commas:
    // `"a, b` gives `"a` and then `b`.
    const qsizetype comma = text.indexOf(u',', from);
    return {trimSpaces(text.mid(from, comma < 0 ? -1 : comma - from)), comma < 0 ? -1 : comma + 1};
}

} // namespace

int riskRank(const QString &riskComfort)
{
    if (riskComfort == "conservative"_L1)
        return 0;
    if (riskComfort == "aggressive"_L1)
        return 2;
    return 1;
}

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    // For text of nothing but spaces, begin has reached end and the result is empty.
    return text.mid(begin, end - begin);
}

bool confirms(const QString &typed)
{
    // Only the typed text is lowered, so confirmationPhrase itself must stay in lower case. Spaces
    // between the words have to match exactly.
    return trimSpaces(typed).toLower() == QString::fromUtf16(confirmationPhrase);
}

QStringList sortedByCodePoint(QStringList texts)
{
    // Comparing QStrings directly goes by UTF-16 units, which puts U+1F600 (a surrogate pair)
    // before U+FF21; comparing as UCS-4 puts it after.
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return texts;
}

std::optional<double> readDecimal(const QString &text)
{
    if (text.isEmpty() || text.at(0).isSpace())
        return std::nullopt;
    QByteArray bytes = text.toUtf8();
    // A leading plus sign is part of a C decimal number.
    qsizetype start = bytes.startsWith('+') ? 1 : 0;
    // std::from_chars takes no plus sign, so it is skipped by hand. Without this check "+-5" would
    // then be read as -5.
    if (start == 1 && (bytes.size() == 1 || bytes.at(1) == '-' || bytes.at(1) == '+'))
        return std::nullopt;
    double value = 0;
    const char *first = bytes.constData() + start;
    const char *last = bytes.constData() + bytes.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The end check refuses trailing text such as "12%", and the finite check refuses "inf" and
    // "nan", which from_chars accepts.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatPercent(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString joinExclusions(const QStringList &exclusions)
{
    QStringList pieces;
    for (const QString &exclusion : exclusions) {
        // `a, "b"` becomes `"a, ""b"""`, which nextPiece turns back into the same text.
        if (needsQuotes(exclusion))
            pieces << u'"' + QString(exclusion).replace(u"\""_s, u"\"\""_s) + u'"';
        else
            pieces << exclusion;
    }
    return pieces.join(", "_L1);
}

QStringList splitExclusions(const QString &text)
{
    QStringList out;
    qsizetype from = 0;
    // nextPiece gives -1 after the last piece. Empty text passes through once and yields an empty
    // list; repeated exclusions are kept.
    while (from >= 0) {
        auto [piece, next] = nextPiece(text, from);
        if (!piece.isEmpty())
            out << piece;
        from = next;
    }
    return sortedByCodePoint(out);
}

QString describeAllocation(const Allocation &allocation)
{
    const auto share = [](const std::optional<double> &value, const QString &name) {
        return value ? formatPercent(*value) + u"% "_s + name : name + u" not set"_s;
    };
    return share(allocation.core, u"core"_s) + u" \u00B7 "_s + share(allocation.satellite, u"satellite"_s)
        + u" \u00B7 "_s + share(allocation.cash, u"cash"_s);
}

ProfileAnswers loaded(const FinancialProfile &stored, ProfileAnswers answers)
{
    answers.horizon = stored.horizon;
    answers.experience = stored.experience;
    answers.updateFrequency = stored.updateFrequency;
    answers.riskComfort = stored.riskComfort;
    answers.consent = stored.consent;
    answers.taxRegime = stored.taxRegime;
    answers.benchmark = stored.standingBenchmark;
    answers.goals = setOf(stored.goals);
    answers.markets = setOf(stored.markets);
    answers.interests = setOf(stored.interests);
    answers.tooHard = setOf(stored.tooHard);

    // Cleared first, so that a mix or split in the answers passed in cannot outlast the stored
    // one.
    answers.mix.clear();
    answers.keptAllocation = {};
    const Allocation split{stored.corePct, stored.satellitePct, stored.cashPct};
    // A preset is matched only when all three shares are there and exactly equal. A split of 70
    // and 20 with no cash share falls through to keptMix; one with no shares at all leaves the mix
    // unanswered.
    if (split.core && split.satellite && split.cash) {
        for (const ProfileOptions::MixPreset &preset : ProfileOptions::mixPresets()) {
            if (preset.core == *split.core && preset.satellite == *split.satellite && preset.cash == *split.cash)
                answers.mix = preset.key;
        }
    }
    if (answers.mix.isEmpty() && !split.isEmpty()) {
        answers.keptAllocation = split;
        answers.mix = ProfileAnswers::keptMix;
    }

    answers.nameCap = stored.singleNameCapPct ? formatPercent(*stored.singleNameCapPct) : QString();
    answers.sectorCap = stored.sectorCapPct ? formatPercent(*stored.sectorCapPct) : QString();
    answers.homeCurrency = stored.homeCurrency.isEmpty() ? u"INR"_s : stored.homeCurrency;
    answers.exclusionsText = joinExclusions(stored.exclusions);
    return answers;
}

bool lowersRisk(const ProfileAnswers &answers, const std::optional<FinancialProfile> &stored)
{
    // Going from aggressive (2) to moderate (1) is lowering. An unanswered comfort also ranks 1,
    // so it counts as lowering against a stored aggressive one.
    return stored && riskRank(answers.riskComfort) < riskRank(stored->riskComfort);
}

std::optional<QString> refusal(const ProfileAnswers &answers, const std::optional<FinancialProfile> &stored)
{
    if (lowersRisk(answers, stored) && !confirms(answers.riskPhrase))
        return u"Type the phrase \""_s + QString::fromUtf16(confirmationPhrase) + u"\" to confirm."_s;
    // Only a preset's total is checked: 70 + 20 + 10 passes, 97 in all does not. A kept split is
    // not held to the range, so a stored one cannot block other edits.
    if (const auto preset = ProfileOptions::mixPreset(answers.mix)) {
        const double total = preset->core + preset->satellite + preset->cash;
        if (!(total >= 98 && total <= 102))
            return u"Allocation must total 98\u2013102%."_s;
    }
    return std::nullopt;
}

FinancialProfile built(const ProfileAnswers &answers, const std::optional<FinancialProfile> &stored)
{
    FinancialProfile p;
    p.horizon = answers.horizon;
    p.goals = sortedMembers(answers.goals);
    p.markets = sortedMembers(answers.markets);
    p.experience = answers.experience;
    p.interests = sortedMembers(answers.interests);
    p.updateFrequency = answers.updateFrequency;
    p.riskComfort = answers.riskComfort;
    p.consent = answers.consent;
    // An edit keeps the stored creation time; a first profile starts from 0.
    p.createdTs = stored ? stored->createdTs : 0;
    p.updatedTs = 0;
    p.standingBenchmark = answers.benchmark;
    if (const auto preset = ProfileOptions::mixPreset(answers.mix)) {
        p.corePct = preset->core;
        p.satellitePct = preset->satellite;
        p.cashPct = preset->cash;
    } else if (answers.mix == ProfileAnswers::keptMix) {
        p.corePct = answers.keptAllocation.core;
        p.satellitePct = answers.keptAllocation.satellite;
        p.cashPct = answers.keptAllocation.cash;
    }
    // Text that readDecimal does not accept, including an empty field, leaves the cap unset.
    p.singleNameCapPct = readDecimal(answers.nameCap);
    p.sectorCapPct = readDecimal(answers.sectorCap);
    p.homeCurrency = answers.homeCurrency.isEmpty() ? u"INR"_s : answers.homeCurrency.toUpper();
    // The answer "none" and no answer at all are both stored as empty text.
    p.taxRegime = answers.taxRegime == "none"_L1 ? QString() : answers.taxRegime;
    p.tooHard = sortedMembers(answers.tooHard);
    p.exclusions = splitExclusions(answers.exclusionsText);
    return p;
}

} // namespace quorvanta::ProfileRules
