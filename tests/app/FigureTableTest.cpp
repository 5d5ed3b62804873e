// The kit's table of names and figures that goes from one line per name to the figures under their name, then to
// each figure under the one before after its title, then to each title above its figure, as its width shrinks and
// back as it grows: every line arranged alike with its columns lined up, a figure never narrower than it asks, and
// nothing outside the table; and as a screen reader meets it, each figure read with its title, in the order shown.

#include "app/kit/FigureTable.h"
#include "support/Eventually.h"
#include "support/Settle.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

QWidget *sized(int width, int height = 20)
{
    auto *w = new QWidget;
    w->setFixedSize(width, height);
    return w;
}

struct Table
{
    QWidget window;
    FigureTable *table = nullptr;
    QWidget *header = nullptr;
    QList<QWidget *> names;
    QList<QList<QWidget *>> figures;
    QList<QList<QWidget *>> captions;
};

// Names 100 wide (the header's 80); two figure columns 60 and 90 wide at their widest (their titles 30); titles 50
// wide where the figures stand under one another; 10 between columns.
void build(Table &t, bool figuresAtEnd)
{
    FigureTable::Look look;
    look.columnSpacing = 10;
    look.innerSpacing = 2;
    look.lineSpacing = 4;
    look.figuresAtEnd = figuresAtEnd;
    look.figureAlignment = Qt::AlignRight | Qt::AlignVCenter;
    t.table = new FigureTable(look, &t.window);
    t.header = sized(80);
    t.table->setHeader(t.header, {sized(30), sized(30)});
    for (const QList<int> &widths : QList<QList<int>>{{100, 60, 40}, {70, 20, 90}}) {
        t.names << sized(widths[0]);
        t.figures << QList<QWidget *>{sized(widths[1]), sized(widths[2])};
        t.captions << QList<QWidget *>{sized(50), sized(50)};
        t.table->addLine(nullptr, t.names.last(), t.figures.last(), t.captions.last());
        t.table->addRule(sized(1, 1));
    }
}

QRect inTable(const Table &t, const QWidget *w)
{
    return QRect(w->mapTo(t.table, QPoint(0, 0)), w->size());
}

} // namespace

TEST(FigureTable, GoesUnderOneAnotherAsItNarrowsAndBackAsItWidens)
{
    using A = FigureTable::Arrangement;
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "figures at the end" : "figures at the leading edge");
        Table t;
        build(t, atEnd);
        t.window.show();
        EXPECT_EQ(t.table->minimumSizeHint().width(), 100) << "its widest name, title or figure";
        // One line: 100 + (60 + 10) + (90 + 10) = 270. The figures under the name: 60 + 10 + 90 = 160. Each after its
        // title: 50 + 10 + 90 = 150.
        const QList<std::pair<int, A>> widths{{300, A::oneLine},       {270, A::oneLine},      {269, A::nameAbove},
                                              {160, A::nameAbove},     {159, A::underOneAnother}, {150, A::underOneAnother},
                                              {149, A::titlesAbove},   {100, A::titlesAbove},  {270, A::oneLine}};
        for (const auto &[width, arrangement] : widths) {
            SCOPED_TRACE(width);
            t.table->resize(width, 600);
            ASSERT_TRUE(test::eventually([&] { return t.table->arrangement() == arrangement; }));
            ASSERT_TRUE(quorvanta::test::layoutsSettled());
            const bool titled = arrangement == A::underOneAnother || arrangement == A::titlesAbove;
            EXPECT_EQ(t.header->isVisible(), !titled) << "the header's titles stand in the columns only";
            for (qsizetype line = 0; line < t.names.size(); ++line) {
                const QRect name = inTable(t, t.names[line]);
                for (qsizetype i = 0; i < 2; ++i) {
                    QWidget *figure = t.figures[line][i];
                    const QRect at = inTable(t, figure);
                    EXPECT_TRUE(t.table->rect().contains(at)) << "line " << line << " figure " << i << " at " << at.x()
                                                              << " to " << at.right();
                    EXPECT_EQ(t.captions[line][i]->isVisible(), titled);
                    // The same column in every line.
                    const QRect first = inTable(t, t.figures[0][i]);
                    if (arrangement == A::oneLine || arrangement == A::nameAbove) {
                        EXPECT_EQ(at.right(), first.right()) << "line " << line << " figure " << i;
                    }
                    if (arrangement == A::oneLine) {
                        EXPECT_GT(at.left(), name.right()) << "beside its name";
                        EXPECT_EQ(at.top(), name.top());
                    } else {
                        EXPECT_GT(at.top(), name.bottom()) << "under its name";
                    }
                    if (titled) {
                        const QRect caption = inTable(t, t.captions[line][i]);
                        if (arrangement == A::underOneAnother)
                            EXPECT_GT(at.left(), caption.right()) << "after its title";
                        else
                            EXPECT_GT(at.top(), caption.bottom()) << "under its title";
                    }
                }
                if (titled) {
                    EXPECT_GT(inTable(t, t.figures[line][1]).top(), inTable(t, t.figures[line][0]).bottom());
                }
            }
            if (atEnd && arrangement == A::oneLine) {
                EXPECT_EQ(inTable(t, t.figures[0][1]).right(), width - 1) << "the figures at the trailing end";
            }
        }
    }
}

