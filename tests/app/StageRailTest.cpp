/*
 * Checks a row of stage marks on a line, in a compact and a full size. The first tests ask the
 * rail's static helpers for looks, texts and lengths from tables of cases, without making a
 * widget; the later ones build rails and read back geometry, emphasis, pulse, paint events and
 * accessible text. Zoom and appearance mode are shared by the whole process, so the fixture sets
 * the zoom before a test and resets both after it.
 */
#include "app/kit/AppFonts.h"
#include "support/Eventually.h"
#include "support/TestPaths.h"
#include "support/Settle.h"
#include "app/kit/Appearance.h"
#include "app/kit/StageRail.h"
#include "state/UiScale.h"

#include "FakeAppearanceSource.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QPaintEvent>
#include <QTest>

using namespace quorvanta;

namespace {

// The order matters: tests name a stage by its key and expect its index, such as moat at 2 and
// valuation at 5. Each title holds a number, a middle dot and a name, the form that summary() cuts
// its stage name from.
QList<StageRail::Label> nineStages()
{
    const char *rows[][2] = {
        {"mandate", "1 · Mandate & Identity"},     {"industry", "2 · Industry & Position"},
        {"moat", "3 · Moat & Durability"},         {"financials", "4 · Financial Quality"},
        {"management", "5 · Management & Governance"}, {"valuation", "6 · Valuation"},
        {"premortem", "7 · Pre-mortem & Risks"},   {"catalysts", "8 · Catalysts & Monitorables"},
        {"synthesis", "9 · Synthesis & Verdict"},
    };
    QList<StageRail::Label> labels;
    for (const auto &row : rows)
        labels.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
    return labels;
}

// Builds the lookup a rail asks for the status of a stage key. A key given twice keeps its later
// status, as QMap::insert replaces. With an empty list the summary counts 0 stages filed.
StageRail::StatusFor statuses(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QMap<QString, QString> map;
    for (const auto &[key, status] : entries)
        map.insert(QString::fromUtf8(key), QString::fromUtf8(status));
    return StageRail::statusesFrom(map);
}

class StageRailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppFonts::fontsRegistered();
        UiScale::setForTesting(1.0);
    }
    void TearDown() override
    {
        UiScale::resetForTesting();
        // An empty mode lifts the one that Screenshots forces. TearDown also runs after a failed
        // ASSERT, so a test that stops early leaves no forced mode behind.
        Appearance::instance().forceMode(std::nullopt);
    }
};

// A status is matched exactly, case included: the empty text and "Complete" both get the same
// muted look as "abstained".
TEST_F(StageRailTest, StatusLooks)
{
    struct Case
    {
        const char *status;
        ThemeColor fill;
        // Empty when the compact mark has no ring. Pending and abstained share symbol and colour
        // in the full size, so only the compact fill and ring tell them apart.
        std::optional<ThemeColor> ring;
        const char *symbol;
        ThemeColor symbolColor;
    };
    const Case cases[] = {
        {"complete", ThemeColor::up, std::nullopt, "checkmark.circle.fill", ThemeColor::up},
        {"partial", ThemeColor::caution, std::nullopt, "circle.lefthalf.filled", ThemeColor::caution},
        {"pending", ThemeColor::canvas, ThemeColor::inkMuted, "circle", ThemeColor::inkMuted},
        {"abstained", ThemeColor::inkMuted, std::nullopt, "circle", ThemeColor::inkMuted},
        {"", ThemeColor::inkMuted, std::nullopt, "circle", ThemeColor::inkMuted},
        {"Complete", ThemeColor::inkMuted, std::nullopt, "circle", ThemeColor::inkMuted},
    };
    for (const Case &c : cases) {
        const StageRail::StatusLook look = StageRail::lookFor(QString::fromUtf8(c.status));
        EXPECT_EQ(look.compactFill, c.fill) << c.status;
        EXPECT_EQ(look.compactRing, c.ring) << c.status;
        EXPECT_EQ(look.fullSymbol, QString::fromUtf8(c.symbol)) << c.status;
        EXPECT_EQ(look.fullSymbolColor, c.symbolColor) << c.status;
    }
}

