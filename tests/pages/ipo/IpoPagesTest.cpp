// The IPO list surface and the IPO dossier page against the fake core playing its demo: the registry, search
// and discovery, opening, a run that advances, a run of another offering beside this page, failures with
// retry, the sparse dossier, and screenshots of the main states in light and dark.
#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "support/AccessibleEvents.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "StateFixture.h"

#include "app/kit/AppFonts.h"
#include "app/kit/RowsAhead.h"
#include "app/kit/SelectableList.h"
#include "app/kit/Theme.h"
#include "pages/ipo/IpoDossierView.h"
#include "pages/ipo/IpoListView.h"
#include "pages/ipo/IpoPages.h"
#include "pages/ipo/IpoSavedRow.h"
#include "state/UiScale.h"
#include "support/RecordingOpener.h"

#include <platform/UrlOpener.h>

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

using namespace quorvanta;
using namespace quorvanta::test;
using quorvanta::testing::ScopedDesktop;

namespace {

const QString kState = QStringLiteral("GET /ipo/state");
const QString kChat = QStringLiteral("POST /chat");

using test::RecordingOpener;

template<class W = QWidget>
W *child(const QWidget *root, const QString &name)
{
    return root->findChild<W *>(name);
}

// The visible widgets of a type and name under the root.
template<class W = QWidget>
QList<W *> shown(const QWidget *root, const QString &name)
{
    QList<W *> out;
    for (W *w : root->findChildren<W *>(name)) {
        if (w->isVisibleTo(root->window()))
            out << w;
    }
    return out;
}

QStringList texts(const QList<QLabel *> &labels)
{
    QStringList out;
    for (QLabel *l : labels)
        out << l->text();
    return out;
}

// Every visible label's text under the root, in creation order.
QStringList allTexts(const QWidget *root)
{
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        if (l->isVisibleTo(root->window()) && !l->text().isEmpty())
            out << l->text();
    }
    return out;
}

// A line a saved row draws (its name, facts line or issue window).
// The saved list's reply: `count` offerings in a status, named "<prefix> 000 Limited" onwards; a prefix's
// offerings have ids of their own.
QJsonObject savedReply(int count, const QString &status = QStringLiteral("listed"),
                       const QString &prefix = QStringLiteral("Saved Issue"))
{
    const QString idStem = QStringLiteral("ipo_") + prefix.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{"offering_id", idStem + QLatin1Char('_') + QString::number(i)},
                               {"name", QStringLiteral("%1 %2 Limited").arg(prefix).arg(i, 3, 10, QChar('0'))},
                               {"status", status}});
    return QJsonObject{{"ok", true}, {"offerings", out}};
}

// Whether a long list under `root` is making rows on its own (those it makes before the view comes near).
bool makingRows(const QWidget &root)
{
    const QList<RowsAhead *> lists = root.findChildren<RowsAhead *>();
    return std::any_of(lists.begin(), lists.end(), [](const RowsAhead *ahead) { return ahead->making(); });
}

// The current issues' reply with `count` open issues.
QJsonObject current(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(QJsonObject{{"offering_id", QStringLiteral("ipo_now_%1").arg(i)},
                               {"canonical_name", QStringLiteral("Current Issue %1 Limited").arg(i)},
                               {"board", "sme"}, {"status", "open"}});
    return QJsonObject{{"ok", true}, {"candidates", out}};
}

QString savedLine(const QWidget *row, ipo::SavedIpoRow::Line line)
{
    const auto *saved = dynamic_cast<const ipo::SavedIpoRow *>(row);
    return saved ? saved->text(line) : QStringLiteral("(not a saved row)");
}

// Whether a pixel of the widget's `area`, painted now, is within a few steps of `ink`.
bool drawsNear(QWidget *widget, const QRect &area, const QColor &ink)
{
    const QImage image = widget->grab().toImage();
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({std::abs(c.red() - ink.red()), std::abs(c.green() - ink.green()), std::abs(c.blue() - ink.blue())}) <= 24)
                return true;
        }
    }
    return false;
}

bool showsText(const QWidget *root, const QString &text)
{
    return allTexts(root).contains(text);
}

void saveShot(QWidget &view, const QString &file)
{
    quorvanta::test::settle();
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    auto *area = qobject_cast<QScrollArea *>(&view);
    QWidget *content = area ? area->widget() : &view;
    EXPECT_TRUE(content->grab().save(out + QLatin1Char('/') + file)) << file.toStdString();
}

} // namespace

class IpoPages : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        UiScale::setForTesting(1.0);
        (void)AppFonts::fontsRegistered();
    }

    // The state over the fake core playing its demo, with the client handed over and no poll running.
    AppState &demoState()
    {
        AppState::Dependencies deps = stateDependencies();
        deps.urlOpener = &opener;
        AppState &s = makeState(std::move(deps));
        EXPECT_TRUE(handDemoCoreClient());
        return s;
    }

    template<class V, class... A>
    V &showView(A &&...args)
    {
        auto view = std::make_unique<V>(std::forward<A>(args)...);
        view->resize(1100, 900);
        view->show();
        V &ref = *view;
        views.push_back(std::move(view));
        return ref;
    }

    void TearDown() override
    {
        views.clear();
        StateFixture::TearDown();
    }

    RecordingOpener opener;
    std::vector<std::unique_ptr<QWidget>> views;
};

