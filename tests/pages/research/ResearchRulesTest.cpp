// Tables of the Research page's pure rules.

#include "pages/research/AuditRules.h"
#include "pages/research/BriefRules.h"
#include "pages/research/DossierListRules.h"
#include "pages/research/InputCardRules.h"
#include "pages/research/MacroRules.h"
#include "pages/research/NumberText.h"
#include "pages/research/PickerRules.h"
#include "pages/research/PlanningRules.h"
#include "pages/research/StatementsRules.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>

using namespace quorvanta;


namespace {

// Expected texts hold characters outside ASCII, such as ₹, · and —, so each literal is decoded as
// UTF-8. QString treats a null and an empty string as equal, so comparisons against s("") or
// QString() below cannot tell the two apart.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Only status and cursor vary between cases; id and subject are fixed filler. Passing std::nullopt
// leaves the field unset, which is a different input from an empty text.
ResearchDossier dossier(std::optional<QString> status, std::optional<QString> cursor)
{
    ResearchDossier d;
    d.id = 1;
    d.subject = QStringLiteral("TCS");
    d.status = status;
    d.stage_cursor = cursor;
    return d;
}

// The strict parser takes the text exactly as given: the whole of it must be a number, with no
// blanks, units or group commas around or inside it.
TEST(NumberTextTest, WholeTextParsing)
{
    struct Case
    {
        const char *text;
        std::optional<double> expected;
    };
    // Signs, exponents, a bare leading or trailing point and hexadecimal are accepted, so "0x10"
    // gives 16. A blank on either side is enough to refuse the text, so callers that want to
    // tolerate blanks have to strip them first.
    const Case cases[] = {
        {"6.5", 6.5},     {"-2", -2},       {"+3.25", 3.25}, {"1e3", 1000},  {"1E-2", 0.01}, {"0x10", 16},
        {".5", 0.5},      {"5.", 5},        {"", std::nullopt}, {" 6.5", std::nullopt}, {"\n6.5", std::nullopt},
        {"6.5 ", std::nullopt}, {"6.5%", std::nullopt}, {"12abc", std::nullopt}, {"1,5", std::nullopt},
        {"₹100", std::nullopt}, {"e5", std::nullopt}, {"--1", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto value = NumberText::parseWhole(s(c.text));
        // ASSERT rather than EXPECT, because a mismatch leaves one side without a value to
        // dereference. It returns from the test, so later rows of the table are not reached after
        // such a failure.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.expected) << c.text;
        }
    }
    // Infinity and NaN count as parsed numbers here, so finiteness is a separate check for the
    // callers; the input card, macro and planning tests below each refuse them. They stand outside
    // the table because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isinf(*NumberText::parseWhole(s("inf"))));
    EXPECT_TRUE(std::isnan(*NumberText::parseWhole(s("nan"))));
}

TEST(NumberTextTest, CommasAndBlanksForTheInputCard)
{
    struct Case
    {
        const char *text;
        std::optional<double> expected;
    };
    // Commas are removed without checking the grouping: "1,23,456.5" gives 123456.5, and "1,5"
    // gives 15, not 1.5. Spaces and tabs at the ends are accepted, but a leading newline or an
    // inner blank still refuses the text, and a lone comma leaves nothing to parse.
    const Case cases[] = {
        {" 2,450.75 ", 2450.75}, {"1,23,456.5", 123456.5}, {"1,5", 15}, {"\t1e3\t", 1000},
        {"12 %", std::nullopt}, {"\n5", std::nullopt}, {",", std::nullopt}, {"5 5", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto value = NumberText::parseWithoutCommas(s(c.text));
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.expected) << c.text;
        }
    }
}

TEST(DossierListRulesTest, StageTableAndCardStatuses)
{
    const auto &labels = DossierListRules::stageLabels();
    // The size is asserted first because front(), back() and the fixed index below need a filled
    // list. The order of the table matters too: the rail cases count a stage as complete by its
    // position before the cursor.
    ASSERT_EQ(labels.size(), 9);
    EXPECT_EQ(labels.front().name, s("1 · Mandate & Identity"));
    EXPECT_EQ(labels[5].key, s("valuation"));
    EXPECT_EQ(labels.back().name, s("9 · Synthesis & Verdict"));

    // Turns one dossier into a nine-character rail, one character per stage in table order, with C
    // for complete and a dot for any other status. One string comparison then covers all nine
    // cards.
    auto statuses = [](const ResearchDossier &d) {
        QString out;
        for (const auto &label : DossierListRules::stageLabels())
            out += DossierListRules::cardStatus(d, label.key) == QLatin1String("complete") ? QLatin1Char('C') : QLatin1Char('.');
        return out;
    };
    struct Case
    {
        std::optional<QString> status;
        std::optional<QString> cursor;
        const char *rail;
        bool pillComplete;
        const char *pill;
    };
    // A status of exactly "complete" fills the rail whatever the cursor says. Otherwise the stages
    // before the cursor are complete: valuation has index 5, so five C come first. An unknown
    // cursor completes nothing, though the pill still shows its raw text, and a missing one reads
    // as mandate. The match is case-sensitive, so "Complete" with cursor moat, index 2, gives only
    // two C.
    const Case cases[] = {
        {s("complete"), s("mandate"), "CCCCCCCCC", true, "complete"},
        {s("open"), s("valuation"), "CCCCC....", false, "at valuation"},
        {std::nullopt, std::nullopt, ".........", false, "at mandate"},
        {s("open"), s("elsewhere"), ".........", false, "at elsewhere"},
        {s("open"), s("synthesis"), "CCCCCCCC.", false, "at synthesis"},
        {s("Complete"), s("moat"), "CC.......", false, "at moat"},
    };
    for (const Case &c : cases) {
        const ResearchDossier d = dossier(c.status, c.cursor);
        EXPECT_EQ(statuses(d), s(c.rail)) << c.rail;
        const auto pill = DossierListRules::pillFor(d);
        EXPECT_EQ(pill.complete, c.pillComplete);
        EXPECT_EQ(pill.text, s(c.pill));
    }
    // A key that is not in the stage table is pending, even though the dossier's cursor is well
    // past the first stage.
    EXPECT_EQ(DossierListRules::cardStatus(dossier(s("open"), s("valuation")), s("unknown")), s("pending"));
}

