/*
 * Shows the market indices as a grid of clickable cards under a header with the market's state,
 * and paints those cards. A new list enters through setIndices, which matches cards to indices by
 * spec, gives each card its index and lets relayout pick the column count from the width the cards
 * ask for; a resize runs relayout too. A press by mouse, keyboard or assistive tool ends in the
 * card's selected signal, which the tape passes on as indexSelected together with the card. The
 * wording and the figures come from PortfolioRules, so the widgets here only place and colour
 * them.
 */
#include "pages/portfolio/IndexTape.h"

#include "pages/portfolio/PortfolioWidgets.h"
#include "app/kit/CardStyle.h"
#include "app/kit/ColorMix.h"
#include "app/kit/EasedState.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/Money.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SignedFigures.h"
#include "app/kit/Sparkline.h"
#include "app/kit/SymbolView.h"
#include "app/kit/TextTone.h"
#include "app/kit/ToneDot.h"
#include "pages/portfolio/PortfolioRules.h"
#include "state/UiScale.h"

#include <QAccessibleWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quorvanta {

IndexTape::IndexTape(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("indexTape"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, UiScale::scaled(8), 0, 0);
    layout->setSpacing(UiScale::scaled(12));

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    QFont caption = Theme::ui(10);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    auto *markets = PortfolioWidgets::label(QString(), caption, ThemeColor::inkMuted, m_header);
    markets->setText(QStringLiteral("MARKETS"));
    header->addWidget(markets);
    header->addWidget(PortfolioWidgets::hairline(m_header), 1, Qt::AlignVCenter);
    m_status_row = new QWidget(m_header);
    auto *status = new QHBoxLayout(m_status_row);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(UiScale::scaled(4));
    m_dot = new ToneDot(6, ThemeColor::inkMuted, m_status_row);
    status->addWidget(m_dot);
    m_status = PortfolioWidgets::label(QString(), Theme::mono(10), ThemeColor::inkSecondary, m_status_row);
    m_status->setObjectName(QStringLiteral("tapeStatus"));
    status->addWidget(m_status);
    header->addWidget(m_status_row);
    layout->addWidget(m_header);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(UiScale::scaled(12));
    m_grid->setVerticalSpacing(UiScale::scaled(12));
    layout->addLayout(m_grid);

    m_footnote = PortfolioWidgets::label(QString(), Theme::ui(10), ThemeColor::inkMuted, this);
    m_footnote->setWordWrap(true);
    m_footnote->setText(PortfolioRules::tapeFootnote());
    layout->addWidget(m_footnote);
    // Starts hidden, since there are no cards yet; setIndices shows the tape with the first list
    // that isn't empty.
    hide();
}

