/*
 * Turns the calculator form into a request body and the reply into display text, working from two
 * fixed tables: operations with their input keys, and form fields with theirs. The two are joined
 * by request key, so opUses() decides both which of those fields show and which are read.
 * buildBody() takes the raw texts and gives either JSON or the ids to mark, and the functions
 * after it handle the answer. Nothing is kept between calls but the constant tables, which are
 * built on first use.
 */
#include "pages/research/PlanningRules.h"

#include "pages/research/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include "core/PrintfText.h"

namespace quorvanta::PlanningRules {

namespace {
QStringList keys(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *k : list)
        out.append(QString::fromLatin1(k));
    return out;
}
} // namespace

const QList<Op> &ops()
{
    // Each input must match a Field::key exactly, or no field would show for it. Ids must be
    // unique, since opFor() stops at the first match.
    static const QList<Op> table{
        {QStringLiteral("reconcile_size"), QStringLiteral("Reconcile size"),
         keys({"account", "risk_pct", "entry", "stop", "bear_loss_pct"}), true},
        {QStringLiteral("stop_based_size"), QStringLiteral("Stop-based size"), keys({"account", "risk_pct", "entry", "stop"}), true},
        {QStringLiteral("max_loss_size"), QStringLiteral("Max-loss size"), keys({"account", "risk_pct", "bear_loss_pct"}), true},
        {QStringLiteral("kelly_fraction"), QStringLiteral("Kelly fraction"), keys({"win_prob", "win_loss_ratio"}), false},
        {QStringLiteral("spread_cost_pct"), QStringLiteral("Spread cost"), keys({"bid", "ask"}), false},
        {QStringLiteral("adv_headroom"), QStringLiteral("ADV headroom"), keys({"order_value", "avg_daily_value"}), false},
        {QStringLiteral("friction_adjusted_rr"), QStringLiteral("Friction-adjusted R/R"), keys({"entry", "stop", "target"}), false},
        {QStringLiteral("after_tax_comparison"), QStringLiteral("After-tax comparison"), {}, false},
        {QStringLiteral("protective_put"), QStringLiteral("Protective put"), keys({"entry", "put"}), false},
        {QStringLiteral("collar"), QStringLiteral("Collar"), keys({"entry", "put", "call"}), false},
        {QStringLiteral("covered_call"), QStringLiteral("Covered call"), keys({"entry", "call"}), false},
    };
    return table;
}

// An unknown or empty id gives nullopt, which opUses() and isLiteOp() turn into false.
std::optional<Op> opFor(const QString &id)
{
    for (const Op &op : ops()) {
        if (op.id == id)
            return op;
    }
    return std::nullopt;
}

bool opUses(const QString &id, const QString &inputKey)
{
    const auto op = opFor(id);
    return op && op->inputs.contains(inputKey);
}

bool isLiteOp(const QString &id)
{
    const auto op = opFor(id);
    return op && op->lite;
}

const QList<Field> &fields()
{
    // putStrike and putPremium share the key put, so an operation that takes put shows both, and
    // buildBody() has to nest them instead of inserting each by key.
    static const QList<Field> table{
        {QStringLiteral("account"), QStringLiteral("account"), QStringLiteral("Account")},
        {QStringLiteral("riskPct"), QStringLiteral("risk_pct"), QStringLiteral("Risk %")},
        {QStringLiteral("entry"), QStringLiteral("entry"), QStringLiteral("Entry")},
        {QStringLiteral("stop"), QStringLiteral("stop"), QStringLiteral("Stop / invalidation")},
        {QStringLiteral("target"), QStringLiteral("target"), QStringLiteral("Target")},
        {QStringLiteral("bearLoss"), QStringLiteral("bear_loss_pct"), QStringLiteral("Bear-case loss %")},
        {QStringLiteral("winProb"), QStringLiteral("win_prob"), QStringLiteral("Win probability (0–1)")},
        {QStringLiteral("winLoss"), QStringLiteral("win_loss_ratio"), QStringLiteral("Win/loss ratio")},
        {QStringLiteral("bid"), QStringLiteral("bid"), QStringLiteral("Bid")},
        {QStringLiteral("ask"), QStringLiteral("ask"), QStringLiteral("Ask")},
        {QStringLiteral("orderValue"), QStringLiteral("order_value"), QStringLiteral("Order value")},
        {QStringLiteral("adv"), QStringLiteral("avg_daily_value"), QStringLiteral("Average daily value")},
        {QStringLiteral("putStrike"), QStringLiteral("put"), QStringLiteral("Put strike")},
        {QStringLiteral("putPremium"), QStringLiteral("put"), QStringLiteral("Put premium")},
        {QStringLiteral("callStrike"), QStringLiteral("call"), QStringLiteral("Call strike")},
        {QStringLiteral("callPremium"), QStringLiteral("call"), QStringLiteral("Call premium")},
    };
    return table;
}

