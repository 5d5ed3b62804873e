/*
 * Shows the state the core reports for its messaging gateway and edits the gateway's .env entries
 * in memory. The shared piece is m_values: switches and inputs write into it, the save coroutines
 * pick their entries from it, and loadValues and readBack replace it from the file and push it
 * back to the cards. Reports from the core arrive through AppState::changed, and stateChanged
 * refreshes only the parts that depend on the changed field. Each button starts a coroutine that
 * can outlive the section, so after a wait it checks that the section still exists before it
 * touches a member.
 */
#include "pages/settings/connections/GatewaySettingsSection.h"

#include <app/kit/FocusPlace.h>
#include <app/kit/KeptPlace.h>
#include <state/AppState.h>

#include "pages/settings/connections/ConnectionsWidgets.h"
#include "pages/settings/connections/GatewayChannelCard.h"

#include <app/kit/ActionButton.h>
#include <app/kit/QuietSet.h>
#include <app/kit/Spinner.h>
#include <app/kit/ThemedWidgets.h>
#include <state/UiScale.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quorvanta {

GatewaySettingsSection::GatewaySettingsSection(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("gatewaySection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(10));

    // The status header.
    auto *status = new QHBoxLayout;
    status->setSpacing(UiScale::scaled(6));
    m_statusDot = new ToneDot(UiScale::scaledF(8), ThemeColor::inkMuted, this);
    m_statusDot->setObjectName(QStringLiteral("gatewayDot"));
    status->addWidget(m_statusDot);
    m_statusTitle = paneLabel(QStringLiteral("Gateway off"), 11, ThemeColor::ink, this);
    m_statusTitle->setObjectName(QStringLiteral("gatewayStatus"));
    status->addWidget(m_statusTitle);
    // The text starts with a middle dot because it continues the title beside it; refreshStatus
    // decides whether it is visible.
    m_pushes = paneLabel(QStringLiteral("\u00B7 pushes on"), 11, ThemeColor::inkSecondary, this);
    m_pushes->setObjectName(QStringLiteral("gatewayPushes"));
    status->addWidget(m_pushes);
    status->addStretch(1);
    column->addLayout(status);
    column->addWidget(paneLabel(QStringLiteral("Chat with Quorvanta from anywhere \u2014 same brain as this app. Only "
                                               "the ids below are ever answered."),
                                11, ThemeColor::inkSecondary, this, true));

    // One card per channel.
    for (const GatewayChannelSpec &channel : GatewayChannelSpec::all()) {
        auto *card = new GatewayChannelCard(channel, this);
        m_cards << card;
        column->addWidget(card);
        const QString id = channel.id;
        // The flag is stored as the text "1" or "0", the form isOn reads. The status follows at
        // once because a channel's tone and status text are computed from m_values as well as from
        // the core's report.
        connect(card, &GatewayChannelCard::flagChanged, this, [this](const QString &key, bool on) {
            m_values.insert(key, on ? QStringLiteral("1") : QStringLiteral("0"));
            refreshStatus();
        });
        // The map gets the trimmed text, so "  abc " is stored as "abc", while the card's own
        // input is left as typed. Nothing reaches the file until a save.
        connect(card, &GatewayChannelCard::fieldEdited, this, [this](const QString &key, const QString &text) {
            m_values.insert(key, GatewayRules::trimmedInput(text));
        });
        // The lambda holds its own copy of the channel and the coroutine takes another by value,
        // so neither depends on a reference that must last across the wait. Dropping the returned
        // task does not cancel it: a QCoro task runs on by itself.
        connect(card, &GatewayChannelCard::saveRequested, this,
                [this, channel] { [[maybe_unused]] auto task = saveChannel(channel); });
        connect(card, &GatewayChannelCard::deleteRequested, this,
                [this, channel] { [[maybe_unused]] auto task = deleteChannel(channel); });
    }

    // Platforms the core reports that this build has no card for.
    m_unlisted = new QWidget(this);
    m_unlisted->setObjectName(QStringLiteral("unlistedPlatforms"));
    m_unlistedRows = new QVBoxLayout(m_unlisted);
    m_unlistedRows->setContentsMargins(0, UiScale::scaled(4), 0, 0);
    m_unlistedRows->setSpacing(UiScale::scaled(4));
    auto *caption = paneLabel(QStringLiteral("REPORTED BY THE CORE \u2014 NOT IN THIS BUILD"), 9, ThemeColor::inkMuted,
                              m_unlisted);
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    caption->setFont(captionFont);
    // The caption must stay item 0 of this layout: refreshUnlisted keeps the first item and
    // removes whatever follows it.
    m_unlistedRows->addWidget(caption);
    m_unlisted->hide();
    column->addWidget(m_unlisted);

    // The action row.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(UiScale::scaled(8));
    // "&&" shows one ampersand (a single one marks a mnemonic).
    m_saveAll = new ActionButton(QStringLiteral("Save && Connect"), QString(), ActionButton::Look::prominent, this);
    m_saveAll->setObjectName(QStringLiteral("saveAll"));
    // The accessible name is set apart from the text because the text carries a doubled ampersand
    // and is emptied while the gateway is busy.
    m_saveAll->setAccessibleName(QStringLiteral("Save & Connect"));
    // The width is pinned while the full caption is in place. refreshEnabled empties the caption
    // when busy, and without this minimum the button could shrink and shift the row.
    m_saveAll->setMinimumWidth(m_saveAll->sizeHint().width());
    // A layout on the button itself centres the spinner where the caption normally stands.
    auto *spinnerRow = new QHBoxLayout(m_saveAll);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_saveSpinner = new Spinner(Spinner::Size::small, m_saveAll);
    m_saveSpinner->setAccessibleName(QStringLiteral("Saving"));
    m_saveSpinner->hide();
    spinnerRow->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
    connect(m_saveAll, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = saveAll(); });
    actions->addWidget(m_saveAll);
    m_reload = new ActionButton(QStringLiteral("Reload All"), QString(), ActionButton::Look::bordered, this);
    m_reload->setObjectName(QStringLiteral("reloadAll"));
    m_reload->setAttribute(Qt::WA_MacSmallSize);
    connect(m_reload, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = reloadAll(); });
    actions->addWidget(m_reload);
    m_saved = paneLabel(QString(), 11, ThemeColor::inkSecondary, this, true);
    m_saved->setObjectName(QStringLiteral("savedMessage"));
    m_saved->hide();
    actions->addWidget(m_saved, 1);
    column->addLayout(actions);

    // The first refreshes come last because they use the widgets made above. loadValues also
    // refreshes the status, so these three calls bring each part of the section up to date.
    connect(&m_app, &AppState::changed, this, &GatewaySettingsSection::stateChanged);
    loadValues();
    refreshUnlisted();
    refreshEnabled();
}

