#pragma once

#include <model/FinancialProfile.h>
#include <model/GatewayStatePayload.h>
#include <model/NewsStatePayload.h>
#include <model/PortfolioOverview.h>
#include <model/StatePayload.h>
