// Where the kit's style must keep the pages' texts and marks legible, in light and in dark: the box of an
// unticked check box, a disabled prominent button, a selected row of an item view (and selected text in a
// field), the focus ring of a button filled with the accent, and scroll bars that show only while there is
// something to scroll.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"
#include "support/Settle.h"

#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/Theme.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/research/ResearchWidgets.h"
#include "state/UiScale.h"
#include "support/Contrast.h"
#include "support/KeyboardWalk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <optional>

namespace quorvanta::testing {

namespace {

using Mode = Appearance::Mode;

using test::contrastOf;
using test::strongestContrast;

// The pixels of `after` within `band` pixels of its edge that differ from `before` (by more than 24 in a channel):
// what a ring along the edge adds (a field's text selected by the focus lies further in).
QList<QColor> changedAtEdge(const QImage &before, const QImage &after, int band)
{
    QList<QColor> out;
    const int w = std::min(before.width(), after.width());
    const int h = std::min(before.height(), after.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool nearEdge = x < band || y < band || x >= w - band || y >= h - band;
            if (nearEdge && channelGap(before.pixelColor(x, y), after.pixelColor(x, y)) > 24)
                out << after.pixelColor(x, y);
        }
    return out;
}

// The runs of pixels along the row `y` (or the column `x` when `row` is false), from the edge to the middle,
// where `after` differs from `before`: a ring drawn once crosses the line in one run.
int changedRuns(const QImage &before, const QImage &after, int at, bool row)
{
    const int length = (row ? after.width() : after.height()) / 2;
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < length; ++i) {
        const QPoint p = row ? QPoint(i, at) : QPoint(at, i);
        const bool changed = channelGap(before.pixelColor(p), after.pixelColor(p)) > 12;
        runs += changed && !inRun ? 1 : 0;
        inRun = changed;
    }
    return runs;
}

QImage partOf(const QImage &shot, const QRect &area)
{
    const qreal ratio = shot.devicePixelRatio();
    return shot.copy(QRect((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize()));
}

class KitLook : public ::testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        UiScale::setForTesting(1.0);
        desktop.setDark(GetParam() == Mode::dark);
        AppStyle::install();
        Appearance::instance().forceMode(GetParam());
        AppStyle::apply();
    }
    void TearDown() override
    {
        Appearance::instance().forceMode(std::nullopt);
        AppStyle::apply();
        UiScale::resetForTesting();
    }
    QString mode() const { return GetParam() == Mode::dark ? QStringLiteral("dark") : QStringLiteral("light"); }

    ScopedDesktop desktop{/*reduceMotion=*/true};
};

INSTANTIATE_TEST_SUITE_P(Appearances, KitLook, ::testing::Values(Mode::light, Mode::dark),
                         [](const auto &info) { return info.param == Mode::dark ? "Dark" : "Light"; });

} // namespace

// An unticked box is drawn with a frame that stands out from the page and from a card (3:1 at least, as any
// control's boundary must), and so is a ticked one.
TEST_P(KitLook, CheckBoxFramesStandOutOnPagesAndCards)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    struct Place { ThemeColor background; const char *name; };
    std::vector<std::pair<Place, QCheckBox *>> boxes;
    for (const Place place : {Place{ThemeColor::canvas, "page"}, Place{ThemeColor::surface, "card"}}) {
        auto *host = new QWidget(&window);
        Themed::fillWindow(host, place.background);
        auto *row = new QVBoxLayout(host);
        auto *unticked = new QCheckBox(QStringLiteral("Nifty 50"), host);
        auto *ticked = new QCheckBox(QStringLiteral("Lite path"), host);
        ticked->setChecked(true);
        row->addWidget(unticked);
        row->addWidget(ticked);
        column->addWidget(host);
        boxes.push_back({place, unticked});
        boxes.push_back({place, ticked});
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
    for (const auto &[place, box] : boxes) {
        SCOPED_TRACE(std::string(place.name) + (box->isChecked() ? " ticked" : " unticked"));
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage shot = box->grab().toImage();
        EXPECT_GE(strongestContrast(partOf(shot, indicator), Theme::color(place.background)), 3.0);
    }
    saveShot(window, QStringLiteral("kit-check-boxes-%1.png").arg(mode()));
}

