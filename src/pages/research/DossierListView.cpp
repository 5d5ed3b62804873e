/*
 * Builds the research hub's list page and keeps it in step with AppState. The constructor lays out
 * the tiles, the warning banner and four list areas, of which syncList shows one at a time, and
 * follows AppState::changed so that a changed field refreshes just the part that reads it. In the
 * other direction, a pressed card records its subject in the state and the tiles open sheets. Data
 * is requested when the page appears, on Retry, and when a client arrives while the page is
 * visible. The outcome reaches the widgets through the state, not through return values.
 */
#include "pages/research/DossierListView.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/QuietSet.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/CardStyle.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/Icons.h"
#include "app/kit/PageColumn.h"
#include "app/kit/SelectableList.h"
#include "pages/research/BriefSheet.h"
#include "pages/research/DossierCard.h"
#include "pages/research/DossierCardColumn.h"
#include "pages/research/DossierListRules.h"
#include "pages/research/ListPlaceholders.h"
#include "pages/research/PlanningSheet.h"
#include "pages/research/ResearchInputsSheet.h"
#include "pages/research/ResearchWidgets.h"
#include "pages/research/SymbolPickerSheet.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
// The banner's tinted card: warning at 7 % behind, at 35 % around.
class WarningCard final : public QWidget
{
public:
    explicit WarningCard(QWidget *parent) : QWidget(parent)
    {
        // The colours are read in paintEvent, so a repaint is enough when the appearance changes.
        // qOverload<> picks the update() that takes no arguments.
        connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(ThemeColor::caution);
        QColor stroke = fill;
        fill.setAlphaF(0.07);
        stroke.setAlphaF(0.35);
        // The half-pixel inset keeps the 1-pixel pen inside the widget: at a width of 100 the
        // outline runs from 0.5 to 99.5 and its stroke covers 0 to 100. Without it the outer half
        // of the line would be clipped.
        const QPainterPath path = CardStyle::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), UiScale::scaled(8));
        p.fillPath(path, fill);
        p.setPen(QPen(stroke, 1));
        p.drawPath(path);
    }
};

// Makes a tile from the research button and lets the appearance drive its look. The prominent tile
// keeps the button's own style, so it skips the style sheet and differs in its icon colour.
QPushButton *tile(const QString &icon, const QString &text, const QString &help, const QString &name, bool prominent,
                  QWidget *parent)
{
    QPushButton *b = research::button(text, parent, prominent);
    b->setObjectName(name);
    b->setToolTip(help);
    if (!prominent) {
        // The same box as the prominent tile beside it, its padding and corners growing with the zoom.
        Appearance::follow(b, [b] {
            // The chained calls fill the markers in rising order: the first takes the colours %1
            // to %3, the second the radius %4, the third the padding %5 and the colours %6 and %7.
            // A marker added in the middle shifts what the later calls fill.
            b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                                            "%5}QPushButton:hover{background:%6;}"
                                            "QPushButton:focus{border-color:%7;}")
                                 .arg(Themed::css(ThemeColor::surface), Themed::css(ThemeColor::ink),
                                      Themed::css(ThemeColor::hairlineStrong))
                                 .arg(UiScale::scaled(5))
                                 .arg(AppStyle::buttonPadding(3, 10), Themed::css(ThemeColor::raised),
                                      Themed::css(ThemeColor::accent)));
        });
    }
    b->setIconSize(QSize(UiScale::scaled(13), UiScale::scaled(13)));
    // The ink colour depends on the theme, so the icon is made again rather than coloured once.
    // The prominent tile's icon is white in every theme.
    Appearance::follow(b, [b, icon, prominent] {
        b->setIcon(Icons::get(icon, prominent ? QColor(Qt::white) : Theme::color(ThemeColor::ink)));
    });
    return b;
}
} // namespace