TEST_F(IpoPages, ListShowsCurrentIssuesAndSavedDossiersAndOpensOne)
{
    AppState &s = demoState();
    auto &list = showView<IpoListView>(s);
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "savedRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "candidateRow").size() == 3; }));
    EXPECT_EQ(requestLines().indexOf("GET /ipo/list") < requestLines().indexOf("GET /ipo/current"), true)
        << "the saved list loads before the current issues";

    // Saved rows: name, facts line, issue window; current rows with their badges and links.
    const QList<SelectableRow *> saved = shown<SelectableRow>(&list, "savedRow");
    EXPECT_EQ(saved[1]->accessibleName(), "Nilgiri Precision Castings Limited, MAINBOARD · NSE/BSE · Listed");
    EXPECT_EQ(savedLine(saved[1], ipo::SavedIpoRow::name), "Nilgiri Precision Castings Limited");
    EXPECT_EQ(savedLine(saved[1], ipo::SavedIpoRow::facts), "MAINBOARD · NSE/BSE · Listed");
    EXPECT_EQ(savedLine(saved[1], ipo::SavedIpoRow::window), "Issue 2026-11-18 → 2026-11-20 · Listing 2026-11-25");
    EXPECT_EQ(savedLine(saved[2], ipo::SavedIpoRow::window), "Issue 2026-12-18");
    QWidget *current = child(&list, "currentCard");
    EXPECT_TRUE(child<QLabel>(current, "currentTime")->text().startsWith("NSE · "));
    EXPECT_EQ(child<QLabel>(current, "currentTime")->text().size(), QString("NSE · 09:30").size());
    EXPECT_EQ(texts(shown<QLabel>(current, "factsLine")),
              (QStringList{"MAINBOARD · NSE/BSE · Open", "MAINBOARD · NSE/BSE · Upcoming", "SME · NSE Emerge · Upcoming"}));
    EXPECT_EQ(shown(current, "warning").size(), 1);
    EXPECT_EQ(shown(current, "badge").size(), 3);
    EXPECT_EQ(shown<QPushButton>(current, "officialRecord").size(), 3);
    shown<QPushButton>(current, "officialRecord").first()->click();
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls.first().scheme(), "https");

    saveShot(list, "ipo-list-light.png");
    {
        ScopedDesktop desktop(false);
        desktop.setDark(true);
        saveShot(list, "ipo-list-dark.png");
    }

    // A saved row opens its dossier through the state's open offering.
    QTest::mouseClick(saved[1], Qt::LeftButton);
    EXPECT_EQ(s.ipo().ipoOpenOfferingID, "ipo_nilgiri");
    // The keyboard reaches the same: the list selects a row and Return opens it.
    s.setIpoOpenOfferingID(std::nullopt);
    auto *savedList = child<SelectableList>(&list, "savedList");
    savedList->setFocus();
    QTest::keyClick(savedList, Qt::Key_Down);
    QTest::keyClick(savedList, Qt::Key_Return);
    EXPECT_EQ(s.ipo().ipoOpenOfferingID, "ipo_sahyadri");

    // A reload that changes one offering updates its row in place.
    SelectableRow *kaveri = saved[2];
    script({{"GET /ipo/list", reply(QJsonObject{{"ok", true}, {"offerings", QJsonArray{
        QJsonObject{{"offering_id", "ipo_sahyadri"}, {"name", "Sahyadri Tea Estates Limited"}},
        QJsonObject{{"offering_id", "ipo_nilgiri"}, {"name", "Nilgiri Precision Castings Limited"}},
        QJsonObject{{"offering_id", "ipo_kaveri"}, {"name", "Kaveri Agro Foods Limited"}, {"board", "sme"},
                    {"status", "closed"}}}}})}});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    EXPECT_EQ(shown<SelectableRow>(&list, "savedRow").at(2), kaveri);
    EXPECT_EQ(savedLine(kaveri, ipo::SavedIpoRow::facts), "SME · Closed");
    script({});

    // Open on a current issue sends the whole candidate, disables every Open while it runs, then sets the
    // open offering.
    s.setIpoOpenOfferingID(std::nullopt);
    script({{"POST /ipo/open", reply(wireFixture("ipo.open"), 200, 0.4)}});
    QList<QPushButton *> opens = shown<QPushButton>(current, "open");
    ASSERT_EQ(opens.size(), 3);
    opens[1]->click();
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoMutationBusy; }));
    for (QPushButton *b : shown<QPushButton>(current, "open"))
        EXPECT_FALSE(b->isEnabled());
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoOpenOfferingID.has_value(); }));
    const QJsonObject body = lastBodyTo("POST /ipo/open");
    EXPECT_EQ(body.value("query").toString(), "Gangotri Solar Glass Limited");
    EXPECT_EQ(body.value("candidate").toObject().value("offering_id").toString(), "ipo_gangotri");
    ASSERT_TRUE(test::eventually([&] { return !s.ipo().ipoMutationBusy; }));
    for (QPushButton *b : shown<QPushButton>(child(&list, "currentCard"), "open"))
        EXPECT_TRUE(b->isEnabled());
}

TEST_F(IpoPages, SavedRowsAreOnePerOfferingEvenWhenOfferingsShareAnId)
{
    // Two offerings under one id (an SME and a mainboard issue of one issuer) are two rows, in list order, and
    // each opens that id; a reload that drops one of them leaves the other's row.
    AppState &s = demoState();
    const auto offering = [](const char *id, const char *name, const char *board) {
        return QJsonObject{{"offering_id", id}, {"name", name}, {"board", board}};
    };
    script({{"GET /ipo/list", reply(QJsonObject{{"ok", true}, {"offerings", QJsonArray{
        offering("ipo_x", "Acme SME", "sme"), offering("ipo_x", "Acme Mainboard", "mainboard"),
        offering("ipo_y", "Beta", "mainboard")}}})}});
    auto &list = showView<IpoListView>(s);
    ASSERT_TRUE(test::eventually([&] { return !shown(&list, "savedRow").isEmpty(); }));
    // A click lands on a row once the list's layout has given it its place: the rows of a list just filled are
    // shown at once, and on a busy machine are still without height for some turns of the event loop.
    EXPECT_TRUE(test::eventually(
        [&] {
            const QList<SelectableRow *> placed = shown<SelectableRow>(&list, "savedRow");
            return std::none_of(placed.begin(), placed.end(), [](const SelectableRow *row) { return row->rect().isEmpty(); });
        }));
    QList<SelectableRow *> rows = shown<SelectableRow>(&list, "savedRow");
    QStringList names;
    for (SelectableRow *row : rows)
        names << savedLine(row, ipo::SavedIpoRow::name);
    EXPECT_EQ(names, (QStringList{"Acme SME", "Acme Mainboard", "Beta"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(savedLine(rows[1], ipo::SavedIpoRow::facts), "MAINBOARD");
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(s.ipo().ipoOpenOfferingID, "ipo_x");
    s.setIpoOpenOfferingID(std::nullopt);

    script({{"GET /ipo/list", reply(QJsonObject{{"ok", true}, {"offerings", QJsonArray{
        offering("ipo_x", "Acme Mainboard", "mainboard"), offering("ipo_y", "Beta", "mainboard")}}})}});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    QApplication::processEvents();
    names.clear();
    for (SelectableRow *row : shown<SelectableRow>(&list, "savedRow"))
        names << savedLine(row, ipo::SavedIpoRow::name);
    EXPECT_EQ(names, (QStringList{"Acme Mainboard", "Beta"}));
    script({});
}

TEST_F(IpoPages, SearchDiscoveryClearAndFailures)
{
    AppState &s = demoState();
    auto &list = showView<IpoListView>(s);
    auto *field = child<QLineEdit>(&list, "query");
    auto *discover = child<QPushButton>(&list, "discover");
    auto *clear = child<QToolButton>(&list, "clearSearch");
    ASSERT_TRUE(field && discover && clear);
    EXPECT_FALSE(clear->isVisibleTo(&list));
    EXPECT_FALSE(discover->isEnabled());

    // Blanks: the clear button shows, Discover stays off, Return still asks the state, which refuses.
    QTest::keyClicks(field, "   ");
    EXPECT_TRUE(clear->isVisibleTo(&list));
    EXPECT_FALSE(discover->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return showsText(&list, "Enter an issuer or IPO name."); }));
    EXPECT_EQ(countOf("POST /ipo/discover"), 0);

    // A search with matches: busy card while it runs, then the results and no error.
    field->setText("  tea ");
    ASSERT_TRUE(discover->isEnabled());
    discover->click();
    ASSERT_TRUE(test::eventually([&] { return showsText(&list, "Checking the local IPO research registry…"); }));
    EXPECT_FALSE(discover->isEnabled());
    ASSERT_TRUE(test::eventually([&] { return showsText(&list, "Discovery results"); }));
    EXPECT_EQ(lastBodyTo("POST /ipo/discover"), (QJsonObject{{"query", "tea"}}));
    QWidget *discovery = child(&list, "discoveryCard");
    EXPECT_EQ(texts(shown<QLabel>(discovery, "candidateName")), QStringList{"Sahyadri Tea Estates Limited"});
    EXPECT_EQ(child<QLabel>(discovery, "registryAsOf")->text(), "Registry as of 2026-12-13 09:30 IST") << "as received";
    EXPECT_EQ(child<QLabel>(discovery, "cin")->text(), "CIN U01132KL2004PLC017654");
    EXPECT_EQ(child<QLabel>(discovery, "matchReasons")->text(), "issuer name · exchange public issues · saved record");
    EXPECT_FALSE(child(&list, "errorRow")->isVisibleTo(&list));

    // No match: its own title, the advice, warnings and the unavailable sources.
    field->setText("zzz quantum");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return showsText(&list, "No verified match"); }));
    EXPECT_TRUE(showsText(&list, "Try the issuer's full legal name. No IPO was created from an ambiguous or empty result."));
    EXPECT_TRUE(showsText(&list, "Unavailable sources: SEBI offer documents (timed out)"));
    EXPECT_EQ(shown(child(&list, "discoveryCard"), "warning").size(), 1);

    // A failed search keeps the previous results under the error row.
    script({{"POST /ipo/discover", fault(500, "registry offline")}});
    discover->click();
    ASSERT_TRUE(test::eventually([&] { return child(&list, "errorRow")->isVisibleTo(&list); }));
    ASSERT_TRUE(test::eventually([&] { return showsText(&list, "No verified match"); }));
    EXPECT_TRUE(s.ipo().ipoError->contains("registry offline"));

    // Clear empties the field and drops the discovery card; the error stays.
    clear->click();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(s.ipo().ipoDiscovery.has_value());
    EXPECT_FALSE(child(&list, "discoveryCard")->isVisibleTo(&list));
    EXPECT_TRUE(child(&list, "errorRow")->isVisibleTo(&list));
}