void IndexTape::setIndices(const QList<MarketIndex> &indices, bool marketOpen)
{
    // Kept as a member because setMarketOpen rewrites the status later without a list to work the
    // time out from.
    m_time = PortfolioRules::tapeTime(indices);
    m_open = marketOpen;
    writeStatus();

    // Cards are kept by spec: same specs in the same order update in place.
    bool sameSpecs = indices.size() == m_cards.size();
    // m_cards[i] is read only while the sizes agree: with a different count sameSpecs starts out
    // false and the loop never runs.
    for (qsizetype i = 0; sameSpecs && i < indices.size(); ++i)
        sameSpecs = m_cards[i]->index().spec == indices[i].spec;
    if (!sameSpecs) {
        QHash<QString, IndexCard *> bySpec;
        for (IndexCard *card : std::as_const(m_cards))
            bySpec.insert(card->index().spec, card);
        QList<IndexCard *> next;
        for (const MarketIndex &index : indices) {
            // take removes the card from the map, so after this loop the map holds the cards whose
            // index is gone. With cards A and B and new indices B and C, B is reused, C is made
            // and A is left over to leave the grid below.
            IndexCard *card = bySpec.take(index.spec);
            if (!card) {
                card = new IndexCard(this);
                // The subject is built from card->index() at the moment of the press, so it
                // follows the latest setIndex and not the index the card was made for.
                connect(card, &IndexCard::selected, this,
                        [this, card] { Q_EMIT indexSelected(ChartSubject::fromIndex(card->index()), card); });
                // In the grid before the cards that go leave it, so that a focus on one of those can go to it.
                m_grid->addWidget(card, m_grid->rowCount(), 0);
                // A child made after its parent became visible starts out hidden, and a hidden
                // widget does not hold the keyboard focus, so the card is shown before the leaving
                // ones are dealt with.
                card->show();
            }
            next.append(card);
        }
        // The cards that go leave through the kit's way: a focus on one goes to the card beside it, else to the
        // control nearest the tape, instead of going with the card.
        for (IndexCard *card : std::as_const(m_cards)) {
            if (bySpec.contains(card->index().spec))
                KeptPlace::Remaking(card).put(card, nullptr);
        }
        m_cards = next;
        // relayout works with at least one column, so 0 matches no result and forces the grid to
        // be filled again. Without it a mere change of order, with the same count and columns,
        // would keep the old places.
        m_columns = 0;
        relayout();
    }
    // From here m_cards runs parallel to indices on both paths, so the position alone pairs a card
    // with its index.
    for (qsizetype i = 0; i < indices.size(); ++i)
        m_cards[i]->setIndex(indices[i]);
    relayout(); // the cards' texts decide how many columns fit
    // Without indices the tape is gone; a focus still in it keeps its place as the kit keeps it.
    FocusPlace::setVisible(this, !indices.isEmpty());
}

void IndexTape::setMarketOpen(bool marketOpen)
{
    if (marketOpen == m_open)
        return;
    m_open = marketOpen;
    writeStatus();
}

// Reads m_open and m_time instead of taking arguments, so a caller sets them first; the dot, the
// text and the spoken name then tell the same state.
void IndexTape::writeStatus()
{
    static_cast<ToneDot *>(m_dot)->setColor(m_open ? ThemeColor::up : ThemeColor::inkMuted);
    m_status->setText(PortfolioRules::tapeStatusText(m_open, m_time));
    QuietSet::accessibleName(m_status_row, PortfolioRules::tapeStatusAccessibility(m_open, m_time));
}

void IndexTape::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The cards' size hints grow with their label texts, so the answer can change after setIndex and
// is worked out anew on each call. Without cards it is the scaled 210.
int IndexTape::columnLeast() const
{
    int least = UiScale::scaled(210);
    for (const IndexCard *card : m_cards)
        least = std::max(least, card->minimumSizeHint().width());
    return least;
}

QSize IndexTape::minimumSizeHint() const
{
    // One column at the least: a narrower tape takes fewer columns, so the grid never holds the page wider.
    return {std::max(columnLeast(), m_header->minimumSizeHint().width()), QWidget::minimumSizeHint().height()};
}

