// The drawn findings: each shape's texts reach assistive technology in order; a paragraph takes the height a
// wrapping label of its font would; nothing is cut at any width the view accepts (and a squeezed view says what it
// cuts); selecting with the mouse and copying; the card fill follows light and dark; the abstention panel.

#include "app/kit/AppFonts.h"
#include "app/kit/Appearance.h"
#include "app/kit/Theme.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/FairValueRangeBar.h"
#include "pages/dossier/FindingsCanvas.h"
#include "pages/dossier/FindingsRules.h"
#include "pages/dossier/FindingsView.h"
#include "state/UiScale.h"
#include "support/TextFit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

QString canvasJson(const QJsonObject &doc)
{
    return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

// A valuation stage with every shape the canvas draws, and the fair-value bar that keeps its widget.
QJsonObject everyShape()
{
    return QJsonObject{
        {"fair_value_range", QJsonObject{{"bear", 800}, {"base", 1000}, {"bull", 1250}}},
        {"upside_pct", 4.6},
        {"verdict", "fair"},
        {"key_assumptions", QJsonArray{"Volumes recover by the second half", "Input costs stay where they are"}},
        {"what_would_change_the_verdict",
         "A sustained fall in refining margins below the cycle average, together with weaker retail growth than the "
         "plan assumes, would move the verdict to expensive."},
        {"scenarios", QJsonArray{QJsonObject{{"name", "Segment A"}, {"growth_pct", 8}, {"note", "steady"}},
                                 QJsonObject{{"name", "Segment B"}, {"revenue_share_pct", 42.26}}}},
    };
}

// What assistive technology is told, for each item, in order.
QStringList expectedReading(const QList<FindingsItem> &items)
{
    QStringList texts;
    for (const FindingsItem &item : items) {
        switch (item.shape) {
        case FindingsItem::Shape::narrative:
            texts << item.text;
            break;
        case FindingsItem::Shape::metrics:
        case FindingsItem::Shape::kv:
            for (const auto &[label, value] : item.pairs)
                texts << label + u' ' + value;
            break;
        case FindingsItem::Shape::bullets:
            texts << item.bullets;
            break;
        case FindingsItem::Shape::structRows:
            texts << item.title.toUpper();
            for (const QJsonObject &row : item.rows) {
                QStringList parts;
                if (const std::optional<QString> title = structRowTitle(row))
                    parts << *title;
                for (const auto &[label, text] : structRowFigures(row))
                    parts << label + u' ' + text;
                for (const auto &[label, text] : structRowShortFields(row))
                    parts << label + u' ' + text;
                for (const auto &field : structRowLongFields(row))
                    parts << field.second;
                texts << parts.join(u", "_s);
            }
            break;
        case FindingsItem::Shape::forces:
        case FindingsItem::Shape::fairValue:
            break;
        }
    }
    return texts;
}

struct ShownFindings
{
    QWidget host;
    FindingsView *view = nullptr;

    ShownFindings(const QString &stage, const QJsonObject &doc, int width = 700)
    {
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        view = new FindingsView(stage, canvasJson(doc), &host);
        column->addWidget(view);
        column->addStretch(1);
        host.resize(width, 1600);
        host.show();
        host.layout()->activate();
    }
    FindingsCanvas *canvas() const { return view->findChild<FindingsCanvas *>(); }
};

TEST(FindingsCanvas, EachShapeReachesAssistiveTechnologyInOrderBesideTheFairValueBar)
{
    ShownFindings shown(u"valuation"_s, everyShape());
    const QList<FindingsItem> items = findingsItems(everyShape(), u"valuation"_s);
    ASSERT_EQ(items.first().shape, FindingsItem::Shape::fairValue);

    // The fair-value bar keeps its widget, above the canvas that draws the rest.
    auto *bar = shown.view->findChild<FairValueRangeBar *>();
    ASSERT_NE(bar, nullptr);
    FindingsCanvas *canvas = shown.canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_LT(bar->mapTo(shown.view, QPoint(0, bar->height())).y(), canvas->y());
    EXPECT_EQ(shown.view->findChildren<FindingsCanvas *>().size(), 1);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_NE(iface, nullptr);
    const QStringList expected = expectedReading(items);
    ASSERT_EQ(iface->childCount(), expected.size());
    const QRect canvasOnScreen(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
    int previousTop = -1;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->text(QAccessible::Name), expected[i]) << i;
        EXPECT_EQ(child->role(), QAccessible::StaticText);
        EXPECT_EQ(iface->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), iface);
        const QRect r = child->rect();
        EXPECT_TRUE(canvasOnScreen.contains(r)) << expected[i].toStdString();
        EXPECT_GE(r.top(), previousTop) << expected[i].toStdString();
        previousTop = r.top();
        EXPECT_EQ(iface->childAt(r.center().x(), r.center().y()), child) << expected[i].toStdString();
    }
    // Every finding has its place.
    for (const FindingsItem &item : items)
        EXPECT_TRUE(shown.view->findingRect(item.key).has_value()) << item.key.toStdString();
    EXPECT_FALSE(shown.view->findingRect(u"not_there"_s).has_value());
}

