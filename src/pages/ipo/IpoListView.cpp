#include "pages/ipo/IpoListView.h"

#include "state/AppState.h"

#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/PageColumn.h"
#include "app/kit/RowsAhead.h"
#include "app/kit/SelectableList.h"
#include "pages/ipo/IpoRules.h"
#include "pages/ipo/IpoSavedRow.h"
#include "pages/ipo/IpoWidgets.h"
#include "state/UiScale.h"

#include <model/SafeExternalURL.h>

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace quorvanta {

using namespace ipo;

namespace {

// Calls `measure` each time the list it watches stands at another width.
class OnNewWidth final : public QObject
{
public:
    OnNewWidth(QWidget *list, std::function<void()> measure) : QObject(list), m_measure(std::move(measure))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            if (resize->size().width() != resize->oldSize().width())
                m_measure();
        }
        return false;
    }

private:
    std::function<void()> m_measure;
};

// Between an offering id and its count in the key of a saved row whose id an earlier row has.
constexpr QChar kSavedKeyMark(0x1f);

// A long list grows below the screen in batches, and every batch makes its column, its card and the page taller.
// Each of them repaints on screen only what it newly shows (nothing while it grows below the screen) instead of
// the whole of it, which would be a full screen repainted for every batch. None of them draws anything that
// depends on its height but the cards, which repaint their bottom edge themselves.
void growsInPlace(QWidget *widget)
{
    widget->setAttribute(Qt::WA_StaticContents);
}

QLabel *cardTitle(const QString &text, QWidget *parent)
{
    QLabel *title = headingLabel(text, Face::displaySemiBold, 15, ThemeColor::ink, parent);
    title->setObjectName(QStringLiteral("cardTitle"));
    return title;
}

// A borderless refresh button in the accent colour, a spinner while its load runs; its padding and symbol grow
// with the zoom.
QPushButton *refreshButton(const QString &help, QWidget *parent)
{
    auto *button = new ActionButton(QString(), QString(), ActionButton::Look::plain, parent);
    button->setToolTip(help);
    button->setAccessibleName(help);
    setButtonBusy(button, false, QString(), QStringLiteral("arrow.clockwise"), ThemeColor::accent);
    return button;
}

// The verification badge of a candidate: a symbol and a word in the badge colour on a capsule of that colour
// at 10 %, drawn by the badge itself (a long list has hundreds).
class Badge final : public QWidget
{
public:
    Badge(bool verified, QWidget *parent)
        : QWidget(parent), m_color(verified ? ThemeColor::up : ThemeColor::caution),
          m_symbol(verified ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("questionmark.circle")),
          m_text(verified ? QStringLiteral("Official record") : QStringLiteral("Unverified")),
          m_font(ipo::font(Face::displayMedium, 10)), m_icon(UiScale::scaled(11)), m_pad(UiScale::scaled(8)),
          m_gap(UiScale::scaled(4))
    {
        setObjectName(QStringLiteral("badge"));
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(m_font);
        const int text = metrics.horizontalAdvance(m_text);
        return {m_pad + m_icon + m_gap + text + m_pad, std::max(m_icon, metrics.height()) + 2 * kVerticalPad};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = Theme::color(m_color);
        QColor fill = ink;
        fill.setAlphaF(0.10);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const qreal r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
        const QRect inner = rect().adjusted(m_pad, kVerticalPad, -m_pad, -kVerticalPad);
        p.drawPixmap(inner.left(), inner.top() + (inner.height() - m_icon) / 2,
                     Icons::pixmap(m_symbol, m_icon, ink, devicePixelRatioF()));
        p.setFont(m_font);
        p.setPen(ink);
        p.drawText(inner.adjusted(m_icon + m_gap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    static constexpr int kVerticalPad = 2;
    ThemeColor m_color;
    QString m_symbol;
    QString m_text;
    QFont m_font;
    int m_icon;
    int m_pad;
    int m_gap;
};

// A candidate of the discovery results or the current issues; all but the last draw a hairline under them.
class CandidateRow final : public QWidget
{
public:
    CandidateRow(bool ruled, QWidget *parent) : QWidget(parent), m_ruled(ruled) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_ruled)
            return;
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::color(ThemeColor::hairline));
    }

private:
    bool m_ruled;
};

} // namespace