TEST_F(IpoPages, AReReadThatBringsTheSameIssuesKeepsEveryRow)
{
    // Coming back to the list reads both lists again; while they run and after an equal reply the rows stay.
    AppState &s = demoState();
    auto &list = showView<IpoListView>(s);
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "savedRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "candidateRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return !s.ipo().ipoCurrentBusy && !s.ipo().ipoListBusy; }));
    const QList<QWidget *> candidates = shown(&list, "candidateRow");
    const QList<QWidget *> saved = shown(&list, "savedRow");
    QCoro::Task<> reading = s.loadCurrentIPOs();
    ASSERT_TRUE(s.ipo().ipoCurrentBusy);
    EXPECT_EQ(shown(&list, "candidateRow"), candidates) << "the rows stay while the re-read runs";
    ASSERT_TRUE(awaitTask(std::move(reading)));
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    QApplication::processEvents();
    EXPECT_EQ(shown(&list, "candidateRow"), candidates);
    EXPECT_EQ(shown(&list, "savedRow"), saved);
}

TEST_F(IpoPages, LongListsAreMadeInReadingOrderTabReachesEveryRowAndTheyFollowTheAppearance)
{
    // Lists longer than a screenful make the rows of their first screens, in list order; Tab goes through each
    // Open in that order between the page's controls, the view it brings down making the rows ahead of it; every
    // row's texts take the colours of the appearance, whether the row was made before a change of appearance or
    // after it. A second reply that lands while the first list is still being made replaces it whole.
    AppState &s = demoState();
    const auto candidates = [](const QString &prefix, int count) {
        QJsonArray out;
        for (int i = 0; i < count; ++i)
            out.append(QJsonObject{{"offering_id", QStringLiteral("ipo_%1_%2").arg(prefix).arg(i)},
                                   {"canonical_name", QStringLiteral("%1 Issue %2 Limited").arg(prefix).arg(i, 3, 10, QChar('0'))},
                                   {"board", "mainboard"}, {"exchanges", QJsonArray{"NSE"}}, {"status", "upcoming"}});
        return out;
    };
    const auto names = [](const QJsonArray &list, const char *key) {
        QStringList out;
        for (const QJsonValue &v : list)
            out << v.toObject().value(QLatin1String(key)).toString();
        return out;
    };
    const QJsonObject savedList = savedReply(130);
    const QJsonArray offerings = savedList.value("offerings").toArray();
    const QJsonArray first = candidates(QStringLiteral("First"), 150);
    const QJsonArray second = candidates(QStringLiteral("Second"), 110);
    script({{"GET /ipo/list", reply(savedList)},
            {"GET /ipo/current", reply(QJsonObject{{"ok", true}, {"candidates", first}})}});
    auto &list = showView<IpoListView>(s);
    QWidget *current = child(&list, "currentCard");
    ASSERT_TRUE(test::eventually([&] { return !shown(current, "candidateRow").isEmpty(); }));
    script({{"GET /ipo/list", reply(savedList)},
            {"GET /ipo/current", reply(QJsonObject{{"ok", true}, {"candidates", second}})}});
    ASSERT_TRUE(awaitTask(s.loadCurrentIPOs()));
    // Rows far below the view wait for it (the next test); those made are the lists' first, in their order.
    const QStringList secondNames = names(second, "canonical_name");
    ASSERT_TRUE(test::eventually(
        [&] {
            const QList<QLabel *> made = shown<QLabel>(current, "candidateName");
            return !made.isEmpty() && made.first()->text() == secondNames.first() && !makingRows(list);
        }));
    QApplication::processEvents();
    const QStringList madeFirst = texts(shown<QLabel>(current, "candidateName"));
    EXPECT_LT(madeFirst.size(), second.size());
    EXPECT_EQ(madeFirst, secondNames.first(madeFirst.size()));
    QStringList saved;
    for (SelectableRow *row : shown<SelectableRow>(&list, "savedRow"))
        saved << savedLine(row, ipo::SavedIpoRow::name);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved, names(offerings, "name").first(saved.size()));

    // Tab from the search field (its other controls are off while it is empty): the refresh, each Open in list
    // order, the saved list; then every issue is made, in list order.
    QStringList expected{"Issuer or IPO name", "Re-read the exchange's current public issues"};
    for (const QString &name : secondNames)
        expected << QStringLiteral("Open ") + name;
    expected << "Refresh saved IPO list" << "Saved IPO research";
    QWidget *field = child(&list, "query");
    field->setFocus();
    ASSERT_TRUE(test::eventually([&] { return field->hasFocus(); }));
    QStringList chain{field->accessibleName()};
    while (chain.size() <= expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *w = QApplication::focusWidget();
        if (!w || w == field || !list.isAncestorOf(w))
            break;
        chain << w->accessibleName();
    }
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(texts(shown<QLabel>(current, "candidateName")), secondNames);

    // Dark: the rows made so far take its colours; rows made after the change are made in them.
    ScopedDesktop desktop(false);
    desktop.setDark(true);
    const auto inkOf = [](const QLabel *label) { return label->palette().color(QPalette::WindowText); };
    for (QLabel *facts : shown<QLabel>(current, "factsLine"))
        ASSERT_EQ(inkOf(facts), Theme::color(ThemeColor::inkSecondary));
    // Saved rows draw their names: the name's pixels come near the dark ink (light text on the dark inset).
    const QList<SelectableRow *> savedRows = shown<SelectableRow>(&list, "savedRow");
    ASSERT_GE(savedRows.size(), 3);
    for (SelectableRow *row : savedRows.first(3))
        EXPECT_TRUE(drawsNear(row, static_cast<ipo::SavedIpoRow *>(row)->lineRect(ipo::SavedIpoRow::name),
                              Theme::color(ThemeColor::ink)));
    script({{"GET /ipo/current", reply(QJsonObject{{"ok", true}, {"candidates", first}})}});
    ASSERT_TRUE(awaitTask(s.loadCurrentIPOs()));
    const QString firstName = names(first, "canonical_name").first();
    ASSERT_TRUE(test::eventually(
        [&] {
            const QList<QLabel *> made = shown<QLabel>(current, "candidateName");
            return !made.isEmpty() && made.first()->text() == firstName && !makingRows(list);
        }));
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum()); // every row, made in the dark
    ASSERT_EQ(shown(current, "candidateRow").size(), first.size());
    for (QLabel *facts : shown<QLabel>(current, "factsLine"))
        ASSERT_EQ(inkOf(facts), Theme::color(ThemeColor::inkSecondary));
    desktop.setDark(false);
    for (QLabel *facts : shown<QLabel>(current, "factsLine"))
        ASSERT_EQ(inkOf(facts), Theme::color(ThemeColor::inkSecondary));
    script({});
}

