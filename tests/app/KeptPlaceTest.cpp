// A part of a page made again at a refresh keeps the user's place: the focus goes to the same control in the new
// part, else the nearest one there, else the nearest one beside the part, never out of the page; nothing scrolls;
// content changing above the place leaves it where it stands in the view; and two parts made from the same data read
// as showing the same.

#include "app/kit/FocusPlace.h"
#include "support/Eventually.h"
#include "app/kit/KeptPlace.h"
#include "support/Settle.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvanta {

namespace {

// Fills a part's layout as a page section does: a title, then a row of links (`links` of them) and an action, each
// named. Gives the action, when there is one.
QPushButton *fillSection(QWidget *part, QLayout *layout, int links, bool action, const QString &title)
{
    layout->addWidget(new QLabel(title, part));
    auto *row = new QWidget(part);
    row->setObjectName(QStringLiteral("linkRow"));
    auto *rowLayout = new QHBoxLayout(row);
    for (int i = 0; i < links; ++i) {
        auto *link = new QPushButton(QStringLiteral("p.%1").arg(i + 1), row);
        link->setObjectName(QStringLiteral("sourceLink"));
        rowLayout->addWidget(link);
    }
    layout->addWidget(row);
    if (!action)
        return nullptr;
    auto *more = new QPushButton(QStringLiteral("More"), part);
    more->setObjectName(QStringLiteral("more"));
    layout->addWidget(more);
    return more;
}

// A part as a page section makes it.
QWidget *keptSection(int links, bool action, const QString &title = QStringLiteral("Financials"))
{
    auto *part = new QWidget;
    part->setObjectName(QStringLiteral("section"));
    fillSection(part, new QVBoxLayout(part), links, action, title);
    return part;
}

// A page in a scroll area: a tall filler, the section, a control after it and another filler; scrolled so the
// section shows.
struct PageWithSection
{
    PageWithSection()
    {
        KeptPlace::keepPlacesInView(); // as every page's frame has it
        window.resize(520, 300);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        const auto filler = [&] {
            auto *w = new QWidget(content);
            w->setFixedHeight(600);
            column->addWidget(w);
        };
        filler();
        part = keptSection(3, true);
        column->addWidget(part);
        after = new QPushButton(QStringLiteral("After"), content);
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(after);
        filler(); // a part that shrinks leaves the scroll where it is, with room below
        area.setWidget(content);
        area.setWidgetResizable(true);
        outside.setParent(&window);
        outside.setObjectName(QStringLiteral("sidebar"));
        auto *row = new QHBoxLayout(&window);
        row->addWidget(&outside);
        row->addWidget(&area);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, quorvanta::test::kHungAfterMs));
        EXPECT_TRUE(test::layoutsSettled());
        area.ensureWidgetVisible(part);
        EXPECT_TRUE(test::layoutsSettled());
    }

    QWidget *link(QWidget *in, int index) const
    {
        return in->findChild<QWidget *>(QStringLiteral("linkRow"))->findChildren<QPushButton *>().value(index);
    }

    QWidget window;
    QPushButton outside{QStringLiteral("Research")};
    QScrollArea area;
    QWidget *part = nullptr;
    QPushButton *after = nullptr;
};

struct HandOverCase
{
    const char *name;
    int freshLinks;
    bool freshAction;
    int focusedLink;                                          // the link the user is at
    std::function<QString(QWidget *fresh)> expected;          // where the focus goes: the name of the control
};

QString spokenName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The focus is on the kit's mark keeping a place in `part`.
bool markHolds(const QWidget &window, const QWidget *part)
{
    QWidget *mark = FocusPlace::holder();
    return mark && window.focusWidget() == mark && mark->parentWidget() == part && mark->isVisible();
}

QString keptName(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(none)");
    const auto *button = qobject_cast<const QPushButton *>(w);
    return w->objectName() + (button ? QLatin1Char(':') + button->text() : QString());
}

} // namespace