// No operation lists this key among its inputs; the field's use hangs on the lite path, so the
// sheet and buildBody() handle it separately.
const Field &existingField()
{
    static const Field field{QStringLiteral("existingPct"), QStringLiteral("existing_position_pct"),
                             QStringLiteral("Existing position %")};
    return field;
}

// Walks the field table, not the operation's inputs, so form order holds however the inputs are
// listed. For collar, three keys give five fields: entry, putStrike, putPremium, callStrike and
// callPremium.
QList<Field> fieldsFor(const QString &op)
{
    QList<Field> out;
    for (const Field &field : fields()) {
        if (opUses(op, field.key))
            out.append(field);
    }
    return out;
}

QMap<QString, QString> initialTexts()
{
    // Keyed by field id, since the put and call request keys each cover two fields.
    return {
        {QStringLiteral("account"), QStringLiteral("100000")}, {QStringLiteral("riskPct"), QStringLiteral("1")},
        {QStringLiteral("entry"), QStringLiteral("100")},      {QStringLiteral("stop"), QStringLiteral("92")},
        {QStringLiteral("target"), QStringLiteral("120")},     {QStringLiteral("bearLoss"), QStringLiteral("35")},
        {QStringLiteral("winProb"), QStringLiteral("0.55")},   {QStringLiteral("winLoss"), QStringLiteral("1.5")},
        {QStringLiteral("bid"), QStringLiteral("98")},         {QStringLiteral("ask"), QStringLiteral("100")},
        {QStringLiteral("orderValue"), QStringLiteral("100000")}, {QStringLiteral("adv"), QStringLiteral("5000000")},
        {QStringLiteral("putStrike"), QStringLiteral("480")},  {QStringLiteral("putPremium"), QStringLiteral("12")},
        {QStringLiteral("callStrike"), QStringLiteral("520")}, {QStringLiteral("callPremium"), QStringLiteral("10")},
        {QStringLiteral("existingPct"), QString()},
    };
}

QList<std::pair<QString, QString>> opRows(const std::optional<PlanningCatalog> &catalog)
{
    QStringList ids;
    if (catalog) {
        for (const QString &id : catalog->ops) {
            // Ids dropped here are the ones otherOps() returns. The filter also makes the
            // opFor(id)->label dereference below valid.
            if (opFor(id))
                ids.append(id);
        }
    } else {
        for (const Op &op : ops())
            ids.append(op.id);
    }
    std::stable_sort(ids.begin(), ids.end());
    QList<std::pair<QString, QString>> rows;
    for (const QString &id : ids)
        rows.append({id, opFor(id)->label});
    return rows;
}

QStringList otherOps(const std::optional<PlanningCatalog> &catalog)
{
    QStringList out;
    if (!catalog)
        return out;
    for (const QString &id : catalog->ops) {
        if (!opFor(id))
            out.append(id);
    }
    return out;
}

QString liteLabel(const std::optional<PlanningCatalog> &catalog)
{
    const double cap = catalog ? catalog->litePositionCapPct : 5.0;
    // A whole cap prints without decimals, another with one: 5.0 gives 5 and 7.5 gives 7.5.
    const QString text = cap == std::floor(cap) ? printfText("%.0f", cap) : printfText("%.1f", cap);
    return QStringLiteral("Lite path (") + text + QStringLiteral("% cap; no averaging down)");
}