TEST_F(IpoPages, LongListsAreMadeNearTheViewWithTheirRoomKept)
{
    // A long list of current issues and a long saved list below it make their first rows and wait: the rest are
    // made as the page scrolls to them (before the view is drawn) or as the keyboard walks on in the saved list,
    // and the room of the rows not made yet is kept, so the page's length stays put while they are made.
    AppState &s = demoState();
    script({{"GET /ipo/list", reply(savedReply(130, QStringLiteral("listed"), QStringLiteral("First Saved")))},
            {"GET /ipo/current", reply(current(150))}});
    auto &list = showView<IpoListView>(s);
    list.resize(900, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, quorvanta::test::kHungAfterMs));
    auto *savedList = child<SelectableList>(&list, "savedList");
    const auto *ahead = child<RowsAhead>(savedList, "rowsAhead");
    ASSERT_TRUE(savedList && ahead);
    ASSERT_TRUE(test::eventually(
        [&] { return !shown(&list, "candidateRow").isEmpty() && savedList->count() > 0 && !makingRows(list); }));
    const auto madeInOrder = [&](const QString &prefix) {
        const QStringList ids = savedList->ids();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (savedLine(savedList->row(ids[i]), ipo::SavedIpoRow::name)
                != QStringLiteral("%1 Saved %2 Limited").arg(prefix).arg(i, 3, 10, QChar('0')))
                return false;
        }
        return true;
    };
    EXPECT_LT(savedList->count(), 130);
    EXPECT_TRUE(madeInOrder(QStringLiteral("First")));
    EXPECT_LT(shown(&list, "candidateRow").size(), 150);
    ASSERT_TRUE(layoutsSettled());
    // The room is kept below the rows made: each stands at its own height, none is stretched over the room.
    const auto rowsAtTheirHeight = [&] {
        for (const QWidget *row : shown(&list, "candidateRow")) {
            if (row->height() != row->heightForWidth(row->width()))
                return false;
        }
        for (const QString &id : savedList->ids()) {
            if (savedList->row(id)->height() != savedList->row(id)->sizeHint().height())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(rowsAtTheirHeight());
    QScrollBar *bar = list.verticalScrollBar();
    const int length = bar->maximum();

    // The page's end: the rows there are made before the view is drawn, and the page is as long as before.
    bar->setValue(bar->maximum());
    EXPECT_EQ(shown(&list, "candidateRow").size(), 150);
    EXPECT_EQ(savedList->count(), 130);
    EXPECT_TRUE(madeInOrder(QStringLiteral("First")));
    ASSERT_TRUE(layoutsSettled());
    const QWidget *last = savedList->row(savedList->ids().last());
    EXPECT_TRUE(list.viewport()->rect().contains(QRect(last->mapTo(list.viewport(), QPoint()), last->size())))
        << "the last saved row is not in the view at the page's end";
    EXPECT_NEAR(bar->maximum(), length, 2) << "the page's length changed as its rows were made";
    EXPECT_TRUE(rowsAtTheirHeight());

    // Another list, read with the page at its top: End in the list makes every row and selects the last.
    bar->setValue(0);
    script({{"GET /ipo/list", reply(savedReply(130, QStringLiteral("listed"), QStringLiteral("Second Saved")))}});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    ASSERT_TRUE(test::eventually([&] { return !ahead->making(); }));
    EXPECT_LT(savedList->count(), 130);
    savedList->setFocus();
    QTest::keyClick(savedList, Qt::Key_End);
    EXPECT_EQ(savedList->count(), 130);
    EXPECT_TRUE(madeInOrder(QStringLiteral("Second")));
    ASSERT_TRUE(savedList->selectedId());
    EXPECT_EQ(*savedList->selectedId(), savedList->ids().last());
    script({});
}

TEST_F(IpoPages, AfterItsListsGrowAndShrinkTheWindowShowsTheWholePage)
{
    // While a list grows below the screen, the page's columns and cards repaint only what they newly show. After
    // lists that grow in turns, shrink and change, the window must show what painting the page whole shows.
    AppState &s = demoState();
    const struct
    {
        const char *name;
        int saved;
        const char *status;
        int current;
    } steps[] = {{"short lists", 3, "listed", 0},
                 {"longer lists made in turns", 140, "listed", 4},
                 {"the saved list shorter", 2, "closed", 4},
                 {"the current issues gone", 2, "closed", 0},
                 {"both longer again", 60, "open", 70}};
    script({{"GET /ipo/list", reply(savedReply(steps[0].saved, QString::fromLatin1(steps[0].status)))},
            {"GET /ipo/current", reply(current(steps[0].current))}});
    auto &list = showView<IpoListView>(s);
    list.resize(900, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, quorvanta::test::kHungAfterMs));
    for (const auto &step : steps) {
        script({{"GET /ipo/list", reply(savedReply(step.saved, QString::fromLatin1(step.status)))},
                {"GET /ipo/current", reply(current(step.current))}});
        ASSERT_TRUE(awaitTask(s.loadIPOList()));
        ASSERT_TRUE(awaitTask(s.loadCurrentIPOs()));
        // Rows are made as far as a screen below the view: all of a short list, the first of a long one.
        const auto madeOf = [](qsizetype made, int all) { return made == all || (made > 0 && made < all); };
        ASSERT_TRUE(test::eventually(
            [&] {
                return !makingRows(list) && madeOf(shown(&list, "savedRow").size(), step.saved)
                    && madeOf(shown(&list, "candidateRow").size(), step.current);
            }))
            << step.name;
        child(&list, "query")->clearFocus(); // no blinking caret between the two pictures
        // The window as it stands on screen against the page drawn whole, once the window has been drawn again
        // after the change: a part of the page left out of the window stays different.
        const auto differing = [&] {
            const QImage onScreen =
                list.screen()->grabWindow(list.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage whole = list.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (onScreen.size() != whole.size())
                return qsizetype(-1);
            qsizetype n = 0;
            for (int y = 0; y < whole.height(); ++y) {
                for (int x = 0; x < whole.width(); ++x)
                    n += whole.pixel(x, y) != onScreen.pixel(x, y);
            }
            return n;
        };
        qsizetype left = 0;
        EXPECT_TRUE(test::eventually([&] { return (left = differing()) == 0; }))
            << step.name << ": " << left << " pixels differ (-1: another size)";
    }
    script({});
}

// The list opened while the core starts: both cards load (neither says there is nothing) until the core runs, and
// then both are read at once, not at the state poll's next batch.
TEST_F(IpoPages, ListOpenedBeforeTheCoreLoadsOnceItRuns)
{
    AppState::Dependencies deps = stateDependencies();
    deps.urlOpener = &opener;
    AppState &s = makeState(std::move(deps));
    auto &list = showView<IpoListView>(s);
    const auto savedEmptyShown = std::make_shared<bool>(false);
    QObject::connect(&s, &AppState::changed, &list, [&list, savedEmptyShown] {
        *savedEmptyShown = *savedEmptyShown || child(&list, "savedEmpty")->isVisibleTo(&list);
    });
    EXPECT_FALSE(child(&list, "savedEmpty")->isVisibleTo(&list));
    EXPECT_EQ(allTexts(child(&list, "savedCard")).filter("Loading IPO dossiers").size(), 1);
    EXPECT_EQ(shown(child(&list, "currentCard"), "busyRow").size(), 1);
    EXPECT_TRUE(shown(child(&list, "currentCard"), "noCurrent").isEmpty());

    ASSERT_TRUE(handDemoCoreClient());
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "savedRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "candidateRow").size() == 3; }));
    EXPECT_TRUE(shown(child(&list, "currentCard"), "busyRow").isEmpty());
    EXPECT_FALSE(*savedEmptyShown) << "the saved card said it had no dossiers before the core answered";
    EXPECT_EQ(countOf("GET /ipo/list"), 1);
    EXPECT_EQ(countOf("GET /ipo/current"), 1);
}

// The list opened before the core, which then never comes up: the supervisor gives up. Both cards stop loading
// without saying there is nothing, the page's error row says why, and once the user restarts the core both lists
// arrive and the error row goes.
TEST_F(IpoPages, ListOpenedBeforeACoreThatNeverComesUpSaysSoAndLoadsOnceACoreRuns)
{
    AppState::Dependencies deps = stateDependencies();
    deps.urlOpener = &opener;
    AppState &s = makeState(std::move(deps));
    auto &list = showView<IpoListView>(s);
    const auto loadingOrEmpty = [&] {
        QStringList found;
        if (child(&list, "savedEmpty")->isVisibleTo(&list))
            found << "savedEmpty";
        if (!allTexts(child(&list, "savedCard")).filter("Loading IPO dossiers").isEmpty())
            found << "saved loading";
        if (!shown(child(&list, "currentCard"), "busyRow").isEmpty())
            found << "current loading";
        if (!shown(child(&list, "currentCard"), "noCurrent").isEmpty())
            found << "noCurrent";
        return found;
    };
    ASSERT_EQ(loadingOrEmpty(), (QStringList{"saved loading", "current loading"}));

    ASSERT_TRUE(startCoreThatGivesUp());
    EXPECT_EQ(loadingOrEmpty(), QStringList());
    ASSERT_TRUE(child(&list, "errorRow")->isVisibleTo(&list));
    EXPECT_TRUE(allTexts(child(&list, "errorRow")).contains("The local core is not running."));
    child<QPushButton>(&list, "savedRefresh")->click(); // nothing to ask: the error stays
    EXPECT_TRUE(child(&list, "errorRow")->isVisibleTo(&list));

    core.setScenario({{"demo", true}});
    ASSERT_TRUE(restartCore());
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "savedRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "candidateRow").size() == 3; }));
    EXPECT_FALSE(child(&list, "errorRow")->isVisibleTo(&list));
    EXPECT_EQ(loadingOrEmpty(), QStringList());
}

TEST_F(IpoPages, FullDossierShowsEverySection)
{
    AppState &s = demoState();
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_nilgiri"));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));
    EXPECT_EQ(child<QLabel>(&page, "title")->text(), "Nilgiri Precision Castings Limited");
    EXPECT_EQ(child<QLabel>(&page, "factsLine")->text(), "MAINBOARD · NSE/BSE · Listed");
    EXPECT_EQ(child<QLabel>(&page, "cin")->text(), "CIN U27100TZ2009PLC015523");
    for (const char *section : {"stageSection", "offerSection", "timelineSection", "financialsSection",
                                "earningsSection", "valuationSection", "demandSection", "evidenceSection", "gapsSection"})
        EXPECT_TRUE(child(&page, section) && child(&page, section)->isVisibleTo(&page)) << section;
    EXPECT_EQ(child<QLabel>(&page, "filedCount")->text(), "9 / 9 filed");
    EXPECT_EQ(child<QProgressBar>(&page, "filedProgress")->value(), 9);
    EXPECT_EQ(child<QLabel>(child(&page, "stageTile6"), "stageStatus")->text(), "Partial");
    EXPECT_TRUE(showsText(child(&page, "offerSection"), "₹312.00–₹328.00"));
    EXPECT_TRUE(showsText(child(&page, "offerSection"), "45"));
    EXPECT_TRUE(showsText(child(&page, "financialsSection"), "1402.30 ₹ Cr"));
    EXPECT_TRUE(showsText(child(&page, "financialsSection"), "-3.46%"));
    EXPECT_TRUE(showsText(child(&page, "financialsSection"), "not comparable"));
    EXPECT_EQ(shown<QPushButton>(child(&page, "financialsSection"), "sourceLink").first()->text(), "p.214 ↗");
    // A reader hears the restated statements as a named group, each cell with its column's head as written.
    QAccessibleInterface *statements = QAccessible::queryAccessibleInterface(child(&page, "financialTable"));
    ASSERT_TRUE(statements);
    EXPECT_EQ(statements->text(QAccessible::Name), "Restated financial statements");
    QLabel *value = shown<QLabel>(child(&page, "financialsSection"), "valueCell").first();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(value)->text(QAccessible::Name), "Value: " + value->text());
    EXPECT_TRUE(showsText(child(&page, "valuationSection"), "GMP excluded"));
    EXPECT_TRUE(showsText(child(&page, "earningsSection"), "Land sale") == false);
    EXPECT_TRUE(showsText(child(&page, "earningsSection"), "Related Party Sales"));
    EXPECT_EQ(shown(child(&page, "demandSection"), "multipleRow").size(), 5);
    EXPECT_EQ(shown(child(&page, "demandSection"), "gmpRow").size(), 2);
    EXPECT_TRUE(showsText(child(&page, "demandSection"), "SUBJECT TO SAUDA"));
    EXPECT_EQ(shown(child(&page, "evidenceSection"), "evidenceRow").size(), 4);
    EXPECT_EQ(shown(child(&page, "evidenceSection"), "verified").size(), 2);
    EXPECT_EQ(shown<QPushButton>(child(&page, "evidenceSection"), "evidenceSource").size(), 3)
        << "the script link is left out";
    EXPECT_EQ(shown(&page, "warningBanner").size(), 1);
    EXPECT_TRUE(child<QPushButton>(&page, "restart")->isVisibleTo(&page));
    EXPECT_EQ(child<QPushButton>(&page, "run")->text(), "Run Analysis");
    EXPECT_TRUE(child<QPushButton>(&page, "run")->isEnabled());

    // The page reads as it looks to assistive technology: tiles and stage names are named.
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(child(&page, "stageTile1"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->text(QAccessible::Name).startsWith("1 · Identity & timeline: Complete"));

    page.resize(1100, 900);
    saveShot(page, "ipo-dossier-full-light.png");
    {
        ScopedDesktop desktop(false);
        desktop.setDark(true);
        saveShot(page, "ipo-dossier-full-dark.png");
    }
}

TEST_F(IpoPages, SparseDossierShowsItsFallbacks)
{
    AppState &s = demoState();
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_kaveri"));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));
    EXPECT_EQ(child<QLabel>(&page, "factsLine")->text(), "SME · NSE Emerge · Upcoming");
    for (const char *absent : {"valuationSection", "evidenceSection"})
        EXPECT_EQ(child(&page, absent), nullptr) << absent;
    EXPECT_TRUE(child(&page, "gapsSection"));
    EXPECT_EQ(child<QLabel>(&page, "filedCount")->text(), "2 / 9 filed");
    QWidget *offer = child(&page, "offerSection");
    QStringList values = texts(shown<QLabel>(offer, "tileValue"));
    EXPECT_EQ(values, (QStringList{"₹57.00", "2000", "2026-12-18", "—", "—", "—", "—", "—", "—", "—"}));
    EXPECT_TRUE(showsText(child(&page, "timelineSection"), "Drhp Filed"));
    EXPECT_TRUE(showsText(child(&page, "financialsSection"), "No verified financial rows have been extracted yet."));
    EXPECT_TRUE(showsText(child(&page, "demandSection"), "No official subscription snapshot is available."));
    EXPECT_TRUE(showsText(child(&page, "demandSection"),
                          "No reviewed GMP provider observation is available. This is an explicit abstention, not a "
                          "zero premium."));
    EXPECT_EQ(child<QLabel>(child(&page, "stageTile9"), "stageStatus")->text(), "Pending");
    saveShot(page, "ipo-dossier-sparse-light.png");
    {
        ScopedDesktop desktop(false);
        desktop.setDark(true);
        saveShot(page, "ipo-dossier-sparse-dark.png");
    }
}

TEST_F(IpoPages, ARunAdvancesThroughTheStagesAndStopEndsIt)
{
    AppState &s = demoState();
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_sahyadri"));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));
    EXPECT_EQ(child<QLabel>(&page, "filedCount")->text(), "0 / 9 filed");
    EXPECT_EQ(child(&page, "financialsSection")->findChild<QWidget *>("financialTable"), nullptr);

    child<QPushButton>(&page, "run")->click();
    ASSERT_TRUE(test::eventually([&] { return child(&page, "runStatusRow")->isVisibleTo(&page); }));
    EXPECT_TRUE(child<QPushButton>(&page, "stop")->isVisibleTo(&page));
    EXPECT_FALSE(child<QPushButton>(&page, "run")->isVisibleTo(&page));
    EXPECT_FALSE(child<QPushButton>(&page, "refresh")->isEnabled());
    EXPECT_EQ(child<QLabel>(&page, "runStatus")->text(), "Analysing stage 1 of 9 — Identity & timeline · turn 1");
    ASSERT_TRUE(waitForRequests(kChat, 1));
    const QJsonObject chat = lastBodyTo(kChat);
    EXPECT_TRUE(chat.value("message").toString().contains("(offering_id ipo_sahyadri)"));

    // The run files stage after stage; the page follows its reloads.
    ASSERT_TRUE(test::eventually([&] { return child<QLabel>(&page, "filedCount")->text() == "3 / 9 filed"; }))
;
    EXPECT_TRUE(child<QLabel>(&page, "runStatus")->text().startsWith("Analysing stage 4 of 9 — Restated financials"));

    // Stop: the status goes at once, the turn in flight finishes, no further turn is sent.
    child<QPushButton>(&page, "stop")->click();
    EXPECT_FALSE(child(&page, "runStatusRow")->isVisibleTo(&page));
    EXPECT_TRUE(child<QPushButton>(&page, "run")->isVisibleTo(&page));
    const qsizetype chats = countOf(kChat);
    // The turn in flight (perhaps not yet logged) finishes.
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/chat"), 20000)) << "the turn in flight never finished";
    EXPECT_LE(countOf(kChat), chats + 1);
    const qsizetype settled = countOf(kChat);
    QTest::qWait(2000); // a time in which nothing may happen: no further turn is sent
    EXPECT_EQ(countOf(kChat), settled) << "no further turn after Stop";
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());

    // Run again: it goes on to the end and the dossier is complete.
    child<QPushButton>(&page, "run")->click();
    ASSERT_TRUE(s.ipo().ipoRunOfferingID.has_value());
    // Six turns at the core's own pace: the bound is only for a run that hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.ipo().ipoRunOfferingID.has_value(); }, 120000)) << "the run never ended";
    EXPECT_FALSE(s.ipo().ipoRunError.has_value()) << s.ipo().ipoRunError.value_or(QString()).toStdString();
    EXPECT_GT(s.ipo().ipoRunTurns, 0);
    ASSERT_TRUE(test::eventually([&] { return child<QLabel>(&page, "filedCount")->text() == "9 / 9 filed"; }))
        << child<QLabel>(&page, "filedCount")->text().toStdString();
    ASSERT_TRUE(test::eventually([&] { return child(&page, "valuationSection") != nullptr; }));
    EXPECT_FALSE(child(&page, "runStatusRow")->isVisibleTo(&page));
}

