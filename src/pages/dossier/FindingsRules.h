#pragma once

// The rule book behind a stage's findings: whether the stage abstained, which keys show and in which order,
// the shape each key takes, its label, and how numbers and force ratings read. No widget here.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quorvanta {

using LabelPair = std::pair<QString, QString>;

// One display entry of a stage's findings.
struct FindingsItem
{
    enum class Shape { narrative, metrics, bullets, kv, forces, fairValue, structRows };

    QString key;
    Shape shape = Shape::kv;
    QString text;                // narrative: the text
    QList<LabelPair> pairs;      // metrics and forces; kv holds its one pair here
    QStringList bullets;         // bullets
    double bear = 0, base = 0, bull = 0; // fairValue
    QString title;               // structRows
    QList<QJsonObject> rows;     // structRows

    bool operator==(const FindingsItem &) const = default;
};

// The findings text read as one JSON object; anything else (not JSON, a top-level array) is empty.
QJsonObject parseFindings(const QString &findingsJson);

// True when the findings' "status" is the text "insufficient_data".
bool findingsAbstained(const QJsonObject &findings);

// The entries to show, in display order: the stage's own keys in its order, then every other key sorted,
// except the handled keys.
QList<FindingsItem> findingsItems(const QJsonObject &findings, const QString &stageKey);

// The entry of one key, or none when its value has no presentation.
std::optional<FindingsItem> findingsItem(const QString &key, const QJsonValue &value);

// The display label of a key: from the label table, else derived from the key.
QString findingsLabel(const QString &key);

// The rating text of one competitive force.
QString forceLevelText(const QJsonValue &value);

// A number written for display; "%" appended when the key ends in "_pct".
QString metricValueText(const QString &key, double value);

// An array of objects as it is, one object as a one-element list, anything else empty.
QList<QJsonObject> structRowsOf(const QJsonValue &value);

// Each word's first letter upper case and the rest lower case; words are delimited by blanks.
QString capitalizedWords(const QString &text);

// One number through the C library's printf format (its rounding of ties: 6.25 with "%.1f" gives 6.2).
QString printfNumber(const char *format, double value);
// Two numbers through one printf format.
QString printfNumbers(const char *format, double first, double second);

// User-perceived characters (grapheme clusters) of a text.
qsizetype graphemeCount(const QString &text);

// The keys a stage lists first, in order (empty for a stage the table does not know).
const QStringList &findingsStageOrder(const QString &stageKey);

// The parts of one structured row.
std::optional<QString> structRowTitle(const QJsonObject &row);
QList<LabelPair> structRowFigures(const QJsonObject &row);
QList<LabelPair> structRowShortFields(const QJsonObject &row);
QList<LabelPair> structRowLongFields(const QJsonObject &row);

} // namespace quorvanta
