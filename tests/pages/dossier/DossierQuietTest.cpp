// A dossier at rest over refreshes that bring nothing new: a screen reader is told of nothing, and of what does
// change.

#include "DossierPageFixture.h"
#include "support/AccessibleEvents.h"
#include "support/Settle.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QJsonDocument>

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

class DossierQuiet : public DossierPageFixture
{
};

TEST_F(DossierQuiet, RefreshesThatChangeNothingTellAReaderNothing)
{
    ASSERT_TRUE(startDemoCore());
    // The held price the position card shows is the canned overview's, not the demo portfolio's moving one.
    QFile canned(fixturesDir() + QStringLiteral("/wire/portfolio.overview.json"));
    ASSERT_TRUE(canned.open(QIODevice::ReadOnly));
    script({{u"GET /portfolio/overview"_s, QJsonObject{{u"json"_s, QJsonDocument::fromJson(canned.readAll()).object()}}}});
    // TCS waits on two data requests with its stages' coverage; INFY is closed with its verdict and audit.
    for (const QString &subject : {u"TCS"_s, u"INFY"_s}) {
        SCOPED_TRACE(subject.toStdString());
        openPage(subject);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(layoutsSettled());
        AccessibleEvents events;
        // Each poll of the state refreshes the page; every fifth reads the portfolio and the dossier list again.
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(awaitTask(state->refresh()));
        ASSERT_TRUE(layoutsSettled());
        EXPECT_EQ(events.spoken(page.get()), QStringList());
    }

    // What does change is told: the data requests answered, Supply data loses its count.
    openPage(u"TCS"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(layoutsSettled());
    ASSERT_EQ(shown<QAbstractButton>(u"dossier.supplyData"_s)->accessibleName(), u"Supply data (2 pending)"_s);
    ResearchListResponse answered = *page->detail();
    answered.pending_inputs = QList<ResearchInput>();
    AccessibleEvents events;
    page->setDetailForTesting(answered);
    ASSERT_TRUE(layoutsSettled());
    EXPECT_TRUE(events.spoken(page.get()).contains(u"NameChanged quorvanta::ActionButton dossier.supplyData: Supply data"_s))
        << events.spoken(page.get()).join(u'\n').toStdString();
}

} // namespace
} // namespace quorvanta::test