// Creates the widgets first, then the connections, and ends with sync(), because the sync methods
// use the tiles, the banner and the list areas without checking them for null.
DossierListView::DossierListView(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("research.stocks"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = research::scrollArea(this);
    scroll->setObjectName(QStringLiteral("research.stocks.scroll"));
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, UiScale::scaled(20), 0, UiScale::scaled(20));
    column->setSpacing(UiScale::scaled(16));

    // The tiles side by side from the left at their own widths; a column too narrow for all three (the smallest
    // window at a large zoom) takes the last onto a second row.
    auto *tilesRow = new QWidget(content);
    tilesRow->setObjectName(QStringLiteral("research.tiles"));
    auto *tiles = new FlowLayout(tilesRow, UiScale::scaled(12));
    m_newResearch = tile(QStringLiteral("plus"), QStringLiteral("New Research"),
                         QStringLiteral("Open a dossier for any listed company or ticker"),
                         QStringLiteral("research.newResearch"), true, tilesRow);
    m_sizing = tile(QStringLiteral("function"), QStringLiteral("Sizing"),
                    QStringLiteral("Operator-driven position calculators — arithmetic, not advice"),
                    QStringLiteral("research.sizing"), false, tilesRow);
    m_inputs = tile(QStringLiteral("square.and.pencil"), QStringLiteral("Inputs"),
                    QStringLiteral("Data the providers cannot fetch — answer what you can"),
                    QStringLiteral("research.inputs"), false, tilesRow);
    tiles->addWidget(m_newResearch);
    tiles->addWidget(m_sizing);
    tiles->addWidget(m_inputs);
    column->addWidget(tilesRow);

    m_banner = new WarningCard(content);
    m_banner->setObjectName(QStringLiteral("research.banner"));
    m_bannerLines = new QVBoxLayout(m_banner);
    const int pad = UiScale::scaled(16);
    m_bannerLines->setContentsMargins(pad, pad, pad, pad);
    m_bannerLines->setSpacing(UiScale::scaled(8));
    // The heading must stay the first item of this layout: syncBanner keeps index 0 and clears
    // what follows it.
    m_bannerLines->addWidget(research::label(QStringLiteral("⚠ Some data sources will abstain"),
                                             Theme::ui(11, QFont::Medium), ThemeColor::caution, m_banner));
    column->addWidget(m_banner);

    m_loading = new ListLoadingBars(content);
    m_error = new ListErrorPanel(content);
    m_cards = new DossierCardColumn(content);
    // The view opens no dossier itself; it only writes the subject into the state.
    connect(m_cards, &DossierCardColumn::activated, this,
            [this](const QString &subject) { m_app.setResearchOpenSubject(subject); });
    m_empty = new EmptySurface(QStringLiteral("Research"),
                               QStringLiteral("Press New Research to open a dossier for any subject, or use the Research "
                                              "button on a Portfolio holding."),
                               QStringLiteral("doc.text.magnifyingglass"), content);
    m_empty->setObjectName(QStringLiteral("research.list.empty"));
    m_empty->setMinimumHeight(UiScale::scaled(260));
    column->addWidget(m_loading);
    column->addWidget(m_error);
    column->addWidget(m_cards);
    column->addWidget(m_empty);
    // The stretch takes the spare height, so a short list stays at the top instead of being spread
    // over the page.
    column->addStretch(1);
    scroll->setWidget(new PageColumn(content));
    // This has to follow setWidget, which turns the automatic background fill on for the widget it
    // is given.
    scroll->widget()->setAutoFillBackground(false);
    // The column grows at its bottom while the cards are built: only the uncovered part is painted (see the card
    // column).
    content->setAttribute(Qt::WA_StaticContents);
    scroll->widget()->setAttribute(Qt::WA_StaticContents);

    connect(m_newResearch, &QPushButton::clicked, this, &DossierListView::openPicker);
    connect(m_sizing, &QPushButton::clicked, this, &DossierListView::openPlanning);
    connect(m_inputs, &QPushButton::clicked, this, &DossierListView::openInputs);
    // The coroutine starts with the call and runs on after its task handle leaves the scope, so
    // the handle need not be kept. The result arrives as a changed field below.
    connect(m_error, &ListErrorPanel::retry, this, [this] {
        QCoro::Task<> retry = m_app.loadResearch(std::nullopt);
    });
    // Sends a changed field to the one sync method that reads it. A field that a sync method
    // starts to read needs its case here, or the page goes stale until the next full sync().
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::researchResponse:
        case AppState::Field::researchListError:
        case AppState::Field::researchRunSubject:
        case AppState::Field::connection: // a core that will not come up ends the loading
            syncList();
            break;
        case AppState::Field::pendingInputs:
            syncTiles();
            break;
        case AppState::Field::capability:
            syncBanner();
            break;
        case AppState::Field::briefPromptSubject:
            syncBrief();
            break;
        // While the view is hidden nothing is asked here, since showEvent starts the same load
        // once it is shown.
        case AppState::Field::client:
            // A core that comes up (or back) while the list is on screen is asked at once: the list shown before
            // it ran keeps loading until then, and would otherwise wait for the state poll's next batch.
            if (m_app.client() && isVisible())
                QCoro::Task<> load = loadOnAppear();
            break;
        default:
            break;
        }
    });
    sync();
}