// A paragraph is as tall as a wrapping label of its font and width: the column keeps its spacing.
TEST(FindingsCanvas, AParagraphTakesTheHeightOfAWrappingLabel)
{
    const QString text = u"Margins held through the downturn because the company passed input costs on to its "
                         u"customers with a lag of one quarter; the lag has shortened since the new contracts, and "
                         u"the next two years of guidance assume it stays short."_s;
    (void)AppFonts::fontsRegistered();
    QWidget parent;
    QLabel *label = makeText(text, Theme::body(13), ThemeColor::ink, &parent, true, true);
    FindingsItem item;
    item.key = u"note"_s;
    item.shape = FindingsItem::Shape::narrative;
    item.text = text;
    FindingsCanvas canvas({item}, 12, &parent);
    parent.show();
    for (const int width : {160, 240, 333, 480, 700, 1400}) {
        const int expected = label->heightForWidth(width);
        EXPECT_NEAR(canvas.heightForWidth(width), expected, 2) << "width " << width;
    }
}

// The rows as their widgets laid them out: a labelled value shares the room beside its label evenly with the space
// before it (so a long value wraps where its label row wrapped it), a line break breaks the line, a bullet's text takes what its glyph leaves, a
// structured row is as tall as its own view under the section header.
// A labelled value's label (the small caption face) and its value (the body face) stand on one baseline, as do a
// structured row's short field and its label, however the value wraps and at any zoom.
TEST(FindingsCanvas, ALabelAndItsValueShareTheirFirstBaseline)
{
    (void)AppFonts::fontsRegistered();
    const QString longValue =
        u"Dollar-billed services contracts with the large banks of North America and their partner portals"_s;
    const QJsonObject segment{{"name", "Financial services"}, {"note", "recovering"}};
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        for (const QString &value : {u"Audited"_s, longValue}) {
            const std::string where = "zoom " + std::to_string(zoom) + ", value " + value.toStdString();
            FindingsItem kv;
            kv.key = u"source"_s;
            kv.shape = FindingsItem::Shape::kv;
            kv.pairs = {{u"Source"_s, value}};
            FindingsItem rows;
            rows.key = u"revenue_segments"_s;
            rows.shape = FindingsItem::Shape::structRows;
            rows.title = u"Revenue segments"_s;
            rows.rows = {segment};
            QWidget host;
            auto *canvas = new FindingsCanvas({kv, rows}, 12, &host);
            canvas->resize(360, canvas->heightForWidth(360));
            host.show();

            const std::optional<int> label = canvas->firstBaseline(u"Source"_s);
            const std::optional<int> shown = canvas->firstBaseline(value);
            ASSERT_TRUE(label && shown) << where;
            EXPECT_EQ(*label, *shown) << where;
            const auto fields = structRowShortFields(segment);
            ASSERT_FALSE(fields.isEmpty());
            const std::optional<int> fieldLabel = canvas->firstBaseline(fields.constFirst().first);
            const std::optional<int> fieldValue = canvas->firstBaseline(fields.constFirst().second);
            ASSERT_TRUE(fieldLabel && fieldValue) << where;
            EXPECT_EQ(*fieldLabel, *fieldValue) << where;
        }
    }
    UiScale::setForTesting(1.0);
}

