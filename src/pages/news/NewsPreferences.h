#pragma once

// The news page's two stored preferences, the selected market and whether thumbnails load, in the user
// defaults ("quorvanta.news.market", "quorvanta.news.showThumbnails"). Every view that shows them follows
// changed(), so a switch reaches every card at once.

#include <QObject>
#include <QString>

class QSettings;

namespace quorvanta {

class NewsPreferences final : public QObject
{
    Q_OBJECT
public:
    // The application's preferences (its default settings store unless one is set).
    static NewsPreferences &instance();
    // Points the preferences at another store (tests); none: the application's.
    static void setStore(QSettings *settings);

    QString market() const;
    bool showThumbnails() const;
    void setMarket(const QString &key);
    void setShowThumbnails(bool show);

Q_SIGNALS:
    void marketChanged(const QString &market);
    void showThumbnailsChanged(bool show);

private:
    NewsPreferences() = default;
    QSettings &store() const;
};

} // namespace quorvanta