// Replacing the part: the focus inside it goes to the same link (by its name and position among links named so),
// to the link nearest its position where there are fewer, to the next control beside the part where the new part
// has none; the scroll position stays.
TEST(KeptPlace, AReplacedPartHandsTheFocusToItsPlace)
{
    const QList<HandOverCase> cases{
        {"same shape", 3, true, 1, [](QWidget *) { return QStringLiteral("sourceLink:p.2"); }},
        {"the link's row grew", 5, true, 2, [](QWidget *) { return QStringLiteral("sourceLink:p.3"); }},
        {"fewer links: the control at its position in the part", 1, true, 2,
         [](QWidget *) { return QStringLiteral("more:More"); }},
        {"no control left, the part still showing: the kit's mark keeps the place", 0, false, 0,
         [](QWidget *) { return QStringLiteral("focusPlace"); }},
    };
    for (const HandOverCase &c : cases) {
        SCOPED_TRACE(c.name);
        PageWithSection page;
        page.link(page.part, c.focusedLink)->setFocus(Qt::TabFocusReason);
        const int scroll = page.area.verticalScrollBar()->value();
        ASSERT_GT(scroll, 0);
        QWidget *fresh = keptSection(c.freshLinks, c.freshAction);
        QPointer<QWidget> old = page.part;
        KeptPlace::Remaking(page.part->parentWidget()).put(page.part, fresh);
        EXPECT_EQ(keptName(page.window.focusWidget()), c.expected(fresh));
        EXPECT_TRUE(page.window.focusWidget() && page.area.widget()->isAncestorOf(page.window.focusWidget()))
            << "the focus left the page";
        EXPECT_TRUE(fresh->isVisible());
        ASSERT_TRUE(test::layoutsSettled());
        EXPECT_FALSE(old) << "the old part is deleted";
        EXPECT_EQ(page.area.verticalScrollBar()->value(), scroll);
    }
}

// A focus outside the part stays where it is; removing the part hands its focus to the nearest control beside it.
TEST(KeptPlace, AFocusOutsideStaysAndARemovedPartHandsItOn)
{
    {
        PageWithSection page;
        page.after->setFocus(Qt::TabFocusReason);
        KeptPlace::Remaking(page.part->parentWidget()).put(page.part, keptSection(3, true));
        EXPECT_EQ(page.window.focusWidget(), page.after);
    }
    {
        PageWithSection page;
        page.link(page.part, 0)->setFocus(Qt::TabFocusReason);
        KeptPlace::Remaking(page.part->parentWidget()).put(page.part, nullptr);
        EXPECT_EQ(page.window.focusWidget(), page.after);
    }
}

// Fills the part's emptied layout as `keptSection` makes it, or with a line of text only (`links` < 0).
void refill(QWidget *part, int links, bool action)
{
    QLayout *layout = part->layout();
    if (links < 0) {
        layout->addWidget(new QLabel(QStringLiteral("Financials"), part));
        layout->addWidget(new QLabel(QStringLiteral("Fetching…"), part));
        return;
    }
    if (QPushButton *more = fillSection(part, layout, links, action, QStringLiteral("Financials")))
        more->setAccessibleName(QStringLiteral("More about it"));
}

// A part that empties its layout and fills it again keeps the focus at the same place among its new contents; the
// old contents, hidden at once and deleted later, are not counted among the like-named controls.
TEST(KeptPlace, APartMadeAgainInPlaceKeepsTheFocus)
{
    PageWithSection page;
    page.link(page.part, 2)->setFocus(Qt::TabFocusReason);
    const int scroll = page.area.verticalScrollBar()->value();
    QPointer<QWidget> oldRow = page.part->findChild<QWidget *>(QStringLiteral("linkRow"));
    {
        KeptPlace::Remaking remaking(page.part->layout()->parentWidget());
        remaking.empty(page.part->layout());
        EXPECT_TRUE(markHolds(page.window, page.part)) << "held by the kit's mark while the part is made again";
        EXPECT_TRUE(oldRow->isHidden()) << "the old contents hide at once";
        refill(page.part, 3, false);
    }
    EXPECT_EQ(keptName(page.window.focusWidget()), "sourceLink:p.3");
    EXPECT_TRUE(page.window.focusWidget()->isVisible());
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_FALSE(oldRow) << "the old contents are deleted";
    EXPECT_EQ(page.area.verticalScrollBar()->value(), scroll);
}

