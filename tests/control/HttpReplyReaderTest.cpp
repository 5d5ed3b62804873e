// Reading one HTTP/1.x reply from a connection's bytes: where each framing ends the body, what makes a reply
// unreadable, what the bytes amount to when the peer closes, and that the pieces the bytes come in never change
// any of it.
#include "control/HttpReplyReader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace quorvanta;

namespace {

using ReplyProgress = HttpReplyReader::Progress;
using ReplyEnding = HttpReplyReader::Ending;

// The tests compare these names instead of the enum values, so a failure prints "done" against
// "malformed". The switch has no default, which lets the compiler warn about a value without a
// case.
const char *progressName(ReplyProgress progress)
{
    switch (progress) {
    case ReplyProgress::more:
        return "more";
    case ReplyProgress::done:
        return "done";
    case ReplyProgress::notHttp:
        return "notHttp";
    case ReplyProgress::malformed:
        return "malformed";
    case ReplyProgress::tooLarge:
        return "tooLarge";
    case ReplyProgress::encoded:
        return "encoded";
    }
    // Reached only by a value without a case. Two such values would both read "?" and compare
    // equal, so a new value needs its own line above.
    return "?";
}

// Does for endings what `progressName` does for progress. The four failures exist in both enums
// under the same names; the others differ, because a reply that was still reading `more` can end
// as complete, nothing or cutShort.
const char *endingName(ReplyEnding ending)
{
    switch (ending) {
    case ReplyEnding::complete:
        return "complete";
    case ReplyEnding::nothing:
        return "nothing";
    case ReplyEnding::cutShort:
        return "cutShort";
    case ReplyEnding::notHttp:
        return "notHttp";
    case ReplyEnding::malformed:
        return "malformed";
    case ReplyEnding::tooLarge:
        return "tooLarge";
    case ReplyEnding::encoded:
        return "encoded";
    }
    // As above, a new ending without a case would compare equal to any other that has none.
    return "?";
}

// All the reader tells of one connection: after its last piece, then once the peer has closed it.
struct ReadOutcome
{
    // The answer to the last piece. It stays `more` if there was no piece, which is what
    // `byteAtATime` makes of empty input.
    ReplyProgress progress = ReplyProgress::more;
    bool steady = true; // once past `more`, every later piece got the same answer
    int status = 0;
    // Unset when the reply declared no length, and also when chunked outranks one: the row with
    // Content-Length: 100 and chunked expects none.
    std::optional<qint64> declaredLength;
    bool keepAlive = false;
    // Bytes that came after the end of the reply. In "okHTTP/1.1 200" with a length of 2, the 12
    // bytes after "ok" are surplus.
    qsizetype surplus = 0;
    ReplyEnding ending = ReplyEnding::nothing;
    QByteArray body; // taken after the close

