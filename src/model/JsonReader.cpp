/*
 * Turns parsed JSON values into C++ ones, reporting failure inside the decoder by exception. A
 * body first goes through parseJsonBody(), which returns its errors directly; the typed reads then
 * check the value's JSON type before converting it, and throw DecodeFailure with the path when it
 * does not fit. An object reader shares the path pointer of the reader it came from, so the path
 * steps must outlive both.
 */
#include "model/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace quorvanta {

namespace {

// 2^63: the first double past the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

} // namespace

// Climbs from the innermost step to the root, prepending each, so key items, index 2 and key id
// give items.2.id. The root adds nothing, so a failure there has an empty path.
QString JsonPath::toString() const
{
    QStringList steps;
    for (const JsonPath *p = this; p && !p->m_isRoot; p = p->m_parent)
        steps.prepend(p->m_index >= 0 ? QString::number(p->m_index) : p->m_key.toString());
    return steps.join(QLatin1Char('.'));
}

std::optional<qint64> truncatedInt64(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    // -2^63 fits a qint64 but 2^63 does not, hence < on one side and >= on the other. Casting a
    // value outside the range would be undefined behaviour.
    if (t < -kTwoTo63 || t >= kTwoTo63)
        return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<qint64> jsonExactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The sentinel is itself a valid integer, so getting it back means either no exact integer or
    // a real -2^63. The double check below settles it: 2.5 gives none, -2^63 converts exactly.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 exact = value.toInteger(sentinel);
    if (exact != sentinel)
        return exact;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return std::nullopt;
    return truncatedInt64(d);
}

QString JsonReader::text() const
{
    if (!m_value.isString())
        failType(JsonRead<QString>::expected());
    return m_value.toString();
}

qint64 JsonReader::integer() const
{
    if (const auto v = jsonExactInteger(m_value))
        return *v;
    failType(JsonRead<qint64>::expected());
}

double JsonReader::number() const
{
    if (!m_value.isDouble())
        failType(JsonRead<double>::expected());
    return m_value.toDouble();
}

bool JsonReader::flag() const
{
    if (!m_value.isBool())
        failType(JsonRead<bool>::expected());
    return m_value.toBool();
}

JsonObjectReader JsonReader::object() const
{
    if (!m_value.isObject())
        failType(JsonRead<QJsonObject>::expected());
    return JsonObjectReader(m_value.toObject(), *m_path);
}

QJsonArray JsonReader::array() const
{
    if (!m_value.isArray())
        failType(QStringLiteral("a list"));
    return m_value.toArray();
}

void JsonReader::failType(const QString &expected) const
{
    // A null met by a typed read is reported as NullValue; failNull() throws, so WrongType is left
    // for other values.
    if (isNull())
        failNull(expected);
    throw DecodeFailure{DecodeError{DecodeError::Kind::WrongType, m_path->toString(), {}, expected, {}}};
}

void JsonReader::failNull(const QString &expected) const
{
    throw DecodeFailure{DecodeError{DecodeError::Kind::NullValue, m_path->toString(), {}, expected, {}}};
}

void JsonReader::failMalformed(const QString &description) const
{
    throw DecodeFailure{DecodeError{DecodeError::Kind::Malformed, m_path->toString(), {}, {}, description}};
}

bool JsonObjectReader::has(QLatin1StringView key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it.value().isNull();
}

void JsonObjectReader::failMissing(QLatin1StringView key) const
{
    throw DecodeFailure{DecodeError{DecodeError::Kind::MissingKey, m_path->toString(), QString(key), {}, {}}};
}

int JsonRead<int>::read(const JsonReader &r)
{
    const qint64 v = r.integer();
    // 3000000000 passes integer() but not this range; 2.5 already fails inside integer(), with
    // that method's expected text.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        r.failType(expected());
    return static_cast<int>(v);
}

QJsonObject JsonRead<QJsonObject>::read(const JsonReader &r)
{
    return r.object().raw();
}

std::expected<QJsonValue, DecodeError> parseJsonBody(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::unexpected(DecodeError{DecodeError::Kind::Malformed, {}, {}, {}, error.errorString()});
    }
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::unexpected(DecodeError{DecodeError::Kind::Malformed, {}, {}, {}, QStringLiteral("no JSON value")});
}

} // namespace quorvanta
