// A part of a page made again at a refresh keeps the user's place: the focus goes to the same control in the new
// part, else the nearest one there, else the nearest one beside the part, never out of the page; nothing scrolls;
// and two parts made from the same data read as showing the same.

#include "app/kit/KeptPlace.h"
#include "support/Settle.h"

#include <QApplication>
#include <QLabel>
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

// A part as a page section makes it: a title, then a row of links (`links` of them) and an action, each named.
QWidget *keptSection(int links, bool action, const QString &title = QStringLiteral("Financials"))
{
    auto *part = new QWidget;
    part->setObjectName(QStringLiteral("section"));
    auto *column = new QVBoxLayout(part);
    column->addWidget(new QLabel(title, part));
    auto *row = new QWidget(part);
    row->setObjectName(QStringLiteral("linkRow"));
    auto *rowLayout = new QHBoxLayout(row);
    for (int i = 0; i < links; ++i) {
        auto *link = new QPushButton(QStringLiteral("p.%1").arg(i + 1), row);
        link->setObjectName(QStringLiteral("sourceLink"));
        rowLayout->addWidget(link);
    }
    column->addWidget(row);
    if (action) {
        auto *more = new QPushButton(QStringLiteral("More"), part);
        more->setObjectName(QStringLiteral("more"));
        column->addWidget(more);
    }
    return part;
}

// A page in a scroll area: a tall filler, the section, a control after it and another filler; scrolled so the
// section shows.
struct PageWithSection
{
    PageWithSection()
    {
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
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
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
        {"no control left: the next one beside the part", 0, false, 0,
         [](QWidget *) { return QStringLiteral("after:After"); }},
    };
    for (const HandOverCase &c : cases) {
        SCOPED_TRACE(c.name);
        PageWithSection page;
        page.link(page.part, c.focusedLink)->setFocus(Qt::TabFocusReason);
        const int scroll = page.area.verticalScrollBar()->value();
        ASSERT_GT(scroll, 0);
        QWidget *fresh = keptSection(c.freshLinks, c.freshAction);
        QPointer<QWidget> old = page.part;
        KeptPlace::replace(page.part, fresh);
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
        KeptPlace::replace(page.part, keptSection(3, true));
        EXPECT_EQ(page.window.focusWidget(), page.after);
    }
    {
        PageWithSection page;
        page.link(page.part, 0)->setFocus(Qt::TabFocusReason);
        KeptPlace::remove(page.part);
        EXPECT_EQ(page.window.focusWidget(), page.after);
    }
}

// A part that empties its layout and fills it again keeps the focus at the same place among its new contents; the
// old contents, hidden until they are deleted, are not counted among the like-named controls.
TEST(KeptPlace, APartMadeAgainInPlaceKeepsTheFocus)
{
    PageWithSection page;
    page.link(page.part, 2)->setFocus(Qt::TabFocusReason);
    const int scroll = page.area.verticalScrollBar()->value();
    {
        const KeptPlace::Remaking remaking(page.part);
        QLayout *layout = page.part->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        EXPECT_EQ(page.window.focusWidget(), page.part) << "held by the part while it is made again";
        auto *row = new QWidget(page.part);
        row->setObjectName(QStringLiteral("linkRow"));
        auto *rowLayout = new QHBoxLayout(row);
        for (const char *text : {"p.1", "p.2", "p.3"}) {
            auto *link = new QPushButton(QString::fromLatin1(text), row);
            link->setObjectName(QStringLiteral("sourceLink"));
            rowLayout->addWidget(link);
        }
        layout->addWidget(row);
    }
    EXPECT_EQ(keptName(page.window.focusWidget()), "sourceLink:p.3");
    EXPECT_TRUE(page.window.focusWidget()->isVisible());
    ASSERT_TRUE(test::layoutsSettled());
    EXPECT_EQ(page.area.verticalScrollBar()->value(), scroll);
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
