#pragma once

// The state's fields of the providers, the profile and the gateway (AppState::providers()).

#include "model/FinancialProfile.h"
#include "model/GatewayStatePayload.h"

#include <QString>

#include <optional>

namespace quorvanta {

struct ProviderFields
{
    std::optional<CapabilityResponse> capability;
    bool capabilityBusy = false;
    std::optional<QString> capabilityError;
    std::optional<FinancialProfile> financialProfile;
    bool profileBusy = false;
    std::optional<GatewayStatePayload> gateway;
    bool gatewayBusy = false;
};

} // namespace quorvanta
