// The Research page against the fake core as a real child, with the demo's research behaviour.

#include "app/FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "support/KeyboardWalk.h"
#include "support/AccessibleEvents.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "support/TextFit.h"
#include "support/WheelTurn.h"
#include "app/kit/AppFonts.h"
#include "app/kit/AppStyle.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Appearance.h"
#include "app/kit/PageColumn.h"
#include "app/kit/RowHover.h"
#include "app/kit/SelectableList.h"
#include "app/kit/SheetSize.h"
#include "app/kit/StageRail.h"
#include "app/kit/Theme.h"
#include "app/kit/ValidatedFilePicker.h"
#include "pages/PageTestSupport.h"
#include "pages/research/BriefSheet.h"
#include "pages/research/DossierCard.h"
#include "pages/research/DossierCardColumn.h"
#include "pages/research/DossierListView.h"
#include "pages/research/OperatorMacroSheet.h"
#include "pages/research/OperatorStatementsSheet.h"
#include "pages/research/PlanningSheet.h"
#include "pages/research/ResearchHubView.h"
#include "pages/research/ResearchInputCard.h"
#include "pages/research/ResearchInputsSheet.h"
#include "pages/research/ResearchNavigator.h"
#include "pages/research/ResearchPage.h"
#include "pages/research/SymbolPickerSheet.h"
#include "pages/research/SystemAuditView.h"
#include "state/StateFixture.h"
#include "state/UiScale.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAccessible>
#include <QEnterEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

class ResearchPageTest : public test::StateFixture
{
protected:
    void SetUp() override
    {
        test::StateFixture::SetUp();
        AppFonts::fontsRegistered();
        UiScale::setForTesting(1.0);
        // The themed standard controls, as the application shows them, in both appearances.
        AppStyle::install();
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                delete w;
        }
        window.reset();
        Appearance::instance().forceMode(std::nullopt);
        UiScale::setForTesting(1.0);
        AppStyle::apply();
        UiScale::resetForTesting();
        test::StateFixture::TearDown();
    }

    // The state connected to the fake core playing the demo.
    void connectDemo()
    {
        makeState();
        core.setScenario({{"demo", true}});
        ASSERT_TRUE(connect());
    }

    // The Research page in a window; a dossier page is a label naming its subject.
    ResearchNavigator &showPage()
    {
        window = std::make_unique<QWidget>();
        window->resize(1100, 760);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ResearchPageHooks hooks;
        hooks.dossierPage = [](AppState &, const QString &subject, QWidget *parent) -> QWidget * {
            auto *page = new QLabel(QStringLiteral("Dossier of ") + subject, parent);
            page->setObjectName(QStringLiteral("test.dossier"));
            return page;
        };
        QWidget *page = makeResearchPage(*state, hooks, window.get());
        layout->addWidget(page);
        window->show();
        return *qobject_cast<ResearchNavigator *>(page);
    }

    template<class T>
    T *openSheet()
    {
        T *sheet = nullptr;
        EXPECT_TRUE(test::eventually(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *s = qobject_cast<T *>(w); s && s->isVisible())
                        sheet = s;
                }
                return sheet != nullptr;
            }));
        return sheet;
    }

    static void shot(QWidget &widget, const QString &name)
    {
        quorvanta::test::settle();
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        EXPECT_TRUE(widget.grab().save(out + QLatin1Char('/') + name)) << name.toStdString();
    }
    // One picture in each appearance.
    static void shots(QWidget &widget, const QString &name)
    {
        for (auto mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
            Appearance::instance().forceMode(mode);
            quorvanta::test::settle();
            shot(widget, name + (mode == Appearance::Mode::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
        Appearance::instance().forceMode(std::nullopt);
    }

    std::unique_ptr<QWidget> window;
};

template<class T>
QWidget *openSheetOf()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *s = qobject_cast<T *>(w); s && s->isVisible())
            return s;
    }
    return nullptr;
}

DossierListView *stocks(ResearchNavigator &nav)
{
    return qobject_cast<DossierListView *>(nav.hub()->surface());
}

TEST_F(ResearchPageTest, HubModesCardsAndTheNavigationStack)
{
    connectDemo();
    ResearchNavigator &nav = showPage();
    ASSERT_NE(stocks(nav), nullptr);
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->cards().size() >= 7; }));
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->inputsTile()->text() == QStringLiteral("Inputs (6)"); }));
    EXPECT_EQ(stocks(nav)->inputsTile()->accessibleName(), QStringLiteral("Research inputs, 6 pending"));

    // Cards in the core's order, with their pills and rails.
    const QList<DossierCard *> cards = stocks(nav)->cards();
    // RELIANCE and INFY stand as the dossier demo's run has them: not started, and ended with a verdict.
    EXPECT_EQ(cards[0]->dossier().subject, QStringLiteral("RELIANCE"));
    EXPECT_EQ(cards[0]->pillText(), QStringLiteral("at mandate"));
    EXPECT_EQ(cards[0]->rail()->summaryText(), QStringLiteral("0 of 9 stages filed"));
    EXPECT_EQ(cards[2]->pillText(), QStringLiteral("at valuation"));
    EXPECT_EQ(cards[2]->rail()->summaryText(), QStringLiteral("5 of 9 stages filed"));
    EXPECT_EQ(cards[6]->dossier().subject, QStringLiteral("INFY"));
    EXPECT_EQ(cards[6]->pillText(), QStringLiteral("complete"));
    EXPECT_EQ(cards[6]->rail()->summaryText(), QStringLiteral("9 of 9 stages filed"));
    auto *banner = nav.findChild<QWidget *>(QStringLiteral("research.banner"));
    ASSERT_TRUE(test::eventually([&] { return banner->isVisible(); }));
    shots(*window, QStringLiteral("research-hub-stocks"));

    // A poll that changes nothing rebuilds no card.
    const int before = cards[1]->rebuilds();
    QCoro::Task<> reload = state->loadResearch(std::nullopt);
    ASSERT_TRUE(test::awaitTask(std::move(reload)));
    EXPECT_EQ(stocks(nav)->cards()[1], cards[1]);
    EXPECT_EQ(cards[1]->rebuilds(), before);

    // A mode set elsewhere moves the picker and the content.
    state->setResearchMode(ResearchMode::system);
    EXPECT_NE(qobject_cast<SystemAuditView *>(nav.hub()->surface()), nullptr);
    EXPECT_TRUE(nav.findChild<QPushButton *>(QStringLiteral("research.mode.system"))->isChecked());
    auto *audit = qobject_cast<SystemAuditView *>(nav.hub()->surface());
    ASSERT_TRUE(test::eventually([&] { return audit->calibration().has_value(); }));
    shots(*window, QStringLiteral("research-hub-audit"));
    nav.findChild<QPushButton *>(QStringLiteral("research.mode.ipos"))->click();
    EXPECT_EQ(state->research().researchMode, ResearchMode::ipos);
    EXPECT_EQ(nav.hub()->surface()->objectName(), QStringLiteral("research.ipos"));
    shots(*window, QStringLiteral("research-hub-ipos"));
    const QPointer<QWidget> ipoSurface = nav.hub()->surface();
    nav.findChild<QPushButton *>(QStringLiteral("research.mode.stocks"))->click();
    ASSERT_NE(stocks(nav), nullptr);
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->cards().size() >= 7; }));
    // The IPO side is kept while the stocks show: going back to it builds nothing again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(ipoSurface.isNull());
    EXPECT_FALSE(ipoSurface->isVisible());
    nav.findChild<QPushButton *>(QStringLiteral("research.mode.ipos"))->click();
    EXPECT_EQ(nav.hub()->surface(), ipoSurface.data());
    EXPECT_TRUE(ipoSurface->isVisible());
    nav.findChild<QPushButton *>(QStringLiteral("research.mode.stocks"))->click();
    ASSERT_NE(stocks(nav), nullptr);
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->cards().size() >= 7; }));

    // A card pushes its dossier; Escape pops it and clears the open subject; so does Alt+Left.
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->cards()[1]->height() > 0; })) << "laid out";
    QTest::mouseClick(stocks(nav)->cards()[1], Qt::LeftButton);
    EXPECT_EQ(state->research().researchOpenSubject, QStringLiteral("TCS"));
    ASSERT_NE(nav.pushedPage(), nullptr);
    EXPECT_EQ(nav.currentWidget(), nav.pushedPage());
    EXPECT_EQ(nav.pushedPage()->findChild<QLabel *>(QStringLiteral("test.dossier"))->text(), QStringLiteral("Dossier of TCS"));
    QTest::keyClick(nav.pushedPage()->findChild<QPushButton *>(QStringLiteral("research.back")), Qt::Key_Escape);
    EXPECT_EQ(state->research().researchOpenSubject, std::nullopt);
    EXPECT_EQ(nav.currentWidget(), nav.hub());
    state->setResearchOpenSubject(QStringLiteral("ITC"));
    ASSERT_NE(nav.pushedPage(), nullptr);
    QTest::keyClick(nav.pushedPage()->findChild<QPushButton *>(QStringLiteral("research.back")), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(state->research().researchOpenSubject, std::nullopt);
    state->setResearchOpenSubject(QStringLiteral("MRF"));
    nav.pushedPage()->findChild<QPushButton *>(QStringLiteral("research.back"))->click();
    EXPECT_EQ(nav.currentWidget(), nav.hub());
}

// The window opens on Research before the core has started: the list keeps loading (it never says there is no
// research) and is read as soon as the core runs, not at the state poll's next batch.
TEST_F(ResearchPageTest, OpenedBeforeTheCoreRunsTheListLoadsOnceTheCoreDoes)
{
    timing.batchEvery = 100000; // the poll's batch, which reads the list too, never comes during the test
    makeState();
    ResearchNavigator &nav = showPage();
    EXPECT_EQ(stocks(nav)->area(), DossierListView::Area::loading);
    QList<DossierListView::Area> areas;
    QObject::connect(state.get(), &AppState::changed, window.get(), [&] { areas << stocks(nav)->area(); });

    core.setScenario({{"demo", true}});
    ASSERT_TRUE(connect()); // the application's way: the state starts the core and hears it is ready
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->area() == DossierListView::Area::cards; }))
        << "the list waited for the poll";
    EXPECT_FALSE(stocks(nav)->cards().isEmpty());
    EXPECT_FALSE(areas.contains(DossierListView::Area::empty));
    EXPECT_FALSE(areas.contains(DossierListView::Area::error));
}

TEST_F(ResearchPageTest, ListLoadFailureShowsRetryAndKeepsLoadedCards)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    script({{"GET /research/state", fault(500, QStringLiteral("database locked"))}});
    ResearchNavigator &nav = showPage();
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->area() == DossierListView::Area::error; }));
    auto *retry = nav.findChild<QPushButton *>(QStringLiteral("research.list.retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(nav.findChild<QLabel *>()->isVisible());
    script({});
    const qsizetype sent = countOf(QStringLiteral("GET /research/state"));
    retry->click();
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /research/state"), sent + 1));
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->area() == DossierListView::Area::empty
                                              || stocks(nav)->area() == DossierListView::Area::cards; }));
}

