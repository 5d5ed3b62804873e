#pragma once

// The operator macro sheet's rules: the driver keys, reading the rows into drivers and the result panel's texts.

#include "model/StatementsIngestResult.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

namespace quorvanta::MacroRules {

struct DriverRow
{
    QString driver;
    QString value; // as typed
};

// The eleven driver keys in the order the picker offers them.
const QStringList &driverKeys();
// The picker's label of a key: its label from the driver table, else the key.
QString driverLabel(const QString &key);

// The drivers of the rows (empty values skipped), or the message of the first row that is no number, or of
// a driver named by two rows with a value. Then the check that at least one driver has a value.
std::expected<QMap<QString, double>, QString> readDrivers(const QList<DriverRow> &rows);
// The check of the source text: nothing when it has content, else the code's message.
std::optional<QString> sourceTextRefusal(const QString &text);

// The result panel's lines; each empty when its section is not shown.
QString setLine(const QMap<QString, double> &set);
QStringList refusedLines(const QMap<QString, QString> &failed);
QString gatesLine(const QStringList &gates);
QStringList stillUnsetLines(const QMap<QString, QStringList> &stillUnset);

} // namespace quorvanta::MacroRules
