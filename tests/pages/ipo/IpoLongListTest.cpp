// What keeps a long IPO list cheap must not show: a tall card (a long list's) fills the straight stretch of its sides
// with rectangles instead of its outline path, yet whatever part of it is painted the pixels are those of the
// outline drawn whole; list labels share their measurements, yet each gets the size of its own font and text; a
// saved row draws its lines itself, yet looks, measures and colours as the row of labels it replaces; a card that
// grows in place repaints on screen what a full repaint would show.

#include "support/Settle.h"
#include "support/Eventually.h"
#include "app/kit/AppFonts.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Theme.h"
#include "pages/ipo/IpoRules.h"
#include "pages/ipo/IpoSavedRow.h"
#include "pages/ipo/IpoWidgets.h"
#include "FakeAppearanceSource.h"
#include "state/UiScale.h"
#include "support/TextFit.h"

#include <QImage>
#include <QLabel>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvanta;
using namespace quorvanta::ipo;

namespace {

QColor at(ThemeColor name, double opacity)
{
    QColor c = Theme::color(name);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The card as its whole outline path paints it.
QImage outlined(const IpoCard::Look &look, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = CardStyle::shape(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5),
                                               UiScale::scaled(look.radius));
    p.fillPath(path, at(look.fill, look.fillOpacity));
    if (look.stroked) {
        p.setPen(QPen(at(look.stroke, look.strokeOpacity), 1));
        p.drawPath(path);
    }
    return image;
}

// The card's own painting of `part` (as an exposure of that part asks it), over white.
QImage painted(const IpoCard::Look &look, QSize size, const QRect &part)
{
    IpoCard card(look, 0, nullptr);
    card.resize(size);
    EXPECT_EQ(card.size(), size) << "no smaller than its padding";
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    card.render(&image, part.topLeft(), QRegion(part), QWidget::RenderFlags());
    return image;
}

int largestDifference(const QImage &a, const QImage &b, const QRect &part)
{
    int most = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
            most = std::max(most, d);
        }
    }
    return most;
}

} // namespace

TEST(IpoCardPaint, TallCardLooksAsItsOutlineInEveryExposedPart)
{
    UiScale::setForTesting(1.0);
    IpoCard::Look translucent = IpoCard::tinted(ThemeColor::caution, 0.07, 0.28);
    IpoCard::Look unstroked;
    unstroked.stroked = false;
    const struct
    {
        const char *name;
        IpoCard::Look look;
    } looks[] = {{"standard", IpoCard::standard()}, {"tinted", translucent}, {"unstroked", unstroked}};
    const QSize size(300, 2400);
    const struct
    {
        const char *name;
        QRect part;
    } parts[] = {
        {"whole", QRect(QPoint(0, 0), size)},
        {"a screenful in the middle", QRect(0, 900, 300, 700)},
        {"across the top corners", QRect(0, 0, 300, 40)},
        {"across the bottom corners", QRect(0, 2300, 300, 100)},
        {"a narrow strip off the edges", QRect(120, 1000, 30, 30)},
        {"one edge only", QRect(0, 1200, 3, 50)},
        {"the top edge between the corners", QRect(100, 0, 40, 12)},
        {"the bottom edge between the corners", QRect(100, 2390, 40, 10)},
        {"one corner alone", QRect(0, 0, 9, 9)},
        {"a corner and the edge beside it", QRect(290, 2380, 10, 20)},
    };
    for (const auto &look : looks) {
        const QImage expected = outlined(look.look, size);
        for (const auto &part : parts) {
            const QImage actual = painted(look.look, size, part.part);
            // Half cover rounds to either neighbour of the exact value.
            EXPECT_LE(largestDifference(expected, actual, part.part), 2) << look.name << ", " << part.name;
        }
    }
}

