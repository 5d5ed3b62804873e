/*
 * Checks the command palette's logic without any window: filtering and ranking by a typed query,
 * the score behind the ranking, and the selection that follows. Most tests start from the standard
 * command list, narrow it with PaletteModel::filtered and pass the result to the selection
 * functions, which take the list and the selected id as arguments. Scores are costs, so the lowest
 * comes first. The expected ids, scores and positions depend on the wording and order of the
 * standard commands; a changed title or subtitle can shift the numbers here.
 */
#include "app/kit/PaletteModel.h"

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

using Ranked = std::vector<std::pair<QString, int>>;

// Pairs each listed title with a score worked out anew from the lower-cased title, a space and the
// subtitle, so the tables check order and cost together. A score of -1 would mean that the filter
// listed a command whose text does not match.
Ranked rank(const QString &query)
{
    Ranked out;
    const QString q = PaletteModel::normalizedQuery(query);
    for (const PaletteCommand &c : PaletteModel::filtered(PaletteCommand::standardCommands(), query)) {
        const QString haystack = c.title.toLower() + u' ' + c.subtitle.value_or(QString()).toLower();
        out.emplace_back(c.title, PaletteModel::fuzzyMatchScore(q, haystack).value_or(-1));
    }
    return out;
}

TEST(PaletteModel, RanksCommandsByScoreKeepingTableOrderForTies)
{
    // Unmatched characters cost points, so a short text can beat a better-looking title: "set"
    // puts Research (26) before Settings (28). For "re", the text "refresh now poll the bridge"
    // has 27 characters; the first two match and the other 25 cost two each, which gives 50.
    // Portfolio and Research tie at 30 and stay in table order.
    const std::pair<QString, Ranked> cases[] = {
        {QStringLiteral("set"),
         {{QStringLiteral("Research"), 26}, {QStringLiteral("Settings"), 28}, {QStringLiteral("Actual Size"), 67}}},
        {QStringLiteral("re"),
         {{QStringLiteral("Portfolio"), 30},
          {QStringLiteral("Research"), 30},
          {QStringLiteral("Zoom In"), 41},
          {QStringLiteral("Zoom Out"), 44},
          {QStringLiteral("Refresh now"), 50},
          {QStringLiteral("Actual Size"), 64}}},
        {QStringLiteral("nav"),
         {{QStringLiteral("Chat"), 15},
          {QStringLiteral("Research"), 19},
          {QStringLiteral("Portfolio"), 20},
          {QStringLiteral("News"), 20},
          {QStringLiteral("Settings"), 23}}},
        {QStringLiteral("Zoom"),
         {{QStringLiteral("Zoom In"), 58}, {QStringLiteral("Zoom Out"), 62}, {QStringLiteral("Actual Size"), 63}}},
        {QStringLiteral("\tZOOM  "),
         {{QStringLiteral("Zoom In"), 58}, {QStringLiteral("Zoom Out"), 62}, {QStringLiteral("Actual Size"), 63}}},
        {QStringLiteral("xyz"), {}},
    };
    for (const auto &[query, expected] : cases)
        EXPECT_EQ(rank(query), expected) << query.toStdString();
}

TEST(PaletteModel, BlankQueryListsAllNineInTableOrder)
{
    // A null query, spaces and tabs all count as blank and filter nothing out.
    for (const QString &query : {QString(), QStringLiteral("   "), QStringLiteral(" \t ")}) {
        const auto list = PaletteModel::filtered(PaletteCommand::standardCommands(), query);
        ASSERT_EQ(list.size(), 9);
        EXPECT_EQ(list.first().id, QStringLiteral("nav.chat"));
        EXPECT_EQ(list.last().id, QStringLiteral("zoom.reset"));
    }
    // A line break is not trimmed and must itself be matched.
    EXPECT_TRUE(PaletteModel::filtered(PaletteCommand::standardCommands(), QStringLiteral("chat\n")).isEmpty());
}

TEST(PaletteModel, ScoresOverCharactersNotCodeUnits)
{
    // An empty query costs 0 whatever the text; its unmatched characters are not charged.
    EXPECT_EQ(PaletteModel::fuzzyMatchScore(QString(), QStringLiteral("anything")), 0);
    // A decomposed é is one character: matched whole, never by its bare e.
    EXPECT_EQ(PaletteModel::fuzzyMatchScore(QStringLiteral("e\u0301"), QStringLiteral("Cafe\u0301")), 3);
    // No match is nullopt, which is distinct from a score of 0, the best possible one.
    EXPECT_EQ(PaletteModel::fuzzyMatchScore(QStringLiteral("e"), QStringLiteral("cafe\u0301")), std::nullopt);
    // Unmatched characters before the first match cost one, after it two.
    EXPECT_EQ(PaletteModel::fuzzyMatchScore(QStringLiteral("b"), QStringLiteral("abc")), 1 + 2);
    // The b lies after the first match and costs two. In the case above, the a costs one and the
    // trailing c two, so the end of the text counts as well.
    EXPECT_EQ(PaletteModel::fuzzyMatchScore(QStringLiteral("ac"), QStringLiteral("abc")), 1 + 1);
    // Query characters must appear in order: no a follows the c.
    EXPECT_EQ(PaletteModel::fuzzyMatchScore(QStringLiteral("ca"), QStringLiteral("abc")), std::nullopt);
}