TEST_F(ResearchPageTest, PickerSearchesOncePerBurstAndOpensTheListing)
{
    connectDemo();
    ResearchNavigator &nav = showPage();
    nav.findChild<QPushButton *>(QStringLiteral("research.newResearch"))->click();
    QPointer<SymbolPickerSheet> picker = openSheet<SymbolPickerSheet>();
    ASSERT_NE(picker, nullptr);
    const qsizetype before = countOf(QStringLiteral("GET /market/search"));
    QTest::keyClicks(picker->searchField(), QStringLiteral("tata"));
    ASSERT_TRUE(test::eventually([&] { return picker->rows().size() >= 4; }));
    const QList<QJsonObject> searches = requestsTo(QStringLiteral("GET /market/search")).mid(before);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(queryOf(searches.front()).value(QStringLiteral("q")).toString(), QStringLiteral("tata"));
    EXPECT_EQ(picker->selection(), picker->rows().front().id);
    // Up/Down move in the field; Down twice then Up once selects the second row.
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QTest::keyClick(picker->searchField(), Qt::Key_Up);
    EXPECT_EQ(picker->selection(), picker->rows()[1].id);
    shots(*picker, QStringLiteral("research-sheet-picker"));

    // A query nothing matches offers the as-typed open; a new listing opens, pushes the dossier page, closes
    // the picker and asks for the brief.
    picker->searchField()->setText(QStringLiteral("zomato"));
    ASSERT_TRUE(test::eventually([&] { return picker->rows().size() == 1; }));
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return !picker || !picker->isVisible(); }));
    EXPECT_EQ(bodiesTo(QStringLiteral("POST /research/open")).last(),
              (QJsonObject{{"subject", "ZOMATO"}, {"exchange", "NSE"}}));
    EXPECT_EQ(state->research().researchOpenSubject, QStringLiteral("ZOMATO"));
    ASSERT_NE(nav.pushedPage(), nullptr);
    auto *brief = openSheet<BriefSheet>();
    ASSERT_NE(brief, nullptr);
    EXPECT_EQ(brief->findChild<QLabel *>(QStringLiteral("brief.title"))->text(), QStringLiteral("Before researching ZOMATO"));
}

TEST_F(ResearchPageTest, PickerIgnoresTheLateReplyOfAnOlderQuery)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    const QJsonObject oldResults{{"ok", true}, {"results", QJsonArray{QJsonObject{
                                                 {"symbol", "INFY"}, {"exchange", "NSE"}, {"name", "Infosys Ltd"},
                                                 {"yahoo_symbol", "INFY.NS"}}}}};
    const QJsonObject newResults{{"ok", true}, {"results", QJsonArray{QJsonObject{
                                                 {"symbol", "ITC"}, {"exchange", "NSE"}, {"name", "ITC Ltd"},
                                                 {"yahoo_symbol", "ITC.NS"}}}}};
    script({{"GET /market/search", sequence({reply(oldResults, 200, 1.2), reply(newResults)})}});
    SymbolPickerSheet picker(*state);
    picker.show();
    QTest::keyClicks(picker.searchField(), QStringLiteral("in"));
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /market/search"), 1));
    picker.searchField()->setText(QStringLiteral("itc"));
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /market/search"), 2));
    ASSERT_TRUE(test::eventually([&] { return picker.rows().size() == 1 && picker.rows()[0].symbol == QStringLiteral("ITC"); }));
    ASSERT_TRUE(controlCalls.awaitQuiet()) << "the older query's late reply never came";
    ASSERT_EQ(picker.rows().size(), 1);
    EXPECT_EQ(picker.rows()[0].symbol, QStringLiteral("ITC"));
}

// What the picker shows below the field: the visible row symbols, the visible no-match text and the as-typed
// button's text (empty when absent). Rows and blocks already taken down are hidden, so only what is on screen counts.
struct PickerScreen
{
    QStringList rows;
    bool holdingsHeading = false;
    QString noMatch;
    QString typedButton;
};

PickerScreen pickerScreen(SymbolPickerSheet &picker)
{
    PickerScreen screen;
    for (const QString &id : picker.rowList()->ids()) {
        if (QWidget *row = picker.rowList()->row(id); row && row->isVisibleTo(&picker))
            screen.rows << id;
    }
    for (QLabel *label : picker.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&picker))
            continue;
        if (label->text() == QStringLiteral("Holdings you own"))
            screen.holdingsHeading = true;
        if (label->text().startsWith(QStringLiteral("No listing matched")))
            screen.noMatch = label->text();
    }
    if (auto *typed = picker.findChild<QPushButton *>(QStringLiteral("picker.openTyped")); typed && typed->isVisibleTo(&picker))
        screen.typedButton = typed->text();
    return screen;
}

// The rows, the no-match block and what Return and the as-typed button open follow the text in the field at
// every moment: a query the last search did not answer shows nothing from an older query.
TEST_F(ResearchPageTest, PickerNeverShowsTheRowsOrBlockOfAnOlderQuery)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    // Two equity holdings for the short-query list; every search answers late and finds nothing.
    QJsonObject overview = wireFixture(QStringLiteral("portfolio.overview"));
    const QJsonObject one = overview.value(QStringLiteral("holdings")).toArray().first().toObject();
    QJsonArray holdings;
    for (const char *symbol : {"TCS", "INFY"}) {
        QJsonObject h = one;
        h.insert(QStringLiteral("symbol"), QLatin1String(symbol));
        h.insert(QStringLiteral("id"), holdings.size() + 1);
        holdings.append(h);
    }
    overview.insert(QStringLiteral("holdings"), holdings);
    script({{"/portfolio/overview", reply(overview)},
            {"GET /market/search", reply(QJsonObject{{"ok", true}, {"results", QJsonArray{}}}, 200, 0.4)}});
    ASSERT_TRUE(test::awaitTask(state->loadPortfolioOverview(false)));
    SymbolPickerSheet picker(*state);
    picker.show();
    EXPECT_EQ(pickerScreen(picker).rows, (QStringList{QStringLiteral("held:TCS|NSE"), QStringLiteral("held:INFY|NSE")}));
    EXPECT_TRUE(pickerScreen(picker).holdingsHeading);

    // Typing a searchable query takes the holdings down at once; Return opens nothing while no search answered.
    QTest::keyClicks(picker.searchField(), QStringLiteral("re"));
    PickerScreen screen = pickerScreen(picker);
    EXPECT_TRUE(screen.rows.isEmpty()) << screen.rows.join(u',').toStdString();
    EXPECT_FALSE(screen.holdingsHeading);
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    EXPECT_FALSE(picker.opening().has_value()) << "Return opened a row of the older query";

    // "acme" finds nothing: the block names it. One more letter takes the block down until "acmex" is answered.
    picker.searchField()->setText(QStringLiteral("acme"));
    ASSERT_TRUE(test::eventually([&] { return !pickerScreen(picker).noMatch.isEmpty(); }));
    EXPECT_EQ(pickerScreen(picker).noMatch, QStringLiteral("No listing matched “acme”."));
    EXPECT_EQ(pickerScreen(picker).typedButton, QStringLiteral("Open “ACME” as typed"));
    QTest::keyClicks(picker.searchField(), QStringLiteral("x"));
    screen = pickerScreen(picker);
    EXPECT_TRUE(screen.noMatch.isEmpty()) << screen.noMatch.toStdString();
    EXPECT_TRUE(screen.typedButton.isEmpty()) << screen.typedButton.toStdString();
    ASSERT_TRUE(test::eventually([&] { return !pickerScreen(picker).noMatch.isEmpty(); }));
    EXPECT_EQ(pickerScreen(picker).noMatch, QStringLiteral("No listing matched “acmex”."));
    EXPECT_EQ(pickerScreen(picker).typedButton, QStringLiteral("Open “ACMEX” as typed"));

    // A trailing blank searches the same text again: the block for that text may stay meanwhile.
    QTest::keyClicks(picker.searchField(), QStringLiteral(" "));
    EXPECT_EQ(pickerScreen(picker).noMatch, QStringLiteral("No listing matched “acmex”."));

    // Back below two characters: the holdings return at once.
    picker.searchField()->setText(QStringLiteral("a"));
    screen = pickerScreen(picker);
    EXPECT_EQ(screen.rows.size(), 2);
    EXPECT_TRUE(screen.holdingsHeading);
    EXPECT_TRUE(screen.noMatch.isEmpty());
}

// Without a core no search is ever answered: nothing of the previous query stays on screen for good.
TEST_F(ResearchPageTest, PickerWithoutACoreShowsNothingStale)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    script({{"GET /market/search", reply(QJsonObject{{"ok", true}, {"results", QJsonArray{}}})}});
    SymbolPickerSheet picker(*state);
    picker.show();
    picker.searchField()->setText(QStringLiteral("acme"));
    ASSERT_TRUE(test::eventually([&] { return !pickerScreen(picker).noMatch.isEmpty(); }));
    state->setClientForTesting(std::nullopt);
    QTest::keyClicks(picker.searchField(), QStringLiteral("x"));
    ASSERT_TRUE(test::eventually([&] { return state->research().symbolSearchError.has_value(); }));
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    const PickerScreen screen = pickerScreen(picker);
    EXPECT_TRUE(screen.noMatch.isEmpty()) << screen.noMatch.toStdString();
    EXPECT_TRUE(screen.typedButton.isEmpty());
    EXPECT_TRUE(screen.rows.isEmpty());
}

TEST_F(ResearchPageTest, BriefFilesDistinctFalsifiersAndShowsOnlyItsOwnError)
{
    connectDemo();
    state->setLastError(QStringLiteral("An unrelated banner message"));
    BriefSheet sheet(*state, QStringLiteral("TCS"));
    sheet.show();
    ASSERT_TRUE(test::eventually([&] { return !sheet.loading(); }));
    auto *error = sheet.findChild<QLabel *>(QStringLiteral("brief.error"));
    EXPECT_FALSE(error->isVisible());
    auto *file = sheet.findChild<QPushButton *>(QStringLiteral("brief.file"));
    sheet.findChild<QPlainTextEdit *>(QStringLiteral("brief.edge"))->setPlainText(QStringLiteral("Deal wins point to FY27."));
    sheet.togglePick(QStringLiteral("Net debt rises above 1.5× EBITDA"));
    sheet.togglePick(QStringLiteral("Promoter pledge exceeds 5% of holding"));
    auto *draft = sheet.findChild<QLineEdit *>(QStringLiteral("brief.draft"));
    // The same text written as one already ticked counts once.
    draft->setText(QStringLiteral("Net debt rises above 1.5× EBITDA"));
    QTest::keyClick(draft, Qt::Key_Return);
    EXPECT_FALSE(file->isEnabled());
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("brief.counter"))->text(), QStringLiteral("2 of 3"));
    draft->setText(QStringLiteral("Attrition above 15%"));
    QTest::keyClick(draft, Qt::Key_Return);
    EXPECT_TRUE(file->isEnabled());
    shots(sheet, QStringLiteral("research-sheet-brief"));

    // A refusal keeps everything and shows the brief's own message.
    script({{"POST /research/brief", reply(QJsonObject{{"ok", false}, {"detail", "The brief store is busy."}})}});
    file->click();
    ASSERT_TRUE(test::eventually([&] { return !sheet.filing(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("The brief store is busy."));
    EXPECT_EQ(sheet.chosenFalsifiers().size(), 3);
    const QJsonObject body = bodiesTo(QStringLiteral("POST /research/brief")).last();
    EXPECT_EQ(body.value(QStringLiteral("brief")).toObject().value(QStringLiteral("falsifiers")).toArray().size(), 3);
    EXPECT_FALSE(body.value(QStringLiteral("override_brief")).toBool());

    script({});
    file->click();
    ASSERT_TRUE(test::eventually([&] { return !sheet.isVisible(); }));
}

// A card's boxes take each other's place under the focus: Answer pressed from the keyboard on a document request (no
// field to focus) hands the focus to the form's Skip, and Cancel hands it back to Answer; it never leaves the card.
TEST_F(ResearchPageTest, AnInputCardsAnswerAndCancelKeepTheFocusInTheCard)
{
    connectDemo();
    ResearchInputsSheet sheet(*state, std::nullopt);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, quorvanta::test::kHungAfterMs));
    ASSERT_TRUE(test::eventually([&] { return sheet.loaded() && sheet.cardFor(42); }));
    ASSERT_TRUE(controlCalls.awaitQuiet());
    // The document request's card, as the sheet shows it now.
    const auto named = [&](const char *name) {
        return sheet.cardFor(42)->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    const auto focusName = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none");
    };
    QPushButton *answer = named("inputs.card.answer");
    ASSERT_TRUE(answer);
    answer->setFocus(Qt::TabFocusReason);
    QTest::keyClick(answer, Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return named("inputs.card.cancel")->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), named("inputs.card.formSkip")) << focusName();
    QPushButton *cancel = named("inputs.card.cancel");
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return answer->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), answer) << focusName();
}

