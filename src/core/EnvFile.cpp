/*
 * Reads and rewrites a file of KEY=value lines. Reading and rewriting cut lines with the same
 * cutLine(), so both agree on what an entry is. read() is lenient and turns a failure into an
 * empty map, while set() and remove() load through currentLines(), which reports failures, because
 * they write back what they loaded. Both rewrites keep one order: create the folder, load the
 * lines, build the new list, replace the file.
 */
#include "core/EnvFile.h"
#include "core/Directories.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>

namespace quorvanta {

namespace {

// Covers the tab and the Unicode space separators, U+00A0 included. A carriage return is a control
// character and does not count, which is why cutLine() removes it first.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// One line of the file, cut by the rules every operation shares.
struct CutLine
{
    // False for blank lines, # comments and lines without an equals sign; set() and remove() copy
    // those unchanged.
    bool isEntry = false;
    std::optional<QString> key;
    // Raw text after the equals sign, still quoted. Unset for "KEY=", which parse() therefore
    // skips.
    std::optional<QString> valuePart;
};

CutLine cutLine(QStringView raw)
{
    // A CR before the LF belongs to the line end, not to the value.
    if (raw.endsWith(u'\r'))
        raw.chop(1);
    const QStringView line = trimBlanks(raw);
    CutLine result;
    // A # marks a comment only at the start of the line: A=1 # x has the value "1 # x".
    if (line.isEmpty() || line.startsWith(u'#') || !line.contains(u'='))
        return result;
    result.isEntry = true;
    // Leading equals signs are skipped, so "=A=1" reads as key A with value 1, and "=A" as key A
    // without a value.
    qsizetype start = 0;
    while (start < line.size() && line[start] == u'=')
        ++start;
    if (start == line.size())
        return result; // only "=" characters: neither key nor value
    // The first equals sign after the key splits the line, so A=b=c keeps b=c as its value.
    const qsizetype equals = line.indexOf(u'=', start);
    const QStringView keyPart = equals < 0 ? line.sliced(start) : line.sliced(start, equals - start);
    result.key = trimBlanks(keyPart).toString();
    if (equals >= 0 && equals + 1 < line.size())
        result.valuePart = line.sliced(equals + 1).toString();
    return result;
}

} // namespace

EnvFile::EnvFile(QString path, RenameFunction rename)
    : m_path(std::move(path))
    , m_rename(std::move(rename))
{
}

EnvFile EnvFile::inDataDir(const QDir &dataDir)
{
    return EnvFile(dataDir.filePath(QStringLiteral(".env")));
}

bool EnvFile::isValidKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(key).hasMatch();
}

// Undoes quote() and also takes unquoted values: text without a matching pair of quotes comes back
// trimmed, its backslashes untouched. Inside either kind of quote, \n and \r become line breaks,
// and a backslash before another character yields that character.
QString EnvFile::unquote(const QString &valuePart)
{
    const QStringView trimmed = trimBlanks(valuePart);
    if (trimmed.size() < 2)
        return trimmed.toString();
    const QChar first = trimmed.front();
    if ((first != u'"' && first != u'\'') || trimmed.back() != first)
        return trimmed.toString();
    const QStringView inner = trimmed.sliced(1, trimmed.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == inner.size()) {
            out.append(c);
            continue;
        }
        const QChar next = inner[++i];
        if (next == u'n')
            out.append(u'\n');
        else if (next == u'r')
            out.append(u'\r');
        else
            out.append(next);
    }
    return out;
}

// Escaping line breaks keeps the value on one line, which the line-based parser needs. Escaping
// backslashes and quotes lets unquote() restore the value exactly: a"b is written as "a\"b".
QString EnvFile::quote(const QString &value)
{
    QString out;
    out.reserve(value.size() + 2);
    out.append(u'"');
    for (const QChar c : value) {
        if (c == u'\\')
            out.append(QStringLiteral("\\\\"));
        else if (c == u'"')
            out.append(QStringLiteral("\\\""));
        else if (c == u'\n')
            out.append(QStringLiteral("\\n"));
        else if (c == u'\r')
            out.append(QStringLiteral("\\r"));
        else
            out.append(c);
    }
    out.append(u'"');
    return out;
}

