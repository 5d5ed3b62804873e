// The tray panel before the first state reply, and the index change text.

#include "ShellTestSupport.h"

#include "app/shell/TrayPanel.h"

#include <QLabel>
#include <QPushButton>

#include <limits>

namespace quorvanta::testing {

TEST(ShellTrayPanel, BeforeAnyStateShowsTheConnectionAndItsActions)
{
    ShellHarness shell;
    int opened = 0;
    int quits = 0;
    TrayPanel panel(*shell.app, TrayPanel::Actions{[&] { ++opened; }, [&] { ++quits; }});
    panel.show();
    QStringList texts;
    for (QLabel *label : panel.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("core offline")));
    EXPECT_TRUE(panel.findChild<QPushButton *>(QStringLiteral("trayRestartCore")));
    saveShot(panel, QStringLiteral("shell-tray-panel.png"));

    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("trayOpenWindow")), Qt::LeftButton);
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("trayQuit")), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(panel.width(), 320);
}

TEST(ShellTrayPanel, IndexChangeText)
{
    struct Case { double pct; const char16_t *text; };
    const Case cases[] = {{1.26, u"+1.3%"}, {-1.3, u"\u22121.3%"}, {0.0, u"+0.0%"},
                          {std::numeric_limits<double>::infinity(), u"\u2014"},
                          {std::numeric_limits<double>::quiet_NaN(), u"\u2014"}};
    for (const Case &c : cases)
        EXPECT_EQ(TrayPanel::indexChangeText(c.pct), QString::fromUtf16(c.text)) << c.pct;
}

} // namespace quorvanta::testing
