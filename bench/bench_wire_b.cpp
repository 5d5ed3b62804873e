// bench-links: quorvanta_model
// Decoding speed of the research state in subject form: a dossier with nine stages whose findings documents
// are about 50 KB each, built deterministically here (the reply is about half a megabyte).

#include <model/ResearchListResponse.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// A lower limit, 51,200 bytes: rows are added until the compact document reaches it, so the
// finished one is somewhat larger.
constexpr int kFindingsBytes = 50 * 1024;

// A findings document of roughly kFindingsBytes: evidence rows with sources, figures and notes.
QString findingsDocument(const QString &stageKey, int seed)
{
    QJsonArray evidence;
    QJsonObject doc{{QStringLiteral("stage"), stageKey}, {QStringLiteral("summary"), QStringLiteral("Findings of the %1 stage").arg(stageKey)}};
    // The condition measures doc, which sees new rows only when the array is copied into it below.
    // The size therefore changes once per 16 rows, and the loop can end only just after such a
    // copy, with a multiple of 16 rows.
    for (int i = 0; QJsonDocument(doc).toJson(QJsonDocument::Compact).size() < kFindingsBytes; ++i) {
        // Ids stay distinct across stages while a stage has fewer than 1000 rows: seed 2, row 5
        // gives 2005.
        evidence.append(QJsonObject{
            {QStringLiteral("id"), seed * 1000 + i},
            {QStringLiteral("source"), QStringLiteral("https://www.example-filings.in/tcs/%1/%2").arg(stageKey).arg(i)},
            {QStringLiteral("figure"), 1000.0 + i * 3.25},
            {QStringLiteral("note"), QStringLiteral("Operating margin held at %1% in quarter %2 \"as reported\".").arg(20 + i % 7).arg(i)},
        });
        // First true at i = 15, when 16 rows exist. The assignment stores a copy, so later appends
        // don't reach doc until the next one.
        if (i % 16 == 15)
            doc[QStringLiteral("evidence")] = evidence;
    }
    doc[QStringLiteral("evidence")] = evidence;
    // Added after the size loop, so it doesn't reduce the number of evidence rows, and only this
    // stage carries it.
    if (stageKey == QLatin1String("valuation"))
        doc[QStringLiteral("fair_value_range")] = QJsonObject{{QStringLiteral("bear"), 3100}, {QStringLiteral("base"), 3950}, {QStringLiteral("bull"), 4800}};
    // Returned as text because findings_json holds a document inside a string. The outer reply
    // escapes it a second time: a quote within a note takes two characters here and four in the
    // reply, all of which the decoder has to undo.
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

QByteArray researchStateBody()
{
    // Order matters: the second benchmark takes its byte count from index 5, which is the
    // valuation stage.
    const QStringList keys = {QStringLiteral("mandate"), QStringLiteral("industry"), QStringLiteral("moat"),
                              QStringLiteral("financials"), QStringLiteral("management"), QStringLiteral("valuation"),
                              QStringLiteral("premortem"), QStringLiteral("catalysts"), QStringLiteral("synthesis")};
    QJsonArray stages;
    for (int i = 0; i < keys.size(); ++i) {
        // The index also serves as the seed. Valuation, at i = 5, gets id 75, evidence ids from
        // 5000 and a completion time 3,000 seconds after the first stage's. Coverage 0.8 agrees
        // with 8 filled of 10 required.
        stages.append(QJsonObject{
            {QStringLiteral("id"), 70 + i},
            {QStringLiteral("dossier_id"), 7},
            {QStringLiteral("stage_key"), keys.at(i)},
            {QStringLiteral("status"), QStringLiteral("complete")},
            {QStringLiteral("findings_json"), findingsDocument(keys.at(i), i)},
            {QStringLiteral("confidence"), 0.7},
            {QStringLiteral("coverage"), 0.8},
            {QStringLiteral("coverage_filled"), 8},
            {QStringLiteral("coverage_required"), 10},
            {QStringLiteral("completed_ts"), 1765500000.0 + i * 600},
        });
    }
    // The id has to stay equal to the dossier_id written into each stage above.
    const QJsonObject dossier{{QStringLiteral("id"), 7},
                              {QStringLiteral("subject"), QStringLiteral("TCS")},
                              {QStringLiteral("exchange"), QStringLiteral("NSE")},
                              {QStringLiteral("status"), QStringLiteral("open")},
                              {QStringLiteral("stage_cursor"), QStringLiteral("synthesis")},
                              {QStringLiteral("updated_ts"), 1765531000.0}};
    const QJsonObject body{{QStringLiteral("ok"), true},
                           {QStringLiteral("subject"), QStringLiteral("TCS")},
                           {QStringLiteral("dossier"), dossier},
                           {QStringLiteral("stages"), stages},
                           {QStringLiteral("completed"), QJsonArray::fromStringList(keys)},
                           {QStringLiteral("current_stage"), QStringLiteral("synthesis")},
                           {QStringLiteral("evidence_count"), 640},
                           {QStringLiteral("stale"), false}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void BM_DecodeResearchStateSubjectForm(benchmark::State &state)
{
    // Built before the loop, so generating it isn't timed, though it is repeated on each call of
    // this function.
    const QByteArray body = researchStateBody();
    for (auto _ : state) {
        auto decoded = quorvanta::decodeJson<quorvanta::ResearchListResponse>(body);
        if (!decoded) {
            state.SkipWithError("the generated research state did not decode");
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    // A plain value and not a rate: it shows the reply's size next to the timing, so a change in
    // the generator is visible in the results.
    state.counters["body_bytes"] = double(body.size());
}
BENCHMARK(BM_DecodeResearchStateSubjectForm)->Unit(benchmark::kMillisecond);

void BM_ValuationFindingsFromStages(benchmark::State &state)
{
    // Decoding happens once, outside the loop, so only the extraction is timed. A failed decode or
    // absent stages give an empty list.
    const auto decoded = quorvanta::decodeJson<quorvanta::ResearchListResponse>(researchStateBody());
    const QList<quorvanta::ResearchStage> stages = decoded ? decoded->stages.value_or(QList<quorvanta::ResearchStage>()) : QList<quorvanta::ResearchStage>();
    // The size test comes first because at(5) requires the element to exist. With no sixth stage
    // or no findings the count is 0, and so is the reported byte rate.
    const qsizetype findingsBytes = stages.size() > 5 && stages.at(5).findings_json ? stages.at(5).findings_json->toUtf8().size() : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvanta::ResearchStage::valuationFindings(stages));
    state.SetBytesProcessed(int64_t(state.iterations()) * findingsBytes);
}
BENCHMARK(BM_ValuationFindingsFromStages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
