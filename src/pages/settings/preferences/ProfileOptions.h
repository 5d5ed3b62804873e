#pragma once

// The research-profile questionnaire's option tables: what each answer is called on screen and what the core
// receives. The Preferences card reads the same tables to name the stored answers.

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta::ProfileOptions {

// One answer of a question. Multiple-choice answers have no description.
struct Option
{
    QString value;
    QString label;
    QString description;
};

// The three shares of a core / satellite / cash split, in percent.
struct MixPreset
{
    QString key;
    double core = 0;
    double satellite = 0;
    double cash = 0;
};

const QList<Option> &horizon();
const QList<Option> &goals();
const QList<Option> &markets();
const QList<Option> &experience();
const QList<Option> &interests();
const QList<Option> &frequency();
const QList<Option> &risk();
const QList<Option> &benchmark();
const QList<Option> &mix();
const QList<Option> &nameCap();
const QList<Option> &sectorCap();
const QList<Option> &tax();
const QList<Option> &tooHard();

// The mix keys with their percentages, in the order of mix().
const QList<MixPreset> &mixPresets();
std::optional<MixPreset> mixPreset(const QString &key);

// The label of `value` in `table` (exact match, first wins), or none.
std::optional<QString> labelOf(const QList<Option> &table, const QString &value);

} // namespace quorvanta::ProfileOptions
