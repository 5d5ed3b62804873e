#include "pages/news/NewsPreferences.h"

#include "pages/news/NewsRules.h"

#include <QSettings>

#include <memory>

namespace quorvanta {

namespace {

QSettings *&storeOverride()
{
    static QSettings *settings = nullptr;
    return settings;
}

} // namespace

NewsPreferences &NewsPreferences::instance()
{
    static NewsPreferences preferences;
    return preferences;
}

void NewsPreferences::setStore(QSettings *settings)
{
    storeOverride() = settings;
}

QSettings &NewsPreferences::store() const
{
    if (QSettings *s = storeOverride())
        return *s;
    static QSettings application;
    return application;
}

QString NewsPreferences::market() const
{
    return NewsRules::normalizedMarket(store().value(QLatin1String(NewsRules::marketKey), QStringLiteral("india")).toString());
}

bool NewsPreferences::showThumbnails() const
{
    return store().value(QLatin1String(NewsRules::thumbnailsKey), true).toBool();
}

void NewsPreferences::setMarket(const QString &key)
{
    const QString market = NewsRules::normalizedMarket(key);
    if (market == this->market())
        return;
    store().setValue(QLatin1String(NewsRules::marketKey), market);
    Q_EMIT marketChanged(market);
}

void NewsPreferences::setShowThumbnails(bool show)
{
    if (show == showThumbnails())
        return;
    store().setValue(QLatin1String(NewsRules::thumbnailsKey), show);
    Q_EMIT showThumbnailsChanged(show);
}

} // namespace quorvanta

#include "moc_NewsPreferences.cpp"
