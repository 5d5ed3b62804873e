#pragma once

#include "core/DiagnosticInputs.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvanta {

class Clock;
class KeychainVault;

// The redaction rules applied to everything quoted from logs, and the diagnostic report built from them.
class Diagnostics
{
public:
    // Redaction. Depends only on the text and the home folder's path; safe from any thread.
    static QString redactLine(const QString &text);
    static QString redactLog(const QString &text);
    static QString redactSymbols(const QString &text);
    // Every rule of redactLine except the ticker-like one, for a description of the machine (such as the
    // system's name), whose upper-case words are never symbols.
    static QString redactMachineText(const QString &text);
    static const QSet<QString> &symbolAllowList();

    struct Report
    {
        QString ref;
        QString text;
        int appEvents = 0;
        int coreLines = 0;
    };

    struct FileMode
    {
        bool exists = false;
        QString octal = QStringLiteral("—");
        bool ownerOnly = true;
    };

    // What the report takes from the keyring: every stored secret (to scrub them) and which keys are stored.
    struct KeyringFacts
    {
        QStringList secrets;
        QString keysSummary;
    };
    // Asks the keyring, so it belongs off the UI thread; `paused` is the vault's paused-key list.
    static KeyringFacts keyringFacts(const KeychainVault &vault, const QStringList &paused);

    // "QV-" and two groups of four hexadecimal digits.
    static QString makeReference();
    // Builds the report with a fresh reference; never fails.
    static Report makeReport(const DiagnosticInputs &inputs, const KeyringFacts &keyring, const Clock &clock);
    static Report makeReport(const QString &ref, const DiagnosticInputs &inputs, const KeyringFacts &keyring,
                             const Clock &clock);
    static QString reportHeader(const QString &ref, const DiagnosticInputs &inputs, const KeyringFacts &keyring,
                                const Clock &clock);

    static FileMode fileMode(const QString &path);
    static QString readTail(const QString &path, qint64 byteCount);
    static QString keysSummary(const KeychainVault &vault, const QStringList &paused);
    // The machine's model line, or "unknown".
    static QString hardwareModel();
    // The zoom as the report prints it, e.g. "130%".
    static QString zoomText(double zoom);
    // Replaces every occurrence of each secret (longest first) with a placeholder.
    static QString scrubSecrets(QString text, const QStringList &secrets);
    // The home folder with "~", for paths shown to the user.
    static QString abbreviateHome(const QString &text);
};

} // namespace quorvanta
