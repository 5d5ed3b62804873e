#pragma once

// Reading the core's JSON replies into wire types.
//
// A wire type T is read by `static T fromJson(const JsonReader &)`. Inside it, `reader.object()` gives a
// JsonObjectReader whose required/optional/value/guarded/firstOf reads follow the decoding rules:
//   - required: absent key → missing key; null → null value; wrong JSON type → wrong type;
//   - optional: absent or null → no value; wrong JSON type fails;
//   - value (tolerant): absent or null → the given default; wrong JSON type fails;
//   - guarded: any failure reading the key (also inside a nested value) → the given default.
// A failure is thrown as DecodeFailure and travels outward to decodeJson(), which returns it as a
// DecodeError with the dotted path of the failing value. No exception ever leaves decodeJson().

#include "model/DecodeError.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <concepts>
#include <expected>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace quorvanta {

struct DecodeFailure
{
    DecodeError error;
};

// One step of the path from the root of a reply to the value being read. Steps live on the decoder's
// stack; the path is only turned into text when a read fails.
class JsonPath
{
public:
    JsonPath() = default;
    JsonPath(const JsonPath *parent, QAnyStringView key) : m_parent(parent), m_key(key), m_isRoot(false) {}
    JsonPath(const JsonPath *parent, qsizetype index) : m_parent(parent), m_index(index), m_isRoot(false) {}

    QString toString() const;

private:
    const JsonPath *m_parent = nullptr;
    QAnyStringView m_key;
    qsizetype m_index = -1;
    bool m_isRoot = true;
};

// The exact integer a JSON number holds: integral and within the signed 64-bit range (3 and 3.0 read 3).
std::optional<qint64> jsonExactInteger(const QJsonValue &value);
// A real number truncated toward zero, or none for NaN, infinities and values beyond 64 bits.
std::optional<qint64> truncatedInt64(double value);

class JsonObjectReader;

template<class T>
struct JsonRead;

class JsonReader
{
public:
    JsonReader(QJsonValue value, const JsonPath &path) : m_value(std::move(value)), m_path(&path) {}

    const QJsonValue &raw() const { return m_value; }
    const JsonPath &path() const { return *m_path; }
    bool isNull() const { return m_value.isNull() || m_value.isUndefined(); }

    QString text() const;
    qint64 integer() const;
    double number() const;
    bool flag() const;
    JsonObjectReader object() const;
    QJsonArray array() const;

    template<class T>
    T read() const
    {
        return JsonRead<T>::read(*this);
    }

    template<class T>
    QList<T> list() const
    {
        const QJsonArray items = array();
        QList<T> out;
        out.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const JsonPath step(m_path, i);
            const JsonReader element(items.at(i), step);
            if (element.isNull())
                element.failNull(JsonRead<T>::expected());
            out.append(JsonRead<T>::read(element));
        }
        return out;
    }

    template<class T>
    QMap<QString, T> map() const;

    [[noreturn]] void failType(const QString &expected) const;
    [[noreturn]] void failNull(const QString &expected) const;
    // The value has the right JSON type but the type refuses it.
    [[noreturn]] void failMalformed(const QString &description) const;

private:
    QJsonValue m_value;
    const JsonPath *m_path;
};

class JsonObjectReader
{
public:
    JsonObjectReader(QJsonObject object, const JsonPath &path) : m_object(std::move(object)), m_path(&path) {}

    const QJsonObject &raw() const { return m_object; }
    const JsonPath &path() const { return *m_path; }

    // Present with a value other than null.
    bool has(QLatin1StringView key) const;

    template<class T>
    T required(QLatin1StringView key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            failMissing(key);
        const JsonPath step(m_path, key);
        const JsonReader reader(it.value(), step);
        if (reader.isNull())
            reader.failNull(JsonRead<T>::expected());
        return JsonRead<T>::read(reader);
    }

    template<class T>
    std::optional<T> optional(QLatin1StringView key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it.value().isNull())
            return std::nullopt;
        const JsonPath step(m_path, key);
        return JsonRead<T>::read(JsonReader(it.value(), step));
    }

    template<class T>
    T value(QLatin1StringView key, T fallback) const
    {
        if (auto v = optional<T>(key))
            return std::move(*v);
        return fallback;
    }

    template<class T>
    T guarded(QLatin1StringView key, T fallback) const
    {
        try {
            return value<T>(key, std::move(fallback));
        } catch (const DecodeFailure &) {
            return fallback;
        }
    }

    template<class T>
    std::optional<T> guardedOptional(QLatin1StringView key) const
    {
        try {
            return optional<T>(key);
        } catch (const DecodeFailure &) {
            return std::nullopt;
        }
    }

    // Alias keys: the first key present with a non-null value (and, with skipEmptyText, not the empty text)
    // gives the field. A wrong type under a key fails, unless `guardEach`, which moves on to the next key.
    template<class T>
    std::optional<T> firstOf(std::initializer_list<QLatin1StringView> keys, bool skipEmptyText = false,
                             bool guardEach = false) const
    {
        for (QLatin1StringView key : keys) {
            std::optional<T> v = guardEach ? guardedOptional<T>(key) : optional<T>(key);
            if (!v)
                continue;
            if constexpr (std::is_same_v<T, QString>) {
                if (skipEmptyText && v->isEmpty())
                    continue;
            }
            return v;
        }
        return std::nullopt;
    }

    // Calls fn(const JsonReader &) on the key's value when present and not null.
    template<class F>
    auto with(QLatin1StringView key, F &&fn) const -> std::optional<std::invoke_result_t<F, const JsonReader &>>
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || it.value().isNull())
            return std::nullopt;
        const JsonPath step(m_path, key);
        return fn(JsonReader(it.value(), step));
    }

    [[noreturn]] void failMissing(QLatin1StringView key) const;