    // Compares every field, so a field added here takes part in the comparison of whole and split
    // replies without further work. `PrintTo` has to be extended by hand.
    bool operator==(const ReadOutcome &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadOutcome. Without it a failure would show the struct as raw bytes.
void PrintTo(const ReadOutcome &o, std::ostream *os)
{
    *os << "{" << progressName(o.progress) << (o.steady ? "" : " (unsteady)") << ", status " << o.status
        << ", declared " << (o.declaredLength ? std::to_string(*o.declaredLength) : "none") << ", keepAlive "
        << o.keepAlive << ", surplus " << o.surplus << ", " << endingName(o.ending) << ", body \""
        << o.body.toStdString() << "\"}";
}

// Feeds the pieces in order and then records everything the reader tells. The order at the end
// matters: the state is read while the connection is still open, then the close is reported, and
// the body is taken last, because a body without a length is complete only at the close.
ReadOutcome readPieces(const std::vector<QByteArrayView> &pieces, bool headRequest = false)
{
    HttpReplyReader reader(headRequest);
    ReadOutcome out;
    for (const QByteArrayView piece : pieces) {
        // Starts out as `more`, so the first piece can't be counted as a change.
        const ReplyProgress before = out.progress;
        out.progress = reader.feed(piece);
        // The answers more, more, done, done are steady; done followed by malformed is not. Once a
        // reply is done or refused, later bytes may add to the surplus but must not change the
        // answer.
        if (before != ReplyProgress::more && out.progress != before)
            out.steady = false;
    }
    out.status = reader.status();
    out.declaredLength = reader.declaredLength();
    out.keepAlive = reader.keepAlive();
    out.surplus = reader.surplus();
    // Must come after the getters above, which record the state before the close, and before the
    // body is taken.
    out.ending = reader.closed();
    out.body = reader.takeBody();
    return out;
}

// The view doesn't own its bytes, so the caller has to keep them alive while the pieces are read.
// The same goes for the two helpers below.
std::vector<QByteArrayView> inOnePiece(QByteArrayView bytes)
{
    return {bytes};
}

// One byte at a time, with an empty piece between each two.
std::vector<QByteArrayView> byteAtATime(QByteArrayView bytes)
{
    // "ab" becomes the four pieces "a", "", "b" and "". Empty input gives no pieces at all.
    std::vector<QByteArrayView> pieces;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        pieces.push_back(bytes.sliced(i, 1));
        // An empty piece must leave the reader as it was, in whatever state it arrives, even after
        // the last byte.
        pieces.push_back({});
    }
    return pieces;
}

// `at` may run from 0 to the size, both included; at either end one of the two pieces is empty.
std::vector<QByteArrayView> inTwoPieces(QByteArrayView bytes, qsizetype at)
{
    return {bytes.first(at), bytes.sliced(at)};
}

// Whole replies, and what reading each gives.
struct WholeReply
{
    const char *what;
    // Turned into a view by its length up to the terminating zero, so a row can't hold a zero
    // byte.
    const char *bytes;
    // The answer after the last byte. Rows expecting `more` are those whose body has no end but
    // the close.
    ReplyProgress progress;
    // Compared only for replies read without a failure. A row that expects a failure can leave out
    // the status, length and surplus, and its defaults claim nothing about them.
    int status = 0;
    const char *body = "";
    bool keepAlive = false;
    std::optional<qint64> declaredLength = std::nullopt;
    qsizetype surplus = 0;
    ReplyEnding ending = ReplyEnding::complete; // for a reply read without a failure
    // Nothing in the bytes tells that the request was HEAD, so the reader has to be told when it
    // is made.
    bool headRequest = false;
};

// The fields are named, and must be in declaration order, so each row shows only what matters to
// it. The chunk sizes are hexadecimal: "A" announces the ten bytes of ", world!!!", which after
// the five of "hello" make a body of 15, and "b" and "C" stand for 11 and 12.
const std::vector<WholeReply> &wholeReplies()
{
    // The answer for a body that runs to the close, however much of it has come, since more could
    // still follow. Its row still ends as complete, because the close is what finishes it.
    constexpr auto more = ReplyProgress::more;
    // A reply is done at its own end and not at the end of the bytes. keepAlive is then true only
    // if the version and the Connection header allow it and nothing came after the reply.
    constexpr auto done = ReplyProgress::done;
    // Told as soon as the bytes can't begin with "HTTP/": "S" fails at its first byte and "HTTX"
    // at its fourth. "HTTP/2 200" gets past the name and is malformed instead.
    constexpr auto notHttp = ReplyProgress::notHttp;
    // For heads and framing that can't be read in one certain way, such as two different lengths
    // or a space before a header's colon. Two equal lengths agree, so they are accepted.
    constexpr auto malformed = ReplyProgress::malformed;
    // The number was readable but too big. The length 999999999999999999 is too large, while
    // 1000000000000000000, with its 19 digits, is malformed. In the chunk row, 8000001 is
    // hexadecimal for 134217729, one more than 2 to the power of 27.
    constexpr auto tooLarge = ReplyProgress::tooLarge;
    // The body is framed but carries a coding the reader won't undo. "gzip, chunked" is encoded,
    // while "chunked, gzip" is malformed because chunked must come last. Content-Encoding counts
    // only if there is a body: a 304 naming gzip is read as usual.
    constexpr auto encoded = ReplyProgress::encoded;
    // Which rule ends the body is decided in an order these rows fix: a reply to HEAD, a 204 or a
    // 304 has none, whatever its headers say; then a transfer coding outranks Content-Length; then
    // the length counts; and without either the body runs to the close. Headers of interim replies
    // must not touch the final one, so a row gives a 103 its own length, close and chunked and
    // expects none of them to matter.
    static const std::vector<WholeReply> replies{
        // Content-Length
        {.what = "a declared length",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello",
         .progress = done, .status = 200, .body = "hello", .keepAlive = true, .declaredLength = 5},
        {.what = "header names read case-blind, values trimmed",
         .bytes = "HTTP/1.1 200 OK\r\ncontent-LENGTH: \t 3 \t\r\n\r\nabc",
         .progress = done, .status = 200, .body = "abc", .keepAlive = true, .declaredLength = 3},
        {.what = "the same length twice",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = true, .declaredLength = 2},
        {.what = "bytes past the declared length are surplus and end the connection's reuse",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200",
         .progress = done, .status = 200, .body = "ok", .keepAlive = false, .declaredLength = 2, .surplus = 12},
        {.what = "a zero length ends with the head",
         .bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
         .progress = done, .status = 404, .keepAlive = true, .declaredLength = 0},
        {.what = "bytes after a zero-length reply are surplus",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nXY",
         .progress = done, .status = 200, .keepAlive = false, .declaredLength = 0, .surplus = 2},
        {.what = "a length past the body bound",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999\r\n\r\nab", .progress = tooLarge},
        {.what = "bare LF line ends",
         .bytes = "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc",
         .progress = done, .status = 200, .body = "abc", .keepAlive = true, .declaredLength = 3},
        {.what = "a status line without a reason",
         .bytes = "HTTP/1.1 204\r\n\r\n", .progress = done, .status = 204, .keepAlive = true},

        // chunked
        {.what = "chunks with extensions, then trailers",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "5;name=value\r\nhello\r\nA ; x=\"y\"\r\n, world!!!\r\n0\r\nX-Checksum: abc\r\nX-Other: 1\r\n\r\n",
         .progress = done, .status = 200, .body = "hello, world!!!", .keepAlive = true},
        {.what = "chunk sizes with leading zeros, in either case",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n0003\r\nabc\r\nb\r\n01234567890\r\n"
                  "C\r\nabcdefghijkl\r\n0000\r\n\r\n",
         .progress = done, .status = 200, .body = "abc01234567890abcdefghijkl", .keepAlive = true},
        {.what = "chunked outranks a declared length, and the connection ends with the reply",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         .progress = done, .status = 200, .body = "abc", .keepAlive = false},
        {.what = "a chunk past the body bound",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000001\r\nab", .progress = tooLarge},
        {.what = "chunked last after another coding is refused",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nzz\r\n0\r\n\r\n",
         .progress = encoded},
        {.what = "codings over two header lines, chunked last",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nzz\r\n0\r\n\r\n",
         .progress = encoded},
        {.what = "bytes after the last chunk are surplus",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\nX",
         .progress = done, .status = 200, .body = "a", .keepAlive = false, .surplus = 1},
        {.what = "chunked with bare LF line ends",
         .bytes = "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\nabc\n0\nX-T: 1\n\n",
         .progress = done, .status = 200, .body = "abc", .keepAlive = true},

        // until the close
        {.what = "no length: the body runs to the close",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it",
         .progress = more, .status = 200, .body = "all of it"},
        {.what = "a transfer coding other than chunked is refused, whatever the length",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabcdef",
         .progress = encoded},
        {.what = "HTTP/1.0 without a length",
         .bytes = "HTTP/1.0 200 OK\r\n\r\nold", .progress = more, .status = 200, .body = "old"},

        // keeping the connection
        {.what = "HTTP/1.0 closes after the reply",
         .bytes = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = false, .declaredLength = 2},
        {.what = "HTTP/1.0 asking to keep the connection",
         .bytes = "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = true, .declaredLength = 2},
        {.what = "Connection: close",
         .bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = false, .declaredLength = 2},
        {.what = "close among other connection options",
         .bytes = "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nConnection: TE, Close\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = false, .declaredLength = 2},

        // interim replies
        {.what = "100 Continue, then the reply",
         .bytes = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = true, .declaredLength = 2},
        {.what = "an interim reply's headers do not carry over",
         .bytes = "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nContent-Length: 10\r\n"
                  "Connection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "HTTP/1.1 100 Continue\r\n\r\n"
                  "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = true, .declaredLength = 2},
        {.what = "an interim reply's content coding does not carry over",
         .bytes = "HTTP/1.1 103 Early Hints\r\nContent-Encoding: gzip\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = true, .declaredLength = 2},
        {.what = "101 Switching Protocols is refused",
         .bytes = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
         .progress = malformed},

        // replies without a body
        {.what = "204 ignores its Content-Length",
         .bytes = "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n",
         .progress = done, .status = 204, .keepAlive = true, .declaredLength = 5},
        {.what = "bytes after a 204 are surplus, not body",
         .bytes = "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello",
         .progress = done, .status = 204, .keepAlive = false, .declaredLength = 5, .surplus = 5},
        {.what = "304 ignores chunked",
         .bytes = "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n",
         .progress = done, .status = 304, .keepAlive = true},
        {.what = "the reply to HEAD ignores its Content-Length",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n",
         .progress = done, .status = 200, .keepAlive = true, .declaredLength = 1000, .headRequest = true},
        {.what = "bytes after the reply to HEAD are surplus",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         .progress = done, .status = 200, .keepAlive = false, .surplus = 5, .headRequest = true},

        // content codings
        {.what = "identity is no coding",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Encoding: Identity\r\nContent-Length: 2\r\n\r\nok",
         .progress = done, .status = 200, .body = "ok", .keepAlive = true, .declaredLength = 2},
        {.what = "a compressed body is refused",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nok", .progress = encoded},
        {.what = "a coding after identity, on a second line, in chunks",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Encoding: br\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         .progress = encoded},
        {.what = "a coding of a reply without a body does not matter",
         .bytes = "HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\n\r\n",
         .progress = done, .status = 304, .keepAlive = true},

        // framing the reader cannot trust
        {.what = "two different lengths",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", .progress = malformed},
        {.what = "a length that is not a number",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5a\r\n\r\nhello", .progress = malformed},
        {.what = "a negative length",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", .progress = malformed},
        {.what = "a length of 19 digits",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000000\r\n\r\n", .progress = malformed},
        {.what = "chunked not the last coding",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", .progress = malformed},
        {.what = "a coding after chunked on a later line",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n",
         .progress = malformed},
        {.what = "a chunk size that is not hexadecimal",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\nabc\r\n0\r\n\r\n",
         .progress = malformed},
        {.what = "a missing chunk size",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\nabc\r\n0\r\n\r\n", .progress = malformed},
        {.what = "a negative chunk size",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n", .progress = malformed},
        {.what = "a chunk size of 16 hexadecimal digits",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n", .progress = malformed},
        {.what = "a chunk longer than its size",
         .bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n", .progress = malformed},

        // heads that are not HTTP/1.x
        {.what = "a status code with a letter", .bytes = "HTTP/1.1 2x0 OK\r\n\r\n", .progress = malformed},
        {.what = "no space after the version", .bytes = "HTTP/1.1200 OK\r\n\r\n", .progress = malformed},
        {.what = "a four-digit status", .bytes = "HTTP/1.1 2000 OK\r\n\r\n", .progress = malformed},
        {.what = "a status below 100", .bytes = "HTTP/1.1 099 Low\r\n\r\n", .progress = malformed},
        {.what = "an HTTP/2 status line", .bytes = "HTTP/2 200\r\n\r\n", .progress = malformed},
        {.what = "a version that is not 1.x", .bytes = "HTTP/1.x 200 OK\r\n\r\n", .progress = malformed},
        {.what = "a status line cut at the version", .bytes = "HTTP/\r\n\r\n", .progress = malformed},
        {.what = "a header without a colon",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\nok", .progress = malformed},
        {.what = "a space before the colon",
         .bytes = "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok", .progress = malformed},
        {.what = "an empty header name", .bytes = "HTTP/1.1 200 OK\r\n: x\r\n\r\n", .progress = malformed},
        {.what = "a folded header line",
         .bytes = "HTTP/1.1 200 OK\r\nX-Long: a\r\n\tb\r\nContent-Length: 0\r\n\r\n", .progress = malformed},
        {.what = "a folded line that holds a colon",
         .bytes = "HTTP/1.1 200 OK\r\nX-Long: a\r\n b: c\r\nContent-Length: 0\r\n\r\n", .progress = malformed},

        // another protocol
        {.what = "an SSH banner", .bytes = "SSH-2.0-OpenSSH_9.6\r\n", .progress = notHttp},
        {.what = "told at the first byte, before any line ends", .bytes = "S", .progress = notHttp},
        {.what = "told within the protocol name", .bytes = "HTTX", .progress = notHttp},
        {.what = "the protocol name is case-sensitive", .bytes = "http/1.1 200 OK\r\n\r\n", .progress = notHttp},
        {.what = "a line end within the protocol name", .bytes = "HTT\r\n", .progress = notHttp},
        {.what = "a blank line before the status line",
         .bytes = "\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", .progress = notHttp},
        {.what = "a body without a head", .bytes = "{\"ok\": true}", .progress = notHttp},
    };
    return replies;
}

// Bytes the peer sent before it closed, and what they amount to.
struct BeforeTheClose
{
    const char *what;
    const char *bytes;
    ReplyEnding ending;
    // Not compared when the ending is cutShort, so those rows leave it out.
    const char *body = "";
};

// Each row stops at a different point of a reply. "HTT" still counts as nothing, since not even
// the protocol name is there, but "HT" after a 100 Continue is cut short, because the peer had
// already begun to answer.
const std::vector<BeforeTheClose> &beforeTheClose()
{
    constexpr auto complete = ReplyEnding::complete;
    constexpr auto nothing = ReplyEnding::nothing;
    // A chunked reply ends only with the blank line after its last chunk. Closing in the trailers
    // is therefore a cut, although the whole body "hello" and the chunk of size 0 have come.
    constexpr auto cutShort = ReplyEnding::cutShort;
    static const std::vector<BeforeTheClose> cases{
        {"not a byte", "", nothing},
        {"the first bytes of a status line", "HTT", nothing},
        {"a status line not ended", "HTTP/1.1 200 OK", cutShort},
        {"mid header", "HTTP/1.1 200 OK\r\nContent-Le", cutShort},
        {"a head without its blank line", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", cutShort},
        {"a head cut between CR and LF", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r", cutShort},
        {"only an interim reply", "HTTP/1.1 100 Continue\r\n\r\n", cutShort},
        {"an interim reply and the first bytes of the next", "HTTP/1.1 100 Continue\r\n\r\nHT", cutShort},
        {"mid body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", cutShort},
        {"mid chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", cutShort},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello", cutShort},
        {"between chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", cutShort},
        {"mid chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1", cutShort},
        {"in the trailers", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-T: 1\r\n",
         cutShort},
        {"a body that runs to the close", "HTTP/1.1 200 OK\r\n\r\nabc", complete, "abc"},
        {"an empty body that runs to the close", "HTTP/1.1 200 OK\r\n\r\n", complete},
        {"a whole reply", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", complete, "ok"},
        {"another protocol", "SSH-2.0-x", ReplyEnding::notHttp},
        {"a broken head", "HTTP/1.1 200 OK\r\nbad\r\n", ReplyEnding::malformed},
        {"a broken chunk after a good one: no part of the body is kept",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n", ReplyEnding::malformed},
    };
    return cases;
}

// The hook gets a length and nothing else, so what it was asked for and what it gave have to be
// kept in statics. They outlive a reader and a test: whoever checks `lengths` must clear it first.
struct BufferRequests
{
    static inline std::vector<qsizetype> lengths;
    // The address of the latest buffer, for comparing only; the tests don't read through it.
    static inline const char *storage = nullptr;
};

// The hook given to the reader in these tests. It records the length asked for and returns an
// empty array with room for that many bytes.
QByteArray reservedBuffer(qsizetype length)
{
    BufferRequests::lengths.push_back(length);
    QByteArray buffer;
    // Sets the capacity and leaves the size at 0, so bytes appended up to `length` fit without the
    // array moving.
    buffer.reserve(length);
    // The address stays the same when the array is returned, because QByteArray hands on its block
    // and doesn't copy the bytes. That is what lets a test tell whether the body was moved later.
    BufferRequests::storage = buffer.constData();
    return buffer;
}

} // namespace

// Reads each reply in one piece and checks the outcome against its row. The test after this one
// uses one-piece results as its reference, so this is where they are shown to be right.
TEST(HttpReplyReader, ReadsEachFramingToItsEnd)
{
    for (const WholeReply &c : wholeReplies()) {
        SCOPED_TRACE(c.what);
        const ReadOutcome out = readPieces(inOnePiece(c.bytes), c.headRequest);
        EXPECT_STREQ(progressName(out.progress), progressName(c.progress));
        // A failure must end under the name it had while reading, whatever the row's `ending`
        // says. Only replies read without a failure have their details compared.
        switch (c.progress) {
        case ReplyProgress::notHttp:
            EXPECT_STREQ(endingName(out.ending), endingName(ReplyEnding::notHttp));
            break;
        case ReplyProgress::malformed:
            EXPECT_STREQ(endingName(out.ending), endingName(ReplyEnding::malformed));
            break;
        case ReplyProgress::tooLarge:
            EXPECT_STREQ(endingName(out.ending), endingName(ReplyEnding::tooLarge));
            break;
        case ReplyProgress::encoded:
            EXPECT_STREQ(endingName(out.ending), endingName(ReplyEnding::encoded));
            break;
        // Both cases share these checks, because a body that runs to the close is as good as a
        // finished one once the peer has closed.
        case ReplyProgress::more:
        case ReplyProgress::done:
            EXPECT_STREQ(endingName(out.ending), endingName(c.ending));
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.declaredLength, c.declaredLength);
            EXPECT_EQ(out.surplus, c.surplus);
            break;
        }
        // A failed reply hands out no part of its body and keeps no connection (its row expects none).
        EXPECT_EQ(out.body, QByteArray(c.body));
        // Compared for failures as well: their rows leave the default of false, so a refused reply
        // must not keep its connection.
        EXPECT_EQ(out.keepAlive, c.keepAlive);
    }
}

// The bytes of a connection come in whatever pieces the network makes: every cut of every reply above, and of
// every set of bytes before a close, must read as the reply does in one piece.
TEST(HttpReplyReader, PiecesNeverChangeTheResult)
{
    // Each input is a view with its HEAD flag. The views point at string literals, so they stay
    // valid for the whole test.
    std::vector<std::pair<QByteArrayView, bool>> inputs;
    for (const WholeReply &c : wholeReplies())
        inputs.emplace_back(c.bytes, c.headRequest);
    // None of these rows answers a HEAD request.
    for (const BeforeTheClose &c : beforeTheClose())
        inputs.emplace_back(c.bytes, false);

    for (const auto &[bytes, headRequest] : inputs) {
        SCOPED_TRACE(bytes.toByteArray().toStdString());
        // The reference for this input. Equality covers the answer, steadiness, status, length,
        // surplus, ending and body at once.
        const ReadOutcome whole = readPieces(inOnePiece(bytes), headRequest);
        EXPECT_EQ(readPieces(byteAtATime(bytes), headRequest), whole) << "one byte at a time";
        // Both ends are included, so a reply of 40 bytes is cut in 41 ways. Among them are cuts
        // between CR and LF, inside a header name and inside a chunk size.
        for (qsizetype at = 0; at <= bytes.size(); ++at) {
            const ReadOutcome split = readPieces(inTwoPieces(bytes, at), headRequest);
            // Compared by hand and not with EXPECT_EQ, so that the message can name the cut and
            // the loop can stop.
            if (split != whole) {
                ADD_FAILURE() << "cut after " << at << " bytes: " << ::testing::PrintToString(split)
                              << "\n  whole: " << ::testing::PrintToString(whole);
                // One cut is enough to show the fault of a reply; the later ones would mostly
                // repeat it. The next input is still tried.
                break;
            }
        }
    }
}

TEST(HttpReplyReader, ClosingTellsWhatTheBytesAmountTo)
{
    for (const BeforeTheClose &c : beforeTheClose()) {
        SCOPED_TRACE(c.what);
        HttpReplyReader reader;
        reader.feed(c.bytes);
        // One byte is enough to count as started, even where the ending is nothing, as with "HTT".
        // Only the row without any byte has not started.
        EXPECT_EQ(reader.started(), *c.bytes != '\0');
        EXPECT_STREQ(endingName(reader.closed()), endingName(c.ending));
        // What a cut reply leaves in its body is not checked here. The other endings are: a
        // complete reply gives its body, and the rest give an empty one.
        if (c.ending != ReplyEnding::cutShort) {
            EXPECT_EQ(reader.takeBody(), QByteArray(c.body));
        }
        // Closing again tells the same.
        EXPECT_STREQ(endingName(reader.closed()), endingName(c.ending));
    }
}

// Follows one reply without a length through its life: two pieces, the close, the taking of the
// body and a second close.
TEST(HttpReplyReader, ABodyToTheCloseEndsThereAndLeavesNothingToKeep)
{
    HttpReplyReader reader;
    // The peer asks to keep the connection but gives no length, so only closing can end the body,
    // and keepAlive must stay false.
    ASSERT_EQ(reader.feed("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\n\r\npart one, "), ReplyProgress::more);
    ASSERT_EQ(reader.feed("part two"), ReplyProgress::more);
    EXPECT_FALSE(reader.finished());
    EXPECT_FALSE(reader.keepAlive());

    EXPECT_EQ(reader.closed(), ReplyEnding::complete);
    EXPECT_TRUE(reader.finished());
    EXPECT_FALSE(reader.keepAlive()); // the close ended the body, so it ended the connection too
    EXPECT_EQ(reader.takeBody(), QByteArray("part one, part two"));
    // The body has been taken by now, so the ending has to come from what the reader remembers and
    // not from the bytes it holds.
    EXPECT_EQ(reader.closed(), ReplyEnding::complete);
}

TEST(HttpReplyReader, LimitsBoundWhatAPeerCanMakeItHold)
{
    // The zero length makes the reply end with its head, so a head that is accepted reads as done
    // at once.
    const QByteArray statusLine = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    // A head of exactly the limit, counting every CR and LF, is read; one byte more is refused.
    const auto headOf = [&](qsizetype size) {
        // The status line and length take 36 bytes, and "X-Pad: " with the two line ends takes 11,
        // so a head of 1000 bytes would be padded with 953 letters.
        const qsizetype pad = size - statusLine.size() - QByteArray("X-Pad: \r\n\r\n").size();
        return statusLine + "X-Pad: " + QByteArray(pad, 'a') + "\r\n\r\n";
    };
    const QByteArray atLimit = headOf(HttpReplyReader::maxHeadBytes);
    const QByteArray overLimit = headOf(HttpReplyReader::maxHeadBytes + 1);
    // Guards the arithmetic above: if the helper were off by one, the checks that follow would no
    // longer sit on the limit.
    ASSERT_EQ(atLimit.size(), HttpReplyReader::maxHeadBytes);
    // The last form holds back only the final LF, so the head is completed by the very byte that
    // reaches the limit.
    for (const auto &pieces : {inOnePiece(atLimit), byteAtATime(atLimit), inTwoPieces(atLimit, atLimit.size() - 1)})
        EXPECT_STREQ(progressName(readPieces(pieces).progress), "done");
    // The same three forms, one byte longer. In the last one the first piece already fills the
    // limit exactly, and the byte after it must be refused even though it would end the head.
    for (const auto &pieces :
         {inOnePiece(overLimit), byteAtATime(overLimit), inTwoPieces(overLimit, overLimit.size() - 1)})
        EXPECT_STREQ(progressName(readPieces(pieces).progress), "malformed");

    // Many short lines count their line ends too.
    QByteArray shortLines = statusLine;
    // Each line is two bytes of text and two of line end. A reader that counted only the text
    // would see about half the limit here and accept the head.
    while (shortLines.size() <= HttpReplyReader::maxHeadBytes)
        shortLines += "a:\r\n";
    // The joined array is a temporary that lives to the end of this statement, which is as long as
    // the views into it are used.
    EXPECT_STREQ(progressName(readPieces(inOnePiece(shortLines + "\r\n")).progress), "malformed");

    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // One interim reply is 25 bytes and would pass on its own. The limit has to cover the heads of
    // a connection together, or a peer could go on sending them for ever.
    QByteArray interims;
    while (interims.size() <= HttpReplyReader::maxHeadBytes)
        interims += "HTTP/1.1 100 Continue\r\n\r\n";
    // The body is complete after its one byte and only trailers follow. They run to more than four
    // times the head limit, so the test shows that trailers are bounded without fixing the exact
    // size.
    QByteArray trailers = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n";
    while (trailers.size() <= 4 * HttpReplyReader::maxHeadBytes)
        trailers += "X-T: 1\r\n";
    // A valid chunked head, so that the last three cases fail on the line that follows and not on
    // the head.
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // None of these ever ends a line or a head the reader could stop at: it refuses them once past a limit, and
    // does not wait for bytes that may never come.
    const Case cases[] = {
        {"a status line that never ends", "HTTP/1.1 200 " + QByteArray(HttpReplyReader::maxHeadBytes, 'x')},
        {"a header that never ends", statusLine + "X-Long: " + QByteArray(HttpReplyReader::maxHeadBytes, 'x')},
        {"interim replies without end", interims},
        {"trailers without end", trailers},
        {"a chunk size line that never ends",
         chunked + "1;" + QByteArray(HttpReplyReader::maxLineBytes + 1, 'e')},
        {"a trailer line that never ends",
         chunked + "0\r\nX-T: " + QByteArray(HttpReplyReader::maxLineBytes + 1, 't')},
        {"a chunk followed by a line that never ends",
         chunked + "1\r\nx" + QByteArray(HttpReplyReader::maxLineBytes + 1, 'y')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // In one piece the limit is passed within a single call; byte by byte it is passed
        // somewhere on the way, and many bytes still come after the refusal.
        for (const auto &pieces : {inOnePiece(c.bytes), byteAtATime(c.bytes)}) {
            const ReadOutcome out = readPieces(pieces);
            EXPECT_STREQ(progressName(out.progress), "malformed");
            // Those later bytes must get the same refusal and not start a new reply.
            EXPECT_TRUE(out.steady);
        }
    }
}

// Checks by address that the body is built inside the buffer from the hook, and then when the hook
// is asked at all.
TEST(HttpReplyReader, BodyLandsInTheBufferMadeForItsDeclaredLength)
{
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world";
    // The three cuts put everything in the second piece, split the head before its blank line, and
    // split the body into "hello wo" and "rld". In the last case the buffer is made in one call
    // and filled up in the next.
    for (const qsizetype cut : {qsizetype(0), reply.indexOf("\r\n\r\n") + 2, reply.size() - 3}) {
        SCOPED_TRACE(cut);
        BufferRequests::lengths.clear();
        HttpReplyReader reader(false, &reservedBuffer);
        reader.feed(QByteArrayView(reply).first(cut));
        ASSERT_EQ(reader.feed(QByteArrayView(reply).sliced(cut)), ReplyProgress::done);
        // Asked once, with the full length, even when only part of the body has come.
        EXPECT_EQ(BufferRequests::lengths, std::vector<qsizetype>{11});
        const QByteArray body = reader.takeBody();
        // Equal bytes alone would not reveal a copy, which is why the address is compared next.
        EXPECT_EQ(body, QByteArray("hello world"));
        // Appended in place: the body is the very buffer that was made for it.
        EXPECT_EQ(body.constData(), BufferRequests::storage);
        // Not an exact match, since `reserve` may set aside more than it was asked for.
        EXPECT_GE(body.capacity(), 11);
    }

    struct Case
    {
        const char *what;
        const char *bytes;
        bool headRequest;
        // Every request in order, so an empty list means that the hook was not called.
        std::vector<qsizetype> lengths; // asked of the hook
    };
    // The hook is asked only when the final head is complete and a body of known, nonzero length
    // is to follow. A 100 Continue naming 50 must not cause a request, and neither must the 5000
    // of a HEAD reply, of a 204, or of a head whose later line is broken.
    const Case cases[] = {
        {"only the final reply's length",
         "HTTP/1.1 100 Continue\r\nContent-Length: 50\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         {2}},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nabc", false, {}},
        {"chunks", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         false, {}},
        {"a length of zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, {}},
        {"no body for HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", true, {}},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 5000\r\n\r\n", false, {}},
        {"a head refused before its end", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nbad\r\n\r\n", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BufferRequests::lengths.clear();
        HttpReplyReader reader(c.headRequest, &reservedBuffer);
        reader.feed(c.bytes);
        // Closing belongs to the check: it must not make the reader ask for a buffer either.
        reader.closed();
        EXPECT_EQ(BufferRequests::lengths, c.lengths);
    }
}

TEST(HttpReplyReader, ABodyPastItsBoundIsRefusedHoweverItIsFramed)
{
    // Given to the constructor in place of the default bound, so that the limit can be reached
    // with a handful of bytes.
    constexpr qint64 bound = 10;
    struct Case
    {
        const char *what;
        QByteArray bytes;
        ReplyProgress progress;
    };
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each kind of framing is tried at ten bytes and at eleven. Chunks of 6 and 4 fit. After 6, a
    // size line of 5 is refused before any of its bytes come, since the sum would be 11. Without a
    // length there is nothing to judge ahead, so the eleventh byte itself is what gets refused.
    const Case cases[] = {
        {"a declared length at the bound", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789",
         ReplyProgress::done},
        {"a declared length past it, refused before its body", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n",
         ReplyProgress::tooLarge},
        {"chunks up to the bound", chunked + "6\r\n012345\r\n4\r\n6789\r\n0\r\n\r\n", ReplyProgress::done},
        {"chunks past it, refused at the size of the last", chunked + "6\r\n012345\r\n5\r\n", ReplyProgress::tooLarge},
        {"a body to the close at the bound", "HTTP/1.1 200 OK\r\n\r\n0123456789", ReplyProgress::more},
        {"a body to the close past it", "HTTP/1.1 200 OK\r\n\r\n0123456789A", ReplyProgress::tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &pieces : {inOnePiece(c.bytes), byteAtATime(c.bytes)}) {
            HttpReplyReader reader(false, &reservedBuffer, bound);
            ReplyProgress progress = ReplyProgress::more;
            // Only the last answer is kept, which is enough because a refusal must not change with
            // later bytes.
            for (const QByteArrayView piece : pieces)
                progress = reader.feed(piece);
            EXPECT_STREQ(progressName(progress), progressName(c.progress));
            if (c.progress == ReplyProgress::tooLarge) {
                EXPECT_EQ(reader.closed(), ReplyEnding::tooLarge);
                // The six bytes of the first chunk, or the ten that came before the close, were
                // within the bound, yet they are not handed out once the reply is refused.
                EXPECT_TRUE(reader.takeBody().isEmpty());
            } else {
                // Covers `done` and `more` alike. The accepted replies carry the same ten digits,
                // so one comparison serves them.
                EXPECT_EQ(reader.closed(), ReplyEnding::complete);
                EXPECT_EQ(reader.takeBody(), QByteArray("0123456789"));
            }
        }
    }
    // The bound by default is the reader's constant.
    HttpReplyReader atBound;
    // Only the head is sent, so the bound can be tested without a body of that size. `more` means
    // that the length was accepted and the reader is waiting for the body.
    EXPECT_EQ(atBound.feed("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(HttpReplyReader::maxBodyBytes)
                           + "\r\n\r\n"),
              ReplyProgress::more);
    HttpReplyReader pastBound;
    // One byte more is refused from the head alone.
    EXPECT_EQ(pastBound.feed("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(HttpReplyReader::maxBodyBytes + 1)
                             + "\r\n\r\n"),
              ReplyProgress::tooLarge);
}

TEST(HttpReplyReader, ABodyOfDeclaredLengthIsReadStraightIntoItsBuffer)
{
    // The connection's bytes go into the buffer made for the body, in place, however few come at a time: no
    // copy through a buffer of their own, and the body never moves.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\nabc";
    // The 23 letters after the "abc" that came with the head, together the 26 that were declared.
    const QByteArray rest = "defghijklmnopqrstuvwxyz";
    // The body is filled by 23 reads of one byte, by five reads (5, 5, 5, 5 and 3), or by a single
    // read.
    for (const qsizetype step : {qsizetype(1), qsizetype(5), qsizetype(100)}) {
        SCOPED_TRACE(step);
        HttpReplyReader reader(false, &reservedBuffer);
        ASSERT_EQ(reader.feed(head), ReplyProgress::more);
        // Taken after the head was fed, because the hook runs during that call. From here on the
        // buffer must stay at this address.
        const char *storage = BufferRequests::storage;
        qsizetype taken = 0;
        // The room reaches 0 when the declared length is there, which ends the loop without any
        // further `feed`.
        while (reader.bodyRoom() > 0) {
            EXPECT_EQ(reader.bodyRoom(), rest.size() - taken) << "room for what remains, and no more";
            // A read that finds nothing leaves the body as it was.
            EXPECT_EQ(reader.readBody([](char *, qsizetype) { return qint64(0); }), 0);
            // A failed read is passed back as it is and must not count as bytes. The address check
            // in the next read would show it if the position had moved.
            EXPECT_EQ(reader.readBody([](char *, qsizetype) { return qint64(-1); }), -1);
            // The callback gets the address to write to and the room there, and returns how many
            // bytes it wrote; the reader adds that number to the body.
            const qint64 n = reader.readBody([&](char *into, qsizetype room) {
                // The 3 is for "abc", which came with the head and already stands at the front of
                // the buffer.
                EXPECT_EQ(into, storage + 3 + taken) << "straight into the body's buffer";
                // Limited by the room, the step and what is left, so the last read at step 5
                // brings 3 bytes.
                const qsizetype now = std::min(room, std::min(step, rest.size() - taken));
                std::copy_n(rest.constData() + taken, now, into);
                return qint64(now);
            });
            taken += qsizetype(n);
        }
        EXPECT_TRUE(reader.finished());
        // The body has come past `feed`, yet the reader knows that the reply is over and takes
        // this byte as surplus.
        EXPECT_EQ(reader.feed("X"), ReplyProgress::done);
        EXPECT_EQ(reader.surplus(), 1) << "bytes past the body are surplus again";
        const QByteArray body = reader.takeBody();
        EXPECT_EQ(body, QByteArray("abcdefghijklmnopqrstuvwxyz"));
        // The same address after every read and after the taking: the body was not moved.
        EXPECT_EQ(body.constData(), storage);
    }
    // Without a buffer made for the body (no hook, chunks, to the close), there is no room: the bytes come through
    // `feed`.
    HttpReplyReader plain;
    plain.feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n");
    // Five bytes are still due, but no hook made a buffer for them, so there is no place to offer.
    EXPECT_EQ(plain.bodyRoom(), 0);
    HttpReplyReader chunks(false, &reservedBuffer);
    chunks.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n");
    // The size of this chunk is known to be 5, yet the hook isn't asked for chunked bodies, so
    // there is no room here either.
    EXPECT_EQ(chunks.bodyRoom(), 0);
}

namespace {

// A hook that sets aside room for only part of the declared length: the rest comes through `feed`.
QByteArray halfBuffer(qsizetype length)
{
    QByteArray buffer;
    // For 2990 bytes this reserves 1495, so the buffer has to grow while the body is coming in.
    buffer.reserve(length / 2);
    return buffer;
}

// Frames a body in chunks of the given size, the last one shorter if it doesn't divide evenly:
// 2990 bytes by 100 make 29 chunks of 100 and one of 90. `chunk` must be above 0, or the loop
// would not advance.
QByteArray chunkedReply(const QByteArray &body, qsizetype chunk)
{
    QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray part = body.mid(at, chunk);
        // Chunk sizes are hexadecimal, so 100 is written "64" and 90 is written "5a".
        reply += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    // A chunk of size 0 and a blank line end the reply, with no trailers between them.
    return reply + "0\r\n\r\n";
}

} // namespace

// The body's buffer grows as its bytes come, but never past what the body can come to: the bound for a body in
// chunks or to the close, the declared length for the others, whatever the buffer made for it held to begin with.
// (Left to itself a full QByteArray takes room for about twice what it holds.) A bound that is no power of two,
// with bodies a little short of it, shows a growth that overshoots.
TEST(HttpReplyReader, ItsBufferNeverGrowsPastTheBodyItCanHold)
{
    // The body of 2990 bytes stays just under this. A buffer that doubled from 2048 would take
    // 4096 and be caught, whereas with a bound of 4096 it would go unnoticed.
    constexpr qint64 bound = 3000;
    QByteArray body(2990, '\0');
    // A repeating alphabet, so that bytes lost, doubled or moved while the buffer grows show up in
    // the comparison below.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    const QByteArray declared = "HTTP/1.1 200 OK\r\nContent-Length: 2990\r\n\r\n" + body;
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // Null stands for no hook, which leaves the reader to provide the buffer itself.
        HttpReplyReader::BufferFor bufferFor;
        qint64 most; // the capacity the body may reach
    };
    // Chunks and a body to the close don't tell their length ahead, so they are held to the bound
    // of 3000. With a declared length the limit is tighter, 2990, even where the hook's buffer was
    // too small and had to grow.
    const Case cases[] = {
        {"small chunks", chunkedReply(body, 100), nullptr, bound},
        {"one chunk", chunkedReply(body, body.size()), nullptr, bound},
        {"to the close", "HTTP/1.1 200 OK\r\n\r\n" + body, nullptr, bound},
        {"a declared length, no buffer made for it", declared, nullptr, body.size()},
        {"a declared length, a buffer made for half of it", declared, &halfBuffer, body.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Growth depends on how many bytes come at a time, so the sizes run from one byte to the
        // whole reply. 97 doesn't line up with the chunks of 100, so its cuts fall at changing
        // places in them.
        for (const qsizetype piece : {qsizetype(1), qsizetype(97), qsizetype(1024), c.bytes.size()}) {
            SCOPED_TRACE(piece);
            HttpReplyReader reader(false, c.bufferFor, bound);
            for (qsizetype at = 0; at < c.bytes.size(); at += piece)
                reader.feed(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)));
            // Holds for every case: the framed replies were already finished, and the one without
            // a length is finished by this close.
            EXPECT_EQ(reader.closed(), ReplyEnding::complete);
            // A buffer's room only ever grows: the body's at the end is the most it had.
            const QByteArray read = reader.takeBody();
            EXPECT_EQ(read, body);
            // At most, not exactly: how the buffer grows is left open as long as it stays within
            // the limit.
            EXPECT_LE(read.capacity(), c.most);
        }
    }
}
