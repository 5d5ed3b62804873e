// Every kind of control of the kit and the pages as a screen reader works it: each action its accessible interface
// lists does what a click does, through the same path (the signal the page listens to, the state the page sets),
// and the focus action focuses it. A control the pointer acts on offers a reader an action too.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/HoverFillButton.h"
#include "app/kit/RadioGroup.h"
#include "app/kit/SecretRow.h"
#include "app/kit/SegmentedControl.h"
#include "app/kit/SelectableList.h"
#include "pages/portfolio/IndexTape.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/preferences/OptionRow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace quorvanta::testing {

namespace {

// Builds kit controls in windows of their own and compares copies of one control by the text its
// effect closure returns. A table of builders hands back a BuiltControl; the first test clicks one
// copy with the mouse, then gives each accessible action a fresh copy and waits for the same text.
// The second test builds each kind twice, once with its interface queried before the control is
// finished, and compares what a reader is told and what the action does. What the page hears lands
// in a list shared between the struct and its closures, so a builder can return the struct by
// value.
QString checkedWord(const QAbstractButton *button)
{
    // The leading space lets the word follow the joined list of what was heard, as in "clicked
    // checked".
    return button->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
}

// Constructing the layout on the window installs it there, and a widget can hold one layout, so
// call this once for each window. marketChips and placeButton already call it for their callers.
QHBoxLayout *lineIn(QWidget *window)
{
    return new QHBoxLayout(window);
}

// One control on screen in a window of its own, with what its page would hear from it.
struct BuiltControl
{
    // Has no parent, so it is a top-level window. It owns the control through Qt's parenting, so
    // the raw pointers held by effect are valid as long as this window lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Shared because signal handlers and effect each capture a copy of the pointer. Capturing the
    // struct itself would leave them pointing at a builder's local that is gone once the builder
    // returns.
    std::shared_ptr<QStringList> heard = std::make_shared<QStringList>();
    // Not owned here; the window deletes it. It stays null if a builder's findChild misses, which
    // the first test asserts against before it clicks.
    QWidget *control = nullptr;
    // What the page has heard and what the control shows, as text.
    std::function<QString()> effect;

    // `button` as the control, its clicks heard: the effect is what was heard and whether it is checked.
    void placeButton(QAbstractButton *button)
    {
        // clicked is not emitted by setChecked or toggle, so a reader's action that merely flips
        // the check state leaves the list empty and fails to match a real click. The window as
        // context ends the connection with the window.
        QObject::connect(button, &QAbstractButton::clicked, window.get(),
                         [heard = heard] { *heard << QStringLiteral("clicked"); });
        lineIn(window.get())->addWidget(button);
        control = button;
        // Worked out anew at each call. A checkable button goes from " unchecked" to "clicked
        // checked"; one that cannot be checked goes to "clicked unchecked", where the heard part
        // alone shows that the click arrived.
        effect = [heard = heard, button] { return heard->join(u',') + checkedWord(button); };
    }

