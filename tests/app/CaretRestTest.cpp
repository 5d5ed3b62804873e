// The text caret rests (lit, not blinking) a while after the last input, and blinks again on the next key press or
// click; a desktop whose caret never blinks is left as it is.

#include <app/kit/CaretRest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

// Counts the field's paints: a blinking caret paints it twice a second.
struct Paints : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct FlashTimeGuard
{
    int saved = QApplication::cursorFlashTime();
    ~FlashTimeGuard() { QApplication::setCursorFlashTime(saved); }
};

int paintsOver(Paints &paints, int ms)
{
    paints.count = 0;
    QTest::qWait(ms);
    return paints.count;
}

} // namespace

TEST(CaretRest, TheCaretRestsAfterAWhileWithoutInputAndBlinksAgainOnTheNextKeyOrClick)
{
    FlashTimeGuard guard;
    QApplication::setCursorFlashTime(1000);
    QLineEdit field;
    field.resize(200, 30);
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, 2000));
    Paints paints;
    field.installEventFilter(&paints);

    auto rest = std::make_unique<CaretRest>(nullptr, 1500ms);
    EXPECT_FALSE(rest->resting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->resting(); }, 4000)) << "the caret never rested";
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);
    QTest::qWait(100);
    EXPECT_EQ(paintsOver(paints, 1200), 0) << "a resting caret is not drawn again";

    // A key press: the desktop's blink again, at once.
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_FALSE(rest->resting());
    EXPECT_EQ(QApplication::cursorFlashTime(), 1000);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
    EXPECT_GE(paintsOver(paints, 1200), 2) << "the caret blinks again";

    // A click, likewise.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->resting(); }, 4000));
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_FALSE(rest->resting());
    EXPECT_EQ(QApplication::cursorFlashTime(), 1000);

    // Going away while the caret rests leaves the desktop's blink behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rest->resting(); }, 4000));
    rest.reset();
    EXPECT_EQ(QApplication::cursorFlashTime(), 1000);
}

TEST(CaretRest, ADesktopCaretThatNeverBlinksIsLeftAsItIs)
{
    FlashTimeGuard guard;
    QApplication::setCursorFlashTime(0);
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    CaretRest rest(nullptr, 100ms);
    QTest::qWait(400);
    EXPECT_FALSE(rest.resting());
    QTest::keyClick(&field, Qt::Key_A);
    QTest::qWait(400);
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);
}
