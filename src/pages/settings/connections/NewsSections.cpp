/*
 * Fills two form sections, one with the news providers and one with the feeds, from the news state
 * of the app. Each refresh has two stages: rows are made again only when a placeholder is due or
 * the list of ids has changed, and then the texts of all rows are set in place. A click on a
 * feed's switch goes through flip to the core, and the switch is afterwards set from the news
 * state again.
 */
#include "pages/settings/connections/NewsSections.h"

#include <state/AppState.h>

#include "app/kit/KeptPlace.h"
#include "pages/settings/connections/ConnectionsRules.h"
#include "pages/settings/connections/ConnectionsWidgets.h"

#include <app/kit/QuietSet.h>
#include <app/kit/ThemedWidgets.h>
#include <state/UiScale.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// Two lines stacked 2 points apart: a primary text over a tertiary one. The labels carry object names so the
// row's texts can be changed in place.
QVBoxLayout *twoLines(QWidget *row, const QString &first, const QString &second)
{
    // The labels become children of the row at once, which lets setChildText find them by name.
    // The layout has no owner until the caller adds it to the row's own layout.
    auto *lines = new QVBoxLayout;
    lines->setSpacing(UiScale::scaled(2));
    auto *top = paneLabel(first, 13, ThemeColor::ink, row);
    top->setFont(Theme::body(13));
    top->setObjectName(QStringLiteral("primary"));
    lines->addWidget(top);
    auto *bottom = paneLabel(second, 11, ThemeColor::inkMuted, row);
    bottom->setObjectName(QStringLiteral("secondary"));
    lines->addWidget(bottom);
    return lines;
}

// Finds the label by type and name among the row's descendants. An unknown name changes nothing,
// but the row itself must not be null.
void setChildText(QWidget *row, const char *name, const QString &text)
{
    if (auto *label = row->findChild<QLabel *>(QString::fromLatin1(name)))
        label->setText(text);
}

// Keeps the order of the rows, so a mere reordering counts as a change: "a", "b" against "b", "a"
// differs and the rows are made again.
template<class Row>
QStringList idsOf(const QList<Row> &rows)
{
    QStringList ids;
    for (const Row &r : rows)
        ids << r.id();
    return ids;
}

} // namespace

// The providers section is the parent, so this object goes when that section does. The feeds
// section is only pointed to and has to exist for as long as refreshes can arrive.
NewsSections::NewsSections(AppState &app, FormSection *providers, FormSection *feeds)
    : QObject(providers)
    , m_app(app)
    , m_providers(providers)
    , m_feeds(feeds)
{
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::newsState)
            refresh();
    });
    refresh();
}

void NewsSections::refresh()
{
    const std::optional<NewsStatePayload> &state = m_app.news().newsState;
    refreshProviders(state);
    refreshFeeds(state);
}

void NewsSections::refreshProviders(const std::optional<NewsStatePayload> &state)
{
    // The state may be empty. The code below reads it only when there is no placeholder, so
    // placeholderText must return a text whenever there is no state.
    const std::optional<QString> placeholder = ConnectionsRules::placeholderText(state, true);
    const QStringList order = placeholder ? QStringList() : idsOf(state->providers);
    if (placeholder || order != m_providerOrder) {
        KeptPlace::Remaking remaking(m_providers->rows()->parentWidget());
        remaking.empty(m_providers->rows());
        // The map and the placeholder pointer refer to widgets that were just cleared out, so both
        // are reset before anything new is entered.
        m_providerRows.clear();
        m_providersPlaceholder = nullptr;
        m_providerOrder = order;
        if (placeholder) {
            m_providersPlaceholder = paneLabel(*placeholder, 12, ThemeColor::inkSecondary, m_providers->box());
            m_providersPlaceholder->setObjectName(QStringLiteral("providersPlaceholder"));
            m_providers->addRow(m_providersPlaceholder);
            // With a placeholder there are no rows to fill and perhaps no state to read, so the
            // loop at the end must not be reached.
            return;
        }
        for (const NewsProviderStatus &p : state->providers) {
            auto *row = new QWidget(m_providers->box());
            row->setObjectName(QStringLiteral("provider.") + p.provider);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(UiScale::scaled(8));
            // The texts start empty because the loop below fills new and kept rows alike.
            line->addLayout(twoLines(row, QString(), QString()));
            line->addStretch(1);
            auto *quota = Themed::label(QString(), Theme::mono(11), ThemeColor::inkSecondary, row);
            quota->setObjectName(QStringLiteral("quota"));
            line->addWidget(quota);
            auto *left = paneLabel(QString(), 11, ThemeColor::inkMuted, row);
            left->setObjectName(QStringLiteral("remaining"));
            line->addWidget(left);
            m_providerRows.insert(p.provider, row);
            m_providers->addRow(row);
        }
    }
    // Rows are compared by id() but looked up by provider, so the two have to change together; a
    // provider without an entry would give a null row here.
    for (const NewsProviderStatus &p : state->providers) {
        QWidget *row = m_providerRows.value(p.provider);
        setChildText(row, "primary", ConnectionsRules::capitalized(p.provider));
        setChildText(row, "secondary", ConnectionsRules::keyStatus(p));
        setChildText(row, "quota", ConnectionsRules::quotaText(p));
        setChildText(row, "remaining", ConnectionsRules::remainingText(p));
        QuietSet::accessibleName(row, ConnectionsRules::providerAccessibleName(p));
    }
}