TEST_F(ResearchPageTest, InputsAnsweredWithTextAndFileAndReturnNeverDismisses)
{
    connectDemo();
    ResearchInputsSheet sheet(*state, std::nullopt);
    sheet.show();
    ASSERT_TRUE(test::eventually([&] { return sheet.loaded() && sheet.inputs().size() == 6; }));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Research inputs"));
    EXPECT_TRUE(queryOf(requestsTo(QStringLiteral("GET /research/inputs")).last()).value(QStringLiteral("subject")).isUndefined());

    // A typed value: Return in its fields never closes the sheet; a bad value stays with its message.
    ResearchInputCard *value = sheet.cardFor(41);
    value->expand();
    auto *valueField = value->findChild<QLineEdit *>(QStringLiteral("inputs.card.value"));
    auto *label = value->findChild<QLineEdit *>(QStringLiteral("inputs.card.sourceLabel"));
    valueField->setText(QStringLiteral("inf"));
    label->setText(QStringLiteral("TCS Q2 FY26 press release"));
    QTest::keyClick(valueField, Qt::Key_Return);
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    value->submitAnswer();
    EXPECT_EQ(value->errorMessage(), QStringLiteral("The value must be a finite number."));
    EXPECT_TRUE(research::isInvalid(valueField));
    EXPECT_EQ(countOf(QStringLiteral("POST /research/input")), 0);
    EXPECT_EQ(valueField->text(), QStringLiteral("inf"));
    EXPECT_EQ(label->text(), QStringLiteral("TCS Q2 FY26 press release"));
    shots(sheet, QStringLiteral("research-sheet-inputs"));
    valueField->setText(QStringLiteral(" 83,500 "));
    const qsizetype sent = countOf(QStringLiteral("POST /research/input"));
    value->submitAnswer();
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /research/input"), sent + 1));
    const QJsonObject valueBody = bodiesTo(QStringLiteral("POST /research/input")).last();
    EXPECT_EQ(valueBody.value(QStringLiteral("input_id")).toInt(), 41);
    EXPECT_EQ(valueBody.value(QStringLiteral("mode")).toString(), QStringLiteral("value"));
    EXPECT_EQ(valueBody.value(QStringLiteral("value")).toDouble(), 83500);
    EXPECT_EQ(valueBody.value(QStringLiteral("source_label")).toString(), QStringLiteral("TCS Q2 FY26 press release"));
    EXPECT_TRUE(valueBody.contains(QStringLiteral("as_of")));
    // The reload drops the answered request.
    ASSERT_TRUE(test::eventually([&] { return sheet.inputs().size() == 5 && !sheet.cardFor(41); }));

    // A pasted document.
    ResearchInputCard *transcript = sheet.cardFor(45);
    transcript->expand();
    transcript->findChild<QPlainTextEdit *>(QStringLiteral("inputs.card.paste"))->setPlainText(QStringLiteral("Volumes grew 6%."));
    transcript->findChild<QLineEdit *>(QStringLiteral("inputs.card.sourceLabel"))->setText(QStringLiteral("Q2 call"));
    transcript->submitAnswer();
    ASSERT_TRUE(test::eventually([&] { return !sheet.cardFor(45); }));
    EXPECT_EQ(bodiesTo(QStringLiteral("POST /research/input")).last().value(QStringLiteral("text")).toString(),
              QStringLiteral("Volumes grew 6%."));

    // A chosen file: measured before it is read, read off the main thread, sent as Base64 with its name.
    ResearchInputCard *report = sheet.cardFor(42);
    report->expand();
    report->findChild<QAbstractButton *>(QStringLiteral("inputs.card.fileMode"))->click();
    ValidatedFilePicker *picker = report->filePicker();
    bool readBeforeMeasured = false;
    bool measured = false;
    picker->setSizeProbe([&measured](const QString &) -> std::expected<qint64, QString> {
        measured = true;
        return 14;
    });
    picker->setReader([&](const QString &, qint64) -> std::expected<QByteArray, QString> {
        readBeforeMeasured = !measured;
        return QByteArray("%PDF-1.7 body\n");
    });
    picker->chooseFile(QStringLiteral("/tmp/annual-report.pdf"));
    ASSERT_TRUE(test::eventually([&] { return picker->picked().has_value(); }));
    EXPECT_FALSE(readBeforeMeasured);
    report->findChild<QLineEdit *>(QStringLiteral("inputs.card.sourceLabel"))->setText(QStringLiteral("FY25 annual report"));
    report->submitAnswer();
    ASSERT_TRUE(test::eventually([&] { return !sheet.cardFor(42); }));
    const QJsonObject fileBody = bodiesTo(QStringLiteral("POST /research/input")).last();
    EXPECT_EQ(fileBody.value(QStringLiteral("filename")).toString(), QStringLiteral("annual-report.pdf"));
    EXPECT_EQ(QByteArray::fromBase64(fileBody.value(QStringLiteral("content_base64")).toString().toLatin1()),
              QByteArray("%PDF-1.7 body\n"));

    // A failed Skip from a collapsed card says why.
    script({{"POST /research/input", fault(503, QStringLiteral("core busy"))}});
    ResearchInputCard *price = sheet.cardFor(43);
    price->findChild<QPushButton *>(QStringLiteral("inputs.card.skip"))->click();
    ASSERT_TRUE(test::eventually([&] { return !price->busy() && price->errorMessage().has_value(); }));
    EXPECT_TRUE(price->findChild<QLabel *>(QStringLiteral("inputs.card.collapsedError"))->isVisible());
    EXPECT_EQ(price->state(), ResearchInputCard::State::collapsed);

    // Return outside the cards is Done.
    auto *done = sheet.findChild<QPushButton *>(QStringLiteral("inputs.done"));
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
}

// A chosen file shows its size as the card reads sizes; a refused file (empty, too large, of another type)
// leaves the file picked before it in place and shows its reason as the card's error, under the form.
TEST_F(ResearchPageTest, InputCardKeepsThePreviousFileOnEveryRefusal)
{
    makeState();
    ResearchInput input;
    input.id = 7;
    input.kind = QStringLiteral("document");
    input.field = QStringLiteral("annual_report");
    input.prompt = QStringLiteral("Upload the annual report.");
    ResearchInputCard card(*state, input, {});
    card.resize(640, 600);
    card.show();
    card.expand();
    card.findChild<QAbstractButton *>(QStringLiteral("inputs.card.fileMode"))->click();
    ValidatedFilePicker *picker = card.filePicker();
    QHash<QString, QByteArray> files;
    files.insert(QStringLiteral("/tmp/prices.csv"), QByteArray(5'000'000, 'a'));
    files.insert(QStringLiteral("/tmp/empty.txt"), QByteArray());
    files.insert(QStringLiteral("/tmp/scan.bin"), QByteArray("\x01\x02\x03\xff", 4));
    picker->setSizeProbe([&](const QString &path) -> std::expected<qint64, QString> {
        return path == QStringLiteral("/tmp/huge.csv") ? 5'000'001 : files.value(path).size();
    });
    picker->setReader([&](const QString &path, qint64) -> std::expected<QByteArray, QString> { return files.value(path); });
    auto choose = [&](const QString &path) {
        QSignalSpy settled(picker, &ValidatedFilePicker::choiceSettled);
        picker->chooseFile(path);
        ASSERT_TRUE(settled.count() > 0 || settled.wait(5000)) << path.toStdString();
    };
    auto visibleText = [&](const char *name) {
        auto *label = card.findChild<QLabel *>(QLatin1String(name));
        return label && label->isVisible() ? label->text() : QString();
    };

    choose(QStringLiteral("/tmp/prices.csv"));
    ASSERT_TRUE(card.picked().has_value());
    EXPECT_EQ(visibleText("inputs.card.fileName"), QStringLiteral("prices.csv"));
    EXPECT_EQ(visibleText("inputs.card.fileSize"), QStringLiteral("4.8 MB"));
    for (QLabel *label : card.findChildren<QLabel *>()) {
        if (label->isVisible()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral(" bytes"))) << label->text().toStdString();
        }
    }

    const struct
    {
        const char *path;
        const char *message;
    } refusals[] = {
        {"/tmp/empty.txt", "The file is empty."},
        {"/tmp/huge.csv", "The file is 4.8 MB \u2014 the upload budget is about 5 MB."},
        {"/tmp/scan.bin", "Only PDF and UTF-8 text/CSV are accepted."},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.path);
        choose(QString::fromLatin1(refusal.path));
        ASSERT_TRUE(card.picked().has_value());
        EXPECT_EQ(card.picked()->filename, QStringLiteral("prices.csv"));
        EXPECT_EQ(visibleText("inputs.card.fileName"), QStringLiteral("prices.csv"));
        EXPECT_EQ(card.errorMessage(), QString::fromUtf8(refusal.message));
        EXPECT_EQ(visibleText("inputs.card.error"), QString::fromUtf8(refusal.message));
        // The reason shows once: as the card's error, not again in a line of the file row.
        int shown = 0;
        for (QLabel *label : card.findChildren<QLabel *>())
            shown += label->isVisible() && label->text() == QString::fromUtf8(refusal.message);
        EXPECT_EQ(shown, 1);
    }

    card.resize(640, card.sizeHint().height());
    shots(card, QStringLiteral("research-input-card-refused-file"));

    // A good choice clears the message; Remove empties the pick and offers the choose button again.
    files.insert(QStringLiteral("/tmp/notes.txt"), QByteArray(1024, 'n'));
    choose(QStringLiteral("/tmp/notes.txt"));
    EXPECT_FALSE(card.errorMessage().has_value());
    EXPECT_EQ(visibleText("inputs.card.fileSize"), QStringLiteral("1 KB"));
    auto *remove = card.findChild<QPushButton *>(QStringLiteral("inputs.card.removeFile"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_FALSE(card.picked().has_value());
    EXPECT_TRUE(card.findChild<QPushButton *>(QStringLiteral("inputs.card.chooseFile"))->isVisible());
    EXPECT_TRUE(visibleText("inputs.card.fileName").isEmpty());
}

TEST_F(ResearchPageTest, InputLoadsAreOrdered)
{
    makeState();
    ASSERT_TRUE(handCoreClient());
    const QJsonObject stale{{"ok", true}, {"inputs", QJsonArray{QJsonObject{{"id", 41}, {"kind", "value"}, {"field", "f"},
                                                                            {"prompt", "stale"}}}}};
    const QJsonObject fresh{{"ok", true}, {"inputs", QJsonArray{}}};
    script({{"GET /research/inputs", sequence({reply(stale, 200, 1.0), reply(fresh)})}});
    ResearchInputsSheet sheet(*state, QStringLiteral("TCS"));
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /research/inputs"), 1));
    ASSERT_TRUE(test::awaitTask(sheet.load()));
    EXPECT_TRUE(sheet.inputs().isEmpty());
    ASSERT_TRUE(controlCalls.awaitEnded(QStringLiteral("/research/inputs"), 2))
        << "the superseded first reply never came";
    EXPECT_TRUE(sheet.inputs().isEmpty());
    EXPECT_EQ(sheet.bodyText(), QStringLiteral("No pending requests."));
    EXPECT_EQ(queryOf(requestsTo(QStringLiteral("GET /research/inputs")).last()).value(QStringLiteral("subject")).toString(),
              QStringLiteral("TCS"));
}

TEST_F(ResearchPageTest, StatementsPreviewThenWriteAndOverwriteOnlyWhileShown)
{
    connectDemo();
    OperatorStatementsSheet sheet(*state, QStringLiteral("TCS"));
    sheet.show();
    EXPECT_FALSE(sheet.previewButton()->isEnabled());
    const QString csv = QStringLiteral("period,statement,totalRevenue,netIncome\n2024-03-31,income,900000,80000\nFY23,income,810000,68000\n");
    sheet.csvEditor()->setPlainText(csv);
    // No label: refused locally.
    sheet.previewButton()->click();
    EXPECT_EQ(sheet.errorLine()->text(),
              QStringLiteral("A source label is required — name the document and page these figures come from."));
    EXPECT_EQ(countOf(QStringLiteral("POST /fundamentals/statements")), 0);
    sheet.labelField()->setText(QStringLiteral("FY24 annual report, p.112"));
    // Ticked while no conflicts are on screen: not sent.
    sheet.overwriteBox()->setChecked(true);
    sheet.previewButton()->click();
    ASSERT_TRUE(test::eventually([&] { return sheet.previewIsCurrent(); }));
    QJsonObject body = bodiesTo(QStringLiteral("POST /fundamentals/statements")).last();
    EXPECT_TRUE(body.value(QStringLiteral("dry_run")).toBool());
    EXPECT_FALSE(body.value(QStringLiteral("overwrite")).toBool());
    EXPECT_EQ(body.value(QStringLiteral("csv")).toString(), csv);
    EXPECT_EQ(body.value(QStringLiteral("currency")).toString(), QStringLiteral("INR"));
    EXPECT_TRUE(sheet.conflictsShown());
    EXPECT_TRUE(sheet.writeButton()->isEnabled());
    shots(sheet, QStringLiteral("research-sheet-statements"));

    // Editing hides the preview and disables Write; restoring the text brings both back.
    sheet.csvEditor()->setPlainText(csv + QLatin1Char('x'));
    EXPECT_FALSE(sheet.writeButton()->isEnabled());
    EXPECT_FALSE(sheet.conflictsShown());
    sheet.csvEditor()->setPlainText(csv);
    EXPECT_TRUE(sheet.writeButton()->isEnabled());

    // With the conflicts shown, the box goes out as ticked.
    sheet.writeButton()->click();
    ASSERT_TRUE(test::eventually([&] { return sheet.findChild<QLabel *>(QStringLiteral("statements.wrote")) != nullptr; }));
    body = bodiesTo(QStringLiteral("POST /fundamentals/statements")).last();
    EXPECT_FALSE(body.value(QStringLiteral("dry_run")).toBool());
    EXPECT_TRUE(body.value(QStringLiteral("overwrite")).toBool());
    EXPECT_FALSE(sheet.writeButton()->isEnabled());
    EXPECT_EQ(sheet.csvEditor()->toPlainText(), csv);
}

TEST_F(ResearchPageTest, MacroSheetSavesRefusesDuplicatesAndKeepsInputOnFailure)
{
    connectDemo();
    OperatorMacroSheet sheet(*state, QStringLiteral("HDFCBANK"));
    sheet.show();
    EXPECT_FALSE(sheet.rows()[0].remove->isVisible());
    sheet.addRow();
    EXPECT_TRUE(sheet.rows()[0].remove->isVisible());
    sheet.rows()[0].value->setText(QStringLiteral("6.50"));
    sheet.rows()[1].value->setText(QStringLiteral("6.25")); // also repo_rate
    sheet.hostField()->setText(QStringLiteral("rbi.org.in"));
    sheet.labelField()->setText(QStringLiteral("RBI Monetary Policy Statement, 2026-08-06"));
    sheet.sourceText()->setPlainText(QStringLiteral("The policy repo rate stays at 6.50 per cent; CRR at 4 per cent."));
    sheet.save();
    EXPECT_TRUE(sheet.errorLine()->text().contains(QStringLiteral("two rows")));
    EXPECT_EQ(countOf(QStringLiteral("POST /research/macro")), 0);
    sheet.rows()[1].driver->setCurrentIndex(sheet.rows()[1].driver->findData(QStringLiteral("crr")));
    sheet.rows()[1].value->setText(QStringLiteral("4"));

    // A failure keeps every row and field.
    script({{"POST /research/macro", status(502)}});
    sheet.save();
    ASSERT_TRUE(test::eventually([&] { return sheet.saveButton()->isEnabled() && sheet.errorLine()->isVisible(); }));
    EXPECT_TRUE(sheet.errorLine()->text().startsWith(QStringLiteral("control API returned HTTP 502")));
    EXPECT_EQ(sheet.rows()[0].value->text(), QStringLiteral("6.50"));
    EXPECT_EQ(sheet.hostField()->text(), QStringLiteral("rbi.org.in"));

    script({});
    sheet.save();
    ASSERT_TRUE(test::eventually([&] { return sheet.findChild<QLabel *>(QStringLiteral("macro.set")) != nullptr; }));
    const QJsonObject body = bodiesTo(QStringLiteral("POST /research/macro")).last();
    EXPECT_EQ(body.value(QStringLiteral("drivers")).toObject(), (QJsonObject{{"repo_rate", 6.5}, {"crr", 4}}));
    EXPECT_EQ(body.value(QStringLiteral("as_of")).toString(), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("macro.set"))->text(), QStringLiteral("✓ Set: crr = 4 · repo_rate = 6.5"));
    shots(sheet, QStringLiteral("research-sheet-macro"));
}

