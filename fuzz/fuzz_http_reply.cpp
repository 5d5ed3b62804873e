// Feeds arbitrary connection bytes to the HTTP reply reader, whole and cut in pieces, and read straight into a
// body's buffer: the pieces and the way never change what it reads, a body never holds more than came in nor more
// than its bound (nor has room for more than its bound or declared length), and bytes after a whole reply only add
// to its surplus.
// The first byte steers: its high bit makes the reply one to HEAD, the rest places the cut.
// fuzz-links: quorvanta_control
#include "control/HttpReplyReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using namespace quorvanta;

namespace {

using Progress = HttpReplyReader::Progress;
using Ending = HttpReplyReader::Ending;

struct Read
{
    Progress progress = Progress::more;
    int status = 0;
    std::optional<qint64> declaredLength;
    bool keepAlive = false;
    qsizetype surplus = 0;
    Ending ending = Ending::nothing;
    bool finishedAfterClose = false;
    QByteArray body;

    bool operator==(const Read &) const = default;
};

// The buffer hook, kept small whatever the peer declares.
QByteArray smallBuffer(qsizetype length)
{
    if (length <= 0)
        __builtin_trap(); // asked only for a body that has a length
    QByteArray buffer;
    buffer.reserve(std::min<qsizetype>(length, 4096));
    return buffer;
}

// How the bytes reach the reader: in the pieces given, or (`direct`) each piece straight into the body's buffer
// wherever the reader has room for it, a few bytes at a time.
Read readPieces(const std::vector<QByteArrayView> &pieces, bool headRequest, HttpReplyReader::BufferFor bufferFor,
                bool direct = false, qint64 maxBody = HttpReplyReader::maxBodyBytes)
{
    HttpReplyReader reader(headRequest, bufferFor, maxBody);
    Read read;
    const auto take = [&](Progress now) {
        const Progress before = read.progress;
        read.progress = now;
        if (before != Progress::more && read.progress != before)
            __builtin_trap(); // an answer past `more` is final
    };
    for (QByteArrayView piece : pieces) {
        while (direct && !piece.isEmpty() && reader.bodyRoom() > 0) {
            if (read.progress != Progress::more)
                __builtin_trap(); // room only while the body is being read
            const qint64 n = reader.readBody([&](char *into, qsizetype room) {
                const qsizetype now = std::min({room, piece.size(), qsizetype(7)});
                std::copy_n(piece.data(), now, into);
                return qint64(now);
            });
            piece = piece.sliced(qsizetype(n));
            take(reader.finished() ? Progress::done : Progress::more);
        }
        take(reader.feed(piece));
    }
    if ((read.progress == Progress::done) != reader.finished())
        __builtin_trap();
    read.status = reader.status();
    read.declaredLength = reader.declaredLength();
    read.keepAlive = reader.keepAlive();
    if (read.keepAlive && read.progress != Progress::done)
        __builtin_trap();
    read.surplus = reader.surplus();
    read.ending = reader.closed();
    read.finishedAfterClose = reader.finished();
    switch (read.progress) {
    case Progress::done:
        if (read.ending != Ending::complete)
            __builtin_trap();
        break;
    case Progress::notHttp:
        if (read.ending != Ending::notHttp)
            __builtin_trap();
        break;
    case Progress::malformed:
        if (read.ending != Ending::malformed)
            __builtin_trap();
        break;
    case Progress::tooLarge:
        if (read.ending != Ending::tooLarge)
            __builtin_trap();
        break;
    case Progress::encoded:
        if (read.ending != Ending::encoded)
            __builtin_trap();
        break;
    case Progress::more:
        if (read.ending != Ending::complete && read.ending != Ending::nothing && read.ending != Ending::cutShort)
            __builtin_trap();
        if ((read.ending == Ending::complete) != read.finishedAfterClose)
            __builtin_trap();
        break;
    }
    if (reader.closed() != read.ending)
        __builtin_trap(); // closing again tells the same
    read.body = reader.takeBody();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool headRequest = (data[0] & 0x80) != 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = (data[0] & 0x7f) * input.size() / 0x7f;

    const Read whole = readPieces({input}, headRequest, nullptr);
    if (whole.body.size() > input.size() || whole.surplus > input.size())
        __builtin_trap();
    if (whole.progress == Progress::done && whole.body.size() + whole.surplus > input.size())
        __builtin_trap();
    if (readPieces({input.first(cut), input.sliced(cut)}, headRequest, nullptr) != whole)
        __builtin_trap();
    if (readPieces({input}, headRequest, &smallBuffer) != whole)
        __builtin_trap();
    if (readPieces({input.first(cut), input.sliced(cut)}, headRequest, &smallBuffer, true) != whole)
        __builtin_trap();

    // A small bound: the same reply, or refused as too large; refused whenever the body would pass it.
    constexpr qint64 smallBound = 16;
    const Read bounded = readPieces({input.first(cut), input.sliced(cut)}, headRequest, &smallBuffer, true, smallBound);
    if (bounded.progress != Progress::tooLarge && bounded != whole)
        __builtin_trap();
    if (whole.body.size() > smallBound && bounded.progress != Progress::tooLarge)
        __builtin_trap();
    if (bounded.body.size() > smallBound || bounded.body.capacity() > smallBound)
        __builtin_trap(); // nor room for more
    if (whole.declaredLength && whole.progress == Progress::done && whole.body.capacity() > *whole.declaredLength)
        __builtin_trap(); // a body of declared length is given room for no more
    if (input.size() <= 4096) {
        std::vector<QByteArrayView> bytes;
        for (qsizetype i = 0; i < input.size(); ++i)
            bytes.push_back(input.sliced(i, 1));
        if (readPieces(bytes, headRequest, &smallBuffer) != whole)
            __builtin_trap();
    }

    // After a whole reply, more bytes only add to the surplus.
    HttpReplyReader reader(headRequest);
    if (reader.feed(input) == Progress::done) {
        const int status = reader.status();
        const qsizetype surplus = reader.surplus();
        if (reader.feed(input.first(cut)) != Progress::done || reader.feed(input) != Progress::done)
            __builtin_trap();
        if (reader.status() != status || reader.surplus() != surplus + cut + input.size())
            __builtin_trap();
        if (reader.keepAlive() != (whole.keepAlive && cut + input.size() == 0))
            __builtin_trap();
        if (reader.takeBody() != whole.body)
            __builtin_trap();
    }
    return 0;
}