// May be called at any time and repeatedly: the parts are set from the current state, not changed
// step by step, and syncBrief opens no second sheet while one exists.
void DossierListView::sync()
{
    syncTiles();
    syncBanner();
    syncList();
    syncBrief();
}

// The visible text and the accessible name both depend on the number of pending inputs, so they
// are set together to keep them from disagreeing.
void DossierListView::syncTiles()
{
    const qsizetype pending = m_app.research().pendingInputs.size();
    m_inputs->setText(DossierListRules::inputsTileText(pending));
    QuietSet::accessibleName(m_inputs, DossierListRules::inputsTileAccessibleName(pending));
}

void DossierListView::syncBanner()
{
    const auto &capability = m_app.providers().capability;
    // A capability that has not been loaded and one without warnings both hide the banner.
    const bool show = capability && !capability->warnings.isEmpty();
    // The lines after the banner's heading go as parts taken out of a page do.
    while (m_bannerLines->count() > 1) {
        // Taking index 1 each time moves the next line up: with two warnings the count goes from 3
        // to 2 to 1, and the loop stops at the heading. takeAt hands the item to the caller, so it
        // is deleted here, and deleting it does not delete the line's widget, which is dealt with
        // separately.
        QLayoutItem *item = m_bannerLines->takeAt(1);
        if (QWidget *line = item->widget())
            KeptPlace::Remaking(line->parentWidget()).put(line, nullptr);
        delete item;
    }
    if (show) {
        for (const CapabilityWarning &warning : capability->warnings) {
            QLabel *line = research::label(warning.warning, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary,
                                           m_banner, true);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_bannerLines->addWidget(line);
        }
    }
    m_banner->setVisible(show);
}

QList<DossierCard *> DossierListView::cards() const
{
    return m_cards->cards();
}

// Looks the card up by its subject but asks the list for the row by the card's id. With several
// cards of the same subject the first one gets the focus.
bool DossierListView::focusDossier(const QString &subject)
{
    for (DossierCard *card : m_cards->cards()) {
        if (card->dossier().subject == subject)
            return m_cards->list()->focusRow(card->id());
    }
    return false;
}

