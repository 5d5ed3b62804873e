// Feeds arbitrary core output through the handshake reader and the standard-error detail.
// fuzz-links: quorvanta_core
#include "core/CoreSupervisor.h"
#include "core/Handshake.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    quorvanta::Handshake handshake;
    for (const QByteArray &line : bytes.split('\n')) {
        const auto outcome = handshake.feed(QString::fromUtf8(line));
        if (outcome == quorvanta::Handshake::Outcome::Ready && (!handshake.token || !handshake.corePort()))
            __builtin_trap(); // ready always carries a token and a port of the range
        if (outcome == quorvanta::Handshake::Outcome::PortOutOfRange && handshake.corePort())
            __builtin_trap();
        if (outcome != quorvanta::Handshake::Outcome::Pending)
            break;
    }
    const QString text = QString::fromUtf8(bytes);
    if (const auto detail = quorvanta::CoreSupervisor::stderrDetail(text); detail && detail->size() > text.size())
        __builtin_trap();
    (void)quorvanta::Handshake::parsePort(text);
    return 0;
}
