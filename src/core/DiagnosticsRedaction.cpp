// The redaction rules: placeholders for the home folder, URLs, e-mail addresses, token-like strings and
// ticker-like words, applied to every logged detail and every quoted log.
#include "core/Diagnostics.h"

#include <QDir>
#include <QRegularExpression>

namespace quorvanta {

namespace {

struct Rules
{
    QRegularExpression url{QStringLiteral(R"(\b(?:https?|ftp|file)://[^\s"'<>)\]]+)"),
                           QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression email{QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"),
                             QRegularExpression::UseUnicodePropertiesOption};
    // At least 20 letters, digits, hyphens and underscores with a digit and a letter among them: API keys
    // ("sk-proj-…_…", "AIza…_…") are redacted whole, while snake_case words, which hold no digit, stay.
    QRegularExpression token{
        QStringLiteral(R"(\b(?=[A-Za-z0-9_\-]*[0-9])(?=[A-Za-z0-9_\-]*[A-Za-z])[A-Za-z0-9_\-]{20,}\b)"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression ticker{QStringLiteral(R"(\b[A-Z][A-Z0-9&]{2,19}\b)"),
                              QRegularExpression::UseUnicodePropertiesOption};
    QString home;

    Rules()
    {
        for (auto *pattern : {&url, &email, &token, &ticker})
            pattern->optimize();
        home = QDir::homePath();
        // A home of "/" would turn every path separator into "~".
        if (home == QLatin1String("/"))
            home.clear();
    }
};

const Rules &rules()
{
    static const Rules instance;
    return instance;
}

} // namespace

const QSet<QString> &Diagnostics::symbolAllowList()
{
    static const QSet<QString> words{
        "INFO",     "DEBUG",    "WARN",    "WARNING", "ERROR",   "CRITICAL", "FATAL",  "TRACE",  "NOTSET",
        "GET",      "POST",     "PUT",     "DELETE",  "PATCH",   "HEAD",     "OPTIONS", "HTTP",  "HTTPS",
        "SSL",      "TLS",      "TCP",     "UDP",     "DNS",     "URL",      "URI",    "API",    "SDK",
        "CLI",      "RPC",      "JSON",    "XML",     "HTML",    "CSV",      "PDF",    "UTF",    "ASCII",
        "SHA",      "MD5",      "RSA",     "UUID",    "JWT",     "OAUTH",    "PKCE",   "BASE64", "MACOS",
        "OSX",      "IOS",      "CPU",     "GPU",     "RAM",     "PID",      "OS",     "FD",     "WAL",
        "IPC",      "EACCES",   "ENOENT",  "EPIPE",   "EAGAIN",  "EEXIST",   "EINVAL", "ETIMEDOUT", "SIGKILL",
        "SIGTERM",  "SIGSEGV",  "SIGABRT", "SIGINT",  "SIGPIPE", "QUORVANTA", "READY", "RESEARCH", "PAPER",
        "LIVE",     "MODE",     "OFF",     "ONLY",    "NONE",    "NULL",     "TRUE",   "FALSE",  "YES",
        "IPO",      "LLM",      "ENV",     "KEY",     "NSE",     "BSE",      "INR",    "USD",    "EUR",
        "GBP",      "IST",      "UTC",     "GMT",
    };
    return words;
}

QString Diagnostics::abbreviateHome(const QString &text)
{
    const QString &home = rules().home;
    if (home.isEmpty())
        return text;
    QString out = text;
    out.replace(home, QStringLiteral("~"));
    return out;
}

QString Diagnostics::redactSymbols(const QString &text)
{
    const auto &allow = symbolAllowList();
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    auto matches = rules().ticker.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        out.append(QStringView(text).sliced(copied, match.capturedStart() - copied));
        const QStringView word = match.capturedView();
        if (allow.contains(word.toString()))
            out.append(word);
        else
            out.append(QStringLiteral("«sym»"));
        copied = match.capturedEnd();
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).sliced(copied));
    return out;
}

QString Diagnostics::redactMachineText(const QString &text)
{
    const Rules &r = rules();
    QString out = abbreviateHome(text);
    out.replace(r.url, QStringLiteral("«url»"));
    out.replace(r.email, QStringLiteral("«email»"));
    out.replace(r.token, QStringLiteral("«redacted»"));
    return out;
}

QString Diagnostics::redactLine(const QString &text)
{
    return redactSymbols(redactMachineText(text));
}

QString Diagnostics::redactLog(const QString &text)
{
    // No rule matches across a line feed, so the kept lines are redacted in one pass.
    QStringList kept;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.contains(u" quorvanta.tools ") || line.contains(u" quorvanta.browser "))
            continue;
        kept.append(line.toString());
    }
    return redactLine(kept.join(u'\n'));
}

} // namespace quorvanta
