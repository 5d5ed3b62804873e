// What the price plot draws of a series: the reduction to pixel columns by table (first, lowest, highest and last
// of each column, the visible range, breaks at sessions and at points without a value, tiny and empty series,
// one column), a large series' extremes kept, the plot taking only its latest request's reduction, and the picture
// painted beside a reduction being the one this thread paints.

#include <pages/portfolio/PricePlot.h>
#include "support/Eventually.h"
#include <pages/portfolio/PricePlotReduction.h>

#include <app/kit/Appearance.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <limits>
#include <random>

using namespace quorvanta;

namespace {

constexpr double gapless = std::numeric_limits<double>::quiet_NaN();

QList<MarketPoint> seriesOf(std::initializer_list<std::pair<double, double>> points)
{
    QList<MarketPoint> out;
    for (const auto &[ts, close] : points) {
        MarketPoint p;
        p.ts = ts;
        p.close = close;
        out.append(p);
    }
    return out;
}

// A frame of `width` pixels where a time unit is a pixel from `t0` and a value is a pixel up from 0.
PlotReduction::Frame frameOf(double width, double t0 = 0, double t1 = -1)
{
    return {QRectF(0, 0, width, 100), t0, t1 < 0 ? t0 + width : t1, 0, 100};
}

// The reduced lines as (time, value) pairs again, read back through the frame.
QList<QList<std::pair<double, double>>> readBack(const QList<QList<QPointF>> &lines, const PlotReduction::Frame &f)
{
    QList<QList<std::pair<double, double>>> out;
    const double perPixel = (f.t1 - f.t0) / f.rect.width();
    for (const QList<QPointF> &line : lines) {
        QList<std::pair<double, double>> back;
        for (const QPointF &p : line)
            back.append({std::round((f.t0 + p.x() * perPixel) * 1000) / 1000, std::round((100 - p.y()) * 1000) / 1000});
        out.append(back);
    }
    return out;
}

} // namespace

