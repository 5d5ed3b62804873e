/*
 * Builds the tray panel's widgets and keeps them in step with the state. A change signal leads to
 * rebuild(), which takes a snapshot with shown() and asks sameForm() whether the widgets on screen
 * can carry it. If they can, fillRows() writes the new figures into them; otherwise addRows()
 * makes a new set, fillRows() fills it and refit() adjusts the window. The last snapshot is kept
 * in m_shown for the next comparison. While the panel is hidden a change only sets m_stale, and
 * setVisible() does the work on opening.
 */
#include "app/shell/TrayPanel.h"
#include "core/PrintfText.h"

#include "app/kit/AppStyle.h"
#include "app/kit/BrandLogo.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/Money.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetSize.h"
#include "app/kit/SignedFigures.h"
#include "app/kit/Sparkline.h"
#include "app/kit/ThemedWidgets.h"
#include "state/UiScale.h"
#include "state/AppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvanta {

using namespace Themed;

namespace {

// Running sums for one currency: market value, and market value times the day's percentage. Their
// quotient is the value-weighted move. Holdings of 100 at +2 % and 300 at -1 % give value 400 and
// weighted 200 - 300 = -100, so a move of -0.25 %.
struct Group
{
    double value = 0;
    double weighted = 0;
};

QWidget *divider(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setFixedHeight(1);
    fillWindow(rule, ThemeColor::hairline);
    return rule;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    QFont font = Theme::ui(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return label(text, font, ThemeColor::inkMuted, parent);
}

} // namespace

QString TrayPanel::indexChangeText(double pct)
{
    if (!std::isfinite(pct))
        return QStringLiteral("\u2014");
    return SignedFigures::signedPercent(pct);
}

// Lays out the fixed header once, then an empty host for the changing rows. The first rebuild()
// runs before the change signal is connected, so m_showsState already describes the rows on screen
// when the handler first compares against it.
TrayPanel::TrayPanel(AppState &app, Actions actions, QWidget *parent)
    : QWidget(parent), m_app(app), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("trayPanel"));
    // 320 at 100 %, growing with the zoom up to the screen's width.
    setFixedWidth(SheetSize::zoomedWidth(this, 320));
    fillWindow(this, ThemeColor::surface);
    Theme::tint(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("trayLogo"));
    logo->setFixedSize(18, 18);
    logo->setPixmap(BrandLogo::rounded(18, 4, logo->devicePixelRatioF()));
    header->addWidget(logo);
    header->addWidget(label(QStringLiteral("Quorvanta"), Theme::display(14), ThemeColor::ink, this));
    header->addStretch(1);
    auto *open = new QPushButton(QStringLiteral("Open window"), this);
    open->setObjectName(QStringLiteral("trayOpenWindow"));
    open->setFlat(true);
    open->setFont(Theme::ui(11, QFont::DemiBold));
    // A borderless button takes the tint, readable in either appearance.
    Themed::setStyleSheet(open, [] {
        return AppStyle::focusRingSheet()
               + QStringLiteral(" QPushButton { color: %1;%2 }").arg(css(ThemeColor::brand), AppStyle::buttonPadding(0, 2));
    });
    connect(open, &QPushButton::clicked, this, [this] {
        // Either action may be left empty, and calling an empty std::function throws, hence the
        // test before the call.
        if (m_actions.openWindow)
            m_actions.openWindow();
    });
    header->addWidget(open);
    outer->addLayout(header);

    // The changing rows live in a host of their own, so replacing them leaves the header and its
    // button alone.
    auto *bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    outer->addWidget(bodyHost);

    // With no m_content yet this takes the path that builds everything; the panel is still hidden,
    // so the refit at its end does nothing.
    rebuild();
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        // Of the state, only whether one has arrived shows here; a poll's new uptime changes nothing.
        const bool formChanged = field == F::state && m_app.conn().state.has_value() != m_showsState;
        // Fields that feed shown() are listed here; one newly read there must be added, or the
        // rows will not follow it. The state field counts only when its presence differs from
        // m_showsState: the first reply passes, a later poll does not.
        if (!(formChanged || field == F::connection || field == F::portfolioOverview
              || field == F::researchRunSubject || field == F::researchRunTurns))
            return;
        // Hidden (as it mostly is), the panel is not worked out again at every overview poll.
        if (!isVisible()) {
            // Several changes while hidden collapse into this one flag, which the next rebuild()
            // clears.
            m_stale = true;
            return;
        }
        rebuild();
    });
}

