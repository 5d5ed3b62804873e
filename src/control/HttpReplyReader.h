#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvanta {

// Reads one HTTP/1.x reply from a connection's bytes as they arrive, in whatever pieces: the status line and
// headers, then a body sized by Content-Length, sent in chunks, or running to the end of the connection. Interim
// replies (100 Continue and the like) are passed over. Nothing here trusts the peer: every size is checked, a head
// larger than `maxHeadBytes` and a body larger than `maxBodyBytes` are refused, and so is a body in a content
// or transfer coding other than chunked (gzip and the like), which nobody here would undo.
class HttpReplyReader
{
public:
    enum class Progress {
        more,      // the reply is not whole yet
        done,      // the reply is whole
        notHttp,   // the first bytes are not an HTTP status line
        malformed, // an HTTP reply that breaks the protocol (or a head too large)
        tooLarge,  // a body larger than the reader's bound
        encoded,   // a body in a content coding other than identity, or a transfer coding other than chunked
    };
    // What the bytes that came before the peer closed the connection amount to.
    enum class Ending {
        complete,  // the whole reply (a body that runs to the close, or one already whole)
        nothing,   // not one byte of a reply
        cutShort,  // part of a reply
        notHttp,
        malformed,
        tooLarge,
        encoded,
    };

    // Makes a buffer with room for a body of the given declared length (never past the reader's bound); none: the
    // body grows as it comes. Whichever way, the body's buffer never grows past its declared length, or past the
    // bound for a body in chunks or to the close.
    using BufferFor = QByteArray (*)(qsizetype length);

    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qsizetype maxLineBytes = 8 * 1024; // a chunk-size or trailer line
    // The largest body taken: well above the largest replies of the core (the overview of a portfolio of 20,000
    // holdings, about 18 MB; a chart of 100,000 points with its benchmark, about 14 MB).
    static constexpr qint64 maxBodyBytes = qint64(128) * 1024 * 1024;

    // `headRequest`: the reply to a HEAD request, which has no body whatever its headers say. `maxBody`: the
    // bound on the body (tests make it small).
    explicit HttpReplyReader(bool headRequest = false, BufferFor bufferFor = nullptr, qint64 maxBody = maxBodyBytes);

    // Takes the next bytes of the connection. Bytes past the end of the reply are kept aside (`surplus`).
    Progress feed(QByteArrayView bytes);
    // Room for the next bytes of a body of declared length in the buffer made for it (none: take the bytes
    // through `feed`). `readBody` has `read(char *into, qsizetype room)` put them there straight from the
    // connection, and returns what `read` did (how many bytes; 0 or less: none).
    qsizetype bodyRoom() const;
    template<class Read>
    qint64 readBody(Read &&read)
    {
        const qsizetype room = bodyRoom();
        const qsizetype at = m_body.size();
        m_body.resize(at + room); // within the buffer's capacity: nothing moves
        const qint64 n = read(m_body.data() + at, room);
        m_body.resize(at + qsizetype(std::clamp<qint64>(n, 0, room)));
        if (n > 0)
            bodyArrived(std::min<qint64>(n, room));
        return n;
    }
    // The peer closed the connection (or it failed) after the bytes fed so far.
    Ending closed();

    bool started() const { return m_started; }
    bool finished() const { return m_state == State::done; }
    int status() const { return m_status; }
    // The declared length of the body, when the reply gave one and does not come in chunks.
    std::optional<qint64> declaredLength() const { return m_length; }
    // Whether the connection may carry another request once the reply is whole: not after a reply that framed
    // its body two ways (a length and a transfer coding), whatever the reader made of it.
    bool keepAlive() const;
    // How many bytes came after the end of the reply (a peer that should not have sent them).
    qsizetype surplus() const { return m_surplus; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    enum class State { head, body, untilClose, chunkSize, chunkData, chunkEnd, trailers, done, failed };

    Progress fail(Progress why);
    Progress readHead(QByteArrayView &bytes);
    Progress endOfHead();
    bool headerLine(QByteArrayView line);
    // Takes one line (without its CR LF) from the front of `bytes` into `m_line`; false while it is incomplete.
    bool takeLine(QByteArrayView &bytes, qsizetype limit, bool &tooLong);
    Progress append(QByteArrayView bytes);
    void bodyArrived(qint64 n);

    bool m_headRequest = false;
    BufferFor m_bufferFor = nullptr;
    qint64 m_maxBody = maxBodyBytes;
    State m_state = State::head;
    Progress m_failure = Progress::malformed;
    bool m_started = false;
    bool m_statusRead = false;
    qsizetype m_headBytes = 0;
    QByteArray m_line;

    int m_status = 0;
    int m_minorVersion = 1;
    bool m_close = false;
    bool m_keepAliveAsked = false;
    bool m_chunked = false;
    bool m_otherCoding = false;
    bool m_twoFramings = false;
    bool m_encoded = false;
    std::optional<qint64> m_length;

    qint64 m_remaining = 0; // of the body or of the current chunk
    QByteArray m_body;
    qsizetype m_surplus = 0;
};

} // namespace quorvanta