TEST(FindingsCanvas, RowsTakeTheHeightTheirWidgetRowsTook)
{
    const QJsonObject segment = QJsonDocument::fromJson(R"({"name":"Financial services","growth_pct":4.4,
        "revenue_share_pct":27.8,"note":"recovering","detail":"Collections from the large banks slowed in the second half
 and the pipeline of new deals in the segment is thinner than a year ago, though the deal sizes have held up"})")
                                    .object();
    ASSERT_FALSE(segment.isEmpty());
    (void)AppFonts::fontsRegistered(); // the application's faces, as on the page
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        for (const int width : {300, 645, 900}) {
            const std::string where = "zoom " + std::to_string(zoom) + ", width " + std::to_string(width);
            QWidget host;
            host.show();

            // A labelled value: label, stretch and value of equal stretch in one row.
            // Prose: words short enough for every width here (a word longer than its line wraps anywhere in the
            // canvas, where a label let it run past its edge).
            const QString prose = u"Dollar-billed services contracts with the large banks of North America"_s;
            auto *row = new QWidget(&host);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(UiScale::scaled(8));
            h->addWidget(makeText(u"Source Url"_s, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, row, false),
                         0, Qt::AlignTop);
            h->addStretch(1);
            h->addWidget(makeText(prose, Theme::body(13), ThemeColor::ink, row, true, true), 1);
            row->show();
            FindingsItem kv;
            kv.key = u"source_url"_s;
            kv.shape = FindingsItem::Shape::kv;
            kv.pairs = {{u"Source Url"_s, prose}};
            auto *kvCanvas = new FindingsCanvas({kv}, 12, &host);
            kvCanvas->show();
            EXPECT_EQ(kvCanvas->heightForWidth(width), row->heightForWidth(width)) << where;

            // Bullets.
            auto *list = new QWidget(&host);
            auto *v = new QVBoxLayout(list);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(UiScale::scaled(4));
            FindingsItem bullets;
            bullets.key = u"key_products"_s;
            bullets.shape = FindingsItem::Shape::bullets;
            bullets.bullets = {u"Infosys Cobalt"_s, prose + u" and its partner portal for the banks of the region"_s};
            for (const QString &text : bullets.bullets) {
                auto *line = new QHBoxLayout;
                line->setSpacing(UiScale::scaled(4));
                line->addWidget(new QLabel(u"•"_s, list), 0, Qt::AlignTop);
                line->addWidget(makeText(text, Theme::body(13), ThemeColor::ink, list, true, true), 1);
                v->addLayout(line);
            }
            list->show();
            auto *bulletCanvas = new FindingsCanvas({bullets}, 12, &host);
            bulletCanvas->show();
            EXPECT_EQ(bulletCanvas->heightForWidth(width), list->heightForWidth(width)) << where;

            // A structured row under its header.
            auto *own = new StructRowView(segment, &host);
            own->show();
            FindingsItem rows;
            rows.key = u"revenue_segments"_s;
            rows.shape = FindingsItem::Shape::structRows;
            rows.title = u"Revenue segments"_s;
            rows.rows = {segment};
            auto *rowCanvas = new FindingsCanvas({rows}, 12, &host);
            rowCanvas->show();
            QFont header = Theme::ui(10, QFont::DemiBold);
            header.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
            // Within a pixel: the label's line break and the canvas's may round the lines apart.
            EXPECT_NEAR(rowCanvas->heightForWidth(width),
                        QFontMetrics(header).height() + UiScale::scaled(8) + own->heightForWidth(width), 1)
                << where;
        }
    }
    UiScale::setForTesting(1.0);
}

TEST(FindingsCanvas, NothingIsCutAtAnyWidthItAcceptsAndASqueezedCanvasSaysWhat)
{
    QJsonObject doc = everyShape();
    doc.insert(u"unbroken"_s, QString(400, u'x')); // one word longer than any line
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        ShownFindings shown(u"valuation"_s, doc);
        FindingsCanvas *canvas = shown.canvas();
        ASSERT_NE(canvas, nullptr);
        const int least = canvas->minimumSizeHint().width();
        for (const int width : {least, least + 37, 480, 900}) {
            canvas->resize(width, canvas->heightForWidth(width));
            EXPECT_TRUE(canvas->cutTexts().isEmpty())
                << "zoom " << zoom << ", width " << width << ": " << canvas->cutTexts().join(u"; "_s).toStdString();
            EXPECT_GE(canvas->heightForWidth(width), canvas->heightForWidth(900)) << "narrower is never shorter";
        }
        canvas->resize(480, canvas->heightForWidth(480) - 20);
        EXPECT_FALSE(canvas->cutTexts().isEmpty()) << "zoom " << zoom;
        EXPECT_FALSE(clippedTexts(&shown.host).isEmpty()) << "the page's cut-text check hears of it; zoom " << zoom;
        UiScale::setForTesting(1.0);
    }
}

void sendMouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

