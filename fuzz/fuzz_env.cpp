// fuzz-links: quorvanta_core
// The .env parser on arbitrary text: never crashes, and every value written by the quoting rule reads back
// exactly, whatever it holds.
#include <core/EnvFile.h>

#include <cstdint>
#include <cstdlib>

using namespace quorvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QMap<QString, QString> entries = EnvFile::parse(text);

    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!EnvFile::isValidKey(it.key()))
            continue;
        const auto again = EnvFile::parse(it.key() + u'=' + EnvFile::quote(it.value()));
        if (again.size() != 1 || again.value(it.key()) != it.value())
            std::abort();
    }

    const auto quoted = EnvFile::parse(QStringLiteral("K=") + EnvFile::quote(text) + QStringLiteral("\nB=1"));
    if (quoted.value(QStringLiteral("K")) != text || quoted.value(QStringLiteral("B")) != QLatin1String("1"))
        std::abort();
    return 0;
}
