// The kit's choosable list: rows re-used by id, the selection rules of the keyboard, what an assistive
// technology reads (list items, the selected state, the activate action), the focus ring.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"

#include "app/kit/SelectableList.h"

#include <QAccessible>
#include <QLabel>
#include <QResizeEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvanta::testing {

namespace {

class TextRow final : public SelectableRow
{
public:
    TextRow(const QString &id, QWidget *parent) : SelectableRow(id, parent)
    {
        setObjectName(QStringLiteral("row.") + id);
        setAccessibleName(QStringLiteral("Row ") + id);
        setFixedHeight(24);
        ++built;
    }
    static inline int built = 0;
    int restyles = 0;
    bool lastAnimate = false;

protected:
    void stateChanged(bool animate) override
    {
        ++restyles;
        lastAnimate = animate;
    }
};

struct ListFixture
{
    ListFixture()
    {
        TextRow::built = 0;
        list = new SelectableList([](const QString &id, QWidget *parent) -> SelectableRow * {
            return new TextRow(id, parent);
        });
        list->setParent(&host);
        list->setAccessibleName(QStringLiteral("Things"));
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(list);
        host.resize(240, 200);
    }
    QKeyEvent key(int k) const { return QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier); }

    ScopedDesktop desktop{/*reduceMotion=*/true};
    QWidget host;
    SelectableList *list;
};

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

TEST(SelectableList, RowsAreReusedByIdAndTheSelectionOnlyStaysWhileItsIdDoes)
{
    ListFixture f;
    f.list->setIds({"a", "b", "c"});
    EXPECT_EQ(TextRow::built, 3);
    SelectableRow *b = f.list->row("b");
    f.list->setSelectedId(QStringLiteral("b"));
    EXPECT_TRUE(b->isSelected());

    // A reorder with one id gone and one new: the kept rows are the same widgets, only the new one is built.
    f.list->setIds({"c", "b", "d"});
    EXPECT_EQ(TextRow::built, 4);
    EXPECT_EQ(f.list->row("b"), b);
    EXPECT_EQ(f.list->ids(), (QStringList{"c", "b", "d"}));
    EXPECT_EQ(f.list->selectedId(), QStringLiteral("b"));
    EXPECT_EQ(f.list->row("a"), nullptr);

    f.list->setIds({"c", "d", "d"}); // the selected id goes; a repeated id is shown once
    EXPECT_EQ(f.list->ids(), (QStringList{"c", "d"}));
    EXPECT_EQ(f.list->selectedId(), std::nullopt);

    f.list->setSelectedId(QStringLiteral("nope"));
    EXPECT_EQ(f.list->selectedId(), std::nullopt);
}

TEST(SelectableList, KeysMoveTheSelectionWithoutWrappingAndReturnActivates)
{
    ListFixture f;
    f.list->setIds({"a", "b", "c"});
    QSignalSpy moved(f.list, &SelectableList::selectionMoved);
    QSignalSpy activated(f.list, &SelectableList::activated);

    struct Step
    {
        int key;
        std::optional<QString> expected;
    };
    // Up with nothing selected picks the first row; the ends hold; Home and End jump.
    const Step steps[] = {
        {Qt::Key_Up, "a"}, {Qt::Key_Up, "a"}, {Qt::Key_Down, "b"}, {Qt::Key_End, "c"},
        {Qt::Key_Down, "c"}, {Qt::Key_Home, "a"},
    };
    for (const Step &step : steps) {
        EXPECT_TRUE(f.list->handleKey(f.key(step.key)));
        EXPECT_EQ(f.list->selectedId(), step.expected) << "after key " << step.key;
    }
    // Only real changes are reported: a → b → c → a.
    ASSERT_EQ(moved.count(), 4);
    EXPECT_EQ(moved.at(3).at(0).toString(), QStringLiteral("a"));

    EXPECT_TRUE(f.list->handleKey(f.key(Qt::Key_Return)));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_FALSE(f.list->handleKey(f.key(Qt::Key_A)));

    // The program's own selection is not the user's move.
    f.list->setSelectedId(QStringLiteral("c"));
    EXPECT_EQ(moved.count(), 4);

    // An empty list takes the keys and does nothing.
    f.list->setIds({});
    EXPECT_TRUE(f.list->handleKey(f.key(Qt::Key_Down)));
    EXPECT_TRUE(f.list->handleKey(f.key(Qt::Key_Return)));
    EXPECT_EQ(f.list->selectedId(), std::nullopt);
    EXPECT_EQ(activated.count(), 1);
}