TEST(FindingsCanvas, DraggingSelectsInOneTextAndCopyPutsItOnTheClipboard)
{
    ShownFindings shown(u"valuation"_s, everyShape());
    FindingsCanvas *canvas = shown.canvas();
    ASSERT_NE(canvas, nullptr);
    const auto rectOf = [&](const QString &text) {
        for (qsizetype i = 0; i < canvas->elementCount(); ++i) {
            if (canvas->element(i).text == text)
                return canvas->element(i).rect;
        }
        return QRect();
    };
    const QString bullet = u"Volumes recover by the second half"_s;
    const QRect line = rectOf(bullet);
    ASSERT_FALSE(line.isNull());

    // From the start of the bullet's text (right of its glyph) to past its end, and on down into other texts:
    // the selection stays in the text it began in.
    const QPoint start(line.left() + canvas->fontMetrics().horizontalAdvance(u"•"_s) + UiScale::scaled(4) + 1,
                       line.center().y());
    sendMouse(canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, QPoint(line.right() + 50, line.center().y()), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, QPoint(line.center().x(), canvas->height() - 2), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(line.center().x(), canvas->height() - 2), Qt::NoButton);
    EXPECT_EQ(canvas->selectedText(), bullet);

    QApplication::clipboard()->clear();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), bullet);

    // Dragged the other way, from past its end back to its start, the same text is selected; a click into a text
    // and Select All takes that whole text and no other.
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(line.right() - 1, line.center().y()), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, QPoint(start.x() - 1, line.center().y()), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(start.x() - 1, line.center().y()), Qt::NoButton);
    EXPECT_EQ(canvas->selectedText(), bullet);
    sendMouse(canvas, QEvent::MouseButtonPress, line.center(), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, line.center(), Qt::NoButton);
    EXPECT_TRUE(canvas->selectedText().isEmpty()) << "a click without a drag selects nothing";
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedText(), bullet);

    // A double click takes the word under the pointer.
    const QRect verdict = rectOf(findingsLabel(u"verdict"_s) + u" fair"_s);
    ASSERT_FALSE(verdict.isNull());
    const QPoint word(verdict.right() - 3, verdict.center().y());
    sendMouse(canvas, QEvent::MouseButtonPress, word, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, word, Qt::NoButton);
    sendMouse(canvas, QEvent::MouseButtonDblClick, word, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, word, Qt::NoButton);
    EXPECT_EQ(canvas->selectedText(), u"fair"_s);

    // A structured row's title and a metric's caption are not selectable, as their labels were not: a press there
    // drops the selection.
    const QRect row = rectOf(u"Segment A, Growth  8.0%, Note steady"_s);
    ASSERT_FALSE(row.isNull()) << "the structured row reads as one element";
    const QPoint title(row.left() + UiScale::scaled(12) + 2, row.top() + UiScale::scaled(12) + 2);
    sendMouse(canvas, QEvent::MouseButtonPress, title, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, QPoint(row.right() - 2, title.y()), Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPoint(row.right() - 2, title.y()), Qt::NoButton);
    EXPECT_TRUE(canvas->selectedText().isEmpty());
    EXPECT_FALSE(canvas->focusPolicy() & Qt::TabFocus) << "running text is no Tab stop";
}

TEST(FindingsCanvas, TheCardFillFollowsLightAndDark)
{
    ShownFindings shown(u"valuation"_s, everyShape());
    FindingsCanvas *canvas = shown.canvas();
    ASSERT_NE(canvas, nullptr);
    QRect card;
    for (qsizetype i = 0; i < canvas->elementCount(); ++i) {
        if (canvas->element(i).text.startsWith(u"Segment B"_s))
            card = canvas->element(i).rect;
    }
    ASSERT_FALSE(card.isNull());
    const QPoint inPadding(card.left() + UiScale::scaled(12) / 2, card.center().y());
    for (const bool dark : {false, true}) {
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        QApplication::processEvents();
        const QImage picture = canvas->grab().toImage();
        EXPECT_EQ(picture.pixelColor(inPadding).rgb(), Theme::color(ThemeColor::sunken).rgb()) << (dark ? "dark" : "light");
    }
    Appearance::instance().forceMode(std::nullopt);
}

TEST(FindingsCanvas, AnAbstainedStageShowsItsLabelAndOneRowPerGapObject)
{
    struct Case
    {
        const char *gaps;
        int rows;
    };
    for (const Case &c : {Case{R"([{"field":"segment revenue","note":"not filed"},{"field":"capex"}])", 2},
                          Case{R"({"field":"segment revenue"})", 0}, Case{R"(["a","b"])", 0}}) {
        QJsonObject doc{{"status", "insufficient_data"}};
        doc.insert(u"gaps"_s, QJsonDocument::fromJson(QByteArray(c.gaps)).isArray()
                                  ? QJsonValue(QJsonDocument::fromJson(QByteArray(c.gaps)).array())
                                  : QJsonValue(QJsonDocument::fromJson(QByteArray(c.gaps)).object()));
        ShownFindings shown(u"moat"_s, doc);
        QStringList texts;
        for (QLabel *label : shown.view->findChildren<QLabel *>()) {
            if (label->isVisibleTo(shown.view) && !label->text().isEmpty())
                texts << label->text();
        }
        EXPECT_TRUE(texts.contains(u"Stage abstained — insufficient data"_s)) << c.gaps;
        EXPECT_EQ(shown.view->findChildren<StructRowView *>().size(), c.rows) << c.gaps;
        EXPECT_EQ(shown.canvas(), nullptr) << c.gaps;
    }
}

} // namespace
} // namespace quorvanta::test
