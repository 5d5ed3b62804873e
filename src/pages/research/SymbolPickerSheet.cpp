/*
 * Lets the user search for a listing and opens its dossier. Each edit of the field passes through
 * queryEdited, which drops rows of another text and restarts a timer; the timer starts the search
 * in AppState, and the reply returns through AppState's changed signal. Rows are derived from the
 * field, the holdings and the last accepted results, and rebuildRows is the one place that puts
 * them on screen. Opening a row sets m_opening, which holds back further opens until runOpen has
 * its answer, and the sheet closes only if the dossier of that row is then the open one.
 */
#include "pages/research/SymbolPickerSheet.h"

#include "app/kit/Appearance.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SelectableList.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
// One listing row: symbol, detail and exchange capsule (or a spinner while it opens); the selected row on an
// accent wash. Kept by id across searches and updated in place.
class PickerRowView final : public SelectableRow
{
public:
    PickerRowView(const QString &id, QWidget *parent) : SelectableRow(id, parent)
    {
        setObjectName(QStringLiteral("picker.row"));
        setProperty("rowId", id);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(UiScale::scaled(12), UiScale::scaled(6), UiScale::scaled(12), UiScale::scaled(6));
        layout->setSpacing(UiScale::scaled(10));
        m_symbol = research::label(QString(), Theme::mono(13, QFont::Medium), ThemeColor::ink, this);
        // Symbols narrower than this all take the same width, so the details beside them line up
        // from row to row.
        m_symbol->setMinimumWidth(96);
        layout->addWidget(m_symbol);
        m_detail = research::label(QString(), Theme::body(13), ThemeColor::inkSecondary, this);
        layout->addWidget(m_detail, 1);
        m_spinner = research::spinner(this);
        layout->addWidget(m_spinner);
        m_exchange = research::label(QString(), Theme::ui(10, QFont::Medium), ThemeColor::inkSecondary, this);
        m_exchange->setContentsMargins(UiScale::scaled(6), 1, UiScale::scaled(6), 1);
        // A label paints its Window colour only when it fills its background; without this the
        // exchange would have no capsule.
        m_exchange->setAutoFillBackground(true);
        research::setColor(m_exchange, ThemeColor::sunken, QPalette::Window);
        layout->addWidget(m_exchange);
        // The selection wash reads its colour while painting, so a repaint is enough to bring it
        // up to date. The labels follow the theme by themselves.
        connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

    void setRow(const PickerRules::Row &row, bool opening)
    {
        m_symbol->setText(row.symbol);
        m_detail->setText(row.detail);
        m_exchange->setText(row.exchange);
        // The exchange and the spinner take turns at the end of the row, so exactly one of them is
        // meant to show.
        m_exchange->setVisible(!opening);
        m_spinner->setVisible(opening);
        QuietSet::accessibleName(this, PickerRules::accessibleText(row));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isSelected())
            return;
        QPainter p(this);
        QColor c = Theme::color(ThemeColor::accent);
        // Painted at a tenth of full strength, beneath the child labels, so their text stays
        // readable on the selected row.
        c.setAlphaF(0.10);
        p.fillRect(rect(), c);
    }

private:
    QLabel *m_symbol;
    QLabel *m_detail;
    QLabel *m_exchange;
    QWidget *m_spinner;
};
} // namespace

