/*
 * Turns loosely typed JSON scalars into optional text, numbers, booleans and integers. Each
 * single-key reader for text, numbers and booleans drops absent and null values through one shared
 * helper, converts by JSON type, and ends in one shared throw when no conversion fits. Integers
 * are built on the number reader, so they accept the same input. The key-list overloads repeat the
 * single-key reads in the caller's order. The helpers at the end work on text that has already
 * been read.
 */
#include "ipo/IPOLenient.h"

#include <QByteArray>
#include <QLocale>

#include <cmath>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace quorvanta {

namespace {

const QString kStringExpected = QStringLiteral("a string");
const QString kNumberExpected = QStringLiteral("a number");
const QString kBoolExpected = QStringLiteral("a boolean");

// Extends the object's path by the key, so the failure names the exact field. Since it never
// returns, the readers can end with this call and need no return after it.
[[noreturn]] void failScalar(const JsonObjectReader &object, QLatin1StringView key, const QString &expected,
                             const char *description)
{
    const JsonPath step(&object.path(), key);
    throw DecodeFailure{DecodeError{DecodeError::Kind::WrongType, step.toString(), {}, expected,
                                    QString::fromLatin1(description)}};
}

// The value under the key, or none for an absent key or null.
std::optional<QJsonValue> present(const JsonObjectReader &object, QLatin1StringView key)
{
    const auto it = object.raw().constFind(key);
    if (it == object.raw().constEnd() || it.value().isNull() || it.value().isUndefined())
        return std::nullopt;
    return it.value();
}

// The C library's string-to-double conversion in the C locale, whatever locale the process runs in.
std::optional<double> parseCDouble(const QString &text)
{
    // Built once on first use and kept for the life of the process. Under a process locale with a
    // decimal comma, plain strtod would stop at the dot in "12.5" and the full-length check below
    // would refuse the text.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod skips leading white space by itself, so it has to be refused here; trailing white
    // space fails the full-length check.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const char *begin = bytes.constData();
    char *end = nullptr;
    const double value = strtod_l(begin, &end, cLocale);
    // The whole text must be used up: "12.5" passes, "12.5x" stops at the x and gives no value.
    // Range errors are not tested, so "1e999" comes back as infinity.
    if (end == begin || end != begin + bytes.size())
        return std::nullopt;
    return value;
}

// Expects text already trimmed and in lower case, and matches whole words only. Empty text is not
// on the list, so it does not count as missing.
bool isMissingNumberWord(const QString &lowered)
{
    static const std::array<QString, 6> words = {
        QStringLiteral("unknown"), QStringLiteral("n/a"), QStringLiteral("na"), QStringLiteral("not available"),
        QString(QChar(0x2014)), QStringLiteral("-")};
    for (const QString &word : words) {
        if (lowered == word)
            return true;
    }
    return false;
}

template<class T, class Reader>
std::optional<T> firstOfKeys(const JsonObjectReader &object, IPOKeys keys, Reader read)
{
    for (QLatin1StringView key : keys) {
        // Tests for presence, not truth: a 0 or false under the first key is an answer and ends
        // the search.
        if (auto v = read(object, key))
            return v;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> lenientString(const JsonObjectReader &object, QLatin1StringView key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (value->isString())
        return value->toString();
    if (value->isDouble()) {
        // Whole numbers go through the integer form, so 5.0 reads as "5"; a fraction such as 12.5
        // falls through to the shortest text that gives back the same double.
        if (const auto whole = jsonExactInteger(*value))
            return QString::number(*whole);
        const double d = value->toDouble();
        if (std::trunc(d) == d)
            return std::nullopt; // a whole number beyond 64 bits has no text of its own here
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    failScalar(object, key, kStringExpected, "Expected a string or numeric scalar");
}

std::optional<double> lenientNumber(const JsonObjectReader &object, QLatin1StringView key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (value->isDouble())
        return value->toDouble();
    if (value->isString()) {
        QString cleaned = value->toString();
        // Commas go wherever they stand, without a check of the grouping: "₹1,25,000" becomes
        // 125000. Trimming comes after the sign is removed, because "₹ 450" leaves a leading blank
        // that parseCDouble would refuse.
        cleaned.remove(QLatin1Char(','));
        cleaned.remove(QChar(0x20B9));
        cleaned = cleaned.trimmed();
        if (isMissingNumberWord(cleaned.toLower()))
            return std::nullopt;
        if (const auto parsed = parseCDouble(cleaned))
            return parsed;
    }
    // Reached by booleans, arrays, objects and text that does not parse, including text left empty
    // after the clean-up.
    failScalar(object, key, kNumberExpected, "Expected a number or numeric string");
}

std::optional<bool> lenientBool(const JsonObjectReader &object, QLatin1StringView key)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    if (value->isBool())
        return value->toBool();
    if (value->isDouble()) {
        // Every whole number other than 0 is true, so 2 and -1 are too; a fraction such as 0.5
        // leaves this branch and fails below.
        if (const auto whole = jsonExactInteger(*value))
            return *whole != 0;
    } else if (value->isString()) {
        // Case is ignored but blanks are not trimmed: "YES" is true, while "yes " matches neither
        // list and fails.
        const QString word = value->toString().toLower();
        for (const char *yes : {"true", "yes", "verified", "1"}) {
            if (word == QLatin1StringView(yes))
                return true;
        }
        for (const char *no : {"false", "no", "unverified", "0"}) {
            if (word == QLatin1StringView(no))
                return false;
        }
    }
    failScalar(object, key, kBoolExpected, "Expected a boolean scalar");
}

std::optional<qint64> lenientInteger(const JsonObjectReader &object, QLatin1StringView key)
{
    const auto number = lenientNumber(object, key);
    if (!number)
        return std::nullopt;
    // 12.9 gives 12 and -12.9 gives -12.
    return truncatedInt64(*number);
}

std::optional<QString> lenientString(const JsonObjectReader &object, IPOKeys keys)
{
    return firstOfKeys<QString>(object, keys, [](const JsonObjectReader &o, QLatin1StringView k) {
        return lenientString(o, k);
    });
}

std::optional<double> lenientNumber(const JsonObjectReader &object, IPOKeys keys)
{
    return firstOfKeys<double>(object, keys, [](const JsonObjectReader &o, QLatin1StringView k) {
        return lenientNumber(o, k);
    });
}

std::optional<bool> lenientBool(const JsonObjectReader &object, IPOKeys keys)
{
    return firstOfKeys<bool>(object, keys, [](const JsonObjectReader &o, QLatin1StringView k) {
        return lenientBool(o, k);
    });
}

// Does not use firstOfKeys, which would take an out-of-range number such as 1e30 for an absent one
// and go on to the next key.
std::optional<qint64> lenientInteger(const JsonObjectReader &object, IPOKeys keys)
{
    // The first key whose number is present decides, even when that number has no integer.
    for (QLatin1StringView key : keys) {
        if (const auto number = lenientNumber(object, key))
            return truncatedInt64(*number);
    }
    return std::nullopt;
}

// Only zero-length text is dropped; text made of blanks stays a value.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

QStringList splitExchangeSegment(const QString &segment)
{
    QStringList out;
    for (const QString &piece : segment.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(piece.at(begin)))
            ++begin;
        while (end > begin && blank(piece.at(end - 1)))
            --end;
        out.append(piece.mid(begin, end - begin));
    }
    return out;
}

QString capitalisedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Only white space starts a new word, so "non-recurring" becomes "Non-recurring", and an
    // acronym loses its capitals: "IPO gain" becomes "Ipo Gain".
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            wordStart = true;
            out.append(c);
        } else {
            out.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = false;
        }
    }
    return out;
}

} // namespace quorvanta