void DossierListView::syncList()
{
    const auto &research = m_app.research();
    // A response that has not come and a response without dossiers both give an empty list here,
    // so areaFor is also told whether there is a response.
    const QList<ResearchDossier> dossiers =
        research.researchResponse ? research.researchResponse->dossiers.value_or(QList<ResearchDossier>())
                                  : QList<ResearchDossier>();
    // No core runs and none comes by itself: nothing will answer, so the list says why instead of loading on (a
    // core that runs again is asked at once).
    const std::optional<QString> coreDown = m_app.coreDown();
    // The core being down outranks a failed load: when both are set, the panel shows the core's
    // message.
    const std::optional<QString> error = coreDown ? coreDown : research.researchListError;
    const auto area = DossierListRules::areaFor(research.researchResponse.has_value(), dossiers.size(),
                                                error.has_value());
    // The cast goes by number, so Area and the enum that areaFor returns must list their values in
    // the same order.
    m_area = Area(int(area));
    m_loading->setVisible(m_area == Area::loading);
    m_error->setVisible(m_area == Area::error);
    m_cards->setVisible(m_area == Area::cards);
    m_empty->setVisible(m_area == Area::empty);
    if (m_area == Area::error)
        m_error->setMessage(error.value_or(QString()));

    // The column is given the dossiers whichever area is shown, so that its cards already match
    // the state when it becomes visible.
    m_cards->apply(dossiers, research.researchRunSubject);
}

// Opens the brief of the subject the state names, one sheet at a time. m_briefSheet is a QPointer
// and turns null when the sheet is destroyed; until then a further call returns early, even if the
// subject has changed.
void DossierListView::syncBrief()
{
    const auto subject = m_app.research().briefPromptSubject;
    if (!subject || m_briefSheet)
        return;
    auto *sheet = new BriefSheet(m_app, *subject, window());
    m_briefSheet = sheet;
    QPointer<AppState> app(&m_app);
    // The state is the connection's context and the lambda does not capture the view, so the
    // subject is cleared even if the view is gone when the sheet closes. Left set, it would make
    // the next syncBrief open the brief again.
    connect(sheet, &QDialog::finished, &m_app, [app] {
        if (app && app->research().briefPromptSubject)
            app->setBriefPromptSubject(std::nullopt);
    });
    research::present(sheet);
}

// The pending inputs are loaded again however the sheet is closed, because finished follows both
// acceptance and rejection. The new count then reaches the tile through the pendingInputs field.
void DossierListView::openInputs()
{
    auto *sheet = new ResearchInputsSheet(m_app, std::nullopt, window());
    QPointer<AppState> app(&m_app);
    connect(sheet, &QDialog::finished, &m_app, [app] {
        if (app) {
            QCoro::Task<QList<ResearchInput>> reload = app->loadPendingInputs(std::nullopt);
        }
    });
    research::present(sheet, m_inputs);
}

void DossierListView::openPicker()
{
    research::present(new SymbolPickerSheet(m_app, window()), m_newResearch);
}

void DossierListView::openPlanning()
{
    research::present(new PlanningSheet(m_app, window()), m_sizing);
}

void DossierListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, so coming back to the page refreshes it. An earlier load that is still
    // waiting gives way through the ticket.
    QCoro::Task<> load = loadOnAppear();
}

// Loads the list, then the pending inputs, then the capability, each waiting for the one before.
// The ticket marks the latest run: if the page is shown twice, runs 1 and 2 both load the list,
// but run 1 then sees that the ticket is 2 and stops, leaving the rest to run 2.
QCoro::Task<> DossierListView::loadOnAppear()
{
    QPointer<DossierListView> self(this);
    const quint64 ticket = ++m_appearTicket;
    AppState *app = &m_app;
    co_await app->loadResearch(std::nullopt);
    // The view can be destroyed during the wait, so self has to be tested first; the other two
    // tests read members. A hidden page also stops here, as its next show starts over.
    if (!self || !isVisible() || ticket != m_appearTicket)
        co_return;
    co_await app->loadPendingInputs(std::nullopt);
    if (!self || !isVisible() || ticket != m_appearTicket)
        co_return;
    co_await app->loadCapability(false);
}

} // namespace quorvanta

#include "moc_DossierListView.cpp"
