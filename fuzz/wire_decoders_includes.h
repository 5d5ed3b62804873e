#pragma once

// The headers of every decoder listed in wire_decoders.inc.

#include <model/ActivityResponse.h>
#include <model/CalibrationResponse.h>
#include <model/FinancialProfile.h>
#include <model/GatewayStatePayload.h>
#include <model/NewsStatePayload.h>
#include <model/PortfolioOverview.h>
#include <model/ResearchAdvanceResponse.h>
#include <model/ResearchInputsResponse.h>
#include <model/ResearchListResponse.h>
#include <model/StatePayload.h>
#include <model/StatementsIngestResult.h>
#include <model/ValuationResponse.h>