// Removing the second of two driver rows from the keyboard: the row that stays loses its Remove, and the focus that
// went to that Remove stays in the row, on its value, instead of falling out of the sheet.
TEST_F(ResearchPageTest, MacroSheetRemovingTheLastButOneRowKeepsTheFocusInTheRowThatStays)
{
    connectDemo();
    OperatorMacroSheet sheet(*state, QStringLiteral("HDFCBANK"));
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, quorvanta::test::kHungAfterMs));
    sheet.addRow();
    ASSERT_EQ(sheet.rows().size(), 2);
    QLineEdit *stays = sheet.rows()[0].value;
    QPushButton *remove = sheet.rows()[1].remove;
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(remove->hasFocus());
    QTest::keyClick(remove, Qt::Key_Space);
    ASSERT_TRUE(test::eventually([&] { return sheet.rows().size() == 1; }));
    EXPECT_FALSE(sheet.rows()[0].remove->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), stays)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
}

TEST_F(ResearchPageTest, CalculatorsComputeRefuseAndMarkBadFields)
{
    connectDemo();
    PlanningSheet sheet(*state);
    sheet.show();
    ASSERT_TRUE(test::eventually([&] { return sheet.catalog().has_value(); }));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("planning.others"))->text(), QStringLiteral("rebalance_drift"));
    sheet.compute();
    ASSERT_TRUE(test::eventually([&] { return sheet.result().has_value(); }));
    EXPECT_EQ(bodiesTo(QStringLiteral("POST /planning")).last(),
              (QJsonObject{{"op", "reconcile_size"}, {"account", 100000}, {"risk_pct", 1}, {"entry", 100}, {"stop", 92},
                           {"bear_loss_pct", 35}}));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("planning.resultTitle"))->text(), QStringLiteral("Result"));
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("planning.value.shares"))->text(), QStringLiteral("28"));
    shots(sheet, QStringLiteral("research-sheet-planning"));

    // A field that is not a finite number is marked and nothing is sent.
    const qsizetype sent = countOf(QStringLiteral("POST /planning"));
    sheet.field(QStringLiteral("entry"))->setText(QStringLiteral("nan"));
    sheet.compute();
    EXPECT_TRUE(research::isInvalid(sheet.field(QStringLiteral("entry"))));
    EXPECT_FALSE(research::isInvalid(sheet.field(QStringLiteral("stop"))));
    // Whatever the compute set off has been answered; then a window in which nothing may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(100);
    EXPECT_EQ(countOf(QStringLiteral("POST /planning")), sent);

    // A refusal shows as a reply titled Refused.
    sheet.field(QStringLiteral("entry"))->setText(QStringLiteral("90"));
    sheet.compute();
    ASSERT_TRUE(waitForRequests(QStringLiteral("POST /planning"), sent + 1));
    ASSERT_TRUE(test::eventually([&] {
        auto *title = sheet.findChild<QLabel *>(QStringLiteral("planning.resultTitle"));
        return title && title->text() == QStringLiteral("Refused");
    }));
}

// The audit opened while the core starts: the report loads (it never says there is no audit yet) and is asked for as
// soon as the core runs, not at the page's next showing.
TEST_F(ResearchPageTest, AuditOpenedBeforeTheCoreRunsLoadsItsReportOnceTheCoreDoes)
{
    makeState();
    SystemAuditView audit(*state);
    audit.resize(900, 900);
    audit.show();
    // An empty state replaced is hidden and deleted later.
    const auto emptyNow = [&] {
        const QList<QWidget *> found = audit.findChildren<QWidget *>(QStringLiteral("audit.empty"));
        return std::any_of(found.cbegin(), found.cend(), [&](QWidget *w) { return w->isVisibleTo(&audit); });
    };
    EXPECT_FALSE(emptyNow());
    bool emptyShown = false;
    QObject::connect(state.get(), &AppState::changed, &audit, [&] { emptyShown = emptyShown || emptyNow(); });

    core.setScenario({{"demo", true}});
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return audit.calibration().has_value(); }))
        << "the report waited for the next showing";
    EXPECT_EQ(countOf(QStringLiteral("GET /research/calibration")), 1);
    EXPECT_FALSE(audit.calibrationError().has_value());
    EXPECT_FALSE(emptyShown);
}

// The research list and the system audit opened before the core, which then never comes up: the supervisor gives
// up. Each leaves its loading for its error (the list's panel with Retry, the audit's failure line) rather than
// loading on or saying there is nothing, and once the user restarts the core each is read.
TEST_F(ResearchPageTest, OpenedBeforeACoreThatNeverComesUpTheListAndAuditSaySoAndLoadOnceACoreRuns)
{
    using Area = DossierListView::Area;
    timing.batchEvery = 100000; // the poll's batch, which reads the list too, never comes during the test
    makeState();
    ResearchNavigator &nav = showPage();
    SystemAuditView audit(*state);
    audit.resize(900, 900);
    audit.show();
    // The audit card's visible parts of interest (a replaced one is hidden and deleted later).
    const auto auditShows = [&] {
        QStringList found;
        for (const QString &name : {QStringLiteral("spinner"), QStringLiteral("audit.empty"),
                                    QStringLiteral("audit.calibrationError"), QStringLiteral("audit.bands")}) {
            const QList<QWidget *> widgets = audit.findChildren<QWidget *>(name);
            if (std::any_of(widgets.cbegin(), widgets.cend(), [&](QWidget *w) { return w->isVisibleTo(&audit); }))
                found << name;
        }
        return found;
    };
    QApplication::processEvents(); // the audit's card shows its first content
    EXPECT_EQ(stocks(nav)->area(), Area::loading);
    EXPECT_EQ(auditShows(), QStringList{QStringLiteral("spinner")});
    QList<Area> areas;
    bool errorBeforeGivingUp = false;
    QObject::connect(state.get(), &AppState::changed, window.get(), [&] {
        areas << stocks(nav)->area();
        errorBeforeGivingUp = errorBeforeGivingUp
                              || (areas.last() == Area::error && state->conn().connection != AppState::Conn::exhausted);
    });

    ASSERT_TRUE(startCoreThatGivesUp());
    EXPECT_EQ(stocks(nav)->area(), Area::error);
    EXPECT_FALSE(errorBeforeGivingUp) << "the error came while the core was still being started";
    EXPECT_EQ(stocks(nav)->findChild<QLabel *>(QStringLiteral("overviewError.message"))->text(),
              QStringLiteral("The local core is not running."));
    QApplication::processEvents();
    EXPECT_EQ(auditShows(), QStringList{QStringLiteral("audit.calibrationError")});
    QStringList auditTexts;
    for (QLabel *label : audit.findChildren<QLabel *>(QStringLiteral("audit.calibrationError")))
        if (label->isVisibleTo(&audit))
            auditTexts << label->text();
    EXPECT_EQ(auditTexts, QStringList{QStringLiteral("The local core is not running.")});
    stocks(nav)->findChild<QPushButton *>(QStringLiteral("research.list.retry"))->click(); // nothing to ask
    EXPECT_EQ(stocks(nav)->area(), Area::error);

    core.setScenario({{"demo", true}});
    ASSERT_TRUE(restartCore());
    ASSERT_TRUE(test::eventually([&] { return stocks(nav)->area() == Area::cards; }))
        << "the list waited for the poll";
    EXPECT_FALSE(areas.contains(Area::empty));
    ASSERT_TRUE(test::eventually([&] { return audit.calibration().has_value(); }));
    QApplication::processEvents();
    EXPECT_EQ(auditShows(), QStringList{QStringLiteral("audit.bands")});
    EXPECT_TRUE(audit.runButton()->isEnabled());
}

