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
        // The candidate as the open request sends it: decode, encode, decode again.
        if (auto candidate = decodeJson<IPOCandidate>(body)) {
            if (auto encoded = encodeJson(*candidate))
                (void)decodeJson<IPOCandidate>(*encoded);
        }
        break;
    }
    return 0;
}
