// Every dossier the demo's research list shows opens on its page, as the page asks the fake core for it, and a
// dossier the user opens starts at its first stage with nothing filed.

#include "DossierPageFixture.h"
#include "support/Eventually.h"

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

// Opens dossier pages against the demo core and holds what each page loads against the research
// list kept in AppState. The list has to be loaded before it is read, and a page has to finish
// loading before its detail is examined. One test walks through the listed subjects, giving each
// its own page; the other opens a new dossier, checks that it is untouched, then presses Start and
// waits for the first stage to change. The state and the page belong to the fixture.
class DemoDossiers : public DossierPageFixture
{
};

// Gives an empty list both when no reply has arrived and when the reply carries no dossiers, so
// callers need not test for either before asking for its size or contents.
QStringList listedSubjects(const AppState &s)
{
    QStringList subjects;
    const auto &list = s.research().researchResponse;
    if (list && list->dossiers) {
        for (const ResearchDossier &d : *list->dossiers)
            subjects << d.subject;
    }
    return subjects;
}

TEST_F(DemoDossiers, EveryListedDossierOpensAtTheStageTheListShows)
{
    ASSERT_TRUE(startDemoCore());
    ASSERT_TRUE(awaitTask(state->loadResearch(std::nullopt)));
    const QStringList subjects = listedSubjects(*state);
    // Keeps the loop below from passing on an empty list. It also shows that the reply and its
    // dossiers are present, which the next loop relies on when it dereferences them.
    ASSERT_GE(subjects.size(), 7);
    QMap<QString, QString> listedCursor;
    for (const ResearchDossier &d : *state->research().researchResponse->dossiers)
        listedCursor[d.subject] = d.stage_cursor.value_or(u"mandate"_s);

    for (const QString &subject : subjects) {
        SCOPED_TRACE(subject.toStdString());
        openPage(subject);
        ASSERT_TRUE(waitLoaded());
        const ResearchListResponse *detail = page->detail();
        ASSERT_NE(detail, nullptr);
        ASSERT_TRUE(detail->dossier.has_value());
        EXPECT_EQ(detail->dossier->subject, subject);
        // A missing cursor reads as mandate on both sides, so a dossier without one matches a list
        // entry that names the first stage outright.
        EXPECT_EQ(detail->dossier->stage_cursor.value_or(u"mandate"_s), listedCursor[subject]);
        ASSERT_TRUE(detail->stages.has_value());
        EXPECT_EQ(detail->stages->size(), 9);
        // The stages before the cursor are filed with findings about this company, not another listed one
        // (the two IT exporters name each other as competitors).
        const QMap<QString, QString> names{{u"RELIANCE"_s, u"Reliance"_s}, {u"TCS"_s, u"Tata Consultancy"_s},
                                           {u"HDFCBANK"_s, u"HDFC"_s},       {u"ASIANPAINT"_s, u"Asian Paints"_s},
                                           {u"ITC"_s, u"ITC"_s},             {u"MRF"_s, u"MRF"_s},
                                           {u"INFY"_s, u"Infosys"_s}};
        int filed = 0;
        for (const ResearchStage &stage : *detail->stages) {
            // A stage without a status counts as pending, so only stages with some other status
            // are counted and searched for company names.
            if (stage.status.value_or(u"pending"_s) == u"pending"_s)
                continue;
            ++filed;
            const QString findings = stage.findings_json.value_or(QString());
            for (auto it = names.cbegin(); it != names.cend(); ++it) {
                // The exemption works in both directions but for this pair alone: on the TCS page
                // Infosys may be named, while Reliance or HDFC still may not.
                const bool peers = QStringList{subject, it.key()} == QStringList{u"TCS"_s, u"INFY"_s}
                                   || QStringList{subject, it.key()} == QStringList{u"INFY"_s, u"TCS"_s};
                if (it.key() != subject && !peers) {
                    EXPECT_FALSE(findings.contains(it.value())) << stage.stage_key.toStdString() << " names "
                                                                << it.value().toStdString();
                }
            }
        }
        // The stages are listed in order, so the cursor's index is also the number of stages
        // before it: a cursor at valuation gives 5. An unknown cursor gives -1, which no count can
        // equal.
        const qsizetype cursorIndex = QStringList{u"mandate"_s, u"industry"_s, u"moat"_s, u"financials"_s,
                                                  u"management"_s, u"valuation"_s, u"premortem"_s, u"catalysts"_s,
                                                  u"synthesis"_s}.indexOf(listedCursor[subject]);
        // A closed dossier has all nine stages filed, wherever its cursor stands.
        EXPECT_EQ(filed, detail->dossier->status == u"closed"_s ? 9 : cursorIndex);
        page.reset();
    }
}

TEST_F(DemoDossiers, ANewDossierStartsAtItsFirstStage)
{
    ASSERT_TRUE(startDemoCore());
    // The dossier is opened before the list is loaded, and each call is awaited, so the list read
    // below is one fetched after WIPRO was added.
    ASSERT_TRUE(awaitTask(state->openDossier(u"WIPRO"_s, u"NSE"_s)));
    ASSERT_TRUE(awaitTask(state->loadResearch(std::nullopt)));
    EXPECT_TRUE(listedSubjects(*state).contains(u"WIPRO"_s));

    openPage(u"WIPRO"_s);
    ASSERT_TRUE(waitLoaded());
    const ResearchListResponse *detail = page->detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->dossier.has_value());
    EXPECT_EQ(detail->dossier->subject, u"WIPRO"_s);
    EXPECT_EQ(detail->dossier->stage_cursor.value_or(u"mandate"_s), u"mandate"_s);
    ASSERT_TRUE(detail->stages.has_value());
    // Fixes the count before the loop, which would pass without checking anything on an empty
    // list.
    ASSERT_EQ(detail->stages->size(), 9);
    for (const ResearchStage &stage : *detail->stages)
        EXPECT_EQ(stage.status.value_or(u"pending"_s), u"pending"_s) << stage.stage_key.toStdString();
    ASSERT_TRUE(waitShown(u"dossier.start"_s));
    EXPECT_EQ(shownText(u"dossier.runStatus"_s), u"Not started"_s);

    // Start files the first stage first.
    click(u"dossier.start"_s);
    // The detail is asked for again on every poll instead of reusing the pointer taken before the
    // click, and it may be null or lack stages while waiting.
    ASSERT_TRUE(test::eventually([&] { return page->detail() && page->detail()->stages
                                             && page->detail()->stages->at(0).status != u"pending"_s; }));
    EXPECT_EQ(page->detail()->stages->at(0).stage_key, u"mandate"_s);
    EXPECT_EQ(page->detail()->stages->at(1).status.value_or(u"pending"_s), u"pending"_s);
    // Ends the run that Start began, since the checks need nothing beyond the first stage.
    state->stopResearchRun();
}

} // namespace
} // namespace quorvanta::test
