// What a new user meets on the IPO list and the IPO dossier: every text gets its room in light and dark at the
// smallest window and at 200 %, with pictures of each; Tab walks each page in reading order with a visible focus
// and no stop of its own in a scroll area; the restart alert gives the focus back to Restart; a run control going
// busy keeps the focus among the run controls; titles are headings and repeated links say whose record they open.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "StateFixture.h"
#include "support/Contrast.h"
#include "support/KeyboardWalk.h"
#include "support/Press.h"
#include "support/RecordingOpener.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "support/TextFit.h"
#include "support/WheelTurn.h"

#include "app/kit/AppFonts.h"
#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/RowsAhead.h"
#include "pages/ipo/IpoDossierView.h"
#include "pages/ipo/IpoWidgets.h"
#include "pages/ipo/IpoListView.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <map>

using namespace quorvanta;
using namespace quorvanta::test;
using quorvanta::testing::ScopedDesktop;

namespace {

// The page area of the smallest main window, and a roomy one at 200 %.
constexpr QSize kSmallestIpo{820, 680};
constexpr QSize kLargeIpo{1280, 960};

class IpoFit : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        UiScale::setForTesting(1.0);
        (void)AppFonts::fontsRegistered();
        AppStyle::install();
    }

    void TearDown() override
    {
        view.reset();
        UiScale::setForTesting(1.0);
        Appearance::instance().forceMode(std::nullopt);
        AppStyle::apply();
        StateFixture::TearDown();
    }

    AppState &demoState()
    {
        AppState::Dependencies deps = stateDependencies();
        deps.urlOpener = &opener;
        AppState &s = makeState(std::move(deps));
        EXPECT_TRUE(handDemoCoreClient());
        return s;
    }

    template<class V, class... A>
    V &show(QSize size, A &&...args)
    {
        view.reset();
        auto made = std::make_unique<V>(std::forward<A>(args)...);
        made->resize(size);
        made->show();
        V &ref = *made;
        view = std::move(made);
        return ref;
    }

    static void save(QScrollArea &area, const QString &file)
    {
        quorvanta::test::settle();
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        EXPECT_TRUE(area.widget()->grab().save(out + u'/' + file)) << file.toStdString();
    }

    static QList<QWidget *> visibleNamed(const QWidget *root, const QString &name)
    {
        QList<QWidget *> out;
        for (QWidget *w : root->findChildren<QWidget *>(name)) {
            if (w->isVisibleTo(root->window()))
                out << w;
        }
        return out;
    }

    // The name a screen reader reads for the control.
    static QString spokenName(QWidget *widget)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        return iface ? iface->text(QAccessible::Name) : QString();
    }

    // Runs `check` in light and dark, in the smallest window and at 200 %, with the window's size and the look's
    // name ("dark-200").
    template<class Check>
    static void inEveryLook(Check &&check)
    {
        for (const bool dark : {false, true}) {
            ScopedDesktop desktop(false);
            desktop.setDark(dark);
            Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
            for (const bool large : {false, true}) {
                // The style after the zoom: its fonts and metrics are made for the zoom it finds.
                UiScale::setForTesting(large ? 2.0 : 1.0);
                AppStyle::apply();
                check(large ? kLargeIpo : kSmallestIpo, (dark ? QStringLiteral("dark-") : QStringLiteral("light-"))
                                                            + (large ? QStringLiteral("200") : QStringLiteral("small")));
            }
        }
    }

    RecordingOpener opener;
    std::unique_ptr<QWidget> view;
};

