#pragma once

// The records nested in an IPO dossier state. All are read-only views of the core's reply: every scalar is
// read tolerantly (IPOLenient.h), alias keys are tried in order, and list items without an "id" get an
// identity joined from their own fields with "|".

#include <model/JsonReader.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta {

// One revision of the dossier.
struct IPODossier
{
    QString id;
    std::optional<QString> offeringID;
    std::optional<QString> status; // absent counts as "open"
    std::optional<QString> stageCursor;
    std::optional<qint64> revision;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static IPODossier fromJson(const JsonReader &reader);
    bool operator==(const IPODossier &) const = default;
};

// One research stage.
struct IPOStage
{
    QString id;
    QString stageKey = QStringLiteral("unknown");
    QString status = QStringLiteral("pending");
    std::optional<double> confidence;
    std::optional<QString> summary;
    std::optional<QString> completedAt;

    static IPOStage fromJson(const JsonReader &reader);
    bool operator==(const IPOStage &) const = default;
};

// The offer's terms.
struct IPOTerms
{
    struct PriceBand
    {
        std::optional<double> min;
        std::optional<double> max;
        std::optional<QString> currency;
        static PriceBand fromJson(const JsonReader &reader);
        bool operator==(const PriceBand &) const = default;
    };

    std::optional<QString> status;
    std::optional<QString> openDate;
    std::optional<QString> closeDate;
    std::optional<QString> anchorDate;
    std::optional<QString> allotmentDate;
    std::optional<QString> refundDate;
    std::optional<QString> dematDate;
    std::optional<QString> listingDate;
    std::optional<double> priceFloor;
    std::optional<double> priceCap;
    std::optional<double> finalIssuePrice;
    std::optional<double> faceValue;
    std::optional<qint64> lotSize;
    std::optional<double> issueAmount;
    std::optional<double> freshIssueAmount;
    std::optional<double> ofsAmount;
    std::optional<QString> currency;
    std::optional<QString> registrar;

    // A nested "snapshot" object, when present, is the whole value.
    static IPOTerms fromJson(const JsonReader &reader);
    bool operator==(const IPOTerms &) const = default;
};

// One official lifecycle event.
struct IPOTimelineEvent
{
    QString id;
    QString eventType = QStringLiteral("event");
    std::optional<QString> effectiveAt;
    std::optional<QString> label;
    std::optional<bool> official;

    static IPOTimelineEvent fromJson(const JsonReader &reader);
    bool operator==(const IPOTimelineEvent &) const = default;
};

// One restated financial figure.
struct IPOFinancialRow
{
    QString id;
    std::optional<QString> statement;
    QString metricKey = QStringLiteral("metric");
    std::optional<QString> rawLabel;
    std::optional<QString> fiscalLabel;
    std::optional<QString> periodKind;
    std::optional<QString> basis;
    std::optional<double> value;
    std::optional<double> normalizedValue;
    std::optional<QString> currency;
    std::optional<QString> scale;
    std::optional<bool> audited;
    std::optional<bool> restated;
    std::optional<QString> verificationStatus;
    std::optional<QString> sourceURL;
    std::optional<qint64> sourcePage;

    static IPOFinancialRow fromJson(const JsonReader &reader);
    bool operator==(const IPOFinancialRow &) const = default;
};

// Growth of one metric between two periods.
struct IPOFinancialComparison
{
    QString comparison = QStringLiteral("comparison");
    QString metric = QStringLiteral("metric");
    std::optional<QString> currentPeriod;
    std::optional<QString> previousPeriod;
    std::optional<double> currentValue;
    std::optional<double> previousValue;
    std::optional<double> growthPct;
    std::optional<QString> currency;
    std::optional<QString> unit;
    bool basisComparable = false;

    // comparison|metric|currentPeriod (the previous period is not part of it).
    QString identity() const;
    static IPOFinancialComparison fromJson(const JsonReader &reader);
    bool operator==(const IPOFinancialComparison &) const = default;
};

// One driver of reported earnings.
struct IPOEarningsDriver
{
    QString id;
    std::optional<QString> metric;
    QString category = QStringLiteral("unclassified");
    std::optional<QString> direction;
    std::optional<QString> narrative;
    std::optional<QString> recurrence;
    std::optional<QString> durability;
    std::optional<QString> cashNature;
    std::optional<QString> origin;
    std::optional<double> confidence;