TEST_F(IpoPages, ARunOfAnotherOfferingLeavesThisPageAlone)
{
    AppState &s = demoState();
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_nilgiri"));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));

    auto run = s.runIPOAnalysis(QStringLiteral("ipo_sahyadri"), QStringLiteral("Sahyadri Tea Estates Limited"), 3);
    ASSERT_TRUE(test::eventually([&] { return child(&page, "blockedRow")->isVisibleTo(&page); }));
    EXPECT_TRUE(showsText(&page, "Another IPO analysis is running. The core analyses one thing at a time."));
    EXPECT_FALSE(child<QPushButton>(&page, "run")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&page, "refresh")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&page, "restart")->isEnabled());
    EXPECT_FALSE(child(&page, "runStatusRow")->isVisibleTo(&page));

    ASSERT_TRUE(awaitTask(std::move(run), 30s));
    EXPECT_EQ(s.ipo().ipoRunTurns, 3) << "this page's dossier never stops the other offering's run";
    EXPECT_EQ(child<QLabel>(&page, "title")->text(), "Nilgiri Precision Castings Limited");
    EXPECT_EQ(child<QLabel>(&page, "filedCount")->text(), "9 / 9 filed");
    EXPECT_FALSE(child(&page, "blockedRow")->isVisibleTo(&page));
    EXPECT_TRUE(child<QPushButton>(&page, "run")->isEnabled());
}

