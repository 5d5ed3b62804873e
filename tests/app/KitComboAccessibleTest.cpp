// Combo boxes as a screen reader meets them: a titled picker reads as its title with the chosen entry as its value,
// whether assistive technology was already running when the picker was made and shown or asks for it only later;
// and the bus can give it the focus, as Tab does.

#include "ShellTestSupport.h"
#include "support/Eventually.h"

#include "app/kit/AppStyle.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorvanta::testing {

TEST(KitComboAccessible, ATitledPickerReadsAsItsTitleWithTheEntryAsValue)
{
    AppStyle::install();
    const bool wasActive = QAccessible::isActive();
    struct Case
    {
        const char *what;
        bool readerRunning; // interfaces are made as the widgets are shown
        bool titledAfterShow;
        bool editable;
    };
    const Case cases[] = {
        {"asked later", false, false, false},
        {"reader running while made and shown", true, false, false},
        {"titled after it was shown to a running reader", true, true, false},
        {"editable, reader running", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QAccessible::setActive(c.readerRunning);
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *picker = new QComboBox(&host);
        picker->setEditable(c.editable);
        picker->addItems({QStringLiteral("Anthropic"), QStringLiteral("OpenAI")});
        picker->setCurrentIndex(1);
        auto *untitled = new QComboBox(&host);
        untitled->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly")});
        column->addWidget(picker);
        column->addWidget(untitled);
        if (!c.titledAfterShow)
            picker->setAccessibleName(QStringLiteral("Provider"));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
        if (c.titledAfterShow)
            picker->setAccessibleName(QStringLiteral("Provider"));

        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(picker);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::ComboBox);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Provider"));
        EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("OpenAI"));
        picker->setCurrentIndex(0);
        EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("Anthropic")) << "the value follows the choice";
        // Without a title, a picker is named by its entry.
        QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(untitled);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("Daily"));

        // The focus action beside the menu's, and its grab takes the focus there.
        EXPECT_TRUE(read->state().focusable);
        QAccessibleActionInterface *actions = read->actionInterface();
        ASSERT_TRUE(actions);
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host, quorvanta::test::kHungAfterMs));
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        EXPECT_TRUE(picker->hasFocus());
        EXPECT_FALSE(picker->view()->isVisible()) << "focusing is not opening the menu";
    }
    QAccessible::setActive(wasActive);
}

} // namespace quorvanta::testing
