// Every symbol a view shows beside its text, as a label's picture or a symbol view, is drawn twice as large at
// 200 % as at 100 %, as the text beside it grows: the chat's busy hourglass and its warnings' marks, the lock of
// Settings › Keys, the lock marks after the broker sheet's secret fields, the portfolio's marks, the empty and error
// views of the kit, the command palette and the news page. (The brand's logo is no symbol: it keeps its size in
// points.) Each view is made at the zoom, as a zoom change makes
// the window's content again.

#include "FakeAppearanceSource.h"
#include "ShellTestSupport.h"

#include "accounts/Venue.h"
#include "app/kit/AppStyle.h"
#include "app/kit/AssetClassTab.h"
#include "app/kit/ClassEmptyView.h"
#include "app/kit/OverviewErrorView.h"
#include "app/kit/SymbolView.h"
#include "app/shell/CommandPalette.h"
#include "model/SupervisorSnapshot.h"
#include "pages/chat/ChatPage.h"
#include "pages/news/NewsPage.h"
#include "pages/portfolio/ActivityView.h"
#include "pages/portfolio/IndexTape.h"
#include "pages/settings/keys/KeysPane.h"
#include "pages/settings/keys/VenueCredentialSheet.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace quorvanta::testing {

namespace {

// One symbol as the user meets it: the picture's size in layout pixels and the size of the widget showing it.
struct DrawnSymbol
{
    QString where;
    QSizeF picture;
    QSize widget;
};

// Every symbol under `root`, in the order its widgets were made: the labels that show a picture and the symbol
// views.
QList<DrawnSymbol> drawnSymbols(QWidget *root)
{
    QList<DrawnSymbol> found;
    const auto where = [](QWidget *w) {
        QStringList path;
        for (QWidget *at = w; at; at = at->parentWidget())
            if (!at->objectName().isEmpty())
                path.prepend(at->objectName());
        return path.join(QLatin1Char('/')) + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className());
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->pixmap().isNull())
            found.append({where(w), label->pixmap().deviceIndependentSize(), label->size()});
        else if (qobject_cast<SymbolView *>(w))
            found.append({where(w), QSizeF(w->size()), w->size()});
    }
    return found;
}

struct SymbolPlace
{
    const char *what;
    // Makes the view in `host` (a sheet: as a window over it) over the harness's state.
    std::function<QWidget *(ShellHarness &shell, QWidget *host)> make;
    // Symbols the view must show at least: the places named stay in the check.
    qsizetype atLeast;
};

void addTo(QWidget *host, QWidget *view)
{
    host->layout()->addWidget(view);
}

QList<SymbolPlace> symbolPlaces()
{
    return {
        {"the chat page: the busy banner's hourglass and a warning's mark",
         [](ShellHarness &shell, QWidget *host) {
             AppState &app = *shell.app;
             QWidget *page = makeChatPage(app, host);
             addTo(host, page);
             StatePayload s = app.conn().state.value_or(StatePayload());
             SupervisorSnapshot supervisor;
             supervisor.active = true;
             supervisor.concerns = {{QStringLiteral("stale"), QStringLiteral("Prices are 20 minutes old")}};
             s.supervisor = supervisor;
             app.applyStateReply(s);
             EXPECT_TRUE(test::eventually([&] { return page->findChild<QWidget *>(QStringLiteral("chat.warning.0")); }))
                 << "the warning never came";
             return page;
         },
         2},
        {"Settings › Keys: the read-only banner's lock",
         [](ShellHarness &shell, QWidget *host) {
             auto *pane = new KeysPane(*shell.app, host);
             addTo(host, pane);
             return pane;
         },
         1},
        {"the broker credentials sheet: the locks after API secret and Access token",
         [](ShellHarness &shell, QWidget *host) { return new VenueCredentialSheet(*shell.app, Venue::zerodhaKite, host); }, 2},
        {"the portfolio's activity warning and an index card's marks",
         [](ShellHarness &shell, QWidget *host) {
             auto *both = new QWidget(host);
             auto *column = new QVBoxLayout(both);
             column->addWidget(new ActivityView(*shell.app, Clock::system(), both));
             column->addWidget(new IndexCard(both));
             addTo(host, both);
             return both;
         },
         3},
        {"the kit's empty class and overview error views",
         [](ShellHarness &, QWidget *host) {
             auto *both = new QWidget(host);
             auto *column = new QVBoxLayout(both);
             column->addWidget(new ClassEmptyView(AssetClassTabs::all().first(), both));
             column->addWidget(new OverviewErrorView(QStringLiteral("The overview could not be read."), both));
             addTo(host, both);
             return both;
         },
         2},
        {"the command palette's search glass and its commands' symbols",
         [](ShellHarness &shell, QWidget *host) {
             auto *palette = new CommandPalette(*shell.app, host);
             addTo(host, palette);
             return palette;
         },
         2},
        {"the news page: the providers' note lock and the Update symbol",
         [](ShellHarness &shell, QWidget *host) {
             QWidget *page = makeNewsPage(*shell.app, host);
             addTo(host, page);
             return page;
         },
         2},
    };
}

} // namespace

TEST(SymbolZoom, EverySymbolBesideTextIsDrawnTwiceAsLargeAt200Percent)
{
    ScopedDesktop desktop{/*reduceMotion=*/true};
    ShellHarness shell;
    AppStyle::install();
    const QList<SymbolPlace> places = symbolPlaces();
    std::map<double, QList<QList<DrawnSymbol>>> drawn;
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        AppStyle::apply();
        for (const SymbolPlace &place : places) {
            SCOPED_TRACE(::testing::Message() << place.what << " at " << zoom);
            QWidget host;
            new QVBoxLayout(&host);
            QWidget *view = place.make(shell, &host);
            host.resize(1000, 800);
            host.show();
            view->show();
            QApplication::processEvents();
            drawn[zoom].append(drawnSymbols(view));
            if (view->isWindow())
                view->hide();
        }
    }
    for (qsizetype i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(places[i].what);
        const QList<DrawnSymbol> &at100 = drawn[1.0].value(i);
        const QList<DrawnSymbol> &at200 = drawn[2.0].value(i);
        EXPECT_GE(at100.size(), places[i].atLeast) << "the symbols named are not all shown";
        ASSERT_EQ(at100.size(), at200.size()) << "another set of symbols at 200 %";
        for (qsizetype k = 0; k < at100.size(); ++k) {
            SCOPED_TRACE(at100[k].where.toStdString());
            const QSizeF a = at100[k].picture, b = at200[k].picture;
            ASSERT_GT(a.width(), 0);
            // Twice as large, give or take the rounding of a size taken from a font's.
            EXPECT_NEAR(b.width(), 2 * a.width(), 1.0) << a.width() << " → " << b.width();
            EXPECT_NEAR(b.height(), 2 * a.height(), 1.0) << a.height() << " → " << b.height();
            EXPECT_NEAR(at200[k].widget.width(), 2 * at100[k].widget.width(), 1.0)
                << at100[k].widget.width() << " → " << at200[k].widget.width();
        }
    }
    UiScale::resetForTesting();
    AppStyle::apply();
}

} // namespace quorvanta::testing
