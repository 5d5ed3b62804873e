/*
 * Reads and writes two news preferences through a settings store while one is set, else through a
 * map in this process. Nothing is cached, so a getter reflects the latest write. Each setter
 * compares first, then writes, then emits, so a slot that reads the preference back already gets
 * the new value.
 */
#include "pages/news/NewsPreferences.h"

#include "core/SettingsStore.h"
#include "pages/news/NewsRules.h"

#include <QPointer>
#include <QVariantMap>

namespace quorvanta {

namespace {

// QPointer turns null when the store is destroyed, so later calls use the map instead of a
// dangling pointer.
QPointer<SettingsStore> &preferenceStore()
{
    static QPointer<SettingsStore> settings;
    return settings;
}

// Where the preferences live while no store is set: this process only.
QVariantMap &unstoredPreferences()
{
    static QVariantMap values;
    return values;
}

} // namespace

NewsPreferences &NewsPreferences::instance()
{
    static NewsPreferences preferences;
    return preferences;
}

void NewsPreferences::setStore(SettingsStore *settings)
{
    // Emits nothing and copies nothing from the map, so set the store before views read from it.
    preferenceStore() = settings;
}

QVariant NewsPreferences::stored(const char *key, const QVariant &fallback) const
{
    if (const SettingsStore *settings = preferenceStore())
        return settings->value(QLatin1StringView(key), fallback);
    return unstoredPreferences().value(QLatin1StringView(key), fallback);
}

void NewsPreferences::store(const char *key, const QVariant &value)
{
    if (SettingsStore *settings = preferenceStore())
        settings->setValue(QLatin1StringView(key), value);
    else
        unstoredPreferences().insert(QLatin1StringView(key), value);
}

QString NewsPreferences::market() const
{
    return NewsRules::normalizedMarket(stored(NewsRules::marketKey, QStringLiteral("india")).toString());
}

bool NewsPreferences::showThumbnails() const
{
    return stored(NewsRules::thumbnailsKey, true).toBool();
}

void NewsPreferences::setMarket(const QString &key)
{
    // Normalized before comparing: an unknown key while "india" is selected writes and emits
    // nothing.
    const QString market = NewsRules::normalizedMarket(key);
    if (market == this->market())
        return;
    store(NewsRules::marketKey, market);
    Q_EMIT marketChanged(market);
}

void NewsPreferences::setShowThumbnails(bool show)
{
    if (show == showThumbnails())
        return;
    store(NewsRules::thumbnailsKey, show);
    Q_EMIT showThumbnailsChanged(show);
}

} // namespace quorvanta

#include "moc_NewsPreferences.cpp"