TEST_F(IpoFit, NoTextIsCutOnTheListOrTheDossierLightAndDarkSmallestAnd200)
{
    AppState &s = demoState();
    inEveryLook([&](QSize size, const QString &where) {

        auto &list = show<IpoListView>(size, s);
        ASSERT_TRUE(test::eventually([&] { return visibleNamed(&list, "savedRow").size() == 3; }));
        ASSERT_TRUE(test::eventually([&] { return visibleNamed(&list, "candidateRow").size() == 3; }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(noClippedText(&list, QStringLiteral("IPO list, ") + where));
        save(list, QStringLiteral("ipo-fit-list-") + where + QStringLiteral(".png"));

        auto &dossier = show<IpoDossierView>(size, s, QStringLiteral("ipo_nilgiri"));
        ASSERT_TRUE(test::eventually(
            [&] { return dossier.findChild<QWidget *>("loadedState")->isVisibleTo(&dossier); }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(noClippedText(&dossier, QStringLiteral("IPO dossier, ") + where));
        save(dossier, QStringLiteral("ipo-fit-dossier-") + where + QStringLiteral(".png"));
        view.reset();
    });
}

// The page area of the smallest main window (1,040 × 680) at a zoom, beside the sidebar at its widest for it.
QSize smallestPageAt(double zoom)
{
    return {1040 - std::max(210, int(std::lround(230 * zoom))), 680};
}

// Every visible widget inside one of the dossier's cards that runs past the card's left or right edge.
QStringList pastTheirCard(const QWidget *root)
{
    QStringList found;
    for (const ipo::IpoCard *card : root->findChildren<ipo::IpoCard *>()) {
        if (!card->isVisible())
            continue;
        for (const QWidget *w : card->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            const int left = w->mapTo(card, QPoint(0, 0)).x();
            if (left < 0 || left + w->width() > card->width())
                found << QStringLiteral("%1 %2 in %3: spans %4 to %5 in a card %6 wide")
                             .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                  card->objectName())
                             .arg(left)
                             .arg(left + w->width())
                             .arg(card->width());
        }
    }
    return found;
}

// After Run Analysis has filed every stage, the dossier with every section filled fits the smallest window at
// 160 %, 180 % and 200 %, light and dark: no control past its card or the window, nothing that scrolls sideways,
// no text cut, elided or broken inside a figure (the restated financials' columns and the offer's tiles go under
// one another instead), and a wheel turn over the financials table scrolls the page. The run controls' padding and
// symbols grow with the zoom, as their text does.
TEST_F(IpoFit, AfterARunTheFullDossierFitsTheSmallestWindowAt160To200)
{
    AppState &s = demoState();
    UiScale::setForTesting(1.0);
    AppStyle::apply();
    const QString offering = QStringLiteral("ipo_sahyadri");
    auto *dossier = &show<IpoDossierView>(smallestPageAt(1.0), s, offering);
    const auto loaded = [&] { return dossier->findChild<QWidget *>("loadedState")->isVisibleTo(dossier); };
    ASSERT_TRUE(test::eventually(loaded));
    auto *run = dossier->findChild<QPushButton *>("run");
    ASSERT_TRUE(run && run->isEnabled());
    run->click();
    ASSERT_TRUE(s.ipo().ipoRunOfferingID.has_value());
    // Nine turns at the core's own pace: the bound is only for a run that hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.ipo().ipoRunOfferingID.has_value(); }, 120000)) << "the run never ended";
    ASSERT_FALSE(s.ipo().ipoRunError.has_value()) << s.ipo().ipoRunError.value_or(QString()).toStdString();

    std::map<double, std::map<QString, std::pair<QSize, QSize>>> controls; // zoom → button → (padding, symbol)
    for (const double zoom : {1.0, 1.6, 1.8, 2.0}) {
        for (const bool dark : {false, true}) {
            const QString where = QStringLiteral("%1 %, %2").arg(int(std::lround(zoom * 100))).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            SCOPED_TRACE(where.toStdString());
            ScopedDesktop desktop(false);
            desktop.setDark(dark);
            Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
            UiScale::setForTesting(zoom);
            AppStyle::apply();
            dossier = &show<IpoDossierView>(smallestPageAt(zoom), s, offering);
            ASSERT_TRUE(test::eventually(loaded));
            // Every section the page has is filled (the sections show once the loop has turned).
            const QStringList sections{"stageSection",      "offerSection",    "timelineSection",
                                       "financialsSection", "earningsSection", "valuationSection",
                                       "demandSection",     "evidenceSection", "gapsSection"};
            const auto allShown = [&] {
                return std::ranges::all_of(sections, [&](const QString &name) { return !visibleNamed(dossier, name).isEmpty(); });
            };
            ASSERT_TRUE(test::eventually(allShown));
            ASSERT_EQ(visibleNamed(dossier, "valueCell").size(), 6) << "every financial row";
            ASSERT_FALSE(visibleNamed(dossier, "gmpRow").isEmpty());
            ASSERT_TRUE(quorvanta::test::layoutsSettled());

            EXPECT_TRUE(noClippedText(dossier, where));
            EXPECT_TRUE(nothingPastTheRightEdge(dossier, where));
            EXPECT_EQ(pastTheirCard(dossier), QStringList());
            EXPECT_TRUE(noCutOrBrokenText(dossier, where));
            // Nothing scrolls sideways: neither the page nor anything in it.
            QList<QAbstractScrollArea *> areas = dossier->findChildren<QAbstractScrollArea *>();
            areas << dossier;
            for (QAbstractScrollArea *area : std::as_const(areas)) {
                if (!area->isVisible())
                    continue;
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << area->objectName().toStdString();
                EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->objectName().toStdString();
            }

            if (zoom == 2.0 || !dark)
                save(*dossier, QStringLiteral("ipo-run-dossier-%1-%2.png")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(int(std::lround(zoom * 100))));

            for (const char *name : {"refresh", "restart", "run"}) {
                auto *button = dossier->findChild<QPushButton *>(QString::fromLatin1(name));
                ASSERT_TRUE(button && button->isVisible()) << name;
                controls[zoom][QString::fromLatin1(name)] = {buttonPadding(button), button->iconSize()};
            }

            // A turn of the wheel over the financials table's last line (where a table that scrolled sideways had its
            // bar) scrolls the page, whichever way it still can.
            QWidget *table = visibleNamed(dossier, "financialsSection").value(0);
            ASSERT_NE(table, nullptr);
            if (QWidget *grid = dossier->findChild<QWidget *>("financialTable"); grid && grid->isVisible())
                table = grid;
            const QPoint middle(table->width() / 2, table->height() - 3);
            const QPoint inPage = table->mapTo(dossier->widget(), middle);
            dossier->ensureVisible(inPage.x(), inPage.y(), 0, 60);
            quorvanta::test::settle();
            QScrollBar *bar = dossier->verticalScrollBar();
            ASSERT_GT(bar->maximum(), 0);
            const int before = bar->value();
            ASSERT_TRUE(dossier->viewport()->rect().contains(table->mapTo(dossier->viewport(), middle)));
            turnWheel(table, middle, before < bar->maximum() ? -1 : 1);
            EXPECT_TRUE(test::eventually([&] { return bar->value() != before; }))
                << "the wheel over the financials table left the page at " << before;
            view.reset();
        }
    }
    // The run controls' inner padding and symbols follow the zoom as their text does; at 100 % the text has room
    // on each side.
    for (const auto &[name, at100] : controls[1.0]) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_GE(at100.first.width(), 6);
        EXPECT_GE(at100.first.height(), 2);
        for (const double zoom : {1.6, 1.8, 2.0}) {
            const auto &[padding, symbol] = controls[zoom][name];
            EXPECT_GE(padding.width(), std::floor(zoom * at100.first.width()) - 1) << zoom;
            EXPECT_GE(padding.height(), std::floor(zoom * at100.first.height()) - 1) << zoom;
            if (!at100.second.isEmpty()) {
                EXPECT_NEAR(symbol.width(), zoom * at100.second.width(), 1.0) << zoom;
            }
        }
    }
}

// "Issuer or IPO name": the search box's edge stands 3:1 apart from the card around it, as every text field's does,
// and its focus ring 3:1 apart from the box, light and dark, smallest and at 200 %. Read from the painted pixels.
TEST_F(IpoFit, LongListsFitTabWalksThemAndKeepTheirLengthInEveryLook)
{
    // Long lists make the rows near the view only. In light and dark, in the smallest window and at 200 %: no text
    // of the rows made is cut, Tab walks every issue's Open and link in reading order with a visible focus (the
    // view it brings down making the rows ahead), and the page is as long once every row is made as it was with
    // the room of the rows not made yet (the rows of a zoomed page wrap, so the room is an estimate: within a row).
    AppState &s = demoState();
    QJsonArray current;
    QJsonArray saved;
    for (int i = 0; i < 60; ++i) {
        const QString name = QStringLiteral("Sahyadri Precision Components and Engineering %1 Limited").arg(i);
        current.append(QJsonObject{{"offering_id", QStringLiteral("ipo_long_%1").arg(i)},
                                   {"canonical_name", name},
                                   {"board", i % 3 ? "mainboard" : "sme"},
                                   {"exchanges", QJsonArray{"NSE", "BSE"}},
                                   {"status", "upcoming"},
                                   {"price_band", "₹142.00–₹150.00"},
                                   {"official_source_url", QStringLiteral("https://www.nseindia.com/issue-%1").arg(i)}});
        saved.append(QJsonObject{{"offering_id", QStringLiteral("ipo_saved_%1").arg(i)}, {"name", name},
                                 {"status", "listed"}});
    }
    script({{"GET /ipo/list", reply(QJsonObject{{"ok", true}, {"offerings", saved}})},
            {"GET /ipo/current", reply(QJsonObject{{"ok", true}, {"candidates", current}})}});
    inEveryLook([&](QSize size, const QString &look) {
        const QString where = QStringLiteral("long IPO lists, ") + look;
        auto &list = show<IpoListView>(size, s);
        const auto making = [&] {
            const QList<RowsAhead *> lists = list.findChildren<RowsAhead *>();
            return std::any_of(lists.begin(), lists.end(), [](const RowsAhead *ahead) { return ahead->making(); });
        };
        ASSERT_TRUE(test::eventually(
            [&] {
                return !s.ipo().ipoCurrentBusy && !visibleNamed(&list, "candidateRow").isEmpty()
                    && !visibleNamed(&list, "savedRow").isEmpty() && !making();
            }))
            << where.toStdString();
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_LT(visibleNamed(&list, "candidateRow").size(), 60) << where.toStdString();
        EXPECT_TRUE(noClippedText(&list, where));
        save(list, QStringLiteral("ipo-fit-long-") + look + QStringLiteral(".png"));
        const int length = list.verticalScrollBar()->maximum();

        auto *field = list.findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(focusByKeyboard(field));
        EXPECT_TRUE(tabsThroughInReadingOrder(&list, where));
        EXPECT_EQ(visibleNamed(&list, "candidateRow").size(), 60) << where.toStdString();

        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        const QList<QWidget *> rows = visibleNamed(&list, "candidateRow");
        EXPECT_NEAR(list.verticalScrollBar()->maximum(), length, rows.last()->height()) << where.toStdString();
        EXPECT_TRUE(noClippedText(&list, where + QStringLiteral(", every row made")));
        view.reset();
    });
}

TEST_F(IpoFit, TheSearchBoxsEdgeAndRingStandApartFromTheCard)
{
    AppState &s = demoState();
    inEveryLook([&](QSize size, const QString &where) {
        SCOPED_TRACE(where.toStdString());
        auto &list = show<IpoListView>(size, s);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, quorvanta::test::kHungAfterMs));
        auto *field = list.findChild<QLineEdit *>(QStringLiteral("query"));
        ASSERT_NE(field, nullptr);
        QWidget *box = field->parentWidget(); // the inset row the field stands in, its visible edge
        QWidget *page = list.widget();
        const auto edgeOf = [&](const QImage &image, QWidget *w) {
            const qreal ratio = image.devicePixelRatio();
            return QRect(w->mapTo(page, QPoint(0, 0)) * ratio, w->size() * ratio);
        };
        field->clearFocus();
        quorvanta::test::settle();
        const QImage plain = page->grab().toImage();
        EXPECT_GE(boundaryContrast(plain, edgeOf(plain, box)), 3.0) << "the search box's edge";

        ASSERT_TRUE(focusByKeyboard(field));
        quorvanta::test::settle();
        const QImage ringed = page->grab().toImage();
        const QRect ring = edgeOf(ringed, field);
        QList<QColor> before, after;
        for (int x = ring.left() - 2; x < ring.center().x(); ++x) {
            before << plain.pixelColor(x, ring.center().y());
            after << ringed.pixelColor(x, ring.center().y());
        }
        const DrawnLine drawn = firstDrawnRun(before, after);
        ASSERT_TRUE(drawn.found) << "no focus ring across the field's left edge";
        EXPECT_GE(drawn.contrast(), 3.0) << "the ring " << drawn.drawn.first().name().toStdString() << " between "
                                         << drawn.before.name().toStdString() << " and "
                                         << drawn.after.name().toStdString();
        save(list, QStringLiteral("ipo-search-box-") + where + QStringLiteral(".png"));
        view.reset();
    });
}