    // The window around the control, shown at its size.
    void show()
    {
        window->adjustSize();
        window->show();
        // The wait comes before any click or action, so that these reach a control already on
        // screen. A timeout is recorded as a failure, but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), quorvanta::test::kHungAfterMs));
    }
};

// The news page's market chips in a line of `b`'s window, checkable and not yet a group: the page stores the market
// and checks its chip.
QList<QAbstractButton *> marketChips(BuiltControl &b)
{
    QList<QAbstractButton *> chips;
    auto *line = lineIn(b.window.get());
    for (const QString &market : {QStringLiteral("India"), QStringLiteral("US")}) {
        auto *chip = new HoverFillButton(market, HoverFillButton::Look{}, b.window.get());
        chip->setCheckable(true);
        line->addWidget(chip);
        chips << chip;
    }
    // A second loop, because each handler copies the list of chips. Connected in the first loop,
    // the handler of "India" would hold a list without "US" and could never uncheck it.
    for (QAbstractButton *chip : chips) {
        QObject::connect(chip, &QAbstractButton::clicked, b.window.get(), [heard = b.heard, chip, chips] {
            *heard << chip->text();
            // A checkable button flips itself before it emits clicked, so clicking the checked
            // chip would leave none checked; setting every chip here puts that right. Clicking
            // "US" leaves "India" unchecked and "US" checked.
            for (QAbstractButton *other : chips)
                other->setChecked(other == chip);
        });
    }
    return chips;
}

// Holds a builder rather than a built control, so each comparison starts from the same untouched
// state.
struct ControlKind
{
    const char *name;
    std::function<BuiltControl()> make;
};

// Initialised before main runs, when no application object exists yet and a widget may not be
// constructed. That is why the entries store closures, and widgets come into being when a test
// calls make.
const ControlKind controlKinds[] = {
    {"a key's switch", [] {
         BuiltControl b;
         SecretRow::Config config;
         config.title = QStringLiteral("IndianAPI");
         config.storage = QStringLiteral("system keyring");
         config.fingerprint = QStringLiteral("ia-\u2026abcd");
         config.enablementID = QStringLiteral("fundamentals.indianapi");
         // Stands in the page's place: the row reports the new state through this callback, so the
         // effect can tell a switch that merely looks flipped from one that told its page.
         config.onToggle = [heard = b.heard](bool on) { *heard << (on ? QStringLiteral("on") : QStringLiteral("off")); };
         auto *secret = new SecretRow(config, SecretRow::Services{}, b.window.get());
         lineIn(b.window.get())->addWidget(secret);
         b.window->resize(560, 120);
         b.control = secret->findChild<QAbstractButton *>(QStringLiteral("secretRowSwitch"));
         // Joins three things that must agree after a click or an action: what the callback heard,
         // how the switch looks and whether the row counts the key as in use. The cast holds
         // because findChild returned a QAbstractButton, stored in control as a plain QWidget.
         b.effect = [heard = b.heard, secret, toggle = b.control] {
             return heard->join(u',') + checkedWord(static_cast<QAbstractButton *>(toggle))
                    + (secret->enabled() ? QStringLiteral(" in use") : QStringLiteral(" paused"));
         };
         return b;
     }},
    {"a segment of a segmented control", [] {
         BuiltControl b;
         auto *picker = new SegmentedControl(QStringLiteral("Range"), b.window.get());
         picker->addSegment(0, QStringLiteral("1M"), QStringLiteral("segment.1M"));
         picker->addSegment(1, QStringLiteral("1Y"), QStringLiteral("segment.1Y"));
         // Chosen before the signal is connected, so the starting choice cannot appear in the
         // heard list. Choosing the second segment should take the text from " chosen 0" to "1
         // chosen 1".
         picker->select(0);
         QObject::connect(picker, &SegmentedControl::chosen, b.window.get(),
                          [heard = b.heard](int id) { *heard << QString::number(id); });
         lineIn(b.window.get())->addWidget(picker);
         // The segment not yet chosen, so that a click has something to change.
         b.control = picker->segment(1);
         b.effect = [heard = b.heard, picker] {
             return heard->join(u',') + QStringLiteral(" chosen ") + QString::number(picker->selected());
         };
         return b;
     }},
    {"a choice of a radio group (the market chips)", [] {
         BuiltControl b;
         const QList<QAbstractButton *> chips = marketChips(b);
         // Checking in code emits no clicked, so the handler from marketChips does not run and the
         // list starts empty. The text begins as " checked unchecked" and becomes "US unchecked
         // checked" once the last chip is clicked.
         chips.first()->setChecked(true);
         RadioGroup::expose(b.window.get(), QStringLiteral("Market"), chips);
         RadioGroup::oneTabStop(chips);
         b.control = chips.last();
         b.effect = [heard = b.heard, chips] {
             return heard->join(u',') + checkedWord(chips.first()) + checkedWord(chips.last());
         };
         return b;
     }},
    {"a hover-fill pill that toggles (the chart's benchmark)", [] {
         BuiltControl b;
         auto *pill = new HoverFillButton(QStringLiteral("vs Nifty 50"), HoverFillButton::Look{}, b.window.get());
         pill->setCheckable(true);
         b.placeButton(pill);
         return b;
     }},
    {"a hover-fill button", [] {
         BuiltControl b;
         b.placeButton(new HoverFillButton(QStringLiteral("Thumbnails"), HoverFillButton::Look{}, b.window.get()));
         return b;
     }},
    {"an action button", [] {
         BuiltControl b;
         b.placeButton(new ActionButton(QStringLiteral("Gather now"), QString(), ActionButton::Look::prominent,
                                        b.window.get()));
         return b;
     }},
    {"a checkable push button of an exclusive group (a connection scope)", [] {
         BuiltControl b;
         // A button group is not a widget and takes no part in the layout; the window as parent is
         // what deletes it.
         auto *group = new QButtonGroup(b.window.get());
         group->setExclusive(true);
         auto *line = lineIn(b.window.get());
         for (const QString &scope : {QStringLiteral("Read-only"), QStringLiteral("Trading")}) {
             auto *segment = new QPushButton(scope, b.window.get());
             segment->setCheckable(true);
             group->addButton(segment);
             line->addWidget(segment);
             // Listens to clicked, since toggled would also fire for the button that the exclusive
             // group unchecks. The scope is copied into the handler because the loop's list is
             // gone by the time of a click.
             QObject::connect(segment, &QAbstractButton::clicked, b.window.get(),
                              [heard = b.heard, scope] { *heard << QStringLiteral("stored ") + scope; });
         }
         // Sets the start to " checked unchecked" without being heard. Clicking the other button
         // gives "stored Trading unchecked checked".
         group->buttons().first()->setChecked(true);
         b.control = group->buttons().last();
         b.effect = [heard = b.heard, group] {
             return heard->join(u',') + checkedWord(group->buttons().first()) + checkedWord(group->buttons().last());
         };
         return b;
     }},
    {"a disclosure tool button (paste the token manually)", [] {
         BuiltControl b;
         auto *toggle = new QToolButton(b.window.get());
         toggle->setText(QStringLiteral("Paste the request_token manually instead"));
         toggle->setCheckable(true);
         toggle->setAutoRaise(true);
         // Here the page follows toggled, which fires on any change of the check state, whether by
         // click or by code. The first click takes the text from " unchecked" to "open checked".
         QObject::connect(toggle, &QToolButton::toggled, b.window.get(),
                          [heard = b.heard](bool open) { *heard << (open ? QStringLiteral("open") : QStringLiteral("closed")); });
         lineIn(b.window.get())->addWidget(toggle);
         b.control = toggle;
         b.effect = [heard = b.heard, toggle] { return heard->join(u',') + checkedWord(toggle); };
         return b;
     }},
    {"an answer of the questionnaire", [] {
         BuiltControl b;
         auto *answer = new OptionRow(OptionRow::Kind::multiple, QStringLiteral("dividends"), QStringLiteral("Dividends"),
                                      QString(), b.window.get());
         // The owner decides what a click means, as the questionnaire does.
         QObject::connect(answer, &QAbstractButton::clicked, b.window.get(), [heard = b.heard, answer] {
             *heard << QStringLiteral("tapped");
             // The handler changes the choice, so an action that emitted clicked twice would give
             // "tapped,tapped" with the choice back where it began, and would not match a single
             // click.
             answer->setChosen(!answer->isChosen());
         });
         lineIn(b.window.get())->addWidget(answer);
         b.control = answer;
         b.effect = [heard = b.heard, answer] {
             return heard->join(u',') + (answer->isChosen() ? QStringLiteral(" chosen") : QStringLiteral(" not chosen"));
         };
         return b;
     }},
    {"a row of a selectable list", [] {
         BuiltControl b;
         auto *list = new SelectableList(
             [](const QString &id, QWidget *parent) {
                 auto *item = new SelectableRow(id, parent);
                 // The row is given no content here, so the minimum size guarantees it an area
                 // whose centre the mouse can hit; the name set next gives a reader something to
                 // read.
                 item->setMinimumSize(240, 32);
                 item->setAccessibleName(id);
                 return item;
             },
             b.window.get());
         list->setIds({QStringLiteral("INFY"), QStringLiteral("TCS")});
         QObject::connect(list, &SelectableList::activated, b.window.get(),
                          [heard = b.heard](const QString &id) { *heard << id; });
         lineIn(b.window.get())->addWidget(list);
         // The control is the row, but the signal heard is the list's, so a click or action on the
         // row has to travel through the list before "TCS" appears.
         b.control = list->row(QStringLiteral("TCS"));
         b.effect = [heard = b.heard] { return heard->join(u','); };
         return b;
     }},
    {"an index card", [] {
         BuiltControl b;
         auto *card = new IndexCard(b.window.get());
         card->setMinimumSize(240, 90);
         QObject::connect(card, &IndexCard::selected, b.window.get(),
                          [heard = b.heard] { *heard << QStringLiteral("chart opened"); });
         lineIn(b.window.get())->addWidget(card);
         b.control = card;
         b.effect = [heard = b.heard] { return heard->join(u','); };
         return b;
     }},
    {"a titled combo picker", [] {
         BuiltControl b;
         auto *picker = new QComboBox(b.window.get());
         picker->addItems({QStringLiteral("Anthropic"), QStringLiteral("OpenAI")});
         picker->setAccessibleName(QStringLiteral("Provider"));
         lineIn(b.window.get())->addWidget(picker);
         b.control = picker;
         // Nothing is heard from this picker; its effect is whether the popup list is on screen,
         // which is what a click on a combo box changes.
         b.effect = [picker] {
             return picker->view()->isVisible() ? QStringLiteral("list open") : QStringLiteral("list closed");
         };
         return b;
     }},
    {"a help button", [] {
         BuiltControl b;
         auto *help = new InfoButton(QStringLiteral("Scope"), QStringLiteral("What the core may do with the key."),
                                     b.window.get());
         lineIn(b.window.get())->addWidget(help);
         b.control = help;
         b.effect = [help] { return help->shown() ? QStringLiteral("help shown") : QStringLiteral("help hidden"); };
         return b;
     }},
};

// The actions held to the click's result. The focus action is left out because it is checked by
// where the focus lands, and an action outside both sets fails the first test.
bool clicksLikeAPointer(const QString &action)
{
    return action == QAccessibleActionInterface::pressAction() || action == QAccessibleActionInterface::toggleAction()
           || action == QAccessibleActionInterface::showMenuAction();
}

} // namespace