TEST(DossierListRulesTest, InputsTileAndListArea)
{
    // The count appears only when it is above zero, both in the visible text and in the accessible
    // name.
    EXPECT_EQ(DossierListRules::inputsTileText(0), s("Inputs"));
    EXPECT_EQ(DossierListRules::inputsTileText(3), s("Inputs (3)"));
    EXPECT_EQ(DossierListRules::inputsTileAccessibleName(0), s("Research inputs"));
    EXPECT_EQ(DossierListRules::inputsTileAccessibleName(1), s("Research inputs, 1 pending"));
    using A = DossierListRules::Area;
    struct Case
    {
        bool response;
        int count;
        bool error;
        A area;
    };
    // Cards win over everything: with two dossiers in hand, an error does not replace the list.
    // With none, an error wins over both loading and empty. Empty therefore needs a response, no
    // rows and no error, and loading is what remains before the first response.
    const Case cases[] = {
        {false, 0, false, A::loading}, {false, 0, true, A::error}, {true, 0, true, A::error},
        {true, 2, true, A::cards},     {true, 2, false, A::cards}, {true, 0, false, A::empty},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DossierListRules::areaFor(c.response, c.count, c.error), c.area) << c.response << c.count << c.error;
}

TEST(PickerRulesTest, RowsFromHoldingsAndResults)
{
    // Exchange and venue stay optional so that the cases can tell a missing value from a given
    // one; symbol and asset class are always set.
    auto holding = [](const char *symbol, std::optional<QString> exchange, std::optional<QString> venue, const char *cls) {
        EnrichedHolding h;
        h.symbol = s(symbol);
        h.exchange = exchange;
        h.venue = venue;
        h.assetClass = s(cls);
        return h;
    };
    const QList<EnrichedHolding> holdings{
        holding("tcs", s("nse"), s("Zerodha"), "equity"),
        holding("TCS", s("NSE"), s("Groww"), "equity"),   // same listing from a second venue: skipped
        holding("TCS", s("BSE"), std::nullopt, "equity"), // same symbol, other exchange: kept
        holding("GOLDBEES", s("NSE"), std::nullopt, "etf"),
        holding("INFY", std::nullopt, std::nullopt, "equity"),
    };
    // The query " t " does not filter the held rows: INFY has no T and still appears. GOLDBEES is
    // the one left out, and it differs in its asset class. Five holdings less that one and the
    // duplicate TCS on NSE leave three rows.
    const auto rows = PickerRules::rows(s(" t "), holdings, {});
    ASSERT_EQ(rows.size(), 3);
    // Symbol and exchange are uppercased before the id is built, which is how "tcs" on "nse" and
    // "TCS" on "NSE" become one listing. The first holding met supplies the venue in the detail,
    // so Zerodha stays and Groww is not mentioned.
    EXPECT_EQ(rows[0], (PickerRules::Row{s("held:TCS|NSE"), s("TCS"), s("NSE"), s("held · Zerodha")}));
    EXPECT_EQ(rows[1].id, s("held:TCS|BSE"));
    EXPECT_EQ(rows[1].detail, s("held"));
    // A holding without an exchange keeps the separator in its id with nothing after it, so it
    // cannot collide with the same symbol on a known exchange.
    EXPECT_EQ(rows[2].id, s("held:INFY|"));
    EXPECT_EQ(rows[2].exchange, QString());

    const QList<SymbolMatch> results{{s("TCS"), s("NSE"), s("Tata Consultancy Services Ltd"), s("TCS.NS")}};
    // With a search result at hand the held rows are gone, although two of the holdings match
    // "tcs" on other listings or venues. The row takes its id from the result's own symbol, not
    // from the "held:" scheme.
    const auto searched = PickerRules::rows(s("tcs"), holdings, results);
    ASSERT_EQ(searched.size(), 1);
    EXPECT_EQ(searched[0].id, s("TCS.NS"));
    EXPECT_EQ(PickerRules::accessibleText(searched[0]), s("TCS on NSE, Tata Consultancy Services Ltd"));
    // The row for free text is trimmed and uppercased, and its id is the fixed word "typed",
    // whatever the text is.
    EXPECT_EQ(PickerRules::typed(s("  reliance ")), (PickerRules::Row{s("typed"), s("RELIANCE"), QString(), s("typed")}));
}