TEST_F(IpoFit, TabWalksTheListAndTheDossierInReadingOrder)
{
    AppState &s = demoState();
    // The focus ring must show on the dark surfaces and at 200 % as well.
    inEveryLook([&](QSize size, const QString &look) {
        const QString where = QStringLiteral(", ") + look;

        // A list shown again re-reads the current issues (after the saved list) and rebuilds their rows: walk
        // the rows it keeps, not the previous showing's rows that the re-read is about to replace.
        const qsizetype currentReads = countOf(QStringLiteral("GET /ipo/current"));
        auto &list = show<IpoListView>(size, s);
        ASSERT_TRUE(test::eventually([&] { return visibleNamed(&list, "savedRow").size() == 3; }));
        ASSERT_TRUE(test::eventually(
            [&] {
                return countOf(QStringLiteral("GET /ipo/current")) > currentReads && !s.ipo().ipoCurrentBusy
                    && visibleNamed(&list, "candidateRow").size() == 3;
            }));
        QApplication::processEvents();
        EXPECT_FALSE(list.focusPolicy() & Qt::TabFocus) << "the page's scroll area is no Tab stop";
        auto *field = list.findChild<QLineEdit *>();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(focusByKeyboard(field));
        EXPECT_TRUE(tabsThroughInReadingOrder(&list, QStringLiteral("IPO list") + where));

        auto &dossier = show<IpoDossierView>(size, s, QStringLiteral("ipo_nilgiri"));
        ASSERT_TRUE(test::eventually(
            [&] { return dossier.findChild<QWidget *>("loadedState")->isVisibleTo(&dossier); }));
        for (QScrollArea *area : dossier.findChildren<QScrollArea *>())
            EXPECT_FALSE(area->focusPolicy() & Qt::TabFocus) << area->objectName().toStdString();
        EXPECT_FALSE(dossier.focusPolicy() & Qt::TabFocus);
        auto *refresh = dossier.findChild<QPushButton *>("refresh");
        ASSERT_NE(refresh, nullptr);
        ASSERT_TRUE(focusByKeyboard(refresh));
        EXPECT_TRUE(tabsThroughInReadingOrder(&dossier, QStringLiteral("IPO dossier") + where));
        view.reset();
    });
}

