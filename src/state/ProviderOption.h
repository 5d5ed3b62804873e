#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvanta {

// One LLM provider the core can be pointed at: the id the `.env` file, the keyring account and the user
// defaults use for it, its name, its OpenAI-compatible base URL, the models offered with the default one,
// the key field's hint and the page where the user gets a key. The catalogue is compiled in and never changes.
struct ProviderOption
{
    QString id;
    QString name;
    QString baseUrl;
    QStringList models;
    QString defaultModel;
    QString keyHint; // empty for the provider that connects by signing in
    QString keyURL;

    bool operator==(const ProviderOption &) const = default;

    // The 17 providers, in display order.
    static const QList<ProviderOption> &catalog();
    // The entry with exactly this id, else the fallback.
    static ProviderOption lookup(const QString &id);
    // The "openai" entry (or, without one, the built-in ChatGPT sign-in entry).
    static const ProviderOption &fallback();
};

} // namespace quorvanta