TEST(PickerRulesTest, SelectionMovesAndOpens)
{
    // The values are id, symbol, exchange and detail in that order. Selection works on the id
    // alone, so the blank fields do not matter here.
    const QList<PickerRules::Row> rows{{s("a"), s("A"), s(""), s("")}, {s("b"), s("B"), s(""), s("")},
                                       {s("c"), s("C"), s(""), s("")}};
    EXPECT_EQ(PickerRules::moveSelection(rows, s("b"), 1), s("c"));
    // Movement stops at both ends instead of wrapping round. With no selection, or with an id that
    // is no longer in the list, a move in either direction lands on the first row.
    EXPECT_EQ(PickerRules::moveSelection(rows, s("c"), 1), s("c"));
    EXPECT_EQ(PickerRules::moveSelection(rows, s("a"), -1), s("a"));
    EXPECT_EQ(PickerRules::moveSelection(rows, std::nullopt, -1), s("a"));
    EXPECT_EQ(PickerRules::moveSelection(rows, s("gone"), 1), s("a"));
    EXPECT_EQ(PickerRules::moveSelection({}, std::nullopt, 1), std::nullopt);
    // After the rows change, a selection that still exists is kept and a vanished one falls back
    // to the first row. An empty list clears the selection, so no stale id survives it.
    EXPECT_EQ(PickerRules::syncSelection(rows, s("c")), s("c"));
    EXPECT_EQ(PickerRules::syncSelection(rows, s("gone")), s("a"));
    EXPECT_EQ(PickerRules::syncSelection({}, s("a")), std::nullopt);
    // Opening without a selection takes the first row. On an empty list there is no row to return
    // even if an id is still passed, so the result must be checked before it is dereferenced.
    EXPECT_EQ(PickerRules::rowToOpen(rows, std::nullopt)->id, s("a"));
    EXPECT_EQ(PickerRules::rowToOpen(rows, s("b"))->id, s("b"));
    EXPECT_FALSE(PickerRules::rowToOpen({}, s("b")));
    // The open subject is compared as the open step sends it.
    EXPECT_TRUE(PickerRules::isOpened(s("M&M"), {s("x"), s(" m&m "), s("NSE"), s("")}));
    EXPECT_FALSE(PickerRules::isOpened(std::nullopt, {s("x"), s("TCS"), s(""), s("")}));
    EXPECT_FALSE(PickerRules::isOpened(s("TCS"), {s("x"), s("INFY"), s(""), s("")}));
}

TEST(BriefRulesTest, FalsifiersMustBeThreeDistinctTexts)
{
    const QStringList candidates{s("Margin below 18%"), s("Debt above 1.5x"), s("Pledge above 5%")};
    struct Case
    {
        QSet<QString> picked;
        QStringList written;
        const char *edge;
        qsizetype chosen;
        bool canFile;
    };
    // Blank written texts are not counted, so "a", " " and "b" make two. A blank edge blocks
    // filing even with three falsifiers. Three is a minimum, not an exact number: three ticked
    // candidates and two written ones make five and can be filed.
    const Case cases[] = {
        {{s("Margin below 18%"), s("Debt above 1.5x")}, {s("Own one")}, "An edge", 3, true},
        {{s("Margin below 18%"), s("Debt above 1.5x")}, {}, "An edge", 2, false},
        // A text picked and also written counts once.
        {{s("Margin below 18%"), s("Debt above 1.5x")}, {s("Margin below 18%")}, "An edge", 2, false},
        {{}, {s("a"), s(" "), s("b")}, "An edge", 2, false},
        {{}, {s("a"), s("b"), s("c")}, " \n ", 3, false},
        {{}, {s("a"), s("b"), s("c")}, "x", 3, true},
        {QSet<QString>(candidates.begin(), candidates.end()), {s("d"), s("e")}, "x", 5, true},
    };
    for (const Case &c : cases) {
        // canFile is given the merged list, not the raw ticks and texts. Duplicates and blanks are
        // already gone by then, so its count is of distinct texts.
        const QStringList chosen = BriefRules::chosenFalsifiers(candidates, c.picked, c.written);
        EXPECT_EQ(chosen.size(), c.chosen) << chosen.join(u'|').toStdString();
        EXPECT_EQ(BriefRules::canFile(s(c.edge), chosen), c.canFile) << chosen.join(u'|').toStdString();
    }
    // Ticked candidates in the core's order, then the written ones.
    EXPECT_EQ(BriefRules::chosenFalsifiers(candidates, {s("Pledge above 5%"), s("Margin below 18%")}, {s("z")}),
              (QStringList{s("Margin below 18%"), s("Pledge above 5%"), s("z")}));
    EXPECT_EQ(BriefRules::counterText(5), s("5 of 3"));
    // A draft is trimmed before it is added. A blank one, or one already in the list, yields
    // nothing to add.
    EXPECT_EQ(BriefRules::draftToAdd(s("  new one "), {}), s("new one"));
    EXPECT_EQ(BriefRules::draftToAdd(s("dup"), {s("dup")}), std::nullopt);
    EXPECT_EQ(BriefRules::draftToAdd(s("  "), {}), std::nullopt);
}