// QWidget::show() and hide() come through here too. The rows are brought up to date before the
// base class shows the panel, so it never opens with old figures.
void TrayPanel::setVisible(bool visible)
{
    if (visible && m_stale)
        rebuild();
    QWidget::setVisible(visible);
}

// Works out a plain snapshot from the state and touches no widget, so that two snapshots can be
// compared. Before the first state reply only the connection is filled in, and the lists stay
// empty.
TrayPanel::Shown TrayPanel::shown() const
{
    Shown out;
    out.state = m_app.conn().state.has_value();
    out.connection = int(m_app.conn().connection);
    if (!out.state)
        return out;
    const auto &overview = m_app.portfolio().portfolioOverview;
    if (overview) {
        QMap<QString, Group> groups;
        for (const EnrichedHolding &h : overview->holdings) {
            // Cash has no day move and would dilute the average; a holding lacking its value or
            // its change cannot be weighted. Each is left out of both sums, so the amount shown
            // covers just the holdings that took part.
            if (h.assetClass == QLatin1String("cash") || !h.marketValue || !h.dayChangePct)
                continue;
            // The price's currency comes first, then the holding's own, then an empty key. Amounts
            // in different currencies are never added together. QMap sorts by key, so the lines
            // keep their order between snapshots whatever the order of the holdings, which the
            // comparison by position in sameForm() relies on.
            const QString key = h.priceCurrency.value_or(h.currency.value_or(QString()));
            Group &g = groups[key];
            g.value += *h.marketValue;
            g.weighted += *h.marketValue * *h.dayChangePct;
        }
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            // The divisor is kept above zero: holdings worth 0 in total give 0 / epsilon = 0
            // instead of 0 / 0, which would be NaN.
            const double epsilon = std::numeric_limits<double>::epsilon();
            const double move = it->weighted / (it->value > epsilon ? it->value : epsilon);
            DayLine line;
            line.key = it.key();
            line.move = move;
            line.pct = printfFigure("%+.2f", move);
            // An empty key means that no currency is known, so the amount is formatted without
            // naming one.
            line.money = it.key().isEmpty() ? Money::format(it->value) : Money::format(it->value, QStringView(it.key()));
            out.day.append(line);
        }
        // mid() stops at the end of the list, so fewer than three indices simply give fewer rows.
        for (const MarketIndex &index : overview->indices.mid(0, 3))
            out.tape.append(index);
    }
    // Only the step comes from the state; the 10 is fixed text. Without a subject the optional
    // stays empty and no research row is built.
    if (const auto &subject = m_app.research().researchRunSubject)
        out.research =
            QStringLiteral("Researching %1 \u2014 step %2 of 10").arg(*subject).arg(m_app.research().researchRunTurns);
    return out;
}

// Tells whether two snapshots need the same widgets; figures and texts may differ. Whatever makes
// addRows() create a different set of widgets has to be compared here, otherwise fillRows() would
// write into rows that do not match.
bool TrayPanel::sameForm(const Shown &a, const Shown &b)
{
    // The connection matters only while there is no state, since addRows() looks at it only then.
    if (a.state != b.state || (!a.state && a.connection != b.connection))
        return false;
    // The sizes are settled first because the loops below index both lists with the positions of
    // the first.
    if (a.day.size() != b.day.size() || a.research.has_value() != b.research.has_value() || a.tape.size() != b.tape.size())
        return false;
    for (qsizetype i = 0; i < a.day.size(); ++i)
        if (a.day[i].key != b.day[i].key)
            return false;
    // The change label exists only for an index with a percentage, so one that gains or loses its
    // percentage needs new rows.
    for (qsizetype i = 0; i < a.tape.size(); ++i)
        if (a.tape[i].dayChangePct.has_value() != b.tape[i].dayChangePct.has_value())
            return false;
    return true;
}

