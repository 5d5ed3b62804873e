#pragma once

// Writing request bodies. A field that may be absent is left out when it has no value (never written as
// null); NaN and infinities are refused, since JSON has no way to carry them.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quorvanta {

struct EncodeError
{
    QString path; // dotted path of the value that could not be written

    QString message() const { return path + QStringLiteral(" is not a finite number"); }
    bool operator==(const EncodeError &) const = default;
};

class JsonObjectWriter;

// A wire type with `void toJson(JsonObjectWriter &) const` can be nested with put().
template<class T>
concept JsonWritable = requires(const T &value, JsonObjectWriter &writer) { value.toJson(writer); };

class JsonObjectWriter
{
public:
    JsonObjectWriter() = default;
    explicit JsonObjectWriter(QString path) : m_path(std::move(path)) {}

    void put(QLatin1StringView key, const QString &value) { m_object.insert(key, value); }
    void put(QLatin1StringView key, const char *value) = delete; // say QStringLiteral
    void put(QLatin1StringView key, bool value) { m_object.insert(key, value); }
    void put(QLatin1StringView key, int value) { m_object.insert(key, value); }
    void put(QLatin1StringView key, qint64 value) { m_object.insert(key, value); }
    void put(QLatin1StringView key, double value);
    void put(QLatin1StringView key, const QStringList &values) { m_object.insert(key, QJsonArray::fromStringList(values)); }
    void put(QLatin1StringView key, const QJsonValue &value) { m_object.insert(key, value); }
    void put(QLatin1StringView key, const QJsonObject &value) { m_object.insert(key, value); }

    template<JsonWritable T>
    void put(QLatin1StringView key, const T &value)
    {
        JsonObjectWriter nested(childPath(key));
        value.toJson(nested);
        adopt(nested);
        m_object.insert(key, nested.m_object);
    }

    template<JsonWritable T>
    void put(QLatin1StringView key, const QList<T> &values)
    {
        QJsonArray array;
        for (qsizetype i = 0; i < values.size(); ++i) {
            JsonObjectWriter nested(childPath(key) + QLatin1Char('.') + QString::number(i));
            values.at(i).toJson(nested);
            adopt(nested);
            array.append(nested.m_object);
        }
        m_object.insert(key, array);
    }

    void put(QLatin1StringView key, const QList<double> &values);
    // A map from text to number, written as a JSON object (empty map: "{}").
    void put(QLatin1StringView key, const QMap<QString, double> &values);

    // Optional fields: written only when they hold a value.
    template<class T>
    void put(QLatin1StringView key, const std::optional<T> &value)
    {
        if (value)
            put(key, *value);
    }

    const QJsonObject &object() const { return m_object; }
    // The first value that could not be written, if any.
    const std::optional<EncodeError> &error() const { return m_error; }

    std::expected<QJsonObject, EncodeError> finish() const;
    std::expected<QByteArray, EncodeError> toJson() const;

private:
    QString childPath(QLatin1StringView key) const;
    void adopt(const JsonObjectWriter &nested);

    QJsonObject m_object;
    QString m_path;
    std::optional<EncodeError> m_error;
};

// Encodes a wire type as a compact JSON object.
template<JsonWritable T>
std::expected<QByteArray, EncodeError> encodeJson(const T &value)
{
    JsonObjectWriter writer;
    value.toJson(writer);
    return writer.toJson();
}

} // namespace quorvanta