TEST_F(IpoPages, UnavailableRetryAndAnotherOfferingsState)
{
    AppState &s = demoState();
    // A state held for another offering never shows: the page drops it and shows its loading state.
    ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_nilgiri"), false)));
    script({{kState, reply(QJsonObject{{"ok", false}, {"detail", "No IPO dossier is stored for ipo_gone."}}, 200, 0.4)}});
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_gone"), nullptr, 300ms);
    EXPECT_FALSE(s.ipo().ipoDetail.has_value());
    EXPECT_TRUE(child(&page, "loadingState")->isVisibleTo(&page));
    EXPECT_FALSE(child(&page, "loadedState")->isVisibleTo(&page));

    ASSERT_TRUE(test::eventually([&] { return child(&page, "unavailableState")->isVisibleTo(&page); }));
    EXPECT_TRUE(showsText(&page, "No IPO dossier is stored for ipo_gone."));
    EXPECT_TRUE(showsText(&page, "IPO unavailable"));

    // Retry shows the loading state while its read runs.
    child<QPushButton>(&page, "retry")->click();
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadingState")->isVisibleTo(&page); }));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "unavailableState")->isVisibleTo(&page); }));

    // The quiet reloads go on and fill the page once the core answers for this offering.
    QJsonObject found = wireFixture("ipo.state");
    found.insert("offering", QJsonObject{{"offering_id", "ipo_gone"}, {"name", "Found Again Limited"}});
    found.insert("dossier", QJsonObject{{"offering_id", "ipo_gone"}, {"stage_cursor", "offer"}});
    script({{kState, reply(found)}});
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));
    EXPECT_EQ(child<QLabel>(&page, "title")->text(), "Found Again Limited");
    EXPECT_FALSE(child(&page, "errorBanner")->isVisibleTo(&page));

    // A failed quiet reload keeps the page and shows the error; a reply for another offering is not shown.
    script({{kState, fault(500, "store locked")}});
    ASSERT_TRUE(test::eventually([&] { return child(&page, "errorBanner")->isVisibleTo(&page); }));
    EXPECT_TRUE(child(&page, "loadedState")->isVisibleTo(&page));

    // Leaving the page ends its reloads.
    page.hide();
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/ipo/state"))) << "the read in flight never finished";
    const qsizetype reads = countOf(kState);
    QTest::qWait(900); // three reload periods in which nothing may happen: no read is sent
    EXPECT_EQ(countOf(kState), reads);
}

