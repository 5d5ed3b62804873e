#include <core/Diagnostics.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

struct Case
{
    const char *name;
    QString input;
    QString expected;
};

} // namespace

TEST(Redaction, LineRules)
{
    const QString home = QDir::homePath();
    const QList<Case> cases{
        {"URL after an allowed verb", "GET https://api.example.in/v1/quote?s=INFY 200",
         "GET «url» 200"},
        {"URL stops at a closing bracket or quote", "(see https://a.in/x) and 'ftp://h/p' [file:///tmp/y]",
         "(see «url») and '«url»' [«url»]"},
        {"e-mail address", "mail from ravi.k+test@example.co.in ok", "mail from «email» ok"},
        {"address inside a URL goes with it", "https://x.in/?to=a@b.com", "«url»"},
        {"tickers replaced, allow-list kept", "ERROR NSE RELIANCE TCS INFO", "ERROR NSE «sym» «sym» INFO"},
        {"two letters and 21 letters stay", "AB ABCDEFGHIJKLMNOPQRSTU", "AB ABCDEFGHIJKLMNOPQRSTU"},
        {"letters and ampersand", "bought M&M today", "bought «sym» today"},
        {"ticker with digits", "NIFTY50 closed", "«sym» closed"},
        {"20 letters and digits", "id a1b2c3d4e5f6g7h8i9j0 end", "id «redacted» end"},
        {"hyphenated token", "token sk-proj-ABCD1234efgh5678", "token «redacted»"},
        {"OpenAI project key with underscores", "key sk-proj-Ab12Cd34_Ef56-Gh78_Ij90Kl12 rejected",
         "key «redacted» rejected"},
        {"Anthropic key with underscores", "sk-ant-api03-Xy_9kLmN0pQ-rStUvW_xyz12AbCdEf-ghIJ", "«redacted»"},
        {"Google key with an underscore", "key=AIzaSyA1b2C3d4E5f6_G7h8I9j0K1l2M3n4O5p6", "key=«redacted»"},
        {"token after an underscore", "x_a1b2c3d4e5f6g7h8i9j0", "«redacted»"},
        {"snake_case words stay", "portfolio_overview_refresh_failed for research_dossier_snapshot",
         "portfolio_overview_refresh_failed for research_dossier_snapshot"},
        {"short snake_case with a digit stays", "ipo_state_v2 ok", "ipo_state_v2 ok"},
        {"30 lower-case letters stay", "abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrstuvwxyzabcd"},
        {"19-character token stays", "a1b2c3d4e5f6g7h8i9j", "a1b2c3d4e5f6g7h8i9j"},
        {"placeholders are not tickers", "https://x.in a@b.in", "«url» «email»"},
        {"empty", "", ""},
        {"line breaks survive", "X\nTCS\n", "X\n«sym»\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Diagnostics::redactLine(c.input), c.expected) << c.name;

    if (home != QLatin1String("/")) {
        EXPECT_EQ(Diagnostics::redactLine(home + "/Quorvanta/logs/a.log"), "~/Quorvanta/logs/a.log");
    }
    EXPECT_EQ(Diagnostics::redactSymbols("HDFCBANK https"), "«sym» https");
    EXPECT_EQ(Diagnostics::symbolAllowList().size(), 94);
}

TEST(Redaction, LogDropsToolAndBrowserLoggerLines)
{
    const QList<Case> cases{
        {"tool logger line dropped", "a\n2026-01-01 INFO quorvanta.tools call x\nb", "a\nb"},
        {"browser logger line dropped", "2026 DEBUG quorvanta.browser open\nkept", "kept"},
        {"logger name without a blank before it stays", "quorvanta.tools started TCS",
         "quorvanta.tools started «sym»"},
        {"logger name as part of a longer name stays", "x quorvanta.toolsmith y", "x quorvanta.toolsmith y"},
        {"empty text", "", ""},
        {"two line feeds", "\n\n", "\n\n"},
        {"other lines redacted", "WARN bob@x.io\nINFO ok", "WARN «email»\nINFO ok"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Diagnostics::redactLog(c.input), c.expected) << c.name;
}