TEST(SelectableList, ClickAndPointerReachTheListAndRowsHearTheirState)
{
    ListFixture f;
    f.list->setIds({"a", "b"});
    f.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.host, quorvanta::test::kHungAfterMs));
    QSignalSpy activated(f.list, &SelectableList::activated);
    auto *b = static_cast<TextRow *>(f.list->row("b"));
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("b"));

    const int before = b->restyles;
    f.list->setSelectedId(QStringLiteral("b"), /*animate=*/true);
    EXPECT_EQ(b->restyles, before + 1);
    EXPECT_TRUE(b->lastAnimate);
    f.list->setSelectedId(QStringLiteral("b"), true); // no change, no restyle
    EXPECT_EQ(b->restyles, before + 1);
}

TEST(SelectableList, AssistiveTechnologyReadsListItemsWithSelectionAndActivate)
{
    ListFixture f;
    QLabel *none = new QLabel(QStringLiteral("Nothing here"));
    f.list->setPlaceholder(none);
    f.list->setIds({"a", "b"});
    f.list->setSelectedId(QStringLiteral("b"));
    f.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.host, quorvanta::test::kHungAfterMs));

    QAccessibleInterface *list = accessible(f.list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Things"));
    ASSERT_EQ(list->childCount(), 2); // the rows only: not the focus ring nor the hidden placeholder
    QAccessibleInterface *a = list->child(0);
    QAccessibleInterface *b = list->child(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->role(), QAccessible::ListItem);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Row a"));
    EXPECT_TRUE(a->state().selectable);
    EXPECT_FALSE(a->state().selected);
    EXPECT_TRUE(b->state().selected);
    EXPECT_EQ(list->indexOfChild(b), 1);
    EXPECT_EQ(b->parent()->object(), f.list);

    QAccessibleActionInterface *action = a->actionInterface();
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy activated(f.list, &SelectableList::activated);
    action->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("a"));

    // With no rows the placeholder is what is read.
    f.list->setIds({});
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Nothing here"));
}

TEST(SelectableList, IsOneTabStopThatDrawsARingRoundTheSelectedRow)
{
    ListFixture f;
    auto *before = new QWidget(&f.host);
    before->setFocusPolicy(Qt::StrongFocus);
    static_cast<QVBoxLayout *>(f.host.layout())->insertWidget(0, before);
    f.list->setIds({"a", "b", "c"});
    f.list->setSelectedId(QStringLiteral("b"));
    f.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.host, quorvanta::test::kHungAfterMs));
    f.host.activateWindow();
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::eventually([&] { return before->hasFocus(); }));
    EXPECT_FALSE(f.list->showsFocusRing());

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(f.list->hasFocus());
    EXPECT_TRUE(f.list->showsFocusRing());
    auto *ring = f.list->findChild<QWidget *>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->geometry(), f.list->row("b")->geometry());
    EXPECT_TRUE(accessible(f.list->row("b"))->state().focused);

    QTest::keyClick(f.list, Qt::Key_Down);
    EXPECT_EQ(f.list->selectedId(), QStringLiteral("c"));
    EXPECT_EQ(ring->geometry(), f.list->row("c")->geometry());

    // Focus the program placed shows no ring until a key is pressed in the list.
    before->setFocus();
    f.list->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(f.list->showsFocusRing());
    QTest::keyClick(f.list, Qt::Key_Up);
    EXPECT_TRUE(f.list->showsFocusRing());

    // Driven from a search field, the list is no Tab stop and draws no ring.
    f.list->setKeyboardFocusable(false);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_FALSE(f.list->hasFocus());
    EXPECT_FALSE(f.list->showsFocusRing());
}