// Partial and abstained count as filed just as complete does, so one of each gives 3 of 9. The
// cursor is named only while running, by the part of its title after the dot; a key without a
// label, or a title with nothing after its dot, is named by the key.
TEST_F(StageRailTest, SummaryTexts)
{
    const auto labels = nineStages();
    struct Case
    {
        QList<StageRail::Label> labels;
        StageRail::StatusFor statusFor;
        const char *cursor;
        bool running;
        const char *expected;
    };
    const QList<StageRail::Label> odd{{QStringLiteral("a"), QStringLiteral("·")},
                                      {QStringLiteral("b"), QStringLiteral("no dot here")},
                                      {QStringLiteral("c"), QStringLiteral("3 ·\t Tabs \t")}};
    const Case cases[] = {
        {labels, statuses({}), "mandate", false, "0 of 9 stages filed"},
        {labels, statuses({{"mandate", "complete"}, {"industry", "partial"}, {"moat", "abstained"}}), "financials",
         false, "3 of 9 stages filed"},
        {labels,
         statuses({{"mandate", "complete"}, {"industry", "complete"}, {"moat", "complete"},
                   {"financials", "complete"}, {"management", "partial"}}),
         "valuation", true, "5 of 9 stages filed, running, at Valuation"},
        {labels, statuses({}), "nowhere", true, "0 of 9 stages filed, running, at nowhere"},
        {{}, statuses({}), "mandate", true, "0 of 0 stages filed, running, at mandate"},
        {{}, statuses({}), "x", false, "0 of 0 stages filed"},
        // A name of middle dots only, or without a dot, or padded with tabs.
        {odd, statuses({}), "a", true, "0 of 3 stages filed, running, at a"},
        {odd, statuses({}), "b", true, "0 of 3 stages filed, running, at no dot here"},
        {odd, statuses({}), "c", true, "0 of 3 stages filed, running, at Tabs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StageRail::summary(c.labels, c.statusFor, QString::fromUtf8(c.cursor), c.running),
                  QString::fromUtf8(c.expected));
}

TEST_F(StageRailTest, CursorIndexAndLineWidth)
{
    const auto labels = nineStages();
    // An unknown key and an empty list give 0, the same as the first stage, so the index alone
    // does not tell whether the cursor is among the labels.
    EXPECT_EQ(StageRail::cursorIndex(labels, QStringLiteral("valuation")), 5);
    EXPECT_EQ(StageRail::cursorIndex(labels, QStringLiteral("unknown")), 0);
    EXPECT_EQ(StageRail::cursorIndex({}, QStringLiteral("mandate")), 0);

    struct Case
    {
        qreal width;
        int count;
        int cursor;
        bool compact;
        qreal expected;
    };
    // In the full size the step is the width over one less than the count, 400 / 8 = 50, and the
    // line is that times the cursor's index. A single stage would make the divisor 0, and that
    // case must still give a width of 0.
    const Case cases[] = {
        {220, 9, 5, true, 220},  // compact: always the full width
        {220, 0, 0, true, 220},  // an empty compact rail still draws its line
        {400, 9, 5, false, 250}, // step 50 × 5
        {400, 9, 0, false, 0},   // cursor on the first stage: no line
        {400, 1, 0, false, 0},   // a single stage: step 0
        {400, 0, 0, false, 0},   // empty full rail: no line
        {400, 9, 8, false, 400},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(StageRail::lineWidth(c.width, c.count, c.cursor, c.compact), c.expected)
            << c.width << " " << c.count << " " << c.cursor << " " << c.compact;
}

TEST_F(StageRailTest, GeometryOfBothSizes)
{
    StageRail compact({statuses({}), QStringLiteral("valuation"), false, nineStages(), true});
    compact.resize(220, 10);
    EXPECT_EQ(compact.height(), StageRail::compactHeight);
    // Marks spread from edge to edge: the first at the leading edge, the last ending at the trailing one.
    EXPECT_DOUBLE_EQ(compact.markRect(0).left(), 0);
    EXPECT_DOUBLE_EQ(compact.markRect(8).right(), 220);
    EXPECT_DOUBLE_EQ(compact.markRect(0).width(), 8);
    // The marks are 8 wide, so their left edges lie (220 - 8) / 8 = 26.5 apart: mark 4 starts at
    // 106 and its centre is at 110.
    EXPECT_DOUBLE_EQ(compact.markRect(4).center().x(), 110);
    EXPECT_DOUBLE_EQ(compact.currentLineWidth(), 220);

    StageRail full({statuses({}), QStringLiteral("moat"), false, nineStages(), false});
    full.resize(400, 30);
    EXPECT_EQ(full.height(), StageRail::fullHeight);
    EXPECT_DOUBLE_EQ(full.currentLineWidth(), 100);
    EXPECT_DOUBLE_EQ(full.markRect(0).left(), 0);
    EXPECT_DOUBLE_EQ(full.markRect(8).right(), 400);
}

// The compact rail keeps its height at every zoom; the full one keeps its fixed height while its marks fit and
// grows only where the zoomed stage numbers would otherwise push the symbol out of the top (they were cut there).
TEST_F(StageRailTest, EveryMarkFitsTheRailAtEveryZoom)
{
    for (const double zoom : {0.8, 1.0, 1.5, 2.0}) {
        UiScale::setForTesting(zoom);
        for (const bool compact : {true, false}) {
            StageRail rail({statuses({}), QStringLiteral("moat"), false, nineStages(), compact});
            rail.resize(400, rail.sizeHint().height());
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << (compact ? " compact" : " full"));
            // Above 100 % the full rail's height is left open; what must hold there is the bound
            // below, no mark past the top or the bottom edge.
            if (compact || zoom <= 1.0) {
                EXPECT_EQ(rail.height(), compact ? StageRail::compactHeight : StageRail::fullHeight);
            }
            for (int i = 0; i < 9; ++i) {
                EXPECT_GE(rail.markRect(i).top(), 0);
                EXPECT_LE(rail.markRect(i).bottom(), rail.height());
            }
        }
    }
}

TEST_F(StageRailTest, CursorEmphasisAndPulse)
{
    // The argument is the reduced-motion setting, so motion is allowed for the rails made below.
    quorvanta::testing::ScopedDesktop desktop(false);

    // Compact: never enlarged, never pulsing, even while running.
    StageRail compact({statuses({}), QStringLiteral("moat"), true, nineStages(), true});
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(compact.markScale(i), 1.0) << i;
    EXPECT_FALSE(compact.isPulsing());

    // Full and running: the cursor grows to 1.15 (animated) and pulses; the others stay at 1.
    StageRail full({statuses({}), QStringLiteral("moat"), false, nineStages(), false});
    EXPECT_FALSE(full.isPulsing());
    full.setInputs({statuses({}), QStringLiteral("moat"), true, nineStages(), false});
    EXPECT_TRUE(full.isPulsing());
    // The growth is animated, so the test polls until the scale is exactly the final value and not
    // merely near it.
    EXPECT_TRUE(test::eventually([&] { return full.markScale(2) == StageRail::cursorScale; }));
    EXPECT_DOUBLE_EQ(full.markScale(1), 1.0);
    EXPECT_EQ(full.accessibleName(), QStringLiteral("0 of 9 stages filed, running, at Moat & Durability"));

    // The run stops: the emphasis goes and so does the pulse.
    full.setInputs({statuses({}), QStringLiteral("moat"), false, nineStages(), false});
    EXPECT_FALSE(full.isPulsing());
    EXPECT_TRUE(test::eventually([&] { return full.markScale(2) == 1.0; }));

    // A cursor outside the keys emphasises nothing.
    full.setInputs({statuses({}), QStringLiteral("elsewhere"), true, nineStages(), false});
    // cursorIndex() gives 0 for this unknown key, yet mark 0 must not be emphasised either.
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(full.markScale(i), 1.0) << i;

    // Reduced motion: the mark still grows, at once, and does not pulse.
    desktop.reduceMotion(true);
    StageRail still({statuses({}), QStringLiteral("valuation"), true, nineStages(), false});
    // No waiting here: with reduced motion the scale must already be final when the constructor
    // returns. Valuation has index 5.
    EXPECT_DOUBLE_EQ(still.markScale(5), StageRail::cursorScale);
    EXPECT_FALSE(still.isPulsing());
}

// A frame of the pulse paints the cursor's symbol again, not the whole rail: the line, the other marks and every
// number stay as drawn.
TEST_F(StageRailTest, APulseFramePaintsOnlyTheCursorsSymbol)
{
    quorvanta::testing::ScopedDesktop desktop(false);
    StageRail rail({statuses({}), QStringLiteral("moat"), true, nineStages(), false});
    rail.resize(700, rail.sizeHint().height());
    rail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(rail.isPulsing());
    // The growth of the mark and pending layouts can cause paints of their own; both must be over
    // before the recording starts, or their areas would be taken for the pulse's.
    ASSERT_TRUE(test::eventually([&] { return rail.markScale(2) == StageRail::cursorScale; }));
    ASSERT_TRUE(quorvanta::test::layoutsSettled());

    // Records the rectangle of each paint event sent to the rail. The filter returns false, so the
    // rail still gets the event and paints.
    struct Painted : QObject
    {
        QList<QRect> areas;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                areas << static_cast<QPaintEvent *>(event)->rect();
            return false;
        }
    } painted;
    rail.installEventFilter(&painted);
    EXPECT_TRUE(test::eventually([&] { return painted.areas.size() >= 5; })) << "the pulse runs";
    const QRect symbol = rail.pulsedArea();
    // Bounds the pulsed area itself: if it covered the whole rail, the loop below would hold for
    // any paint and prove nothing. Mark 2 is moat, the cursor.
    EXPECT_TRUE(rail.markRect(2).toAlignedRect().adjusted(-4, -4, 4, 4).contains(symbol));
    for (const QRect &area : std::as_const(painted.areas))
        EXPECT_TRUE(symbol.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
}

TEST_F(StageRailTest, OneAccessibleElementNamedBySummary)
{
    StageRail rail({statuses({{"mandate", "complete"}}), QStringLiteral("industry"), false, nineStages(), true});
    rail.resize(220, 10);
    rail.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&rail);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("1 of 9 stages filed"));
    // No child elements: a screen reader meets the rail as one item and not as nine marks.
    EXPECT_EQ(iface->childCount(), 0);
}