SymbolPickerSheet::SymbolPickerSheet(AppState &app, QWidget *parent)
    : research::Sheet(parent, QSize(560, 460), QStringLiteral("sheet.picker"))
    , m_app(app)
{
    setWindowTitle(QStringLiteral("New research"));
    auto *layout = new QVBoxLayout(this);
    // No outer margin, so the dividers run from edge to edge; the header, list and footer each
    // bring their own insets.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    const int m = UiScale::scaled(20);
    headerLayout->setContentsMargins(m, m, m, UiScale::scaled(12));
    headerLayout->setSpacing(UiScale::scaled(6));
    QLabel *title = research::label(QStringLiteral("New research"), Theme::display(15, QFont::DemiBold), ThemeColor::ink, header);
    HeadingRole::mark(title);
    headerLayout->addWidget(title);
    headerLayout->addWidget(research::label(
        QStringLiteral("Pick the listing — the exchange is filed with the symbol, so price, position and valuation all "
                       "find it. Opening is free; nothing runs until you press Start."),
        Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, header, true));
    auto *fieldRow = new QWidget(header);
    fieldRow->setObjectName(QStringLiteral("picker.fieldRow"));
    auto *fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(UiScale::scaled(8), UiScale::scaled(4), UiScale::scaled(8), UiScale::scaled(4));
    auto *glass = new QLabel(fieldRow);
    // The icon's colour is fixed in its pixels, so it has to be drawn anew when the appearance
    // changes.
    Appearance::follow(glass, [glass] {
        glass->setPixmap(Icons::pixmap(QStringLiteral("magnifyingglass"), UiScale::scaled(14),
                                       Theme::color(ThemeColor::inkMuted), glass->devicePixelRatioF()));
    });
    fieldLayout->addWidget(glass);
    m_field = research::lineEdit(QStringLiteral("Company or ticker — for example, Reliance"),
                                 QStringLiteral("Search listings"), Theme::body(14), fieldRow);
    m_field->setObjectName(QStringLiteral("picker.search"));
    // The row around the field draws the edge and background, so the field must not add a frame of
    // its own.
    m_field->setFrame(false);
    fieldLayout->addWidget(m_field, 1);
    m_spinner = research::spinner(fieldRow);
    fieldLayout->addWidget(m_spinner);
    m_clear = research::button(QStringLiteral("✕"), fieldRow);
    m_clear->setObjectName(QStringLiteral("picker.clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    research::setPlain(m_clear);
    fieldLayout->addWidget(m_clear);
    Appearance::follow(fieldRow, [fieldRow] {
        // The dot in the object name is escaped because a style sheet would otherwise read what
        // follows as a class selector. Selecting by name also keeps the border off the label,
        // field and button inside the row.
        fieldRow->setStyleSheet(QStringLiteral("QWidget#picker\\.fieldRow{background:%1;border:1px solid %2;border-radius:6px;}")
                                    .arg(Theme::color(ThemeColor::sunken).name(QColor::HexArgb),
                                         Theme::color(ThemeColor::fieldEdge).name(QColor::HexArgb)));
    });
    headerLayout->addWidget(fieldRow);
    layout->addWidget(header);
    layout->addWidget(research::divider(this));

    auto *scroll = research::scrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("picker.list"));
    auto *listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8));
    listColumn->setSpacing(0);
    m_holdingsTitle = research::label(QStringLiteral("Holdings you own"), Theme::ui(10), ThemeColor::inkMuted, m_list);
    listColumn->addWidget(m_holdingsTitle);
    // The keyboard stays in the search field, which drives the rows.
    m_rowList = new SelectableList([](const QString &id, QWidget *parent) { return new PickerRowView(id, parent); }, m_list);
    m_rowList->setObjectName(QStringLiteral("picker.rows"));
    m_rowList->setAccessibleName(QStringLiteral("Listings"));
    m_rowList->setKeyboardFocusable(false);
    listColumn->addWidget(m_rowList);
    // The empty and no-match blocks live in a widget of their own, so rebuildRows can clear them
    // without touching the rows, which are kept and updated in place.
    auto *extras = new QWidget(m_list);
    m_listLayout = new QVBoxLayout(extras);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(extras);
    listColumn->addStretch(1);
    connect(m_rowList, &SelectableList::hoverChanged, this, [this](const std::optional<QString> &id) {
        // The pointer over a row selects it, as the arrows do.
        if (id && m_selection != id) {
            m_selection = id;
            m_rowList->setSelectedId(m_selection);
        }
    });
    connect(m_rowList, &SelectableList::activated, this, [this](const QString &id) {
        for (const PickerRules::Row &row : std::as_const(m_rows)) {
            if (row.id == id) {
                openRow(row);
                return;
            }
        }
    });
    scroll->setWidget(m_list);
    // Must come after setWidget, which turns background filling on for the widget it is given.
    scroll->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(research::divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(m, UiScale::scaled(10), m, UiScale::scaled(10));
    m_footerError = research::label(QString(), Theme::ui(10), ThemeColor::caution, this, true);
    m_footerError->setObjectName(QStringLiteral("picker.error"));
    m_footerError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hint = research::label(QStringLiteral("↑↓ to move · ↩ to open"), Theme::ui(10), ThemeColor::inkMuted, this);
    m_hint->setObjectName(QStringLiteral("picker.hint"));
    footer->addWidget(m_footerError, 1);
    footer->addWidget(m_hint);
    footer->addStretch(1);
    QPushButton *cancel = research::button(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("picker.cancel"));
    footer->addWidget(cancel);
    layout->addLayout(footer);

    m_debounce = new QTimer(this);
    // Each start cancels the countdown in progress, so a run of keystrokes leads to one search,
    // debounceMs after the last of them.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &SymbolPickerSheet::runSearch);
    connect(m_field, &QLineEdit::textChanged, this, &SymbolPickerSheet::queryEdited);
    // Clearing the field emits textChanged, so the button takes the same path through queryEdited
    // as deleting the text by hand.
    connect(m_clear, &QPushButton::clicked, m_field, &QLineEdit::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sees the keys before the field does, so the arrows and Return can drive the list
    // while typing goes on.
    m_field->installEventFilter(this);
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::symbolResults:
        case AppState::Field::symbolSearchedQuery:
        case AppState::Field::symbolSearchBusy:
        case AppState::Field::symbolSearchError:
        case AppState::Field::portfolioOverview:
            // Only a completed search for the query in the field replaces the offered results; a late reply
            // to an older query is ignored.
            if (!m_app.research().symbolSearchBusy && PickerRules::searches(m_field->text())
                && m_app.research().symbolSearchedQuery == trimmedQuery()) {
                // The results are stored with the text they answer, which is how queryEdited later
                // tells whether they still apply. The rows are worked out here, ahead of
                // rebuildRows, because the selection has to be matched against the new rows before
                // it is shown.
                m_results = m_app.research().symbolResults;
                m_resultsQuery = trimmedQuery();
                m_rows = PickerRules::rows(m_field->text(), {}, m_results);
                m_selection = PickerRules::syncSelection(m_rows, m_selection);
                rebuildRows();
            } else if (field == AppState::Field::portfolioOverview) {
                // Holdings can arrive or change while the sheet is open, and the rows offered for
                // a short text are built from them.
                rebuildRows();
            }
            // Runs for each of the listed fields, since the busy flag and the error can change
            // without any change to the rows.
            syncFooter();
            syncTrailing();
            break;
        default:
            break;
        }
    });
    // Showing the sheet starts the search task once: it clears earlier results and errors.
    queryEdited();
    // Sheet::showEvent finds this field as the focus widget and leaves the focus there.
    m_field->setFocus();
}

