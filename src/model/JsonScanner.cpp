/*
 * Walks a cursor, m_pos, over JSON bytes without building a tree, checking the grammar as it goes.
 * Callers pull tokens with take(), the read methods and skipValue(), which descends through
 * skipNested() and drops what it reads. Strings are checked even when nothing is decoded, so
 * skipped text meets the same rules as kept text. A failed read may leave the cursor partway
 * through a token and the output half filled, so false means giving up the scan, not trying
 * another read.
 */
#include "model/JsonScanner.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace quorvanta {

namespace {

// Past this depth the document parser decides (it has its own limit).
constexpr int kScanMaxDepth = 256;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The second test ignores the lowest bit to catch the last two code points of each plane, such as
// U+FFFE and U+1FFFF.
bool isNonCharacter(char32_t cp)
{
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// Expects a valid code point; readString() rules out lone surrogates first. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// The lead bytes of the sequences of one length: the bits of the code point a lead carries, and the two leads whose
// second byte has a narrower range than 0x80-0xBF (the lowest lead: a shorter form otherwise; 0xED: a surrogate;
// 0xF4: beyond U+10FFFF).
struct Utf8Leads
{
    unsigned char first, last;
    qsizetype length;
    unsigned char bits;
    unsigned char lowLead, low; // after `lowLead`, the second byte is at least `low`
    unsigned char highLead, high; // after `highLead`, at most `high`
};

// 0xC0 and 0xC1 are absent because they could only start overlong forms. The zeros in the two-byte
// row mean no special lead, since a listed lead is never 0.
constexpr Utf8Leads kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x1F, 0, 0x80, 0, 0xBF},
    {0xE0, 0xEF, 3, 0x0F, 0xE0, 0xA0, 0xED, 0x9F},
    {0xF0, 0xF4, 4, 0x07, 0xF0, 0x90, 0xF4, 0x8F},
};

// The leads `b` is one of, or none when no well-formed sequence starts with it.
const Utf8Leads *utf8Leads(unsigned char b)
{
    for (const Utf8Leads &leads : kUtf8Leads) {
        if (b >= leads.first && b <= leads.last)
            return &leads;
    }
    return nullptr;
}

// One UTF-8 sequence starting at a byte >= 0x80: its length, or 0 when it is not well formed (overlong,
// surrogate, beyond U+10FFFF, cut short) or a noncharacter.
qsizetype utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    const Utf8Leads *leads = utf8Leads(b);
    if (!leads)
        return 0;
    const qsizetype length = leads->length;
    char32_t cp = b & leads->bits;
    const unsigned char low = b == leads->lowLead ? leads->low : 0x80;
    const unsigned char high = b == leads->highLead ? leads->high : 0xBF;
    // Must come before the loop, which reads up to p[length - 1].
    if (end - p < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char c = p[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return isNonCharacter(cp) ? 0 : length;
}

} // namespace

void JsonScanner::skipSpace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
        ++m_pos;
}

char JsonScanner::peek()
{
    skipSpace();
    return m_pos < m_end ? *m_pos : 0;
}

bool JsonScanner::take(char c)
{
    if (peek() != c)
        return false;
    ++m_pos;
    return true;
}

bool JsonScanner::atEnd()
{
    skipSpace();
    return m_pos == m_end;
}

// Matches at the cursor without skipping whitespace, so callers do that first. The byte after the
// word is not looked at: in true1 the cursor stops at 1.
bool JsonScanner::readLiteral(const char *word, qsizetype length)
{
    if (m_end - m_pos < length || std::memcmp(m_pos, word, size_t(length)) != 0)
        return false;
    m_pos += length;
    return true;
}

bool JsonScanner::readNull()
{
    skipSpace();
    return readLiteral("null", 4);
}

bool JsonScanner::readString(QByteArray *out)
{
    if (!take('"'))
        return false;
    if (out)
        out->resize(0);
    // m_pos marks the start of the bytes not yet copied while p runs ahead, so plain stretches are
    // appended in one piece and only escapes are decoded singly.
    const char *p = m_pos;
    while (p < m_end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            if (out)
                out->append(m_pos, p - m_pos);
            m_pos = p + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c >= 0x80) {
            const qsizetype length =
                utf8SequenceLength(reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(m_end));
            if (length == 0)
                return false;
            p += length;
            continue;
        }
        if (c != '\\') {
            ++p;
            continue;
        }
        if (out)
            out->append(m_pos, p - m_pos);
        if (m_end - p < 2)
            return false;
        char32_t cp = 0;
        switch (p[1]) {
        case '"': cp = '"'; break;
        case '\\': cp = '\\'; break;
        case '/': cp = '/'; break;
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'u': {
            // Reads one whole six-byte escape, or gives -1 when it is cut short or has a bad
            // digit.
            auto unit = [&](const char *at) -> int {
                if (m_end - at < 6 || at[0] != '\\' || at[1] != 'u')
                    return -1;
                int v = 0;
                for (int i = 2; i < 6; ++i) {
                    const int d = hexDigit(at[i]);
                    if (d < 0)
                        return -1;
                    v = v * 16 + d;
                }
                return v;
            };
            const int first = unit(p);
            // Refuses a malformed escape (-1), U+0000 and a low surrogate with no high one before
            // it.
            if (first <= 0 || (first >= 0xDC00 && first <= 0xDFFF))
                return false;
            if (first >= 0xD800 && first <= 0xDBFF) {
                // A missing second escape gives -1, which the range test also refuses. D83D then
                // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                const int second = unit(p + 6);
                if (second < 0xDC00 || second > 0xDFFF)
                    return false;
                cp = 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(second) - 0xDC00);
                p += 6;
            } else {
                cp = char32_t(first);
            }
            if (isNonCharacter(cp))
                return false;
            // Steps over the four hex digits; the shared p += 2 below covers the backslash and the
            // letter. A pair has already moved 6, making 12 in all.
            p += 4;
            break;
        }
        default:
            return false;
        }
        p += 2;
        if (out)
            appendUtf8(*out, cp);
        m_pos = p;
    }
    return false;
}

