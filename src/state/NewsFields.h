#pragma once

// The state's news fields (AppState::news()).

#include "model/NewsStatePayload.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace quorvanta {

struct NewsFields
{
    std::optional<NewsStatePayload> newsState;
    QMap<QString, NewsGatherResult> newsByMarket;
    QString activeNewsMarket = QStringLiteral("india");
    bool newsBusy = false;
    bool newsRefreshing = false;
    std::optional<QDateTime> newsLastRefresh;
    bool newsRefreshFailed = false;
    std::optional<QDateTime> newsNextRefreshAt;
};

} // namespace quorvanta
