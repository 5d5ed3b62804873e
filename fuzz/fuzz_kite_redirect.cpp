// fuzz-links: quorvanta_accounts
// The broker login's loopback redirect: the first delivery of a connection, its request line and its judgement.
#include <accounts/KiteLogin.h>
#include <accounts/KiteRedirectListener.h>

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace quorvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray delivery(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString line = KiteRedirectListener::requestLine(delivery);
    const KiteLogin::RedirectOutcome outcome = KiteLogin::parseRedirect(line);
    if (outcome.kind == KiteLogin::RedirectOutcome::Kind::token && outcome.token.isEmpty())
        __builtin_trap(); // a token outcome always carries a token
    if (outcome.kind == KiteLogin::RedirectOutcome::Kind::failure && !outcome.error)
        __builtin_trap();
    return 0;
}