TEST_F(IpoPages, RefreshAndRestartAfterConfirmation)
{
    AppState &s = demoState();
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_nilgiri"));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));

    child<QPushButton>(&page, "refresh")->click();
    ASSERT_TRUE(test::eventually([&] { return s.ipo().ipoMutationBusy; }));
    EXPECT_TRUE(showsText(&page, "Finishing the last state change…"));
    EXPECT_FALSE(child<QPushButton>(&page, "run")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&page, "restart")->isEnabled());
    ASSERT_TRUE(test::eventually([&] { return !s.ipo().ipoMutationBusy; }));
    EXPECT_EQ(lastBodyTo("POST /ipo/refresh"), (QJsonObject{{"offering_id", "ipo_nilgiri"}}));

    // Cancel sends nothing; Restart sends the restart and the dossier starts over.
    child<QPushButton>(&page, "restart")->click();
    ASSERT_TRUE(page.restartConfirmation());
    EXPECT_EQ(page.restartConfirmation()->text(), "Starts a new dossier revision at stage 1. The prior revision remains stored.");
    page.restartConfirmation()->button(QMessageBox::Cancel)->click();
    QApplication::processEvents();
    EXPECT_EQ(countOf("POST /ipo/restart"), 0);
    child<QPushButton>(&page, "restart")->click();
    ASSERT_TRUE(test::eventually([&] { return page.restartConfirmation() != nullptr; }));
    child<QPushButton>(page.restartConfirmation(), "confirmRestart")->click();
    ASSERT_TRUE(test::eventually([&] { return child<QLabel>(&page, "filedCount")->text() == "0 / 9 filed"; }));
    EXPECT_EQ(lastBodyTo("POST /ipo/restart"), (QJsonObject{{"offering_id", "ipo_nilgiri"}}));
}

// The core dies while the dossier shows and comes back holding it otherwise (the demo keeps the restarted revision
// in memory only, so the core that comes back has all nine stages filed again): the page reads it from that core at
// once, not a reload period later.
TEST_F(IpoPages, DossierIsReadAgainFromACoreThatCameBack)
{
    core.setScenario({{"demo", true}});
    AppState::Dependencies deps = stateDependencies();
    deps.urlOpener = &opener;
    AppState &s = makeState(std::move(deps));
    ASSERT_TRUE(connect()); // the state's own supervisor, whose restart reaches the page as in the application
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_nilgiri"), nullptr, std::chrono::hours(1));
    const auto filed = [&] { return child<QLabel>(&page, "filedCount")->text(); };
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));
    ASSERT_EQ(filed(), "9 / 9 filed");
    ASSERT_EQ(awaitTask(s.restartIPODossier(QStringLiteral("ipo_nilgiri"))), true);
    ASSERT_TRUE(test::eventually([&] { return filed() == "0 / 9 filed"; }));

    const BridgeClient first = *s.client();
    ASSERT_TRUE(killCore());
    ASSERT_TRUE(waitForAnotherCore(first)) << "the core never came back";
    ASSERT_TRUE(test::eventually([&] { return filed() == "9 / 9 filed"; }))
        << "the page still shows what the core that went held: " << filed().toStdString();
    EXPECT_TRUE(child(&page, "loadedState")->isVisibleTo(&page));
}