IpoListView::IpoListView(AppState &app, QWidget *parent) : QScrollArea(parent), m_app(app)
{
    setObjectName(QStringLiteral("ipo.list"));

    auto *content = new QWidget;
    auto *blocks = column(16);
    blocks->setContentsMargins(0, UiScale::scaled(20), 0, UiScale::scaled(20));
    content->setLayout(blocks);

    // Search card.
    auto *search = new IpoCard(IpoCard::standard(), 12, content);
    search->setObjectName(QStringLiteral("searchCard"));
    auto *titles = column(4);
    titles->addWidget(cardTitle(QStringLiteral("Find an IPO"), search));
    titles->addWidget(wrappedLabel(QStringLiteral("Searches the exchange's live public issues and your saved records. "
                                                  "Open a result, then Run Analysis to verify its terms against "
                                                  "official sources."),
                                   Face::displayMedium, 11, ThemeColor::inkSecondary, search));
    search->column()->addLayout(titles);

    IpoCard::Look inset;
    inset.fill = ThemeColor::sunken;
    inset.stroke = ThemeColor::fieldEdge; // the search field's edge, apart from the card as every field's is
    inset.radius = 6;
    auto *searchRow = new IpoCard(inset, 0, search);
    searchRow->column()->setContentsMargins(UiScale::scaled(12), UiScale::scaled(8), UiScale::scaled(12),
                                            UiScale::scaled(8));
    auto *rowLayout = row(8);
    rowLayout->addWidget(symbol(QStringLiteral("magnifyingglass"), 14, ThemeColor::inkMuted, searchRow));
    m_field = new QLineEdit(searchRow);
    m_field->setObjectName(QStringLiteral("query"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Issuer or IPO name"));
    m_field->setAccessibleName(QStringLiteral("Issuer or IPO name"));
    m_field->setFont(ipo::font(Face::displayRegular, 13));
    Appearance::follow(
        m_field,
        [field = m_field] {
            // Frameless on its inset row; while it has the focus a ring in the focus colour shows round it.
            const QColor ring = AppStyle::focusRing();
            field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 2px solid transparent;"
                                                " border-radius: 4px; padding: 0 2px; }"
                                                " QLineEdit:focus { border-color: %1; }")
                                     .arg(ring.name()));
            QPalette p = field->palette();
            p.setColor(QPalette::Text, Theme::color(ThemeColor::ink));
            p.setColor(QPalette::PlaceholderText, Theme::color(ThemeColor::inkMuted));
            field->setPalette(p);
        },
        QStringLiteral("ipo.field"));
    rowLayout->addWidget(m_field, 1);
    m_clear = new QToolButton(searchRow);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setAutoRaise(true);
    m_clear->setAccessibleName(QStringLiteral("Clear IPO search"));
    m_clear->setToolTip(QStringLiteral("Clear IPO search"));
    m_clear->setCursor(Qt::PointingHandCursor);
    Appearance::follow(
        m_clear,
        [clear = m_clear] { clear->setIcon(Icons::get(QStringLiteral("xmark.circle.fill"), Theme::color(ThemeColor::inkMuted))); },
        QStringLiteral("ipo.clear"));
    rowLayout->addWidget(m_clear);
    m_discover = new ActionButton(QStringLiteral("Discover"), QString(), ActionButton::Look::bordered, searchRow);
    m_discover->setObjectName(QStringLiteral("discover"));
    m_discover->setDefault(true);
    m_discover->setAccessibleName(QStringLiteral("Discover"));
    rowLayout->addWidget(m_discover);
    searchRow->column()->addLayout(rowLayout);
    search->column()->addWidget(searchRow);
    blocks->addWidget(search);

    m_errorHost = contentHost(QStringLiteral("errorRow"), content);
    blocks->addWidget(m_errorHost);
    m_discoveryHost = contentHost(QStringLiteral("discoveryCard"), content);
    blocks->addWidget(m_discoveryHost);

    // "Current IPOs" card.
    auto *current = new IpoCard(IpoCard::standard(), 12, content);
    current->setObjectName(QStringLiteral("currentCard"));
    auto *currentHeader = row(8);
    currentHeader->addWidget(cardTitle(QStringLiteral("Current IPOs"), current));
    currentHeader->addStretch(1);
    m_currentTime = label(QString(), Face::displayMedium, 10, ThemeColor::inkMuted, current);
    m_currentTime->setObjectName(QStringLiteral("currentTime"));
    currentHeader->addWidget(m_currentTime);
    m_currentRefresh = refreshButton(QStringLiteral("Re-read the exchange's current public issues"), current);
    m_currentRefresh->setObjectName(QStringLiteral("currentRefresh"));
    currentHeader->addWidget(m_currentRefresh);
    current->column()->addLayout(currentHeader);
    m_currentBody = contentHost(QStringLiteral("currentBody"), current);
    current->column()->addWidget(m_currentBody);
    blocks->addWidget(current);

    // "Saved IPO research" card.
    auto *saved = new IpoCard(IpoCard::standard(), 12, content);
    saved->setObjectName(QStringLiteral("savedCard"));
    auto *savedHeader = row(8);
    savedHeader->addWidget(cardTitle(QStringLiteral("Saved IPO research"), saved));
    savedHeader->addStretch(1);
    m_savedRefresh = refreshButton(QStringLiteral("Refresh saved IPO list"), saved);
    m_savedRefresh->setObjectName(QStringLiteral("savedRefresh"));
    savedHeader->addWidget(m_savedRefresh);
    saved->column()->addLayout(savedHeader);
    m_savedBusy = busyRow(QStringLiteral("Loading IPO dossiers…"), saved);
    saved->column()->addWidget(m_savedBusy);
    m_savedList = new SelectableList([](const QString &id, QWidget *parent) { return new SavedIpoRow(id, parent); }, saved);
    m_savedList->setObjectName(QStringLiteral("savedList"));
    m_savedList->setAccessibleName(QStringLiteral("Saved IPO research"));
    m_savedList->setRowSpacing(UiScale::scaled(8));
    saved->column()->addWidget(m_savedList);
    m_savedEmpty = new EmptySurface(QStringLiteral("No saved IPOs"),
                                    QStringLiteral("Search for an announced or filed issue above. Opening a verified "
                                                   "candidate creates its IPO workspace."),
                                    QStringLiteral("building.columns"), saved);
    m_savedEmpty->setObjectName(QStringLiteral("savedEmpty"));
    m_savedEmpty->setMinimumHeight(210);
    saved->column()->addWidget(m_savedEmpty);
    blocks->addWidget(saved);
    blocks->addStretch(1);

    setPageContent(this, content);
    for (QWidget *column : {widget(), content, m_discoveryHost, m_currentBody, static_cast<QWidget *>(m_savedList)})
        growsInPlace(column);
    current->setGrowsInPlace(true);
    saved->setGrowsInPlace(true);

    connect(m_field, &QLineEdit::textChanged, this, [this] { updateSearchControls(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { startSearch(); });
    connect(m_discover, &QPushButton::clicked, this, [this] { startSearch(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { clearSearch(); });
    connect(m_currentRefresh, &QPushButton::clicked, this, [this] { detach(m_app.loadCurrentIPOs()); });
    connect(m_savedRefresh, &QPushButton::clicked, this, [this] { detach(m_app.loadIPOList()); });
    connect(m_savedList, &SelectableList::activated, this,
            [this](const QString &key) { m_app.setIpoOpenOfferingID(key.section(kSavedKeyMark, 0, 0)); });
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) { onStateChanged(field); });
    m_savedAhead = new RowsAhead(
        m_savedList,
        {[this](int count) { return fillSaved(count, false); },
         [this] { return m_savedList->count() > 0 ? m_savedList->layout()->sizeHint().height() : 0; }},
        kFirstRows, kSavedRowsPerTurn);

    // The rows of the lists colour their texts once; one follower re-colours them all.
    Appearance::follow(
        this,
        [this] {
            recolourListItems(widget());
            widget()->update();
        },
        QStringLiteral("ipo.listRows"));

    updateSearchControls();
    updateError();
    updateDiscovery();
    updateCurrent();
    updateSaved();
}

QString IpoListView::query() const
{
    return m_field->text();
}

void IpoListView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The focus stays where it was: taking it into the search field would pull it off the research type picker,
    // whose arrows a keyboard user walks on through the kinds of research.
    if (!event->spontaneous())
        detach(loadOnAppearance(++m_showing));
}

void IpoListView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    if (!event->spontaneous())
        ++m_showing; // ends the loading of this showing after its current step
}