TEST(InputCardRulesTest, ChecksAndBodies)
{
    // A named zone fixes the offset in the expected as-of text, +05:30, so the result does not
    // depend on the time zone of the machine running the tests.
    const QTimeZone ist(QByteArrayLiteral("Asia/Kolkata"));
    const QDateTime asOf(QDate(2026, 3, 5), QTime(14, 30, 12), ist);
    // The label is always set and pasteMode is left at its default, which is paste: the cases for
    // a picked file have to switch it off themselves.
    auto answer = [&](const char *kind, const char *value, const char *label) {
        InputCardRules::Answer a;
        a.kind = s(kind);
        a.valueText = s(value);
        a.sourceLabel = s(label);
        a.asOf = asOf;
        return a;
    };
    struct Refusal
    {
        InputCardRules::Answer answer;
        const char *message;
    };
    // Text made only of newlines counts as an empty upload, though newlines around real text are
    // kept, as the paste case further down shows.
    InputCardRules::Answer emptyPaste = answer("document", "", "Annual report");
    emptyPaste.pastedText = s("\n\n");
    InputCardRules::Answer noFile = answer("document", "", "Annual report");
    noFile.pasteMode = false;
    // The label is checked before the value: the first row has both blank and gets the label's
    // message. Units are not stripped, so "12%" and "12 crore" are not numbers. "inf", "-nan" and
    // "1e400", which is too large for a double, do parse and are refused by the later finiteness
    // check with its own message.
    const Refusal refusals[] = {
        {answer("value", "", "   "), "A source label is required — name the document or page the figure comes from."},
        {answer("value", "12%", "Q2 deck"), "The value must be a number."},
        {answer("value", "12 crore", "Q2 deck"), "The value must be a number."},
        {answer("value", "inf", "Q2 deck"), "The value must be a finite number."},
        {answer("value", "-nan", "Q2 deck"), "The value must be a finite number."},
        {answer("value", "1e400", "Q2 deck"), "The value must be a finite number."},
        {emptyPaste, "The upload is empty."},
        {noFile, "Upload a file or paste text."},
    };
    for (const Refusal &r : refusals) {
        const auto body = InputCardRules::buildSubmit(41, r.answer, ist);
        // The result holds either a body or a message. Stopping here if a body came back keeps
        // error() from being called on a result that has none.
        ASSERT_FALSE(body.has_value()) << r.message;
        EXPECT_EQ(body.error(), s(r.message));
    }

    // The figure goes through the lenient parser, so blanks and commas are accepted, and the label
    // is trimmed. The as-of time is written with seconds and the zone's offset.
    const auto value = InputCardRules::buildSubmit(41, answer("value", " 2,450.75 ", " Q2 FY26 deck, p.14 "), ist);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->mode, s("value"));
    EXPECT_DOUBLE_EQ(*value->value, 2450.75);
    EXPECT_EQ(value->as_of, s("2026-03-05T14:30:12+05:30"));
    EXPECT_EQ(value->source_label, s("Q2 FY26 deck, p.14"));
    // Each way of answering fills only its own fields; a value must not carry leftovers of an
    // upload, and the cases below check the reverse.
    EXPECT_FALSE(value->text || value->content_base64 || value->filename);

    InputCardRules::Answer pasted = answer("document", "", "Call transcript");
    pasted.pastedText = s("\nVolumes grew 6%.\n");
    const auto paste = InputCardRules::buildSubmit(45, pasted, ist);
    ASSERT_TRUE(paste.has_value());
    EXPECT_EQ(paste->mode, s("upload"));
    EXPECT_EQ(paste->text, s("\nVolumes grew 6%.\n")); // sent as typed
    EXPECT_FALSE(paste->value);

    // An empty kind is handled as a document, in line with kindText below. With paste mode off the
    // picked file is sent as base64 text with its name, and the text field stays unset.
    InputCardRules::Answer file = answer("", "", "Annual report");
    file.pasteMode = false;
    file.picked = PickedUpload{s("ar.pdf"), s("JVBERi0="), 5};
    const auto upload = InputCardRules::buildSubmit(42, file, ist);
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->content_base64, s("JVBERi0="));
    EXPECT_EQ(upload->filename, s("ar.pdf"));
    EXPECT_FALSE(upload->text);

    // Skipping needs no label and no date, so it does not pass through the checks of buildSubmit.
    const auto skip = InputCardRules::skipBody(42);
    EXPECT_EQ(skip.mode, s("skip"));
    EXPECT_FALSE(skip.as_of || skip.source_label || skip.value);
}