TEST_F(ResearchPageTest, AuditLoadFailureRetryAndChecklist)
{
    makeState();
    SystemAuditView offline(*state);
    offline.show();
    EXPECT_FALSE(offline.runButton()->isEnabled());
    offline.subjectField()->setText(QStringLiteral("TCS"));
    EXPECT_FALSE(offline.answerButton()->isEnabled());

    core.setScenario({{"demo", true}});
    ASSERT_TRUE(connect());
    script({{"GET /research/calibration", fault(500, QStringLiteral("scores unavailable"))}});
    SystemAuditView audit(*state);
    audit.resize(900, 900);
    audit.show();
    ASSERT_TRUE(test::eventually([&] { return audit.calibrationError().has_value(); }));
    EXPECT_EQ(audit.calibrationError(), QStringLiteral("control API returned HTTP 500: scores unavailable"));
    script({});
    audit.runButton()->click();
    ASSERT_TRUE(test::eventually([&] { return audit.calibration().has_value() && !audit.calibrationError(); }));
    QStringList bands;
    for (QWidget *row : audit.findChildren<QWidget *>(QStringLiteral("audit.band")))
        bands.append(row->property("band").toString());
    EXPECT_EQ(bands, (QStringList{"80-100", "60-80", "40-60", "20-40", "0-20"}));

    // A failed later run says so and keeps the report.
    script({{"GET /research/calibration", reply(QJsonObject{{"ok", false}, {"status", "error"}, {"detail", "Price store offline."}})}});
    audit.runButton()->click();
    ASSERT_TRUE(test::eventually([&] { return audit.calibrationError().has_value(); }));
    // The card's earlier labels are hidden at once and deleted later, and the new one is shown once the loop turns:
    // the one shown is the latest.
    const auto shownErrors = [&] {
        QStringList texts;
        for (QLabel *label : audit.findChildren<QLabel *>(QStringLiteral("audit.calibrationError")))
            if (label->isVisibleTo(&audit))
                texts.append(label->text());
        return texts;
    };
    EXPECT_TRUE(test::eventually([&] { return !shownErrors().isEmpty(); }));
    EXPECT_EQ(shownErrors(), QStringList{QStringLiteral("The latest run failed: Price store offline.")});
    EXPECT_FALSE(audit.findChildren<QWidget *>(QStringLiteral("audit.band")).isEmpty());
    script({});

    audit.subjectField()->setText(QStringLiteral("  HDFCBANK "));
    audit.answerButton()->click();
    ASSERT_TRUE(test::eventually([&] { return audit.checklist().has_value(); }));
    EXPECT_EQ(queryOf(requestsTo(QStringLiteral("GET /research/checklist")).last()).value(QStringLiteral("subject")).toString(),
              QStringLiteral("HDFCBANK"));
    EXPECT_EQ(audit.findChild<QLabel *>(QStringLiteral("audit.stat.Answered"))->text(), QStringLiteral("12/24"));
    shots(audit, QStringLiteral("research-audit"));
    // A refused checklist for another subject replaces it with a labelled failure, never "0/24".
    audit.subjectField()->setText(QStringLiteral("UNKNOWN"));
    audit.answerButton()->click();
    ASSERT_TRUE(test::eventually([&] { return audit.checklistError().has_value(); }));
    EXPECT_FALSE(audit.checklist().has_value());
    EXPECT_TRUE(audit.checklistError()->startsWith(QStringLiteral("Checklist for UNKNOWN failed: No dossier for UNKNOWN")));
}

} // namespace

TEST_F(ResearchPageTest, DossierCardsAreOneListForTheKeyboardAndScreenReaders)
{
    connectDemo();
    ResearchNavigator &nav = showPage();
    ASSERT_TRUE(test::eventually([&] { return stocks(nav) && stocks(nav)->cards().size() >= 7; }));
    auto *list = nav.findChild<SelectableList *>(QStringLiteral("research.cardList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->focusPolicy(), Qt::TabFocus) << "one Tab stop for all the cards";
    for (DossierCard *card : stocks(nav)->cards())
        EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);

    // The walk a screen reader makes: every button named, the dossiers a list of items named by what they show.
    EXPECT_EQ(test::unnamedButtons(window.get()), QStringList());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Dossiers"));
    ASSERT_EQ(iface->childCount(), int(stocks(nav)->cards().size()));
    QAccessibleInterface *second = iface->child(1);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_TRUE(second->text(QAccessible::Name).startsWith(QStringLiteral("TCS"))) << second->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(second->text(QAccessible::Name).contains(QStringLiteral("stages filed")));
    EXPECT_EQ(second->parent()->object(), list);

    // Arrows move the selection, Return opens the dossier; the list survives a poll with its selection.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selectedId(), stocks(nav)->cards()[1]->id());
    EXPECT_TRUE(list->showsFocusRing());
    QCoro::Task<> reload = state->loadResearch(std::nullopt);
    ASSERT_TRUE(test::awaitTask(std::move(reload)));
    EXPECT_EQ(list->selectedId(), stocks(nav)->cards()[1]->id());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(state->research().researchOpenSubject, QStringLiteral("TCS"));
    ASSERT_NE(nav.pushedPage(), nullptr);
    // An assistive technology's press opens a card too.
    nav.pushedPage()->findChild<QPushButton *>(QStringLiteral("research.back"))->click();
    EXPECT_EQ(state->research().researchOpenSubject, std::nullopt);
    const QString thirdSubject = stocks(nav)->cards()[2]->dossier().subject;
    QAccessibleInterface *third = QAccessible::queryAccessibleInterface(list)->child(2);
    ASSERT_NE(third->actionInterface(), nullptr);
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(state->research().researchOpenSubject, thirdSubject);
}

// A long list shows its top cards at once and builds the rest in list order while the event loop runs; cards
// are kept by id, so a later list builds only the cards of dossiers that are new, again top first.
TEST_F(ResearchPageTest, ALongListShowsItsTopCardsFirstAndTheRestInOrder)
{
    auto list = [](int first, int count) {
        QList<ResearchDossier> out;
        for (int i = first; i < first + count; ++i) {
            ResearchDossier d;
            d.id = i;
            d.subject = QStringLiteral("SYM%1").arg(i);
            out.append(d);
        }
        return out;
    };
    auto idsOf = [](const QList<ResearchDossier> &dossiers) {
        QStringList ids;
        for (const ResearchDossier &d : dossiers)
            ids << QString::number(d.id);
        return ids;
    };
    DossierCardColumn column;
    const QList<ResearchDossier> all = list(1, 200);
    column.apply(all, std::nullopt);
    const QStringList first = column.list()->ids();
    ASSERT_GT(first.size(), 0);
    ASSERT_LT(first.size(), 200);
    EXPECT_EQ(first, idsOf(all).mid(0, first.size())) << "the top of the list comes first";
    EXPECT_EQ(column.pendingCards(), 200 - first.size());
    ASSERT_TRUE(test::eventually([&] { return column.pendingCards() == 0; }));
    EXPECT_EQ(column.list()->ids(), idsOf(all));
    EXPECT_EQ(column.rebuilds(), 200);

    // Two new dossiers on top, the last one gone: the new ones show at once, nothing else is rebuilt.
    QList<ResearchDossier> next = list(1000, 2) + all.mid(0, 199);
    column.apply(next, std::nullopt);
    EXPECT_EQ(column.pendingCards(), 0);
    EXPECT_EQ(column.list()->ids(), idsOf(next));
    EXPECT_EQ(column.rebuilds(), 202);
    // A list that changes a card already built and one still to be built, arriving while the rest are built:
    // both cards show the change once the list is complete, and the changed ones alone are rebuilt.
    column.apply(list(3000, 200), std::nullopt);
    ASSERT_GT(column.pendingCards(), 0);
    QList<ResearchDossier> changed = list(3000, 200);
    changed[0].subject = QStringLiteral("FIRST");
    changed[199].subject = QStringLiteral("LAST");
    column.apply(changed, std::nullopt);
    ASSERT_TRUE(test::eventually([&] { return column.pendingCards() == 0; }));
    EXPECT_EQ(column.list()->rowAs<DossierCard>(QStringLiteral("3000"))->subjectText(), QStringLiteral("FIRST"));
    EXPECT_EQ(column.list()->rowAs<DossierCard>(QStringLiteral("3199"))->subjectText(), QStringLiteral("LAST"));
    EXPECT_EQ(column.list()->rowAs<DossierCard>(QStringLiteral("3000"))->rebuilds(), 2);
    EXPECT_EQ(column.list()->rowAs<DossierCard>(QStringLiteral("3001"))->rebuilds(), 1);
    EXPECT_EQ(column.list()->rowAs<DossierCard>(QStringLiteral("3199"))->rebuilds(), 1);
    // A list arriving while cards are still being built replaces what is left to build.
    column.apply(list(5000, 100), std::nullopt);
    column.apply(list(6000, 50), std::nullopt);
    EXPECT_EQ(column.cards().size(), 50);
    EXPECT_EQ(column.list()->ids(), idsOf(list(6000, 50)));
}

// The cards built in later batches lengthen the list in a scroll area: the cards already shown are neither moved
// nor resized (placed in the list's old height for a moment, every card would be squeezed and repainted).
TEST_F(ResearchPageTest, LaterBatchesLeaveTheCardsAlreadyShownInPlace)
{
    QList<ResearchDossier> all;
    for (int i = 1; i <= 200; ++i) {
        ResearchDossier d;
        d.id = i;
        d.subject = QStringLiteral("SYM%1").arg(i);
        all.append(d);
    }
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *column = new DossierCardColumn;
    scroll.setWidget(column);
    scroll.resize(700, 500);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll, quorvanta::test::kHungAfterMs));
    column->apply(all, std::nullopt);
    ASSERT_GT(column->pendingCards(), 0);
    QCoreApplication::processEvents(); // the first cards placed at the list's height for them
    struct Placements final : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
                ++count;
            return false;
        }
    } placements;
    DossierCard *first = column->list()->rowAs<DossierCard>(QStringLiteral("1"));
    DossierCard *second = column->list()->rowAs<DossierCard>(QStringLiteral("2"));
    const QRect firstAt = first->QWidget::geometry(), secondAt = second->QWidget::geometry();
    first->installEventFilter(&placements);
    second->installEventFilter(&placements);
    ASSERT_TRUE(test::eventually([&] { return column->pendingCards() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(placements.count, 0);
    EXPECT_EQ(first->QWidget::geometry(), firstAt);
    EXPECT_EQ(second->QWidget::geometry(), secondAt);
    EXPECT_GE(column->list()->height(), column->list()->rowAs<DossierCard>(QStringLiteral("200"))->QWidget::geometry().bottom());
}

// A card paints its texts itself (the list can hold hundreds): the size it asks for must still hold the subject,
// exchange, marker and pill side by side at their fonts, at 100 % and 200 %, with the rail inside it under the
// subject. At its least width (a narrow column) the subject and marker are elided and nothing is cut; narrower
// still, it names what it cuts.
TEST_F(ResearchPageTest, ADossierCardIsSizedForWhatItPaints)
{
    struct Case { const char *subject; const char *exchange; const char *marker; };
    const Case cases[] = {
        {"TCS", nullptr, nullptr},
        {"BAJAJ-AUTO", "NSE", nullptr},
        {"A VERY LONG SUBJECT NAME FOR A CARD", "BSE", "3 fields from you"},
        {"M", nullptr, "Numbers you supplied with a long note"},
    };
    int subjectTips = 0, markerTips = 0;
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        for (const Case &c : cases) {
            ResearchDossier d;
            d.id = 1;
            d.subject = QString::fromLatin1(c.subject);
            if (c.exchange)
                d.exchange = QString::fromLatin1(c.exchange);
            if (c.marker)
                d.user_supplied_marker = QString::fromLatin1(c.marker);
            d.stage_cursor = QStringLiteral("valuation");
            DossierCard card(QStringLiteral("1"));
            card.setDossier(d, false);
            card.resize(card.sizeHint());
            const QString where = QStringLiteral("%1 at %2").arg(d.subject).arg(zoom);

            const QFontMetrics subject(Theme::display(15, QFont::DemiBold));
            const QFontMetrics small(Theme::ui(11, QFont::Medium));
            const int title = subject.horizontalAdvance(d.subject)
                + (c.exchange ? small.horizontalAdvance(QString::fromLatin1(c.exchange)) : 0);
            const int marker = c.marker ? QFontMetrics(Theme::ui(10, QFont::Medium)).horizontalAdvance(*d.user_supplied_marker) : 0;
            EXPECT_GT(card.width(), std::max({title, marker, 220}) + small.horizontalAdvance(card.pillText()) + 4 * 7)
                << where.toStdString();
            const QRect rail = card.rail()->geometry();
            EXPECT_TRUE(card.rect().contains(rail)) << where.toStdString();
            EXPECT_GE(rail.top(), subject.height()) << where.toStdString();
            EXPECT_GE(card.height(), rail.bottom() + (c.marker ? small.height() : 0)) << where.toStdString();

            EXPECT_EQ(card.exchangeText(), c.exchange ? QString::fromLatin1(c.exchange) : QString());
            EXPECT_EQ(card.markerText(), c.marker ? QString::fromLatin1(c.marker) : QString());
            if (c.marker) {
                EXPECT_TRUE(card.accessibleName().endsWith(QString::fromLatin1(c.marker)))
                    << card.accessibleName().toStdString();
            }
            // At its asked-for size nothing it paints is cut; squeezed, it names what it cuts (for the cut-text check).
            EXPECT_EQ(card.cutTexts(), QStringList()) << where.toStdString();
            EXPECT_EQ(quorvanta::test::hoverToolTip(&card), QString()) << where.toStdString();
            const QSize full = card.size();
            // Past the bottom padding, the marker (the column's last line) is the first to go; without one, the
            // status capsule centred on the column goes at half the height.
            card.resize(full.width(), c.marker ? full.height() - UiScale::scaled(20) : full.height() / 2);
            EXPECT_TRUE(card.cutTexts().contains(c.marker ? QString::fromLatin1(c.marker) : card.pillText()))
                << where.toStdString() << " " << card.cutTexts().join(u'|').toStdString();
            EXPECT_EQ(card.shownSubject(), d.subject);
            const QSize least = card.minimumSizeHint();
            EXPECT_LE(least.width(), full.width());
            EXPECT_EQ(least.height(), full.height()) << "a narrow card moves nothing below it";
            card.resize(least);
            EXPECT_EQ(card.cutTexts(), QStringList()) << where.toStdString();
            // What the narrow card elides shows whole on hover (at its asked-for size nothing did).
            QStringList elidedWhole;
            if (card.shownSubject() != d.subject)
                elidedWhole << d.subject;
            if (card.shownMarker() != card.markerText())
                elidedWhole << card.markerText();
            EXPECT_EQ(quorvanta::test::hoverToolTip(&card), elidedWhole.join(u'\n')) << where.toStdString();
            subjectTips += card.shownSubject() != d.subject;
            markerTips += card.shownMarker() != card.markerText();
            EXPECT_TRUE(card.rect().contains(card.rail()->geometry())) << where.toStdString();
            card.resize(least.width() - UiScale::scaled(40), least.height());
            EXPECT_TRUE(card.cutTexts().contains(card.pillText())) << where.toStdString();
            card.resize(full);
            // The rail is the card's one child widget: the texts and capsules cost no widgets of their own (a
            // tooltip's window is not one of them).
            const QList<QWidget *> children = card.findChildren<QWidget *>();
            EXPECT_EQ(std::count_if(children.begin(), children.end(), [](QWidget *w) { return !w->isWindow(); }), 1);
        }
    }
    UiScale::setForTesting(1.0);
    QToolTip::hideText();
    EXPECT_GT(subjectTips, 0);
    EXPECT_GT(markerTips, 0);
}

TEST_F(ResearchPageTest, PickerRowsAreOneListDrivenFromTheField)
{
    connectDemo();
    SymbolPickerSheet picker(*state);
    picker.show();
    QTest::keyClicks(picker.searchField(), QStringLiteral("tata"));
    ASSERT_TRUE(test::eventually([&] { return picker.rows().size() >= 4; }));
    SelectableList *list = picker.rowList();
    QStringList ids;
    for (const PickerRules::Row &row : picker.rows())
        ids << row.id;
    EXPECT_EQ(list->ids(), ids);
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus) << "the keyboard stays in the field";
    EXPECT_EQ(list->selectedId(), picker.selection());
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    EXPECT_EQ(list->selectedId(), picker.rows()[1].id);
    EXPECT_TRUE(picker.searchField()->hasFocus());

    // The pointer over a row selects it without rebuilding the rows.
    QPointer<SelectableRow> third = list->row(picker.rows()[2].id);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(third, &enter);
    EXPECT_EQ(picker.selection(), picker.rows()[2].id);
    EXPECT_EQ(list->selectedId(), picker.rows()[2].id);
    EXPECT_TRUE(third->isSelected());

    // A screen reader meets the rows as a list of named items.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->child(0)->role(), QAccessible::ListItem);
    EXPECT_FALSE(iface->child(0)->text(QAccessible::Name).isEmpty());
}

