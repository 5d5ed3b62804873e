#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvanta {

// One LLM provider the core can be pointed at: the id used by the .env file, the keyring and the user
// defaults, the name shown, the OpenAI-compatible base URL, the offered models with the default, the key
// field's hint (empty for the provider that connects by signing in) and the page where a key is made.
struct ProviderOption
{
    QString id;
    QString name;
    QString baseUrl;
    QStringList models;
    QString defaultModel;
    QString keyHint;
    QString keyURL;

    bool operator==(const ProviderOption &) const = default;

    // Connects by signing in rather than by a key.
    bool signsIn() const { return keyHint.isEmpty(); }

    // The fixed catalogue, in display order.
    static const QList<ProviderOption> &catalog();
    // The entry with exactly this id, else the fallback (the "openai" entry).
    static ProviderOption lookup(const QString &id);
    static const ProviderOption &fallback();
};

} // namespace quorvanta