// The box of a check box grows with the zoom as its text does, and the tick is drawn across the grown box; below
// 100 % it keeps its 100 % size.
TEST_P(KitLook, CheckBoxSquareGrowsWithTheZoom)
{
    std::map<double, QSize> sizes;
    for (const double zoom : {0.8, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        UiScale::setForTesting(zoom);
        QCheckBox box(QStringLiteral("Lite path"));
        box.setChecked(true);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, quorvanta::test::kHungAfterMs));
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        sizes[zoom] = indicator.size();
        EXPECT_GE(box.height(), indicator.height());
        // The accent fill covers the square from edge to edge.
        const QImage shot = box.grab().toImage();
        const QColor accent = Theme::color(ThemeColor::accent);
        int left = shot.width(), right = -1;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                if (channelGap(shot.pixelColor(x, y), accent) <= 8) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(right - left + 1, indicator.width() - 3);
    }
    UiScale::setForTesting(1.0);
    EXPECT_EQ(sizes[2.0], sizes[1.0] * 2);
    EXPECT_EQ(sizes[0.8], sizes[1.0]);
}

// "Connect", "Log in with Kite", "Save to keyring": disabled, a prominent button leaves the accent fill (it
// reads as out of use) and its text stays legible on what it shows instead; enabled, it keeps the accent.
TEST_P(KitLook, DisabledProminentButtonsLookDisabledAndStayLegible)
{
    QWidget window;
    Themed::fillWindow(&window, ThemeColor::canvas);
    auto *column = new QVBoxLayout(&window);
    auto *bordered = new QPushButton(QStringLiteral("Log in with Kite"), &window);
    Themed::setBordered(bordered, true);
    auto *action = new ActionButton(QStringLiteral("Save to keyring"), QString(), ActionButton::Look::prominent, &window);
    column->addWidget(bordered);
    column->addWidget(action);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
    for (QPushButton *button : {static_cast<QPushButton *>(bordered), static_cast<QPushButton *>(action)}) {
        SCOPED_TRACE(button->text().toStdString());
        const auto face = [button] { return button->grab().toImage().copy(QRect(QPoint(4, 4), button->size() - QSize(8, 8))); };
        button->setEnabled(true);
        const QColor enabledFill = mostUsedColour(face());
        EXPECT_LE(std::min(channelGap(enabledFill, Theme::color(ThemeColor::accent)),
                           channelGap(enabledFill, Theme::color(ThemeColor::brand))),
                  3)
            << "enabled: filled with " << enabledFill.name().toStdString();
        button->setEnabled(false);
        QApplication::processEvents();
        const QImage disabled = face();
        const QColor fill = mostUsedColour(disabled);
        EXPECT_GT(channelGap(fill, enabledFill), 40) << "disabled: still filled with " << fill.name().toStdString();
        EXPECT_GE(strongestContrast(disabled, fill), 3.0) << "disabled: its text is hard to read";
    }
    saveShot(window, QStringLiteral("kit-disabled-prominent-%1.png").arg(mode()));
}

