// A page open while the core restarts under it reads its data again from the core that comes back, without being
// opened again, in the whole window over the demo core. The page is open on the first core's data; the core is then
// told to vary what the page's read shows (see the fake core's control routes) and is killed, as a crash would end
// it; the supervisor starts it again, and the page shows a reply of the core that came back. None of these pages reads
// its data on a timer of its own in this window (the state's batch of loads is off here), so a read after the restart
// is the page's own answer to the core coming back.

#include "ShellDemoPages.h"
#include "support/Eventually.h"

#include "app/kit/AppStyle.h"
#include "app/shell/RootView.h"
#include "support/ControlCalls.h"
#include "support/QtPrinters.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <csignal>
#include <functional>

namespace quorvanta::testing {

namespace {

// What the page shows a reader: the names, descriptions and tips of its shown widgets, the texts of its labels and
// buttons, and every row of its shown lists.
QString restartShownData(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page))
            continue;
        out << w->accessibleName() << w->accessibleDescription() << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            for (int row = 0; row < view->model()->rowCount(); ++row)
                out << view->model()->index(row, 0).data().toString();
        }
    }
    return out.join(QChar(0x1f));
}

// One open page: how the user gets there, the read that brings its data, and what of the reply the core that comes
// back changes (JSON paths into the reply).
struct RestartCase
{
    const char *name;
    std::function<void(AppState &)> screen;
    QString read; // "METHOD /path"
    QStringList varied;
};

QList<RestartCase> restartCases()
{
    return {
        {"research-list", [](AppState &app) { openResearch(app, ResearchMode::stocks); },
         QStringLiteral("GET /research/state"), {QStringLiteral("dossiers.*.subject")}},
        {"ipo-list", [](AppState &app) { openResearch(app, ResearchMode::ipos); }, QStringLiteral("GET /ipo/list"),
         {QStringLiteral("offerings.*.name")}},
        {"stock-dossier", [](AppState &app) { openResearch(app, ResearchMode::stocks, QStringLiteral("TCS")); },
         QStringLiteral("GET /research/state"), {QStringLiteral("brief.edge_sentence"), QStringLiteral("stages.*.coverage_filled")}},
        {"ipo-dossier",
         [](AppState &app) {
             openResearch(app, ResearchMode::ipos);
             app.setIpoOpenOfferingID(QStringLiteral("ipo_nilgiri"));
         },
         QStringLiteral("GET /ipo/state"), {QStringLiteral("offering.name")}},
    };
}

void PrintTo(const RestartCase &c, std::ostream *out)
{
    *out << c.name;
}

class ShellCoreRestart : public ::testing::TestWithParam<RestartCase>
{
protected:
    void TearDown() override { UiScale::resetForTesting(); }
};

} // namespace

TEST_P(ShellCoreRestart, AnOpenPageReadsItsDataFromTheCoreThatCameBack)
{
    const RestartCase &c = GetParam();
    DemoWindow demo(QSize(1040, 680));
    ShellHarness &shell = demo.shell;
    MainWindow &window = demo.window;
    ASSERT_EQ(window.gate(), MainWindow::Gate::root);
    ASSERT_TRUE(test::eventually([&] { return shell.app->conn().connection == AppState::Conn::connected; }));
    RootView *root = window.findChild<RootView *>();
    ASSERT_TRUE(root);

    ControlTraffic traffic(*shell.app);
    c.screen(*shell.app);
    ASSERT_TRUE(test::eventually([&] { return !root->isAnimating(); }));
    ASSERT_TRUE(traffic.awaitAnswered());
    ASSERT_TRUE(test::layoutsSettled());
    QWidget *page = root->page();
    ASSERT_TRUE(page);
    const QString path = c.read.section(QLatin1Char(' '), 1);
    ASSERT_FALSE(shell.fakeCore->requestsTo(c.read).isEmpty()) << "the page never read its data";
    const QString before = restartShownData(page);

    // The core that comes back holds the page's data otherwise; the first one answers no further read of it.
    shell.fakeCore->setScenario(
        {{"demo", true}, {"control", QJsonObject{{c.read, QJsonObject{{"vary", QJsonArray::fromStringList(c.varied)}}}}}});
    const BridgeClient first = *shell.app->client();
    const QList<QJsonObject> starts = shell.fakeCore->starts();
    ASSERT_FALSE(starts.isEmpty());
    test::ControlCalls calls;
    ASSERT_EQ(::kill(pid_t(starts.last().value(QStringLiteral("pid")).toInteger()), SIGKILL), 0);
    ASSERT_TRUE(test::eventually(
        [&] { return shell.app->client() && shell.app->client()->token() != first.token(); }))
        << "the core never came back";

    ASSERT_TRUE(calls.awaitEnded(path, 1)) << "the page never read its data from the core that came back";
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_NE(restartShownData(page), before) << "the page still shows what the core that went held";
    EXPECT_EQ(root->page(), page) << "the page was made again instead of reading its data again";
}

INSTANTIATE_TEST_SUITE_P(EveryOpenPage, ShellCoreRestart, ::testing::ValuesIn(restartCases()),
                         [](const ::testing::TestParamInfo<RestartCase> &info) {
                             return QString::fromLatin1(info.param.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

} // namespace quorvanta::testing
