#pragma once

// The answers of the research-profile questionnaire and the rules between them and a stored profile: loading a
// profile into answers, refusing a save, and building the profile a save sends. No widget here.

#include "model/FinancialProfile.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvanta {

// A core / satellite / cash split as the core stores it; any share may be missing.
struct Allocation
{
    std::optional<double> core;
    std::optional<double> satellite;
    std::optional<double> cash;

    bool isEmpty() const { return !core && !satellite && !cash; }
    bool operator==(const Allocation &) const = default;
};

struct ProfileAnswers
{
    // The mix answer that keeps a stored split no preset matches.
    static inline const QString keptMix = QStringLiteral("kept_allocation");

    QString horizon;
    QSet<QString> goals;
    QSet<QString> markets;
    QString experience;
    QSet<QString> interests;
    QString updateFrequency;
    QString riskComfort;
    bool consent = false;
    QString benchmark;
    QString mix; // a preset key, keptMix, or empty
    QString nameCap;
    QString sectorCap;
    QString taxRegime;
    QSet<QString> tooHard;
    QString homeCurrency = QStringLiteral("INR");
    QString exclusionsText;
    QString riskPhrase;
    // The stored split no preset matches (empty when there is none): offered as its own answer so that editing
    // something else never drops it.
    Allocation keptAllocation;
};

namespace ProfileRules {

inline constexpr const char16_t *confirmationPhrase = u"lower my risk comfort";

// The answers of an edit: `answers` with every question the stored profile answers replaced by its answer.
// The confirmation phrase is left as it was.
ProfileAnswers loaded(const FinancialProfile &stored, ProfileAnswers answers = {});

// The message that stops a save, or none when it may go ahead.
std::optional<QString> refusal(const ProfileAnswers &answers, const std::optional<FinancialProfile> &stored);

// Whether the answers lower the stored risk comfort, so that the confirmation phrase is asked for.
bool lowersRisk(const ProfileAnswers &answers, const std::optional<FinancialProfile> &stored);

// The profile a save sends.
FinancialProfile built(const ProfileAnswers &answers, const std::optional<FinancialProfile> &stored);

// ---- the pieces, each tested on its own ----

// 0 conservative, 1 moderate and anything else, 2 aggressive.
int riskRank(const QString &riskComfort);
// Whether the typed text is the confirmation phrase (any case, spaces and tabs round it ignored).
bool confirms(const QString &typed);
// Spaces and tabs removed from both ends; line breaks stay.
QString trimSpaces(const QString &text);
// Texts in ascending order of their code points.
QStringList sortedByCodePoint(QStringList texts);
// A decimal number written in full (no space before it, nothing after it); none for anything else and for a
// number that is not finite.
std::optional<double> readDecimal(const QString &text);
// A percentage as its shortest text that reads back as the same number ("10", "12.5", "12.345678901").
QString formatPercent(double value);
// Exclusions as one line, ", " between them. One that holds a comma or a double quote, or spaces or tabs at
// either end, is put in double quotes with each double quote in it doubled, so that it reads back whole.
QString joinExclusions(const QStringList &exclusions);
// The exclusions of a line, sorted: split at every comma outside double quotes, spaces and tabs taken off both
// ends, empty pieces dropped. A piece in double quotes is taken as written (a doubled quote is one quote); a
// quote left open counts as an ordinary character.
QStringList splitExclusions(const QString &text);
// The description of a kept split: "70% core · 20% satellite · 10% cash"; a missing share says "not set".
QString describeAllocation(const Allocation &allocation);

} // namespace ProfileRules

} // namespace quorvanta