// New contents with no control yet (a fetch under way where the action stood) leave the focus with the kit's mark
// in the part: seen as the focus ring and read as the control it stands for, unavailable, the part keeping its own
// name; the control coming back takes it again. Nothing scrolls meanwhile, and the user moving on ends the hold.
TEST(KeptPlace, APartKeepsTheFocusUntilItsControlComesBack)
{
    PageWithSection page;
    QWidget *more = page.part->findChild<QWidget *>(QStringLiteral("more"));
    more->setAccessibleName(QStringLiteral("More about it"));
    const QRect place(more->mapTo(page.part, QPoint(0, 0)), more->size());
    more->setFocus(Qt::TabFocusReason);
    page.window.setAttribute(Qt::WA_KeyboardFocusChange); // the keyboard leads, as after a Tab
    const int scroll = page.area.verticalScrollBar()->value();
    const auto remake = [&](int links, bool action) {
        KeptPlace::Remaking remaking(page.part->layout()->parentWidget());
        remaking.empty(page.part->layout());
        refill(page.part, links, action);
    };
    remake(-1, false);
    ASSERT_TRUE(markHolds(page.window, page.part)) << "the focus is on " << keptName(page.window.focusWidget()).toStdString();
    QPointer<QWidget> mark = FocusPlace::holder();
    EXPECT_EQ(mark->geometry(), place) << "over where the control stood";
    EXPECT_EQ(spokenName(mark), QStringLiteral("More about it"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(mark)->role(), QAccessible::Button);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(mark)->state().disabled);
    EXPECT_EQ(page.part->accessibleName(), QString()) << "the part keeps its own name";
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(page.area.verticalScrollBar()->value(), scroll);
    const QImage held = page.window.grab(QRect(mark->mapTo(&page.window, QPoint(0, 0)), mark->size())).toImage();
    remake(-1, false); // a second making without it changes nothing
    EXPECT_EQ(page.window.focusWidget(), mark.data()) << "the same mark holds on";
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(spokenName(mark), QStringLiteral("More about it")) << "read as the control once it is gone";
    remake(2, true);
    EXPECT_EQ(keptName(page.window.focusWidget()), "more:More") << "back on the control";
    EXPECT_EQ(FocusPlace::holder(), nullptr);
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_FALSE(mark) << "the mark goes with the place it kept";
    EXPECT_EQ(page.area.verticalScrollBar()->value(), scroll);

    // The user moves on while the mark holds the place: the part made again leaves the focus where the user is,
    // and the place no longer shows the focus.
    remake(-1, false);
    ASSERT_TRUE(markHolds(page.window, page.part));
    page.after->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(FocusPlace::holder(), nullptr);
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_NE(page.window.grab(QRect(page.part->mapTo(&page.window, place.topLeft()), place.size())).toImage(), held)
        << "the place kept looked as if it had no focus";
    remake(2, true);
    EXPECT_EQ(page.window.focusWidget(), page.after);
}