// "Import CSV", "Connect…": a focused prominent button shows a ring that stands out 3:1 from the page it sits on
// (at the button's outer edge) and from its own fill (on the inner side), on a page and on a card, at 100 % and
// 200 %. Read along the middle row of pixels: the ring is where the focused picture differs from the unfocused one.
TEST_P(KitLook, FocusedProminentButtonsShowARingApartFromFillAndPage)
{
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        AppStyle::apply();
        for (const ThemeColor background : {ThemeColor::canvas, ThemeColor::surface}) {
            QWidget window;
            Themed::fillWindow(&window, background);
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(20, 20, 20, 20);
            auto *action = new ActionButton(QStringLiteral("Import CSV"), QStringLiteral("square.and.arrow.down"),
                                            ActionButton::Look::prominent, &window);
            auto *bordered = new QPushButton(QStringLiteral("Connect\u2026"), &window);
            Themed::setBordered(bordered, true);
            column->addWidget(action, 0, Qt::AlignLeft);
            column->addWidget(bordered, 0, Qt::AlignLeft);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
            for (QPushButton *button : {static_cast<QPushButton *>(action), bordered}) {
                SCOPED_TRACE(::testing::Message() << button->text().toStdString() << " at " << zoom << " on "
                                                  << (background == ThemeColor::canvas ? "the page" : "a card"));
                const QColor page = Theme::color(background);
                const int y = button->height() / 2;
                const QPoint origin = button->mapTo(&window, QPoint(0, 0));
                // The outermost pixels of the row: two outside the button, then its edge and padding (text and
                // symbol start later).
                const auto row = [&] {
                    QApplication::processEvents();
                    const QImage shot = window.grab().toImage();
                    QList<QColor> pixels;
                    for (int x = -2; x < UiScale::scaled(5); ++x)
                        pixels << shot.pixelColor(origin + QPoint(x, y));
                    return pixels;
                };
                button->clearFocus();
                const QList<QColor> before = row();
                const QColor fill = before.last();
                ASSERT_TRUE(test::focusByKeyboard(button));
                ASSERT_TRUE(test::layoutsSettled());
                const QList<QColor> after = row();
                qsizetype first = -1, last = -1;
                for (qsizetype i = 0; i < after.size(); ++i) {
                    if (channelGap(after[i], before[i]) > 24) {
                        first = first < 0 ? i : first;
                        last = i;
                    }
                }
                ASSERT_GE(first, 0) << "the focus changes nothing at the button's edge";
                EXPECT_EQ(first, 2) << "the ring starts at the button's edge, next to the page";
                EXPECT_GE(contrastOf(after[first], page), 3.0)
                    << "outer ring " << after[first].name().toStdString() << " on page " << page.name().toStdString();
                EXPECT_GE(contrastOf(after[last], fill), 3.0)
                    << "inner ring " << after[last].name().toStdString() << " on fill " << fill.name().toStdString();
                EXPECT_EQ(after.last(), fill) << "the ring leaves the fill around the text as it was";
            }
            if (background == ThemeColor::canvas)
                saveShot(window, QStringLiteral("kit-focused-prominent-%1-%2.png").arg(mode()).arg(zoom > 1.5 ? 200 : 100));
        }
    }
    UiScale::setForTesting(1.0);
    AppStyle::apply();
}

// A selected row is washed with the soft accent, not filled with the saturated selection colour, also under the
// window's tint: the grey, green and red texts a table paints stay legible on it, and so does the standard text.
// Selected text in a field keeps a strong, legible highlight.
TEST_P(KitLook, SelectedRowsTakeTheSoftAccentAndKeepTheirTextsLegible)
{
    QWidget window;
    Theme::tint(&window); // as the main window's content is
    auto *column = new QVBoxLayout(&window);
    auto *table = new QTableWidget(3, 2, &window);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("INFY %1").arg(r * 2 + c)));
    auto *field = new QLineEdit(QStringLiteral("NSE:RELIANCE"), &window);
    column->addWidget(table);
    column->addWidget(field);
    window.resize(360, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
    table->selectRow(1);
    table->setFocus();
    QApplication::processEvents();

    const QPalette rows = table->palette();
    const QColor soft = AppStyle::itemViewSelection(rows).color(QPalette::Active, QPalette::Highlight);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor fill = rows.color(group, QPalette::Highlight);
        EXPECT_LE(channelGap(fill, soft), 1) << "the selection is " << fill.name().toStdString();
        for (ThemeColor ink : {ThemeColor::inkMuted, ThemeColor::up, ThemeColor::down, ThemeColor::ink})
            EXPECT_GE(contrastOf(Theme::color(ink), fill), 3.0) << int(ink);
        EXPECT_GE(contrastOf(rows.color(group, QPalette::HighlightedText), fill), 4.5);
    }
    // As drawn: a selected cell (not the current one, which the style marks on its own) is mostly the soft wash,
    // with its text legible on it.
    const QImage cell = partOf(table->viewport()->grab().toImage(), table->visualRect(table->model()->index(1, 1)));
    const QColor drawn = mostUsedColour(cell);
    EXPECT_LE(channelGap(drawn, soft), 3) << "drawn as " << drawn.name().toStdString();
    EXPECT_GE(strongestContrast(cell, drawn), 4.5);

    const QPalette text = field->palette();
    EXPECT_GE(contrastOf(text.color(QPalette::HighlightedText), text.color(QPalette::Highlight)), 4.5);
    EXPECT_GT(channelGap(text.color(QPalette::Highlight), text.color(QPalette::Base)), 60) << "selected text shows";
    saveShot(window, QStringLiteral("kit-selected-row-%1.png").arg(mode()));
}

