/*
 * Holds the macro sheet's logic apart from its widgets. On the way out, readDrivers turns the
 * typed rows into a map of numbers and sourceTextRefusal checks the pasted text, both giving a
 * message to show on failure. On the way back, the line functions turn the parts of a result into
 * display text, empty where there is nothing to say.
 */
#include "pages/research/MacroRules.h"

#include "pages/research/NumberText.h"

#include <cmath>

namespace quorvanta::MacroRules {

// The order matters beyond the picker: a new row of the macro sheet starts on the first key and
// has repo_rate written into its texts, so the two must change together.
const QStringList &driverKeys()
{
    static const QStringList keys{
        QStringLiteral("repo_rate"),          QStringLiteral("crr"),
        QStringLiteral("slr"),                QStringLiteral("systemic_liquidity"),
        QStringLiteral("credit_deposit_ratio"), QStringLiteral("gsec_10y_yield"),
        QStringLiteral("usdinr"),             QStringLiteral("us_gdp_growth_pct"),
        QStringLiteral("rural_wage_growth_pct"), QStringLiteral("food_inflation_pct"),
        QStringLiteral("brent_crude_usd"),
    };
    return keys;
}

QString driverLabel(const QString &key)
{
    return macroDriverLabels().value(key, key);
}

std::expected<QMap<QString, double>, QString> readDrivers(const QList<DriverRow> &rows)
{
    QMap<QString, double> drivers;
    for (const DriverRow &row : rows) {
        // Line breaks survive the trim, so a value with one at either end is refused by
        // parseWhole, while " 1,250 " becomes 1250. A value of nothing but commas ends up empty
        // and is skipped.
        QString rest = NumberText::trimSpacesKeepingBreaks(row.value);
        rest.remove(QLatin1Char(','));
        if (rest.isEmpty())
            continue;
        const std::optional<double> value = NumberText::parseWhole(rest);
        // A value that is not finite cannot travel as a JSON number: refused like any other non-number.
        if (!value || !std::isfinite(*value))
            return std::unexpected(row.driver + QStringLiteral(": \"") + row.value + QStringLiteral("\" is not a number."));
        // Empty rows were skipped above, so the same driver may appear twice as long as one of its
        // rows has no value.
        if (drivers.contains(row.driver))
            return std::unexpected(driverLabel(row.driver) + QStringLiteral(" (") + row.driver
                                   + QStringLiteral(") has a value on two rows — keep one of them."));
        drivers.insert(row.driver, *value);
    }
    if (drivers.isEmpty())
        return std::unexpected(MacroSheetResult::errorMessage(QStringLiteral("macro_drivers_required"), std::nullopt));
    return drivers;
}

std::optional<QString> sourceTextRefusal(const QString &text)
{
    if (!text.trimmed().isEmpty())
        return std::nullopt;
    return MacroSheetResult::errorMessage(QStringLiteral("macro_source_text_required"), std::nullopt);
}

// QMap iterates in key order, not in the order of the rows: repo_rate 6.5 and crr 4 give "Set: crr
// = 4 · repo_rate = 6.5".
QString setLine(const QMap<QString, double> &set)
{
    if (set.isEmpty())
        return {};
    QStringList parts;
    for (auto it = set.begin(); it != set.end(); ++it)
        parts.append(it.key() + QStringLiteral(" = ") + NumberText::formatG(it.value()));
    return QStringLiteral("Set: ") + parts.join(QStringLiteral(" · "));
}

QStringList refusedLines(const QMap<QString, QString> &failed)
{
    QStringList lines;
    for (auto it = failed.begin(); it != failed.end(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value());
    return lines;
}

QString gatesLine(const QStringList &gates)
{
    if (gates.isEmpty())
        return {};
    return QStringLiteral("Satisfies the required-source gate for: ") + gates.join(QStringLiteral(", "));
}

// Gives one line per map key, with its drivers joined by commas.
QStringList stillUnsetLines(const QMap<QString, QStringList> &stillUnset)
{
    QStringList lines;
    for (auto it = stillUnset.begin(); it != stillUnset.end(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", ")));
    return lines;
}

} // namespace quorvanta::MacroRules
