#include "pages/research/SymbolPickerSheet.h"

#include "app/kit/Appearance.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/Icons.h"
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
// One listing row: symbol, detail and exchange capsule (or a spinner while it opens).
class PickerRowView final : public QWidget
{
public:
    PickerRowView(const PickerRules::Row &row, bool selected, bool opening, QWidget *parent)
        : QWidget(parent), m_selected(selected)
    {
        setObjectName(QStringLiteral("picker.row"));
        setProperty("rowId", row.id);
        setAccessibleName(PickerRules::accessibleText(row));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(UiScale::scaled(12), UiScale::scaled(6), UiScale::scaled(12), UiScale::scaled(6));
        layout->setSpacing(UiScale::scaled(10));
        QLabel *symbol = research::label(row.symbol, Theme::mono(13, QFont::Medium), ThemeColor::ink, this);
        symbol->setMinimumWidth(96);
        layout->addWidget(symbol);
        QLabel *detail = research::label(row.detail, Theme::body(13), ThemeColor::inkSecondary, this);
        layout->addWidget(detail, 1);
        if (opening) {
            layout->addWidget(research::spinner(this));
        } else {
            QLabel *exchange = research::label(row.exchange, Theme::ui(10, QFont::Medium), ThemeColor::inkSecondary, this);
            exchange->setContentsMargins(UiScale::scaled(6), 1, UiScale::scaled(6), 1);
            exchange->setAutoFillBackground(true);
            research::setColor(exchange, ThemeColor::sunken, QPalette::Window);
            layout->addWidget(exchange);
        }
        connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }
    std::function<void()> onHover;
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        QPainter p(this);
        QColor c = Theme::color(ThemeColor::accent);
        c.setAlphaF(0.10);
        p.fillRect(rect(), c);
    }
    void enterEvent(QEnterEvent *) override
    {
        if (onHover)
            onHover();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

private:
    bool m_selected;
};
} // namespace

SymbolPickerSheet::SymbolPickerSheet(AppState &app, QWidget *parent)
    : research::Sheet(parent, QSize(560, 460), QStringLiteral("sheet.picker"))
    , m_app(app)
{
    setWindowTitle(QStringLiteral("New research"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    const int m = UiScale::scaled(20);
    headerLayout->setContentsMargins(m, m, m, UiScale::scaled(12));
    headerLayout->setSpacing(UiScale::scaled(6));
    headerLayout->addWidget(research::label(QStringLiteral("New research"), Theme::display(15, QFont::DemiBold),
                                            ThemeColor::ink, header));
    headerLayout->addWidget(research::label(
        QStringLiteral("Pick the listing — the exchange is filed with the symbol, so price, position and valuation all "
                       "find it. Opening is free; nothing runs until you press Start."),
        Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, header, true));
    auto *fieldRow = new QWidget(header);
    fieldRow->setObjectName(QStringLiteral("picker.fieldRow"));
    auto *fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(UiScale::scaled(8), UiScale::scaled(4), UiScale::scaled(8), UiScale::scaled(4));
    auto *glass = new QLabel(fieldRow);
    Appearance::follow(glass, [glass] {
        glass->setPixmap(Icons::pixmap(QStringLiteral("magnifyingglass"), UiScale::scaled(14),
                                       Theme::color(ThemeColor::inkMuted), glass->devicePixelRatioF()));
    });
    fieldLayout->addWidget(glass);
    m_field = research::lineEdit(QStringLiteral("Company or ticker — for example, Reliance"),
                                 QStringLiteral("Search listings"), Theme::body(14), fieldRow);
    m_field->setObjectName(QStringLiteral("picker.search"));
    m_field->setFrame(false);
    fieldLayout->addWidget(m_field, 1);
    m_spinner = research::spinner(fieldRow);
    fieldLayout->addWidget(m_spinner);
    m_clear = research::button(QStringLiteral("✕"), fieldRow);
    m_clear->setObjectName(QStringLiteral("picker.clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setFlat(true);
    fieldLayout->addWidget(m_clear);
    Appearance::follow(fieldRow, [fieldRow] {
        fieldRow->setStyleSheet(QStringLiteral("QWidget#picker\\.fieldRow{background:%1;border:1px solid %2;border-radius:6px;}")
                                    .arg(Theme::color(ThemeColor::sunken).name(QColor::HexArgb),
                                         Theme::color(ThemeColor::hairlineStrong).name(QColor::HexArgb)));
    });
    headerLayout->addWidget(fieldRow);
    layout->addWidget(header);
    layout->addWidget(research::divider(this));

    auto *scroll = research::scrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("picker.list"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8));
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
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
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &SymbolPickerSheet::runSearch);
    connect(m_field, &QLineEdit::textChanged, this, &SymbolPickerSheet::queryEdited);
    connect(m_clear, &QPushButton::clicked, m_field, &QLineEdit::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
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
                m_results = m_app.research().symbolResults;
                m_rows = PickerRules::rows(m_field->text(), {}, m_results);
                m_selection = PickerRules::syncSelection(m_rows, m_selection);
                rebuildRows();
            } else if (field == AppState::Field::portfolioOverview) {
                rebuildRows();
            }
            syncFooter();
            syncTrailing();
            break;
        default:
            break;
        }
    });
    // Showing the sheet starts the search task once: it clears earlier results and errors.
    queryEdited();
    m_field->setFocus();
}

