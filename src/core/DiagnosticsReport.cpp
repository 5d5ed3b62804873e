// The diagnostic report: a reference, a one-line-per-fact header, the newest application events, the tail of
// the core's log and the core's recent standard error, all redacted and free of stored secrets.
#include "core/Diagnostics.h"
#include "core/EnvFile.h"
#include "core/KeychainVault.h"

#include <platform/Clock.h>
#include <platform/MachineInfo.h>

#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include "core/PrintfText.h"

namespace quorvanta {

namespace {

// Applied separately to the application events and to the core log, so a report can quote up to
// twice this many lines.
constexpr int quotedLines = 200;
// Counts raw bytes read before filtering, so a log full of skipped lines can yield fewer than
// quotedLines.
constexpr qint64 coreLogTailBytes = 512000;
// Measured in QString characters. Replacing a shorter value everywhere would shred ordinary words
// and numbers in the report.
constexpr qsizetype shortestScrubbedSecret = 4;

QString connectionWord(DiagnosticInputs::Connection connection)
{
    switch (connection) {
    case DiagnosticInputs::Connection::disconnected:
        return QStringLiteral("disconnected");
    case DiagnosticInputs::Connection::connecting:
        return QStringLiteral("connecting");
    case DiagnosticInputs::Connection::connected:
        return QStringLiteral("connected");
    case DiagnosticInputs::Connection::exhausted:
        return QStringLiteral("exhausted");
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new enumerator is left out of the switch.
    return {};
}

QString paneWord(DiagnosticInputs::SettingsPane pane)
{
    switch (pane) {
    case DiagnosticInputs::SettingsPane::account:
        return QStringLiteral("account");
    case DiagnosticInputs::SettingsPane::models:
        return QStringLiteral("models");
    case DiagnosticInputs::SettingsPane::keys:
        return QStringLiteral("keys");
    case DiagnosticInputs::SettingsPane::connections:
        return QStringLiteral("connections");
    case DiagnosticInputs::SettingsPane::preferences:
        return QStringLiteral("preferences");
    case DiagnosticInputs::SettingsPane::support:
        return QStringLiteral("support");
    }
    return {};
}

// Known identifiers get their fixed title; an unknown one is still shown, with underscores turned
// into spaces, so "option_chain" prints as "option chain".
QString capabilityTitle(const QString &capability)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("holdings"), QStringLiteral("Holdings")},
        {QStringLiteral("trades"), QStringLiteral("Trades")},
        {QStringLiteral("live_price"), QStringLiteral("Live prices")},
        {QStringLiteral("history"), QStringLiteral("History")},
        {QStringLiteral("fundamentals"), QStringLiteral("Fundamentals")},
        {QStringLiteral("news"), QStringLiteral("News")},
    };
    const auto it = titles.constFind(capability);
    if (it != titles.constEnd())
        return *it;
    QString title = capability;
    title.replace(u'_', u' ');
    return title;
}