QString SymbolPickerSheet::trimmedQuery() const
{
    return m_field->text().trimmed();
}

void SymbolPickerSheet::queryEdited()
{
    // Stops a search still waiting for the previous text, which could otherwise start after the
    // field has become too short to search.
    m_debounce->stop();
    if (!PickerRules::searches(m_field->text())) {
        m_results.clear();
        m_resultsQuery.clear();
        // A QCoro task starts running when called and carries on after its Task object is gone, so
        // letting the local end here does not cancel it.
        QCoro::Task<> clear = m_app.searchSymbols(QString());
        rebuildRows();
        syncFooter();
        syncTrailing();
        return;
    }
    // Rows answer one text: those of another text (or the holdings of a short one) go at once, so the list,
    // Return and the as-typed button never act on what the field no longer says.
    if (m_resultsQuery != trimmedQuery()) {
        // Adding a space at either end leaves the trimmed text equal, so the rows stay in place
        // while the search runs again.
        m_results.clear();
        m_resultsQuery.clear();
    }
    rebuildRows();
    m_debounce->start();
    syncFooter();
    syncTrailing();
}

void SymbolPickerSheet::runSearch()
{
    // The text is sent untrimmed, but replies are compared with the trimmed text. A reply is
    // therefore accepted only if symbolSearchedQuery holds the trimmed form.
    QCoro::Task<> search = m_app.searchSymbols(m_field->text());
}

