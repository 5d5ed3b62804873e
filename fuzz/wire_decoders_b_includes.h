#pragma once

// The headers the decoders of wire_decoders_b.inc need.
#include <model/ActivityResponse.h>
#include <model/CalibrationResponse.h>
#include <model/ResearchAdvanceResponse.h>
#include <model/ResearchInputsResponse.h>
#include <model/ResearchListResponse.h>
#include <model/StatementsIngestResult.h>
#include <model/ValuationResponse.h>