// A scroll area asked to keep its bar on screen shows it only while its content is taller than it: no trough
// with arrows and no thumb.
TEST_P(KitLook, ScrollBarsShowOnlyWhenThereIsSomethingToScroll)
{
    QScrollArea area;
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    content->setMinimumSize(100, 80);
    area.setWidget(content);
    area.resize(300, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, quorvanta::test::kHungAfterMs));
    QApplication::processEvents();
    EXPECT_FALSE(area.verticalScrollBar()->isVisible()) << "nothing to scroll";
    EXPECT_FALSE(area.horizontalScrollBar()->isVisible()) << "nothing to scroll";

    content->setMinimumSize(100, 1200);
    QApplication::processEvents();
    EXPECT_TRUE(test::eventually([&] { return area.verticalScrollBar()->isVisible(); })) << "tall content scrolls";
    EXPECT_GT(area.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(area.horizontalScrollBar()->isVisible());
}

// The colours the controls are drawn in, as the theme and the kit's style give them: the label of a prominent
// button on its one accent fill (at rest and under the pointer) 4.5:1 at least, as text must; a text field's edge
// and every focus ring 3:1 at least against every background they sit on, as a control's boundary must.
TEST_P(KitLook, ThemeColoursOfControlsKeepTheirContrast)
{
    const Mode m = GetParam();
    const QList<ThemeColor> backgrounds = {ThemeColor::canvas, ThemeColor::base, ThemeColor::surface,
                                           ThemeColor::sunken, ThemeColor::raised};
    const QList<ThemeColor> fills = {ThemeColor::accentFill, ThemeColor::accentFillHover};
    struct Case
    {
        const char *what;
        QColor front;
        QList<ThemeColor> behind;
        double least;
    };
    const Case cases[] = {
        {"label on the accent fill", Theme::color(ThemeColor::onBrand, m), fills, 4.5},
        {"text field edge", Theme::color(ThemeColor::fieldEdge, m), backgrounds, 3.0},
        {"focus ring", AppStyle::focusRing(), backgrounds, 3.0},
        {"filled button's ring, outer band", AppStyle::filledFocusRing().outer, backgrounds, 3.0},
        {"filled button's ring, inner band", AppStyle::filledFocusRing().inner, fills, 3.0},
    };
    for (const Case &c : cases) {
        for (const ThemeColor behind : c.behind) {
            const QColor back = Theme::color(behind, m);
            EXPECT_GE(contrastOf(c.front, back), c.least)
                << c.what << ": " << c.front.name().toStdString() << " on " << back.name().toStdString() << " ("
                << int(behind) << ")";
        }
    }
}