TEST(PlotReduction, KeepsFirstLowestHighestAndLastOfEachColumn)
{
    using Line = QList<std::pair<double, double>>;
    struct Case
    {
        const char *name;
        QList<MarketPoint> points;
        bool intraday;
        PlotReduction::Frame frame;
        QList<Line> expected;
    };
    const Case cases[] = {
        {"empty series", {}, true, frameOf(100), {}},
        {"one point", seriesOf({{5, 40}}), true, frameOf(100), {{{5, 40}}}},
        {"two points", seriesOf({{5, 40}, {6, 50}}), true, frameOf(100), {{{5, 40}, {6, 50}}}},
        {"one point per column is kept whole", seriesOf({{1, 10}, {2, 30}, {3, 20}, {4, 25}}), false, frameOf(100),
         {{{1, 10}, {2, 30}, {3, 20}, {4, 25}}}},
        {"low before high", seriesOf({{1.1, 50}, {1.2, 10}, {1.3, 70}, {1.4, 60}, {1.5, 30}, {2.5, 40}}), false,
         frameOf(100), {{{1.1, 50}, {1.2, 10}, {1.3, 70}, {1.5, 30}, {2.5, 40}}}},
        {"high before low", seriesOf({{1.1, 50}, {1.2, 90}, {1.3, 5}, {1.4, 60}, {1.5, 30}}), false, frameOf(100),
         {{{1.1, 50}, {1.2, 90}, {1.3, 5}, {1.5, 30}}}},
        {"the first is the lowest and the last the highest",
         seriesOf({{1.1, 10}, {1.2, 50}, {1.3, 40}, {1.4, 90}}), false, frameOf(100), {{{1.1, 10}, {1.4, 90}}}},
        {"a flat column is its first and last", seriesOf({{1.1, 20}, {1.2, 20}, {1.3, 20}}), false, frameOf(100),
         {{{1.1, 20}, {1.3, 20}}}},
        {"one pixel wide: a single column", seriesOf({{0.0, 30}, {0.2, 80}, {0.4, 10}, {0.6, 50}, {0.8, 40}}), false,
         frameOf(1), {{{0.0, 30}, {0.2, 80}, {0.4, 10}, {0.8, 40}}}},
        {"clipped to the visible times, one point beyond each side",
         seriesOf({{0, 1}, {10, 2}, {20, 3}, {30, 4}, {40, 5}, {50, 6}, {60, 7}}), false, frameOf(20, 25, 45),
         {{{20, 3}, {30, 4}, {40, 5}, {50, 6}}}},
        {"all outside the visible times keeps the nearest ones", seriesOf({{0, 1}, {1, 2}, {2, 3}}), false,
         frameOf(10, 50, 60), {{{2, 3}}}},
        {"a point without a value breaks the line", seriesOf({{1, 10}, {2, 20}, {3, gapless}, {4, 40}, {5, 50}}),
         false, frameOf(100), {{{1, 10}, {2, 20}}, {{4, 40}, {5, 50}}}},
        {"a lone point between breaks stays a point", seriesOf({{1, 10}, {2, gapless}, {3, 30}, {4, gapless}}),
         false, frameOf(100), {{{1, 10}}, {{3, 30}}}},
        {"an intraday gap over eight times the usual starts a session",
         seriesOf({{1, 10}, {2, 11}, {3, 12}, {4, 13}, {40, 20}, {41, 21}, {42, 22}}), true, frameOf(100),
         {{{1, 10}, {2, 11}, {3, 12}, {4, 13}}, {{40, 20}, {41, 21}, {42, 22}}}},
        {"a daily series is one session", seriesOf({{1, 10}, {2, 11}, {3, 12}, {4, 13}, {40, 20}, {41, 21}}), false,
         frameOf(100), {{{1, 10}, {2, 11}, {3, 12}, {4, 13}, {40, 20}, {41, 21}}}},
        {"a break inside one pixel column is not lost",
         seriesOf({{10.0, 5}, {10.1, 6}, {10.2, 7}, {10.3, 8}, {20.0, 50}, {20.1, 55}}), true, frameOf(100),
         {{{10.0, 5}, {10.3, 8}}, {{20.0, 50}, {20.1, 55}}}},
        {"no width draws nothing", seriesOf({{1, 10}, {2, 20}}), false, frameOf(0), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = PlotReduction::reduce(c.points, c.intraday, c.frame);
        EXPECT_EQ(readBack(lines, c.frame), c.expected);
    }
}

TEST(PlotReduction, AHundredThousandPointsComeDownToTheirColumnsWithEveryExtreme)
{
    std::mt19937 random(7);
    std::normal_distribution<double> step(0, 0.4);
    QList<MarketPoint> points;
    double price = 50;
    for (int i = 0; i < 100000; ++i) {
        price += step(random) + (i == 54321 ? 30 : 0) - (i == 54322 ? 30 : 0); // a one-point spike
        MarketPoint p;
        p.ts = 1765424700 + i * 60.0;
        p.close = price;
        points.append(p);
    }
    double lo = INFINITY, hi = -INFINITY;
    for (const MarketPoint &p : points) {
        lo = std::min(lo, p.close);
        hi = std::max(hi, p.close);
    }
    const PlotReduction::Frame frame{QRectF(0, 8, 580, 230), points.first().ts, points.last().ts, lo, hi};
    const auto lines = PlotReduction::reduce(points, /*intraday=*/false, frame);
    ASSERT_EQ(lines.size(), 1);
    const QList<QPointF> &line = lines.first();
    EXPECT_LE(line.size(), 4 * 581);
    EXPECT_GE(line.size(), 2 * 580);
    EXPECT_EQ(line.first(), QPointF(frame.x(points.first().ts), frame.y(points.first().close)));
    EXPECT_EQ(line.last(), QPointF(frame.x(points.last().ts), frame.y(points.last().close)));
    double top = INFINITY, bottom = -INFINITY;
    for (qsizetype i = 0; i < line.size(); ++i) {
        top = std::min(top, line[i].y());
        bottom = std::max(bottom, line[i].y());
        if (i > 0) {
            EXPECT_LE(line[i - 1].x(), line[i].x()) << "in time order at " << i;
        }
    }
    EXPECT_DOUBLE_EQ(top, frame.y(hi)) << "the highest point, the spike among them, is kept";
    EXPECT_DOUBLE_EQ(bottom, frame.y(lo));
}

namespace {

PricePlot::Data plotData(int count, double base)
{
    PricePlot::Data data;
    for (int i = 0; i < count; ++i) {
        MarketPoint p;
        p.ts = 1765424700 + i * 60.0;
        p.close = base + std::sin(i * 0.05) * 10;
        data.points.append(p);
    }
    data.domain = {base - 12, base + 12};
    return data;
}

qsizetype vertices(const QList<QList<QPointF>> &lines)
{
    qsizetype n = 0;
    for (const auto &line : lines)
        n += line.size();
    return n;
}

} // namespace

TEST(PricePlot, OnlyTheLatestRequestsReductionIsTaken)
{
    PricePlot plot;
    plot.resize(500, PricePlot::plotHeight);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(test::eventually([&] { return plot.reductionCurrent(); }));
    QSignalSpy reduced(&plot, &PricePlot::seriesReduced);

    // The first series is reduced, and its answer waits in the queue while a second series is handed over.
    plot.setData(plotData(20000, 100));
    PricePlot::reductionPool().waitForDone();
    EXPECT_FALSE(plot.reductionCurrent()) << "no answer is taken outside the event loop";
    plot.setData(plotData(7, 300));
    ASSERT_TRUE(test::eventually([&] { return plot.reductionCurrent(); }));
    EXPECT_EQ(reduced.count(), 1) << "the late reduction of the first series was dropped";
    EXPECT_EQ(vertices(plot.reducedLines()), 7);

    // The plot paints what came back.
    ASSERT_TRUE(test::eventually([&] { return plot.lastVertexCount() == 7; }));

    // A new width is reduced again; the last reduction stands in meanwhile.
    plot.resize(300, PricePlot::plotHeight);
    EXPECT_FALSE(plot.reductionCurrent());
    ASSERT_TRUE(test::eventually([&] { return plot.reductionCurrent(); }));
    const QList<QList<QPointF>> lines = plot.reducedLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LE(lines.first().last().x(), plot.plotRect().right() + 0.001);
}

// The worker paints the plot's picture with its reduction, from what the plot held when it asked: a sparse line
// with the previous close's rule, a dense line, and the benchmark's comparison come out pixel for pixel as this
// thread paints them. A change of appearance sends the next painting back to this thread.
TEST(PricePlot, ThePicturePaintedBesideTheReductionIsTheOneThisThreadPaints)
{
    struct Case
    {
        const char *name;
        PricePlot::Data data;
    };
    PricePlot::Data withRule = plotData(300, 100);
    withRule.previousCloseRule = 97.5;
    withRule.intraday = true;
    PricePlot::Data dense = plotData(100000, 250);
    dense.tint = ThemeColor::down;
    PricePlot::Data compared = plotData(2000, 0);
    compared.benchmarkMode = true;
    compared.benchmark = plotData(2000, 3).points;
    compared.domain = {-12, 15};
    const Case cases[] = {{"sparse, with the previous close", withRule}, {"dense", dense}, {"benchmark", compared}};

    PricePlot plot;
    plot.resize(640, PricePlot::plotHeight);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot, quorvanta::test::kHungAfterMs));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plot.setData(c.data);
        ASSERT_TRUE(test::eventually([&] { return plot.reductionCurrent() && plot.pictureFromWorker(); }));
        EXPECT_EQ(plot.lastVertexCount(), vertices(plot.reducedLines()));
        const QImage fromWorker = plot.grab().toImage();

        Q_EMIT Appearance::instance().changed();
        const QImage fromHere = plot.grab().toImage();
        EXPECT_FALSE(plot.pictureFromWorker());
        ASSERT_EQ(fromWorker.size(), fromHere.size());
        EXPECT_TRUE(fromWorker == fromHere) << "the two paintings differ";
        EXPECT_EQ(plot.lastVertexCount(), vertices(plot.reducedLines()));
    }
}
