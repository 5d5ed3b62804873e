/*
 * Loads the pending requests and keeps one card per request in step with them. load fetches the
 * list and stores it, then sync chooses between the loading row, the list and the empty text and
 * adds, updates, moves or drops cards to match m_inputs. Each card gets a callback that runs load
 * again, which closes the loop after an accepted answer. Existing cards are reused by id, so what
 * the user has typed into one survives a reload triggered by another.
 */
#include "pages/research/ResearchInputsSheet.h"

#include "app/kit/KeptPlace.h"
#include "pages/research/ResearchInputCard.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

QString ResearchInputsSheet::titleFor(const std::optional<QString> &subject)
{
    return subject ? QStringLiteral("Research inputs — ") + *subject : QStringLiteral("Research inputs");
}

// Builds the three alternative areas, brings them to a valid state with sync and leaves the first
// load to the event loop.
ResearchInputsSheet::ResearchInputsSheet(AppState &app, std::optional<QString> subject, QWidget *parent)
    : research::Sheet(parent, QSize(580, 660), QStringLiteral("sheet.inputs"))
    , m_app(app)
    , m_subject(std::move(subject))
{
    setWindowTitle(titleFor(m_subject));
    QVBoxLayout *layout = titledColumn(
        titleFor(m_subject), QStringLiteral("inputs.title"),
        QStringLiteral("Data the configured providers cannot fetch. Answer what you can — a typed value needs a "
                       "timestamp, a document needs a source. Skip anything you don't have; the stage reports unknown "
                       "instead of guessing."));

    m_loadingRow = new QWidget(this);
    auto *loadingLayout = new QHBoxLayout(m_loadingRow);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(research::spinner(m_loadingRow));
    loadingLayout->addWidget(research::label(QStringLiteral("Loading requests…"), Theme::body(13), ThemeColor::inkSecondary, m_loadingRow));
    loadingLayout->addStretch(1);
    layout->addWidget(m_loadingRow, 1);

    auto *scroll = research::scrollArea(this);
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("inputs.cards"));
    m_cardsLayout = new QVBoxLayout(cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(UiScale::scaled(12));
    // The trailing stretch keeps the cards at the top. sync inserts cards at positions counted
    // from 0, so the stretch stays behind them.
    m_cardsLayout->addStretch(1);
    scroll->setWidget(cards);
    // Has to follow setWidget, which turns the background fill of its widget on.
    scroll->widget()->setAutoFillBackground(false);
    m_scroll = scroll;
    layout->addWidget(scroll, 1);

    m_empty = research::label(QString(), Theme::body(13), ThemeColor::inkSecondary, this, true);
    m_empty->setObjectName(QStringLiteral("inputs.empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    QPushButton *done = research::button(QStringLiteral("Done"), this, true, false);
    done->setObjectName(QStringLiteral("inputs.done"));
    footer->addWidget(done);
    layout->addLayout(footer);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Return closes the sheet, except inside a card, where it belongs to the card's fields.
    setReturnButton(done);
    keepReturn(cards);
    sync();
    // With the sheet as context object, the call is dropped if the sheet is destroyed before the
    // event loop reaches it.
    QTimer::singleShot(0, this, [this] { QCoro::Task<> first = load(); });
}

// May overlap with itself. If load 2 starts while load 1 waits, m_loadGeneration is 2; reply 1
// still carries 1 and is dropped, and m_loading stays true until reply 2 arrives.
QCoro::Task<> ResearchInputsSheet::load()
{
    QPointer<ResearchInputsSheet> self(this);
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    sync();
    QList<ResearchInput> inputs = co_await m_app.loadPendingInputs(m_subject);
    if (!self)
        co_return;
    // A later load has been started: its reply is the one that counts.
    if (generation != m_loadGeneration)
        co_return;
    m_inputs = inputs;
    m_loaded = true;
    m_loading = false;
    sync();
}

// Empty while there are requests to list. During a reload m_loaded is already true, so the loading
// text belongs to the first load alone.
QString ResearchInputsSheet::bodyText() const
{
    if (m_loading && !m_loaded)
        return QStringLiteral("Loading requests…");
    if (!m_inputs.isEmpty())
        return QString();
    return m_loaded ? QStringLiteral("No pending requests.")
                    : QStringLiteral("No pending requests — the model files one when a source it needs is unreachable.");
}

// Makes the widgets match m_inputs and the load flags. A reload keeps the present list on view
// instead of going back to the loading row.
void ResearchInputsSheet::sync()
{
    const bool showLoading = m_loading && !m_loaded;
    const bool showList = !showLoading && !m_inputs.isEmpty();
    m_loadingRow->setVisible(showLoading);
    m_scroll->setVisible(showList);
    m_empty->setVisible(!showLoading && !showList);
    m_empty->setText(bodyText());

    QSet<qint64> ids;
    for (const ResearchInput &input : m_inputs)
        ids.insert(input.id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!ids.contains(it.key())) {
            // A focus on its Answer or Skip goes to the next card's.
            KeptPlace::Remaking(it.value()->parentWidget()).put(it.value(), nullptr);
            // erase returns the next entry, so the iterator advances here or in the else branch,
            // not in both.
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    int position = 0;
    for (const ResearchInput &input : m_inputs) {
        ResearchInputCard *card = m_cards.value(input.id);
        if (!card) {
            QPointer<ResearchInputsSheet> self(this);
            // The callback holds the sheet through a QPointer and does nothing once it is gone.
            // m_scroll is only the first parent: inserting the card into the layout moves it to
            // the layout's own widget.
            card = new ResearchInputCard(
                m_app, input,
                [self]() -> QCoro::Task<> {
                    if (self)
                        co_await self->load();
                },
                m_scroll);
            m_cards.insert(input.id, card);
        } else {
            card->setInput(input);
        }
        // A new card has index -1 and is inserted; one already in place is not touched, which
        // spares it a needless removal and reinsertion.
        if (m_cardsLayout->indexOf(card) != position) {
            m_cardsLayout->removeWidget(card);
            m_cardsLayout->insertWidget(position, card);
        }
        ++position;
    }
    // Runs last, since the Tab order has to follow the positions the cards have just taken.
    research::tabInLayoutOrder(this);
}

} // namespace quorvanta

#include "moc_ResearchInputsSheet.cpp"