// Safe to call at any time, shown or hidden. A snapshot of the same form ends after the figures
// are written; only a new form goes on to replace the widgets and fit the window.
void TrayPanel::rebuild()
{
    m_stale = false;
    Shown now = shown();
    // Rows of the same form take the new figures in place; a new form is built afresh.
    if (m_content && sameForm(now, m_shown)) {
        // The old snapshot is still needed for the comparison inside fillRows(), so m_shown is
        // overwritten only afterwards.
        fillRows(now, &m_shown);
        m_shown = std::move(now);
        return;
    }
    // The rows are rebuilt as one widget, so nothing of the previous form is left behind; it takes the old one's
    // place as a part made again does (the old rows, which may be delivering the click that caused this, go later).
    QWidget *old = m_content;
    // These lists and pointers refer to children of the old content. They are emptied before
    // addRows() appends, so that position i in them matches position i in the new snapshot and
    // nothing points at rows about to go.
    m_dayRows.clear();
    m_tapeRows.clear();
    m_researchRow = nullptr;
    m_researchLine = nullptr;
    m_content = new QWidget(m_body->parentWidget());
    QWidget *host = m_content;
    auto *body = new QVBoxLayout(host);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    addRows(host, body, now);
    // No earlier snapshot is passed: the labels are new and empty, so every tone, arrow and line
    // has to be set once.
    fillRows(now, nullptr);
    m_shown = std::move(now);
    if (old)
        KeptPlace::Remaking(old->parentWidget()).put(old, m_content);
    else
        m_body->addWidget(m_content);
    m_content->show(); // now, not when the layout gets round to it, so the fit below counts the new rows
    refit();
}

// Writes the figures of a snapshot into the existing rows, matched by position. `before` is the
// snapshot those rows show now and must have the same form, since it is indexed with the same
// positions; null means new rows, where nothing may be skipped.
void TrayPanel::fillRows(const Shown &shown, const Shown *before)
{
    for (qsizetype i = 0; i < shown.day.size() && i < m_dayRows.size(); ++i) {
        const DayLine &line = shown.day[i];
        const DayRow &row = m_dayRows[i];
        const ThemeColor tone = SignedFigures::signColor(line.move);
        QuietSet::accessibleName(row.row, QStringLiteral("Day move %1 percent over %2 valued").arg(line.pct, line.money));
        // The arrow and the tone are set again only when the move changes direction.
        const bool sameTone = before && SignedFigures::signColor(before->day[i].move) == tone
            && SignedFigures::arrowIcon(before->day[i].move) == SignedFigures::arrowIcon(line.move);
        if (!sameTone) {
            setSymbol(row.arrow, SignedFigures::arrowIcon(line.move), UiScale::scaled(10), tone);
            setTextColor(row.pct, tone);
        }
        row.pct->setText(line.pct + QLatin1Char('%'));
        row.money->setText(line.money);
    }
    // The row exists only if the snapshot it was built from had a research run, so both are
    // tested.
    if (shown.research && m_researchRow) {
        QuietSet::accessibleName(m_researchRow, *shown.research);
        m_researchLine->setText(*shown.research);
    }
    for (qsizetype i = 0; i < shown.tape.size() && i < m_tapeRows.size(); ++i) {
        const MarketIndex &index = shown.tape[i];
        const TapeRow &row = m_tapeRows[i];
        QStringList spoken{index.label, index.price ? Money::plain(*index.price) : QStringLiteral("no value")};
        row.name->setText(index.label);
        // Three cases for the line: a change of 0 or more is up, a negative one is down, and an
        // unknown one stays unset. So 0.0 gives true, -0.3 gives false, and a missing change is
        // not passed off as either.
        std::optional<bool> up;
        if (index.dayChangePct)
            up = *index.dayChangePct >= 0;
        // The whole index is compared, so an unchanged one does not have its series set again.
        if (!before || before->tape[i] != index)
            row.spark->setSeries(index.sparkline, up, index.prevClose);
        if (index.dayChangePct && row.change) {
            const double pct = *index.dayChangePct;
            row.change->setText(indexChangeText(pct));
            if (!before || !before->tape[i].dayChangePct
                || SignedFigures::signColor(*before->tape[i].dayChangePct) != SignedFigures::signColor(pct))
                setTextColor(row.change, SignedFigures::signColor(pct));
            spoken << indexChangeText(pct);
        }
        QuietSet::accessibleName(row.row, spoken.join(QStringLiteral(", ")));
    }
}

