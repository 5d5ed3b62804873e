// fuzz-links: quorvanta_model
// Feeds arbitrary bodies to the research reply decoders: the first byte picks the decoder, the rest is the body.
// A decoder must either return a value or a decoding failure; it must never crash, hang or trip a sanitizer.

#include "wire_decoders_b_includes.h"

#include <model/JsonReader.h>

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

using Decoder = void (*)(const QByteArray &);

template<class T>
void decodeAndTouch(const QByteArray &body)
{
    const auto result = quorvanta::decodeJson<T>(body);
    if (!result)
        (void)result.error().describe();
}

// The derived views that read decoded values also run on whatever decoded.
template<>
void decodeAndTouch<quorvanta::ResearchListResponse>(const QByteArray &body)
{
    const auto result = quorvanta::decodeJson<quorvanta::ResearchListResponse>(body);
    if (!result) {
        (void)result.error().describe();
        return;
    }
    const auto stages = result->stages.value_or(QList<quorvanta::ResearchStage>());
    (void)quorvanta::ResearchStage::valuationFindings(stages);
    (void)quorvanta::ResearchDossier::phaseSummary(result->dossier, stages, false, QDateTime::fromSecsSinceEpoch(1765531600));
    if (result->dossier && result->dossier->updated_ts)
        (void)quorvanta::shortDurationLabel(*result->dossier->updated_ts);
}

const Decoder decoders[] = {
#define WIRE_DECODER(T) &decodeAndTouch<quorvanta::T>,
#include "wire_decoders_b.inc"
#undef WIRE_DECODER
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const Decoder decode = decoders[data[0] % std::size(decoders)];
    decode(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}
