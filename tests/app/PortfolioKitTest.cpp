// The kit's portfolio figures and placeholders: the sign rules, the full sparkline's geometry, the money and
// day-move labels, the figure label that is laid out again only when its size moves, the empty and error panels, and the pulse and hover with and without motion.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "support/EventWatch.h"

#include <app/kit/ClassEmptyView.h>
#include <app/kit/DayChangeBadge.h>
#include <app/kit/OverviewErrorView.h>
#include <app/kit/OverviewSkeleton.h>
#include <app/kit/PnlText.h>
#include <app/kit/RowHover.h>
#include <app/kit/Shimmer.h>
#include <app/kit/SignedFigures.h>
#include <app/kit/Sparkline.h>
#include <app/kit/SteadyLabel.h>
#include <app/kit/ActionButton.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {
const QString minus = QStringLiteral("\u2212");
const QString dash = QStringLiteral("\u2014");
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();
} // namespace

TEST(SignedFigures, PercentUsesTheMinusSignAndOneDecimal)
{
    struct Case { double value; QString text; ThemeColor color; };
    const Case cases[] = {
        {2.34, QStringLiteral("+2.3%"), ThemeColor::up},
        {-1.26, minus + QStringLiteral("1.3%"), ThemeColor::down},
        {0.05, QStringLiteral("+0.1%"), ThemeColor::up},
        {-0.05, minus + QStringLiteral("0.1%"), ThemeColor::down},
        {-100, minus + QStringLiteral("100.0%"), ThemeColor::down},
        // The sign is the value's own: a small loss keeps its minus, only zero itself is unsigned.
        {0, QStringLiteral("+0.0%"), ThemeColor::flat},
        {-0.0, QStringLiteral("+0.0%"), ThemeColor::flat},
        {-0.04, minus + QStringLiteral("0.0%"), ThemeColor::down},
        {0.04, QStringLiteral("+0.0%"), ThemeColor::up},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SignedFigures::signedPercent(c.value), c.text) << c.value;
        EXPECT_EQ(SignedFigures::signColor(c.value), c.color) << c.value;
    }
    EXPECT_EQ(SignedFigures::signColor(nan_), ThemeColor::flat);
    EXPECT_EQ(SignedFigures::signColor(std::optional<double>()), ThemeColor::inkMuted);
    EXPECT_FALSE(SignedFigures::signedPercent(-5).contains(QLatin1Char('-')));
}