// Creates the widgets for one form and records them in the row lists; most texts stay empty until
// fillRows() runs. Everything is parented to `host`, so deleting that one widget removes the whole
// form.
void TrayPanel::addRows(QWidget *host, QVBoxLayout *body, const Shown &shown)
{
    auto restartButton = [this, host] {
        auto *restart = new QPushButton(QStringLiteral("Restart Core"), host);
        restart->setObjectName(QStringLiteral("trayRestartCore"));
        connect(restart, &QPushButton::clicked, this, [this] {
            // The task is not awaited. QCoro starts a coroutine at once and runs it to its first
            // suspension, so the restart is under way when the click handler returns.
            QCoro::Task<> restart = m_app.restartCore();
            Q_UNUSED(restart);
        });
        return restart;
    };
    auto quitButton = [this, host](bool styled) {
        auto *quit = new QPushButton(QStringLiteral("Quit Quorvanta"), host);
        quit->setObjectName(QStringLiteral("trayQuit"));
        if (styled)
            quit->setFont(Theme::ui(11));
        Themed::setStyleSheet(quit,
                              [] { return QStringLiteral("QPushButton { color: %1; }").arg(css(ThemeColor::danger)); });
        connect(quit, &QPushButton::clicked, this, [this] {
            if (m_actions.quit)
                m_actions.quit();
        });
        return quit;
    };

    // Noted from the snapshot the rows are built from; the change handler compares later states
    // against it.
    m_showsState = shown.state;
    if (!m_showsState) {
        // Before the first state reply: the connection.
        switch (m_app.conn().connection) {
        case AppState::Conn::disconnected:
            body->addWidget(label(QStringLiteral("core offline"), Theme::ui(11), ThemeColor::inkSecondary, host));
            body->addWidget(restartButton(), 0, Qt::AlignLeft);
            break;
        case AppState::Conn::connecting:
            body->addWidget(label(QStringLiteral("connecting\u2026"), Theme::ui(11), ThemeColor::inkSecondary, host));
            break;
        // Connected but without a state yet: no message and no restart button, only the divider
        // and the quit button below.
        case AppState::Conn::connected: break;
        case AppState::Conn::exhausted:
            body->addWidget(label(QStringLiteral("core needs a restart"), Theme::ui(11, QFont::DemiBold),
                                    ThemeColor::danger, host));
            body->addWidget(restartButton(), 0, Qt::AlignLeft);
            break;
        }
        body->addWidget(divider(host));
        body->addWidget(quitButton(false), 0, Qt::AlignLeft);
        // None of the rows further down apply without a state, and this form has its own quit
        // button instead of the footer.
        return;
    }

    if (!shown.day.isEmpty()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(caption(QStringLiteral("DAY MOVE"), host));
        for (qsizetype i = 0; i < shown.day.size(); ++i) {
            // One element for assistive tools, read as a sentence.
            DayRow r;
            r.row = new QWidget(host);
            r.row->setObjectName(QStringLiteral("trayDayMoveRow"));
            auto *row = new QHBoxLayout(r.row);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            r.arrow = new QLabel(r.row);
            row->addWidget(r.arrow);
            // The flat tone only stands until fillRows() sets the one that fits the move's sign.
            r.pct = label(QString(), Theme::mono(16, QFont::DemiBold), ThemeColor::flat, r.row);
            row->addWidget(r.pct);
            row->addStretch(1);
            r.money = label(QString(), Theme::mono(11), ThemeColor::inkSecondary, r.row);
            row->addWidget(r.money);
            block->addWidget(r.row);
            // Appended in the order of shown.day, which is how fillRows() finds the row for a
            // line.
            m_dayRows.append(r);
        }
        body->addLayout(block);
    }

    if (shown.research) {
        // Spinner and text are one element for assistive tools.
        m_researchRow = new QWidget(host);
        m_researchRow->setObjectName(QStringLiteral("trayResearchRow"));
        auto *row = new QHBoxLayout(m_researchRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *spinner = new QProgressBar(m_researchRow);
        // An empty range makes the bar a busy indicator without a percentage, which is what turns
        // it into the spinner.
        spinner->setRange(0, 0);
        spinner->setFixedSize(16, 6);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        // One line: a long subject is cut at the end with an ellipsis.
        m_researchLine = new ElidedLabel(m_researchRow);
        m_researchLine->setElideMode(Qt::ElideRight);
        m_researchLine->setFont(Theme::ui(11));
        setTextColor(m_researchLine, ThemeColor::inkSecondary);
        m_researchLine->setObjectName(QStringLiteral("trayResearchLine"));
        row->addWidget(m_researchLine, 1);
        body->addWidget(m_researchRow);
    }

    if (!shown.tape.isEmpty()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(caption(QStringLiteral("MARKETS"), host));
        for (const MarketIndex &index : shown.tape) {
            // One element for assistive tools: label, price (or "no value"), change.
            TapeRow r;
            r.row = new QWidget(host);
            r.row->setObjectName(QStringLiteral("trayTapeRow"));
            auto *row = new QHBoxLayout(r.row);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            r.name = label(index.label, Theme::ui(11), ThemeColor::ink, r.row);
            row->addWidget(r.name);
            row->addStretch(1);
            // The direction is left unset here; fillRows() works it out from the change and sets
            // the series again.
            r.spark = new Sparkline(index.sparkline, std::nullopt, index.prevClose, false, r.row);
            r.spark->setObjectName(QStringLiteral("trayTapeSparkline"));
            r.spark->setFixedSize(56, 14); // fixed points: the tape's line does not follow the interface zoom
            row->addWidget(r.spark);
            // Without a percentage r.change stays null, which fillRows() tests before writing.
            if (index.dayChangePct) {
                r.change = label(QString(), Theme::mono(11, QFont::DemiBold), ThemeColor::flat, r.row);
                row->addWidget(r.change);
            }
            block->addWidget(r.row);
            m_tapeRows.append(r);
        }
        block->addWidget(label(QStringLiteral("From the Portfolio surface's quote batch \u2014 open the window for the "
                                              "full tape."),
                               Theme::mono(9), ThemeColor::inkMuted, host, true));
        body->addLayout(block);
    }

    body->addWidget(divider(host));
    auto *footer = new QHBoxLayout;
    footer->addWidget(label(QStringLiteral("Research only"), Theme::ui(11, QFont::DemiBold), ThemeColor::inkSecondary, host));
    footer->addStretch(1);
    footer->addWidget(quitButton(true));
    body->addLayout(footer);
}

// Called only after a new form was built; new figures in the old rows leave the window's size
// alone.
void TrayPanel::refit()
{
    // An open panel takes the height of its new rows at once (a research run starting, the first state
    // arriving) and stays on the screen when it grows.
    if (!isWindow() || !isVisible())
        return;
    // The size has to be settled first, because the test and the move below use the new height.
    adjustSize();
    if (const QScreen *shown = screen()) {
        const QRect area = shown->availableGeometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With an area from 0
        // to 999 and a panel 400 high, y becomes 999 + 1 - 400 = 600 and the panel ends at 999. If
        // it is taller than the area, the maximum keeps its top edge, and so the header, in view.
        if (geometry().bottom() > area.bottom())
            move(x(), std::max(area.top(), area.bottom() + 1 - height()));
    }
}

} // namespace quorvanta

#include "moc_TrayPanel.cpp"
