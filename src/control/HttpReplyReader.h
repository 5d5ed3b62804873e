#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>

namespace quorvanta {

// Reads one HTTP/1.x reply from a connection's bytes as they arrive, in whatever pieces: the status line and
// headers, then a body sized by Content-Length, sent in chunks, or running to the end of the connection. Interim
// replies (100 Continue and the like) are passed over. Nothing here trusts the peer: every size is checked and a
// head larger than `maxHeadBytes` is refused.
class HttpReplyReader
{
public:
    enum class Progress {
        more,      // the reply is not whole yet
        done,      // the reply is whole
        notHttp,   // the first bytes are not an HTTP status line
        malformed, // an HTTP reply that breaks the protocol (or a head too large)
    };
    // What the bytes that came before the peer closed the connection amount to.
    enum class Ending {
        complete,  // the whole reply (a body that runs to the close, or one already whole)
        nothing,   // not one byte of a reply
        cutShort,  // part of a reply
        notHttp,
        malformed,
    };

    // Makes a buffer with room for a body of the given declared length; none: the body grows as it comes.
    using BufferFor = QByteArray (*)(qsizetype length);

    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qsizetype maxLineBytes = 8 * 1024; // a chunk-size or trailer line

    // `headRequest`: the reply to a HEAD request, which has no body whatever its headers say.
    explicit HttpReplyReader(bool headRequest = false, BufferFor bufferFor = nullptr);

    // Takes the next bytes of the connection. Bytes past the end of the reply are kept aside (`surplus`).
    Progress feed(QByteArrayView bytes);
    // The peer closed the connection (or it failed) after the bytes fed so far.
    Ending closed();

    bool started() const { return m_started; }
    bool finished() const { return m_state == State::done; }
    int status() const { return m_status; }
    // The declared length of the body, when the reply gave one and does not come in chunks.
    std::optional<qint64> declaredLength() const { return m_length; }
    // Whether the connection may carry another request once the reply is whole.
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
    void append(QByteArrayView bytes);

    bool m_headRequest = false;
    BufferFor m_bufferFor = nullptr;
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
    std::optional<qint64> m_length;

    qint64 m_remaining = 0; // of the body or of the current chunk
    QByteArray m_body;
    qsizetype m_surplus = 0;
};

} // namespace quorvanta
