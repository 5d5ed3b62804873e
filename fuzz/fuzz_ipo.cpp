// fuzz-links: quorvanta_ipo quorvanta_model Qt6::Core
// The IPO reply decoders on arbitrary bodies. The first byte picks the decoder, the rest is the body.
#include <ipo/IPODiscoveryResponse.h>
#include <ipo/IPOListResponse.h>
#include <ipo/IPOStateResponse.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace quorvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        (void)decodeJson<IPOListResponse>(body);
        break;
    case 1:
        (void)decodeJson<IPODiscoveryResponse>(body);
        break;
    case 2:
        (void)decodeJson<IPOStateResponse>(body);
        break;
    default:
        // The candidate as the open request sends it: what is sent reads back the same, apart from the three
        // display texts and exchange names the comma-joined segment cannot carry.
        if (auto candidate = decodeJson<IPOCandidate>(body)) {
            auto encoded = encodeJson(*candidate);
            if (!encoded)
                __builtin_trap();
            auto back = decodeJson<IPOCandidate>(*encoded);
            if (!back)
                __builtin_trap();
            bool plainExchanges = true;
            for (const QString &name : candidate->exchanges) {
                auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
                if (name.isEmpty() || name.contains(QLatin1Char(',')) || blank(name.front()) || blank(name.back()))
                    plainExchanges = false;
            }
            back->symbol = candidate->symbol;
            back->priceBand = candidate->priceBand;
            back->issueSize = candidate->issueSize;
            if (plainExchanges && !(*back == *candidate))
                __builtin_trap();
        }
        break;
    }
    return 0;
}
