// fuzz-links: quorvanta_model
// Feeds arbitrary bodies to every reply decoder of the wire model: the first byte picks the decoder from
// wire_decoders.inc, the rest is the body. A decoder must return a value or a decoding failure, never crash,
// hang or trip a sanitizer; whatever decodes also goes through the views built from it.

#include "wire_decoders_includes.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <iterator>

using namespace quorvanta;

namespace {

template<class T>
void exercise(const T &)
{
}

void exercise(const PortfolioOverview &o)
{
    (void)PortfolioOverview::currencyTotals(o.holdings);
    (void)PortfolioOverview::allocationGroups(o.holdings);
    for (const EnrichedHolding &h : o.holdings)
        (void)ChartSubject::fromHolding(h).dayChangeAmount();
    for (const MarketIndex &i : o.indices)
        (void)o.chartSubject(ChartSubject::fromIndex(i).id);
}

void exercise(const ChartPayload &c)
{
    (void)ChartPayload::series(c.points, c.interval != QLatin1StringView("day"));
    (void)pointGaps(c.rawPoints);
}

void exercise(const CapabilityResponse &c)
{
    for (const ProviderCapabilityRow &row : c.providers) {
        (void)row.statusLabel();
        (void)row.coveredCapabilities();
    }
}

void exercise(const GatewayStatePayload &g)
{
    for (const GatewayChannelState &channel : g.channels)
        (void)channel.statusLabel();
}

void exercise(const ResearchListResponse &r)
{
    const auto stages = r.stages.value_or(QList<ResearchStage>());
    (void)ResearchStage::valuationFindings(stages);
    (void)ResearchDossier::phaseSummary(r.dossier, stages, false, QDateTime::fromSecsSinceEpoch(1765531600));
    if (r.dossier && r.dossier->updated_ts)
        (void)shortDurationLabel(*r.dossier->updated_ts);
}

// A type that reads its own body must come to the whole document's verdict: the same value or the same failure.
template<class T>
void checkAgainstDocument(const QByteArray &body, const std::expected<T, DecodeError> &result)
{
    if constexpr (requires { T::fromBody(body); }) {
        const auto viaDocument = decodeJsonDocument<T>(body);
        const bool same = result.has_value() == viaDocument.has_value() &&
                          (result ? *result == *viaDocument : result.error() == viaDocument.error());
        if (!same)
            std::abort();
    }
}

template<class T>
void decode(const QByteArray &body)
{
    const auto result = decodeJson<T>(body);
    checkAgainstDocument<T>(body, result);
    if (result)
        exercise(*result);
    else
        (void)result.error().describe();
}

using Decoder = void (*)(const QByteArray &);

constexpr Decoder decoders[] = {
#define WIRE_DECODER(T) &decode<T>,
#include "wire_decoders.inc"
#undef WIRE_DECODER
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    decoders[data[0] % std::size(decoders)](body);
    return 0;
}