// The ASSERT checks end the whole test, so the kinds after a failing one are not run, while the
// EXPECT checks record the failure and carry on.
TEST(KitActions, EveryAccessibleActionDoesWhatAClickDoes)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    AppStyle::install(); // the application's interfaces for its controls
    for (const ControlKind &kind : controlKinds) {
        SCOPED_TRACE(kind.name);

        // The click: what the page hears from the pointer.
        BuiltControl clicked = kind.make();
        ASSERT_TRUE(clicked.control);
        clicked.show();
        // Read after the window is shown, so a change brought about by showing it is not mistaken
        // for the click's.
        const QString before = clicked.effect();
        QTest::mouseClick(clicked.control, Qt::LeftButton, {}, clicked.control->rect().center());
        // Waits, so a control that answers later than the mouse event still counts. Without this
        // check a dead click would make byClick equal the starting text, and an action that does
        // nothing would then pass.
        ASSERT_TRUE(test::eventually([&] { return clicked.effect() != before; })) << "the click did nothing";
        const QString byClick = clicked.effect();

        // Qt keeps the interface in its own cache and deletes it with the widget, so it must not
        // be deleted here.
        QAccessibleInterface *probe = QAccessible::queryAccessibleInterface(clicked.control);
        ASSERT_TRUE(probe && probe->actionInterface()) << "no actions for a reader";
        const QStringList actions = probe->actionInterface()->actionNames();
        // Without this, a control that lists nothing but the focus action would pass, since the
        // loop below would find no action to compare with the click.
        EXPECT_TRUE(std::any_of(actions.cbegin(), actions.cend(), clicksLikeAPointer))
            << "a reader cannot do what the click does: " << actions.join(u", ").toStdString();

        for (const QString &action : actions) {
            SCOPED_TRACE(action.toStdString());
            // A new copy for each action, because a second action on the same copy would start
            // from a changed state: toggling twice ends unchecked and never equals the click's
            // text.
            BuiltControl acted = kind.make();
            acted.show();
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(acted.control);
            ASSERT_TRUE(reader && reader->actionInterface());
            // These names come from an unclicked copy and the others from a clicked one, so the
            // actions a control offers may not depend on the state a click changes.
            ASSERT_EQ(reader->actionInterface()->actionNames(), actions);
            if (action == QAccessibleActionInterface::setFocusAction()) {
                reader->actionInterface()->doAction(action);
                // focusWidget gives the child that last took the focus within this window, even
                // while the window is not the active one, so the check does not hang on the
                // desktop activating it.
                EXPECT_EQ(acted.window->focusWidget(), acted.control);
                continue;
            }
            ASSERT_TRUE(clicksLikeAPointer(action)) << "an action this table does not know";
            reader->actionInterface()->doAction(action);
            // The whole text has to match, both what the page heard and what the control shows.
            // For the connection scope that is "stored Trading unchecked checked".
            EXPECT_TRUE(test::eventually([&] { return acted.effect() == byClick; }))
                << "by the reader: " << acted.effect().toStdString() << "; by a click: " << byClick.toStdString();
        }
    }
}

