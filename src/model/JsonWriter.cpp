/*
 * Builds a JSON object field by field and remembers the first value it could not write. The put()
 * calls do not report failure themselves: later ones still run, nested writers pass their error up
 * through adopt(), and finish() or toJson() gives the error in place of the partly filled object.
 */
#include "model/JsonWriter.h"

#include <QJsonDocument>

#include <cmath>

namespace quorvanta {

void JsonObjectWriter::put(QLatin1StringView key, double value)
{
    if (!std::isfinite(value)) {
        if (!m_error)
            m_error = EncodeError{childPath(key)};
        return;
    }
    m_object.insert(key, value);
}

void JsonObjectWriter::put(QLatin1StringView key, const QList<double> &values)
{
    QJsonArray array;
    // One non-finite element leaves out the whole key; a NaN in second place under sizes is
    // reported as sizes.1.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values.at(i))) {
            if (!m_error)
                m_error = EncodeError{childPath(key) + QLatin1Char('.') + QString::number(i)};
            return;
        }
        array.append(values.at(i));
    }
    m_object.insert(key, array);
}

void JsonObjectWriter::put(QLatin1StringView key, const QMap<QString, double> &values)
{
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!std::isfinite(it.value())) {
            if (!m_error)
                m_error = EncodeError{childPath(key) + QLatin1Char('.') + it.key()};
            return;
        }
        object.insert(it.key(), it.value());
    }
    m_object.insert(key, object);
}

QString JsonObjectWriter::childPath(QLatin1StringView key) const
{
    // With an empty path, as in a root writer, the key gets no leading dot.
    return m_path.isEmpty() ? QString(key) : m_path + QLatin1Char('.') + key;
}

void JsonObjectWriter::adopt(const JsonObjectWriter &nested)
{
    // The earliest error wins, so one already held is kept.
    if (!m_error && nested.m_error)
        m_error = nested.m_error;
}

std::expected<QJsonObject, EncodeError> JsonObjectWriter::finish() const
{
    if (m_error)
        return std::unexpected(*m_error);
    return m_object;
}

std::expected<QByteArray, EncodeError> JsonObjectWriter::toJson() const
{
    if (m_error)
        return std::unexpected(*m_error);
    return QJsonDocument(m_object).toJson(QJsonDocument::Compact);
}

} // namespace quorvanta
