// Pictures of the dossier page's main states, light and dark, at the page size of the smallest window:
// running, paused, closed with its verdict, and a failed load.

#include "DossierPageFixture.h"
#include "support/Eventually.h"
#include "support/Settle.h"
#include "support/TestPaths.h"

#include "app/FakeAppearanceSource.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

class DossierScreenshots : public DossierPageFixture
{
protected:
    // The page area of the smallest main window (the sidebar takes the rest).
    static constexpr QSize kSmallest{820, 680};

    void shoot(const QString &name)
    {
        quorvanta::test::settle(); // laid out, queued shows done
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        for (bool dark : {false, true}) {
            desktop.setDark(dark);
            quorvanta::test::settle();
            const QString file = out + u"/dossier-"_s + name + (dark ? u"-dark"_s : u"-light"_s) + u".png"_s;
            EXPECT_TRUE(page->grab().save(file)) << file.toStdString();
        }
        desktop.setDark(false);
    }

    // A taller picture of the whole column as it scrolls.
    void shootWhole(const QString &name)
    {
        auto *scroll = page->findChild<QScrollArea *>(u"dossier.scroll"_s);
        const QString out = quorvanta::test::testOutputDir();
        quorvanta::test::settle();
        for (bool dark : {false, true}) {
            desktop.setDark(dark);
            quorvanta::test::settle();
            const QString file = out + u"/dossier-"_s + name + (dark ? u"-dark"_s : u"-light"_s) + u".png"_s;
            EXPECT_TRUE(scroll->widget()->grab().save(file)) << file.toStdString();
        }
        desktop.setDark(false);
    }

    testing::ScopedDesktop desktop{true};
};

TEST_F(DossierScreenshots, Running)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"RELIANCE"_s, kSmallest);
    ASSERT_TRUE(waitLoaded());
    p.startRun();
    ASSERT_TRUE(test::eventually([&] { return p.detail() && p.detail()->stages
                                             && p.detail()->stages->at(2).status == u"complete"_s; }));
    // Hold the run on its current turn for the pictures, however long they take.
    script({{"POST /research/advance", held(QJsonObject{}, u"advance"_s)}});
    p.setExpandedStage(u"mandate"_s);
    ASSERT_TRUE(waitShown(u"dossier.stop"_s));
    shoot(u"running"_s);
    shootWhole(u"running-whole"_s);
    p.stopRun();
    release(u"advance"_s);
}

TEST_F(DossierScreenshots, Paused)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"TCS"_s, kSmallest);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.screen.dcf"_s));
    shoot(u"paused"_s);
}

TEST_F(DossierScreenshots, ClosedWithVerdict)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s, kSmallest);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitShown(u"dossier.rangeComparison"_s));
    ASSERT_TRUE(waitShown(u"dossier.screen.dcf"_s));
    shoot(u"closed"_s);
    p.setExpandedStage(u"industry"_s);
    shootWhole(u"closed-whole"_s);
    p.setExpandedStage(u"management"_s);
    quorvanta::test::settle();
    p.setExpandedStage(u"valuation"_s);
    shootWhole(u"closed-valuation-findings"_s);
}

TEST_F(DossierScreenshots, FailedLoad)
{
    ASSERT_TRUE(startDemoCore());
    script({{"GET /research/state", fault(500, u"The dossier store is offline."_s)}});
    openPage(u"TCS"_s, kSmallest);
    ASSERT_TRUE(waitShown(u"dossier.loadError"_s));
    shoot(u"failed-load"_s);
}

} // namespace
} // namespace quorvanta::test