// The time zone as "GMT+05:30", or "GMT" at offset zero.
QString gmtOffsetText(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    if (offset == 0)
        return QStringLiteral("GMT");
    // The sign is taken off before dividing so that neither part comes out negative: 19800 seconds
    // gives 330 minutes and "GMT+05:30", while -12600 gives 210 and "GMT-03:30".
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("GMT%1%2:%3")
        .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Whole seconds toward zero; a value that is not finite shows 0, one beyond the 64-bit range the nearest end.
QString uptimeText(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("0");
    // Converting a double outside the qint64 range is undefined behaviour, so both ends are
    // handled before the cast. The bound sits slightly inside the real limit of about 9.223e18,
    // and values in that narrow gap also print as the limit.
    if (seconds >= 9.2e18)
        return QString::number(std::numeric_limits<qint64>::max());
    if (seconds <= -9.2e18)
        return QString::number(std::numeric_limits<qint64>::min());
    return QString::number(static_cast<qint64>(std::trunc(seconds)));
}

// Matches anywhere in the name and in any case, so "OPENAI_API_KEY" and "kite_token" both count. A
// harmless setting that happens to contain one of these words is scrubbed too.
bool looksSecretSetting(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("KEY|TOKEN|SECRET|PASSWORD|PASSWD|CREDENTIAL|COOKIE"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// Joins the keyring's secrets with the values of secret-looking settings in the data folder's env
// file, read afresh for each report. Duplicates and very short values may remain, because
// scrubSecrets drops them.
QStringList secretsFor(const DiagnosticInputs &inputs, const Diagnostics::KeyringFacts &keyring)
{
    QStringList secrets = keyring.secrets;
    const auto env = EnvFile::inDataDir(inputs.dataDir).read();
    for (auto it = env.cbegin(); it != env.cend(); ++it) {
        if (looksSecretSetting(it.key()))
            secrets.append(it.value());
    }
    return secrets;
}

} // namespace

QString Diagnostics::makeReference()
{
    // Without braces and hyphens a UUID is 32 hexadecimal digits, and only the first eight are
    // used: "3f2a91c7…" becomes "QV-3F2A-91C7".
    QString hex = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').toUpper();
    return QStringLiteral("QV-") + hex.left(4) + u'-' + hex.mid(4, 4);
}

QString Diagnostics::zoomText(double zoom)
{
    // NaN and anything below 0.8 keep this value. Other zooms are capped at 2.0 and rounded to the
    // nearest tenth, so 1.26 gives "130%" and infinity gives "200%".
    double percent = 80;
    if (!std::isnan(zoom) && zoom >= 0.8) {
        const double capped = std::min(zoom, 2.0);
        percent = std::round(capped * 10.0) / 10.0 * 100.0;
    }
    return printfText("%.0f%%", percent);
}

QString Diagnostics::scrubSecrets(QString text, const QStringList &secrets)
{
    QStringList ordered;
    for (const QString &secret : secrets) {
        // The length test also keeps out empty strings, which would otherwise match at every
        // position of the text.
        if (secret.size() >= shortestScrubbedSecret && !ordered.contains(secret))
            ordered.append(secret);
    }
    // Longest first, so a secret that contains another is replaced whole.
    std::sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(ordered))
        text.replace(secret, QStringLiteral("«secret»"));
    return text;
}

Diagnostics::FileMode Diagnostics::fileMode(const QString &path)
{
    struct stat info {};
    // stat follows symbolic links, so the mode is that of the target. Any failure, not just a
    // missing file, returns the defaults: not existing, a dash for the mode, and ownerOnly true.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const unsigned permissions = info.st_mode & 0777;
    // The mask drops the file type and special bits, and ownerOnly means no group or other bit is
    // set. Mode 0600 gives "600" and true; 0644 gives "644" and false, since 0644 & 0077 is 044.
    return {true, QString::number(permissions, 8), (permissions & 0077) == 0};
}

QString Diagnostics::readTail(const QString &path, qint64 byteCount)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The size is taken once and bounds the read, so lines appended meanwhile are left out. With a
    // limit of 512000, a 600000-byte file is read from offset 88000.
    const qint64 size = std::max<qint64>(file.size(), 0);
    const bool partial = size > byteCount;
    file.seek(partial ? size - byteCount : 0);
    const QByteArray bytes = file.read(partial ? byteCount : size);
    if (bytes.isEmpty())
        return {};
    QString text = QString::fromUtf8(bytes);
    // The cut can fall inside a line or a UTF-8 sequence, and half a secret would escape
    // scrubSecrets, so everything up to the first line feed is dropped. A tail without a line feed
    // yields an empty text.
    if (partial) {
        const qsizetype newline = text.indexOf(u'\n');
        text = newline < 0 ? QString() : text.mid(newline + 1);
    }
    return text;
}

QString Diagnostics::hardwareModel()
{
    const QString model = MachineInfo::productName();
    return model.isEmpty() ? QStringLiteral("unknown") : model;
}

Diagnostics::KeyringFacts Diagnostics::keyringFacts(const KeychainVault &vault, const QStringList &paused)
{
    // Gathers everything the report needs from the vault in one place, so makeReport works from
    // plain values and never queries the vault itself.
    return {vault.storedSecrets(), keysSummary(vault, paused)};
}