// The place kept in a part is the kit's one mark: a control of the contents gone off under the focus and then made
// again hands the focus to the new control; a part going out of sight with a place kept in it still stands for the
// control it kept the place of.
TEST(KeptPlace, APlaceKeptInAPartIsTheKitsOneMark)
{
    {
        PageWithSection page;
        auto *more = page.part->findChild<QPushButton *>(QStringLiteral("more"));
        more->setFocus(Qt::TabFocusReason);
        FocusPlace::setEnabled(more, false); // pressed: off while it works
        ASSERT_EQ(FocusPlace::heldFor(), more);
        const auto remake = [&](bool action) {
            KeptPlace::Remaking remaking(page.part->layout()->parentWidget());
            remaking.empty(page.part->layout());
            refill(page.part, action ? 3 : -1, action);
        };
        remake(false);
        ASSERT_TRUE(markHolds(page.window, page.part)) << "the place is kept in the part";
        EXPECT_EQ(spokenName(FocusPlace::holder()), QStringLiteral("More"));
        remake(true);
        EXPECT_EQ(keptName(page.window.focusWidget()), "more:More") << "the new control has the focus";
        EXPECT_NE(page.window.focusWidget(), more);
        EXPECT_EQ(FocusPlace::holder(), nullptr);

        // Made again at once with the control there, off under the focus as it was.
        ASSERT_TRUE(test::layoutsSettled()); // the old contents are gone
        more = page.part->findChild<QPushButton *>(QStringLiteral("more"));
        ASSERT_EQ(page.window.focusWidget(), more);
        FocusPlace::setEnabled(more, false);
        ASSERT_EQ(FocusPlace::heldFor(), more);
        remake(true);
        EXPECT_EQ(keptName(page.window.focusWidget()), "more:More");
        EXPECT_NE(page.window.focusWidget(), more);
    }
    {
        PageWithSection page;
        page.part->findChild<QWidget *>(QStringLiteral("more"))->setFocus(Qt::TabFocusReason);
        {
            KeptPlace::Remaking remaking(page.part->layout()->parentWidget());
            remaking.empty(page.part->layout());
            refill(page.part, -1, false);
        }
        ASSERT_TRUE(markHolds(page.window, page.part));
        ASSERT_TRUE(test::layoutsSettled()); // the old control is gone
        FocusPlace::setVisible(page.part, false);
        QWidget *mark = FocusPlace::holder();
        ASSERT_TRUE(mark);
        EXPECT_EQ(page.window.focusWidget(), mark);
        EXPECT_FALSE(page.part->isAncestorOf(mark));
        EXPECT_EQ(spokenName(mark), QStringLiteral("More"));
    }
}

// Only the contents made again stand in for a control of theirs: the part's other controls (its header's action
// here) are not where the user was.
TEST(KeptPlace, TheRestOfThePartIsNotTheControlsSuccessor)
{
    PageWithSection page;
    auto *column = static_cast<QVBoxLayout *>(page.part->layout());
    auto *header = new QPushButton(QStringLiteral("Header"), page.part);
    header->setObjectName(QStringLiteral("header"));
    column->insertWidget(0, header);
    auto *contents = new QVBoxLayout;
    column->addLayout(contents);
    const auto remake = [&](bool retry) {
        KeptPlace::Remaking remaking(contents->parentWidget());
        remaking.empty(contents);
        if (!retry) {
            contents->addWidget(new QLabel(QStringLiteral("Fetching…"), page.part));
            return;
        }
        auto *button = new QPushButton(QStringLiteral("Retry"), page.part);
        button->setObjectName(QStringLiteral("retry"));
        contents->addWidget(button);
    };
    remake(true);
    ASSERT_TRUE(test::layoutsSettled());
    page.part->findChild<QWidget *>(QStringLiteral("retry"))->setFocus(Qt::TabFocusReason);
    remake(false);
    EXPECT_TRUE(markHolds(page.window, page.part));
    remake(true);
    EXPECT_EQ(keptName(page.window.focusWidget()), "retry:Retry");
    // A focus on the header is no part of the contents and stays where it is.
    header->setFocus(Qt::TabFocusReason);
    remake(false);
    EXPECT_EQ(page.window.focusWidget(), header);
}

