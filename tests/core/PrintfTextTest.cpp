#include "core/PrintfText.h"

#include <gtest/gtest.h>

#include <clocale>

namespace quorvanta {
namespace {

struct PrintfCase
{
    const char *format;
    double value;
    const char *expected;
};

// Exact ties round to even, as the C library does; QString::asprintf would round them away from zero.
TEST(PrintfText, WritesFiguresAsTheCLibraryDoes)
{
    const PrintfCase cases[] = {
        {"%+.1f%%", 4.25, "+4.2%"},  {"%+.1f%%", -4.25, "-4.2%"}, {"%.1f", 7.25, "7.2"},
        {"%.0f", 30.5, "30"},        {"%.0f", 31.5, "32"},        {"%g", 1234565.0, "1.23456e+06"},
        {"%g", 0.5, "0.5"},          {"%.2f", 1.005, "1.00"},     {"%.1f MB", 4.8, "4.8 MB"},
    };
    for (const PrintfCase &c : cases)
        EXPECT_EQ(printfText(c.format, c.value), QString::fromUtf8(c.expected)) << c.format << " of " << c.value;
}

TEST(PrintfText, KeepsIntegersTextAndLongResults)
{
    EXPECT_EQ(printfText("Inputs (%lld)", 3LL), QStringLiteral("Inputs (3)"));
    EXPECT_EQ(printfText("\\u%04x", 0x1fu), QStringLiteral("\\u001f"));
    const QString longText = printfText("%0200d", 7);
    EXPECT_EQ(longText.size(), 200);
    EXPECT_TRUE(longText.endsWith(u'7'));
}

// A decimal comma of the user's locale never reaches a figure.
TEST(PrintfText, IgnoresTheProcessLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(printfText("%.2f", 1234.5), QStringLiteral("1234.50")) << name;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace quorvanta

namespace quorvanta {
namespace {

// A signed figure keeps the sign of its value, so it agrees with an arrow or colour chosen by the sign: a small loss
// that rounds to zero keeps its minus; only zero itself, of either sign, is written as zero.
TEST(PrintfText, ASignedFigureKeepsTheSignOfItsValue)
{
    const PrintfCase cases[] = {
        {"%+.1f%%", -0.04, "-0.0%"}, {"%+.1f%%", -0.0, "+0.0%"}, {"%+.1f%%", 0.0, "+0.0%"},
        {"%+.1f%%", 0.04, "+0.0%"},  {"%+.1f%%", -0.05, "-0.1%"}, {"%+.1f%%", 0.05, "+0.1%"},
        {"%.1f", -0.04, "-0.0"},     {"%.1f", -0.0, "0.0"},      {"%+.2f", -0.004, "-0.00"},
        {"%+.0f%%", -12.0, "-12%"},  {"%+.1f%%", 4.25, "+4.2%"},
    };
    for (const PrintfCase &c : cases)
        EXPECT_EQ(printfFigure(c.format, c.value), QString::fromUtf8(c.expected)) << c.format << " of " << c.value;
}

} // namespace
} // namespace quorvanta
