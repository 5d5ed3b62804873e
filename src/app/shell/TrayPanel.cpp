#include "app/shell/TrayPanel.h"
#include "core/PrintfText.h"

#include "app/kit/AppStyle.h"
#include "app/kit/BrandLogo.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Icons.h"
#include "app/kit/Money.h"
#include "app/kit/Sparkline.h"
#include "app/kit/ThemedWidgets.h"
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
    return printfText("%+.1f%%", pct).replace(QLatin1Char('-'), QChar(0x2212));
}

TrayPanel::TrayPanel(AppState &app, Actions actions, QWidget *parent)
    : QWidget(parent), m_app(app), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("trayPanel"));
    setFixedWidth(320);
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
               + QStringLiteral(" QPushButton { color: %1; padding: 0 2px; }").arg(css(ThemeColor::brand));
    });
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_actions.openWindow)
            m_actions.openWindow();
    });
    header->addWidget(open);
    outer->addLayout(header);

    auto *bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    outer->addWidget(bodyHost);

    rebuild();
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        // Of the state, only whether one has arrived shows here; a poll's new uptime changes nothing.
        const bool formChanged = field == F::state && m_app.conn().state.has_value() != m_showsState;
        if (formChanged || field == F::connection || field == F::portfolioOverview
            || field == F::researchRunSubject || field == F::researchRunTurns)
            rebuild();
    });
}

