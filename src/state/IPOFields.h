#pragma once

// The state's IPO fields (AppState::ipo()).

#include "ipo/IPODiscoveryResponse.h"
#include "ipo/IPOListResponse.h"
#include "ipo/IPOStateResponse.h"

#include <QString>

#include <optional>

namespace quorvanta {

struct IPOFields
{
    std::optional<IPOListResponse> ipoList;
    std::optional<IPODiscoveryResponse> ipoDiscovery;
    std::optional<IPODiscoveryResponse> ipoCurrent;
    bool ipoCurrentBusy = false;
    std::optional<IPOStateResponse> ipoDetail;
    std::optional<QString> ipoOpenOfferingID;
    bool ipoListBusy = false;
    bool ipoSearchBusy = false;
    bool ipoDetailBusy = false;
    bool ipoMutationBusy = false;
    std::optional<QString> ipoError;
    std::optional<QString> ipoRunOfferingID;
    int ipoRunTurns = 0;
    std::optional<QString> ipoRunError;
    bool ipoRunWaiting = false;
    // The IPO run's own ticket, so that stopping one run never ends the other.
    qint64 ipoRunTicket = 0;
};

} // namespace quorvanta
