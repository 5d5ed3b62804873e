#pragma once

// The news page's two stored preferences, the selected market and whether thumbnails load, in the user
// defaults ("quorvanta.news.market", "quorvanta.news.showThumbnails"). Every view that shows them follows
// changed(), so a switch reaches every card at once.

#include <QObject>
#include <QString>
#include <QVariant>

namespace quorvanta {

class SettingsStore;

class NewsPreferences final : public QObject
{
    Q_OBJECT
public:
    // The application's preferences, in the store set (the application sets its own); while none is set, or
    // once the store set is gone, kept for this process only.
    static NewsPreferences &instance();
    static void setStore(SettingsStore *settings);

    QString market() const;
    bool showThumbnails() const;
    void setMarket(const QString &key);
    void setShowThumbnails(bool show);

Q_SIGNALS:
    void marketChanged(const QString &market);
    void showThumbnailsChanged(bool show);

private:
    NewsPreferences() = default;
    QVariant stored(const char *key, const QVariant &fallback) const;
    void store(const char *key, const QVariant &value);
};

} // namespace quorvanta
