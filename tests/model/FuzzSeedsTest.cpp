// The fuzz target picks its decoder by the first byte; every seed must decode with the decoder it picks,
// or the fuzzer starts from bodies that fail at once.

#include <model/JsonReader.h>
#include "support/TestPaths.h"

#include "../../fuzz/wire_decoders_includes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

template<class T>
bool decodes(const QByteArray &body)
{
    return decodeJson<T>(body).has_value();
}

using Decoder = bool (*)(const QByteArray &);

constexpr Decoder decoders[] = {
#define WIRE_DECODER(T) &decodes<T>,
#include "../../fuzz/wire_decoders.inc"
#undef WIRE_DECODER
};

} // namespace

TEST(FuzzSeeds, EverySeedDecodesWithTheDecoderItSelects)
{
    const QDir seeds(quorvanta::test::sourceDir() + QStringLiteral("/fuzz/seeds/wire"));
    const QStringList names = seeds.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray seed = file.readAll();
        ASSERT_FALSE(seed.isEmpty());
        const auto index = size_t(quint8(seed.at(0))) % std::size(decoders);
        EXPECT_TRUE(decoders[index](seed.mid(1))) << name.toStdString();
    }
}