QMap<QString, QString> EnvFile::parse(const QString &text)
{
    QMap<QString, QString> values;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const CutLine cut = cutLine(line);
        if (!cut.isEntry || !cut.key || !cut.valuePart)
            continue;
        // Inserting replaces an earlier value, so the last of several lines with the same key
        // wins.
        values.insert(*cut.key, unquote(*cut.valuePart));
    }
    return values;
}

QMap<QString, QString> EnvFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    // Stateless makes a character cut off at the end of the file count as an error. The decoding
    // happens on conversion to QString, so hasError() must be asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return parse(text);
}

std::expected<QStringList, EnvFileError> EnvFile::currentLines() const
{
    const auto bytes = CheckedFile::read(m_path);
    if (!bytes) {
        if (bytes.error().errorNumber == ENOENT)
            return QStringList{};
        // A file we cannot read must not be replaced by one that holds only the new entries.
        return std::unexpected(EnvFileError{EnvFileError::Kind::notWritable, m_path, bytes.error().reason()});
    }
    // ConvertInitialBom keeps a leading byte order mark in the text, so a rewrite writes it back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::unexpected(EnvFileError{EnvFileError::Kind::notWritable, m_path});
    // Splitting an empty string would give one empty line, and the first entry would then land
    // below a blank line.
    if (text.isEmpty())
        return QStringList{};
    // A final line feed yields a last empty element, so joining with line feeds restores it.
    return text.split(u'\n');
}

std::expected<void, EnvFileError> EnvFile::ensureDirectory() const
{
    if (auto made = Directories::makePath(QFileInfo(m_path).absolutePath(), 0700); !made)
        return std::unexpected(EnvFileError{EnvFileError::Kind::fileSystem, made.error()});
    return {};
}

std::expected<void, EnvFileError> EnvFile::writeAtomically(const QString &text) const
{
    if (auto written = CheckedFile::replace(m_path, text.toUtf8(), 0600, m_rename); !written)
        return std::unexpected(EnvFileError{EnvFileError::Kind::notWritable, m_path, written.error().reason()});
    return {};
}

std::expected<void, EnvFileError> EnvFile::set(const QMap<QString, QString> &values) const
{
    // The keys are checked before the disk is touched, so one bad key leaves folder and file as
    // they were.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!isValidKey(it.key()))
            return std::unexpected(EnvFileError{EnvFileError::Kind::invalidKey, it.key()});
    }
    if (auto made = ensureDirectory(); !made)
        return std::unexpected(made.error());
    auto lines = currentLines();
    if (!lines)
        return std::unexpected(lines.error());

    QStringList out;
    out.reserve(lines->size() + values.size());
    QSet<QString> written;
    for (const QString &line : std::as_const(*lines)) {
        const CutLine cut = cutLine(line);
        if (cut.isEntry && cut.key && cut.valuePart && values.contains(*cut.key)) {
            // Later duplicates are dropped: parse() takes the last one, so an old line left
            // further down would hide the new value.
            if (written.contains(*cut.key))
                continue;
            out.append(*cut.key + u'=' + quote(values.value(*cut.key)));
            written.insert(*cut.key);
            continue;
        }
        out.append(line);
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!written.contains(it.key()))
            out.append(it.key() + u'=' + quote(it.value()));
    }
    return writeAtomically(out.join(u'\n'));
}

// Matches entries without a value too, so "KEY=" goes as well. The file is rewritten even when no
// line matched, and a missing file is created empty.
std::expected<void, EnvFileError> EnvFile::remove(const QStringList &keys) const
{
    if (auto made = ensureDirectory(); !made)
        return std::unexpected(made.error());
    auto lines = currentLines();
    if (!lines)
        return std::unexpected(lines.error());
    const QSet<QString> dropped(keys.cbegin(), keys.cend());
    QStringList out;
    out.reserve(lines->size());
    for (const QString &line : std::as_const(*lines)) {
        const CutLine cut = cutLine(line);
        if (cut.isEntry && cut.key && dropped.contains(*cut.key))
            continue;
        out.append(line);
    }
    return writeAtomically(out.join(u'\n'));
}

} // namespace quorvanta