namespace {

QLabel *shownText(const QString &shown, int width, const QString &readAs = {})
{
    auto *label = new QLabel(shown);
    label->setFixedSize(width, 20);
    label->setAccessibleName(readAs);
    return label;
}

// What a reader finds under `node`, depth first: the names of the elements without children, and their widgets.
// Each element is where its parent says it is.
void readFigureTree(QAccessibleInterface *node, QStringList &names, QList<QWidget *> &parts)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        ASSERT_TRUE(child);
        ASSERT_TRUE(child->parent());
        EXPECT_EQ(child->parent()->object(), node->object());
        EXPECT_EQ(node->indexOfChild(child), i);
        if (child->childCount() > 0) {
            readFigureTree(child, names, parts);
        } else if (!child->text(QAccessible::Name).isEmpty()) {
            names << child->text(QAccessible::Name);
            parts << qobject_cast<QWidget *>(child->object());
        }
    }
}

} // namespace

TEST(FigureTable, AReaderHearsEachFigureWithItsTitleInTheOrderShown)
{
    using A = FigureTable::Arrangement;
    // The sizes of build(): the same widths give the same arrangements. Titles shown in capitals are read as
    // written; the second line is a widget of the caller's, asked for (as a running reader has it made) before it
    // was added.
    QWidget window;
    FigureTable::Look look;
    look.columnSpacing = 10;
    look.innerSpacing = 2;
    auto *table = new FigureTable(look, &window);
    table->setAccessibleName(QStringLiteral("Statements"));
    table->setHeader(shownText(QStringLiteral("METRIC"), 80, QStringLiteral("Metric")),
                     {shownText(QStringLiteral("PERIOD"), 30, QStringLiteral("Period")),
                      shownText(QStringLiteral("SOURCE"), 30, QStringLiteral("Source"))});
    const auto titles = [] {
        return QList<QWidget *>{shownText(QStringLiteral("PERIOD"), 50, QStringLiteral("Period")),
                                shownText(QStringLiteral("SOURCE"), 50, QStringLiteral("Source"))};
    };
    table->addRule(sized(1, 1));
    table->addLine(nullptr, shownText(QStringLiteral("Revenue"), 100),
                   {shownText(QStringLiteral("FY24"), 60), shownText(QStringLiteral("\u2014"), 40)}, titles());
    table->addRule(sized(1, 1));
    auto *own = new QWidget(&window);
    ASSERT_TRUE(QAccessible::queryAccessibleInterface(own));
    auto *link = new QPushButton(QStringLiteral("p. 12"));
    link->setFixedSize(90, 20);
    link->setAccessibleName(QStringLiteral("Source of Profit, FY23"));
    table->addLine(own, shownText(QStringLiteral("Profit"), 70), {shownText(QStringLiteral("FY23"), 20), link},
                   titles());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));

    for (const auto &[width, arrangement] : QList<std::pair<int, A>>{
             {300, A::oneLine}, {200, A::nameAbove}, {155, A::underOneAnother}, {100, A::titlesAbove}}) {
        SCOPED_TRACE(width);
        table->resize(width, 600);
        ASSERT_TRUE(test::eventually([&] { return table->arrangement() == arrangement; }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());

        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(table);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Grouping);
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Statements"));
        QStringList names;
        QList<QWidget *> parts;
        readFigureTree(read, names, parts);
        EXPECT_EQ(names, (QStringList{QStringLiteral("Revenue"), QStringLiteral("Period: FY24"),
                                      QStringLiteral("Source: \u2014"), QStringLiteral("Profit"),
                                      QStringLiteral("Period: FY23"), QStringLiteral("Source of Profit, FY23")}))
            << names.join(u" | ").toStdString();
        // As the screen shows them: each after the one before on its row, or on a row below it.
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QRect before(parts[i - 1]->mapTo(table, QPoint()), parts[i - 1]->size());
            const QRect at(parts[i]->mapTo(table, QPoint()), parts[i]->size());
            EXPECT_TRUE(at.top() > before.bottom() || (at.top() == before.top() && at.left() > before.right()))
                << names[i].toStdString() << " is not shown after " << names[i - 1].toStdString();
        }
    }
}
