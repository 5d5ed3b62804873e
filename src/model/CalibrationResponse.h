#pragma once

// The read-only system audit: how the stored verdicts' scores held up (calibration), and the checklist of
// one subject.

#include "model/JsonReader.h"

#include <optional>

namespace quorvanta {

struct CalibrationResponse
{
    // Verdicts left out of the sample.
    struct Skipped
    {
        qint64 noPriceThen = 0;
        qint64 noPriceNow = 0;
        qint64 noScore = 0;

        static Skipped fromJson(const JsonReader &reader);
    };

    struct ScreenHealth
    {
        qint64 n = 0;
        qint64 kills = 0;
        qint64 passes = 0;
        qint64 other = 0;
        std::optional<double> killRatePct;
        std::optional<QString> finding;

        static ScreenHealth fromJson(const JsonReader &reader);
        bool operator==(const ScreenHealth &) const = default;
    };

    // The returns of the verdicts in one band.
    struct BandSummary
    {
        qint64 n = 0;
        double meanReturnPct = 0;
        double medianReturnPct = 0;
        double worstPct = 0;
        double bestPct = 0;

        static BandSummary fromJson(const JsonReader &reader);
        bool operator==(const BandSummary &) const = default;
    };

    // Verdicts whose margin of safety was met and was not met; never fails to decode.
    struct MOS
    {
        std::optional<BandSummary> met;
        std::optional<BandSummary> notMet;

        static MOS fromJson(const JsonReader &reader);
        bool operator==(const MOS &) const = default;
    };

    struct AgeDays
    {
        std::optional<double> newest;
        std::optional<double> oldest;

        static AgeDays fromJson(const JsonReader &reader);
        bool operator==(const AgeDays &) const = default;
    };

    bool ok = false;
    std::optional<QString> status; // "insufficient_sample" when the sample is too small
    std::optional<QString> detail;
    qint64 sample = 0;
    qint64 minSample = 0;
    qint64 verdictsSeen = 0;
    Skipped skipped;
    std::optional<QString> benchmarkNote;
    std::optional<bool> benchmarkOK;
    std::optional<ScreenHealth> screenHealth;
    QMap<QString, BandSummary> byBand;
    std::optional<MOS> byMarginOfSafety;
    std::optional<double> topBandSeparationPct;
    std::optional<QString> separationNote;
    std::optional<AgeDays> ageDays;

    static CalibrationResponse fromJson(const JsonReader &reader);
};

struct ChecklistResponse
{
    // One checklist question; identified by its number `n`.
    struct Item
    {
        qint64 n = 0;
        QString phase;
        QString question;
        bool answered = false;
        bool notApplicable = false;
        std::optional<QString> unansweredPhase;

        static Item fromJson(const JsonReader &reader);
        bool operator==(const Item &) const = default;
    };

    bool ok = false;
    std::optional<QString> subject;
    qint64 answered = 0;
    qint64 total = 24;
    qint64 applicableTotal = 24; // defaults to `total` as decoded
    QList<Item> items;
    std::optional<QString> note;
    std::optional<QString> detail; // why the core could not build it (with "ok" false)

    static ChecklistResponse fromJson(const JsonReader &reader);
};

} // namespace quorvanta