namespace {

// A column that counts its placements.
class CountingColumn final : public QVBoxLayout
{
public:
    void setGeometry(const QRect &rect) override
    {
        ++placements;
        QVBoxLayout::setGeometry(rect);
    }
    int placements = 0;
};

QStringList numbered(int from, int to)
{
    QStringList ids;
    for (int i = from; i < to; ++i)
        ids << QString::number(i);
    return ids;
}

} // namespace

// Rows added to a list on screen are placed together: a batch of new rows in a long list places the list once,
// not once per row (which grows with the list's length times the batch's), and every row lands in its place.
TEST(SelectableList, NewRowsInAVisibleListArePlacedOnceForTheWholeBatch)
{
    ScopedDesktop desktop{/*reduceMotion=*/true};
    QWidget host;
    auto *column = new CountingColumn;
    auto *list = new SelectableList([](const QString &id, QWidget *parent) -> SelectableRow * {
        return new TextRow(id, parent);
    }, column, &host);
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(list);
    host.resize(240, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));

    struct Step
    {
        const char *name;
        QStringList ids;
    };
    const QList<Step> steps{{"a first batch", numbered(0, 40)},
                            {"a batch more", numbered(0, 80)},
                            {"new rows between kept ones", numbered(0, 10) + numbered(100, 140) + numbered(10, 80)}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        column->placements = 0;
        list->setIds(step.ids);
        EXPECT_LE(column->placements, 2);
        QCoreApplication::processEvents();
        EXPECT_EQ(list->ids(), step.ids);
        int y = 0;
        for (const QString &id : step.ids) {
            SelectableRow *row = list->row(id);
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->isVisible());
            EXPECT_EQ(row->geometry(), QRect(0, y, list->width(), 24)) << id.toStdString();
            y += 24;
        }
    }
}

} // namespace quorvanta::testing

namespace quorvanta::testing {

namespace {

// A row with a layout of its own, counting the sizes it is laid out at.
class LaidOutRow final : public SelectableRow
{
public:
    LaidOutRow(const QString &id, QWidget *parent) : SelectableRow(id, parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(new QLabel(QStringLiteral("Row ") + id, this));
    }
    QList<QSize> sizes;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        sizes << event->size();
        SelectableRow::resizeEvent(event);
    }
};

} // namespace

// A row made for a list on screen is laid out once, at the size its place gives it, not first at a default size
// and then again once placed; rows of a list off screen, or of a list not placed yet, are laid out when it is.
TEST(SelectableList, NewRowsOfAListOnScreenAreLaidOutOnceAtTheirPlace)
{
    ScopedDesktop desktop{/*reduceMotion=*/true};
    QWidget host;
    auto *list = new SelectableList([](const QString &id, QWidget *parent) -> SelectableRow * {
        return new LaidOutRow(id, parent);
    }, &host);
    list->setMargins(QMargins(6, 0, 10, 0));
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(list);
    host.resize(240, 400);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));

    const struct
    {
        const char *name;
        QStringList ids;
    } steps[] = {{"the first rows", numbered(0, 5)},
                 {"a batch after them", numbered(0, 9)},
                 {"new rows between kept ones", numbered(0, 2) + numbered(20, 23) + numbered(2, 9)}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        QSet<QString> before(list->ids().cbegin(), list->ids().cend());
        list->setIds(step.ids);
        QCoreApplication::processEvents();
        for (const QString &id : step.ids) {
            auto *row = list->rowAs<LaidOutRow>(id);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->width(), list->width() - 16) << id.toStdString();
            if (!before.contains(id)) {
                EXPECT_EQ(row->sizes, QList<QSize>{row->size()}) << id.toStdString();
            }
        }
    }

    // Off screen: shown later, laid out then at its place.
    host.hide();
    list->setIds(numbered(0, 12));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, quorvanta::test::kHungAfterMs));
    QCoreApplication::processEvents();
    for (const QString &id : numbered(9, 12))
        EXPECT_EQ(list->rowAs<LaidOutRow>(id)->size().width(), list->width() - 16) << id.toStdString();
}

} // namespace quorvanta::testing