TEST(PaletteModel, SelectionFollowsTheFilteredList)
{
    const auto all = PaletteCommand::standardCommands();
    const auto zoom = PaletteModel::filtered(all, QStringLiteral("zoom"));
    const auto zoomOut = PaletteModel::filtered(all, QStringLiteral("zoom o"));
    const auto none = PaletteModel::filtered(all, QStringLiteral("xyz"));

    // Opening highlights the first command.
    EXPECT_EQ(PaletteModel::syncSelection(all, std::nullopt), QStringLiteral("nav.chat"));
    // A selection still listed is kept even when it is not first.
    EXPECT_EQ(PaletteModel::syncSelection(zoom, QStringLiteral("zoom.out")), QStringLiteral("zoom.out"));
    // A longer query that still lists the command leaves the selection where it was.
    EXPECT_EQ(PaletteModel::syncSelection(zoomOut, QStringLiteral("zoom.out")), QStringLiteral("zoom.out"));
    // One filtered away moves to the first; an empty list selects nothing.
    EXPECT_EQ(PaletteModel::syncSelection(zoom, QStringLiteral("nav.chat")), QStringLiteral("zoom.in"));
    // The old id is dropped, not kept for when the list fills again.
    EXPECT_EQ(PaletteModel::syncSelection(none, QStringLiteral("zoom.in")), std::nullopt);
}

TEST(PaletteModel, MovingStopsAtTheEnds)
{
    const auto all = PaletteCommand::standardCommands();
    // A step past either end stays put; the selection does not wrap round.
    EXPECT_EQ(PaletteModel::moveSelection(all, QStringLiteral("nav.chat"), -1), QStringLiteral("nav.chat"));
    EXPECT_EQ(PaletteModel::moveSelection(all, QStringLiteral("zoom.reset"), 1), QStringLiteral("zoom.reset"));
    EXPECT_EQ(PaletteModel::moveSelection(all, QStringLiteral("nav.chat"), 1), QStringLiteral("nav.portfolio"));
    // With nothing selected, a step in either direction lands on the first command.
    EXPECT_EQ(PaletteModel::moveSelection(all, std::nullopt, 1), QStringLiteral("nav.chat"));
    EXPECT_EQ(PaletteModel::moveSelection(all, std::nullopt, -1), QStringLiteral("nav.chat"));
    // An empty list hands the selection back unchanged, whereas syncSelection clears it.
    EXPECT_EQ(PaletteModel::moveSelection({}, QStringLiteral("nav.chat"), 1), QStringLiteral("nav.chat"));
}

TEST(PaletteModel, ReturnRunsTheSelectedOrTheFirstCommand)
{
    const auto all = PaletteCommand::standardCommands();
    EXPECT_EQ(PaletteModel::commandToRun(all, QStringLiteral("refresh"))->id, QStringLiteral("refresh"));
    // Without a selection the first command runs; only an empty list gives nothing to run.
    EXPECT_EQ(PaletteModel::commandToRun(all, std::nullopt)->id, QStringLiteral("nav.chat"));
    EXPECT_FALSE(PaletteModel::commandToRun({}, std::nullopt).has_value());
}

TEST(PaletteCommand, StandardListUsesThisPlatformsShortcutWords)
{
    const auto all = PaletteCommand::standardCommands();
    // Has to be an assertion that stops the test, since the lines below index up to 7.
    ASSERT_EQ(all.size(), 9);
    EXPECT_EQ(all[1].id, QStringLiteral("nav.portfolio"));
    EXPECT_EQ(all[1].shortcut, QStringLiteral("Ctrl+2"));
    // The shortcut is written with the minus sign U+2212, not the keyboard hyphen, so a comparison
    // with a typed "Ctrl+-" would fail.
    EXPECT_EQ(all[7].shortcut, QStringLiteral("Ctrl+\u2212"));
    EXPECT_EQ(all[5].subtitle, QStringLiteral("Poll the bridge"));
}

} // namespace