    static IPOEarningsDriver fromJson(const JsonReader &reader);
    bool operator==(const IPOEarningsDriver &) const = default;
};

// One earnings-quality flag; the core may send a bare string.
struct IPOQualityFlag
{
    QString id;
    std::optional<QString> severity;
    QString title = QStringLiteral("Quality flag");
    std::optional<QString> detail;
    std::optional<bool> temporary;

    static IPOQualityFlag fromJson(const JsonReader &reader);
    bool operator==(const IPOQualityFlag &) const = default;
};

// Valuation at the price band.
struct IPOValuation
{
    struct Range
    {
        std::optional<double> low;
        std::optional<double> high;
        std::optional<QString> currency;
        static Range fromJson(const JsonReader &reader);
        bool operator==(const Range &) const = default;
    };
    struct EPS
    {
        std::optional<double> reported;
        std::optional<double> normalised;
        static EPS fromJson(const JsonReader &reader);
        bool operator==(const EPS &) const = default;
    };

    std::optional<double> marketCapLow;
    std::optional<double> marketCapHigh;
    std::optional<QString> currency;
    std::optional<double> reportedEPS;
    std::optional<double> normalisedEPS;
    std::optional<double> peLow;
    std::optional<double> peHigh;
    std::optional<QString> earningsBasis;
    std::optional<QString> assessment;
    QStringList assumptions;
    bool gmpExcluded = false;

    // A nested "valuation" object, when present, is the whole value.
    static IPOValuation fromJson(const JsonReader &reader);
    bool operator==(const IPOValuation &) const = default;
};

// The closing thesis.
struct IPOSynthesis
{
    std::optional<QString> thesis;
    QStringList positives;
    QStringList negatives;
    std::optional<QString> durabilitySummary;
    std::optional<QString> valuationSummary;
    std::optional<QString> governanceSummary;
    std::optional<QString> confidenceSummary;

    // A nested "synthesis" object, when present, is the whole value.
    static IPOSynthesis fromJson(const JsonReader &reader);
    bool operator==(const IPOSynthesis &) const = default;
};

// One grey-market quote. Never official demand.
struct IPOGMPObservation
{
    QString id;
    std::optional<QString> provider;
    QString quoteType = QStringLiteral("gmp");
    std::optional<double> value;
    std::optional<QString> currency;
    std::optional<double> referencePrice;
    std::optional<QString> sourceUpdatedAt;
    std::optional<QString> fetchedAt;
    std::optional<QString> sourceURL;
    std::optional<QString> verificationStatus;

    static IPOGMPObservation fromJson(const JsonReader &reader);
    bool operator==(const IPOGMPObservation &) const = default;
};

// One official subscription reading.
struct IPOSubscriptionSnapshot
{
    QString id;
    std::optional<QString> source;
    QString category = QStringLiteral("total");
    std::optional<double> multiple;
    std::optional<double> bidShares;
    std::optional<double> offeredShares;
    std::optional<bool> provisional;
    std::optional<QString> sourceUpdatedAt;
    std::optional<QString> fetchedAt;
    std::optional<QString> sourceURL;
    std::optional<double> qibMultiple;
    std::optional<double> niiMultiple;
    std::optional<double> retailMultiple;

    // (category, multiple), ("qib", …), ("nii", …), ("retail", …), each only when its value is present.
    QList<QPair<QString, double>> multiples() const;
    static IPOSubscriptionSnapshot fromJson(const JsonReader &reader);
    bool operator==(const IPOSubscriptionSnapshot &) const = default;
};

// One source receipt.
struct IPOEvidence
{
    QString id;
    QString claim = QStringLiteral("Source receipt");
    std::optional<QString> claimType;
    std::optional<QString> stageKey;
    std::optional<QString> sourceURL;
    std::optional<QString> title;
    std::optional<QString> sourceTier;
    std::optional<QString> publishedAt;
    std::optional<QString> fetchedAt;
    std::optional<QString> verification;

    static IPOEvidence fromJson(const JsonReader &reader);
    bool operator==(const IPOEvidence &) const = default;
};

} // namespace quorvanta
