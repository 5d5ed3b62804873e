#pragma once

// Reading the wire fixtures and editing them byte for byte, for the mutation tables of the state, chat, news,
// gateway, profile and portfolio replies.

#include "support/TestPaths.h"
#include <model/JsonReader.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quorvanta::test {

inline QByteArray fixtureBytes(const QString &name)
{
    QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

inline QJsonObject fixtureObject(const QString &name)
{
    return QJsonDocument::fromJson(fixtureBytes(name)).object();
}

// One edit of a fixture at a dotted path ("holdings.0.qty"): remove the key, or set it to a value.
struct Edit
{
    QString path;
    std::optional<QJsonValue> value; // none: remove
    QByteArray raw;                  // the value exactly as written on the wire ("3.0" stays "3.0")

    static Edit remove(const char *path) { return {QString::fromUtf8(path), std::nullopt, {}}; }
    // Sets a value written as JSON text ("3.0", "\"12\"", "null", "[1]"), kept byte for byte in the body.
    static Edit json(const char *path, const char *text)
    {
        return {QString::fromUtf8(path), QJsonValue(QString::fromLatin1(placeholder())), QByteArray(text)};
    }
    static const char *placeholder() { return "@@raw-wire-value@@"; }
};

inline QJsonValue applyEdit(const QJsonValue &node, QStringList steps, const Edit &edit)
{
    const QString step = steps.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = step.toInt();
        if (steps.isEmpty())
            edit.value ? array.replace(index, *edit.value) : array.removeAt(index);
        else
            array.replace(index, applyEdit(array.at(index), steps, edit));
        return array;
    }
    QJsonObject object = node.toObject();
    if (steps.isEmpty()) {
        if (edit.value)
            object.insert(step, *edit.value);
        else
            object.remove(step);
    } else {
        object.insert(step, applyEdit(object.value(step), steps, edit));
    }
    return object;
}

inline QByteArray edited(const QJsonObject &base, const Edit &edit)
{
    const QJsonValue out = applyEdit(base, edit.path.split(QLatin1Char('.')), edit);
    QByteArray body = QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact);
    if (edit.value)
        body.replace(QByteArray("\"") + Edit::placeholder() + "\"", edit.raw);
    return body;
}

// One row of a mutation table: an edit of the reply's fixture, and either the exact failure text or a
// check of the decoded value.
template<class T>
struct Mutation
{
    using Check = std::function<void(const T &)>;

    Mutation(const char *what, Edit edit, const char *failure, Check check = Check())
        : what(what), edit(std::move(edit)), failure(failure), check(std::move(check))
    {
    }

    const char *what;
    Edit edit;
    const char *failure;
    Check check;
};

template<class T>
void runMutations(const char *fixture, const std::vector<Mutation<T>> &rows)
{
    const QJsonObject base = fixtureObject(QString::fromUtf8(fixture));
    ASSERT_FALSE(base.isEmpty()) << fixture;
    for (const Mutation<T> &row : rows) {
        SCOPED_TRACE(std::string(fixture) + ": " + row.what);
        const auto result = decodeJson<T>(edited(base, row.edit));
        if (row.failure) {
            ASSERT_FALSE(result.has_value()) << "decoded, expected: " << row.failure;
            EXPECT_EQ(result.error().describe().toStdString(), row.failure);
        } else {
            ASSERT_TRUE(result.has_value()) << result.error().describe().toStdString();
            if (row.check)
                row.check(*result);
        }
    }
}

template<class T>
std::optional<T> decodeText(const char *json)
{
    auto result = decodeJson<T>(QByteArray(json));
    if (!result) {
        ADD_FAILURE() << json << " -> " << result.error().describe().toStdString();
        return std::nullopt;
    }
    return std::move(*result);
}

template<class T>
QString failureText(const char *json)
{
    const auto result = decodeJson<T>(QByteArray(json));
    return result ? QStringLiteral("<decoded>") : result.error().describe();
}

} // namespace quorvanta::test
