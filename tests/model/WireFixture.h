/*
 * Runs a decoder against damaged copies of a JSON fixture and checks the outcome of each.
 * runMutationTable loads the fixture once, hands it with each row's changes to mutated, which
 * applies them one after another through detail::apply, and decodes the result. The edits work on
 * parsed values, not on text.
 */
#pragma once

// Loading wire fixtures and applying small mutations to them at a dotted path ("stages.2.stage_key").

#include "support/TestPaths.h"
#include <model/JsonReader.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quorvanta::testing {

// A file that cannot be opened is reported and gives a null value, so the caller still runs on.
inline QJsonValue loadFixture(const QString &name)
{
    QFile file(quorvanta::test::fixturesDir() + QStringLiteral("/wire/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open fixture " << name.toStdString();
        return {};
    }
    // Text that does not parse gives a null document, which comes out of here as an empty array.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// One JSON value from its text: "null", "3.0", "\"3\"", "[]".
inline QJsonValue jsonValue(const char *text)
{
    // A document's root must be an object or a list, so the text is wrapped: "null" is parsed as
    // "[null]" and element 0 is taken.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    EXPECT_TRUE(doc.isArray()) << "bad JSON in a test row: " << text;
    return doc.array().at(0);
}

enum class FieldEdit { Remove, Set, Rename };

struct Change
{
    const char *path;
    FieldEdit edit;
    const char *value = nullptr; // Set: the JSON text; Rename: the new key
};

namespace detail {

// Qt's JSON containers are values, so each level changes its own copy and stores it back in its
// parent on the way out.
inline QJsonValue apply(const QJsonValue &node, QStringList steps, const Change &change)
{
    const QString step = steps.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = step.toInt();
        if (steps.isEmpty()) {
            EXPECT_EQ(change.edit, FieldEdit::Set) << "only Set applies to a list element";
            array[index] = jsonValue(change.value);
        } else {
            array[index] = apply(array.at(index), steps, change);
        }
        return array;
    }
    QJsonObject object = node.toObject();
    if (!steps.isEmpty()) {
        // Stops a mistyped path from quietly creating a new branch.
        EXPECT_TRUE(object.contains(step)) << "fixture has no " << step.toStdString();
        object[step] = apply(object.value(step), steps, change);
        return object;
    }
    switch (change.edit) {
    case FieldEdit::Remove:
        EXPECT_TRUE(object.contains(step)) << "fixture has no " << step.toStdString();
        object.remove(step);
        break;
    case FieldEdit::Set:
        object[step] = jsonValue(change.value);
        break;
    case FieldEdit::Rename: {
        const QJsonValue moved = object.take(step);
        object[QString::fromUtf8(change.value)] = moved;
        break;
    }
    }
    return object;
}

} // namespace detail

// Later changes see the result of earlier ones. The root is taken by value, so the caller's
// fixture stays intact for the next row.
inline QJsonValue mutated(QJsonValue root, const std::vector<Change> &changes)
{
    for (const Change &change : changes)
        root = detail::apply(root, QString::fromUtf8(change.path).split(QLatin1Char('.')), change);
    return root;
}

// A row of a mutation table: the changes made to the fixture, then either the exact failure text or a
// check of the decoded value.
template<class T>
struct MutationRow
{
    using Check = std::function<void(const T &)>;

    MutationRow(const char *rowName, std::vector<Change> rowChanges, const char *rowFailure, Check rowCheck = Check())
        : name(rowName), changes(std::move(rowChanges)), failure(rowFailure), check(std::move(rowCheck))
    {
    }

    const char *name;
    std::vector<Change> changes;
    const char *failure;
    Check check;
};

// ASSERT returns from this function, so the first row with the wrong outcome ends the table; a
// differing failure text does not.
template<class T>
void runMutationTable(const QString &fixture, const std::vector<MutationRow<T>> &rows)
{
    const QJsonValue base = loadFixture(fixture);
    for (const MutationRow<T> &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = decodeJsonValue<T>(mutated(base, row.changes));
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

} // namespace quorvanta::testing