TEST(SignedFigures, EveryFormatKeepsTheSignOfTheValue)
{
    struct Case { double value; const char *format; QString text; };
    const Case cases[] = {
        {-0.4, "%+.0f%%", minus + QStringLiteral("0%")},
        {0.4, "%+.0f%%", QStringLiteral("+0%")},
        {-0.0, "%+.0f%%", QStringLiteral("+0%")},
        {-0.4, "%.0f%%", minus + QStringLiteral("0%")},
        {-0.0, "%.0f%%", QStringLiteral("0%")},
        {-0.6, "%+.0f%%", minus + QStringLiteral("1%")},
        {-0.004, "%+.2f", minus + QStringLiteral("0.00")},
        {-0.006, "%+.2f", minus + QStringLiteral("0.01")},
        {10.0, "%+.0f%%", QStringLiteral("+10%")},
        {-10.0, "%+.1f", minus + QStringLiteral("10.0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SignedFigures::signedFormat(c.value, c.format), c.text) << c.value << " " << c.format;
}

namespace {

// The direction a figure's text, arrow and colour each tell: -1 a fall, +1 a rise or no move, 0 no figure at all.
int textSide(const QString &text)
{
    if (text.isEmpty() || text == dash)
        return 0;
    return text.contains(minus) || text.contains(QLatin1Char('-')) ? -1 : 1;
}
int arrowSide(const QString &icon)
{
    return icon.isEmpty() ? 0 : icon == QStringLiteral("arrow.down.right") ? -1 : 1;
}
int colorSide(ThemeColor color)
{
    return color == ThemeColor::down ? -1 : color == ThemeColor::inkMuted ? 0 : 1;
}

struct BoundaryCase
{
    std::optional<double> value;
    QString percent; // the day badge's text
    QString icon;
    ThemeColor color;
    QString rupees; // PnlText's amount
};

// The boundaries of one decimal and of zero, each side, and the figures that are not there.
const BoundaryCase boundaryCases[] = {
    {0.0, QStringLiteral("+0.0%"), QStringLiteral("arrow.up.right"), ThemeColor::flat, QStringLiteral("\u20B90.00")},
    {-0.0, QStringLiteral("+0.0%"), QStringLiteral("arrow.up.right"), ThemeColor::flat, QStringLiteral("\u20B90.00")},
    {-0.04, minus + QStringLiteral("0.0%"), QStringLiteral("arrow.down.right"), ThemeColor::down,
     QStringLiteral("-\u20B90.04")},
    {-0.05, minus + QStringLiteral("0.1%"), QStringLiteral("arrow.down.right"), ThemeColor::down,
     QStringLiteral("-\u20B90.05")},
    {-0.004, minus + QStringLiteral("0.0%"), QStringLiteral("arrow.down.right"), ThemeColor::down,
     QStringLiteral("-\u20B90.00")},
    {0.04, QStringLiteral("+0.0%"), QStringLiteral("arrow.up.right"), ThemeColor::up, QStringLiteral("\u20B90.04")},
    {0.05, QStringLiteral("+0.1%"), QStringLiteral("arrow.up.right"), ThemeColor::up, QStringLiteral("\u20B90.05")},
    {0.004, QStringLiteral("+0.0%"), QStringLiteral("arrow.up.right"), ThemeColor::up, QStringLiteral("\u20B90.00")},
    {nan_, dash, QString(), ThemeColor::inkMuted, QString()},
    {inf_, dash, QString(), ThemeColor::inkMuted, QString()},
    {-inf_, dash, QString(), ThemeColor::inkMuted, QString()},
    {std::nullopt, dash, QString(), ThemeColor::inkMuted, dash},
};

} // namespace

// The day badge's text, arrow and colour over the boundaries: each as the figures' rule writes it, and all three
// telling the same direction (a loss that rounds to zero is "−0.0%" with the falling arrow in the loss colour).
TEST(DayChangeBadge, TextArrowAndColourAgreeAtEveryBoundary)
{
    for (const BoundaryCase &c : boundaryCases) {
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : std::string("absent"));
        const QString text = DayChangeBadge::text(c.value);
        const QString icon = DayChangeBadge::iconName(c.value);
        const ThemeColor color = DayChangeBadge::color(c.value);
        EXPECT_EQ(text, c.percent);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(color, c.color);
        EXPECT_EQ(textSide(text), arrowSide(icon)) << text.toStdString() << " beside " << icon.toStdString();
        EXPECT_EQ(textSide(text), colorSide(color)) << text.toStdString();
        // The badge on screen shows the same text.
        DayChangeBadge badge(c.value);
        EXPECT_EQ(badge.accessibleName(), c.percent);
    }
}

// PnlText's amount carries the sign its colour shows, also when the amount rounds to zero; its percent follows the
// same rule as the day badge.
TEST(PnlText, AmountAndColourAgreeAtEveryBoundary)
{
    for (const BoundaryCase &c : boundaryCases) {
        if (c.value && !std::isfinite(*c.value))
            continue; // a money amount is always finite
        SCOPED_TRACE(c.value ? std::to_string(*c.value) : std::string("absent"));
        PnlText pnl(c.value, std::nullopt, c.value, Theme::mono(13));
        const QLabel *amount = pnl.amountLabel();
        EXPECT_EQ(amount->text(), c.rupees);
        EXPECT_EQ(amount->palette().color(QPalette::WindowText), Theme::color(c.color));
        EXPECT_EQ(textSide(amount->text()), colorSide(c.color)) << amount->text().toStdString();
        if (c.value) {
            EXPECT_EQ(PnlText::percentText(c.value, c.value), QStringLiteral("(") + c.percent + QStringLiteral(")"));
        }
    }
}

TEST(FullSparkline, GeometryFollowsTheFrameRules)
{
    const QSizeF frame(100, 21.4); // drawable height 20
    // Rising: oldest at the left, the lowest value at the bottom (20.7), the highest at the top (0.7).
    auto g = Sparkline::geometry({1, 2, 3}, std::nullopt, std::nullopt, frame);
    ASSERT_EQ(g.line.size(), 3);
    EXPECT_DOUBLE_EQ(g.line[0].x(), 0);
    EXPECT_DOUBLE_EQ(g.line[0].y(), 20.7);
    EXPECT_DOUBLE_EQ(g.line[1].x(), 50);
    EXPECT_DOUBLE_EQ(g.line[2].y(), 0.7);
    EXPECT_TRUE(g.rising);

    // Equal points: straight across the middle.
    g = Sparkline::geometry({5, 5, 5}, std::nullopt, std::nullopt, frame);
    for (const QPointF &p : g.line)
        EXPECT_DOUBLE_EQ(p.y(), 10.7);

    // A baseline above every point: the line sits low and the baseline at the top edge, 0.7 down.
    g = Sparkline::geometry({1, 2}, std::nullopt, 10.0, frame);
    ASSERT_TRUE(g.baselineY);
    EXPECT_DOUBLE_EQ(*g.baselineY, 0.7);
    EXPECT_GT(g.line[1].y(), 15);

    // Falling without a direction given is drawn falling; a given direction wins.
    EXPECT_FALSE(Sparkline::geometry({3, 1}, std::nullopt, std::nullopt, frame).rising);
    EXPECT_TRUE(Sparkline::geometry({3, 1}, true, std::nullopt, frame).rising);
    EXPECT_TRUE(Sparkline::geometry({1, 1}, std::nullopt, std::nullopt, frame).rising) << "first <= last rises";

    // No points or one point: nothing to draw.
    EXPECT_TRUE(Sparkline::geometry({}, std::nullopt, std::nullopt, frame).line.isEmpty());
    EXPECT_TRUE(Sparkline::geometry({4}, std::nullopt, std::nullopt, frame).line.isEmpty());

    // A frame 2 points high still draws, with a drawable height of 1.
    g = Sparkline::geometry({1, 2}, std::nullopt, std::nullopt, QSizeF(10, 2));
    EXPECT_DOUBLE_EQ(g.line[0].y(), 1.7);
    EXPECT_DOUBLE_EQ(g.line[1].y(), 0.7);
}

TEST(FullSparkline, KeepsItsFrameAndUpdatesInPlace)
{
    Sparkline fixed(Sparkline::Full{{1, 2}, 64, 20, std::nullopt, std::nullopt, false});
    EXPECT_EQ(fixed.minimumSize(), QSize(64, 20));
    EXPECT_EQ(fixed.maximumSize(), QSize(64, 20));
    Sparkline stretched(Sparkline::Full{{}, std::nullopt, 34, true, 100.0, true});
    EXPECT_EQ(stretched.maximumHeight(), 34);
    stretched.setSeries({1, 2, 3}, false, 2.0);
    EXPECT_EQ(stretched.points(), (QList<double>{1, 2, 3}));
    EXPECT_EQ(stretched.up(), false);
    EXPECT_EQ(stretched.baseline(), 2.0);
    // The compact look of the tray stays the compact look.
    Sparkline compact({1, 2}, std::nullopt, std::nullopt, false);
    EXPECT_FALSE(compact.isFull());
}

TEST(PnlText, AmountAndPercentTexts)
{
    const QString inr = QStringLiteral("INR");
    EXPECT_EQ(PnlText::amountText(std::nullopt, inr), dash);
    EXPECT_EQ(PnlText::percentText(std::nullopt, 5.0), QString()) << "no brackets without a value";
    EXPECT_EQ(PnlText::percentText(100.0, std::nullopt), QString());
    EXPECT_EQ(PnlText::percentText(100.0, 2.34), QStringLiteral("(+2.3%)"));
    EXPECT_EQ(PnlText::percentText(-100.0, -1.26), QStringLiteral("(") + minus + QStringLiteral("1.3%)"));
    EXPECT_EQ(PnlText::percentText(1.0, inf_), QStringLiteral("(") + dash + QStringLiteral(")"));
    EXPECT_EQ(PnlText::percentText(1.0, nan_), QStringLiteral("(") + dash + QStringLiteral(")"));
    EXPECT_FALSE(PnlText::amountText(1234.5, inr).startsWith(QLatin1Char('+'))) << "gains get no plus sign";

    PnlText figure(0.0, inr, std::nullopt, Theme::mono(13));
    EXPECT_EQ(figure.percentLabel()->isVisibleTo(&figure), false);
    EXPECT_EQ(figure.amountLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::flat));
    figure.setFigure(-50.0, QStringLiteral("USD"), 4.0);
    EXPECT_EQ(figure.amountLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::down));
    EXPECT_TRUE(figure.percentLabel()->isVisibleTo(&figure));
    figure.setFigure(std::nullopt, std::nullopt, 4.0);
    EXPECT_EQ(figure.text(), dash);
    EXPECT_EQ(figure.amountLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::inkMuted));
}

