/*
 * Holds the fixed answer tables of the questionnaire and the percentages behind the portfolio
 * mixes. Each table is built on the first call of its function and then shared by reference, so
 * callers must not expect a fresh copy. An entry's value is what gets stored and compared, while
 * label and description are only shown; mixPreset() and labelOf() lead from a stored value back to
 * its numbers or its label.
 */
#include "pages/settings/preferences/ProfileOptions.h"

namespace quorvanta::ProfileOptions {

namespace {

// Turns the literals into QString copies, so a table row can be written without conversions. The
// texts must end in a zero, as literals do, because fromUtf16() is given no length.
Option option(const char16_t *value, const char16_t *label, const char16_t *description = u"")
{
    return {QString::fromUtf16(value), QString::fromUtf16(label), QString::fromUtf16(description)};
}

} // namespace

const QList<Option> &horizon()
{
    // A function-local static is initialised once, even if several threads call at the same time,
    // and the reference stays valid afterwards. The order of the entries is the order of the rows
    // on screen.
    static const QList<Option> table{
        option(u"long_term", u"Long-term investing", u"Years-long holdings; fundamentals and valuation matter most."),
        option(u"medium_term", u"Medium-term positions", u"Weeks to months; catalysts, earnings cycles, and trend shifts."),
        option(u"short_term", u"Short-term trading", u"Days or intraday; momentum, liquidity, and news-driven moves."),
        option(u"learning_only", u"Learning only", u"Exploring markets and building knowledge; no active positions yet."),
    };
    return table;
}

const QList<Option> &goals()
{
    static const QList<Option> table{
        option(u"wealth_building", u"Wealth building"),
        option(u"income", u"Income / dividends"),
        option(u"capital_preservation", u"Capital preservation"),
        option(u"speculation", u"Speculation / high growth"),
        option(u"education", u"Education / research practice"),
    };
    return table;
}

// Offered as a multiple choice, so the answer is a set of these values and their order here
// affects only the display.
const QList<Option> &markets()
{
    static const QList<Option> table{
        option(u"indian_equity", u"Indian equity (NSE / BSE)"),
        option(u"commodities", u"Commodities"),
        option(u"forex", u"Forex / macro"),
    };
    return table;
}

const QList<Option> &experience()
{
    static const QList<Option> table{
        option(u"beginner", u"Beginner", u"New to markets; still learning the basics."),
        option(u"intermediate", u"Intermediate", u"Comfortable reading financials and following markets."),
        option(u"advanced", u"Advanced", u"Experienced across multiple asset classes and strategies."),
    };
    return table;
}

const QList<Option> &interests()
{
    static const QList<Option> table{
        option(u"fundamentals", u"Fundamentals & financials"),
        option(u"valuation", u"Valuation & DCF"),
        option(u"technical", u"Technical analysis"),
        option(u"macro", u"Macro & policy"),
        option(u"news", u"News & sentiment"),
        option(u"risk", u"Risk & portfolio construction"),
    };
    return table;
}

const QList<Option> &frequency()
{
    static const QList<Option> table{
        option(u"daily", u"Daily"),
        option(u"weekly", u"Weekly"),
        option(u"monthly", u"Monthly"),
        option(u"on_demand", u"On demand only"),
    };
    return table;
}

const QList<Option> &risk()
{
    static const QList<Option> table{
        option(u"conservative", u"Conservative", u"Prefer stability; large drawdowns are stressful."),
        option(u"moderate", u"Moderate", u"Comfortable with some volatility for better long-run returns."),
        option(u"aggressive", u"Aggressive", u"Can tolerate significant swings; focused on growth."),
    };
    return table;
}

// Value and label can differ in more than wording: the third entry is stored as "NIFTY MIDCAP 150"
// but shown as "Nifty Midcap 150". Comparisons respect case, so the label cannot stand in for the
// value.
const QList<Option> &benchmark()
{
    static const QList<Option> table{
        option(u"NIFTY 50", u"NIFTY 50", u"The default opponent \u2014 India's large-cap index."),
        option(u"NIFTY 500", u"NIFTY 500", u"Broader; a harder benchmark to beat on breadth."),
        option(u"NIFTY MIDCAP 150", u"Nifty Midcap 150", u"If you fish mostly below the large caps."),
    };
    return table;
}

// The percentages in these descriptions are plain text. The numbers for calculation are in
// mixPresets(), under the same keys, so a change to one table has to be made in the other as well.
const QList<Option> &mix()
{
    static const QList<Option> table{
        option(u"steady", u"Mostly core", u"80% core \u00B7 15% satellite \u00B7 5% cash"),
        option(u"balanced", u"Balanced", u"60% core \u00B7 30% satellite \u00B7 10% cash"),
        option(u"active", u"Active", u"50% core \u00B7 40% satellite \u00B7 10% cash"),
        option(u"all_in", u"All core", u"100% core \u2014 every position is a long-term hold"),
    };
    return table;
}

// The values are digits without the percent sign. They share the view's row lookup with
// sectorCap(), so the two tables must not use the same number; at present 5, 10, 15, 25 and 20,
// 30, 40 do not overlap.
const QList<Option> &nameCap()
{
    static const QList<Option> table{
        option(u"5", u"5%", u"Nothing single-handedly ruins the year."),
        option(u"10", u"10%", u"A common ceiling for a concentrated book."),
        option(u"15", u"15%", u"High conviction; a bad one hurts visibly."),
        option(u"25", u"25%", u"Very concentrated \u2014 four names is the whole book."),
    };
    return table;
}

const QList<Option> &sectorCap()
{
    static const QList<Option> table{
        option(u"20", u"20%"),
        option(u"30", u"30%"),
        option(u"40", u"40%", u"Concentrated by sector; a policy change moves everything at once."),
    };
    return table;
}

// "none" is an answer in its own right and not the same as leaving the question open, which is
// stored as an empty text.
const QList<Option> &tax()
{
    static const QList<Option> table{
        option(u"india", u"India",
               u"STCG at or under 12 months, LTCG beyond; losses carry forward 8 years if the return is filed on time."),
        option(u"us", u"United States", u"30-day wash sale; capped ordinary-income offset."),
        option(u"none", u"Prefer not to say",
               u"Holding-period and loss maths will say it cannot compute rather than guess."),
    };
    return table;
}

const QList<Option> &tooHard()
{
    static const QList<Option> table{
        option(u"no_moat_commodity", u"Pure commodity producers"),
        option(u"pre_revenue", u"Pre-revenue / pre-profit companies"),
        option(u"holding_companies", u"Holding companies and cross-holdings"),
        option(u"regulated_utilities", u"Price-regulated utilities"),
        option(u"financials", u"Banks, NBFCs and insurers"),
        option(u"promoter_pledged", u"Heavily pledged promoter holdings"),
        option(u"recent_listings", u"Listed under three years"),
    };
    return table;
}

// The numbers are core, satellite and cash in percent, in the order used by the descriptions in
// mix(). Each row must add up to 100, as in 60 + 30 + 10.
const QList<MixPreset> &mixPresets()
{
    static const QList<MixPreset> presets{
        {QStringLiteral("steady"), 80, 15, 5},
        {QStringLiteral("balanced"), 60, 30, 10},
        {QStringLiteral("active"), 50, 40, 10},
        {QStringLiteral("all_in"), 100, 0, 0},
    };
    return presets;
}

// Gives a copy of the preset whose key matches exactly: "active" gives 50, 40 and 10. An unknown
// key gives nullopt, so the caller has to handle a mix that is not a preset.
std::optional<MixPreset> mixPreset(const QString &key)
{
    for (const MixPreset &preset : mixPresets()) {
        if (preset.key == key)
            return preset;
    }
    return std::nullopt;
}

// Searches the given table from the top and returns the first match, so "10" in nameCap() gives
// "10%". A value the table does not have gives nullopt and not an empty label, which leaves the
// choice of a fallback to the caller.
std::optional<QString> labelOf(const QList<Option> &table, const QString &value)
{
    for (const Option &entry : table) {
        if (entry.value == value)
            return entry.label;
    }
    return std::nullopt;
}

} // namespace quorvanta::ProfileOptions