void IndexTape::relayout()
{
    // Adaptive columns: as many 210-point columns as fit, each at most 340 wide (and never narrower than a card
    // asks: at a large zoom its texts need more).
    const int spacing = UiScale::scaled(12);
    // n columns need n widths and n - 1 gaps, so one gap is added to the width before dividing.
    // With 210 and 12, a width of 900 gives 912 / 222 = 4 columns, which take 876; a width of 100
    // gives 0 and is raised to 1.
    const int columns = std::max(1, (width() + spacing) / (columnLeast() + spacing));
    // Resizes come in quick succession, and most leave the column count alone. The count of grid
    // items is compared as well, because cards may have joined or left the grid since.
    if (columns == m_columns && m_grid->count() == m_cards.size())
        return;
    m_columns = columns;
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0); // the item only; the card stays
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setMaximumWidth(std::max(UiScale::scaled(340), columnLeast()));
        // Fills row by row: with 4 columns, the card at position 5 goes to row 1, column 1.
        m_grid->addWidget(m_cards[i], int(i) / columns, int(i) % columns);
    }
    // The grid keeps a column's stretch after its cards have gone, and such a column would still
    // claim width. Going from 4 columns to 3, column 3 is set back to 0 here.
    for (int c = 0; c < 8; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

namespace {

// An index card as assistive tools meet it: a button named by its index, whose press opens the chart, and which
// takes the focus when asked (as Tab gives it), as a widget's own interface offers.
class IndexCardAccessible final : public QAccessibleWidget
{
public:
    explicit IndexCardAccessible(QWidget *card) : QAccessibleWidget(card, QAccessible::Button) {}

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        // The signal is invoked by name, since widget() gives a plain QWidget. A renamed signal
        // would still compile and fail only at run time, so the string must follow it.
        if (action == pressAction())
            QMetaObject::invokeMethod(widget(), "selected");
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *indexCardAccessible(const QString &className, QObject *object)
{
    // Qt asks factories by the meta-object's class name, which includes the namespace, so renaming
    // either needs the same change here. Returning null for other classes lets Qt go on to the
    // next factory.
    if (className == QLatin1String("quorvanta::IndexCard") && object && object->isWidgetType())
        return new IndexCardAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

IndexCard::IndexCard(QWidget *parent) : QWidget(parent), m_hover(new EasedState(this))
{
    QAccessible::installFactory(indexCardAccessible); // a factory installed again is kept once
    setObjectName(QStringLiteral("indexCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_hover->track(this);
    // One progress value drives both the chart icon and the repaint, so they ease together.
    // m_chartIcon is created further down, so no progress may be signalled before the constructor
    // has reached it.
    connect(m_hover, &EasedState::progressChanged, this, [this](double progress) {
        static_cast<SymbolView *>(m_chartIcon)->setColor(ThemeColor::accent, progress);
        update();
    });
    auto *v = new QVBoxLayout(this);
    const int pad = UiScale::scaled(12);
    v->setContentsMargins(pad, pad, pad, pad);
    v->setSpacing(UiScale::scaled(8));

    auto *top = new QHBoxLayout;
    top->setSpacing(UiScale::scaled(4));
    QFont caption = Theme::ui(10);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_label = PortfolioWidgets::label(QString(), caption, ThemeColor::inkMuted, this);
    top->addWidget(m_label);
    top->addStretch(1);
    m_chartIcon = new SymbolView(QStringLiteral("chart.xyaxis.line"), UiScale::scaled(10), ThemeColor::accent, this);
    static_cast<SymbolView *>(m_chartIcon)->setColor(ThemeColor::accent, 0.0);
    top->addWidget(m_chartIcon);
    v->addLayout(top);

    m_value = PortfolioWidgets::label(QString(), Theme::mono(18, QFont::DemiBold), ThemeColor::ink, this);
    m_value->setObjectName(QStringLiteral("indexValue"));
    v->addWidget(m_value);

    auto *move = new QHBoxLayout;
    move->setSpacing(3);
    m_arrow = new SymbolView(QStringLiteral("arrow.up.right"), UiScale::scaled(9), ThemeColor::up, this);
    move->addWidget(m_arrow);
    m_move = PortfolioWidgets::label(QString(), Theme::mono(12, QFont::DemiBold), ThemeColor::up, this);
    m_move->setObjectName(QStringLiteral("indexMove"));
    move->addWidget(m_move);
    // The layout puts its own 3 between the two labels, so 3 is taken off here and the whole gap
    // comes to scaled(8).
    move->addSpacing(UiScale::scaled(8) - 3);
    m_percent = PortfolioWidgets::label(QString(), Theme::mono(11), ThemeColor::up, this);
    m_percent->setObjectName(QStringLiteral("indexPercent"));
    move->addWidget(m_percent);
    move->addStretch(1);
    v->addLayout(move);

    m_spark = new Sparkline(Sparkline::Full{{}, std::nullopt, 34, std::nullopt, std::nullopt, true}, this);
    v->addWidget(m_spark);
    // paintEvent looks its theme colours up on each paint, so a repaint is enough to take on a
    // changed appearance.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void IndexCard::setIndex(const MarketIndex &index)
{
    // A fresh card holds a default index that could equal the first one given, so an empty label
    // also counts as not yet filled. Polls that bring nothing new end here.
    if (index == m_index && !m_label->text().isEmpty())
        return;
    m_index = index;
    m_label->setText(index.label);
    m_value->setText(index.price ? Money::plain(*index.price) : SignedFigures::emDash);
    setTextTone(m_value, index.price ? ThemeColor::ink : ThemeColor::inkMuted);

    const auto points = PortfolioRules::indexPoints(index);
    // Needs the price, a positive previous close and a finite day change, so the arrow, the points
    // and the percent show together or not at all.
    const bool move = points && index.dayChangePct && std::isfinite(*index.dayChangePct);
    const ThemeColor tone = PortfolioRules::indexMoveColor(index);
    m_arrow->setVisible(index.price && move);
    m_percent->setVisible(index.price && move);
    // Three states: no price gives dashes, a full move gives points and percent, and a price
    // without a usable move (say a previous close of 0) reads as pending. Each branch sets font
    // and tone again, because the same card passes from one state to another between polls.
    if (!index.price) {
        m_move->setText(SignedFigures::emDash);
        m_move->setFont(Theme::mono(11));
        setTextTone(m_move, ThemeColor::inkMuted);
    } else if (move) {
        auto *arrow = static_cast<SymbolView *>(m_arrow);
        arrow->setSymbol(SignedFigures::arrowIcon(*points));
        arrow->setColor(tone);
        m_move->setFont(Theme::mono(12, QFont::DemiBold));
        m_move->setText(PortfolioRules::indexPointsText(*points));
        setTextTone(m_move, tone);
        m_percent->setText(PortfolioRules::indexPercentText(index));
        setTextTone(m_percent, tone, 0.85);
    } else {
        m_move->setText(QStringLiteral("day move pending"));
        m_move->setFont(Theme::mono(11));
        setTextTone(m_move, ThemeColor::inkMuted);
    }
    // Stays empty without a day change, so the line is given no direction instead of a wrong one;
    // a change of exactly 0 counts as up.
    std::optional<bool> up;
    if (index.dayChangePct)
        up = *index.dayChangePct >= 0;
    static_cast<Sparkline *>(m_spark)->setSeries(index.sparkline, up, index.prevClose);
    QuietSet::toolTip(this, QStringLiteral("Open the ") + index.label + QStringLiteral(" chart"));
    QuietSet::accessibleName(this, PortfolioRules::indexAccessibilityLabel(index));
    QuietSet::accessibleDescription(this, QStringLiteral("Opens the full chart"));
}

void IndexCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = UiScale::scaled(8);
    QColor stroke = Theme::color(ThemeColor::accent);
    stroke.setAlphaF(0.45f);
    // A pen 1 wide is centred on its path. Moving the edge in by half a pixel puts the whole
    // stroke inside the widget, where it would otherwise be half cut off and blurred.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = CardStyle::shape(r, radius);
    const double hover = m_hover->progress();
    painter.fillPath(shape, mixColor(Theme::color(ThemeColor::surface), Theme::color(ThemeColor::raised), hover));
    painter.setPen(QPen(mixColor(Theme::color(ThemeColor::hairline), stroke, hover), 1));
    painter.drawPath(shape);
    // Drawn last and wider, so that the focus ring covers the border whatever the hover progress.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::color(ThemeColor::accent), 2));
        painter.drawPath(shape);
    }
}

bool IndexCard::hovering() const
{
    return m_hover->isOn();
}

double IndexCard::hoverProgress() const
{
    return m_hover->progress();
}

void IndexCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // check on the rectangle lets a user drag off the card to call the press off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT selected();
}

void IndexCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT selected();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that the parent widgets can
    // act on them.
    QWidget::keyPressEvent(event);
}

} // namespace quorvanta

#include "moc_IndexTape.cpp"