TEST_F(ResearchPageTest, TheWidthCapFollowsTheZoom)
{
    makeState();
    ResearchNavigator &nav = showPage();
    EXPECT_EQ(nav.hub()->cap(), 1440);
    auto *header = nav.hub()->findChild<PageColumn *>(QStringLiteral("pageHeaderColumn"));
    ASSERT_NE(header, nullptr);
    state->setUiZoom(1.5);
    EXPECT_EQ(nav.hub()->cap(), 2160);
    EXPECT_EQ(header->cap(), 2160);
    state->setUiZoom(0.8);
    EXPECT_EQ(nav.hub()->cap(), 1152);
    EXPECT_EQ(header->cap(), 1152);
    // Columns under the page read the page's cap.
    for (PageColumn *column : nav.hub()->findChildren<PageColumn *>())
        EXPECT_EQ(column->cap(), 1152) << column->objectName().toStdString();
    state->setUiZoom(1.0);
}

TEST_F(ResearchPageTest, BriefCandidateRowsLightUnderThePointer)
{
    connectDemo();
    for (const bool motion : {true, false}) {
        quorvanta::testing::ScopedDesktop desktop(/*reduceMotion=*/!motion);
        BriefSheet sheet(*state, QStringLiteral("TCS"));
        sheet.show();
        ASSERT_TRUE(test::eventually([&] { return !sheet.loading(); }));
        const QList<QWidget *> rows = sheet.findChildren<QWidget *>(QStringLiteral("brief.candidateRow"));
        ASSERT_FALSE(rows.isEmpty());
        RowHover *hover = rows.first()->findChild<RowHover *>();
        ASSERT_NE(hover, nullptr);
        EXPECT_EQ(hover->progress(), 0.0);
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(rows.first(), &enter);
        if (motion) {
            EXPECT_LT(hover->progress(), 1.0) << "eases in";
            EXPECT_TRUE(test::eventually([&] { return hover->progress() == 1.0; }));
        } else {
            EXPECT_EQ(hover->progress(), 1.0) << "at once";
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(rows.first(), &leave);
        EXPECT_TRUE(test::eventually([&] { return hover->progress() == 0.0; }));
        // The whole row still toggles its candidate.
        rows.first()->findChild<QCheckBox *>(QStringLiteral("brief.candidate"))->click();
        ASSERT_TRUE(test::eventually([&] { return sheet.chosenFalsifiers().size() == 1; }));
        if (motion)
            shots(sheet, QStringLiteral("research-sheet-brief-hover"));
    }
}

namespace {

// Every research sheet, made as its opener makes it, and how to tell it has what it loads.
struct SheetCase
{
    const char *name;
    std::function<research::Sheet *(AppState &, QWidget *)> make;
};

const QList<SheetCase> &researchSheets()
{
    static const QList<SheetCase> sheets{
        {"picker", [](AppState &app, QWidget *parent) -> research::Sheet * { return new SymbolPickerSheet(app, parent); }},
        {"brief", [](AppState &app, QWidget *parent) -> research::Sheet * { return new BriefSheet(app, QStringLiteral("TCS"), parent); }},
        {"inputs", [](AppState &app, QWidget *parent) -> research::Sheet * { return new ResearchInputsSheet(app, std::nullopt, parent); }},
        {"statements", [](AppState &app, QWidget *parent) -> research::Sheet * { return new OperatorStatementsSheet(app, QStringLiteral("TCS"), parent); }},
        {"macro", [](AppState &app, QWidget *parent) -> research::Sheet * { return new OperatorMacroSheet(app, QStringLiteral("TCS"), parent); }},
        {"planning", [](AppState &app, QWidget *parent) -> research::Sheet * { return new PlanningSheet(app, parent); }},
    };
    return sheets;
}

} // namespace

// Lets what was just shown or restyled be laid out (a change of appearance relays out every widget).
void settle(QWidget *root)
{
    (void)QTest::qWaitFor([&] { return test::clippedTexts(root).isEmpty(); }, 1000);
}

// The hub (stocks list and system audit) and every research sheet, light and dark, in the smallest window and at
// 200 %: no text is cut, and a picture of each is written for a person to look at.
TEST_F(ResearchPageTest, HubAndSheetsShowAllTheirTextAtEverySizeAndAppearance)
{
    connectDemo();
    for (const bool large : {false, true}) {
        UiScale::setForTesting(large ? 2.0 : 1.0);
        for (const auto mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
            Appearance::instance().forceMode(mode);
            AppStyle::apply(); // the standard controls' fonts follow the zoom, as in the application
            const QString suffix = QString::fromLatin1(mode == Appearance::Mode::dark ? "-dark" : "-light")
                + QString::fromLatin1(large ? "-200" : "-small");
            state->setResearchMode(ResearchMode::stocks);
            ResearchNavigator &nav = showPage();
            // The page area of the smallest window: the window less the sidebar (at its widest at 200 %).
            window->resize(1040 - std::max(210, UiScale::scaled(230)), 680);
            ASSERT_TRUE(test::eventually([&] { return stocks(nav) && !stocks(nav)->cards().isEmpty(); }));
            settle(window.get());
            EXPECT_TRUE(test::noClippedText(window.get(), QStringLiteral("stocks") + suffix));
            shot(*window, QStringLiteral("research-hub-stocks") + suffix + QStringLiteral(".png"));
            state->setResearchMode(ResearchMode::system);
            auto *audit = qobject_cast<SystemAuditView *>(nav.hub()->surface());
            ASSERT_NE(audit, nullptr);
            ASSERT_TRUE(test::eventually([&] { return audit->calibration().has_value(); }));
            audit->subjectField()->setText(QStringLiteral("TCS"));
            audit->answerButton()->click();
            ASSERT_TRUE(test::eventually([&] { return audit->checklist().has_value(); }));
            settle(window.get());
            EXPECT_TRUE(test::noClippedText(window.get(), QStringLiteral("audit") + suffix));
            shot(*window, QStringLiteral("research-hub-audit") + suffix + QStringLiteral(".png"));

            for (const SheetCase &c : researchSheets()) {
                std::unique_ptr<research::Sheet> sheet(c.make(*state, window.get()));
                sheet->show();
                EXPECT_TRUE(controlCalls.awaitQuiet()) << "what the sheet loads on showing never came";
                settle(sheet.get());
                const QString where = QString::fromLatin1(c.name) + suffix;
                EXPECT_TRUE(test::noClippedText(sheet.get(), where));
                shot(*sheet, QStringLiteral("research-sheet-") + where + QStringLiteral(".png"));
            }
            window.reset();
        }
        Appearance::instance().forceMode(std::nullopt);
    }
    UiScale::setForTesting(1.0);
}

// The research sheets' pickers and date fields (the macro sheet's drivers and as-of date, the planning sheet's
// calculator, the inputs' as-of times): a wheel turn over one that does not have the focus leaves its value and
// scrolls the sheet on past it where the sheet scrolls; a focused one takes the turn. At 200 % in the smallest
// window, where the sheets scroll.
TEST_F(ResearchPageTest, TheSheetsPickersAndDatesLeaveAnUnfocusedWheelToTheSheet)
{
    connectDemo();
    UiScale::setForTesting(2.0);
    AppStyle::apply();
    showPage();
    window->resize(1040 - UiScale::scaled(230), 680);
    int inScrolling = 0;
    for (const SheetCase &c : researchSheets()) {
        const QByteArray name(c.name);
        if (name != "macro" && name != "planning" && name != "inputs")
            continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<research::Sheet> sheet(c.make(*state, window.get()));
        sheet->show();
        sheet->activateWindow();
        QApplication::setActiveWindow(sheet.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get(), quorvanta::test::kHungAfterMs));
        // The inputs' cards come with the core's answer; a card's as-of time shows once it is opened to answer.
        if (auto *inputs = qobject_cast<ResearchInputsSheet *>(sheet.get())) {
            ASSERT_TRUE(test::eventually([&] { return inputs->loaded() && !inputs->inputs().isEmpty(); }));
            inputs->cardFor(inputs->inputs().first().id)->expand();
        }
        ASSERT_TRUE(test::eventually([&] { return !test::wheelValueControls(sheet.get()).isEmpty(); }))
            << "no picker or date field shows";
        settle(sheet.get());
        const test::WheelWalk walk = test::walkWheelOverControls(sheet.get(), QString::fromLatin1(c.name));
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(walk.controls, 1);
        inScrolling += walk.inScrolling;
    }
    EXPECT_GE(inScrolling, 1) << "no picker or date field stood in a sheet that scrolls";
}

