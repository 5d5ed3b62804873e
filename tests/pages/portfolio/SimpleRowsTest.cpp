// The rows of the Unclassified and Cash Balances sections as a model: what each row says, and every new list of
// holdings applied in place.

#include <pages/portfolio/SimpleRows.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace quorvanta::test {

namespace {

EnrichedHolding holding(qint64 id, std::optional<double> value = 1000, std::optional<QString> reason = std::nullopt)
{
    EnrichedHolding h;
    h.id = id;
    h.symbol = QStringLiteral("H%1").arg(id);
    h.qty = 10;
    h.currency = QStringLiteral("INR");
    h.priceCurrency = QStringLiteral("INR");
    h.marketValue = value;
    h.chartReason = reason;
    return h;
}

QList<qint64> idsOf(const SimpleRowsModel &model)
{
    QList<qint64> out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r).data(SimpleRowsModel::IdRole).toLongLong();
    return out;
}

} // namespace

TEST(SimpleRowsModel, EachRowSaysItsTitleReasonAndAmount)
{
    EnrichedHolding noCurrency = holding(3);
    noCurrency.currency.reset();
    struct Case
    {
        const char *name;
        SimpleRowsModel::Kind kind;
        EnrichedHolding holding;
        QString display, accessible;
        ThemeColor tone;
    };
    const QString reason = QStringLiteral("No chart source on this plan.");
    const Case cases[] = {
        {"unclassified with a reason", SimpleRowsModel::Kind::unclassified, holding(1, 1000, reason),
         QStringLiteral("H1 \u20b91,000.00"), QStringLiteral("H1, No chart source on this plan., \u20b91,000.00"),
         ThemeColor::inkSecondary},
        {"unclassified without a value", SimpleRowsModel::Kind::unclassified, holding(2, std::nullopt),
         QStringLiteral("H2 \u2014"), QStringLiteral("H2, \u2014"), ThemeColor::inkMuted},
        {"cash in its currency", SimpleRowsModel::Kind::cash, holding(1), QStringLiteral("INR \u20b910.00"),
         QStringLiteral("INR, \u20b910.00"), ThemeColor::ink},
        {"cash without a currency: named by its symbol", SimpleRowsModel::Kind::cash, noCurrency, QStringLiteral("H3 \u20b910.00"),
         QStringLiteral("H3, \u20b910.00"), ThemeColor::ink},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimpleRowsModel model(c.kind);
        model.setHoldings({c.holding});
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.index(0).data(Qt::DisplayRole).toString(), c.display);
        EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(), c.accessible);
        EXPECT_EQ(model.rowAt(0).amountTone, c.tone);
        EXPECT_EQ(model.rowAt(0).detail.has_value(), c.kind == SimpleRowsModel::Kind::unclassified && c.holding.chartReason);
    }
}

// Lists of holdings that come, go, move and change their values, one after another: the rows always stand in the
// list's order, a row still listed keeps its place in the model's memory (a persistent index follows it), the
// model is never reset, and only rows whose texts changed are announced as changed.
TEST(SimpleRowsModel, EveryListIsAppliedInPlace)
{
    SimpleRowsModel model(SimpleRowsModel::Kind::unclassified);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QRandomGenerator random(47);
    std::map<qint64, double> values;
    std::map<qint64, QPersistentModelIndex> rows;
    QList<qint64> listed;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Most rounds keep most holdings; some reorder them, some change a few values.
        QList<qint64> next;
        for (qint64 id = 1; id <= 40; ++id)
            if (random.bounded(100) < (listed.contains(id) ? 90 : 15))
                next << id;
        if (random.bounded(4) == 0)
            std::shuffle(next.begin(), next.end(), random);
        else if (random.bounded(3) == 0 && next.size() > 2)
            next.move(int(random.bounded(int(next.size()))), int(random.bounded(int(next.size()))));
        QList<qint64> moved; // holdings whose value changes this round
        for (qint64 id : std::as_const(next)) {
            if (!values.count(id))
                values[id] = 1000;
            else if (random.bounded(10) == 0) {
                values[id] += 1;
                moved << id;
            }
        }
        QList<EnrichedHolding> holdings;
        for (qint64 id : std::as_const(next))
            holdings << holding(id, values[id], id % 3 ? std::nullopt : std::optional(QStringLiteral("reason")));

        changed.clear();
        model.setHoldings(holdings);
        ASSERT_EQ(idsOf(model), next);
        EXPECT_EQ(resets.count(), 0);
        for (auto it = rows.begin(); it != rows.end();) {
            if (next.contains(it->first)) {
                ASSERT_TRUE(it->second.isValid()) << it->first;
                EXPECT_EQ(it->second.data(SimpleRowsModel::IdRole).toLongLong(), it->first);
                ++it;
            } else {
                EXPECT_FALSE(it->second.isValid()) << it->first;
                it = rows.erase(it);
            }
        }
        QList<qint64> announced;
        for (const QList<QVariant> &args : std::as_const(changed))
            for (int r = args.at(0).toModelIndex().row(); r <= args.at(1).toModelIndex().row(); ++r)
                announced << next.at(r);
        std::sort(announced.begin(), announced.end());
        QList<qint64> kept;
        for (qint64 id : std::as_const(moved))
            if (listed.contains(id))
                kept << id;
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(announced, kept);
        for (int r = 0; r < model.rowCount(); ++r)
            if (!rows.count(next.at(r)))
                rows[next.at(r)] = QPersistentModelIndex(model.index(r));
        listed = next;
    }

    // A holding listed twice (a core's slip) takes two rows and upsets nothing.
    model.setHoldings({holding(1), holding(2), holding(1)});
    EXPECT_EQ(idsOf(model), (QList<qint64>{1, 2, 1}));
    model.setHoldings({holding(2), holding(1)});
    EXPECT_EQ(idsOf(model), (QList<qint64>{2, 1}));
    EXPECT_EQ(resets.count(), 0);
}

} // namespace quorvanta::test