// Writes one picture for each mode to the test output folder; it checks that saving works and
// compares no pixels.
TEST_F(StageRailTest, Screenshots)
{
    for (auto mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
        // Reduced motion puts the cursor at its final scale at once and keeps the pulse off, so
        // the picture does not depend on the moment of the grab.
        quorvanta::testing::ScopedDesktop desktop(true);
        Appearance::instance().forceMode(mode);
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Theme::color(ThemeColor::surface));
        host.setPalette(palette);
        host.resize(440, 70);
        auto *compact = new StageRail({statuses({{"mandate", "complete"}, {"industry", "complete"}, {"moat", "partial"}}),
                                       QStringLiteral("financials"), false, nineStages(), true},
                                      &host);
        compact->setGeometry(10, 8, 220, 10);
        auto *full = new StageRail({statuses({{"mandate", "complete"}, {"industry", "complete"}, {"moat", "partial"},
                                              {"financials", "abstained"}}),
                                    QStringLiteral("management"), true, nineStages(), false},
                                   &host);
        full->setGeometry(10, 30, 420, 30);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
        quorvanta::test::settle();
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        EXPECT_TRUE(host.grab().save(out + (mode == Appearance::Mode::dark ? QStringLiteral("/kit-stage-rail-dark.png")
                                                                           : QStringLiteral("/kit-stage-rail-light.png"))));
    }
}

} // namespace