TEST(InputCardRulesTest, SizeLabelsAndReceipts)
{
    // Below 1024 the size is in bytes, below 1048576 in whole KB, and from there in MB with one
    // decimal. The unit is chosen before rounding: 1048575 bytes is 1023.999 KB, which shows as
    // "1024 KB" and does not move up to "1.0 MB". 5000000 / 1048576 is 4.77, shown as 4.8.
    const std::pair<qint64, const char *> sizes[] = {{0, "0 B"},        {1023, "1023 B"},     {1024, "1 KB"},
                                                     {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5000000, "4.8 MB"}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(InputCardRules::sizeLabel(bytes), s(text)) << bytes;

    ResearchInputResolution skipped;
    skipped.ok = true;
    skipped.status = s("skipped");
    EXPECT_EQ(InputCardRules::receiptFor(skipped).headline, s("Skipped — the stage reports unknown rather than guessing."));
    ResearchInputResolution saved;
    saved.ok = true;
    saved.fetchId = 812;
    EXPECT_EQ(InputCardRules::receiptFor(saved).headline, s("Saved — receipt 812 is kind=user_supplied forever."));
    EXPECT_FALSE(InputCardRules::receiptFor(saved).stale);
    // The same receipt object is changed step by step from here, so each check depends on the
    // fields set before it. An age of 30.4 is shown in whole hours as 30h.
    saved.stale = true;
    saved.ageHours = 30.4;
    EXPECT_EQ(InputCardRules::receiptFor(saved).stale,
              s("STALE: this price is 30h old — beyond the 24h window. Verdicts built on it say so."));
    // A stale receipt with no known age still gets its warning, with "24+h" in place of the
    // number.
    saved.ageHours.reset();
    EXPECT_TRUE(InputCardRules::receiptFor(saved).stale->contains(s("24+h old")));
    // The stale flag alone decides on the warning: an age of 99 hours with the flag off gives
    // none. An empty provenance note is treated as absent, so the card has no blank line to show.
    saved.stale = false;
    saved.ageHours = 99;
    saved.provenanceNote = s("");
    saved.note = s("kept");
    const auto receipt = InputCardRules::receiptFor(saved);
    EXPECT_FALSE(receipt.stale);
    EXPECT_FALSE(receipt.provenance);
    EXPECT_EQ(receipt.note, s("kept"));
    EXPECT_EQ(InputCardRules::acceptsText({}), std::nullopt);
    EXPECT_EQ(InputCardRules::acceptsText({s("csv"), s("text")}), s("accepts: csv · text"));
    EXPECT_EQ(InputCardRules::kindText(s("")), s("document"));
}

TEST(MacroRulesTest, ReadingTheRows)
{
    using Rows = QList<MacroRules::DriverRow>;
    // Gives the nested braces in the cases a target type, so they can be written without naming
    // the row list each time.
    auto ok = [](const Rows &rows) { return MacroRules::readDrivers(rows); };
    // A row with a blank value is left out of the result, not read as zero. Blanks and commas are
    // accepted in the others, so " 1,234 " is 1234.
    const auto a = ok({{s("repo_rate"), s("6.50")}, {s("usdinr"), s(" 1,234 ")}, {s("crr"), s("")}});
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, (QMap<QString, double>{{s("repo_rate"), 6.5}, {s("usdinr"), 1234}}));
    // Only rows with a value count towards a duplicate: a second repo_rate row left blank does not
    // clash with the first or overwrite it.
    EXPECT_EQ(ok({{s("repo_rate"), s("6.5")}, {s("repo_rate"), s("")}})->value(s("repo_rate")), 6.5);

    struct Case
    {
        Rows rows;
        const char *message;
    };
    // One bad row refuses the whole reading, even when another row, such as crr = 4, is fine. The
    // message quotes the text as typed, including its leading blank. Infinity and NaN get the same
    // message as plain text. If every row is blank there is no single row to blame, so the message
    // asks for a driver.
    const Case cases[] = {
        {{{s("repo_rate"), s("6.5%")}, {s("crr"), s("4")}}, "repo_rate: \"6.5%\" is not a number."},
        {{{s("crr"), s(" inf")}}, "crr: \" inf\" is not a number."},
        {{{s("crr"), s("nan")}}, "crr: \"nan\" is not a number."},
        {{{s("repo_rate"), s("")}, {s("crr"), s("  ")}}, "Add at least one driver with a numeric value."},
        {{{s("repo_rate"), s("6.5")}, {s("repo_rate"), s("6.25")}},
         "RBI repo rate (%) (repo_rate) has a value on two rows — keep one of them."},
    };
    for (const Case &c : cases) {
        const auto result = ok(c.rows);
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_EQ(result.error(), s(c.message));
    }
    EXPECT_EQ(MacroRules::sourceTextRefusal(s(" \n")),
              s("Paste the sentence or table you read these figures in. Every value is checked against it — a number "
                "that is not in your source is refused."));
    EXPECT_EQ(MacroRules::sourceTextRefusal(s("repo at 6.5")), std::nullopt);
    EXPECT_EQ(MacroRules::driverKeys().size(), 11);
    EXPECT_EQ(MacroRules::driverLabel(s("brent_crude_usd")), s("Brent crude (USD/bbl)"));
}

TEST(MacroRulesTest, ResultTexts)
{
    // Drivers come out in key order, so crr precedes usdinr although it is given second. Figures
    // keep six significant digits, which turns 1234567 into 1.23457e+06. An empty set gives an
    // empty text without the "Set:" prefix.
    EXPECT_EQ(MacroRules::setLine({{s("usdinr"), 1234567}, {s("crr"), 0.5}}), s("Set: crr = 0.5 · usdinr = 1.23457e+06"));
    EXPECT_EQ(MacroRules::setLine({}), QString());
    EXPECT_EQ(MacroRules::refusedLines({{s("slr"), s("not in text")}}), QStringList{s("slr: not in text")});
    EXPECT_EQ(MacroRules::gatesLine({s("banking"), s("nbfc")}), s("Satisfies the required-source gate for: banking, nbfc"));
    // One line per sector in key order, while the drivers within a line keep the order they were
    // given in.
    EXPECT_EQ(MacroRules::stillUnsetLines({{s("fmcg"), {s("a"), s("b")}}, {s("banking"), {s("c")}}}),
              (QStringList{s("banking: c"), s("fmcg: a, b")}));
}