// The hub's stocks list at 200 %, light and dark. In the default window and the smallest nothing runs past the page
// column or under the scroll bar. "New Research", "Sizing" and "Inputs" ask no more width than the column of the smallest window
// gives (there they take a second row, given its height, and side by side wherever they fit), and keep padding
// that grows with the zoom around their symbol and text (the standard button's own padding stays at its 100 % size).
TEST_F(ResearchPageTest, TheHubTilesKeepTheirPaddingAndFitTheColumnAt200Percent)
{
    connectDemo();
    UiScale::setForTesting(2.0);
    struct Window
    {
        QSize size;
        bool tilesShareARow;
    };
    for (const Window w : {Window{{1320, 840}, true}, Window{{1040, 680}, false}}) {
        for (const auto mode : {Appearance::Mode::dark, Appearance::Mode::light}) {
            Appearance::instance().forceMode(mode);
            AppStyle::apply();
            const QString where = QStringLiteral("research-hub-%1-%2x%3-200")
                                      .arg(mode == Appearance::Mode::dark ? "dark" : "light")
                                      .arg(w.size.width())
                                      .arg(w.size.height());
            SCOPED_TRACE(where.toStdString());
            state->setResearchMode(ResearchMode::stocks);
            ResearchNavigator &nav = showPage();
            // The page area: the window less the sidebar.
            window->resize(w.size.width() - UiScale::scaled(230), w.size.height());
            ASSERT_TRUE(test::eventually([&] { return stocks(nav) && !stocks(nav)->cards().isEmpty(); }));
            settle(window.get());
            EXPECT_TRUE(test::noClippedText(window.get(), where));
            QList<QPushButton *> tiles;
            for (const QString &name : {QStringLiteral("research.newResearch"), QStringLiteral("research.sizing"),
                                        QStringLiteral("research.inputs")}) {
                auto *tile = stocks(nav)->findChild<QPushButton *>(name);
                ASSERT_TRUE(tile) << name.toStdString();
                const int content = tile->fontMetrics().horizontalAdvance(tile->text()) + tile->iconSize().width() + 4;
                EXPECT_GE((tile->width() - content) / 2, UiScale::scaled(8))
                    << name.toStdString() << ": " << tile->width() << " wide around " << content << " of symbol and text";
                tiles << tile;
            }
            // The room inside the page column: the viewport (capped) less the column's side margins.
            auto *scroll = stocks(nav)->findChild<QScrollArea *>(QStringLiteral("research.stocks.scroll"));
            ASSERT_TRUE(scroll);
            auto *column = qobject_cast<PageColumn *>(scroll->widget());
            ASSERT_TRUE(column);
            const int room = std::min(scroll->viewport()->width(), column->cap()) - 2 * UiScale::scaled(24);
            QWidget *row = tiles[0]->parentWidget();
            EXPECT_LE(row->minimumSizeHint().width(), room) << "the tiles' row asks more than the column gives";
            EXPECT_TRUE(test::noClippedText(row, where + QStringLiteral(" tiles")));
            // The row wraps only where it must, and a wrapped row never runs into what the list shows below it.
            EXPECT_EQ(tiles[0]->y() == tiles[2]->y(), w.tilesShareARow);
            for (QWidget *below : row->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (below != row && below->isVisible()) {
                    EXPECT_FALSE(row->geometry().intersects(below->geometry()))
                        << "the tiles run into " << test::textfit::nameOf(below).toStdString();
                }
            }
            shot(*window, where + QStringLiteral(".png"));
            window.reset();
        }
    }
    Appearance::instance().forceMode(std::nullopt);
    UiScale::setForTesting(1.0);
    AppStyle::apply();
}

// The whole hub in the smallest window (the window less the widest sidebar), at 100 % and 200 %, light and dark,
// with dossiers whose subjects and markers are longer than any card has room for: every card keeps inside the
// page column (nothing under the scroll bar), its subject and marker elided where they have no room, its status
// capsule whole and apart from the rest, and its whole subject still in its name.
TEST_F(ResearchPageTest, TheWholeHubFitsTheSmallestWindowWithLongSubjects)
{
    connectDemo();
    const QString longSubject = QStringLiteral("INDIAN RAILWAY CATERING AND TOURISM CORPORATION LIMITED");
    const QJsonArray dossiers{
        QJsonObject{{"id", 1}, {"subject", longSubject}, {"exchange", "NSE"}, {"status", "open"},
                    {"stage_cursor", "management"},
                    {"user_supplied_marker", "[operator] 12 values supplied by you across three statements"}},
        QJsonObject{{"id", 2}, {"subject", "ADANIPORTSANDSPECIALECONOMICZONE"}, {"exchange", "BSE"},
                    {"status", "complete"}, {"stage_cursor", "synthesis"}},
        QJsonObject{{"id", 3}, {"subject", "TCS"}, {"exchange", "NSE"}, {"status", "open"}, {"stage_cursor", "premortem"}},
        QJsonObject{{"id", 4}, {"subject", longSubject + QStringLiteral(" FOR ITS WHOLLY OWNED SUBSIDIARIES (NO EXCHANGE)")}, {"status", "open"},
                    {"stage_cursor", "financials"}},
    };
    script({{"GET /research/state", reply(QJsonObject{{"ok", true}, {"dossiers", dossiers}})}});
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        for (const auto mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
            Appearance::instance().forceMode(mode);
            AppStyle::apply();
            const QString where = QStringLiteral("research-hub-long-%1-1040x680-%2")
                                      .arg(mode == Appearance::Mode::dark ? "dark" : "light")
                                      .arg(zoom > 1.5 ? 200 : 100);
            SCOPED_TRACE(where.toStdString());
            state->setResearchMode(ResearchMode::stocks);
            ResearchNavigator &nav = showPage();
            window->resize(1040 - std::max(210, UiScale::scaled(230)), 680);
            ASSERT_TRUE(test::eventually([&] { return stocks(nav) && stocks(nav)->cards().size() == 4; }));
            settle(window.get());
            EXPECT_TRUE(test::noClippedText(window.get(), where));
            for (DossierCard *card : stocks(nav)->cards()) {
                const QString subject = card->subjectText();
                SCOPED_TRACE(subject.toStdString());
                EXPECT_TRUE(card->accessibleName().startsWith(subject));
                const QString shown = card->shownSubject();
                if (shown != subject) {
                    ASSERT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
                    EXPECT_TRUE(subject.startsWith(shown.chopped(1)));
                    EXPECT_GE(shown.size(), 5) << "an elided subject keeps a few letters";
                }
                // The long subjects have no room in a card at 200 %, the longest none at 100 % either.
                EXPECT_EQ(shown != subject, subject.size() > 80 || (subject.size() > 20 && zoom > 1.5))
                    << shown.toStdString();
            }
            // The picture shows the cards.
            auto *scroll = stocks(nav)->findChild<QScrollArea *>(QStringLiteral("research.stocks.scroll"));
            ASSERT_TRUE(scroll);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shot(*window, where + QStringLiteral(".png"));
            window.reset();
        }
    }
    Appearance::instance().forceMode(std::nullopt);
    UiScale::setForTesting(1.0);
    AppStyle::apply();
}

// Where a stop stands for reading: the places of the scroll areas it sits in, outermost first, then its place in
// the innermost one's content. Content that scrolls reads between what is above and below its area, however
// long it is.
QList<QRect> readingPlace(QWidget *widget, QWidget *window)
{
    QList<QRect> places;
    QWidget *inner = widget;
    for (QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            places.prepend(test::walk::placeOf(inner, area->widget()));
            inner = area;
        }
    }
    places.prepend(test::walk::placeOf(inner, window));
    return places;
}

bool readsAfter(const QList<QRect> &a, const QList<QRect> &b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return test::walk::follows(a[i], b[i]);
    }
    return a.size() < b.size();
}

// Tab from the focused stop reaches every control of the window once round, each drawn with its focus, in
// reading order (scroll-area content read where its area stands).
::testing::AssertionResult walksInReadingOrder(QWidget *window, const QString &where)
{
    if (!quorvanta::test::layoutsSettled())
        return ::testing::AssertionFailure() << where.toStdString() << ": the window never settled";
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != window)
        return ::testing::AssertionFailure() << where.toStdString() << ": the focus is outside the window";
    const test::TabWalk walk = test::walkTabs(window);
    const qsizetype loopStart = std::max<qsizetype>(walk.order.indexOf(QApplication::focusWidget()), 0);
    QList<QWidget *> cycle = walk.order.mid(loopStart);
    QStringList faults;
    for (QWidget *stop : test::tabStops(window)) {
        if (!cycle.contains(stop))
            faults << QStringLiteral("unreachable: ") + test::walk::nameOf(stop);
    }
    for (QWidget *stop : walk.unmarked)
        faults << QStringLiteral("no visible focus: ") + test::walk::nameOf(stop);
    if (!cycle.isEmpty()) {
        const auto first = std::min_element(cycle.begin(), cycle.end(), [&](QWidget *a, QWidget *b) {
            return readsAfter(readingPlace(a, window), readingPlace(b, window));
        });
        std::rotate(cycle.begin(), first, cycle.end());
        for (qsizetype i = 1; i < cycle.size(); ++i) {
            if (!readsAfter(readingPlace(cycle[i - 1], window), readingPlace(cycle[i], window)))
                faults << QStringLiteral("out of order: ") + test::walk::nameOf(cycle[i - 1]) + QStringLiteral(" then ")
                        + test::walk::nameOf(cycle[i]);
        }
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    QStringList visited;
    for (QWidget *stop : walk.order)
        visited << test::walk::nameOf(stop);
    return ::testing::AssertionFailure() << where.toStdString() << ":\n  " << faults.join(u"\n  ").toStdString()
                                         << "\n  Tab order: " << visited.join(u" -> ").toStdString();
}

