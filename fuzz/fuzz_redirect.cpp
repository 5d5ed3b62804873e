// Fuzzes what the sign-in listener does with the bytes a local peer sends: the request line is cut from
// the first delivery and judged as the OAuth redirect.
// fuzz-links: quorvanta_accounts
#include "accounts/LoopbackListener.h"
#include "accounts/OAuthCallback.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray delivery = bytes.left(quorvanta::LoopbackListener::maxRequestBytes);
    const QString line = quorvanta::LoopbackListener::requestLine(delivery);
    if (line.contains(QStringLiteral("\r\n")))
        std::abort();

    const quorvanta::OAuthCallback verdict =
        quorvanta::parseOAuthCallback(line, QStringLiteral("7D3C1E2A-55B0-4E8B-9A41-0C6F2D9B8E17"));
    using Kind = quorvanta::OAuthCallback::Kind;
    if (verdict.kind == Kind::Code && verdict.value.isEmpty())
        std::abort(); // a code is never empty
    if (verdict.kind == Kind::NotTheRedirect && !verdict.value.isEmpty())
        std::abort();
    (void)quorvanta::LoopbackListener::replyBytes(verdict.value);
    return 0;
}