TEST(PnlText, APercentStaysBesideItsAmountWhenTheFigureIsGivenMoreRoom)
{
    // A card stacks its gain under a large total and gives it the card's whole width: the percent still reads
    // as the amount's, right after it, not at the far side of the room.
    PnlText figure(7892394.0, QStringLiteral("INR"), 11.1, Theme::mono(13));
    figure.show();
    const QSize hint = figure.sizeHint();
    for (const int width : {hint.width(), hint.width() + 40, hint.width() * 3}) {
        figure.resize(width, hint.height());
        QCoreApplication::sendPostedEvents();
        const QRect amount = figure.amountLabel()->geometry();
        const QRect percent = figure.percentLabel()->geometry();
        // Where the amount's text ends, not its label's edge: a label given more room draws its text at its start.
        const int amountEnds = amount.left() + figure.amountLabel()->sizeHint().width();
        EXPECT_EQ(amount.left(), 0) << width;
        EXPECT_GE(percent.left(), amountEnds) << width;
        EXPECT_LE(percent.left() - amountEnds, figure.layout()->spacing() + 1) << width;
    }
}

// The size a figure label holds is the one a plain label of the same text and font asks for, in both directions
// (a label's own hint never falls below the size it is held at, so a shorter text is measured apart).
TEST(SteadyLabel, HoldsTheSizeAPlainLabelAsksForAsTheTextAndFontChange)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *steady = new SteadyLabel(&host);
    column->addWidget(steady);
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    struct Case { QString text; QFont font; };
    const Case cases[] = {
        {QStringLiteral("₹7,89,23,940.00"), Theme::mono(30, QFont::DemiBold)},
        {QStringLiteral("₹7,89,23,940.00"), Theme::mono(12, QFont::DemiBold)}, // the same text, smaller
        {QStringLiteral("(+11.1%)"), Theme::mono(12, QFont::DemiBold)},             // shorter
        {QStringLiteral("Live · 11:00:05 IST"), Theme::ui(10)},
        {QString(), Theme::ui(10)},
        {QStringLiteral("₹1,23,45,67,890.12"), Theme::mono(30, QFont::DemiBold)}, // longer again
    };
    host.show();
    for (const Case &c : cases) {
        steady->setFont(c.font);
        steady->setText(c.text);
        plain.setFont(c.font);
        plain.setText(c.text);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(steady->naturalSize(), plain.sizeHint()) << c.text.toStdString();
        EXPECT_EQ(steady->size(), plain.sizeHint()) << c.text.toStdString();
        EXPECT_EQ(steady->minimumSize(), steady->maximumSize()) << "held at its size";
    }
}