void NewsSections::refreshFeeds(const std::optional<NewsStatePayload> &state)
{
    const std::optional<QString> placeholder = ConnectionsRules::placeholderText(state, false);
    const QStringList order = placeholder ? QStringList() : idsOf(state->feeds);
    if (placeholder || order != m_feedOrder) {
        // A focus on a feed's switch stays on that switch among the rows made again.
        KeptPlace::Remaking remaking(m_feeds->rows()->parentWidget());
        remaking.empty(m_feeds->rows());
        m_feedSwitches.clear();
        m_feedsPlaceholder = nullptr;
        m_feedOrder = order;
        if (placeholder) {
            m_feedsPlaceholder = paneLabel(*placeholder, 12, ThemeColor::inkSecondary, m_feeds->box());
            m_feedsPlaceholder->setObjectName(QStringLiteral("feedsPlaceholder"));
            m_feeds->addRow(m_feedsPlaceholder);
            return;
        }
        for (const NewsFeedRow &f : state->feeds) {
            auto *row = new QWidget(m_feeds->box());
            row->setObjectName(QStringLiteral("feed.") + f.url);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(UiScale::scaled(8));
            line->addLayout(twoLines(row, QString(), QString()), 1);
            auto *toggle = new QCheckBox(row);
            toggle->setObjectName(QStringLiteral("feedSwitch"));
            // The lambda needs its own copy of the address, since the feed row it comes from
            // belongs to a state that a later report can replace.
            const QString url = f.url;
            // clicked is sent for the user's action and not for setChecked, so the update below
            // cannot start another request. Its argument is the switch's new position.
            connect(toggle, &QCheckBox::clicked, this, [this, url](bool on) { [[maybe_unused]] auto task = flip(url, on); });
            line->addWidget(toggle);
            m_feedSwitches.insert(f.url, toggle);
            m_feeds->addRow(row);
        }
    }
    for (const NewsFeedRow &f : state->feeds) {
        QCheckBox *toggle = m_feedSwitches.value(f.url);
        QWidget *row = toggle->parentWidget();
        setChildText(row, "primary", f.name);
        setChildText(row, "secondary", ConnectionsRules::feedDetail(f));
        QuietSet::accessibleName(toggle, ConnectionsRules::feedAccessibleName(f));
        // Also undoes a refused change: the user turns a feed on, the state still says off, the
        // two differ, and the switch goes back to off.
        if (toggle->isChecked() != f.enabled) {
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(f.enabled);
        }
    }
}

// The address is taken by value because the coroutine needs it beyond the click that started it.
QCoro::Task<> NewsSections::flip(QString url, bool enabled)
{
    // The sections may close during the wait; the guard is then null and the refresh is skipped.
    QPointer<NewsSections> self(this);
    auto switching = m_app.setNewsFeedEnabled(url, enabled);
    co_await std::move(switching);
    // The switch shows what the news state holds: the core's new value once it accepted, the old one otherwise.
    if (self)
        refreshFeeds(m_app.news().newsState);
}

} // namespace quorvanta

#include "moc_NewsSections.cpp"
