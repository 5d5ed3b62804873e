/*
 * Parses one HTTP reply as a state machine driven by feed(), which takes pieces of any size and
 * carries unfinished lines over in m_line. The head is read line by line; its end decides how the
 * body is framed, and so which state comes next: a declared length, chunks, the close of the
 * connection, or no body at all. Body bytes arrive through feed() or straight into the buffer that
 * bodyRoom() measures, and both ways count down m_remaining. A failure is final, and closed()
 * tells what the bytes amount to when the connection ends.
 */
#include "control/HttpReplyReader.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <utility>

namespace quorvanta {

namespace {

constexpr QByteArrayView kHttp("HTTP/");

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The characters of a header name (a token): visible ASCII but the separators.
bool isTokenChar(char c)
{
    // Where char is signed, bytes from 128 up are negative and fall to the first test; where it is
    // unsigned, the second one catches them.
    if (c <= ' ' || c >= 127)
        return false;
    return !QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c);
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

bool sameToken(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> decimal(QByteArrayView text)
{
    // Eighteen digits stay below the qint64 maximum of about 9.2 * 10^18, so the sum below cannot
    // overflow. A sign or an inner space is refused as a non-digit.
    if (text.isEmpty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<qint64> hexadecimal(QByteArrayView text)
{
    // Fifteen hex digits are 60 bits, which fit a qint64. Leading zeros count towards the limit
    // too.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        int digit = 0;
        if (isDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // For "1aF": 1, then 1 * 16 + 10 = 26, then 26 * 16 + 15 = 431.
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

HttpReplyReader::HttpReplyReader(bool headRequest, BufferFor bufferFor, qint64 maxBody)
    : m_headRequest(headRequest), m_bufferFor(bufferFor), m_maxBody(maxBody)
{}

// Makes the failure stick: later calls of feed() with more bytes return the same reason, and the
// part of the body already held is dropped.
HttpReplyReader::Progress HttpReplyReader::fail(Progress why)
{
    m_state = State::failed;
    m_failure = why;
    m_body.clear();
    return why;
}

bool HttpReplyReader::takeLine(QByteArrayView &bytes, qsizetype limit, bool &tooLong)
{
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype taken = end < 0 ? bytes.size() : end + 1;
    // The limit covers the whole line with its line feed, including what earlier pieces left in
    // m_line, so a line that never ends is refused as well.
    if (m_line.size() + taken > limit) {
        tooLong = true;
        return false;
    }
    m_line.append(bytes.first(end < 0 ? taken : end));
    bytes = bytes.sliced(taken);
    if (end < 0)
        return false;
    // Checked only once the line is whole, since the CR may have come at the end of an earlier
    // piece. A bare LF also ends a line.
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    return true;
}

HttpReplyReader::Progress HttpReplyReader::append(QByteArrayView bytes)
{
    const qint64 needed = qint64(m_body.size()) + bytes.size();
    if (needed > m_maxBody)
        return fail(Progress::tooLarge);
    if (needed > m_body.capacity()) {
        // Doubled as the bytes come, but never past what the body can come to: its declared length, or else the
        // bound. (A full QByteArray grows by itself to about twice what it holds: past the bound near it.)
        const qint64 most = m_state == State::body ? *m_length : m_maxBody;
        // With a capacity of 1000 and 1200 bytes needed, this reserves 2000, or less if the most
        // is less. std::clamp requires needed <= most: the check above ensures it for the bound,
        // and feed() cuts a declared body to m_remaining.
        m_body.reserve(qsizetype(std::clamp<qint64>(2 * qint64(m_body.capacity()), needed, most)));
    }
    m_body.append(bytes);
    return Progress::more;
}

qsizetype HttpReplyReader::bodyRoom() const
{
    if (m_state != State::body)
        return 0;
    // Limited by the spare capacity as well, so that filling this room never reallocates. It is 0
    // when the buffer has no spare room.
    return qsizetype(std::min<qint64>(m_remaining, m_body.capacity() - m_body.size()));
}

// Does for bytes put straight into the buffer what feed() does for those it appends. The count
// must not exceed bodyRoom(), or m_remaining would go below zero and miss the end.
void HttpReplyReader::bodyArrived(qint64 n)
{
    m_started = true;
    m_remaining -= n;
    if (m_remaining == 0)
        m_state = State::done;
}

HttpReplyReader::Progress HttpReplyReader::feed(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        m_started = true;
    // One piece may span several states, such as the end of the head, the body and surplus bytes,
    // so the loop goes on until the piece is used up.
    while (!bytes.isEmpty()) {
        bool tooLong = false;
        switch (m_state) {
        case State::head:
            // A reply without a body ends with its head: the bytes after it are surplus, counted below.
            if (const Progress p = readHead(bytes); p != Progress::more && p != Progress::done)
                return p;
            break;
        case State::body:
        case State::chunkData: {
            const qsizetype n = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
            if (append(bytes.first(n)) != Progress::more)
                return m_failure;
            bytes = bytes.sliced(n);
            m_remaining -= n;
            // A declared body ends the reply here, while a chunk must still be followed by its own
            // line end.
            if (m_remaining == 0)
                m_state = m_state == State::body ? State::done : State::chunkEnd;
            break;
        }
        case State::untilClose:
            if (append(bytes) != Progress::more)
                return m_failure;
            bytes = {};
            break;
        case State::chunkSize: {
            if (!takeLine(bytes, maxLineBytes, tooLong)) {
                if (tooLong)
                    return fail(Progress::malformed);
                break;
            }
            QByteArrayView sizeText(m_line);
            // Whatever follows a semicolon is a chunk extension, which is ignored: "1a;x=y" gives
            // a size of 26.
            if (const qsizetype ext = sizeText.indexOf(';'); ext >= 0)
                sizeText = sizeText.first(ext);
            const std::optional<qint64> size = hexadecimal(trimmed(sizeText));
            m_line.clear();
            if (!size)
                return fail(Progress::malformed);
            // Refused on the announced size, before the chunk's data comes. Subtracting from the
            // bound avoids a sum that could overflow.
            if (*size > m_maxBody - m_body.size())
                return fail(Progress::tooLarge);
            m_remaining = *size;
            m_state = *size == 0 ? State::trailers : State::chunkData;
            break;
        }
        case State::chunkEnd:
            if (!takeLine(bytes, maxLineBytes, tooLong)) {
                if (tooLong)
                    return fail(Progress::malformed);
                break;
            }
            // An empty line leaves m_line empty, ready for the next size line without a clear.
            if (!m_line.isEmpty())
                return fail(Progress::malformed); // a chunk longer than its size said
            m_state = State::chunkSize;
            break;
        case State::trailers: {
            if (!takeLine(bytes, maxLineBytes, tooLong)) {
                if (tooLong)
                    return fail(Progress::malformed);
                break;
            }
            const bool last = m_line.isEmpty();
            // Trailers add to the count begun by the head, so the two share one bound. Their
            // contents are dropped.
            m_headBytes += m_line.size();
            m_line.clear();
            if (m_headBytes > maxHeadBytes)
                return fail(Progress::malformed);
            if (last)
                m_state = State::done;
            break;
        }
        case State::done:
            m_surplus += bytes.size();
            bytes = {};
            break;
        case State::failed:
            return m_failure;
        }
    }
    switch (m_state) {
    case State::done:
        return Progress::done;
    case State::failed:
        return m_failure;
    default:
        return Progress::more;
    }
}

HttpReplyReader::Progress HttpReplyReader::readHead(QByteArrayView &bytes)
{
    while (m_state == State::head && !bytes.isEmpty()) {
        // With "HT" held and "TP/1.1" arriving, three more bytes are compared, making "HTTP/". A
        // first piece "SSH-" fails at once.
        if (!m_statusRead && m_line.size() < kHttp.size()) {
            // A peer speaking another protocol is told apart by its first bytes, before its first line ends.
            const qsizetype have = std::min(kHttp.size() - m_line.size(), bytes.size());
            const QByteArray start = m_line + bytes.first(have).toByteArray();
            if (!kHttp.startsWith(start))
                return fail(Progress::notHttp);
        }
        bool tooLong = false;
        // Every byte of the head counts, line ends included; those of the line begun are counted already.
        const qsizetype offered = bytes.size();
        // takeLine() adds m_line's size to the new bytes, so it is added to the limit too. With
        // 65,000 bytes counted, 100 of them in m_line, the limit is 636 and 536 new bytes still
        // fit.
        const bool whole = takeLine(bytes, maxHeadBytes - m_headBytes + m_line.size(), tooLong);
        m_headBytes += offered - bytes.size();
        if (tooLong)
            return fail(Progress::malformed);
        if (!whole)
            return Progress::more;
        const QByteArray line = std::exchange(m_line, {});
        if (!m_statusRead) {
            // HTTP/1.x SP three digits [SP reason]
            if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line.at(7)) || line.at(8) != ' '
                || !isDigit(line.at(9)) || !isDigit(line.at(10)) || !isDigit(line.at(11))
                || (line.size() > 12 && line.at(12) != ' '))
                return fail(Progress::malformed);
            m_minorVersion = line.at(7) - '0';
            m_status = (line.at(9) - '0') * 100 + (line.at(10) - '0') * 10 + (line.at(11) - '0');
            if (m_status < 100)
                return fail(Progress::malformed);
            m_statusRead = true;
        } else if (line.isEmpty()) {
            // Progress::more comes back both after an interim reply and when a body follows; the
            // loop condition tells them apart, as only the first leaves the state at head.
            if (const Progress p = endOfHead(); p != Progress::more)
                return p;
        } else if (!headerLine(line)) {
            return fail(Progress::malformed);
        }
    }
    return Progress::more;
}

bool HttpReplyReader::headerLine(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false; // folded lines (a leading space) land here too
    const QByteArrayView name = line.first(colon);
    // A space between the name and the colon fails here, as it is no token character.
    if (!std::all_of(name.begin(), name.end(), isTokenChar))
        return false;
    const QByteArrayView value = trimmed(line.sliced(colon + 1));
    if (sameToken(name, "content-length")) {
        const std::optional<qint64> length = decimal(value);
        // Repeated lengths are accepted if they agree; two different ones would leave the end of
        // the body in doubt.
        if (!length || (m_length && *m_length != *length))
            return false;
        m_length = length;
    } else if (sameToken(name, "transfer-encoding")) {
        for (const QByteArrayView coding : value.toByteArray().split(',')) {
            const QByteArrayView token = trimmed(coding);
            if (token.isEmpty())
                continue;
            // The flag lasts across header lines, so a coding in a second Transfer-Encoding line
            // after chunked is refused too. "gzip, chunked" passes here and is turned down in
            // endOfHead().
            if (m_chunked)
                return false; // nothing may follow chunked
            if (sameToken(token, "chunked"))
                m_chunked = true;
            else
                m_otherCoding = true;
        }
    } else if (sameToken(name, "content-encoding")) {
        for (const QByteArrayView coding : value.toByteArray().split(',')) {
            const QByteArrayView token = trimmed(coding);
            m_encoded = m_encoded || (!token.isEmpty() && !sameToken(token, "identity"));
        }
    } else if (sameToken(name, "connection")) {
        for (const QByteArrayView option : value.toByteArray().split(',')) {
            const QByteArrayView token = trimmed(option);
            m_close = m_close || sameToken(token, "close");
            m_keepAliveAsked = m_keepAliveAsked || sameToken(token, "keep-alive");
        }
    }
    return true;
}

HttpReplyReader::Progress HttpReplyReader::endOfHead()
{
    if (m_status == 101)
        return fail(Progress::malformed); // a switch of protocol nobody asked for
    if (m_status < 200) {
        // An interim reply: the real one follows on the same connection.
        m_statusRead = false;
        m_status = 0;
        m_close = m_keepAliveAsked = m_chunked = m_otherCoding = m_encoded = false;
        // m_headBytes is left as it is: interim heads and the final one share one bound, and
        // closed() relies on the count to see that something came.
        m_length.reset();
        return Progress::more;
    }
    // A length beside a transfer coding: the coding frames the body, but whoever sent both may frame the next
    // reply another way than this reader thinks, so the connection ends with this reply.
    m_twoFramings = m_length && (m_chunked || m_otherCoding);
    // Comes before the coding checks, so a reply to HEAD that names gzip is complete rather than
    // refused.
    if (m_headRequest || m_status == 204 || m_status == 304) {
        m_state = State::done;
        return Progress::done;
    }
    // A body compressed, as content or in transfer, would reach the JSON decoder as it came.
    if (m_encoded || m_otherCoding)
        return fail(Progress::encoded);
    if (m_chunked) {
        m_length.reset(); // a transfer coding outranks a declared length
        m_state = State::chunkSize;
        return Progress::more;
    }
    if (!m_length) {
        m_state = State::untilClose;
        return Progress::more;
    }
    // Must end here: feed() does nothing without bytes, so an empty body would never leave the
    // body state.
    if (*m_length == 0) {
        m_state = State::done;
        return Progress::done;
    }
    if (*m_length > m_maxBody)
        return fail(Progress::tooLarge);
    if (m_bufferFor)
        m_body = m_bufferFor(qsizetype(std::min<qint64>(*m_length, std::numeric_limits<qsizetype>::max())));
    m_remaining = *m_length;
    m_state = State::body;
    return Progress::more;
}

HttpReplyReader::Ending HttpReplyReader::closed()
{
    switch (m_state) {
    case State::done:
        return Ending::complete;
    case State::untilClose:
        m_state = State::done;
        // The close marked the end of the body, so keepAlive() must answer false.
        m_close = true;
        return Ending::complete;
    case State::failed:
        switch (m_failure) {
        case Progress::notHttp:
            return Ending::notHttp;
        case Progress::tooLarge:
            return Ending::tooLarge;
        case Progress::encoded:
            return Ending::encoded;
        default:
            return Ending::malformed;
        }
    case State::head:
        // None, or a few bytes that may have begun a status line: the reply never came. After an interim reply
        // it had.
        return m_headBytes < kHttp.size() ? Ending::nothing : Ending::cutShort;
    default:
        return Ending::cutShort;
    }
}

// HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 does so only when the reply says
// keep-alive. Surplus bytes rule it out, as they would be taken for the start of the next reply.
bool HttpReplyReader::keepAlive() const
{
    return m_state == State::done && !m_close && !m_twoFramings && m_surplus == 0
           && (m_minorVersion >= 1 || m_keepAliveAsked);
}

} // namespace quorvanta
