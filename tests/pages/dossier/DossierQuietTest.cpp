// A dossier at rest over refreshes that bring nothing new: a screen reader is told of nothing, and of what does
// change.

#include "DossierPageFixture.h"
#include "support/Eventually.h"
#include "support/AccessibleEvents.h"
#include "support/Settle.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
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

// A run over its ten steps tells a reader what each step changed and nothing it already knew: Stop is named as the run
// starts and not again at every step (its row stays, its status line says the new step), and each stage's coverage
// is told once, as "coverage N percent", not first by its figure alone; a chip of the filed stages is named once as
// it is made. Controls made and let go meanwhile count too.
TEST_F(DossierQuiet, ARunTellsAReaderOnlyWhatChanged)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"RELIANCE"_s);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(layoutsSettled());
    AccessibleEvents events;
    click(u"dossier.start"_s);
    ASSERT_TRUE(waitShown(u"dossier.verdict"_s));
    ASSERT_TRUE(test::eventually([&] { return !state->research().researchRunSubject; }));
    ASSERT_TRUE(layoutsSettled());
    const QStringList told = events.spokenAlsoGone(page.get());
    const QString all = told.join(u'\n');
    const auto about = [&](const QString &what) {
        QStringList lines;
        for (const QString &line : told) {
            if (line.contains(what))
                lines << line;
        }
        return lines;
    };
    const QStringList steps = about(u" dossier.runningRow: Working"_s);
    ASSERT_GE(steps.size(), 10) << "a line per step of the nine stages and the audit\n" << all.toStdString();
    for (qsizetype i = 1; i < steps.size(); ++i)
        EXPECT_NE(steps.at(i), steps.at(i - 1)) << "a step told again unchanged";
    EXPECT_LE(about(u": Stop"_s).size(), 2) << "Stop named again at the steps\n" << about(u": Stop"_s).join(u'\n').toStdString();
    const QStringList chips = about(u"NameChanged quorvanta::Chip "_s);
    for (qsizetype i = 1; i < chips.size(); ++i)
        EXPECT_NE(chips.at(i), chips.at(i - 1)) << "a chip named twice over as it is made";
    const QStringList coverage = about(u" coverage: "_s);
    EXPECT_EQ(QSet<QString>(coverage.begin(), coverage.end()).size(), coverage.size()) << "a coverage told twice\n"
                                                                                         << coverage.join(u'\n').toStdString();
    EXPECT_GE(coverage.size(), 9) << "each stage's coverage is told";
    for (const QString &line : coverage)
        EXPECT_TRUE(QRegularExpression(u"^NameChanged QLabel coverage: coverage \\d+ percent$"_s).match(line).hasMatch())
            << line.toStdString();
}

} // namespace
} // namespace quorvanta::test
