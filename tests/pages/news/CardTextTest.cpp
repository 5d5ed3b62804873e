// The wrapped texts of painted cards: a text cut at a few lines is laid out from its start alone when that
// decides the lines, and must measure and draw exactly as the whole text would (the same lines, the same cut
// line and ellipsis), including where the start is not enough and the whole text is laid out after all.

#include <app/kit/PlainTextBlock.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

// The whole text laid out and drawn the plain way.
struct Reference
{
    // Kept after the constructor because draw() reads the same lines back, with the positions
    // given to them there.
    QTextLayout layout;
    QSizeF size;

    Reference(const QString &text, const QFont &font, double width, int maxLines) : layout(text, font)
    {
        QTextOption option;
        // Breaks between words where it can and inside a word only when the word alone is wider
        // than the line, so the 400 letters without a space still fill lines of the given width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        double y = 0, widest = 0;
        layout.beginLayout();
        for (int lines = 0; lines < maxLines; ++lines) {
            QTextLine line = layout.createLine();
            // createLine() gives an invalid line once the text is used up, so a short text stops
            // here and adds no height for lines it does not have.
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // The layout does not stack its lines by itself; without a position they would all be
            // drawn at the top, and draw() takes the cut line's place from here.
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        size = {widest, y};
    }

    // Needs the text and width the constructor was given, since the last line's start is used as
    // an index into the text, and at least one line laid out.
    void draw(QPainter &p, const QString &text, const QFont &font, double width, int maxLines) const
    {
        const int count = layout.lineCount();
        const QTextLine last = layout.lineAt(count - 1);
        // Nothing is cut when lines are left over or the last line reaches the end of the text:
        // the short headline takes one line of three, and 1 < 3 draws it whole.
        if (count < maxLines || last.textStart() + last.textLength() >= text.size()) {
            layout.draw(&p, QPointF(0, 0));
            return;
        }
        for (int i = 0; i < count - 1; ++i)
            layout.lineAt(i).draw(&p, QPointF(0, 0));
        p.setFont(font);
        // The point given is the baseline, hence the ascent. All the text from the cut line's
        // start is elided, because the line's own words already fit the width and would get no
        // ellipsis.
        p.drawText(QPointF(0, last.y() + last.ascent()),
                   QFontMetricsF(font).elidedText(text.mid(last.textStart()), Qt::ElideRight, width));
    }
};

QImage canvas()
{
    QImage image(700, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(CardText, ACutTextMeasuresAndDrawsAsTheWholeTextWould)
{
    const QString prose = QStringLiteral(
        "Lenders held their deposit rates through the quarter while the central bank kept its policy rate steady, "
        "and analysts expect the pause to last until inflation settles nearer the target band; markets took the "
        "news calmly, with bank shares ending the session a little higher and bond yields barely moving at all.");
    QString narrow;
    for (int i = 0; i < 60; ++i)
        narrow += QStringLiteral("il li ");
    QString wide;
    for (int i = 0; i < 60; ++i)
        wide += QStringLiteral("WMW MWM ");
    const QString devanagari = QStringLiteral(
        "भारतीय रिज़र्व बैंक ने नीतिगत दर को स्थिर रखा और बाज़ार ने इस फ़ैसले का शांति से स्वागत किया, बैंकों के शेयर थोड़े "
        "ऊपर बंद हुए और बॉन्ड प्रतिफल लगभग नहीं बदले; विश्लेषकों को उम्मीद है कि यह ठहराव कुछ समय तक चलेगा।");
    const struct
    {
        const char *name;
        QString text;
        int points;
        double width;
        int maxLines;
    } cases[] = {
        {"a summary cut at two lines", prose, 12, 330, 2},
        {"a headline cut at three lines in a narrow card", prose, 14, 140, 3},
        {"narrow letters: the start holds too few lines, the whole text decides", narrow, 12, 300, 2},
        {"wide letters", wide, 12, 300, 2},
        {"a line break in the first lines", QStringLiteral("First line\n") + prose, 12, 330, 3},
        {"one word longer than the lines", QString(400, QLatin1Char('x')), 12, 200, 2},
        {"a script without Latin letters", devanagari, 12, 260, 2},
        {"short enough to show whole", QStringLiteral("A short headline"), 14, 330, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFont font;
        font.setPointSize(c.points);
        QString laidText = c.text;
        // QTextLayout breaks a line at the line separator, not at a newline. One character
        // replaces one, so positions in the text stay the same.
        laidText.replace(QLatin1Char('\n'), QChar::LineSeparator);
        const Reference reference(laidText, font, c.width, c.maxLines);

        EXPECT_EQ(PlainTextBlock::measureLines(c.text, font, c.width, c.maxLines), reference.size);
        const PlainTextBlock::Laid laid(c.text, font, c.width, c.maxLines);
        EXPECT_EQ(laid.size(), reference.size);

        QImage drawn = canvas();
        {
            QPainter p(&drawn);
            laid.draw(p, QPointF(0, 0), Qt::black);
            laid.draw(p, QPointF(0, 0), Qt::black); // the cut line kept from the first draw
        }
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.setPen(Qt::black);
            reference.draw(p, laidText, font, c.width, c.maxLines);
            // Drawn twice like the other image, since the soft edges of the letters darken when
            // painted over themselves and a single pass would differ.
            reference.draw(p, laidText, font, c.width, c.maxLines);
        }
        EXPECT_TRUE(drawn == expected);
    }
}