QCoro::Task<> IpoListView::loadOnAppearance(quint64 showing)
{
    QPointer<IpoListView> self(this);
    AppState *app = &m_app;
    auto list = app->loadIPOList();
    co_await std::move(list);
    if (!self || self->m_showing != showing)
        co_return;
    auto current = app->loadCurrentIPOs();
    co_await std::move(current);
}

void IpoListView::onStateChanged(AppState::Field field)
{
    using F = AppState::Field;
    switch (field) {
    case F::ipoSearchBusy:
        updateSearchControls();
        updateDiscovery();
        break;
    case F::ipoDiscovery:
        updateDiscovery();
        break;
    case F::ipoCurrent:
    case F::ipoCurrentBusy:
        updateCurrent();
        break;
    case F::ipoList:
    case F::ipoListBusy:
        updateSaved();
        break;
    case F::ipoMutationBusy:
        updateOpenButtons();
        break;
    case F::ipoError:
        updateError();
        break;
    case F::connection:
        // A core that will not come up ends the cards' loading, and the banner says why.
        updateCurrent();
        updateSaved();
        updateError();
        break;
    case F::client:
        updateCurrent();
        updateSaved();
        // A core that comes up (or back) while the list is on screen is asked at once: the lists shown before it
        // ran keep loading until then.
        if (m_app.client() && isVisible())
            detach(loadOnAppearance(++m_showing));
        break;
    default:
        break;
    }
}

