#pragma once

#include <model/NewsStatePayload.h>

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;

namespace quorvanta {

class AppState;

class FormSection;

// The "News providers" and "RSS feeds" sections: read-only rows of the core's news state, and a switch per feed
// that turns it on or off at the core. Rows are kept by the provider's identifier and the feed's URL and
// updated in place; they are rebuilt only when the set or order of rows changes.
class NewsSections final : public QObject
{
    Q_OBJECT
public:
    NewsSections(AppState &app, FormSection *providers, FormSection *feeds);

    QLabel *providersPlaceholder() const { return m_providersPlaceholder; }
    QLabel *feedsPlaceholder() const { return m_feedsPlaceholder; }
    QWidget *providerRow(const QString &provider) const { return m_providerRows.value(provider); }
    QCheckBox *feedSwitch(const QString &url) const { return m_feedSwitches.value(url); }

private:
    void refresh();
    void refreshProviders(const std::optional<NewsStatePayload> &state);
    void refreshFeeds(const std::optional<NewsStatePayload> &state);
    QCoro::Task<> flip(QString url, bool enabled);

    AppState &m_app;
    FormSection *m_providers;
    FormSection *m_feeds;
    QLabel *m_providersPlaceholder = nullptr;
    QLabel *m_feedsPlaceholder = nullptr;
    QStringList m_providerOrder;
    QStringList m_feedOrder;
    QHash<QString, QWidget *> m_providerRows;
    QHash<QString, QCheckBox *> m_feedSwitches;
};

} // namespace quorvanta
