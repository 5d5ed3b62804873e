// The Connections pane's rules: the gateway channel catalogue and what is loaded, saved and shown from it; the CSV
// import's text, preview and row count; the holdings row; the news provider and feed texts.

#include <pages/settings/connections/ConnectionsRules.h>
#include <pages/settings/connections/GatewayChannelSpec.h>

#include <QRegularExpression>
#include <QSet>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>



namespace quorvanta::test {

using GatewayRules::Values;

namespace {

// An unknown id records a non-fatal failure, so the calling test runs on. It then gets a reference
// to a default-built spec, static so that it outlives the call. Otherwise the reference points
// into the catalogue, so callers must not keep it longer than that.
const GatewayChannelSpec &channelNamed(const QString &id)
{
    for (const GatewayChannelSpec &c : GatewayChannelSpec::all()) {
        if (c.id == id)
            return c;
    }
    static const GatewayChannelSpec none;
    ADD_FAILURE() << "no channel " << id.toStdString();
    return none;
}

// Arguments left out stay nullopt, which stands for "not reported" and is a different state from a
// reported false. The order is connected, ready, setup, error, configured, so `channelState(false,
// true, {}, {}, true)` skips setup and error to reach configured.
GatewayChannelState channelState(std::optional<bool> connected, std::optional<bool> ready,
                                 std::optional<QString> setup = {}, std::optional<QString> error = {},
                                 std::optional<bool> configured = {})
{
    GatewayChannelState s;
    s.connected = connected;
    s.ready = ready;
    s.setup_required = setup;
    s.last_error = error;
    s.configured = configured;
    return s;
}

// Sets just the switch and the channel map. The notifier keeps its default, and the header test
// relies on that to see pushes off before it assigns one.
GatewayStatePayload gatewayWith(QMap<QString, GatewayChannelState> channels, bool enabled = true)
{
    GatewayStatePayload g;
    g.enabled = enabled;
    g.channels = std::move(channels);
    return g;
}

// The size is that of the raw bytes, not of the longer base64 text. Base64 is plain ASCII, so
// going through Latin-1 loses nothing, whatever bytes the test puts in.
PickedUpload upload(const QByteArray &bytes, const QString &name = QStringLiteral("holdings.csv"))
{
    return PickedUpload{name, QString::fromLatin1(bytes.toBase64()), bytes.size()};
}

} // namespace

// ---- the channel catalogue ----

TEST(GatewayCatalogue, EightChannelsInOrderWithTheirFieldCounts)
{
    // Ids and field counts are gathered in catalogue order and compared as lists, so moving a
    // channel fails the test just as adding or dropping one does. A new field needs both its
    // channel's count and the total changed: 4+2+3+4+3+7+7+3 = 33.
    const auto &all = GatewayChannelSpec::all();
    QStringList ids;
    QList<qsizetype> counts;
    qsizetype total = 0;
    for (const GatewayChannelSpec &c : all) {
        ids << c.id;
        counts << c.fields.size();
        total += c.fields.size();
    }
    EXPECT_EQ(ids, QStringList({"telegram", "discord", "slack", "signal", "matrix", "email", "irc", "ntfy"}));
    EXPECT_EQ(counts, QList<qsizetype>({4, 2, 3, 4, 3, 7, 7, 3}));
    EXPECT_EQ(total, 33);
}

TEST(GatewayCatalogue, KeysFollowTheRulesTheSectionReliesOn)
{
    // Anchored at both ends, so the whole key has to be a legal environment variable name: a
    // letter or underscore first, then letters, digits or underscores. A dash or a space would not
    // match.
    const QRegularExpression envKey(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QSet<QString> fieldKeys;
    QSet<QString> flags;
    QStringList secrets;
    for (const GatewayChannelSpec &c : GatewayChannelSpec::all()) {
        SCOPED_TRACE(c.id.toStdString());
        // The flag's name is derived from the id, so "slack" must give SLACK_ENABLED. The next
        // check holds flagKey() to the same result, because a flag read under one name and written
        // under another would never take effect.
        EXPECT_EQ(c.enabledKey, c.id.toUpper() + QStringLiteral("_ENABLED"));
        EXPECT_EQ(GatewayRules::flagKey(c.id), c.enabledKey);
        EXPECT_TRUE(c.footnote.has_value() && !c.footnote->isEmpty());
        // Tested before the insert, since afterwards the set would contain the key in any case and
        // a duplicate would go unnoticed.
        EXPECT_FALSE(flags.contains(c.enabledKey));
        flags.insert(c.enabledKey);
        for (const GatewayFieldSpec &f : c.fields) {
            // The channel prefix keeps the keys of two channels apart, so saving, deleting or
            // reloading one card cannot reach into another's values.
            EXPECT_TRUE(f.key.startsWith(c.id.toUpper() + u'_')) << f.key.toStdString();
            EXPECT_TRUE(envKey.match(f.key).hasMatch()) << f.key.toStdString();
            // The set spans all channels, so this also catches a key shared by two cards, not just
            // one repeated within a card.
            EXPECT_FALSE(fieldKeys.contains(f.key)) << "twice: " << f.key.toStdString();
            fieldKeys.insert(f.key);
            if (f.isSecret)
                secrets << f.key;
        }
    }
    // A field named like a flag would have to share one map entry with it, and the on/off value
    // and the typed text would overwrite each other. The intersection of both sets must therefore
    // be empty.
    EXPECT_TRUE((fieldKeys & flags).isEmpty());
    // Listed in catalogue order. These are the keys whose values are emptied on loading, so a
    // credential field added without isSecret would have its stored value shown in the input. An
    // optional credential such as IRC_PASSWORD counts as well.
    EXPECT_EQ(secrets, QStringList({"TELEGRAM_BOT_TOKEN", "DISCORD_BOT_TOKEN", "SLACK_BOT_TOKEN", "SLACK_APP_TOKEN",
                                    "MATRIX_ACCESS_TOKEN", "EMAIL_PASSWORD", "IRC_PASSWORD", "NTFY_TOKEN"}));
}

TEST(GatewayCatalogue, PlaceholdersAndCaptionsThatAreFixed)
{
    const struct
    {
        const char *channel;
        const char *key;
        QString label;
        QString placeholder;
    } rows[] = {
        {"irc", "IRC_PASSWORD", QStringLiteral("Server password (optional)"), QString()},
        {"email", "EMAIL_PASSWORD", QStringLiteral("App password"), QStringLiteral("\u2026")},
        {"telegram", "TELEGRAM_QUIET_HOURS", QStringLiteral("Quiet hours"), QStringLiteral("23:00-07:00")},
        {"signal", "SIGNAL_ALLOW_REMOTE_DAEMON", QStringLiteral("Allow remote daemon (0/1)"), QStringLiteral("0")},
        {"irc", "IRC_USE_TLS", QStringLiteral("Use TLS (0/1)"), QStringLiteral("1")},
        {"ntfy", "NTFY_TOPIC", QStringLiteral("Topic"), QStringLiteral("quorvanta-<long-random>")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const GatewayChannelSpec &c = channelNamed(QString::fromLatin1(row.channel));
        const auto it = std::find_if(c.fields.begin(), c.fields.end(),
                                     [&](const GatewayFieldSpec &f) { return f.key == QLatin1StringView(row.key); });
        // Has to be an ASSERT: the lines below dereference the iterator, which must not happen at
        // end(). It also covers an unknown channel, because channelNamed() then returns a spec
        // without fields. A failure here ends the test, so later rows are not checked.
        ASSERT_NE(it, c.fields.end());
        EXPECT_EQ(it->label, row.label);
        EXPECT_EQ(it->placeholder, row.placeholder);
    }
}

// ---- what the section loads and saves ----

TEST(GatewayValues, LoadingEmptiesEverySecretAndKeepsTheRest)
{
    // Mixes a secret, an ordinary field, a flag and a key that belongs to no channel, so that each
    // kind can be followed through loading.
    const Values file{{"TELEGRAM_BOT_TOKEN", "7012:secret"},
                      {"TELEGRAM_OPERATOR_ID", "5123"},
                      {"TELEGRAM_ENABLED", "1"},
                      {"LLM_API_KEY", "sk-other"}};
    const Values values = GatewayRules::editableValues(file);
    // The "absent" default tells a key that is present but empty from one that is missing. Without
    // it both would read as an empty string and the check would pass even if the key had been
    // dropped.
    EXPECT_EQ(values.value("TELEGRAM_BOT_TOKEN", "absent"), QString());
    EXPECT_EQ(values.value("NTFY_TOKEN", "absent"), QString()) << "secrets absent from the file are added empty";
    EXPECT_EQ(values.value("TELEGRAM_OPERATOR_ID"), "5123");
    EXPECT_EQ(values.value("LLM_API_KEY"), "sk-other") << "held, never shown or written";
    // Looks through all values, not just the token's own key, so the stored secret cannot survive
    // under some other name either. The text searched for is part of the token set above.
    for (const QString &v : values) {
        EXPECT_FALSE(v.contains(QStringLiteral("secret")));
    }
}

// Because loading empties the secrets, an empty input can mean "not retyped" and not "clear it".
// Empty fields are therefore left out of the entries, as writing them would wipe the stored token.
// The flag is different: it is written in every row, and any value but "1", or none, becomes "0".
TEST(GatewayValues, OneChannelSavesItsFlagAndOnlyTheFieldsThatHoldText)
{
    const GatewayChannelSpec &telegram = channelNamed("telegram");
    const struct
    {
        const char *name;
        Values values;
        Values expected;
    } rows[] = {
        {"nothing typed: only the flag, off", {}, {{"TELEGRAM_ENABLED", "0"}}},
        {"flag other than 1 is off", {{"TELEGRAM_ENABLED", "yes"}}, {{"TELEGRAM_ENABLED", "0"}}},
        {"emptied and untyped secret fields are left out",
         {{"TELEGRAM_ENABLED", "1"}, {"TELEGRAM_BOT_TOKEN", ""}, {"TELEGRAM_OPERATOR_ID", "5123"},
          {"TELEGRAM_QUIET_HOURS", ""}, {"DISCORD_OPERATOR_ID", "99"}},
         {{"TELEGRAM_ENABLED", "1"}, {"TELEGRAM_OPERATOR_ID", "5123"}}},
        {"a typed secret is written",
         {{"TELEGRAM_BOT_TOKEN", "7012:AAH"}},
         {{"TELEGRAM_ENABLED", "0"}, {"TELEGRAM_BOT_TOKEN", "7012:AAH"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Whole maps are compared, so an extra key fails as well. In the third row five inputs
        // shrink to two entries: the flag and the operator id. The empty token and quiet hours
        // drop out, and the Discord id is ignored because it belongs to another channel.
        EXPECT_EQ(GatewayRules::channelEntries(telegram, row.values), row.expected);
    }
}

TEST(GatewayValues, SaveAllWritesEveryFlag)
{
    // Values are given for Slack alone. The other seven channels must still come out with an
    // explicit "0", so saving everything also records which channels are off.
    const Values entries = GatewayRules::allEntries({{"SLACK_ENABLED", "1"}, {"SLACK_OPERATOR_ID", "U0123ABC"}});
    for (const GatewayChannelSpec &c : GatewayChannelSpec::all())
        EXPECT_EQ(entries.value(c.enabledKey), c.id == "slack" ? "1" : "0") << c.id.toStdString();
    EXPECT_EQ(entries.value("SLACK_OPERATOR_ID"), "U0123ABC");
    // Eight flags plus the one Slack field that holds text. Empty fields of any channel would push
    // the count above nine.
    EXPECT_EQ(entries.size(), 9);
}

// Narrower than QString::trimmed(), which would also take off the newline in the last row. Blanks
// inside the text stay, as in "23:00 - 07:00". Input made up of blanks and tabs becomes empty, and
// a field stored that way is then left out when the channel is saved.
TEST(GatewayValues, InputsLoseBlanksAndTabsAtTheEndsOnly)
{
    const struct
    {
        QString typed;
        QString stored;
    } rows[] = {
        {QStringLiteral("  5123 \t"), QStringLiteral("5123")},
        {QStringLiteral("23:00 - 07:00"), QStringLiteral("23:00 - 07:00")},
        {QStringLiteral(" \t "), QString()},
        {QStringLiteral("line\n"), QStringLiteral("line\n")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(GatewayRules::trimmedInput(row.typed), row.stored) << row.typed.toStdString();
}

// The flag comes first, then the fields in catalogue order, and the list comparison makes that
// order count. Secrets are included, so deleting a channel leaves no token behind under these
// keys.
TEST(GatewayValues, DeleteRemovesTheFlagAndEveryFieldKey)
{
    EXPECT_EQ(GatewayRules::channelKeys(channelNamed("discord")),
              QStringList({"DISCORD_ENABLED", "DISCORD_BOT_TOKEN", "DISCORD_OPERATOR_ID"}));
}

TEST(GatewayValues, ReadingOneChannelBackKeepsTheOtherCardsEdits)
{
    // Edited in two cards; only telegram was saved.
    const Values edited{{"TELEGRAM_ENABLED", "1"},     {"TELEGRAM_BOT_TOKEN", "7012:typed"},
                        {"TELEGRAM_QUIET_HOURS", ""},  {"DISCORD_ENABLED", "1"},
                        {"DISCORD_OPERATOR_ID", "42"}, {"DISCORD_BOT_TOKEN", "MTE2typed"}};
    // The Discord values here differ from the edited ones on purpose: the id is 7 and not 42, and
    // the flag and token are missing. Reading the whole file back would therefore show up in the
    // checks below.
    const Values file{{"TELEGRAM_ENABLED", "1"}, {"TELEGRAM_BOT_TOKEN", "7012:typed"},
                      {"TELEGRAM_QUIET_HOURS", "22:00-06:00"}, {"DISCORD_OPERATOR_ID", "7"}};
    // Telegram's keys are taken from the file, with the secret emptied as on a first load, while
    // keys of other channels are carried over from the edited values.
    const Values after = GatewayRules::reloadedChannel(channelNamed("telegram"), edited, file);
    EXPECT_EQ(after.value("TELEGRAM_BOT_TOKEN", "absent"), QString()) << "the saved secret is not shown again";
    EXPECT_EQ(after.value("TELEGRAM_QUIET_HOURS"), "22:00-06:00") << "what the file keeps after an emptied input";
    // Still the unsaved 42, not the file's 7. The typed token below survives too, since it has not
    // been written yet and would otherwise be lost to the user.
    EXPECT_EQ(after.value("DISCORD_OPERATOR_ID"), "42");
    EXPECT_EQ(after.value("DISCORD_BOT_TOKEN"), "MTE2typed");
    EXPECT_EQ(after.value("DISCORD_ENABLED"), "1");

    // After a delete the channel's keys are gone from the file, and from the inputs.
    const Values deleted = GatewayRules::reloadedChannel(channelNamed("discord"), edited, Values{});
    // Checks for the key itself, not for an empty value: an ordinary field that the file no longer
    // has must be removed from the inputs, or the next save could write it back.
    EXPECT_FALSE(deleted.contains("DISCORD_OPERATOR_ID"));
    EXPECT_FALSE(deleted.contains("DISCORD_ENABLED"));
    // The empty file applies to the deleted channel alone. Telegram's typed token is untouched
    // even though the file passed in does not contain it.
    EXPECT_EQ(deleted.value("TELEGRAM_BOT_TOKEN"), "7012:typed");
}

// ---- what the cards and header show ----

TEST(GatewayStatus, DotAndTextOfAChannel)
{
    using T = GatewayRules::Tone;
    const GatewayChannelSpec &telegram = channelNamed("telegram");
    const Values on{{"TELEGRAM_ENABLED", "1"}};
    // Without a gateway state, or without an entry for this channel, the local flag decides
    // between grey "off" and amber "enabled (core off)". With an entry, the report leads:
    // connected or ready is green even though the flag is not set in those rows. A setup text is
    // shown behind "setup: " while the channel is on, and a last error is shown word for word.
    const struct
    {
        const char *name;
        std::optional<GatewayStatePayload> gateway;
        Values values;
        T tone;
        QString status;
    } rows[] = {
        {"no core, off", std::nullopt, {}, T::grey, QStringLiteral("off")},
        {"no core, switched on", std::nullopt, on, T::amber, QStringLiteral("enabled (core off)")},
        {"core reports nothing for it", gatewayWith({{"discord", channelState(true, true)}}), on, T::amber,
         QStringLiteral("enabled (core off)")},
        {"connected", gatewayWith({{"telegram", channelState(true, std::nullopt)}}), {}, T::green,
         QStringLiteral("connected")},
        {"ready but not connected", gatewayWith({{"telegram", channelState(false, true, {}, {}, true)}}), {}, T::green,
         QStringLiteral("configured (connecting\u2026)")},
        {"needs setup while switched on", gatewayWith({{"telegram", channelState(false, false, "bot token")}}), on,
         T::amber, QStringLiteral("setup: bot token")},
        {"last error", gatewayWith({{"telegram", channelState(false, false, {}, "401 Unauthorized")}}), {}, T::grey,
         QStringLiteral("401 Unauthorized")},
        {"reported off", gatewayWith({{"telegram", channelState(false, false)}}), {}, T::grey, QStringLiteral("off")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Tone and text come from two separate functions fed with the same input, so checking them
        // side by side keeps the dot from contradicting the words next to it.
        EXPECT_EQ(GatewayRules::channelTone(telegram, row.gateway, row.values), row.tone);
        EXPECT_EQ(GatewayRules::channelStatus(telegram, row.gateway, row.values), row.status);
    }
}

TEST(GatewayStatus, UnlistedPlatformsAndTheHeader)
{
    EXPECT_TRUE(GatewayRules::unlistedPlatforms(std::nullopt).isEmpty());
    GatewayStatePayload g = gatewayWith({{"whatsapp", channelState(false, false)},
                                         {"telegram", channelState(true, true)},
                                         {"mastodon", channelState(std::nullopt, true)}});
    // Telegram is dropped because the catalogue has a card for it. The rest come in key order,
    // which is why "mastodon" precedes "whatsapp" although it was given last.
    EXPECT_EQ(GatewayRules::unlistedPlatforms(g), QStringList({"mastodon", "whatsapp"}));
    // Ready alone is enough here: connected was not reported at all. For "whatsapp" both are
    // reported false.
    EXPECT_TRUE(GatewayRules::platformUp(g, "mastodon"));
    EXPECT_FALSE(GatewayRules::platformUp(g, "whatsapp"));

    EXPECT_TRUE(GatewayRules::gatewayLive(g));
    EXPECT_FALSE(GatewayRules::pushesOn(g));
    // The live checks above passed with no notifier set, so pushes depend on this state and not
    // merely on the gateway running.
    g.notifier = GatewayNotifierState{true, {}, {}, {}};
    EXPECT_TRUE(GatewayRules::pushesOn(g));
    // Telegram is still reported as connected, yet the gateway no longer counts as live: the
    // switch outweighs the channels.
    g.enabled = false;
    EXPECT_FALSE(GatewayRules::gatewayLive(g));
    EXPECT_FALSE(GatewayRules::gatewayLive(std::nullopt));
}

// ---- the CSV import ----

TEST(CsvImport, AFileIsSentWholeOnlyWhenItIsUtf8Text)
{
    // Refusal rests on the bytes, not on the file name. In the PDF row E2 opens a three-byte
    // sequence but E3 cannot continue it; in the Latin-1 row E9 is followed by a newline. When
    // editing these strings, keep the space after \xB9: a C++ hex escape takes in all hex digits
    // that follow, so "\xB9cost" would swallow the c.
    const struct
    {
        const char *name;
        PickedUpload file;
        std::optional<QString> text;
        bool refused;
    } rows[] = {
        {"utf-8 csv", upload("symbol,exchange,qty\nTCS,NSE,3\n"), QStringLiteral("symbol,exchange,qty\nTCS,NSE,3\n"),
         false},
        {"byte order mark dropped", upload("\xEF\xBB\xBFsymbol\n"), QStringLiteral("symbol\n"), false},
        {"rupee sign", upload("symbol,note\nINFY,\xE2\x82\xB9 cost\n"), QStringLiteral("symbol,note\nINFY,\u20B9 cost\n"),
         false},
        {"pdf the picker accepts", upload("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "holdings.pdf"), std::nullopt, true},
        {"latin-1 export", upload("symbol,note\nINFY,caf\xE9\n"), std::nullopt, true},
        {"broken base64", PickedUpload{"x.csv", "@@not base64@@", 3}, std::nullopt, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ConnectionsRules::FileText decoded = ConnectionsRules::fileText(row.file);
        EXPECT_EQ(decoded.text, row.text);
        EXPECT_EQ(decoded.refusal.has_value(), row.refused);
        // The refusal is optional and must be tested before use. Its text has to name the file, so
        // the user can tell which pick was turned down.
        if (decoded.refusal) {
            EXPECT_TRUE(decoded.refusal->contains(row.file.filename)) << decoded.refusal->toStdString();
        }
    }
}

TEST(CsvImport, PreviewIsTheFirst400BytesWhenThoseAloneDecode)
{
    // 399 ASCII bytes, then a three-byte rupee sign across the 400th byte.
    QByteArray cut(399, 'a');
    // 407 bytes in all. The first 400 end with E2, the lead byte of the sign without its two
    // followers, so that slice is not valid UTF-8 and gives no preview. The whole file is valid,
    // so a missing preview must not be taken as a refusal.
    cut += "\xE2\x82\xB9 tail";
    EXPECT_FALSE(ConnectionsRules::previewText(upload(cut)).has_value());
    EXPECT_TRUE(ConnectionsRules::fileText(upload(cut)).text.has_value()) << "still imported whole";

    const QByteArray longFile = QByteArray("symbol\n") + QByteArray(600, 'b');
    const std::optional<QString> preview = ConnectionsRules::previewText(upload(longFile));
    ASSERT_TRUE(preview.has_value());
    // The file has 607 bytes. All are ASCII, so 400 bytes give 400 characters: the 7 of the header
    // line and 393 of the b's. With multi-byte characters the preview would be shorter than 400.
    EXPECT_EQ(preview->size(), 400);

    // A PDF whose first 400 bytes happen to be text previews although it is refused as a whole.
    QByteArray pdf = QByteArray("%PDF-1.7\n") + QByteArray(500, 'x') + "\xFF\xFE";
    // The bad bytes sit at offset 509, behind the 400 that the preview looks at. A preview is thus
    // no proof that the file can be imported; fileText() decides that.
    EXPECT_TRUE(ConnectionsRules::previewText(upload(pdf, "a.pdf")).has_value());
    EXPECT_TRUE(ConnectionsRules::fileText(upload(pdf, "a.pdf")).refusal.has_value());
}

// The header line counts as a row, so the first text gives 3 for two holdings. Windows line ends
// add no rows, and empty lines are skipped, but a line holding a single blank does count.
TEST(CsvImport, RowsAreTheNonEmptyLines)
{
    const struct
    {
        QString text;
        int rows;
    } rows[] = {
        {QStringLiteral("symbol,qty\nINFY,3\nTCS,2\n\n"), 3},
        {QStringLiteral("symbol,qty"), 1},
        {QString(), 0},
        {QStringLiteral("\n\n"), 0},
        {QStringLiteral("a\r\nb\r\n"), 2},
        {QStringLiteral(" \nx"), 2},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ConnectionsRules::rowCount(row.text), row.rows) << row.text.toStdString();
    // Stricter than the row count: blanks, tabs and line ends are no content here, although a line
    // with a blank is a row above. A text can therefore have rows and still nothing to import.
    EXPECT_FALSE(ConnectionsRules::hasContent(QStringLiteral(" \n\t \r\n")));
    EXPECT_TRUE(ConnectionsRules::hasContent(QStringLiteral("\n x \n")));
    // Success is read from the message text alone, and letter case matters: "Imported" passes,
    // "imported" does not. The wording is thus part of the contract between the importer and this
    // pane.
    EXPECT_TRUE(ConnectionsRules::isSuccessMessage(QStringLiteral("Imported 2 holding(s).")));
    EXPECT_FALSE(ConnectionsRules::isSuccessMessage(QStringLiteral("Import failed.")));
    EXPECT_FALSE(ConnectionsRules::isSuccessMessage(QStringLiteral("imported lower case")));
}

// ---- the holdings row ----

TEST(HoldingsRow, CountsManualHoldingsAndReadsAsTheConnectionAllows)
{
    // A null pointer leaves the member at its default, which lets a row describe a holding without
    // a venue.
    const auto holding = [](const char *venue, const char *source) {
        PortfolioHolding h;
        h.symbol = QStringLiteral("X");
        if (venue)
            h.venue = QString::fromLatin1(venue);
        if (source)
            h.source = QString::fromLatin1(source);
        return h;
    };
    const auto snapshot = [](QList<PortfolioHolding> holdings) {
        PortfolioSnapshot s;
        s.ok = true;
        s.holdings = std::move(holdings);
        return std::optional<PortfolioSnapshot>(s);
    };
    // The first holding counts through its venue even though its source names a broker; the second
    // is a broker row on both sides. The expected count is 1.
    const auto one = snapshot({holding("manual", "kite"), holding("kite", "kite")});
    // Three holdings go in and the rows below expect 2. The set fixes how a missing venue and a
    // different letter case are treated, so changing either rule shifts the count.
    const auto two = snapshot({holding("manual", "manual"), holding(nullptr, "manual"), holding("Manual", "csv")});
    // A missing snapshot means loading while connected and "core offline" otherwise. An older
    // snapshot kept while offline still drives the dot, the button and the count; just the status
    // text changes. The button says "Replace CSV" once there are manual holdings, since an import
    // then meets existing rows.
    const struct
    {
        const char *name;
        std::optional<PortfolioSnapshot> snapshot;
        bool connected;
        ConnectionsRules::HoldingsRow row;
    } rows[] = {
        {"loading", std::nullopt, true,
         {true, false, "loading holdings\u2026", "Import CSV", "Manual CSV import, loading holdings"}},
        {"offline without a state", std::nullopt, false,
         {false, false, "core offline", "Import CSV", "Manual CSV import, 0 holdings"}},
        {"offline with an older state", two, false,
         {false, true, "core offline", "Replace CSV", "Manual CSV import, 2 holdings"}},
        {"empty", snapshot({}), true,
         {false, false, "no holdings \u00B7 zero-auth fallback", "Import CSV", "Manual CSV import, 0 holdings"}},
        {"one, broker rows not counted", one, true,
         {false, true, "local \u00B7 1 holding \u00B7 zero-auth fallback", "Replace CSV",
          "Manual CSV import, 1 holdings"}},
        {"two", two, true,
         {false, true, "local \u00B7 2 holdings \u00B7 zero-auth fallback", "Replace CSV",
          "Manual CSV import, 2 holdings"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ConnectionsRules::HoldingsRow got = ConnectionsRules::holdingsRow(row.snapshot, row.connected);
        EXPECT_EQ(got.loading, row.row.loading);
        EXPECT_EQ(got.dotOK, row.row.dotOK);
        EXPECT_EQ(got.status, row.row.status);
        EXPECT_EQ(got.buttonTitle, row.row.buttonTitle);
        EXPECT_EQ(got.accessibleName, row.row.accessibleName);
    }
}

// ---- news providers and feeds ----

TEST(NewsRows, ProviderTexts)
{
    // The remaining quota is passed in on its own and not worked out from cap and used, so a row
    // can hold figures that do not add up.
    const auto provider = [](const char *id, bool required, bool set, qint64 cap, qint64 used, qint64 left) {
        NewsProviderStatus p;
        p.provider = QString::fromLatin1(id);
        p.keyRequired = required;
        p.keySet = set;
        p.quotaCap = cap;
        p.quotaUsed = used;
        p.quotaRemaining = left;
        return p;
    };
    // "rss" has keySet true but still reads "keyless", because not needing a key is looked at
    // first. The last row reports 12 of 10 used with 5 left; all three numbers are shown as
    // received, where a subtraction would give -2.
    const struct
    {
        NewsProviderStatus p;
        QString title;
        QString key;
        QString quota;
        QString left;
        QString spoken;
    } rows[] = {
        {provider("rss", false, true, 0, 0, 0), "Rss", "keyless", "0/0", "0 left", "rss: 0 of 0 used, 0 left"},
        {provider("newsApi", true, false, 100, 37, 63), "Newsapi", "no key (add NEWS_* to .env)", "37/100", "63 left",
         "newsApi: 37 of 100 used, 63 left"},
        {provider("gnews io", true, true, 10, 12, 5), "Gnews Io", "key set", "12/10", "5 left",
         "gnews io: 12 of 10 used, 5 left"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.p.provider.toStdString());
        // Each word gets a capital and the rest is lowered, so "newsApi" turns into "Newsapi". The
        // accessible name checked below keeps the provider's id as it came.
        EXPECT_EQ(ConnectionsRules::capitalized(row.p.provider), row.title);
        EXPECT_EQ(ConnectionsRules::keyStatus(row.p), row.key);
        EXPECT_EQ(ConnectionsRules::quotaText(row.p), row.quota);
        EXPECT_EQ(ConnectionsRules::remainingText(row.p), row.left);
        EXPECT_EQ(ConnectionsRules::providerAccessibleName(row.p), row.spoken);
    }
}

TEST(NewsRows, FeedTextsAndPlaceholders)
{
    NewsFeedRow feed;
    feed.name = QStringLiteral("Economic Times Markets");
    feed.category = QStringLiteral("markets");
    feed.region = QStringLiteral("india");
    feed.trustTier = 2;
    EXPECT_EQ(ConnectionsRules::feedDetail(feed), "markets \u00B7 india \u00B7 tier 2");
    EXPECT_EQ(ConnectionsRules::feedAccessibleName(feed), "Economic Times Markets, markets, tier 2")
        << "the region is not spoken";

    // Without a state the text is the same for both lists. The second argument picks between the
    // provider and the feed wording once a state has arrived.
    EXPECT_EQ(ConnectionsRules::placeholderText(std::nullopt, true), "Loading\u2026");
    EXPECT_EQ(ConnectionsRules::placeholderText(std::nullopt, false), "Loading\u2026");
    NewsStatePayload empty;
    EXPECT_EQ(ConnectionsRules::placeholderText(empty, true), "No providers reported.");
    EXPECT_EQ(ConnectionsRules::placeholderText(empty, false), "No feeds reported.");
    empty.feeds << feed;
    // Nullopt, not an empty string, tells the caller that there are feeds to show and no
    // placeholder is needed.
    EXPECT_EQ(ConnectionsRules::placeholderText(empty, false), std::nullopt);
}

} // namespace quorvanta::test