TEST(IpoCardPaint, ShortCardStillPaintsItsRoundedOutline)
{
    UiScale::setForTesting(1.0);
    // Shorter than two corner reaches: no straight side, the corners meet; a small exposure (a blinking caret)
    // near the top or bottom edge must still look as the outline does.
    const QSize size(200, 34);
    const QImage expected = outlined(IpoCard::standard(), size);
    const struct
    {
        const char *name;
        QRect part;
    } parts[] = {
        {"whole", QRect(QPoint(0, 0), size)},
        {"a caret's height in the middle", QRect(80, 8, 2, 18)},
        {"across the top edge", QRect(60, 0, 50, 6)},
        {"across the bottom edge", QRect(60, 30, 50, 4)},
        {"from a corner into the middle", QRect(0, 10, 40, 14)},
    };
    for (const auto &part : parts) {
        const QImage actual = painted(IpoCard::standard(), size, part.part);
        EXPECT_LE(largestDifference(expected, actual, part.part), 2) << part.name;
    }
    const QImage whole = painted(IpoCard::standard(), size, QRect(QPoint(0, 0), size));
    EXPECT_EQ(whole.pixel(0, 0), qRgb(255, 255, 255)) << "the corner stays open";
}

// List labels share their measurements across a list; each must still get the size a label of its own font and
// text has, whatever was measured before it.
TEST(IpoListLabel, MeasuresAsAPlainLabelOfItsFontAndText)
{
    UiScale::setForTesting(1.0);
    const auto plain = [](const QLabel &like) {
        auto *l = new QLabel;
        l->setTextFormat(Qt::PlainText);
        l->setFont(like.font());
        l->setText(like.text());
        l->setMargin(like.margin());
        return std::unique_ptr<QLabel>(l);
    };
    const struct
    {
        const char *name;
        QString text;
        double size;
        int margin;
    } cases[] = {
        {"a facts line", QStringLiteral("MAINBOARD · NSE/BSE · Open"), 11, 0},
        {"the same text larger", QStringLiteral("MAINBOARD · NSE/BSE · Open"), 13, 0},
        {"the same text again", QStringLiteral("MAINBOARD · NSE/BSE · Open"), 11, 0},
        {"empty", QString(), 11, 0},
        {"with a margin of its own", QStringLiteral("MAINBOARD · NSE/BSE · Open"), 11, 6},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QLabel> label(listLabel(c.text, Face::displayMedium, c.size, ThemeColor::ink, nullptr));
        label->setMargin(c.margin);
        const std::unique_ptr<QLabel> reference = plain(*label);
        EXPECT_EQ(label->sizeHint(), reference->sizeHint()) << c.name;
        EXPECT_EQ(label->minimumSizeHint(), reference->minimumSizeHint()) << c.name;
    }
    // A row's label takes new values in place: its size follows its text.
    std::unique_ptr<QLabel> label(listLabel(QStringLiteral("SME"), Face::displayMedium, 11, ThemeColor::ink, nullptr));
    const QSize shortText = label->sizeHint();
    label->setText(QStringLiteral("MAINBOARD · NSE/BSE · Upcoming"));
    EXPECT_GT(label->sizeHint().width(), shortText.width());
    EXPECT_EQ(label->sizeHint(), plain(*label)->sizeHint());
}

namespace {

// The row as it was built before it drew its lines: the same row with nothing of its own to draw but its inset and
// chevron, and over it a column of three plain labels 4 apart, 12 round them and the chevron's 10 after 12 more.
struct LabelledRow
{
    explicit LabelledRow(const IPOOffering &offering) : row(QStringLiteral("reference"), nullptr)
    {
        auto *layout = ipo::row(12);
        const int pad = UiScale::scaled(12);
        layout->setContentsMargins(pad, pad, pad, pad);
        row.setLayout(layout);
        auto *lines = column(4);
        const QString texts[] = {offering.name, listFactsLine(offering.board, offering.exchanges, offering.status),
                                 issueWindowText(offering.openDate, offering.closeDate, offering.listingDate)};
        const double sizes[] = {13, 11, 10};
        const ThemeColor inks[] = {ThemeColor::ink, ThemeColor::inkSecondary, ThemeColor::inkMuted};
        for (int i = 0; i < 3; ++i) {
            auto *l = new QLabel(&row);
            l->setTextFormat(Qt::PlainText);
            l->setFont(font(Face::displayMedium, sizes[i]));
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Theme::color(inks[i]));
            l->setPalette(p);
            l->setText(texts[i]);
            lines->addWidget(l);
        }
        layout->addLayout(lines, 1);
        layout->addSpacing(UiScale::scaled(10));
    }
    SavedIpoRow row;
};

IPOOffering offering(const QString &name, std::optional<QString> board, QStringList exchanges,
                     std::optional<QString> status, std::optional<QString> open)
{
    IPOOffering o;
    o.id = QStringLiteral("ipo_x");
    o.name = name;
    o.board = std::move(board);
    o.exchanges = std::move(exchanges);
    o.status = std::move(status);
    o.openDate = std::move(open);
    return o;
}

