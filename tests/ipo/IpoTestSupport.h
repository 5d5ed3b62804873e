/*
 * Loads wire fixtures and makes edited copies of them: fixtureObject() parses a file, mutated()
 * replaces the value at one path, and bytes() turns the result back into JSON for a decoder.
 */
#pragma once

#include "support/TestPaths.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace quorvanta::test {

inline QByteArray fixtureBytes(const QString &name)
{
    QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/") + name);
    // Not fatal: a missing file is reported and the caller goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

inline QJsonObject fixtureObject(const QString &name)
{
    return QJsonDocument::fromJson(fixtureBytes(name)).object();
}

inline QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The value at a dotted path ("offerings.0.name") replaced; an undefined value removes the key.
inline QJsonValue withReplaced(const QJsonValue &node, QStringList path, const QJsonValue &value)
{
    const QString step = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        // A step that is not a number becomes 0, and the index must lie within the array.
        const int index = step.toInt();
        array[index] = path.isEmpty() ? value : withReplaced(array.at(index), path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value.isUndefined())
            object.remove(step);
        else
            object[step] = value;
    } else {
        // A missing parent reads as an empty object, so the path is created on the way.
        object[step] = withReplaced(object.value(step), path, value);
    }
    return object;
}

inline QJsonObject mutated(const QJsonObject &root, const QString &path, const QJsonValue &value)
{
    return withReplaced(root, path.split(QLatin1Char('.')), value).toObject();
}

} // namespace quorvanta::test
