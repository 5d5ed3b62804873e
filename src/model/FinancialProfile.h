#pragma once

// The user's research profile with the replies that carry it, and the core's provider capability report.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <optional>

namespace quorvanta {

struct FinancialProfile
{
    QString horizon;
    QStringList goals;
    QStringList markets;
    QString experience;
    QStringList interests;
    QString updateFrequency;
    QString riskComfort;
    bool consent = false;
    double createdTs = 0;
    double updatedTs = 0;
    QString standingBenchmark;
    std::optional<double> corePct;
    std::optional<double> satellitePct;
    std::optional<double> cashPct;
    std::optional<double> singleNameCapPct;
    std::optional<double> sectorCapPct;
    QString homeCurrency;
    QString taxRegime;
    QStringList tooHard;
    QStringList exclusions;

    // No questionnaire answer given: the four answer texts and the three answer lists are all empty.
    bool isEmpty() const;

    static FinancialProfile fromJson(const JsonReader &reader);
    // The body of "profile.save"; fails when a percentage or time is not a finite number.
    void toJson(JsonObjectWriter &writer) const;
    // Texts compare by canonical equivalence, lists element by element in order.
    bool operator==(const FinancialProfile &other) const;
};

// The reply of "profile.get" and of "profile.save".
struct ProfileResponse
{
    bool ok = false;
    std::optional<FinancialProfile> profile; // none: the core holds no profile

    static ProfileResponse fromJson(const JsonReader &reader);
    bool operator==(const ProfileResponse &) const = default;
};
using ProfileSaveResponse = ProfileResponse;

// One data provider's connection status and capabilities.
struct ProviderCapabilityRow
{
    QString provider;
    bool connected = false;
    QString status;
    QString planHint;
    QMap<QString, bool> capabilities;
    QStringList missing;
    QString remedy;
    QStringList accepts;
    std::optional<QString> error;
    QString note;
    double probedTs = 0;

    const QString &id() const { return provider; }
    // The user's text for `status`.
    QString statusLabel() const;
    // The capabilities among the six the application knows that the row reports on, in a fixed order.
    QStringList coveredCapabilities() const;

    static ProviderCapabilityRow fromJson(const JsonReader &reader);
    bool operator==(const ProviderCapabilityRow &) const = default;
};

struct CapabilityWarning
{
    QString provider;
    std::optional<QString> status;
    QStringList missing;
    QString warning;

    const QString &id() const { return provider; }
    static CapabilityWarning fromJson(const JsonReader &reader);
    bool operator==(const CapabilityWarning &) const = default;
};

// The reply of "providers.capability".
struct CapabilityResponse
{
    bool ok = false;
    bool probed = false;
    QList<CapabilityWarning> warnings;
    QList<ProviderCapabilityRow> providers;
    double asOf = 0;

    static CapabilityResponse fromJson(const JsonReader &reader);
    bool operator==(const CapabilityResponse &) const = default;
};

} // namespace quorvanta