QString SymbolPickerSheet::trimmedQuery() const
{
    return m_field->text().trimmed();
}

void SymbolPickerSheet::queryEdited()
{
    m_debounce->stop();
    if (!PickerRules::searches(m_field->text())) {
        m_results.clear();
        QCoro::Task<> clear = m_app.searchSymbols(QString());
        rebuildRows();
        syncFooter();
        syncTrailing();
        return;
    }
    m_debounce->start();
    syncFooter();
    syncTrailing();
}

void SymbolPickerSheet::runSearch()
{
    QCoro::Task<> search = m_app.searchSymbols(m_field->text());
}

void SymbolPickerSheet::rebuildRows()
{
    const QList<EnrichedHolding> holdings =
        m_app.portfolio().portfolioOverview ? m_app.portfolio().portfolioOverview->holdings : QList<EnrichedHolding>();
    m_rows = PickerRules::rows(m_field->text(), holdings, m_results);
    research::clearLayout(m_listLayout);
    const bool short_ = !PickerRules::searches(m_field->text());
    if (short_ && !m_rows.isEmpty())
        m_listLayout->addWidget(research::label(QStringLiteral("Holdings you own"), Theme::ui(10), ThemeColor::inkMuted, m_list));
    for (const PickerRules::Row &row : m_rows) {
        auto *view = new PickerRowView(row, m_selection == row.id, m_opening == row.id, m_list);
        const QString id = row.id;
        view->onHover = [this, id] {
            if (m_selection != id) {
                m_selection = id;
                QTimer::singleShot(0, this, [this] { rebuildRows(); });
            }
        };
        const PickerRules::Row copy = row;
        view->onClick = [this, copy] { openRow(copy); };
        m_listLayout->addWidget(view);
    }
    if (short_ && m_rows.isEmpty()) {
        auto *empty = new EmptySurface(
            QStringLiteral("Search a listing"),
            QStringLiteral("Type a company or ticker. Suggestions come from Yahoo Finance and carry the exchange, so the "
                           "dossier opens against the symbol your providers can actually price."),
            QStringLiteral("magnifyingglass"), m_list);
        empty->setMinimumHeight(220);
        m_listLayout->addWidget(empty);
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
        typed->setEnabled(!m_opening);
        connect(typed, &QPushButton::clicked, this, [this] { openRow(PickerRules::typed(m_field->text())); });
        b->addWidget(typed, 0, Qt::AlignLeft);
        m_listLayout->addWidget(block);
    }
    m_listLayout->addStretch(1);
}

void SymbolPickerSheet::syncFooter()
{
    const auto &error = m_app.research().symbolSearchError;
    const bool showError = error && !error->isEmpty();
    m_footerError->setText(showError ? QStringLiteral("⚠ ") + *error : QString());
    m_footerError->setVisible(showError);
    m_hint->setVisible(!showError && PickerRules::searches(m_field->text()));
}

void SymbolPickerSheet::syncTrailing()
{
    const bool busy = m_app.research().symbolSearchBusy;
    m_spinner->setVisible(busy);
    m_clear->setVisible(!busy && !m_field->text().isEmpty());
}

void SymbolPickerSheet::moveSelection(int step)
{
    m_selection = PickerRules::moveSelection(m_rows, m_selection, step);
    rebuildRows();
}

void SymbolPickerSheet::openSelected()
{
    if (const auto row = PickerRules::rowToOpen(m_rows, m_selection))
        openRow(*row);
}

void SymbolPickerSheet::openRow(const PickerRules::Row &row)
{
    if (m_opening)
        return;
    m_opening = row.id;
    rebuildRows();
    QCoro::Task<> open = runOpen(row);
}

QCoro::Task<> SymbolPickerSheet::runOpen(PickerRules::Row row)
{
    QPointer<SymbolPickerSheet> self(this);
    QPointer<AppState> app(&m_app);
    co_await m_app.openDossier(row.symbol, row.exchange);
    if (!self || !app)
        co_return;
    m_opening.reset();
    rebuildRows();
    if (PickerRules::isOpened(app->research().researchOpenSubject, row))
        accept();
}

bool SymbolPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            moveSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openSelected();
            return true;
        }
    }
    return research::Sheet::eventFilter(watched, event);
}

void SymbolPickerSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        moveSelection(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    research::Sheet::keyPressEvent(event);
}

} // namespace quorvanta