TEST_F(IpoFit, RestartAlertFromTheKeyboardGivesTheFocusBackToRestart)
{
    AppState &s = demoState();
    auto &dossier = show<IpoDossierView>(kSmallestIpo, s, QStringLiteral("ipo_nilgiri"));
    ASSERT_TRUE(test::eventually([&] { return dossier.findChild<QWidget *>("loadedState")->isVisibleTo(&dossier); }));
    auto *restart = dossier.findChild<QPushButton *>("restart");
    ASSERT_NE(restart, nullptr);
    ASSERT_TRUE(restart->isVisibleTo(&dossier) && restart->isEnabled());
    SheetTrip trip;
    trip.opener = restart;
    trip.sheet = [&]() -> QWidget * { return dossier.findChild<QMessageBox *>("restartConfirmation"); };
    trip.first = [](QWidget *sheet) -> QWidget * {
        return static_cast<QMessageBox *>(sheet)->button(QMessageBox::Cancel);
    };
    expectKeyboardSheetTrip(trip, QStringLiteral("IPO restart alert"));
    EXPECT_EQ(countOf("POST /ipo/restart"), 0) << "Escape restarts nothing";
}

// Run Analysis pressed with Space, Enter or a screen reader's press action in the smallest window: Stop takes its
// place and the focus with it, in view, and the page stays where it was (the focus used to fall through the
// sections to whatever came next, scrolling the page after it); Stop pressed hands the focus back to Run Analysis
// the same way.
TEST_F(IpoFit, TheRunsControlsKeepTheFocusInViewWhenPressed)
{
    AppState &s = demoState();
    struct Press
    {
        const char *name;
        std::optional<Qt::Key> key; // none: the accessible press action
    };
    const Press presses[] = {{"Space", Qt::Key_Space}, {"Enter", Qt::Key_Return}, {"press action", std::nullopt}};
    for (const auto &[how, zoom] : {std::pair(presses[0], 1.0), std::pair(presses[1], 1.0), std::pair(presses[2], 1.0),
                                    std::pair(presses[0], 2.0), std::pair(presses[2], 2.0)}) {
        SCOPED_TRACE(std::string(how.name) + (zoom > 1.5 ? ", 200 %" : ", 100 %"));
        UiScale::setForTesting(zoom);
        AppStyle::apply();
        const auto press = [&](QPushButton *button) {
            // Enter presses only the default button, Run Analysis: Stop is pressed with Space then.
            if (how.key && (*how.key == Qt::Key_Space || button->isDefault()))
                QTest::keyClick(button, *how.key);
            else if (how.key)
                QTest::keyClick(button, Qt::Key_Space);
            else
                QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
        };
        // Each case's run starts from the first stage, so that it has a second turn to hold.
        ASSERT_EQ(awaitTask(s.restartIPODossier(QStringLiteral("ipo_sahyadri"))), std::optional(true));
        // The page's area in the smallest window, 1,040 × 680 less the sidebar.
        auto &dossier = show<IpoDossierView>(QSize(1040 - std::max(210, UiScale::scaled(230)), 680), s,
                                             QStringLiteral("ipo_sahyadri"));
        ASSERT_TRUE(test::eventually(
            [&] { return dossier.findChild<QWidget *>("loadedState")->isVisibleTo(&dossier); }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        ASSERT_GT(dossier.verticalScrollBar()->maximum(), 0) << "the page scrolls";
        auto *run = dossier.findChild<QPushButton *>("run");
        auto *stop = dossier.findChild<QPushButton *>("stop");
        ASSERT_TRUE(run && stop);
        const auto focusedInView = [&](QPushButton *button) -> ::testing::AssertionResult {
            if (QApplication::focusWidget() != button)
                return ::testing::AssertionFailure() << "the focus is on " << focusName().toStdString();
            const QRect box(button->mapTo(dossier.viewport(), QPoint()), button->size());
            if (!dossier.viewport()->rect().contains(box))
                return ::testing::AssertionFailure() << button->text().toStdString() << " at y = " << box.top();
            return ::testing::AssertionSuccess();
        };

        ASSERT_TRUE(focusByKeyboard(run));
        const int atRest = dossier.verticalScrollBar()->value();
        const qsizetype turns = countOf(QStringLiteral("POST /chat"));
        // The run's second turn is held at the core until Stop is pressed: the run goes on while Stop is checked
        // for as long as a loaded machine takes over the checks, not to its end.
        const QString gate = QStringLiteral("second-turn-%1-%2").arg(QString::fromLatin1(how.name)).arg(zoom).remove(u' ');
        core.setScenario({{"demo", true},
                          {"control", QJsonObject{{"POST /chat", sequence({QJsonObject{}, held(QJsonObject{}, gate)})}}}});
        press(run);
        ASSERT_TRUE(test::eventually([&] { return stop->isVisible(); })) << "the run never started";
        EXPECT_TRUE(focusedInView(stop));
        // The run's first reload rebuilds the sections below; the focus and the page stay.
        ASSERT_TRUE(waitForRequests(QStringLiteral("POST /chat"), turns + 2));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(focusedInView(stop));
        EXPECT_EQ(dossier.verticalScrollBar()->value(), atRest) << "the page jumped";
        if (!how.key) {
            // What shows: the page where it was, Stop ringed in Run Analysis's place.
            quorvanta::test::settle();
            const QString file = QStringLiteral("/ipo-run-pressed-%1.png").arg(zoom > 1.5 ? 200 : 100);
            EXPECT_TRUE(dossier.grab().save(quorvanta::test::testOutputDir() + file));
        }

        press(stop);
        ASSERT_TRUE(test::eventually([&] { return run->isVisible(); })) << "the run never stopped";
        EXPECT_TRUE(focusedInView(run));
        EXPECT_EQ(dossier.verticalScrollBar()->value(), atRest) << "the page jumped";
        // The turn in flight ends before the next press starts a run.
        release(gate);
        ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/chat"))) << "the turn in flight never finished";
        view.reset();
    }
}

// Refresh state and Restart (once confirmed) go busy under the focus, pressed with Space or a screen reader's press
// action, in the smallest window at 100 % and 200 %: every run control is off while the core works, and the focus
// stays in the run controls the whole time (on the control or the place kept for it there) (it used to fall through the sections to the sidebar, the page jumping
// 1,460 px on its way), the page never moves, and the control pressed has the focus again once it is back.
TEST_F(IpoFit, TheBusyControlsKeepTheFocusInTheirPlace)
{
    AppState &s = demoState();
    struct Case
    {
        const char *control;
        const char *request;
        Press how; // Space, or the press action with the confirmation's Restart clicked
        double zoom;
    };
    const Case cases[] = {{"refresh", "POST /ipo/refresh", Press::key, 1.0},
                          {"refresh", "POST /ipo/refresh", Press::pressAction, 2.0},
                          {"refresh", "POST /ipo/refresh", Press::key, 2.0},
                          {"restart", "POST /ipo/restart", Press::key, 2.0},
                          {"restart", "POST /ipo/restart", Press::pressAction, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + ", " + pressName(c.how) + (c.zoom > 1.5 ? ", 200 %" : ", 100 %"));
        UiScale::setForTesting(c.zoom);
        AppStyle::apply();
        auto &dossier = show<IpoDossierView>(QSize(1040 - std::max(210, UiScale::scaled(230)), 680), s,
                                             QStringLiteral("ipo_nilgiri"));
        ASSERT_TRUE(test::eventually(
            [&] { return dossier.findChild<QWidget *>("loadedState")->isVisibleTo(&dossier); }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        auto *pressed = dossier.findChild<QPushButton *>(c.control);
        auto *controls = dossier.findChild<QWidget *>("runControls");
        ASSERT_TRUE(pressed && controls);
        ASSERT_TRUE(pressed->isVisible() && pressed->isEnabled());
        ASSERT_TRUE(focusByKeyboard(pressed));
        const int atRest = dossier.verticalScrollBar()->value();

        // Every place the focus goes in the page's window and every move of the page, from the press on.
        QStringList wentTo;
        QList<int> moves;
        QMetaObject::Connection focusWatch = QObject::connect(
            qApp, &QApplication::focusChanged, &dossier, [&](QWidget *, QWidget *now) {
                if (now && now->window() == dossier.window() && now != pressed
                    && !(now == FocusPlace::holder() && controls->isAncestorOf(now)))
                    wentTo << walk::nameOf(now);
            });
        QObject::connect(dossier.verticalScrollBar(), &QScrollBar::valueChanged, &dossier,
                         [&](int value) { moves << value; });
        const qsizetype before = countOf(QString::fromLatin1(c.request));
        press(pressed, c.how);
        if (QString::fromLatin1(c.control) == u"restart") {
            QMessageBox *box = nullptr;
            ASSERT_TRUE(test::eventually(
                [&] { return (box = dossier.findChild<QMessageBox *>("restartConfirmation")) && box->isVisible(); }));
            auto *confirm = box->findChild<QPushButton *>("confirmRestart");
            ASSERT_NE(confirm, nullptr);
            if (c.how == Press::key) {
                ASSERT_TRUE(focusByKeyboard(confirm));
            }
            press(confirm, c.how == Press::key ? Press::key : Press::click);
            const QPointer<QMessageBox> closing(box);
            ASSERT_TRUE(test::eventually([&] { return !closing || !closing->isVisible(); }));
            // The window manager hands activation back to the page's window.
            dossier.activateWindow();
            QApplication::setActiveWindow(&dossier);
        }
        ASSERT_TRUE(waitForRequests(QString::fromLatin1(c.request), before + 1));
        // While the core works every run control is off; once it answers, the control pressed has the focus back.
        ASSERT_TRUE(test::eventually([&] { return !s.ipo().ipoMutationBusy && pressed->isEnabled(); }))
            << "the control never came back";
        EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == pressed; }))
            << "the focus is on " << focusName().toStdString();
        QObject::disconnect(focusWatch);
        EXPECT_TRUE(wentTo.isEmpty()) << "the focus went to " << wentTo.join(u", ").toStdString();
        EXPECT_TRUE(moves.isEmpty()) << "the page moved to y = " << moves.constLast();
        EXPECT_EQ(dossier.verticalScrollBar()->value(), atRest);
        const QRect box(pressed->mapTo(dossier.viewport(), QPoint()), pressed->size());
        EXPECT_TRUE(dossier.viewport()->rect().contains(box)) << "the control at y = " << box.top();
        view.reset();
    }
}

TEST_F(IpoFit, TitlesAreHeadingsAndRepeatedLinksNameTheirSubject)
{
    AppState &s = demoState();
    auto &list = show<IpoListView>(kSmallestIpo, s);
    ASSERT_TRUE(test::eventually([&] { return visibleNamed(&list, "candidateRow").size() == 3; }));
    QStringList headings;
    for (QLabel *label : list.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&list) && HeadingRole::isHeading(label)) {
            headings << label->text();
            EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->role(), QAccessible::Heading)
                << label->text().toStdString();
        }
    }
    for (const char *title : {"Find an IPO", "Current IPOs", "Saved IPO research"})
        EXPECT_TRUE(headings.contains(QString::fromUtf8(title))) << title << " in " << headings.join(", ").toStdString();

    // Every name a screen reader reads for a link or button of the page is its own.
    QStringList names;
    for (QPushButton *button : list.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&list))
            names << spokenName(button);
    }
    for (const QString &name : names)
        EXPECT_EQ(names.count(name), 1) << name.toStdString() << " repeats";
    QStringList records;
    for (QWidget *link : visibleNamed(&list, "officialRecord"))
        records << link->accessibleName();
    ASSERT_EQ(records.size(), 3);
    for (const QString &record : records)
        EXPECT_TRUE(record.startsWith("Official record of ")) << record.toStdString();

    auto &dossier = show<IpoDossierView>(kSmallestIpo, s, QStringLiteral("ipo_nilgiri"));
    ASSERT_TRUE(test::eventually([&] { return dossier.findChild<QWidget *>("loadedState")->isVisibleTo(&dossier); }));
    auto *title = dossier.findChild<QLabel *>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    names.clear();
    for (QPushButton *button : dossier.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&dossier))
            names << spokenName(button);
    }
    for (const QString &name : names)
        EXPECT_EQ(names.count(name), 1) << name.toStdString() << " repeats";
}

} // namespace