// A part left showing nothing hands the focus to the nearest control beside it before it hides; content put in
// a host keeps the focus at its place; a widget the caller keeps is only taken out.
TEST(KeptPlace, AnEmptiedHostHandsTheFocusBesideAndKeptWidgetsStay)
{
    {
        PageWithSection page;
        page.link(page.part, 1)->setFocus(Qt::TabFocusReason);
        const int at = page.after->mapTo(page.area.viewport(), QPoint(0, 0)).y();
        KeptPlace::Remaking(page.part).fill(nullptr);
        EXPECT_EQ(page.window.focusWidget(), page.after);
        EXPECT_TRUE(page.part->isHidden());
        ASSERT_TRUE(test::layoutsSettled());
        EXPECT_EQ(page.after->mapTo(page.area.viewport(), QPoint(0, 0)).y(), at) << "the control beside stays put";
    }
    {
        PageWithSection page;
        auto *host = new QWidget;
        host->setLayout(new QVBoxLayout);
        host->layout()->addWidget(keptSection(3, true));
        KeptPlace::Remaking(page.part->parentWidget()).put(page.part, host);
        ASSERT_TRUE(test::layoutsSettled());
        page.link(host, 1)->setFocus(Qt::TabFocusReason);
        KeptPlace::Remaking(host).fill(keptSection(2, true, QStringLiteral("Restated")));
        EXPECT_EQ(keptName(page.window.focusWidget()), "sourceLink:p.2");
        EXPECT_TRUE(host->isVisible());
    }
    {
        PageWithSection page;
        QPointer<QPushButton> more = page.part->findChild<QPushButton *>(QStringLiteral("more"));
        more->setFocus(Qt::TabFocusReason);
        {
            KeptPlace::Remaking remaking(page.part->layout()->parentWidget());
            remaking.empty(page.part->layout(), {more});
            refill(page.part, 1, false);
            page.part->layout()->addWidget(more);
        }
        ASSERT_TRUE(test::layoutsSettled());
        ASSERT_TRUE(more) << "a kept widget is not deleted";
        EXPECT_TRUE(more->isVisible());
        EXPECT_EQ(page.window.focusWidget(), more.data());
    }
}

// A part that comes in another's place with a scroll area of its own (a page's surface for another kind of list):
// the control that takes the focus there stands in that area's view, though the area is laid out only after it
// took the focus and first had room for it lower down.
TEST(KeptPlace, AnHeirInAScrollAreaOfItsOwnComesIntoItsView)
{
    PageWithSection page;
    page.part->findChild<QPushButton *>(QStringLiteral("more"))->setFocus(Qt::TabFocusReason); // the fourth control
    auto *fresh = new QScrollArea;
    fresh->setObjectName(QStringLiteral("section"));
    fresh->setFixedHeight(120);
    fresh->setFocusPolicy(Qt::NoFocus); // its items are the stops
    fresh->setWidgetResizable(true);
    auto *items = new QWidget;
    auto *column = new QVBoxLayout(items);
    for (int i = 0; i < 12; ++i) {
        auto *item = new QPushButton(QStringLiteral("%1").arg(i + 1), items);
        item->setObjectName(QStringLiteral("item"));
        item->setFixedHeight(40);
        column->addWidget(item);
    }
    fresh->setWidget(items);
    KeptPlace::Remaking(page.part->parentWidget()).put(page.part, fresh);
    ASSERT_TRUE(test::layoutsSettled());
    QWidget *focus = page.window.focusWidget();
    ASSERT_EQ(keptName(focus), "item:4");
    const QRect placed(focus->mapTo(fresh->viewport(), QPoint(0, 0)), focus->size());
    EXPECT_TRUE(fresh->viewport()->rect().contains(placed))
        << "at y " << placed.top() << ".." << placed.bottom() << " of a view " << fresh->viewport()->height() << " high";
}