private:
    QJsonObject m_object;
    const JsonPath *m_path;
};

template<class T>
QMap<QString, T> JsonReader::map() const
{
    const JsonObjectReader members = object();
    QMap<QString, T> out;
    for (auto it = members.raw().constBegin(); it != members.raw().constEnd(); ++it) {
        const QString key = it.key();
        const JsonPath step(m_path, key);
        const JsonReader member(it.value(), step);
        if (member.isNull())
            member.failNull(JsonRead<T>::expected());
        out.insert(key, JsonRead<T>::read(member));
    }
    return out;
}

// How each value type is read. Records supply `static T fromJson(const JsonReader &)`.
template<class T>
struct JsonRead
{
    static T read(const JsonReader &r) { return T::fromJson(r); }
    static QString expected() { return QStringLiteral("an object"); }
};

template<>
struct JsonRead<QString>
{
    static QString read(const JsonReader &r) { return r.text(); }
    static QString expected() { return QStringLiteral("a string"); }
};

template<>
struct JsonRead<qint64>
{
    static qint64 read(const JsonReader &r) { return r.integer(); }
    static QString expected() { return QStringLiteral("an integer"); }
};

template<>
struct JsonRead<int>
{
    static int read(const JsonReader &r);
    static QString expected() { return QStringLiteral("a 32-bit integer"); }
};

template<>
struct JsonRead<double>
{
    static double read(const JsonReader &r) { return r.number(); }
    static QString expected() { return QStringLiteral("a number"); }
};

template<>
struct JsonRead<bool>
{
    static bool read(const JsonReader &r) { return r.flag(); }
    static QString expected() { return QStringLiteral("a boolean"); }
};

template<>
struct JsonRead<QJsonValue>
{
    static QJsonValue read(const JsonReader &r) { return r.raw(); }
    static QString expected() { return QStringLiteral("a value"); }
};

template<>
struct JsonRead<QJsonObject>
{
    static QJsonObject read(const JsonReader &r);
    static QString expected() { return QStringLiteral("an object"); }
};

template<class T>
struct JsonRead<QList<T>>
{
    static QList<T> read(const JsonReader &r) { return r.list<T>(); }
    static QString expected() { return QStringLiteral("a list"); }
};

template<>
struct JsonRead<QStringList>
{
    static QStringList read(const JsonReader &r) { return r.list<QString>(); }
    static QString expected() { return QStringLiteral("a list"); }
};

template<class T>
struct JsonRead<QMap<QString, T>>
{
    static QMap<QString, T> read(const JsonReader &r) { return r.map<T>(); }
    static QString expected() { return QStringLiteral("an object"); }
};

// Parses a body and reads it as T. Not JSON at all (an empty body, an HTML page) fails as malformed at the root.
std::expected<QJsonValue, DecodeError> parseJsonBody(const QByteArray &body);

template<class T>
std::expected<T, DecodeError> decodeJsonValue(const QJsonValue &value)
{
    try {
        const JsonPath root;
        return JsonRead<T>::read(JsonReader(value, root));
    } catch (const DecodeFailure &failure) {
        return std::unexpected(failure.error);
    }
}

// Reads a body through a whole QJsonDocument.
template<class T>
std::expected<T, DecodeError> decodeJsonDocument(const QByteArray &body)
{
    auto value = parseJsonBody(body);
    if (!value)
        return std::unexpected(value.error());
    return decodeJsonValue<T>(*value);
}

// A type whose replies can be large reads its body itself with
// `static std::expected<T, DecodeError> fromBody(const QByteArray &)`, to the same value or error as the document.
template<class T>
std::expected<T, DecodeError> decodeJson(const QByteArray &body)
{
    if constexpr (requires { { T::fromBody(body) } -> std::same_as<std::expected<T, DecodeError>>; })
        return T::fromBody(body);
    else
        return decodeJsonDocument<T>(body);
}

} // namespace quorvanta
