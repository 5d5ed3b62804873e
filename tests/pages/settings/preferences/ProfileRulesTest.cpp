// The research-profile rules as tables: loading a stored profile into answers, refusing a save, the profile a
// save builds, and the encodings that must survive an edit (a split no preset matches, caps at full precision,
// exclusions that hold commas or quotes). Also the Preferences card's lines and the zoom row's texts.

#include "pages/settings/preferences/PreferencesRules.h"
#include "pages/settings/preferences/ProfileAnswers.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>



namespace quorvanta {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace ProfileRules;

// A small stored profile to build on. The two timestamps differ, and neither is zero, so a test
// can tell a time that was kept from one that was reset.
FinancialProfile storedWith(const QString &risk)
{
    FinancialProfile p;
    p.horizon = u"long_term"_s;
    p.riskComfort = risk;
    p.consent = true;
    p.createdTs = 1760000000;
    p.updatedTs = 1765500000;
    return p;
}

// ---- the encodings an edit must keep ------------------------------------------------------------------------

TEST(ProfileEncoding, AllocationLoadsAsPresetOrKeptSplit)
{
    struct Case
    {
        const char *name;
        std::optional<double> core, satellite, cash;
        QString mix;
        // Filled only when the three shares match no preset; for a preset the name in mix is
        // enough to rebuild them.
        Allocation kept;
    };
    const Case cases[] = {
        {"preset", 60, 30, 10, u"balanced"_s, {}},
        {"all core", 100, 0, 0, u"all_in"_s, {}},
        {"no preset matches", 70, 20, 10, ProfileAnswers::keptMix, {70, 20, 10}},
        {"a share missing", 80, 15, std::nullopt, ProfileAnswers::keptMix, {80, 15, std::nullopt}},
        {"fractions", 62.5, 27.5, 10, ProfileAnswers::keptMix, {62.5, 27.5, 10}},
        {"none stored", std::nullopt, std::nullopt, std::nullopt, QString(), {}},
    };
    // Each row goes through loaded() and back through built(). For 70/20/10 the mix becomes
    // keptMix and the shares are set aside, then written back unchanged; for 60/30/10 only
    // "balanced" is held, and the shares come from the preset.
    for (const Case &c : cases) {
        FinancialProfile stored = storedWith(u"moderate"_s);
        stored.corePct = c.core;
        stored.satellitePct = c.satellite;
        stored.cashPct = c.cash;
        const ProfileAnswers answers = loaded(stored);
        EXPECT_EQ(answers.mix, c.mix) << c.name;
        EXPECT_EQ(answers.keptAllocation, c.kept) << c.name;
        // Saved again without touching the question, the split is what was stored.
        const FinancialProfile again = built(answers, stored);
        // Optionals are compared, so a share that was missing must come back missing: a cash share
        // of 0 in the "a share missing" row would fail.
        EXPECT_EQ(again.corePct, c.core) << c.name;
        EXPECT_EQ(again.satellitePct, c.satellite) << c.name;
        EXPECT_EQ(again.cashPct, c.cash) << c.name;
    }
}

TEST(ProfileEncoding, ChoosingOrClearingTheMixReplacesAKeptSplit)
{
    FinancialProfile stored = storedWith(u"moderate"_s);
    stored.corePct = 70;
    stored.satellitePct = 20;
    stored.cashPct = 10;
    ProfileAnswers answers = loaded(stored);
    // Only the mix changes; the 70/20/10 set aside by loaded() is still in the answers. built()
    // may use it only while the mix is keptMix, otherwise the old split would win over the new
    // choice.
    answers.mix = u"balanced"_s;
    FinancialProfile sent = built(answers, stored);
    EXPECT_EQ(sent.corePct, 60);
    EXPECT_EQ(sent.satellitePct, 30);
    EXPECT_EQ(sent.cashPct, 10);
    answers.mix.clear();
    sent = built(answers, stored);
    // Tests whether the shares are there at all, so a share sent as 0 would fail here too.
    EXPECT_FALSE(sent.corePct || sent.satellitePct || sent.cashPct);
}

TEST(ProfileEncoding, CapsLoadAtFullPrecisionAndReadBack)
{
    // A cap is held as text while it is edited, so the text must carry enough digits to give back
    // the very same double. The sum 0.1 + 0.2 shows this: shortened to 0.3 it would read back as
    // another number.
    struct Case
    {
        double stored;
        QString text;
    };
    const Case cases[] = {
        {10, u"10"_s},
        {12.5, u"12.5"_s},
        {12.345678901, u"12.345678901"_s}, // six significant digits would give 12.3457
        {0.1 + 0.2, u"0.30000000000000004"_s},
        {33.333333333333336, u"33.333333333333336"_s},
        {1e-7, u"1e-07"_s},
    };
    for (const Case &c : cases) {
        FinancialProfile stored = storedWith(u"moderate"_s);
        stored.singleNameCapPct = c.stored;
        stored.sectorCapPct = c.stored;
        const ProfileAnswers answers = loaded(stored);
        EXPECT_EQ(answers.nameCap, c.text);
        EXPECT_EQ(answers.sectorCap, c.text);
        const FinancialProfile again = built(answers, stored);
        // An exact comparison, with no tolerance: a cap that lost its last digits in the text
        // would count as changed by an edit that never touched it.
        EXPECT_EQ(again.singleNameCapPct, c.stored) << c.text.toStdString();
        EXPECT_EQ(again.sectorCapPct, c.stored) << c.text.toStdString();
    }
}

// An entry is quoted when it holds a comma, a quote or outer spaces, and a quote inside is
// doubled. Without that, "Tata Sons, Ltd" would come back as two entries and " padded " would lose
// its spaces.
TEST(ProfileEncoding, ExclusionsJoinSoThatTheyReadBackWhole)
{
    const struct
    {
        QStringList stored;
        QString text;
    } cases[] = {
        {{u"tobacco"_s, u"defence"_s}, u"tobacco, defence"_s},
        {{u"Tata Sons, Ltd"_s, u"tobacco"_s}, u"\"Tata Sons, Ltd\", tobacco"_s},
        {{u"say \"no\""_s}, u"\"say \"\"no\"\"\""_s},
        {{u" padded "_s}, u"\" padded \""_s},
        {{}, QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(joinExclusions(c.stored), c.text);
        // Joining keeps the stored order but splitting sorts, so the expected list is sorted
        // first: "tobacco, defence" reads back as defence, tobacco.
        EXPECT_EQ(splitExclusions(c.text), sortedByCodePoint(c.stored)) << c.text.toStdString();
    }
}

TEST(ProfileEncoding, ExclusionsSplitFromTypedText)
{
    const struct
    {
        // Commas part the entries, outer blanks go, and empty entries are dropped. " tobacco ,,
        // Defence, " falls into four pieces, two of them empty; the other two are sorted with the
        // capital first. A quoted empty entry is dropped as well.
        QString typed;
        QStringList sent;
    } cases[] = {
        {u" tobacco ,, Defence, "_s, {u"Defence"_s, u"tobacco"_s}},
        {u"\ttobacco\u00A0,\u2003defence"_s, {u"defence"_s, u"tobacco"_s}},
        {u"alcohol\n, gambling"_s, {u"alcohol\n"_s, u"gambling"_s}},          // line breaks are kept
        {u"\"Tata Sons, Ltd\" , tobacco"_s, {u"Tata Sons, Ltd"_s, u"tobacco"_s}}, // spaces after a quote go
        {u"\"unclosed, tobacco"_s, {u"\"unclosed"_s, u"tobacco"_s}},          // an open quote is a character
        {u"\"\", ,"_s, {}},
        {u"zeta, Alpha, beta"_s, {u"Alpha"_s, u"beta"_s, u"zeta"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitExclusions(c.typed), c.sent) << c.typed.toStdString();
}

// ---- loading -------------------------------------------------------------------------------------------------

TEST(ProfileLoading, CopiesAnswersAndFillsDefaults)
{
    FinancialProfile stored = storedWith(u"aggressive"_s);
    stored.goals = {u"income"_s, u"wealth_building"_s};
    stored.tooHard = {u"financials"_s};
    stored.standingBenchmark = u"NIFTY 500"_s;
    stored.taxRegime = u"india"_s;
    // With no stored currency the answers fall back to INR.
    stored.homeCurrency.clear();
    stored.horizon = u"decades"_s; // a value no table lists is held as it is
    ProfileAnswers before;
    // The phrase is no part of a stored profile. It is handed over through the second argument, so
    // loading a profile again does not wipe what the user has typed.
    before.riskPhrase = u"typed"_s;
    const ProfileAnswers answers = loaded(stored, before);
    EXPECT_EQ(answers.horizon, u"decades"_s);
    EXPECT_EQ(answers.goals, (QSet<QString>{u"income"_s, u"wealth_building"_s}));
    EXPECT_EQ(answers.tooHard, QSet<QString>{u"financials"_s});
    EXPECT_EQ(answers.benchmark, u"NIFTY 500"_s);
    EXPECT_EQ(answers.taxRegime, u"india"_s);
    EXPECT_EQ(answers.homeCurrency, u"INR"_s);
    EXPECT_TRUE(answers.consent);
    EXPECT_EQ(answers.riskPhrase, u"typed"_s) << "the phrase is never loaded";
}

// ---- refusing a save -----------------------------------------------------------------------------------------

TEST(ProfileRefusal, LoweringRiskNeedsThePhrase)
{
    const QString ask = u"Type the phrase \"lower my risk comfort\" to confirm."_s;
    const struct
    {
        const char *name;
        // Two kinds of nothing: nullopt means there is no stored profile, so nothing can be
        // lowered, while a stored text no table lists still has a rank.
        std::optional<QString> stored;
        QString chosen;
        QString phrase;
        bool refused;
    } cases[] = {
        {"moderate to conservative", u"moderate"_s, u"conservative"_s, QString(), true},
        {"moderate to aggressive", u"moderate"_s, u"aggressive"_s, QString(), false},
        {"stored conservative", u"conservative"_s, u"conservative"_s, QString(), false},
        {"aggressive to unanswered", u"aggressive"_s, QString(), QString(), true},
        {"unknown stored ranks as moderate", u"bold"_s, u"conservative"_s, QString(), true},
        {"no stored profile", std::nullopt, u"conservative"_s, QString(), false},
        {"phrase in capitals with spaces", u"moderate"_s, u"conservative"_s, u"  LOWER MY RISK COMFORT\t"_s, false},
        {"phrase with a full stop", u"moderate"_s, u"conservative"_s, u"lower my risk comfort."_s, true},
        {"phrase after a line break", u"moderate"_s, u"conservative"_s, u"\nlower my risk comfort"_s, true},
    };
    // The phrase is compared without regard to case and with outer spaces and tabs removed, but a
    // line break or a full stop stays and spoils the match. Going from aggressive to no answer
    // counts as lowering too, so clearing the question is no way round the phrase.
    for (const auto &c : cases) {
        ProfileAnswers answers;
        answers.riskComfort = c.chosen;
        answers.riskPhrase = c.phrase;
        const std::optional<FinancialProfile> stored = c.stored ? std::optional(storedWith(*c.stored)) : std::nullopt;
        const std::optional<QString> refused = refusal(answers, stored);
        EXPECT_EQ(refused.has_value(), c.refused) << c.name;
        if (c.refused) {
            EXPECT_EQ(*refused, ask) << c.name;
        }
    }
}

TEST(ProfileRefusal, EveryPresetAddsUp)
{
    // With no stored profile the phrase rule cannot fire, so a refusal here could only come from
    // the mix. The list includes an unanswered mix and a keptMix whose split is empty.
    for (const QString &mix : {u"steady"_s, u"balanced"_s, u"active"_s, u"all_in"_s, QString(), ProfileAnswers::keptMix}) {
        ProfileAnswers answers;
        answers.mix = mix;
        EXPECT_FALSE(refusal(answers, std::nullopt)) << mix.toStdString();
    }
}

// ---- building ------------------------------------------------------------------------------------------------

TEST(ProfileBuilding, OnlyConsentSendsEmptyAnswers)
{
    ProfileAnswers answers;
    answers.consent = true;
    const FinancialProfile sent = built(answers, std::nullopt);
    // Neither consent nor the default currency counts as an answer, so a profile that holds just
    // these two is still empty.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(sent.consent);
    EXPECT_EQ(sent.homeCurrency, u"INR"_s);
    EXPECT_EQ(sent.createdTs, 0);
    EXPECT_EQ(sent.updatedTs, 0);
    EXPECT_FALSE(sent.corePct || sent.satellitePct || sent.cashPct || sent.singleNameCapPct || sent.sectorCapPct);
    EXPECT_TRUE(sent.tooHard.isEmpty() && sent.exclusions.isEmpty());
}

TEST(ProfileBuilding, FieldsAreNormalised)
{
    ProfileAnswers answers;
    // Held as a set, which has no order of its own; built() sorts the goals so that the same
    // answers give the same list.
    answers.goals = {u"speculation"_s, u"income"_s, u"education"_s};
    answers.taxRegime = u"none"_s;
    answers.nameCap = u"25"_s;
    answers.homeCurrency = u" usd "_s;
    const FinancialProfile stored = storedWith(u"moderate"_s);
    const FinancialProfile sent = built(answers, stored);
    EXPECT_EQ(sent.goals, (QStringList{u"education"_s, u"income"_s, u"speculation"_s}));
    // "none" is an answer the sheet offers, but it is sent as an empty text.
    EXPECT_EQ(sent.taxRegime, QString());
    EXPECT_EQ(sent.singleNameCapPct, 25);
    EXPECT_FALSE(sent.sectorCapPct);
    // The currency is put into capitals, but its outer spaces stay.
    EXPECT_EQ(sent.homeCurrency, u" USD "_s);
    EXPECT_EQ(sent.createdTs, stored.createdTs) << "a retake keeps when the profile was made";
    // The stored update time is not carried over, unlike the creation time: 1765500000 goes in and
    // 0 comes out.
    EXPECT_EQ(sent.updatedTs, 0);
}

// The whole text has to be one finite number in plain digits. Outer blanks, a decimal comma, words
// such as "inf" and digits of other scripts give no value, and neither does 1e999, which is too
// large for a double. One leading plus is accepted, but "+-1" is not.
TEST(ProfileBuilding, DecimalsAreReadInFull)
{
    const struct
    {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {u"10"_s, 10},       {u"12.5"_s, 12.5},     {u"1e1"_s, 10},         {u"+5"_s, 5},
        {u" 10"_s, {}},      {u"10 "_s, {}},        {QString(), {}},        {u"abc"_s, {}},
        {u"1,5"_s, {}},      {u"inf"_s, {}},        {u"nan"_s, {}},         {u"1e999"_s, {}},
        {u"+"_s, {}},        {u"+-1"_s, {}},        {u"-2.5"_s, -2.5},      {u"\u0661"_s, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readDecimal(c.text), c.value) << c.text.toStdString();
}

TEST(ProfileBuilding, ListsSortByCodePoint)
{
    // The last two entries tell code points from UTF-16 units. U+1F600 is stored as a pair
    // starting with D83D, which a comparison by units would put before FFFD; by code point it
    // comes after.
    EXPECT_EQ(sortedByCodePoint({u"b"_s, u"B"_s, u"a"_s, u"\U0001F600"_s, u"\uFFFD"_s}),
              (QStringList{u"B"_s, u"a"_s, u"b"_s, u"\uFFFD"_s, u"\U0001F600"_s}));
}

// ---- the Preferences card and zoom row -----------------------------------------------------------------------

TEST(PreferencesCard, SummaryLines)
{
    using Lines = QList<PreferencesRules::SummaryLine>;
    FinancialProfile full;
    full.horizon = u"medium_term"_s;
    // The goal no table lists is left out of the line, and the known ones are joined by their
    // labels.
    full.goals = {u"income"_s, u"bogus"_s, u"wealth_building"_s};
    full.markets = {u"forex"_s};
    full.experience = u"advanced"_s;
    full.riskComfort = u"aggressive"_s;
    full.consent = true;
    EXPECT_EQ(PreferencesRules::summaryLines(full),
              (Lines{{u"Horizon"_s, u"Medium-term positions"_s},
                     {u"Goals"_s, u"Income / dividends, Wealth building"_s},
                     {u"Markets"_s, u"Forex / macro"_s},
                     {u"Experience"_s, u"Advanced"_s},
                     {u"Risk comfort"_s, u"Aggressive"_s},
                     {u"Consent"_s, u"granted"_s}}));

    // An unknown horizon is shown as it is stored, while an unknown goal is dropped. The goals
    // list is not empty, though, so its line stays with no text.
    FinancialProfile odd;
    odd.horizon = u"decades"_s;
    odd.goals = {u"bogus"_s};
    EXPECT_EQ(PreferencesRules::summaryLines(odd),
              (Lines{{u"Horizon"_s, u"decades"_s}, {u"Goals"_s, QString()}, {u"Consent"_s, u"not granted"_s}}));

    // An answer the card has no line for still makes it show the summary, here with the consent
    // line alone. An update frequency on its own counts in the same way.
    FinancialProfile interestsOnly;
    interestsOnly.interests = {u"macro"_s};
    EXPECT_TRUE(PreferencesRules::showsSummary(interestsOnly));
    EXPECT_EQ(PreferencesRules::summaryLines(interestsOnly), (Lines{{u"Consent"_s, u"not granted"_s}}));
    FinancialProfile frequencyOnly;
    frequencyOnly.updateFrequency = u"weekly"_s;
    EXPECT_TRUE(PreferencesRules::showsSummary(frequencyOnly));

    FinancialProfile empty;
    empty.homeCurrency = u"USD"_s; // not an answer the card counts
    EXPECT_FALSE(PreferencesRules::showsSummary(empty));
    EXPECT_FALSE(PreferencesRules::showsSummary(std::nullopt));
}

TEST(PreferencesZoom, PercentAndButtons)
{
    using Buttons = PreferencesRules::ZoomButtons;
    const struct
    {
        double zoom;
        QString percent;
        Buttons buttons; // out, in, reset
    } cases[] = {
        {0.8, u"80%"_s, {false, true, true}},
        {1.0, u"100%"_s, {true, true, false}},
        {1.1, u"110%"_s, {true, true, true}},
        {0.1 * 11, u"110%"_s, {true, true, true}},
        {2.0, u"200%"_s, {true, false, true}},
        {0.5, u"80%"_s, {false, true, true}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PreferencesRules::zoomPercent(c.zoom), c.percent) << c.zoom;
        EXPECT_EQ(PreferencesRules::zoomButtons(c.zoom), c.buttons) << c.zoom;
    }
}

} // namespace
} // namespace quorvanta
