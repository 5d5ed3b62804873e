// A row of figures whose texts change inside a hold: laid out again exactly when a size moved (a wider or narrower
// text, a part shown or hidden, a wrapped text), never for a text of the same size; a change made outside a hold
// is laid out as by any layout.

#include <app/kit/SteadyBoxLayout.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

// Counts the layout requests that reach a widget.
struct LayoutRequests : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

} // namespace

TEST(SteadyBoxLayout, LaysOutAgainExactlyWhenASizeMoved)
{
    struct Case
    {
        const char *name;
        bool held;
        std::function<void(QLabel *figure, QLabel *note, QLabel *wrapped)> change;
        bool laidOut;
    };
    // The same digits in another order have the same width in any face.
    const Case cases[] = {
        {"a new figure of the same width", true, [](QLabel *f, QLabel *, QLabel *) { f->setText(QStringLiteral("5432.10")); }, false},
        {"a wider figure", true, [](QLabel *f, QLabel *, QLabel *) { f->setText(QStringLiteral("1234567.50")); }, true},
        {"a narrower figure", true, [](QLabel *f, QLabel *, QLabel *) { f->setText(QStringLiteral("1.50")); }, true},
        {"a part hidden", true, [](QLabel *, QLabel *n, QLabel *) { n->hide(); }, true},
        {"the same width, then a part hidden", true,
         [](QLabel *f, QLabel *n, QLabel *) {
             f->setText(QStringLiteral("5432.10"));
             n->hide();
         },
         true},
        {"a wrapped text of the same width", true, [](QLabel *, QLabel *, QLabel *w) { w->setText(QStringLiteral("5432.10")); }, true},
        {"the same width outside a hold", false, [](QLabel *f, QLabel *, QLabel *) { f->setText(QStringLiteral("5432.10")); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *row = new QWidget(&page);
        auto *box = new SteadyBoxLayout(QBoxLayout::LeftToRight, row);
        box->setContentsMargins(0, 0, 0, 0);
        auto *figure = new QLabel(QStringLiteral("1234.50"), row);
        auto *note = new QLabel(QStringLiteral("(+1.2%)"), row);
        auto *wrapped = new QLabel(QStringLiteral("1234.50"), row);
        wrapped->setWordWrap(true);
        box->addWidget(figure);
        box->addWidget(note);
        box->addWidget(wrapped, 1);
        column->addWidget(row);
        column->addStretch(1);
        page.resize(600, 200);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();

        LayoutRequests requests;
        row->installEventFilter(&requests);
        if (c.held)
            SteadyBoxLayout::hold(row, [&] { c.change(figure, note, wrapped); });
        else
            c.change(figure, note, wrapped);
        QApplication::processEvents();
        EXPECT_EQ(requests.count > 0, c.laidOut);
        // Whichever way, every part ends at the size its text needs.
        EXPECT_GE(figure->width(), figure->sizeHint().width()) << figure->text().toStdString();
        EXPECT_EQ(figure->x() + figure->width() + box->spacing(), note->isVisible() ? note->x() : wrapped->x());
        row->removeEventFilter(&requests);
    }
}
