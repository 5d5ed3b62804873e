#pragma once

// The position calculators' rules: the operations the sheet knows, which inputs each takes, reading the
// typed numbers into a request body, and the reply's title and rows.

#include "model/ValuationResponse.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace quorvanta::PlanningRules {

struct Op
{
    QString id;
    QString label;
    QStringList inputs; // input keys
    bool lite = false;  // takes the lite path
};

// The eleven operations, in table order.
const QList<Op> &ops();
std::optional<Op> opFor(const QString &id);
bool opUses(const QString &id, const QString &inputKey);
bool isLiteOp(const QString &id);

// One text field of the form: the field id (also its view-state name), its request key and caption.
struct Field
{
    QString id;      // "account", "putStrike", "existingPct", ...
    QString key;     // "account", "put", "existing_position_pct", ...
    QString caption; // "Account", "Put strike", ...
};
// The number fields in form order (the put and call pairs as two fields each); the lite block's field apart.
const QList<Field> &fields();
const Field &existingField();
// The fields the operation shows, in form order.
QList<Field> fieldsFor(const QString &op);
// The typed text every field starts with.
QMap<QString, QString> initialTexts();

// Picker rows: the catalogue's known ids (all known ids without a catalogue), sorted by id, with labels.
QList<std::pair<QString, QString>> opRows(const std::optional<PlanningCatalog> &catalog);
// The catalogue's ids the sheet has no label for, in catalogue order.
QStringList otherOps(const std::optional<PlanningCatalog> &catalog);
// "Lite path (5% cap; no averaging down)".
QString liteLabel(const std::optional<PlanningCatalog> &catalog);

// Reads a typed number: blanks trimmed, the whole rest a finite number by the C library's rules.
std::optional<double> parseNumber(const QString &text);

struct Form
{
    QString op;
    QMap<QString, QString> texts; // by field id
    bool lite = false;
    bool averagingDown = false;
};
// The request body, or the ids of the shown fields whose text is not a finite number (nothing is sent then).
// Empty fields are left out. The lite keys go only with an operation that takes the lite path.
std::expected<QJsonObject, QSet<QString>> buildBody(const Form &form);

// "Result" or "Refused": the reply's "ok" when it is a boolean, else the status.
bool refused(int status, const QJsonObject &fields);
// The reply's keys shown as rows, sorted.
QStringList visibleKeys(const QJsonObject &fields);
QString formatValue(const QJsonValue &value);
// "risk_per_share" → "risk per share".
QString keyCaption(const QString &key);

} // namespace quorvanta::PlanningRules