// Reloads while the user reads a dossier with the focus on a source link: each brings one change, and the page
// keeps the user's place through all of them. A reload that shows nothing new (only the core's stamp of the read
// is new) remakes nothing; a changed section is remade alone; the focus stays on the same control, or on the one
// taking its place, else on the nearest one in the page; the scroll position stays.
TEST_F(IpoPages, ReloadsKeepTheUsersPlace)
{
    AppState &s = demoState();
    QJsonObject state = wireFixture("ipo.state");
    const auto stamped = [&state](int n) {
        QJsonObject offering = state.value("offering").toObject();
        offering.insert("updated_at", QStringLiteral("2026-12-17T10:00:%1Z").arg(n, 2, 10, QLatin1Char('0')));
        state.insert("offering", offering);
        return state;
    };
    const auto editRow = [&state](const std::function<void(QJsonObject &)> &edit) {
        QJsonArray rows = state.value("financial_summary").toArray();
        QJsonObject first = rows.at(0).toObject();
        edit(first);
        rows.replace(0, first);
        state.insert("financial_summary", rows);
    };
    struct Step
    {
        const char *change;
        std::function<void()> edit;
        QStringList remade;           // the sections made anew
        enum { same, samePlace, nearest } focus;
    };
    const QList<Step> steps{
        {"only the read's stamp", [] {}, {}, Step::same},
        {"a stage filed above the focus",
         [&] {
             QJsonArray stages = state.value("stages").toArray();
             stages.replace(1, QJsonObject{{"key", "financials"}, {"status", "done"}});
             state.insert("stages", stages);
         },
         {"stageSection"}, Step::same},
        {"the focused link's row disputed",
         [&] { editRow([](QJsonObject &row) { row.insert("verification_status", "disputed"); }); },
         {"financialsSection"}, Step::samePlace},
        {"the focused link gone", [&] { editRow([](QJsonObject &row) { row.remove("source_url"); }); },
         {"financialsSection"}, Step::nearest},
    };
    QJsonArray replies{reply(stamped(0))};
    for (int i = 0; i < steps.size(); ++i) {
        steps[i].edit();
        replies << reply(stamped(i + 1));
    }
    script({{kState, sequence(replies)}});

    const QString offeringID = state.value("offering").toObject().value("offering_id").toString();
    // The reloads come when the test asks for them, as the page's timer asks.
    auto &page = showView<IpoDossierView>(s, offeringID, nullptr, 1h);
    page.resize(1100, 400); // the sections go on below the view
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "financialsSection") != nullptr; }));
    QWidget *sections = child(&page, "sections");
    const QStringList sectionNames{"stageSection",    "offerSection",    "timelineSection",
                                   "financialsSection", "earningsSection", "valuationSection",
                                   "demandSection",   "evidenceSection", "gapsSection"};
    auto *link = child(child(&page, "financialsSection"), "sourceLink");
    ASSERT_TRUE(link);
    const QString linkName = link->accessibleName();
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(layoutsSettled());
    page.ensureWidgetVisible(link);
    ASSERT_TRUE(layoutsSettled());
    const int scroll = page.verticalScrollBar()->value();
    ASSERT_GT(scroll, 0) << "the link is below the first screen";

    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE(step.change);
        QHash<QString, QPointer<QWidget>> before;
        for (const QString &name : sectionNames)
            before.insert(name, shown(&page, name).value(0));
        QPointer<QWidget> focused = page.focusWidget();
        const QString stamp = stamped(i + 1).value("offering").toObject().value("updated_at").toString();
        ASSERT_TRUE(awaitTask(s.loadIPOState(offeringID, false)));
        ASSERT_TRUE(s.ipo().ipoDetail && s.ipo().ipoDetail->offering);
        ASSERT_EQ(s.ipo().ipoDetail->offering->updatedAt, stamp);
        ASSERT_TRUE(layoutsSettled());

        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QList<QWidget *> now = shown(&page, it.key());
            ASSERT_EQ(now.size(), 1) << it.key().toStdString();
            EXPECT_EQ(now.first() != it.value().data(), step.remade.contains(it.key())) << it.key().toStdString();
        }
        QWidget *focus = page.focusWidget();
        ASSERT_TRUE(focus && sections->isAncestorOf(focus) && focus->isVisible())
            << "the focus left the sections for " << (focus ? focus->objectName().toStdString() : "nothing");
        switch (step.focus) {
        case Step::same:
            EXPECT_EQ(focus, focused.data());
            break;
        case Step::samePlace:
            EXPECT_NE(focus, focused.data());
            EXPECT_EQ(focus->objectName(), "sourceLink");
            EXPECT_EQ(focus->accessibleName(), linkName);
            EXPECT_TRUE(shown(&page, "financialsSection").value(0)->isAncestorOf(focus));
            break;
        case Step::nearest:
            EXPECT_FALSE(shown(&page, "financialsSection").value(0)->isAncestorOf(focus)) << "it has no control left";
            EXPECT_TRUE(shown(&page, "evidenceSection").value(0)->isAncestorOf(focus)) << "the next section with a control";
            break;
        }
        EXPECT_EQ(page.verticalScrollBar()->value(), scroll);
        if (step.focus != Step::nearest) {
            const QRect inView(focus->mapTo(page.viewport(), QPoint(0, 0)), focus->size());
            EXPECT_TRUE(page.viewport()->rect().contains(inView)) << "the focused control stays in view";
        }
    }
}

TEST_F(IpoPages, FactoriesKeepTheirObjectNames)
{
    AppState &s = makeState();
    std::unique_ptr<QWidget> surface(makeIpoSurface(s, nullptr));
    std::unique_ptr<QWidget> dossier(makeIpoDossierPage(s, QStringLiteral("ipo_x"), nullptr));
    EXPECT_EQ(surface->objectName(), "page.ipo");
    EXPECT_EQ(dossier->objectName(), "page.ipoDossier");
    EXPECT_EQ(qobject_cast<IpoDossierView *>(dossier.get())->offeringID(), "ipo_x");
}

TEST_F(IpoPages, ReReadsThatBringTheSameDataTellAReaderNothing)
{
    AppState &s = demoState();
    auto &list = showView<IpoListView>(s);
    auto &page = showView<IpoDossierView>(s, QStringLiteral("ipo_nilgiri"));
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "savedRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return shown(&list, "candidateRow").size() == 3; }));
    ASSERT_TRUE(test::eventually([&] { return child(&page, "loadedState")->isVisibleTo(&page); }));
    ASSERT_TRUE(test::eventually([&] { return !s.ipo().ipoCurrentBusy && !s.ipo().ipoListBusy; }));
    ASSERT_TRUE(layoutsSettled());
    AccessibleEvents events;
    // The reads the state's poll and the dossier's refresh make (a re-read of the current issues the user asks
    // for shows its button busy, and says so).
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(awaitTask(s.loadIPOList()));
        ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_nilgiri"), false)));
    }
    ASSERT_TRUE(layoutsSettled());
    EXPECT_EQ(events.spoken(&list), QStringList());
    EXPECT_EQ(events.spoken(&page), QStringList());
}
