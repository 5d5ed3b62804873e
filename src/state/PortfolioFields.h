#pragma once

// The state's portfolio and market fields (AppState::portfolio()).

#include "model/PortfolioOverview.h"

#include <QByteArray>
#include <QString>

#include <any>
#include <optional>

namespace quorvanta {

struct PortfolioFields
{
    std::optional<PortfolioSnapshot> portfolioSnapshot;
    bool portfolioBusy = false;
    std::optional<QString> portfolioSyncMessage;
    // Not tracked on its own: the import the message tells of skipped rows (the core's warnings), set with it.
    bool portfolioSyncPartial = false;
    std::optional<QString> activityWarning;
    std::optional<PortfolioOverview> portfolioOverview;
    bool overviewBusy = false;
    std::optional<QString> overviewError;
    bool overviewInFlight = false;
    bool kiteLoginBusy = false;
    std::optional<QString> kiteLoginError;
    // Not tracked: the digests of the last overview and portfolio state applied, so an equal reply is neither
    // decoded nor applied again.
    QByteArray overviewDigest;
    QByteArray snapshotDigest;
    // Not tracked: what the overview derivation (AppState::setOverviewDerivation) made of `portfolioOverview`,
    // held only while its change is announced; empty otherwise.
    std::any overviewDerived;
};

} // namespace quorvanta