// A figure that changes to one of the same width asks nothing of the layout around it; one that needs another
// width (or a font that does) asks once.
TEST(SteadyLabel, AsksForANewLayoutOnlyWhenItsSizeMoves)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *steady = new SteadyLabel(&host);
    steady->setFont(Theme::mono(13));
    column->addWidget(steady);
    steady->setText(QStringLiteral("1,234.50"));
    host.show();
    QCoreApplication::sendPostedEvents();
    quorvanta::test::EventWatch requests(&host, QEvent::LayoutRequest);

    steady->setText(QStringLiteral("1,234.55")); // same width in the fixed-pitch face
    steady->setText(QStringLiteral("9,876.10"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(steady->text(), QStringLiteral("9,876.10"));

    steady->setText(QStringLiteral("19,876.10"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests.count, 1);
    EXPECT_EQ(steady->width(), steady->naturalSize().width());

    requests.count = 0;
    steady->setFont(Theme::mono(20));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests.count, 1);
    EXPECT_EQ(steady->size(), steady->naturalSize());
}

TEST(PortfolioPanels, EmptyAndErrorPanelsSayWhatTheTabLacks)
{
    ClassEmptyView cash(AssetClassTab::cash);
    EXPECT_EQ(cash.titleLabel()->text(), QStringLiteral("No cash balances"));
    EXPECT_EQ(ClassEmptyView::message(AssetClassTab::cash),
              QStringLiteral("Connect Zerodha Kite to see your cash balances here."));
    EXPECT_EQ(AssetClassTabs::icon(AssetClassTab::cash), QStringLiteral("banknote"));
    EXPECT_EQ(ClassEmptyView::title(AssetClassTab::equities), QStringLiteral("No equity holdings"));
    EXPECT_EQ(AssetClassTabs::fromRawValue(QStringLiteral("Cash")), AssetClassTab::cash);
    EXPECT_FALSE(AssetClassTabs::fromRawValue(QStringLiteral("cash")).has_value()) << "case-sensitive";

    OverviewErrorView error(QStringLiteral("<b>boom</b>"));
    EXPECT_EQ(error.messageLabel()->textFormat(), Qt::PlainText) << "core text is never markup";
    QSignalSpy retried(&error, &OverviewErrorView::retryRequested);
    QTest::mouseClick(error.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retried.count(), 1);
}

class PortfolioPlaceholderMotion : public ::testing::TestWithParam<bool>
{
};
INSTANTIATE_TEST_SUITE_P(Desktop, PortfolioPlaceholderMotion, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "MotionAllowed" : "ReducedMotion"; });