QImage shot(QWidget &w, QSize size)
{
    w.resize(size);
    if (QLayout *layout = w.layout())
        layout->activate();
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(IpoSavedRow, LooksAndMeasuresAsItsRowOfLabelsLightAndDarkAtEveryScale)
{
    quorvanta::testing::ScopedDesktop desktop(false);
    const struct
    {
        const char *name;
        IPOOffering offering;
    } cases[] = {
        {"every line", offering(QStringLiteral("Nilgiri Precision Castings Limited"), QStringLiteral("mainboard"),
                                {QStringLiteral("NSE"), QStringLiteral("BSE")}, QStringLiteral("listed"),
                                QStringLiteral("2026-11-18"))},
        {"no facts", offering(QStringLiteral("Acme"), std::nullopt, {}, std::nullopt, std::nullopt)},
        {"a name wider than the facts", offering(QStringLiteral("A Very Long Issuer Name Private Limited Of India"),
                                                 QStringLiteral("sme"), {}, std::nullopt, std::nullopt)},
        {"right to left", offering(QStringLiteral("شركة الاختبار"), QStringLiteral("sme"), {}, QStringLiteral("open"),
                                   std::nullopt)},
    };
    for (const double scale : {1.0, 1.5}) {
        UiScale::setForTesting(scale);
        for (const bool dark : {false, true}) {
            desktop.setDark(dark);
            for (const auto &c : cases) {
                const std::string where = std::string(c.name) + (dark ? ", dark" : ", light") + ", scale "
                    + std::to_string(scale);
                SavedIpoRow drawn(QStringLiteral("ipo_x"), nullptr);
                drawn.setOffering(c.offering);
                LabelledRow reference(c.offering);
                EXPECT_EQ(drawn.sizeHint(), reference.row.layout()->totalSizeHint()) << where;
                EXPECT_EQ(drawn.minimumSizeHint(), reference.row.layout()->totalMinimumSize()) << where;
                EXPECT_EQ(drawn.accessibleName().isEmpty(), false) << where;
                // At the size it asks for and wider (its column never gives it less than its minimum).
                const QSize hint = drawn.sizeHint();
                for (const QSize size : {hint, QSize(hint.width() + 240, hint.height())}) {
                    const QImage expected = shot(reference.row, size);
                    const QImage actual = shot(drawn, size);
                    // The same pixels; a right-to-left text's last row of pixels may round a step apart (a label
                    // cuts it at its own whole-pixel edge). A line out of place, in another font or ink differs by far
                    // more.
                    EXPECT_LE(largestDifference(expected, actual, QRect(QPoint(0, 0), size)), 32)
                        << where << ", " << size.width() << " wide";
                }
            }
        }
    }
    UiScale::setForTesting(1.0);
}

TEST(IpoSavedRow, NewValuesChangeItsSizeAndLines)
{
    UiScale::setForTesting(1.0);
    SavedIpoRow row(QStringLiteral("ipo_x"), nullptr);
    row.setOffering(offering(QStringLiteral("Beta"), QStringLiteral("sme"), {}, std::nullopt, std::nullopt));
    const QSize before = row.sizeHint();
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Beta, SME"));
    row.setOffering(offering(QStringLiteral("Beta Industries Limited"), QStringLiteral("mainboard"),
                             {QStringLiteral("NSE")}, QStringLiteral("upcoming"), QStringLiteral("2026-12-01")));
    EXPECT_GT(row.sizeHint().width(), before.width());
    EXPECT_EQ(row.text(SavedIpoRow::facts), QStringLiteral("MAINBOARD · NSE · Upcoming"));
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Beta Industries Limited, MAINBOARD · NSE · Upcoming"));
    EXPECT_EQ(row.sizeHint(), LabelledRow(offering(QStringLiteral("Beta Industries Limited"), QStringLiteral("mainboard"),
                                                   {QStringLiteral("NSE")}, QStringLiteral("upcoming"),
                                                   QStringLiteral("2026-12-01")))
                                  .row.layout()
                                  ->totalSizeHint());
}

// The row draws its lines itself, so the page's cut-text check reads the lines it has no room for from the row:
// none at the size it asks for, the longest line first when it is squeezed, and every line when it is too short.
TEST(IpoSavedRow, TheCutTextCheckSeesALineTheRowHasNoRoomFor)
{
    UiScale::setForTesting(1.0);
    QWidget host;
    auto *row = new SavedIpoRow(QStringLiteral("ipo_x"), &host);
    row->setOffering(offering(QStringLiteral("Nilgiri Precision Castings Limited"), QStringLiteral("mainboard"),
                              {QStringLiteral("NSE")}, QStringLiteral("listed"), QStringLiteral("2026-11-18")));
    host.resize(row->sizeHint() + QSize(40, 40));
    host.show();
    row->resize(row->sizeHint());
    EXPECT_TRUE(row->cutTexts().isEmpty()) << row->cutTexts().join(u'|').toStdString();
    EXPECT_TRUE(test::clippedTexts(&host).isEmpty()) << test::clippedTexts(&host).join(u'|').toStdString();

    row->resize(row->sizeHint().width() - 30, row->sizeHint().height());
    EXPECT_TRUE(row->cutTexts().contains(row->text(SavedIpoRow::name)));
    EXPECT_FALSE(test::clippedTexts(&host).isEmpty());

    row->resize(row->sizeHint().width(), row->sizeHint().height() / 2);
    EXPECT_TRUE(row->cutTexts().contains(row->text(SavedIpoRow::window)));
}

TEST(IpoSavedRow, SizesMeasuredBeforeTheApplicationsFontsChangeAreMeasuredAgain)
{
    // The rows share their measured sizes by font and text; once the application's own faces are registered, the
    // same font names another face, and a size measured before must not be taken for it.
    UiScale::setForTesting(1.0);
    AppFonts::forgetForTesting();
    const IPOOffering o = offering(QStringLiteral("Nilgiri Precision Castings Limited"), QStringLiteral("mainboard"),
                                   {QStringLiteral("NSE")}, QStringLiteral("listed"), QStringLiteral("2026-11-18"));
    const QString facts = QStringLiteral("MAINBOARD · NSE · Listed");
    {
        SavedIpoRow before(QStringLiteral("ipo_x"), nullptr);
        before.setOffering(o);
        EXPECT_EQ(before.sizeHint(), LabelledRow(o).row.layout()->totalSizeHint()) << "the system's faces";
        std::unique_ptr<QLabel> label(listLabel(facts, Face::displayMedium, 11, ThemeColor::ink, nullptr));
        (void)label->sizeHint();
    }
    ASSERT_TRUE(AppFonts::fontsRegistered());
    SavedIpoRow after(QStringLiteral("ipo_x"), nullptr);
    after.setOffering(o);
    EXPECT_EQ(after.sizeHint(), LabelledRow(o).row.layout()->totalSizeHint()) << "the application's faces";
    std::unique_ptr<QLabel> label(listLabel(facts, Face::displayMedium, 11, ThemeColor::ink, nullptr));
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setText(facts);
    EXPECT_EQ(label->sizeHint(), plain.sizeHint());
}

TEST(IpoCardPaint, ACardGrowingInPlaceShowsOnScreenWhatAFullRepaintWould)
{
    // A card that repaints only what it newly shows must still move its bottom corners and redraw its sides when
    // it grows, shrinks or widens: what the window shows afterwards is what painting it whole shows.
    UiScale::setForTesting(1.0);
    QWidget window;
    window.resize(320, 400);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, Qt::white);
    window.setPalette(p);
    window.setAutoFillBackground(true);
    IpoCard card(IpoCard::standard(), 0, &window);
    card.setGrowsInPlace(true);
    card.setGeometry(10, 10, 200, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, quorvanta::test::kHungAfterMs));
    const struct
    {
        const char *name;
        QSize size;
    } steps[] = {{"taller", {200, 140}}, {"shorter", {200, 90}}, {"wider", {260, 90}}, {"narrower and taller", {180, 200}}};
    for (const auto &step : steps) {
        card.resize(step.size);
        QApplication::processEvents();
        ASSERT_TRUE(quorvanta::test::layoutsSettled()) << step.name;
        QApplication::processEvents();
        const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(onScreen.size(), whole.size()) << step.name;
        EXPECT_EQ(largestDifference(whole, onScreen, QRect(QPoint(0, 0), whole.size())), 0) << step.name;
    }
}