void IpoListView::startSearch()
{
    detach(m_app.searchIPOs(m_field->text()));
}

void IpoListView::clearSearch()
{
    m_field->clear();
    m_app.clearIpoDiscovery();
}

void IpoListView::updateSearchControls()
{
    const bool busy = m_app.ipo().ipoSearchBusy;
    FocusPlace::setVisible(m_clear, !m_field->text().isEmpty(), m_field);
    FocusPlace::setEnabled(m_discover, !busy && !m_field->text().trimmed().isEmpty());
    setButtonBusy(m_discover, busy, QStringLiteral("Discover"), std::nullopt, ThemeColor::ink);
}

void IpoListView::updateError()
{
    // No core runs and none comes by itself: that is why nothing loads, whatever the last operation said. The
    // cards' refresh buttons ask again, and a core that runs again is asked at once.
    std::optional<QString> error = m_app.coreDown();
    if (!error)
        error = m_app.ipo().ipoError;
    if (error && error->isEmpty())
        error.reset();
    if (error == m_shownError && (m_errorHost->isVisible() == error.has_value() || !isVisible()))
        return;
    m_shownError = error;
    KeptPlace::Remaking(m_errorHost)
        .fill(error ? banner(QStringLiteral("exclamationmark.triangle.fill"), *error, ThemeColor::down, m_errorHost)
                    : nullptr);
}

QWidget *IpoListView::warningRows(const QStringList &warnings, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = column(12);
    box->setLayout(layout);
    for (const QString &warning : warnings) {
        QWidget *w = symbolLabel(QStringLiteral("exclamationmark.triangle"), warning, Face::displayMedium, 11,
                                 ThemeColor::caution, box, true);
        w->setObjectName(QStringLiteral("warning"));
        layout->addWidget(w);
    }
    return box;
}