TEST(PlanningRulesTest, PickerRowsAndCaption)
{
    QStringList labels;
    // Without a catalog the picker offers its full built-in list of eleven operations, so there is
    // something to choose from before the core has answered.
    for (const auto &[id, label] : PlanningRules::opRows(std::nullopt))
        labels.append(label);
    EXPECT_EQ(labels.front(), s("ADV headroom"));
    EXPECT_EQ(labels.back(), s("Stop-based size"));
    EXPECT_EQ(labels.size(), 11);
    PlanningCatalog catalog;
    // Two of these operations have a form in the picker and two do not. The rows follow the
    // picker's own order, so adv_headroom comes before kelly_fraction despite the catalog's order.
    // The other two go to otherOps in the order the catalog gives them.
    catalog.ops = {s("kelly_fraction"), s("rebalance_drift"), s("adv_headroom"), s("tax_lots")};
    catalog.litePositionCapPct = 7.5;
    EXPECT_EQ(PlanningRules::opRows(catalog).size(), 2);
    EXPECT_EQ(PlanningRules::opRows(catalog).front().first, s("adv_headroom"));
    EXPECT_EQ(PlanningRules::otherOps(catalog), (QStringList{s("rebalance_drift"), s("tax_lots")}));
    // The cap comes from the catalog and shows a decimal only when it has one: 7.5% but 10%.
    // Without a catalog the label falls back to 5%.
    EXPECT_EQ(PlanningRules::liteLabel(catalog), s("Lite path (7.5% cap; no averaging down)"));
    catalog.litePositionCapPct = 10;
    EXPECT_EQ(PlanningRules::liteLabel(catalog), s("Lite path (10% cap; no averaging down)"));
    EXPECT_EQ(PlanningRules::liteLabel(std::nullopt), s("Lite path (5% cap; no averaging down)"));
}

TEST(PlanningRulesTest, RequestBodies)
{
    // The form holds the operation, the field texts and the lite and averaging-down switches. The
    // texts cover the fields of all operations at once; buildBody picks those the chosen operation
    // needs and renames them, for example bearLoss to bear_loss_pct.
    PlanningRules::Form form{s("reconcile_size"), PlanningRules::initialTexts(), false, false};
    auto body = PlanningRules::buildBody(form);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, (QJsonObject{{"account", 100000}, {"risk_pct", 1}, {"entry", 100}, {"stop", 92}, {"bear_loss_pct", 35}}));

    // Blanks around a number are fine; an empty field is left out.
    form.texts[s("stop")] = s("  92 ");
    form.texts[s("bearLoss")] = s("");
    body = PlanningRules::buildBody(form);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->value(s("stop")).toDouble(), 92);
    EXPECT_FALSE(body->contains(s("bear_loss_pct")));

    // Text that is not a finite number marks its field and nothing is sent; hidden fields are never read.
    form.texts[s("account")] = s("1,000");
    form.texts[s("entry")] = s("inf");
    form.texts[s("target")] = s("not read for this op");
    body = PlanningRules::buildBody(form);
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), (QSet<QString>{s("account"), s("entry")}));

    // Collar: a put without a premium sends no put at all.
    PlanningRules::Form collar{s("collar"), PlanningRules::initialTexts(), false, false};
    // Only the put is dropped when its premium is empty; the call is still sent as a nested object
    // with both of its numbers.
    collar.texts[s("putPremium")] = s("");
    body = PlanningRules::buildBody(collar);
    ASSERT_TRUE(body.has_value());
    EXPECT_FALSE(body->contains(s("put")));
    EXPECT_EQ(body->value(s("call")).toObject(), (QJsonObject{{"strike", 520}, {"premium", 10}}));

    // After-tax comparison: the fixed values.
    body = PlanningRules::buildBody({s("after_tax_comparison"), PlanningRules::initialTexts(), false, false});
    EXPECT_EQ(*body, (QJsonObject{{"gross_return_pct", 15}, {"years", 5}, {"short_term_rate_pct", 20}, {"long_term_rate_pct", 12.5}}));

    // The lite keys go only with an operation that takes the lite path.
    PlanningRules::Form lite{s("stop_based_size"), PlanningRules::initialTexts(), true, true};
    body = PlanningRules::buildBody(lite);
    EXPECT_EQ(body->value(s("mode")).toString(), s("lite"));
    EXPECT_TRUE(body->value(s("averaging_down")).toBool());
    EXPECT_FALSE(body->contains(s("existing_position_pct")));
    lite.texts[s("existingPct")] = s("2.5");
    EXPECT_EQ(PlanningRules::buildBody(lite)->value(s("existing_position_pct")).toDouble(), 2.5);
    // Changing the operation keeps the switches and the texts in the form, so buildBody itself has
    // to leave out the three lite keys for an operation without a lite path.
    lite.op = s("kelly_fraction");
    body = PlanningRules::buildBody(lite);
    EXPECT_FALSE(body->contains(s("mode")));
    EXPECT_FALSE(body->contains(s("averaging_down")));
    EXPECT_FALSE(body->contains(s("existing_position_pct")));
}