// A sheet opened with the focus on `opener`: the focus goes into it, Tab walks it in reading order, Escape closes
// it and the focus comes back to the opener.
void expectSheetTrip(test::ControlCalls &calls, QWidget *opener, const std::function<void()> &open,
                     const std::function<QWidget *()> &find,
                     const QString &where, const std::function<bool(QWidget *)> &loaded = {})
{
    const std::string name = where.toStdString();
    ASSERT_TRUE(test::focusByKeyboard(opener)) << name;
    open();
    QPointer<QWidget> sheet;
    ASSERT_TRUE(test::eventually([&] { return (sheet = find()) && sheet->isVisible(); })) << name << ": no sheet";
    ASSERT_TRUE(test::eventually([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == sheet; }))
        << name << ": the focus is on " << test::focusName().toStdString();
    EXPECT_TRUE(calls.awaitQuiet()) << name << ": what the sheet loads on showing never came";
    if (loaded) { // a sheet whose controls come with a reply: on a loaded machine it may take longer
        EXPECT_TRUE(test::eventually([&] { return sheet && loaded(sheet); })) << name << ": never loaded";
    }
    EXPECT_TRUE(walksInReadingOrder(sheet, where));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(test::eventually([&] { return !sheet || !sheet->isVisible(); })) << name << ": Escape left it open";
    QWidget *window = opener->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == opener; }))
        << name << ": after closing, the focus is on " << test::focusName().toStdString();
}

// Tab walks the hub's surfaces in reading order with a visible focus; each sheet opened from the keyboard takes
// the focus, walks in reading order, closes on Escape and gives the focus back to what opened it.
TEST_F(ResearchPageTest, HubAndSheetsWalkByKeyboard)
{
    connectDemo();
    // The focus ring must show on the dark surfaces as well.
    for (const auto &[large, mode] : {std::pair{false, Appearance::Mode::light}, std::pair{true, Appearance::Mode::light},
                                     std::pair{false, Appearance::Mode::dark}, std::pair{true, Appearance::Mode::dark}}) {
        UiScale::setForTesting(large ? 2.0 : 1.0);
        Appearance::instance().forceMode(mode);
        AppStyle::apply(); // the standard controls' fonts follow the zoom, as in the application
        const QString suffix = QString::fromLatin1(large ? " at 200 %" : " at 100 %")
            + QString::fromLatin1(mode == Appearance::Mode::dark ? ", dark" : ", light");
        state->setResearchMode(ResearchMode::stocks);
        ResearchNavigator &nav = showPage();
        window->resize(large ? QSize(1640, 1280) : QSize(820, 640));
        ASSERT_TRUE(test::eventually([&] { return stocks(nav) && !stocks(nav)->cards().isEmpty(); }));
        auto *newResearch = nav.findChild<QPushButton *>(QStringLiteral("research.newResearch"));
        ASSERT_TRUE(test::focusByKeyboard(newResearch));
        EXPECT_TRUE(walksInReadingOrder(window.get(), QStringLiteral("stocks list") + suffix));

        // The hub's sheets, opened from their tiles with the keyboard.
        const struct
        {
            const char *tile;
            const char *name;
            std::function<QWidget *()> find;
        } tiles[] = {
            {"research.newResearch", "listing picker", [] { return openSheetOf<SymbolPickerSheet>(); }},
            {"research.sizing", "planning", [] { return openSheetOf<PlanningSheet>(); }},
            {"research.inputs", "research inputs", [] { return openSheetOf<ResearchInputsSheet>(); }},
        };
        for (const auto &t : tiles) {
            auto *tile = nav.findChild<QPushButton *>(QLatin1String(t.tile));
            expectSheetTrip(controlCalls, tile, [tile] { QTest::keyClick(tile, Qt::Key_Space); }, t.find,
                            QString::fromLatin1(t.name) + suffix);
        }
        // The sheets a dossier page opens, from a button standing in for the page's.
        auto opener = std::make_unique<QPushButton>(QStringLiteral("Open"), window.get());
        opener->move(0, window->height() - 40);
        opener->show();
        for (const SheetCase &c : researchSheets()) {
            const QByteArray name(c.name);
            if (name != "brief" && name != "statements" && name != "macro")
                continue;
            QPointer<research::Sheet> made;
            // The brief's candidate falsifiers are ticked boxes that come with the core's suggestions.
            const auto loaded = name == "brief"
                ? std::function<bool(QWidget *)>([](QWidget *sheet) { return !sheet->findChildren<QCheckBox *>().isEmpty(); })
                : std::function<bool(QWidget *)>();
            expectSheetTrip(controlCalls, opener.get(), [&] { research::present(made = c.make(*state, window.get())); },
                            [&] { return made.data(); }, QString::fromLatin1(c.name) + suffix, loaded);
        }
        opener.reset();

        state->setResearchMode(ResearchMode::system);
        auto *audit = qobject_cast<SystemAuditView *>(nav.hub()->surface());
        ASSERT_NE(audit, nullptr);
        ASSERT_TRUE(test::eventually([&] { return audit->calibration().has_value(); }));
        audit->subjectField()->setText(QStringLiteral("TCS"));
        ASSERT_TRUE(test::focusByKeyboard(audit->runButton()));
        EXPECT_TRUE(walksInReadingOrder(window.get(), QStringLiteral("system audit") + suffix));
        window.reset();
    }
    Appearance::instance().forceMode(std::nullopt);
    UiScale::setForTesting(1.0);
}

// Return in the audit's subject field answers as the button does, and the focus stays in the audit view while
// and after the checklist loads.
TEST_F(ResearchPageTest, AuditSubjectReturnAnswersAndKeepsTheFocusInTheView)
{
    connectDemo();
    state->setResearchMode(ResearchMode::system);
    ResearchNavigator &nav = showPage();
    auto *audit = qobject_cast<SystemAuditView *>(nav.hub()->surface());
    ASSERT_NE(audit, nullptr);
    ASSERT_TRUE(test::focusByKeyboard(audit->subjectField()));
    QTest::keyClicks(audit->subjectField(), QStringLiteral("TCS"));
    const qsizetype before = countOf(QStringLiteral("GET /research/checklist"));
    QTest::keyClick(audit->subjectField(), Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return audit->checklistFor() == QStringLiteral("TCS"); }));
    EXPECT_EQ(countOf(QStringLiteral("GET /research/checklist")), before + 1);
    EXPECT_EQ(QApplication::focusWidget(), audit->subjectField());

    // From the button: the focus waits in the view while the button is disabled and comes back to it.
    ASSERT_TRUE(test::focusByKeyboard(audit->answerButton()));
    QTest::keyClick(audit->answerButton(), Qt::Key_Space);
    EXPECT_TRUE(QApplication::focusWidget() && audit->isAncestorOf(QApplication::focusWidget()))
        << test::focusName().toStdString();
    ASSERT_TRUE(test::eventually([&] { return countOf(QStringLiteral("GET /research/checklist")) == before + 2; }));
    ASSERT_TRUE(test::eventually([&] { return audit->answerButton()->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), audit->answerButton()) << test::focusName().toStdString();
}

// Sheets grow with the zoom up to the screen; the bars of their scrolling parts show only when there is
// something to scroll; the buttons of several input cards each name their request.
TEST_F(ResearchPageTest, SheetsFollowTheZoomAndShowBarsOnlyToScroll)
{
    connectDemo();
    QWidget host;
    host.resize(900, 700);
    host.show();
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        SymbolPickerSheet picker(*state, &host);
        EXPECT_EQ(picker.size(), SheetSize::zoomed(&picker, QSize(560, 460))) << zoom;
        if (zoom > 1 && !SheetSize::screenRoom(&picker).isEmpty()) {
            EXPECT_GT(picker.width(), 560) << "the sheet grows at 200 %";
        }
    }
    UiScale::setForTesting(1.0);

    SymbolPickerSheet picker(*state, &host);
    picker.show();
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    for (QScrollArea *area : picker.findChildren<QScrollArea *>()) {
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "nothing to scroll in the empty picker";
        EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    }

    ResearchInputsSheet sheet(*state, std::nullopt, &host);
    sheet.show();
    ASSERT_TRUE(test::eventually([&] { return sheet.loaded() && sheet.inputs().size() >= 2; }));
    QSet<QString> names;
    for (QPushButton *button : sheet.findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        EXPECT_FALSE(names.contains(name)) << "two buttons named " << name.toStdString();
        names.insert(name);
    }
}

// The audit's report is fetched each time the page appears (pages are kept between visits), and page and section
// titles on the hub and in the sheets are headings for assistive technology.
TEST_F(ResearchPageTest, AuditRefetchesOnEachAppearanceAndTitlesAreHeadings)
{
    connectDemo();
    state->setResearchMode(ResearchMode::system);
    ResearchNavigator &nav = showPage();
    auto *audit = qobject_cast<SystemAuditView *>(nav.hub()->surface());
    ASSERT_NE(audit, nullptr);
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /research/calibration"), 1));
    const qsizetype first = countOf(QStringLiteral("GET /research/calibration"));
    nav.hide();
    // What the hiding set off has run.
    ASSERT_TRUE(quorvanta::test::layoutsSettled());
    nav.show();
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /research/calibration"), first + 1));

    auto headings = [](QWidget *root) {
        QStringList out;
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (HeadingRole::isHeading(label))
                out << label->text();
        }
        return out;
    };
    EXPECT_TRUE(headings(nav.hub()).contains(QStringLiteral("Research")));
    EXPECT_TRUE(headings(audit).contains(QStringLiteral("System audit")));
    EXPECT_TRUE(headings(audit).contains(QStringLiteral("Calibration")));
    EXPECT_TRUE(headings(audit).contains(QStringLiteral("Appendix B checklist")));
    const struct
    {
        const char *sheet;
        const char *title;
    } titled[] = {{"picker", "New research"}, {"brief", "What would prove you wrong?"}, {"inputs", "Research inputs"},
                  {"statements", "Supply statements — TCS"}, {"planning", "Position calculators"}};
    for (const auto &t : titled) {
        for (const SheetCase &c : researchSheets()) {
            if (QByteArray(c.name) != t.sheet)
                continue;
            std::unique_ptr<research::Sheet> sheet(c.make(*state, window.get()));
            EXPECT_TRUE(headings(sheet.get()).contains(QString::fromUtf8(t.title)))
                << t.sheet << ": " << headings(sheet.get()).join(u", ").toStdString();
        }
    }
}

// A sheet whose opener went away while it was open (a palette command opened it) gives the focus to the page
// under it when it closes, never to nothing.
TEST_F(ResearchPageTest, AClosedSheetFocusesThePageWhenItsOpenerWentAway)
{
    connectDemo();
    showPage();
    auto *field = new QLineEdit(window.get());
    field->show();
    auto *palette = new QLineEdit(window.get());
    palette->show();
    ASSERT_TRUE(test::focusByKeyboard(field));
    ASSERT_TRUE(test::focusByKeyboard(palette));
    auto *sheet = new PlanningSheet(*state, window.get());
    palette->hide();
    research::present(sheet);
    ASSERT_TRUE(test::eventually([&] { return sheet->isVisible(); }));
    sheet->reject();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()); }))
        << test::focusName().toStdString();
}

TEST_F(ResearchPageTest, PollsThatBringTheSameListTellAReaderNothing)
{
    connectDemo();
    ResearchNavigator &nav = showPage();
    // The list's first read and the providers' notes above it (a read of its own, which a loaded machine may
    // answer after the list) are in before a reader is listened to.
    ASSERT_TRUE(test::eventually(
        [&] { return stocks(nav) && stocks(nav)->cards().size() >= 7 && state->providers().capability.has_value(); }));
    ASSERT_TRUE(test::layoutsSettled());
    test::AccessibleEvents events;
    // The state polls on its own; every fifth poll reads the dossier list again.
    const qsizetype read = countOf(QStringLiteral("GET /research/state"));
    ASSERT_TRUE(waitForRequests(QStringLiteral("GET /research/state"), read + 3));
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(events.spoken(window.get()), QStringList());
}