void IpoListView::updateDiscovery()
{
    const auto &ipo = m_app.ipo();
    if (m_shownDiscovery && *m_shownDiscovery == ipo.ipoDiscovery && m_shownSearchBusy == ipo.ipoSearchBusy)
        return;
    m_shownDiscovery = ipo.ipoDiscovery;
    m_shownSearchBusy = ipo.ipoSearchBusy;

    if (ipo.ipoSearchBusy) {
        auto *card = new IpoCard(IpoCard::standard(), 12, m_discoveryHost);
        card->column()->addWidget(busyRow(QStringLiteral("Checking the local IPO research registry…"), card));
        KeptPlace::Remaking(m_discoveryHost).fill(card);
        restoreTabOrder();
        return;
    }
    if (!ipo.ipoDiscovery) {
        KeptPlace::Remaking(m_discoveryHost).fill(nullptr);
        return;
    }
    const IPODiscoveryResponse &reply = *ipo.ipoDiscovery;
    auto *card = new IpoCard(IpoCard::standard(), 12, m_discoveryHost);
    card->setGrowsInPlace(true);
    auto *header = row(8);
    header->addWidget(cardTitle(reply.candidates.isEmpty() ? QStringLiteral("No verified match")
                                                           : QStringLiteral("Discovery results"),
                                card));
    header->addStretch(1);
    if (reply.registryAsOf) {
        QLabel *asOf = label(QStringLiteral("Registry as of ") + *reply.registryAsOf, Face::displayMedium, 10,
                             ThemeColor::inkMuted, card);
        asOf->setObjectName(QStringLiteral("registryAsOf"));
        header->addWidget(asOf);
    }
    card->column()->addLayout(header);
    if (reply.candidates.isEmpty()) {
        QLabel *advice = wrappedLabel(QStringLiteral("Try the issuer's full legal name. No IPO was created from an "
                                                     "ambiguous or empty result."),
                                      Face::displayRegular, 13, ThemeColor::inkSecondary, card);
        advice->setObjectName(QStringLiteral("advice"));
        card->column()->addWidget(advice);
    } else {
        card->column()->addWidget(candidateRows(reply.candidates, card));
    }
    if (!reply.warnings.isEmpty())
        card->column()->addWidget(warningRows(reply.warnings, card));
    if (!reply.sourcesDeclined.isEmpty()) {
        QLabel *declined = wrappedLabel(QStringLiteral("Unavailable sources: ") + reply.sourcesDeclined.join(QStringLiteral(", ")),
                                        Face::displayMedium, 10, ThemeColor::inkMuted, card);
        declined->setObjectName(QStringLiteral("sourcesDeclined"));
        card->column()->addWidget(declined);
    }
    KeptPlace::Remaking(m_discoveryHost).fill(card);
    updateOpenButtons();
    restoreTabOrder();
}

QWidget *IpoListView::candidateRows(const QList<IPOCandidate> &candidates, QWidget *parent)
{
    auto *box = new QWidget(parent);
    growsInPlace(box);
    auto *layout = column(0);
    box->setLayout(layout);
    layout->addStretch(1); // the room of the rows not made yet stands below them, not shared among them
    // A long list makes the rows of its first screens at once and the others as the view comes near them (Tab
    // to an Open below the view brings the view there), so opening the page does not make three hundred issues
    // nobody sees. The room of the rows not made yet is kept below them, so the page below stays in its place.
    auto made = std::make_shared<qsizetype>(0);
    const auto more = [this, box, candidates, made](int count) {
        *made = addCandidateRows(box, candidates, *made, count);
        const int madeHeight = box->layout()->geometry().isEmpty() ? box->sizeHint().height()
                                                                   : box->layout()->totalHeightForWidth(box->width());
        RowsAhead::keepRoom(box, madeHeight, *made, candidates.size());
        return *made < candidates.size();
    };
    if (!more(kFirstRows))
        return box;
    // The rows made before the list was placed were measured at their preferred width; at the width they stand at,
    // a zoomed row may wrap onto more lines. Measured again there, the room of the rest stays the rows' own.
    new OnNewWidth(box, [box, made, all = candidates.size()] {
        if (*made < all && box->width() > 0)
            RowsAhead::keepRoom(box, box->layout()->totalHeightForWidth(box->width()), *made, all);
    });
    auto *ahead = new RowsAhead(box,
                                {[this, more](int count) {
                                     const bool left = more(count);
                                     restoreTabOrder(); // the new rows join the reading order
                                     return left;
                                 },
                                 [box] { return box->layout()->totalHeightForWidth(box->width()); }},
                                kFirstRows, kRowsPerTurn);
    ahead->start();
    return box;
}

qsizetype IpoListView::addCandidateRows(QWidget *box, const QList<IPOCandidate> &candidates, qsizetype from,
                                        qsizetype count)
{
    const qsizetype end = std::min(candidates.size(), from + count);
    // A batch is a column of its own, shown once: each row shown on its own in a visible box would have the page
    // placed again, and a later batch places the page's few batches, not all the rows before it.
    auto *batch = new QWidget(box);
    growsInPlace(batch);
    auto *rows = column(0);
    batch->setLayout(rows);
    for (qsizetype i = from; i < end; ++i)
        rows->addWidget(candidateRow(candidates[i], candidateHasDivider(candidates[i], candidates), batch));
    auto *boxColumn = static_cast<QBoxLayout *>(box->layout());
    boxColumn->insertWidget(boxColumn->count() - 1, batch); // before the closing stretch
    if (box->isVisible()) {
        showAtWidth(batch, box->layout()->geometry().isEmpty() ? 0 : box->width());
        box->layout()->activate();
    }
    return end;
}