TEST(PlanningRulesTest, ReplyTitleRowsAndValues)
{
    struct Case
    {
        int status;
        QJsonObject fields;
        bool refused;
    };
    // A boolean "ok" in the reply outweighs the HTTP status in both directions: 200 with false is
    // refused, 400 with true is not. Without it the status decides. A number is not taken as a
    // refusal, so 200 with "ok" set to 1 is accepted.
    const Case cases[] = {
        {200, {}, false}, {400, {}, true}, {200, {{"ok", false}}, true}, {400, {{"ok", true}}, false}, {200, {{"ok", 1}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanningRules::refused(c.status, c.fields), c.refused) << c.status;
    // Seven of the ten keys are left out of the result rows, among them the envelope fields such
    // as ok, note and error_code. The remaining three come out in alphabetical order, not in the
    // order written here.
    const QJsonObject reply{{"ok", true},       {"op", "x"},         {"note", "n"},      {"detail", "d"},
                            {"error_code", "e"}, {"stop_based", 1},   {"max_loss", 2},    {"shares", 28},
                            {"risk_amount", 1000}, {"binding_rule", "bear case"}};
    EXPECT_EQ(PlanningRules::visibleKeys(reply), (QStringList{s("binding_rule"), s("risk_amount"), s("shares")}));
    EXPECT_EQ(PlanningRules::keyCaption(s("risk_per_share")), s("risk per share"));
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(true)), s("true"));
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(0.55)), s("0.55"));
    // Numbers keep six significant digits without trailing zeros, so 250000 fits as it is while
    // 1234567 switches to exponent form. Arrays are written as compact JSON, and null is shown as
    // a word rather than left blank.
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(250000)), s("250000"));
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(1234567)), s("1.23457e+06"));
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(s("text"))), s("text"));
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(QJsonArray{1, 2})), s("[1,2]"));
    EXPECT_EQ(PlanningRules::formatValue(QJsonValue(QJsonValue::Null)), s("null"));
}

TEST(AuditRulesTest, BandOrderAndTexts)
{
    // The start is the first number of the label, without a sign: "-5-0" gives 5, not -5. A label
    // that yields no number gives 0, and a leading blank is enough for that.
    const std::pair<const char *, int> starts[] = {{"0-40", 0}, {"40-60", 40}, {"80-100", 80}, {"-5-0", 5},
                                                   {"high", 0}, {"+70-80", 70}, {" 70-80", 0}, {"", 0}};
    for (const auto &[label, start] : starts)
        EXPECT_EQ(AuditRules::bandStart(s(label)), start) << label;
    // The map sorts its keys as text, so the order in which labels are inserted is lost. The order
    // of the rows comes from bandRows alone.
    auto order = [](std::initializer_list<const char *> labels) {
        QMap<QString, CalibrationResponse::BandSummary> bands;
        for (const char *label : labels)
            bands.insert(s(label), {});
        QStringList out;
        for (const auto &row : AuditRules::bandRows(bands))
            out.append(row.label);
        return out;
    };
    // Bands run from the highest start to the lowest. "all" has no number and so starts at 0,
    // which puts it last.
    EXPECT_EQ(order({"0-40", "80-100", "40-60", "60-80"}), (QStringList{s("80-100"), s("60-80"), s("40-60"), s("0-40")}));
    EXPECT_EQ(order({"all", "80-100", "40-60"}), (QStringList{s("80-100"), s("40-60"), s("all")}));

    // A band's mean or median and its colour tell the same direction: a mean of -0.04 is "-0.0%" in the loss
    // colour, zero (of either sign) "+0.0%" in the gain colour.
    struct BandCase { double value; const char *text; bool nonNegative; };
    // Colour follows the unrounded value and the sign of the text must agree with it, so -0.04
    // keeps its minus after rounding to zero. Negative zero compares equal to zero and counts as a
    // gain. 0.05 is stored slightly above the exact tie, so it becomes 0.1 and does not fall to
    // the even digit 0.0.
    for (const BandCase &c : {BandCase{0.0, "+0.0%", true}, BandCase{-0.0, "+0.0%", true},
                              BandCase{-0.04, "-0.0%", false}, BandCase{-0.05, "-0.1%", false},
                              BandCase{0.04, "+0.0%", true}, BandCase{0.05, "+0.1%", true}}) {
        EXPECT_EQ(AuditRules::signedPct(c.value), s(c.text)) << c.value;
        EXPECT_EQ(AuditRules::nonNegative(c.value), c.nonNegative) << c.value;
        EXPECT_EQ(AuditRules::signedPct(c.value).startsWith(u'-'), !c.nonNegative) << c.value;
    }
    EXPECT_EQ(AuditRules::killRate(std::nullopt), s("—"));
    EXPECT_EQ(AuditRules::killRate(30.04), s("30.0%"));
    EXPECT_EQ(AuditRules::insufficientText(3, 20),
              s("Insufficient sample — 3 scored verdict(s); 20 are needed before any percentage is emitted."));
    // The line uses the count, the mean and the median; the last two values given here do not
    // appear in it.
    EXPECT_EQ(AuditRules::mosLine({20, 10.4, 8.8, 0, 0}), s("20 verdicts · mean +10.4% · median +8.8%"));
}

TEST(AuditRulesTest, FailuresReported)
{
    CalibrationResponse good;
    good.ok = true;
    good.status = s("ok");
    EXPECT_EQ(AuditRules::calibrationFailure(good), std::nullopt);
    // Too small a sample is a normal state of the page, not a failure, so it gives no message
    // although ok is not set here.
    CalibrationResponse insufficient;
    insufficient.status = s("insufficient_sample");
    EXPECT_EQ(AuditRules::calibrationFailure(insufficient), std::nullopt);
    CalibrationResponse refused;
    refused.ok = false;
    refused.detail = s("No verdicts stored yet.");
    EXPECT_EQ(AuditRules::calibrationFailure(refused), s("No verdicts stored yet."));
    // A reply can be ok and still carry an error status. With no detail to show, the message names
    // the status in brackets.
    CalibrationResponse errorStatus;
    errorStatus.ok = true;
    errorStatus.status = s("price_error");
    EXPECT_EQ(AuditRules::calibrationFailure(errorStatus), s("The core could not score the verdicts (price_error)."));
    ChecklistResponse checklist;
    // The core's own detail is preferred, and the general sentence naming the symbol is used only
    // when there is none. Once ok is true, a detail still present in the reply is not reported as
    // a failure.
    checklist.ok = false;
    EXPECT_EQ(AuditRules::checklistFailure(checklist, s("TCS")), s("The core could not build the checklist for TCS."));
    checklist.detail = s("No dossier for TCS.");
    EXPECT_EQ(AuditRules::checklistFailure(checklist, s("TCS")), s("No dossier for TCS."));
    checklist.ok = true;
    EXPECT_EQ(AuditRules::checklistFailure(checklist, s("TCS")), std::nullopt);
}

