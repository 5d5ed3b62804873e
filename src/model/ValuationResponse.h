#pragma once

// Valuation: the core's valuation screens of one subject, the valuation block a dossier's valuation stage
// writes into its findings, and the catalogue of the position calculators.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

// The valuation block of the "valuation" stage's findings document.
struct ValuationFindings
{
    struct FairValueRange
    {
        std::optional<double> bear;
        std::optional<double> base;
        std::optional<double> bull;

        static FairValueRange fromJson(const JsonReader &reader);
        bool operator==(const FairValueRange &) const = default;
    };

    std::optional<FairValueRange> fair_value_range;
    std::optional<double> upside_pct;
    std::optional<QString> verdict;

    static ValuationFindings fromJson(const JsonReader &reader);
    bool operator==(const ValuationFindings &) const = default;
};

struct ValuationResponse
{
    struct Screen
    {
        QString name;
        std::optional<double> value;
        std::optional<QString> reason;
        QStringList missing;
        // The sensitivity range: from "detail"."sensitivity" when it is there, else from the top level.
        std::optional<double> low;
        std::optional<double> median;
        std::optional<double> high;

        static Screen fromJson(const JsonReader &reader);
        bool operator==(const Screen &) const = default;
    };

    bool ok = false;
    std::optional<QString> subject;
    QMap<QString, Screen> screens;
    QMap<QString, QString> inputsUsed;
    std::optional<double> roicHurdlePct;

    static ValuationResponse fromJson(const JsonReader &reader);
};

// The planning operations the core offers the position calculators.
struct PlanningCatalog
{
    bool ok = false;
    QStringList ops;
    double litePositionCapPct = 5.0;
    QString note;

    static PlanningCatalog fromJson(const JsonReader &reader);
    bool operator==(const PlanningCatalog &) const = default;
};

} // namespace quorvanta