QWidget *IpoListView::candidateRow(const IPOCandidate &candidate, bool ruled, QWidget *parent)
{
    auto *rowWidget = new CandidateRow(ruled, parent);
    rowWidget->setObjectName(QStringLiteral("candidateRow"));
    rowWidget->setAccessibleName(candidate.canonicalName);
    auto *layout = row(12);
    layout->setContentsMargins(0, UiScale::scaled(4), 0, UiScale::scaled(4) + (ruled ? 1 : 0));
    rowWidget->setLayout(layout);

    auto *lines = column(4);
    // Symbol, name and badge side by side; where the card is narrow (the smallest window at a large zoom) the
    // badge, then the name, go to a line of their own instead of pushing Open past the card's edge.
    auto *nameRow = new FlowLayout(nullptr, UiScale::scaled(8));
    nameRow->setCentredRows(true);
    if (candidate.symbol)
        nameRow->addWidget(listLabel(*candidate.symbol, Face::monoMedium, 12, ThemeColor::inkSecondary, rowWidget));
    QLabel *name = listLabel(candidate.canonicalName, Face::displayMedium, 13, ThemeColor::ink, rowWidget);
    name->setObjectName(QStringLiteral("candidateName"));
    nameRow->addWidget(name);
    nameRow->addWidget(new Badge(candidate.isOfficiallyVerified(), rowWidget));
    lines->addLayout(nameRow);
    const QString facts = listFactsLine(candidate.board, candidate.exchanges, candidate.status);
    QLabel *factsLabel = listLabel(facts, Face::displayMedium, 11, ThemeColor::inkSecondary, rowWidget);
    factsLabel->setObjectName(QStringLiteral("factsLine"));
    lines->addWidget(factsLabel);
    if (candidate.priceBand)
        lines->addWidget(listLabel(*candidate.priceBand, Face::displayMedium, 11, ThemeColor::ink, rowWidget));
    // The issue's window, then its listing date: where the card is narrow the listing goes to a line of its own
    // instead of pushing Open past the card's edge.
    const QString window = issueWindowText(candidate.openDate, candidate.closeDate, candidate.listingDate);
    const qsizetype listing = window.indexOf(QStringLiteral(" · "));
    if (listing < 0) {
        lines->addWidget(listLabel(window, Face::displayMedium, 10, ThemeColor::inkMuted, rowWidget));
    } else {
        QLabel *issue = listLabel(window.left(listing), Face::displayMedium, 10, ThemeColor::inkMuted, rowWidget);
        auto *windowRow = new FlowLayout(nullptr, issue->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        windowRow->addWidget(issue);
        windowRow->addWidget(
            listLabel(window.mid(listing + 1), Face::displayMedium, 10, ThemeColor::inkMuted, rowWidget));
        lines->addLayout(windowRow);
    }
    if (candidate.cin && !candidate.cin->isEmpty()) {
        QLabel *cin = listLabel(QStringLiteral("CIN ") + *candidate.cin, Face::monoMedium, 10, ThemeColor::inkMuted,
                                rowWidget);
        cin->setObjectName(QStringLiteral("cin"));
        lines->addWidget(cin);
    }
    if (!candidate.matchReasons.isEmpty()) {
        QLabel *reasons = wrappedLabel(candidate.matchReasons.join(QStringLiteral(" · ")), Face::displayMedium, 10,
                                       ThemeColor::inkMuted, rowWidget);
        reasons->setObjectName(QStringLiteral("matchReasons"));
        lines->addWidget(reasons);
    }
    if (const std::optional<QUrl> url = safeExternalURL(candidate.officialSourceURL)) {
        QPushButton *link = linkButton(QStringLiteral("Official record"), QStringLiteral("arrow.up.right.square"), *url,
                                       10, m_app.urlOpener(), rowWidget);
        link->setObjectName(QStringLiteral("officialRecord"));
        link->setAccessibleName(QStringLiteral("Official record of ") + candidate.canonicalName);
        auto *linkRow = row(0);
        linkRow->addWidget(link);
        linkRow->addStretch(1);
        lines->addLayout(linkRow);
    }
    layout->addLayout(lines, 1);

    auto *open = new QPushButton(QStringLiteral("Open"), rowWidget);
    open->setObjectName(QStringLiteral("open"));
    open->setAccessibleName(QStringLiteral("Open ") + candidate.canonicalName);
    layout->addWidget(open, 0, Qt::AlignTop);
    m_openButtons.append(open);
    if (auto *link = rowWidget->findChild<QPushButton *>(QStringLiteral("officialRecord")))
        QWidget::setTabOrder(open, link); // Open stands on the row's first line, the link on its last
    FocusPlace::setEnabled(open, !m_app.ipo().ipoMutationBusy);
    connect(open, &QPushButton::clicked, this, [this, candidate] {
        detach(m_app.openIPO(candidate.canonicalName, candidate));
    });
    return rowWidget;
}

void IpoListView::updateOpenButtons()
{
    const bool enabled = !m_app.ipo().ipoMutationBusy;
    m_openButtons.removeAll(nullptr);
    for (const QPointer<QPushButton> &button : std::as_const(m_openButtons)) {
        if (button)
            FocusPlace::setEnabled(button, enabled);
    }
}

void IpoListView::updateCurrent()
{
    const auto &ipo = m_app.ipo();
    setButtonBusy(m_currentRefresh, ipo.ipoCurrentBusy, QString(), QStringLiteral("arrow.clockwise"), ThemeColor::accent);
    const bool timed = ipo.ipoCurrent && ipo.ipoCurrent->registryAsOf;
    m_currentTime->setText(timed ? QStringLiteral("NSE · ") + refreshTimeText(*ipo.ipoCurrent->registryAsOf) : QString());
    m_currentTime->setVisible(timed);
    // A re-read shows its busy row only while there are no issues to show, and one that brings the same issues
    // (the registry's time aside, which the header shows) keeps every row.
    const bool hasRows = ipo.ipoCurrent && !ipo.ipoCurrent->candidates.isEmpty();
    // Before the core runs nothing has been read yet: the issues are loading, not absent; unless no core will come
    // up by itself, when the card shows nothing and the page's banner says why.
    const bool waitsForCore = !ipo.ipoCurrent && !m_app.client() && !m_app.coreDown();
    const bool showBusy = (ipo.ipoCurrentBusy || waitsForCore) && !hasRows;
    std::optional<IPODiscoveryResponse> shown = ipo.ipoCurrent;
    if (shown)
        shown->registryAsOf.reset();
    if (m_shownCurrent && *m_shownCurrent == shown && m_shownCurrentBusy == showBusy)
        return;
    m_shownCurrent = std::move(shown);
    m_shownCurrentBusy = showBusy;

    auto *body = new QWidget(m_currentBody);
    growsInPlace(body);
    auto *layout = column(12);
    body->setLayout(layout);
    if (ipo.ipoCurrent && !ipo.ipoCurrent->warnings.isEmpty())
        layout->addWidget(warningRows(ipo.ipoCurrent->warnings, body));
    if (hasRows) {
        layout->addWidget(candidateRows(ipo.ipoCurrent->candidates, body));
    } else if (showBusy) {
        layout->addWidget(busyRow(QStringLiteral("Reading the exchange's current public issues…"), body));
    } else if (ipo.ipoCurrent) {
        QLabel *none = wrappedLabel(QStringLiteral("No issue is open or announced right now. Closed issues are never "
                                                   "listed here."),
                                    Face::displayRegular, 13, ThemeColor::inkSecondary, body);
        none->setObjectName(QStringLiteral("noCurrent"));
        layout->addWidget(none);
    }
    KeptPlace::Remaking(m_currentBody).fill(layout->count() > 0 ? body : nullptr);
    if (layout->count() == 0)
        delete body;
    updateOpenButtons();
    restoreTabOrder();
}

void IpoListView::restoreTabOrder()
{
    QList<QWidget *> order{m_field, m_clear, m_discover};
    const auto candidatesIn = [&order](QWidget *host) {
        for (QWidget *row : host->findChildren<QWidget *>(QStringLiteral("candidateRow"))) {
            if (KeptPlace::hiddenOnPurpose(row, host))
                continue; // a replaced row, on its way out
            if (auto *open = row->findChild<QPushButton *>(QStringLiteral("open")))
                order << open;
            if (auto *link = row->findChild<QPushButton *>(QStringLiteral("officialRecord")))
                order << link;
        }
    };
    candidatesIn(m_discoveryHost);
    order << m_currentRefresh;
    candidatesIn(m_currentBody);
    order << m_savedRefresh << m_savedList;
    // Each goes right after the first, the last one first. Chained first to last instead, every row's Open would
    // be found by walking back over the texts of all the rows made before it (a long list's rows are made after
    // the page, so they start at the end of the window's chain).
    for (qsizetype i = order.size() - 1; i >= 1; --i)
        QWidget::setTabOrder(order[0], order[i]);
}

void IpoListView::updateSaved()
{
    const auto &ipo = m_app.ipo();
    setButtonBusy(m_savedRefresh, ipo.ipoListBusy, QString(), QStringLiteral("arrow.clockwise"), ThemeColor::accent);
    // Busy matters only while there is no list yet: a re-read keeps the rows shown. Before the core runs the list
    // is loading, not empty; when no core will come up by itself it is neither (the page's banner says why).
    const bool down = !ipo.ipoList && m_app.coreDown().has_value();
    const bool loading = (ipo.ipoListBusy || (!m_app.client() && !down)) && !ipo.ipoList;
    if (m_shownSaved && *m_shownSaved == ipo.ipoList && m_shownSavedBusy == loading && m_shownSavedDown == down)
        return;
    m_shownSaved = ipo.ipoList;
    m_shownSavedBusy = loading;
    m_shownSavedDown = down;

    const bool rows = !loading && ipo.ipoList && !ipo.ipoList->offerings.isEmpty();
    m_savedBusy->setVisible(loading);
    m_savedEmpty->setVisible(!loading && !rows && !down);
    m_savedList->setVisible(rows);
    // One row per offering in list order. Rows are kept by offering id, so a reload updates them in place; a
    // second offering under an id already listed gets the id with its count.
    QStringList keys;
    if (rows) {
        QHash<QString, int> seen;
        for (const IPOOffering &offering : ipo.ipoList->offerings) {
            const int earlier = seen[offering.id]++;
            keys << (earlier == 0 ? offering.id : offering.id + kSavedKeyMark + QString::number(earlier));
        }
    }
    m_savedKeys = keys;
    if (fillSaved(kFirstRows, true))
        m_savedAhead->start();
    else
        m_savedAhead->stop();
}

bool IpoListView::focusSaved(const QString &offeringID)
{
    // A row further down than those made so far is made first, with those above it.
    if (const qsizetype at = m_savedKeys.indexOf(offeringID); at >= m_savedList->count()) {
        if (!fillSaved(at + 1 - m_savedList->count(), false))
            m_savedAhead->stop();
    }
    return m_savedList->focusRow(offeringID);
}

bool IpoListView::fillSaved(qsizetype budget, bool update)
{
    // Rows kept from before take the new values; new rows are made a screenful at once, the others as the view
    // comes near them.
    const QStringList before = m_savedList->ids();
    QStringList next;
    next.reserve(m_savedKeys.size());
    bool complete = true;
    for (const QString &key : std::as_const(m_savedKeys)) {
        if (m_savedList->row(key) || budget-- > 0)
            next << key;
        else
            complete = false;
    }
    if (next != before)
        m_savedList->setIds(next);
    const QSet<QString> kept(before.cbegin(), before.cend());
    for (qsizetype i = 0; i < m_savedKeys.size(); ++i) {
        auto *savedRow = m_savedList->rowAs<SavedIpoRow>(m_savedKeys[i]);
        if (savedRow && (update || !kept.contains(m_savedKeys[i])))
            savedRow->setOffering(m_app.ipo().ipoList->offerings[i]);
    }
    // The rows not made yet keep their room below those made.
    RowsAhead::keepRoom(m_savedList, next.isEmpty() ? 0 : m_savedList->layout()->sizeHint().height(), next.size(),
                        m_savedKeys.size(), m_savedList->layout()->spacing());
    return !complete;
}

} // namespace quorvanta

#include "moc_IpoListView.cpp"
