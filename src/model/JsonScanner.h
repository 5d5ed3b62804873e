#pragma once

// A pull scanner over the bytes of a JSON text, for replies too large to hold as a whole QJsonDocument.
//
// It accepts strict JSON only (RFC 8259; strings in valid UTF-8 without noncharacters, lone surrogates or
// U+0000) and reports anything else as a plain refusal, with no reason: a caller that gets false hands the
// whole body to the document parser, whose verdict and error text are the ones that count. Whatever the scanner
// accepts, QJsonDocument accepts too and reads to the same values.

#include <QByteArray>
#include <QByteArrayView>

namespace quorvanta {

class JsonScanner
{
public:
    explicit JsonScanner(QByteArrayView bytes) : m_pos(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    // The next byte after whitespace, or 0 at the end.
    char peek();
    // Takes `c` (after whitespace) if it comes next.
    bool take(char c);
    // Only whitespace is left.
    bool atEnd();

    // A string: its decoded UTF-8 into `out` (when given). A key without escapes compares cheaply as it is.
    bool readString(QByteArray *out);
    // An object's key: a view of the body when it has no escapes, else decoded into `scratch`.
    bool readKey(QByteArrayView &key, QByteArray &scratch);
    // A number as QJsonDocument reads it: integer forms within 64 bits exactly, then as a double; a number beyond
    // the double range is refused.
    bool readNumber(double &out);
    // `null`.
    bool readNull();
    // Any value, checked; `from` and `to` get its bytes.
    bool skipValue(const char **from = nullptr, const char **to = nullptr);

    // Cheap upper bound for the number of objects in the array starting here: the '{' before its first ']'.
    qsizetype countObjectsAhead() const;

    const char *position() const { return m_pos; }

private:
    void skipSpace();
    bool skipNested(int depth);
    bool readLiteral(const char *word, qsizetype length);

    const char *m_pos;
    const char *m_end;
};

} // namespace quorvanta