TEST(StatementsRulesTest, PreviewCurrencyAndTexts)
{
    StatementsIngestResult result;
    // The two texts are compared exactly, so a single added space makes the preview out of date.
    // Without a result there is nothing to be current, even if the texts match.
    EXPECT_TRUE(StatementsRules::previewIsCurrent(result, s("a,b"), s("a,b")));
    EXPECT_FALSE(StatementsRules::previewIsCurrent(result, s("a,b"), s("a,b ")));
    EXPECT_FALSE(StatementsRules::previewIsCurrent(std::nullopt, s("a,b"), s("a,b")));
    // Only the first of several row errors is shown. The error code is used once the list is
    // empty, which is why the errors are cleared before the second check.
    result.errors = {s("Row 2: bad period"), s("Row 3: bad")};
    EXPECT_EQ(StatementsRules::errorText(result), s("Row 2: bad period"));
    result.errors.clear();
    result.errorCode = s("csv_weird");
    EXPECT_EQ(StatementsRules::errorText(result), s("The core rejected the request (csv_weird)."));
    // The vendor figure is missing and shows as a dash. The checks cover the start and the end of
    // the line and leave the formatting of the user's own figure open.
    StatementConflict conflict{s("2025-03-31"), s("income"), s("netIncome"), 48553.0, std::nullopt, std::nullopt};
    EXPECT_TRUE(StatementsRules::conflictLine(conflict).endsWith(s(" vs vendor —")));
    EXPECT_TRUE(StatementsRules::conflictLine(conflict).startsWith(s("2025-03-31 · income · netIncome — yours ")));
    EXPECT_EQ(StatementsRules::wroteLine(12, 0), s("Wrote 12 figure(s)."));
    // The sentence about skipped conflicts is added only when at least one was skipped.
    EXPECT_EQ(StatementsRules::wroteLine(12, 1), s("Wrote 12 figure(s). 1 skipped as conflicts."));
    // Lines are sorted by key, so b precedes z, while the names within a line keep their given
    // order.
    EXPECT_EQ(StatementsRules::stillMissingLines({{s("z"), {s("a")}}, {s("b"), {s("c"), s("d")}}}),
              (QStringList{s("b: c, d"), s("z: a")}));
    EXPECT_EQ(StatementsRules::formatFigure(std::nullopt), s("—"));
    EXPECT_EQ(StatementsRules::periodLine({s("FY24"), s("2024-03-31")}), s("FY24  →  2024-03-31"));
}

} // namespace

// Figures the pages write with a C format: an exact tie rounds to even, as the C library does, never away from
// zero. Each case is a figure a page shows, reached through the rule that writes it.
TEST(ResearchFiguresTest, ExactTiesRoundToEvenAsTheCLibraryDoes)
{
    // The inputs in this test have exact binary forms, such as 7.25 and 30.5. That makes each a
    // true tie; a figure like 0.15 is stored slightly off the tie and would prove nothing about
    // the rule.
    PlanningCatalog catalog;
    catalog.litePositionCapPct = 7.25;
    ResearchInputResolution late;
    late.ok = true;
    late.stale = true;
    late.ageHours = 30.5;
    // The shown texts are computed while the table is built, and "what" names the format when a
    // comparison fails. Rounding to even keeps 4.25 at 4.2 and 30.5 at 30, but takes -0.75 to
    // -0.8, since 8 is the even digit. 1234565 is a tie at the sixth significant digit and gives
    // 1.23456e+06. Rounding halves away from zero would give 4.3, 31 and 1.23457e+06 instead.
    const struct
    {
        const char *what;
        QString shown;
        QString expected;
    } cases[] = {
        {"mean return %+.1f", AuditRules::mosLine({12, 4.25, -0.75, -9.0, 20.0}),
         s("12 verdicts · mean +4.2% · median -0.8%")},
        {"signed percentage %+.1f", AuditRules::signedPct(4.25), s("+4.2%")},
        {"kill rate %.1f", AuditRules::killRate(0.25), s("0.2%")},
        {"lite cap %.1f", PlanningRules::liteLabel(catalog), s("Lite path (7.2% cap; no averaging down)")},
        {"receipt age %.0f", InputCardRules::receiptFor(late).stale.value_or(QString()),
         s("STALE: this price is 30h old — beyond the 24h window. Verdicts built on it say so.")},
        {"%g", NumberText::formatG(1234565), s("1.23456e+06")},
        {"size %.1f MB", InputCardRules::sizeLabel(qint64(1.25 * 1048576)), s("1.2 MB")},
        {"statement figure, two fraction digits", StatementsRules::formatFigure(0.125), s("0.12")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.what;
}