QString Diagnostics::keysSummary(const KeychainVault &vault, const QStringList &paused)
{
    QStringList items;
    // Every data provider gets an entry: "no" without a stored key, even if it is paused,
    // otherwise "yes(off)" when paused and "yes(on)" when not. Only names and states are written,
    // not key values.
    for (const auto provider : KeychainVault::dataProviders()) {
        QString state = QStringLiteral("no");
        if (vault.hasProviderKey(provider))
            state = paused.contains(KeychainVault::enablementId(provider)) ? QStringLiteral("yes(off)")
                                                                            : QStringLiteral("yes(on)");
        items.append(KeychainVault::id(provider) + u' ' + state);
    }
    QString kite = QStringLiteral("no");
    if (vault.kiteCredentialsComplete())
        kite = paused.contains(QString::fromLatin1(KeychainVault::kiteEnablementId)) ? QStringLiteral("yes(off)")
                                                                                      : QStringLiteral("yes(on)");
    items.append(QStringLiteral("zerodhaKite ") + kite);
    // Unlike the data providers, LLM providers are listed only when they have a key, so a missing
    // entry means no key.
    for (const QString &provider : vault.providersWithLLMKeys())
        items.append(QStringLiteral("llm:") + provider + QStringLiteral(" yes"));
    return items.join(QStringLiteral(" · "));
}

QString Diagnostics::reportHeader(const QString &ref, const DiagnosticInputs &inputs, const KeyringFacts &keyring,
                                  const Clock &clock)
{
    // A list rather than a map, because insertion order is print order and the "capability" key
    // repeats once per provider row.
    QList<std::pair<QString, QString>> pairs;
    const auto add = [&pairs](const char *key, QString value) { pairs.append({QString::fromUtf8(key), value}); };

    // Read once, so the printed time and its GMT offset describe the same moment.
    const QDateTime now = clock.now();
    const auto &state = inputs.state;

    add("ref", ref);
    add("generated", now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + gmtOffsetText(now));
    add("app / core", inputs.appVersion + QStringLiteral(" / ") + (state ? state->version : QStringLiteral("not running")));
    // A name supplied in the inputs wins; the machine is queried only when that field is empty.
    const QString os = inputs.osName.isEmpty() ? MachineInfo::osName() : inputs.osName;
    const QString model = inputs.hardwareModel.isEmpty() ? hardwareModel() : inputs.hardwareModel;
    add("Linux", os + QStringLiteral(" · ") + model);
    add("account", inputs.email ? *inputs.email + QStringLiteral(" · ") + inputs.providerLabel +
                                      QStringLiteral(" · since ") + inputs.connectedSinceText
                                : QStringLiteral("signed out"));
    add("llm", state ? state->llmProvider + QStringLiteral(" / ") + state->llmModel +
                           QStringLiteral(" · key present: ") +
                           (state->llmKeySet ? QStringLiteral("yes") : QStringLiteral("no"))
                     : QStringLiteral("unknown"));
    add("keys", keyring.keysSummary);
    // The connection and the last state reply are independent inputs, so "disconnected" can stand
    // beside an uptime. Without a state the row falls back to uptime 0, a dash for the mode and
    // "no" for caps_locked, which is also how an unknown lock flag reads.
    add("core", connectionWord(inputs.connection) + QStringLiteral(" · uptime ") +
                    (state ? uptimeText(state->uptimeSeconds) : QStringLiteral("0")) + QStringLiteral("s · mode ") +
                    (state && state->mode ? *state->mode : QStringLiteral("—")) + QStringLiteral(" · caps_locked ") +
                    (state && state->capsLocked.value_or(false) ? QStringLiteral("yes") : QStringLiteral("no")));
    const FileMode env = fileMode(inputs.dataDir.filePath(QStringLiteral(".env")));
    add(".env", env.exists ? QStringLiteral("mode ") + env.octal +
                                 (env.ownerOnly ? QString() : QStringLiteral(" — BROADER THAN 600"))
                           : QStringLiteral("absent"));
    add("data dir", abbreviateHome(inputs.dataDir.absolutePath()));
    add("ui", QStringLiteral("zoom ") + zoomText(inputs.uiZoom) + QStringLiteral(" · pane ") +
                  paneWord(inputs.settingsPane));

    // An absent capability report and an empty one look the same here: no rows.
    if (inputs.capability) {
        for (const auto &row : *inputs.capability) {
            QStringList covered;
            // Follows the row's own order. A covered capability with no entry in the map counts as
            // false, giving for example "Live prices OK · News NO".
            for (const QString &capability : row.coveredCapabilities)
                covered.append(capabilityTitle(capability) + u' ' +
                               (row.capabilities.value(capability, false) ? QStringLiteral("OK") : QStringLiteral("NO")));
            add("capability",
                row.provider + QStringLiteral(" · ") + row.status + QStringLiteral(" · ") + covered.join(QStringLiteral(" · ")));
        }
    }

    QString header;
    // Padding to 14 characters plus one space starts the values in the same column. A longer key
    // would not be cut, only push its value to the right.
    for (const auto &[key, value] : std::as_const(pairs))
        header += key.leftJustified(14, u' ') + u' ' + value + u'\n';
    return header;
}