void SymbolPickerSheet::rebuildRows()
{
    // Until the portfolio has loaded there is no overview, and the rows are built as if there were
    // no holdings.
    const QList<EnrichedHolding> holdings =
        m_app.portfolio().portfolioOverview ? m_app.portfolio().portfolioOverview->holdings : QList<EnrichedHolding>();
    m_rows = PickerRules::rows(m_field->text(), holdings, m_results);
    KeptPlace::Remaking remaking(m_listLayout->parentWidget());
    remaking.empty(m_listLayout);
    // True when the text is not one to search for, by the same rule that queryEdited uses, so the
    // two always agree on which mode the list is in.
    const bool short_ = !PickerRules::searches(m_field->text());
    m_holdingsTitle->setVisible(short_ && !m_rows.isEmpty());
    QStringList ids;
    for (const PickerRules::Row &row : std::as_const(m_rows))
        ids << row.id;
    // The ids go first because they create the row views that the loop below looks up and fills.
    // The selection is set last, once the rows exist.
    m_rowList->setIds(ids);
    for (const PickerRules::Row &row : std::as_const(m_rows)) {
        // An empty m_opening equals no id, so no row shows the spinner unless one is being opened.
        if (auto *view = m_rowList->rowAs<PickerRowView>(row.id))
            view->setRow(row, m_opening == row.id);
    }
    m_rowList->setSelectedId(m_selection);
    // An empty list has three cases. A text too short to search gets the prompt, and a text whose
    // own search came back empty gets the no-match block. In between nothing is shown: after
    // typing "rel", the query last searched may still be "re", and saying that nothing matched
    // would be premature.
    if (short_ && m_rows.isEmpty()) {
        auto *empty = new EmptySurface(
            QStringLiteral("Search a listing"),
            QStringLiteral("Type a company or ticker. Suggestions come from Yahoo Finance and carry the exchange, so the "
                           "dossier opens against the symbol your providers can actually price."),
            QStringLiteral("magnifyingglass"), m_list);
        empty->setMinimumHeight(220);
        m_listLayout->addWidget(empty);
        // A child created while its parent is already on screen starts out hidden; this makes it
        // appear at once.
        empty->show();
    } else if (!short_ && m_rows.isEmpty() && m_app.research().symbolSearchedQuery == trimmedQuery()) {
        auto *block = new QWidget(m_list);
        block->setObjectName(QStringLiteral("picker.noMatch"));
        auto *b = new QVBoxLayout(block);
        b->setSpacing(UiScale::scaled(6));
        b->addWidget(research::label(QStringLiteral("No listing matched “") + trimmedQuery() + QStringLiteral("”."),
                                     Theme::body(13), ThemeColor::inkSecondary, block, true));
        b->addWidget(research::label(
            QStringLiteral("Try the company's full name. A subject can also legitimately price nowhere — an unlisted, "
                           "pre-IPO or delisted company — in which case open it as typed and expect the "
                           "price-dependent stages to report unknown."),
            Theme::ui(11), ThemeColor::inkMuted, block, true));
        QPushButton *typed = research::button(
            QStringLiteral("Open “") + trimmedQuery().toUpper() + QStringLiteral("” as typed"), block);
        typed->setObjectName(QStringLiteral("picker.openTyped"));
        // openRow rebuilds the list after setting m_opening, so this button is disabled while a
        // dossier is opening.
        typed->setEnabled(!m_opening);
        // The row is made from the field at the moment of the click. As every edit rebuilds this
        // block, the field still says what the button's text does, apart from its capitals.
        connect(typed, &QPushButton::clicked, this, [this] { openRow(PickerRules::typed(m_field->text())); });
        b->addWidget(typed, 0, Qt::AlignLeft);
        m_listLayout->addWidget(block);
        block->show();
    }
}