TEST_P(PortfolioPlaceholderMotion, ShimmerPulsesOnlyWithMotionAndDimsOtherwise)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/!motion);
    OverviewSkeleton skeleton;
    EXPECT_FALSE(skeleton.shimmer()->isOn()) << "off until it comes on screen";
    EXPECT_DOUBLE_EQ(skeleton.shimmer()->opacity(), 1.0);
    skeleton.resize(400, 400);
    skeleton.show();
    EXPECT_TRUE(skeleton.shimmer()->isOn());
    if (!motion) {
        EXPECT_DOUBLE_EQ(skeleton.shimmer()->opacity(), Shimmer::dimmedOpacity);
        QTest::qWait(50); // a window in which the dimmed shimmer may not pulse
        EXPECT_DOUBLE_EQ(skeleton.shimmer()->opacity(), Shimmer::dimmedOpacity) << "steady";
    } else {
        EXPECT_TRUE(test::eventually([&] { return skeleton.shimmer()->opacity() < 0.95; })) << "it pulses";
    }
    EXPECT_EQ(skeleton.shimmer()->pulsing(), motion);
}

// A placeholder off screen keeps no animation running (it would wake the application at the display's rate on
// every later page): its page left, or the placeholder itself hidden, pauses the pulse; shown again, it moves on.
TEST(Shimmer, APlaceholderOffScreenPausesItsPulseUntilItShowsAgain)
{
    ScopedDesktop desktop(/*reduceMotion=*/false);
    QWidget page;
    auto *skeleton = new OverviewSkeleton(&page);
    page.resize(400, 400);
    page.show();
    ASSERT_TRUE(test::eventually([&] { return skeleton->shimmer()->opacity() < 0.95; }));
    EXPECT_TRUE(skeleton->shimmer()->pulsing());

    page.hide();
    EXPECT_FALSE(skeleton->shimmer()->pulsing()) << "its page left";
    const double held = skeleton->shimmer()->opacity();
    page.show();
    EXPECT_TRUE(skeleton->shimmer()->pulsing()) << "its page back";
    EXPECT_TRUE(test::eventually([&] { return skeleton->shimmer()->opacity() != held; })) << "it moves again";

    skeleton->hide();
    EXPECT_FALSE(skeleton->shimmer()->pulsing()) << "the content came in";
    EXPECT_TRUE(skeleton->shimmer()->isOn()) << "it has been on screen";
}