void TrayPanel::rebuild()
{
    // The rows are rebuilt as one widget, so nothing of the previous form is left behind.
    if (m_content) {
        // Later: the old rows may be delivering the click that caused this rebuild.
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(m_body->parentWidget());
    m_body->addWidget(m_content);
    QWidget *host = m_content;
    auto *body = new QVBoxLayout(host);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    addRows(host, body);
    m_content->show(); // now, not when the layout gets round to it, so the fit below counts the new rows
    refit();
}

void TrayPanel::addRows(QWidget *host, QVBoxLayout *body)
{
    auto restartButton = [this, host] {
        auto *restart = new QPushButton(QStringLiteral("Restart Core"), host);
        restart->setObjectName(QStringLiteral("trayRestartCore"));
        connect(restart, &QPushButton::clicked, this, [this] {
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

    m_showsState = m_app.conn().state.has_value();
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
        case AppState::Conn::connected: break;
        case AppState::Conn::exhausted:
            body->addWidget(label(QStringLiteral("core needs a restart"), Theme::ui(11, QFont::DemiBold),
                                    ThemeColor::danger, host));
            body->addWidget(restartButton(), 0, Qt::AlignLeft);
            break;
        }
        body->addWidget(divider(host));
        body->addWidget(quitButton(false), 0, Qt::AlignLeft);
        return;
    }

    const auto &overview = m_app.portfolio().portfolioOverview;
    if (overview) {
        QMap<QString, Group> groups;
        for (const EnrichedHolding &h : overview->holdings) {
            if (h.assetClass == QLatin1String("cash") || !h.marketValue || !h.dayChangePct)
                continue;
            const QString key = h.priceCurrency.value_or(h.currency.value_or(QString()));
            Group &g = groups[key];
            g.value += *h.marketValue;
            g.weighted += *h.marketValue * *h.dayChangePct;
        }
        if (!groups.isEmpty()) {
            auto *block = new QVBoxLayout;
            block->setSpacing(4);
            block->addWidget(caption(QStringLiteral("DAY MOVE"), host));
            for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
                const double epsilon = std::numeric_limits<double>::epsilon();
                const double move = it->weighted / (it->value > epsilon ? it->value : epsilon);
                const ThemeColor tone = move > 0 ? ThemeColor::up : move < 0 ? ThemeColor::down : ThemeColor::flat;
                const QString pct = printfText("%+.2f", move);
                const QString money =
                    it.key().isEmpty() ? Money::format(it->value) : Money::format(it->value, QStringView(it.key()));
                // One element for assistive tools, read as a sentence.
                auto *rowWidget = new QWidget(host);
                rowWidget->setObjectName(QStringLiteral("trayDayMoveRow"));
                rowWidget->setAccessibleName(QStringLiteral("Day move %1 percent over %2 valued").arg(pct, money));
                auto *row = new QHBoxLayout(rowWidget);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(6);
                auto *arrow = new QLabel(rowWidget);
                setSymbol(arrow, move >= 0 ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"), 10,
                          tone);
                row->addWidget(arrow);
                QFont pctFont = Theme::mono(16, QFont::DemiBold);
                row->addWidget(label(pct + QLatin1Char('%'), pctFont, tone, rowWidget));
                row->addStretch(1);
                row->addWidget(label(money, Theme::mono(11), ThemeColor::inkSecondary, rowWidget));
                block->addWidget(rowWidget);
            }
            body->addLayout(block);
        }
    }

    if (const auto &subject = m_app.research().researchRunSubject) {
        const QString text =
            QStringLiteral("Researching %1 \u2014 step %2 of 10").arg(*subject).arg(m_app.research().researchRunTurns);
        // Spinner and text are one element for assistive tools.
        auto *rowWidget = new QWidget(host);
        rowWidget->setObjectName(QStringLiteral("trayResearchRow"));
        rowWidget->setAccessibleName(text);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *spinner = new QProgressBar(rowWidget);
        spinner->setRange(0, 0);
        spinner->setFixedSize(16, 6);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        // One line: a long subject is cut at the end with an ellipsis.
        auto *line = new ElidedLabel(rowWidget);
        line->setElideMode(Qt::ElideRight);
        line->setText(text);
        line->setFont(Theme::ui(11));
        setTextColor(line, ThemeColor::inkSecondary);
        line->setObjectName(QStringLiteral("trayResearchLine"));
        row->addWidget(line, 1);
        body->addWidget(rowWidget);
    }

    if (overview && !overview->indices.isEmpty()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(caption(QStringLiteral("MARKETS"), host));
        for (const MarketIndex &index : overview->indices.mid(0, 3)) {
            // One element for assistive tools: label, price (or "no value"), change.
            auto *rowWidget = new QWidget(host);
            rowWidget->setObjectName(QStringLiteral("trayTapeRow"));
            QStringList spoken{index.label, index.price ? Money::plain(*index.price) : QStringLiteral("no value")};
            auto *row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(label(index.label, Theme::ui(11), ThemeColor::ink, rowWidget));
            row->addStretch(1);
            std::optional<bool> up;
            if (index.dayChangePct)
                up = *index.dayChangePct >= 0;
            auto *spark = new Sparkline(index.sparkline, up, index.prevClose, false, rowWidget);
            spark->setObjectName(QStringLiteral("trayTapeSparkline"));
            spark->setFixedSize(56, 14); // fixed points: the tape's line does not follow the interface zoom
            row->addWidget(spark);
            if (index.dayChangePct) {
                const double pct = *index.dayChangePct;
                const ThemeColor tone = pct > 0 ? ThemeColor::up : pct < 0 ? ThemeColor::down : ThemeColor::flat;
                row->addWidget(label(indexChangeText(pct), Theme::mono(11, QFont::DemiBold), tone, rowWidget));
                spoken << indexChangeText(pct);
            }
            rowWidget->setAccessibleName(spoken.join(QStringLiteral(", ")));
            block->addWidget(rowWidget);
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

void TrayPanel::refit()
{
    // An open panel takes the height of its new rows at once (a research run starting, the first state
    // arriving) and stays on the screen when it grows.
    if (!isWindow() || !isVisible())
        return;
    adjustSize();
    if (const QScreen *shown = screen()) {
        const QRect area = shown->availableGeometry();
        if (geometry().bottom() > area.bottom())
            move(x(), std::max(area.top(), area.bottom() + 1 - height()));
    }
}

} // namespace quorvanta

#include "moc_TrayPanel.cpp"