std::optional<double> parseNumber(const QString &text)
{
    const std::optional<double> value = NumberText::parseWhole(text.trimmed());
    // C number syntax also accepts inf and nan, which JSON cannot carry.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::expected<QJsonObject, QSet<QString>> buildBody(const Form &form)
{
    QJsonObject body;
    QSet<QString> invalid;
    // Empty and unreadable texts both give nullopt, but just the unreadable one is recorded, so
    // callers can skip on nullopt and leave the verdict to the check at the end. An id missing
    // from texts reads as empty.
    auto read = [&](const QString &id) -> std::optional<double> {
        const QString text = form.texts.value(id).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        const auto value = parseNumber(text);
        if (!value)
            invalid.insert(id);
        return value;
    };
    for (const Field &field : fields()) {
        // put and call go in as nested objects below. Fields the operation does not use are not
        // read, so bad text left in a hidden one cannot block the request.
        if (field.key == QLatin1String("put") || field.key == QLatin1String("call") || !opUses(form.op, field.key))
            continue;
        // Tests that a value is present, not that it is nonzero, so a typed 0 is sent.
        if (const auto value = read(field.id))
            body.insert(field.key, *value);
    }
    for (const auto &[key, strikeId, premiumId] :
         {std::tuple{QStringLiteral("put"), QStringLiteral("putStrike"), QStringLiteral("putPremium")},
          std::tuple{QStringLiteral("call"), QStringLiteral("callStrike"), QStringLiteral("callPremium")}}) {
        if (!opUses(form.op, key))
            continue;
        // Both halves are read before either is tested, so two bad texts are both marked. A strike
        // of 480 with an empty premium sends no put at all.
        const auto strike = read(strikeId);
        const auto premium = read(premiumId);
        if (strike && premium)
            body.insert(key, QJsonObject{{QStringLiteral("strike"), *strike}, {QStringLiteral("premium"), *premium}});
    }
    // This operation has no form fields, so each request for it carries these same four numbers.
    if (form.op == QLatin1String("after_tax_comparison")) {
        body.insert(QStringLiteral("gross_return_pct"), 15);
        body.insert(QStringLiteral("years"), 5);
        body.insert(QStringLiteral("short_term_rate_pct"), 20);
        body.insert(QStringLiteral("long_term_rate_pct"), 12.5);
    }
    // The sheet hides the lite box for other operations but keeps its tick, so form.lite can be
    // true for collar too. existingPct is read in here so that bad text in it counts only on the
    // lite path.
    if (form.lite && isLiteOp(form.op)) {
        body.insert(QStringLiteral("mode"), QStringLiteral("lite"));
        body.insert(QStringLiteral("averaging_down"), form.averagingDown);
        if (const auto existing = read(existingField().id))
            body.insert(existingField().key, *existing);
    }
    // Checked last so that the set holds the failures of the whole form, not just the first.
    if (!invalid.isEmpty())
        return std::unexpected(invalid);
    return body;
}

bool refused(int status, const QJsonObject &fields)
{
    // The flag outranks the status both ways: 200 with ok false is refused, 422 with ok true is
    // not.
    const QJsonValue ok = fields.value(QStringLiteral("ok"));
    if (ok.isBool())
        return !ok.toBool();
    return status != 200;
}

QStringList visibleKeys(const QJsonObject &fields)
{
    // The title reflects ok through refused(), and the sheet prints detail and note as paragraphs
    // of their own, so rows for them would repeat them.
    static const QSet<QString> hidden{QStringLiteral("ok"),         QStringLiteral("op"),
                                      QStringLiteral("note"),       QStringLiteral("detail"),
                                      QStringLiteral("error_code"), QStringLiteral("stop_based"),
                                      QStringLiteral("max_loss")};
    QStringList keys;
    for (const QString &key : fields.keys()) {
        if (!hidden.contains(key))
            keys.append(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString formatValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return NumberText::formatG(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Covers Null and also Undefined, which QJsonObject::value() returns for an absent key.
    default:
        return QStringLiteral("null");
    }
}

QString keyCaption(const QString &key)
{
    QString caption = key;
    caption.replace(QLatin1Char('_'), QLatin1Char(' '));
    return caption;
}

} // namespace quorvanta::PlanningRules