// Returns null when no card has this identifier, as for a platform that is only in the unlisted
// rows.
GatewayChannelCard *GatewaySettingsSection::card(const QString &id) const
{
    for (GatewayChannelCard *c : m_cards) {
        if (c->channel().id == id)
            return c;
    }
    return nullptr;
}

// Replaces the whole map, so unsaved edits in every card are dropped. It therefore suits the start
// and a completed save of all channels; after work on a single channel readBack is used instead.
void GatewaySettingsSection::loadValues()
{
    m_values = GatewayRules::editableValues(m_app.envFile().read());
    for (GatewayChannelCard *c : m_cards)
        c->setValues(m_values);
    refreshStatus();
}

// A gateway report touches the dots, the texts and the unlisted platforms, while the busy flag and
// the connection only decide what can be pressed. No case reads .env, so a report never overwrites
// what the user is typing.
void GatewaySettingsSection::stateChanged(AppState::Field field)
{
    using F = AppState::Field;
    switch (field) {
    case F::gateway:
        refreshStatus();
        refreshUnlisted();
        break;
    case F::gatewayBusy:
    case F::connection:
        refreshEnabled();
        break;
    default:
        break;
    }
}

void GatewaySettingsSection::refreshStatus()
{
    const std::optional<GatewayStatePayload> &gateway = m_app.providers().gateway;
    const bool live = GatewayRules::gatewayLive(gateway);
    m_statusDot->setColor(live ? ThemeColor::ok : ThemeColor::inkMuted);
    m_statusTitle->setText(live ? QStringLiteral("Gateway live") : QStringLiteral("Gateway off"));
    m_pushes->setVisible(GatewayRules::pushesOn(gateway));
    for (GatewayChannelCard *c : m_cards)
        c->setStatus(GatewayRules::channelTone(c->channel(), gateway, m_values),
                     GatewayRules::channelStatus(c->channel(), gateway, m_values));
}

