#pragma once

// Operator data sheets: financial statements typed as CSV and macro drivers read from a named source,
// the bodies that carry them to the core and the results that come back (also with a 400 reply).

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <optional>

namespace quorvanta {

struct StatementsIngestRequest
{
    QString csv;
    QString symbol;
    QString exchange;
    QString source_label;
    QString currency;
    bool overwrite = false;
    bool dry_run = false;

    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const StatementsIngestRequest &) const = default;
};

// How the core read one typed period label.
struct StatementPeriod
{
    QString typed;
    QString resolved;

    QString identity() const { return typed + QLatin1Char('|') + resolved; }
    static StatementPeriod fromJson(const JsonReader &reader);
    bool operator==(const StatementPeriod &) const = default;
};

// A typed figure that differs from the one already stored.
struct StatementConflict
{
    QString period;
    QString statement;
    QString metric;
    std::optional<double> yours;
    std::optional<double> stored;
    std::optional<QString> storedProvider;

    QString identity() const { return period + QLatin1Char('|') + statement + QLatin1Char('|') + metric; }
    static StatementConflict fromJson(const JsonReader &reader);
    bool operator==(const StatementConflict &) const = default;
};

// The research screens the ingested figures feed.
struct StatementScreens
{
    QStringList computing;
    QMap<QString, QStringList> stillMissing;

    static StatementScreens fromJson(const JsonReader &reader);
    bool operator==(const StatementScreens &) const = default;
};

struct StatementsIngestResult
{
    bool ok = false;
    std::optional<QString> errorCode;
    std::optional<QString> detail;
    qint64 written = 0;
    qint64 skippedConflicts = 0;
    bool dryRun = false;
    std::optional<QString> sourceLabel;
    QList<StatementPeriod> periods;
    QStringList statements;
    QList<StatementConflict> conflicts;
    QStringList warnings;
    QStringList errors;
    QStringList unmapped;
    std::optional<StatementScreens> screens;

    static StatementsIngestResult fromJson(const JsonReader &reader);
    bool operator==(const StatementsIngestResult &) const = default;
};

struct MacroSheetRequest
{
    QString subject;
    QString source_host;  // bare host name the figures were read on
    QString source_label; // name of the source document
    QString as_of;        // "yyyy-MM-dd"
    QMap<QString, double> drivers;
    QString text;         // the source text the figures were read in

    void toJson(JsonObjectWriter &writer) const;
    bool operator==(const MacroSheetRequest &) const = default;
};

struct MacroSheetResult
{
    bool ok = false;
    std::optional<QString> errorCode;
    std::optional<QString> detail;
    std::optional<QString> subject;
    std::optional<qint64> fetchId;
    std::optional<QString> sourceHost;
    std::optional<QString> asOf;
    std::optional<QString> kind;
    QMap<QString, double> set;
    QMap<QString, QString> failed;
    QStringList satisfiesRequiredSourceFor;
    QMap<QString, QStringList> stillUnset;
    std::optional<QString> note;

    static MacroSheetResult fromJson(const JsonReader &reader);
    bool operator==(const MacroSheetResult &) const = default;

    // The sentence shown for a rejection of the macro sheet.
    static QString errorMessage(const std::optional<QString> &code, const std::optional<QString> &detail);
};

// Display labels of the macro drivers, by driver key; built once, read-only afterwards.
const QMap<QString, QString> &macroDriverLabels();

} // namespace quorvanta