namespace {

// What a reader learns of a control: its kind, name, whether it is checkable and checked, its actions, and the
// group it is read in.
QString readerLearns(QWidget *control)
{
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(control);
    if (!read)
        return QStringLiteral("no interface");
    const QAccessible::State state = read->state();
    QAccessibleInterface *group = read->parent();
    // Each arg call fills the lowest marker left, so the calls must keep the order of the markers,
    // and a name holding something like "%1" would upset the rest. Flags that are off add nothing,
    // and a control without a parent interface gets role -1 and an empty name.
    return QStringLiteral("role %1 \"%2\"%3%4 actions [%5] in role %6 \"%7\"")
        .arg(int(read->role()))
        .arg(read->text(QAccessible::Name))
        .arg(state.checkable ? QStringLiteral(" checkable") : QString())
        .arg(state.checked ? QStringLiteral(" checked") : QString())
        .arg(read->actionInterface() ? read->actionInterface()->actionNames().join(u", ") : QString())
        .arg(group ? int(group->role()) : -1)
        .arg(group ? group->text(QAccessible::Name) : QString());
}

} // namespace

// A running screen reader has Qt make a widget's interface as the widget is made (its text reports itself in its
// constructor), before the kit has made it checkable, one of a group or a heading. Each control asked for that early
// (queried where such a reader would have it made) reads and acts as one a reader first meets on screen.
TEST(KitActions, AControlAskedForBeforeTheKitKnewItsKindReadsAndActsAsItsKind)
{
    ScopedDesktop desktop(/*reduceMotion=*/true);
    AppStyle::install();
    // The query makes Qt create and cache the interface at this point in the build, so the same
    // object has to answer for whatever the control becomes later.
    const auto ask = [](bool early, QWidget *widget) {
        if (early) {
            // ASSERT_TRUE returns from this lambda, not from the test: the failure is recorded and
            // the builder carries on.
            ASSERT_TRUE(QAccessible::queryAccessibleInterface(widget));
        }
    };
    // The flag passed to make is the one difference between the two copies compared, and role is
    // what the finished control must report.
    struct EarlyKind
    {
        const char *name;
        QAccessible::Role role;
        std::function<BuiltControl(bool early)> make;
    };
    // Local to the test because the builders capture ask by reference and so must not outlive it.
    const EarlyKind kinds[] = {
        {"a title marked as a heading", QAccessible::Heading, [&](bool early) {
             BuiltControl b;
             auto *title = new QLabel(QStringLiteral("Holdings"), b.window.get());
             ask(early, title);
             HeadingRole::mark(title);
             lineIn(b.window.get())->addWidget(title);
             b.control = title;
             // A title tells the page nothing, so there is no effect to follow; its role and what
             // a reader learns are what gets compared.
             b.effect = [] { return QString(); };
             return b;
         }},
        {"a pill made checkable", QAccessible::CheckBox, [&](bool early) {
             BuiltControl b;
             auto *pill = new HoverFillButton(QStringLiteral("vs Nifty 50"), HoverFillButton::Look{}, b.window.get());
             // Asked while the pill is still an ordinary button. The order matters: after
             // setCheckable the query would meet a finished check box and the early case would
             // test nothing.
             ask(early, pill);
             pill->setCheckable(true);
             b.placeButton(pill);
             return b;
         }},
        {"a tool button made checkable", QAccessible::CheckBox, [&](bool early) {
             BuiltControl b;
             auto *toggle = new QToolButton(b.window.get());
             toggle->setText(QStringLiteral("Paste the request_token manually instead"));
             ask(early, toggle);
             toggle->setCheckable(true);
             b.placeButton(toggle);
             return b;
         }},
        {"checkable chips read as check boxes, then made a radio group", QAccessible::RadioButton, [&](bool early) {
             BuiltControl b;
             const QList<QAbstractButton *> chips = marketChips(b);
             // The window is what expose names "Market", and a reader meets it as the parent of
             // the chips, so it is asked early along with them. The chips are already checkable
             // here but do not yet belong to a group.
             ask(early, b.window.get());
             for (QAbstractButton *chip : chips)
                 ask(early, chip);
             RadioGroup::expose(b.window.get(), QStringLiteral("Market"), chips);
             b.control = chips.last();
             b.effect = [heard = b.heard, chips] {
                 return heard->join(u',') + checkedWord(chips.first()) + checkedWord(chips.last());
             };
             return b;
         }},
    };
    for (const EarlyKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        BuiltControl later = kind.make(false);
        later.show();
        BuiltControl early = kind.make(true);
        early.show();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(later.control)->role(), kind.role);
        // The text includes the role, so the role checked on the later copy is required of the
        // early one too, along with its name, state, actions and group.
        EXPECT_EQ(readerLearns(early.control), readerLearns(later.control));

        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(later.control);
        const QStringList actions =
            read && read->actionInterface() ? read->actionInterface()->actionNames() : QStringList();
        const auto click = std::find_if(actions.cbegin(), actions.cend(), clicksLikeAPointer);
        // A kind with no click-like action has nothing to perform, so its comparison ends with
        // what the reader learns.
        if (click == actions.cend())
            continue;
        read->actionInterface()->doAction(*click);
        // Waits for the later copy to be heard first; otherwise the comparison below could succeed
        // at once, with both copies still at their starting text.
        ASSERT_TRUE(test::eventually([&] { return !later.heard->isEmpty(); }))
            << "the reader's action did nothing";
        QAccessible::queryAccessibleInterface(early.control)->actionInterface()->doAction(*click);
        // Both texts are read again on each try, so neither copy has to settle before the other.
        EXPECT_TRUE(test::eventually([&] { return early.effect() == later.effect(); }))
            << "asked early: " << early.effect().toStdString() << "; later: " << later.effect().toStdString();
    }
}

} // namespace quorvanta::testing