// "Import CSV", "Connect", "New Research": every prominent button has the same accent fill, and its label reads
// on it at 4.5:1 at least.
TEST_P(KitLook, ProminentButtonsShareOneAccentFillUnderLegibleLabels)
{
    QWidget window;
    Themed::fillWindow(&window, ThemeColor::canvas);
    auto *column = new QVBoxLayout(&window);
    auto *action = new ActionButton(QStringLiteral("Import CSV"), QString(), ActionButton::Look::prominent, &window);
    auto *bordered = new QPushButton(QStringLiteral("Connect"), &window);
    Themed::setBordered(bordered, true);
    QPushButton *research = research::button(QStringLiteral("New Research"), &window, /*prominent=*/true);
    for (QPushButton *b : {static_cast<QPushButton *>(action), bordered, research})
        column->addWidget(b, 0, Qt::AlignLeft);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
    std::optional<QColor> first;
    for (QPushButton *button : {static_cast<QPushButton *>(action), bordered, research}) {
        SCOPED_TRACE(button->text().toStdString());
        const QImage face = button->grab().toImage().copy(QRect(QPoint(4, 4), button->size() - QSize(8, 8)));
        const QColor fill = mostUsedColour(face);
        EXPECT_LE(channelGap(fill, Theme::color(ThemeColor::accentFill)), 2) << "filled with " << fill.name().toStdString();
        if (!first)
            first = fill;
        EXPECT_LE(channelGap(fill, *first), 2) << fill.name().toStdString() << " beside " << first->name().toStdString();
        EXPECT_GE(strongestContrast(face, fill), 4.5) << "the label on " << fill.name().toStdString();
    }
    saveShot(window, QStringLiteral("kit-prominent-buttons-%1.png").arg(mode()));
}

// The edge of a text field (a line, a box of text) stands 3:1 apart from the sheet or card around it, drawn at the
// field's outer pixels.
TEST_P(KitLook, TextFieldEdgesStandApartFromTheSheet)
{
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        AppStyle::apply();
        for (const ThemeColor background : {ThemeColor::canvas, ThemeColor::surface, ThemeColor::sunken}) {
            QWidget window;
            Themed::fillWindow(&window, background);
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(20, 20, 20, 20);
            auto *line = new QLineEdit(QStringLiteral("NSE:RELIANCE"), &window);
            auto *box = new QPlainTextEdit(QStringLiteral("symbol,quantity"), &window);
            box->setFixedHeight(80);
            column->addWidget(line);
            column->addWidget(box);
            window.resize(320, 200);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
            const QImage shot = window.grab().toImage();
            const QColor sheet = Theme::color(background);
            for (QWidget *field : {static_cast<QWidget *>(line), static_cast<QWidget *>(box)}) {
                SCOPED_TRACE(::testing::Message() << field->metaObject()->className() << " at " << zoom << " on "
                                                  << sheet.name().toStdString());
                // The field's first pixels from its left edge, half-way down.
                const QPoint origin = field->mapTo(&window, QPoint(0, field->height() / 2));
                double edge = 1.0;
                for (int x = 0; x < 2; ++x)
                    edge = std::max(edge, contrastOf(shot.pixelColor(origin + QPoint(x, 0)), sheet));
                EXPECT_GE(edge, 3.0);
            }
            if (background == ThemeColor::canvas)
                saveShot(window, QStringLiteral("kit-field-edges-%1-%2.png").arg(mode()).arg(zoom > 1.5 ? 200 : 100));
        }
    }
    UiScale::setForTesting(1.0);
    AppStyle::apply();
}