// The pulse is painted by the blocks themselves: a placeholder holding blocks (the overview's skeleton) and a
// block carrying its own pulse (the activity list's) both dim, with no graphics effect drawing them off screen.
TEST(Shimmer, BlocksPaintAtThePulsesOpacityWithoutAnEffect)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    OverviewSkeleton skeleton;
    PlaceholderBlock single(60, 4);
    new Shimmer(&single);
    PlaceholderBlock bare(60, 4);
    struct Case { const char *name; QWidget *placeholder; QWidget *block; double opacity; };
    const Case cases[] = {
        {"skeleton", &skeleton, skeleton.findChild<PlaceholderBlock *>(), Shimmer::dimmedOpacity},
        {"block with its own pulse", &single, &single, Shimmer::dimmedOpacity},
        {"block without a pulse", &bare, &bare, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.block, nullptr);
        c.placeholder->resize(300, 300);
        c.placeholder->show();
        EXPECT_EQ(c.placeholder->graphicsEffect(), nullptr);
        EXPECT_DOUBLE_EQ(Shimmer::opacityAt(c.block), c.opacity);
        QImage image(c.placeholder->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        c.placeholder->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPoint middle = c.block->mapTo(c.placeholder, c.block->rect().center());
        const int full = Theme::color(ThemeColor::surface).alpha();
        EXPECT_NEAR(qAlpha(image.pixel(middle)), full * c.opacity, 2.0);
    }
}

// The block's shape is drawn once and copied on every frame: a resize and a switch to dark draw it afresh, so
// the block always covers its whole size in the current surface colour.
TEST(Shimmer, BlockShapeFollowsItsSizeAndTheAppearance)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    PlaceholderBlock block(40, 4);
    block.resize(100, 40);
    block.show();
    auto paintedAt = [&](QPoint at) {
        QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        block.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return QColor::fromRgba(image.pixel(at));
    };
    EXPECT_EQ(paintedAt({50, 20}).rgba(), Theme::color(ThemeColor::surface).rgba());

    block.resize(300, 40);
    EXPECT_EQ(paintedAt({250, 20}).rgba(), Theme::color(ThemeColor::surface).rgba()) << "the grown part is filled";
    EXPECT_EQ(paintedAt({299, 0}).alpha(), 0) << "the corner stays round";

    const QRgb light = Theme::color(ThemeColor::surface).rgba();
    desktop.setDark(true);
    const QRgb dark = Theme::color(ThemeColor::surface).rgba();
    ASSERT_NE(light, dark);
    EXPECT_EQ(paintedAt({150, 20}).rgba(), dark);
}

TEST_P(PortfolioPlaceholderMotion, RowHoverSwitchesAtOnceWithoutMotion)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(!motion);
    QWidget row;
    RowHover hover(&row);
    hover.setHovering(true);
    if (!motion) {
        EXPECT_DOUBLE_EQ(hover.progress(), 1.0);
        EXPECT_EQ(row.palette().color(QPalette::Window), Theme::color(ThemeColor::raised));
    } else {
        EXPECT_LT(hover.progress(), 1.0) << "fades in";
        EXPECT_TRUE(test::eventually([&] { return hover.progress() == 1.0; }));
    }
    hover.setHovering(false);
    EXPECT_TRUE(test::eventually([&] { return hover.progress() == 0.0; }));
    EXPECT_EQ(row.palette().color(QPalette::Window).alpha(), 0);
}