Diagnostics::Report Diagnostics::makeReport(const DiagnosticInputs &inputs, const KeyringFacts &keyring,
                                            const Clock &clock)
{
    return makeReport(makeReference(), inputs, keyring, clock);
}

Diagnostics::Report Diagnostics::makeReport(const QString &ref, const DiagnosticInputs &inputs,
                                            const KeyringFacts &keyring, const Clock &clock)
{
    // Secrets are scrubbed from the raw logs before redaction can cut them apart, and from the whole text last.
    const QStringList secrets = secretsFor(inputs, keyring);
    Report report;
    report.ref = ref;

    QString text = QStringLiteral("=== QUORVANTA DIAGNOSTIC REPORT ===\n");
    text += reportHeader(ref, inputs, keyring, clock);

    // Events are stored oldest first, so the newest are at the end: 250 events start at index 50,
    // while 80 would give -120 and are clamped to 0, keeping them all.
    const QStringList events = inputs.appEvents.mid(std::max<qsizetype>(0, inputs.appEvents.size() - quotedLines));
    report.appEvents = static_cast<int>(events.size());
    text += QStringLiteral("\n=== APP EVENTS (last %1) ===\n").arg(report.appEvents);
    if (events.isEmpty())
        text += QStringLiteral("(none recorded this launch)\n");
    for (const QString &line : events)
        text += line + u'\n';

    // For example, the ticker rule would turn a secret "ABCD-x9" into "«sym»-x9", which
    // scrubSecrets could no longer recognise.
    const QString coreLog = scrubSecrets(
        readTail(inputs.dataDir.filePath(QStringLiteral("logs/quorvanta.log")), coreLogTailBytes), secrets);
    // redactLog removes the tools and browser lines before the cap is applied, so the limit counts
    // eligible lines only. Skipping empty parts also makes an empty log an empty list, which the
    // placeholder check below relies on.
    QStringList coreLines = redactLog(coreLog).split(u'\n', Qt::SkipEmptyParts);
    coreLines = coreLines.mid(std::max<qsizetype>(0, coreLines.size() - quotedLines));
    report.coreLines = static_cast<int>(coreLines.size());
    text += QStringLiteral("\n=== CORE LOG (last %1 eligible lines) ===\n").arg(report.coreLines);
    if (coreLines.isEmpty())
        text += QStringLiteral("(no core log yet)\n");
    for (const QString &line : std::as_const(coreLines))
        text += line + u'\n';

    text += QStringLiteral("\n=== CORE STDERR (last 32 KB) ===\n");
    // Trimming makes whitespace-only output count as none. The size in the heading is fixed text
    // and no cut is made here, so the tail has to arrive already limited.
    const QString stderrText = redactLog(scrubSecrets(inputs.coreStderrTail, secrets)).trimmed();
    text += stderrText.isEmpty() ? QStringLiteral("(clean — the core has not written to stderr)\n")
                                 : stderrText + u'\n';

    text += QStringLiteral("\n=== END ") + ref + QStringLiteral(" ===\n");
    // This last pass also covers the header fields and the application events, which have not been
    // scrubbed up to this point.
    report.text = scrubSecrets(text, secrets);
    return report;
}

} // namespace quorvanta