// The voice button (a symbol on a tool button in the sidebar), a check box, a text field, a plain button and a
// combo box: the ring the keyboard's focus adds along the control's edge is drawn 3:1 apart from the page around it.
TEST_P(KitLook, FocusRingsStandApartFromWhatIsAroundThem)
{
    for (const ThemeColor background : {ThemeColor::canvas, ThemeColor::sunken, ThemeColor::surface}) {
        QWidget window;
        Themed::fillWindow(&window, background);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto *voice = new QToolButton(&window);
        voice->setObjectName(QStringLiteral("voice.button"));
        voice->setAutoRaise(true);
        Themed::setSymbol(voice, QStringLiteral("mic"), 13, ThemeColor::inkSecondary);
        auto *check = new QCheckBox(QStringLiteral("Lite path"), &window);
        auto *line = new QLineEdit(QStringLiteral("NSE:RELIANCE"), &window);
        auto *plain = new QPushButton(QStringLiteral("Cancel"), &window);
        auto *combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("Nifty 50"), QStringLiteral("Sensex")});
        const QList<QWidget *> controls = {voice, check, line, plain, combo};
        for (QWidget *w : controls)
            column->addWidget(w, 0, Qt::AlignLeft);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
        const QColor around = Theme::color(background);
        for (QWidget *control : controls) {
            SCOPED_TRACE(::testing::Message() << control->metaObject()->className() << " on "
                                              << around.name().toStdString());
            window.setFocus();
            QApplication::processEvents();
            const QImage before = control->grab().toImage();
            ASSERT_TRUE(test::focusByKeyboard(control));
            ASSERT_TRUE(test::layoutsSettled());
            const QImage after = control->grab().toImage();
            const QList<QColor> ring = changedAtEdge(before, after, int(4 * after.devicePixelRatio()));
            ASSERT_FALSE(ring.isEmpty()) << "the focus shows nothing";
            QImage ringImage(int(ring.size()), 1, QImage::Format_RGB32);
            for (qsizetype i = 0; i < ring.size(); ++i)
                ringImage.setPixelColor(int(i), 0, ring[i]);
            const QColor drawn = mostUsedColour(ringImage);
            EXPECT_GE(contrastOf(drawn, around), 3.0) << "the ring is " << drawn.name().toStdString();
        }
        if (background == ThemeColor::sunken) {
            test::focusByKeyboard(voice);
            saveShot(window, QStringLiteral("kit-focus-rings-%1.png").arg(mode()));
        }
    }
}

// A focused button shows one ring: the kit's, along its edge, and no second rectangle from the style around its
// label, for every kind of button, at 100 % and 200 %.
TEST_P(KitLook, AFocusedButtonShowsOneRing)
{
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        AppStyle::apply();
        QWidget window;
        Themed::fillWindow(&window, ThemeColor::canvas);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto *action = new ActionButton(QStringLiteral("Import CSV"), QStringLiteral("square.and.arrow.down"),
                                        ActionButton::Look::prominent, &window);
        auto *actionBordered = new ActionButton(QStringLiteral("Export"), QString(), ActionButton::Look::bordered, &window);
        auto *prominent = new QPushButton(QStringLiteral("Connect"), &window);
        Themed::setBordered(prominent, true);
        auto *bordered = new QPushButton(QStringLiteral("Test connection"), &window);
        Themed::setBordered(bordered, false);
        QPushButton *research = research::button(QStringLiteral("New Research"), &window, /*prominent=*/true);
        auto *plain = new QPushButton(QStringLiteral("Cancel"), &window);
        const QList<QPushButton *> buttons = {action, actionBordered, prominent, bordered, research, plain};
        for (QPushButton *b : buttons)
            column->addWidget(b, 0, Qt::AlignLeft);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
        for (QPushButton *button : buttons) {
            SCOPED_TRACE(::testing::Message() << button->text().toStdString() << " at " << zoom);
            window.setFocus();
            QApplication::processEvents();
            const QImage before = button->grab().toImage();
            ASSERT_TRUE(test::focusByKeyboard(button));
            ASSERT_TRUE(test::layoutsSettled());
            const QImage after = button->grab().toImage();
            const qreal ratio = after.devicePixelRatio();
            EXPECT_EQ(changedRuns(before, after, int(after.height() / 2), /*row=*/true), 1)
                << "across the middle row, from the left edge";
            EXPECT_EQ(changedRuns(before, after, int(UiScale::scaled(8) * ratio), /*row=*/false), 1)
                << "down a column near the left edge";
        }
        if (zoom > 1.5)
            saveShot(window, QStringLiteral("kit-one-ring-%1.png").arg(mode()));
    }
    UiScale::setForTesting(1.0);
    AppStyle::apply();
}

} // namespace quorvanta::testing