// Scans the key once without output to check it and find its end, then rewinds to decode only if
// it holds a backslash. The view points into the body or into scratch, so it must not be used
// after the body is gone or scratch is changed, as by the next escaped key.
bool JsonScanner::readKey(QByteArrayView &key, QByteArray &scratch)
{
    const char *start = m_pos;
    if (peek() != '"')
        return false;
    const char *from = m_pos + 1;
    if (!readString(nullptr))
        return false;
    const char *to = m_pos - 1;
    if (!std::memchr(from, '\\', size_t(to - from))) {
        key = QByteArrayView(from, to - from);
        return true;
    }
    m_pos = start;
    if (!readString(&scratch))
        return false;
    key = scratch;
    return true;
}

bool JsonScanner::readNumber(double &out)
{
    skipSpace();
    const char *start = m_pos;
    const char *p = m_pos;
    if (p < m_end && *p == '-')
        ++p;
    if (p == m_end)
        return false;
    // A leading zero ends the integer part: in [012] the number is 0 and the cursor stops at 1,
    // where skipNested() finds neither a comma nor a bracket.
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
    } else {
        return false;
    }
    // Steps over a run of digits; false when there is none.
    const auto digitRun = [&p, this] {
        const char *digits = p;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        return p != digits;
    };
    bool integral = true;
    if (p < m_end && *p == '.') {
        integral = false;
        ++p;
        if (!digitRun())
            return false;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        integral = false;
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (!digitRun())
            return false;
    }
    // Integers that overflow 64 bits, such as 18446744073709551616, fall through to the double
    // parse.
    if (integral) {
        long long whole = 0;
        const auto [end, ec] = std::from_chars(start, p, whole);
        if (ec == std::errc() && end == p) {
            out = static_cast<double>(whole);
            m_pos = p;
            return true;
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(start, p, value);
    if (ec != std::errc() || end != p || !std::isfinite(value))
        return false;
    // The document keeps an integral double as an integer, so -0.0 reads back as 0.
    out = value == 0 ? 0.0 : value;
    m_pos = p;
    return true;
}

// The depth limit bounds the stack this recursion can use. A trailing comma fails because the loop
// then needs another member: in [1,] the inner call meets the bracket and readNumber() refuses it.
bool JsonScanner::skipNested(int depth)
{
    if (depth > kScanMaxDepth)
        return false;
    // peek() also moves the cursor past whitespace, which readLiteral() relies on; at the end it
    // gives 0, which readNumber() refuses.
    switch (peek()) {
    case '{':
        ++m_pos;
        if (take('}'))
            return true;
        do {
            if (!readString(nullptr) || !take(':') || !skipNested(depth + 1))
                return false;
        } while (take(','));
        return take('}');
    case '[':
        ++m_pos;
        if (take(']'))
            return true;
        do {
            if (!skipNested(depth + 1))
                return false;
        } while (take(','));
        return take(']');
    case '"':
        return readString(nullptr);
    case 't':
        return readLiteral("true", 4);
    case 'f':
        return readLiteral("false", 5);
    case 'n':
        return readLiteral("null", 4);
    default: {
        double ignored = 0;
        return readNumber(ignored);
    }
    }
}

bool JsonScanner::skipValue(const char **from, const char **to)
{
    // Whitespace goes first so that *from is the value's first byte; *to is one past its last and
    // is set only on success.
    skipSpace();
    if (from)
        *from = m_pos;
    if (!skipNested(0))
        return false;
    if (to)
        *to = m_pos;
    return true;
}

// Searches raw bytes without parsing or moving the cursor, so nested objects and braces inside
// strings count too: {"a":{}}] gives 2.
qsizetype JsonScanner::countObjectsAhead() const
{
    const void *close = std::memchr(m_pos, ']', size_t(m_end - m_pos));
    const char *stop = close ? static_cast<const char *>(close) : m_end;
    qsizetype count = 0;
    for (const char *p = m_pos; p < stop; ++count) {
        const void *brace = std::memchr(p, '{', size_t(stop - p));
        if (!brace)
            break;
        p = static_cast<const char *>(brace) + 1;
    }
    return count;
}

} // namespace quorvanta
