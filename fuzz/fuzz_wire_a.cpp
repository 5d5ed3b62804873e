// fuzz-links: quorvanta_model
// The first byte picks a reply decoder from wire_decoders_a.inc; the rest is the reply body. Decoded
// values also go through the views built from them.

#include "wire_decoders_a_includes.h"

#include <cstddef>
#include <cstdint>

using namespace quorvanta;

namespace {

// Types without an overload of their own land here and are only decoded. For the types named
// below, the non-template overload wins over this template.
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
    // Each index's chart subject id is looked up again in the overview it came from.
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

// Keep this below the exercise() overloads: they sit in an unnamed namespace, so only those
// declared before this template are found.
template<class T>
void decode(const QByteArray &body)
{
    const auto result = decodeJson<T>(body);
    if (result)
        exercise(*result);
    else
        (void)result.error().describe();
}

using Decoder = void (*)(const QByteArray &);

// Each WIRE_DECODER(T) entry becomes one function pointer, so reordering the list changes which
// decoder a saved input reaches.
constexpr Decoder decoders[] = {
#define WIRE_DECODER(T) &decode<T>,
#include "wire_decoders_a.inc"
#undef WIRE_DECODER
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without this check data[0] would be unreadable and size - 1 would wrap around.
    if (size < 1)
        return 0;
    constexpr size_t count = sizeof(decoders) / sizeof(decoders[0]);
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    decoders[data[0] % count](body);
    return 0;
}