// Content that opens, closes or arrives above the user's place moves it no more: the focused control, else the
// first item in view once the page is scrolled, stays where it stands in the view; a page at its top, the user's
// own scrolling and an area that keeps its own place (a transcript) are left alone.
TEST(KeptPlace, ContentChangingAboveThePlaceLeavesItWhereItStands)
{
    struct Case
    {
        const char *name;
        bool focusInPage; // else the focus is in the sidebar
        int scrolledTo;   // where `after` stands in the view before; -1: the page at its top
        int grows;        // how much the content above changes height
        bool ownPlace;    // the area keeps its own place
        bool stays;
    };
    const Case cases[] = {
        {"the focused control, content above growing", true, 150, 250, false, true},
        {"the focused control, content above shrinking", true, 150, -250, false, true},
        {"the first item in view, content above growing", false, 150, 250, false, true},
        {"a page at its top shows what arrives above", false, -1, 250, false, false},
        {"an area keeping its own place", true, 150, 250, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageWithSection page;
        if (c.ownPlace)
            KeptPlace::keepsItsOwnPlace(&page.area);
        QWidget *above = page.area.widget()->layout()->itemAt(0)->widget();
        QScrollBar *bar = page.area.verticalScrollBar();
        const auto yOf = [&page](const QWidget *w) { return w->mapTo(page.area.viewport(), QPoint(0, 0)).y(); };
        (c.focusInPage ? static_cast<QWidget *>(page.after) : &page.outside)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::layoutsSettled());
        bar->setValue(c.scrolledTo < 0 ? 0 : page.after->y() - c.scrolledTo);
        ASSERT_TRUE(test::layoutsSettled());
        const int before = yOf(page.after);
        const int scroll = bar->value();
        above->setFixedHeight(above->height() + c.grows);
        ASSERT_TRUE(test::layoutsSettled());
        if (c.stays) {
            EXPECT_EQ(yOf(page.after), before);
        } else {
            EXPECT_EQ(yOf(page.after), before + c.grows);
            EXPECT_EQ(bar->value(), scroll);
        }
        // The user scrolling takes the place anew: it is not pulled back.
        bar->setValue(bar->value() + 40);
        ASSERT_TRUE(test::layoutsSettled());
        const int scrolled = yOf(page.after);
        above->setFixedHeight(above->height() + 30);
        ASSERT_TRUE(test::layoutsSettled());
        if (c.stays) {
            EXPECT_EQ(yOf(page.after), scrolled);
        }
    }
}

// Parts made from the same data read the same; a changed text, tool tip or control reads otherwise; a child hidden
// on purpose is not read.
TEST(KeptPlace, ShownTextTellsWhatAReaderSees)
{
    const auto text = [](const std::function<QWidget *()> &make) {
        std::unique_ptr<QWidget> part(make());
        return KeptPlace::shownText(part.get());
    };
    const QString base = text([] { return keptSection(2, true); });
    EXPECT_EQ(text([] { return keptSection(2, true); }), base);
    EXPECT_NE(text([] { return keptSection(2, true, QStringLiteral("Restated financials")); }), base);
    EXPECT_NE(text([] { return keptSection(3, true); }), base);
    EXPECT_NE(text([] {
                  QWidget *part = keptSection(2, true);
                  part->findChild<QPushButton *>(QStringLiteral("sourceLink"))->setToolTip(QStringLiteral("https://x"));
                  return part;
              }),
              base);
    EXPECT_NE(text([] {
                  QWidget *part = keptSection(2, true);
                  part->findChild<QPushButton *>(QStringLiteral("more"))->setEnabled(false);
                  return part;
              }),
              base);
    EXPECT_EQ(text([] {
                  QWidget *part = keptSection(2, true);
                  auto *hidden = new QLabel(QStringLiteral("not shown"), part);
                  hidden->hide();
                  return part;
              }),
              base);
}

} // namespace quorvanta