void GatewaySettingsSection::refreshUnlisted()
{
    const std::optional<GatewayStatePayload> &gateway = m_app.providers().gateway;
    // The list comes in ascending order, so the same platforms always compare equal to
    // m_unlistedShown, whatever order the core reported them in.
    const QStringList platforms = GatewayRules::unlistedPlatforms(gateway);
    // The rows are rebuilt only when the set of platforms changes; their dots follow every report.
    if (platforms != m_unlistedShown) {
        // The rows after the heading go; the kit hands a focus in one to its neighbour.
        while (m_unlistedRows->count() > 1) {
            // Each pass has to take item 1 out of the layout, or the loop would not end. With the
            // caption and two rows, two passes leave the count at 1.
            if (QWidget *w = m_unlistedRows->itemAt(1)->widget())
                KeptPlace::Remaking(w->parentWidget()).put(w, nullptr);
            else
                delete m_unlistedRows->takeAt(1);
        }
        // These pointers belong to the rows just removed, so they are dropped before the new dots
        // are entered.
        m_unlistedDots.clear();
        for (const QString &platform : platforms) {
            auto *row = new QWidget(m_unlisted);
            row->setObjectName(QStringLiteral("unlisted.") + platform);
            row->setAccessibleName(platform + QStringLiteral(", read-only"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(UiScale::scaled(6));
            auto *dot = new ToneDot(UiScale::scaledF(7), ThemeColor::inkMuted, row);
            dot->setObjectName(QStringLiteral("unlistedDot"));
            m_unlistedDots.insert(platform, dot);
            line->addWidget(dot);
            auto *name = Themed::label(platform, Theme::mono(11), ThemeColor::inkSecondary, row);
            line->addWidget(name);
            line->addStretch(1);
            line->addWidget(paneLabel(QStringLiteral("read-only"), 9, ThemeColor::inkMuted, row));
            m_unlistedRows->addWidget(row);
        }
        m_unlistedShown = platforms;
    }
    // This runs on each report, even when the rows were kept: a platform that goes down while the
    // list stays the same changes only its colour.
    for (auto it = m_unlistedDots.constBegin(); it != m_unlistedDots.constEnd(); ++it)
        it.value()->setColor(GatewayRules::platformUp(gateway, it.key()) ? ThemeColor::ok : ThemeColor::inkMuted);
    m_unlisted->setVisible(!platforms.isEmpty());
}

void GatewaySettingsSection::refreshEnabled()
{
    // Actions need both an idle gateway and a live connection. While busy, the caption gives way
    // to the spinner; when merely disconnected, the caption stays and the button is just disabled.
    const bool busy = m_app.providers().gatewayBusy;
    const bool enabled = !busy && m_app.conn().connection == AppState::Conn::connected;
    for (GatewayChannelCard *c : m_cards)
        c->setActionsEnabled(enabled);
    FocusPlace::setEnabled(m_saveAll, enabled);
    FocusPlace::setEnabled(m_reload, enabled);
    m_saveAll->setText(busy ? QString() : QStringLiteral("Save && Connect"));
    m_saveSpinner->setVisible(busy);
}

void GatewaySettingsSection::readBack(const GatewayChannelSpec &channel)
{
    // Only this channel is read back: what the user typed in the other cards and has not saved stays.
    m_values = GatewayRules::reloadedChannel(channel, m_values, m_app.envFile().read());
    for (GatewayChannelCard *c : m_cards)
        c->setValues(m_values);
    refreshStatus();
}

void GatewaySettingsSection::setSavedMessage(const QString &message)
{
    // The member and the label are set before the signal, so a handler that calls savedMessage()
    // reads the new text. Once shown, the label stays visible and later messages replace its text.
    m_savedMessage = message;
    m_saved->setText(message);
    QuietSet::accessibleName(m_saved, message);
    m_saved->show();
    Q_EMIT savedMessageChanged();
}

QCoro::Task<> GatewaySettingsSection::saveChannel(GatewayChannelSpec channel)
{
    // The guard turns null if the section is destroyed during the wait, for example when the
    // settings page closes.
    QPointer<GatewaySettingsSection> self(this);
    AppState *app = &m_app;
    auto saving = app->saveGatewaySettings(GatewayRules::channelEntries(channel, m_values));
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    // After a failure m_values and the cards are left alone, so the typed secrets are still there
    // for another try.
    if (!saved) {
        setSavedMessage(QStringLiteral("Save failed."));
        co_return;
    }
    setSavedMessage(channel.title + QStringLiteral(" saved \u2014 channels restarted."));
    readBack(channel);
}

QCoro::Task<> GatewaySettingsSection::deleteChannel(GatewayChannelSpec channel)
{
    QPointer<GatewaySettingsSection> self(this);
    AppState *app = &m_app;
    // The order matters: the keys leave the file first, then the running core, and the reload
    // comes last so that it no longer finds them in .env.
    const QStringList keys = GatewayRules::channelKeys(channel);
    // If the file cannot be changed, nothing is sent to the core and the card keeps its entries.
    if (auto removed = app->envFile().remove(keys); !removed) {
        setSavedMessage(QStringLiteral("Could not update .env: ") + removed.error().message());
        co_return;
    }
    if (const std::optional<BridgeClient> &client = app->client()) {
        // The running core forgets them at once; when it cannot, the reload below still drops them.
        const BridgeClient copy = *client;
        auto dropping = copy.updateRuntimeConfig({}, {{QStringLiteral("gateway"), keys}});
        [[maybe_unused]] const auto dropped = co_await std::move(dropping);
        if (!self)
            co_return;
    }
    // There are no entries to write here; the call is made for the gateway reload that comes with
    // it.
    auto reloading = app->saveGatewaySettings({});
    const bool reloaded = co_await std::move(reloading);
    if (!self)
        co_return;
    // At this point the keys are already gone from the file, which is why the message separates
    // the local deletion from the reload.
    if (!reloaded) {
        setSavedMessage(QStringLiteral("Deleted locally, but the reload failed."));
        co_return;
    }
    setSavedMessage(channel.title + QStringLiteral(" deleted."));
    readBack(channel);
}

QCoro::Task<> GatewaySettingsSection::saveAll()
{
    QPointer<GatewaySettingsSection> self(this);
    AppState *app = &m_app;
    auto saving = app->saveGatewaySettings(GatewayRules::allEntries(m_values));
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    if (!saved) {
        setSavedMessage(QStringLiteral("Save failed \u2014 see error above."));
        co_return;
    }
    setSavedMessage(QStringLiteral("Saved \u2014 channels restarted."));
    // Every channel took part in the save, so the whole file can be read again. A field the user
    // had emptied was left out of the entries and shows the file's value again.
    loadValues();
}

// Asks only the core to reload. Neither m_values nor the cards change, so unsaved edits stay; a
// new gateway report reaches the header through stateChanged.
QCoro::Task<> GatewaySettingsSection::reloadAll()
{
    QPointer<GatewaySettingsSection> self(this);
    AppState *app = &m_app;
    auto reloading = app->reloadGateway();
    const bool reloaded = co_await std::move(reloading);
    if (!self)
        co_return;
    setSavedMessage(reloaded ? QStringLiteral("Channels reloaded from disk.") : QStringLiteral("Reload failed."));
}

} // namespace quorvanta

#include "moc_GatewaySettingsSection.cpp"