void SymbolPickerSheet::syncFooter()
{
    const auto &error = m_app.research().symbolSearchError;
    // An error that is present but empty counts as none, so no lone warning sign appears.
    const bool showError = error && !error->isEmpty();
    m_footerError->setText(showError ? QStringLiteral("⚠ ") + *error : QString());
    m_footerError->setVisible(showError);
    // The hint gives way to an error, and is also left out while the text is too short to search,
    // even if holdings are listed.
    m_hint->setVisible(!showError && PickerRules::searches(m_field->text()));
}

void SymbolPickerSheet::syncTrailing()
{
    const bool busy = m_app.research().symbolSearchBusy;
    m_spinner->setVisible(busy);
    // The spinner and the clear button never show together. Pressing the button empties the field,
    // which hides the button while it may still hold the focus, hence the field as third argument.
    FocusPlace::setVisible(m_clear, !busy && !m_field->text().isEmpty(), m_field);
}

void SymbolPickerSheet::moveSelection(int step)
{
    m_selection = PickerRules::moveSelection(m_rows, m_selection, step);
    m_rowList->setSelectedId(m_selection);
    // The list does not follow the selection by itself, so the row is scrolled into view here.
    // Nothing scrolls if there is no selection or it has no row.
    if (m_selection)
        if (QWidget *row = m_rowList->row(*m_selection))
            if (auto *scroll = findChild<QScrollArea *>())
                scroll->ensureWidgetVisible(row, 0, 0);
}

void SymbolPickerSheet::openSelected()
{
    // With no row to open, Return does nothing.
    if (const auto row = PickerRules::rowToOpen(m_rows, m_selection))
        openRow(*row);
}

void SymbolPickerSheet::openRow(const PickerRules::Row &row)
{
    // One dossier opens at a time: until runOpen resets m_opening, further clicks and Return are
    // ignored. The id held there also tells rebuildRows which row shows the spinner.
    if (m_opening)
        return;
    m_opening = row.id;
    rebuildRows();
    QCoro::Task<> open = runOpen(row);
}

QCoro::Task<> SymbolPickerSheet::runOpen(PickerRules::Row row)
{
    // The sheet can be closed and deleted, or the application state go away, while the dossier is
    // opening. After the await no member may be touched until both pointers have been found alive.
    QPointer<SymbolPickerSheet> self(this);
    QPointer<AppState> app(&m_app);
    co_await m_app.openDossier(row.symbol, row.exchange);
    if (!self || !app)
        co_return;
    // Reset before rebuilding, so the spinner goes and the rows can be opened again if the sheet
    // stays.
    m_opening.reset();
    rebuildRows();
    // Finishing the await does not prove success, so the subject now open is compared with the
    // row. If it is another one, the sheet stays up for a new attempt.
    if (PickerRules::isOpened(app->research().researchOpenSubject, row))
        accept();
}

bool SymbolPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Returning true consumes the key, so the field does not act on it and it does not
            // reach keyPressEvent below to move the selection twice.
            moveSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return is consumed even when there is nothing to open, so it never gets to the base
            // sheet's handling.
            openSelected();
            return true;
        }
    }
    return research::Sheet::eventFilter(watched, event);
}

void SymbolPickerSheet::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys that reach the sheet from somewhere other than the search field move the same
    // selection. A Return arriving this way goes to the base sheet, which takes it without effect,
    // as this sheet sets no return button.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        moveSelection(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    research::Sheet::keyPressEvent(event);
}

} // namespace quorvanta

#include "moc_SymbolPickerSheet.cpp"
