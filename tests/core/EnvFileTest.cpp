/*
 * Checks how EnvFile parses .env text and how it rewrites the file on disk. Most tests work in a
 * fresh temporary directory: they write raw bytes, call set, remove or read, then compare the
 * exact bytes, the file mode and any leftover temporary files. env() builds a new object for each
 * call, so nothing held in one object carries over to the next call. The failure tests expect a
 * refused rewrite to report its kind of error and to leave the disk as it was.
 */
#include <core/EnvFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/TestFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvanta;
using quorvanta::test::modeOf;

namespace {

// EXPECT is used because ASSERT needs a function returning void. A file that cannot be opened
// therefore fails the test but yields empty bytes, and the caller runs on.
QByteArray readExisting(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The mode is set by a separate chmod after the write, so it is exact whatever the umask, and a
// file meant to end up with mode 0000 can still be filled first.
void writeBytes(const QString &path, const QByteArray &bytes, mode_t mode = 0600)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QStringList leftoverTemps(const QString &dir)
{
    // QDir::Hidden is needed because the temporary names begin with a dot. The pattern wants two
    // leading dots, so .env itself does not match.
    return QDir(dir).entryList({QStringLiteral("..env.*")}, QDir::Files | QDir::Hidden);
}

class EnvFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral(".env")); }
    EnvFile env() const { return EnvFile(path()); }

    // Every successful rewrite leaves the file owner-only.
    void expectWritten(const std::expected<void, EnvFileError> &result)
    {
        // On an error the two checks below are skipped, but the calling test goes on, since ASSERT
        // returns only from this helper.
        ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
        EXPECT_EQ(modeOf(path()), 0600u);
        EXPECT_TRUE(leftoverTemps(dir.path()).isEmpty());
    }
};

struct ReadCase
{
    const char *name;
    QString text;
    QMap<QString, QString> expected;
};

} // namespace

TEST_F(EnvFileTest, ReadsTheGrammar)
{
    // Some rows are easy to misread. "B=  " gives no entry, while A="" gives an empty value, so an
    // empty value has to be quoted to be read. Inside double quotes an unknown escape loses its
    // backslash: \q reads as q. A backslash with nothing after it before the closing quote stays,
    // so "x\" reads as x\.
    const QList<ReadCase> cases{
        {"plain entry", "A=1", {{"A", "1"}}},
        {"blanks and tabs around key and value", " \tA \t= \t1\t ", {{"A", "1"}}},
        {"unicode space separators trimmed", QStringLiteral("A\u00a0=\u2003v\u00a0"), {{"A", "v"}}},
        {"comment, blank and other lines skipped", "# A=1\n\nNOEQUALS\nB=2", {{"B", "2"}}},
        {"export prefix stays in the key", "export K=v", {{"export K", "v"}}},
        {"line ending right after = is not read", "A=\nB=  ", {}},
        {"leading = skipped", "==A=1", {{"A", "1"}}},
        {"only = characters", "===", {}},
        {"later line wins", "A=1\nA=2", {{"A", "2"}}},
        {"value keeps further =", "A=a=b=", {{"A", "a=b="}}},
        {"hash belongs to the value", "A=x # y", {{"A", "x # y"}}},
        {"single quotes unescape", "A='x\\ny'", {{"A", "x\ny"}}},
        {"unquoted keeps backslashes", "A=x\\ny", {{"A", "x\\ny"}}},
        {"mismatched quotes kept", "A=\"x'", {{"A", "\"x'"}}},
        {"double-quoted escapes", "A=\"a\\\\b\\\"c\\rd\\qe\"", {{"A", "a\\b\"c\rdqe"}}},
        {"trailing backslash stays", "A=\"x\\\"", {{"A", "x\\"}}},
        {"empty quoted value", "A=\"\"", {{"A", ""}}},
        {"lone quote is a value", "A=\"", {{"A", "\""}}},
        {"keys are case-sensitive", "a=1\nA=2", {{"a", "1"}, {"A", "2"}}},
        {"CR LF line ends", "A=1\r\nB=\"2\"\r\n", {{"A", "1"}, {"B", "2"}}},
    };
    // EXPECT lets the remaining rows run after one fails, and the row's name tells which one it
    // was.
    for (const auto &c : cases)
        EXPECT_EQ(EnvFile::parse(c.text), c.expected) << c.name;
}

TEST_F(EnvFileTest, UnreadableOrMissingFilesReadEmpty)
{
    // read() returns a bare map with no error, so a missing file and an undecodable one look the
    // same to its caller. In the second case the valid A=1 line is not salvaged either.
    EXPECT_TRUE(env().read().isEmpty());
    writeBytes(path(), "A=1\nB=\xff\xfe");
    EXPECT_TRUE(env().read().isEmpty()) << "not UTF-8";
}

TEST_F(EnvFileTest, ValuesRoundTripOnOneLine)
{
    // Holds a quote, a backslash, a CR, an LF, a hash and a non-ASCII character. The LF matters
    // most: written raw, it would split the entry across two lines.
    const QString tricky = QStringLiteral("a\"b\\c\rd\ne  #f 'g' ₹");
    expectWritten(env().set({{"K", tricky}, {"EMPTY", ""}}));
    EXPECT_EQ(env().read(), (QMap<QString, QString>{{"K", tricky}, {"EMPTY", ""}}));
    // The single LF is the separator between EMPTY and K. A raw LF from the value would raise the
    // count to 2.
    EXPECT_EQ(readExisting(path()).count('\n'), 1) << "two entries, two lines, no final LF";
}

struct RewriteCase
{
    const char *name;
    QByteArray before;
    QMap<QString, QString> set;
    // When this is empty the row is run through set(), even if the set map is empty too.
    QStringList remove;
    QByteArray after;
};

TEST_F(EnvFileTest, RewritesKeepOtherLines)
{
    // "A=1\n" counts as the line A=1 followed by an empty line, so a new key lands after that
    // empty line and the result has two LFs in a row. "K=" is no entry to the parser: set() leaves
    // it and appends a new K line, while remove() drops it. A rewritten line loses its CR, but its
    // neighbours keep theirs.
    const QList<RewriteCase> cases{
        {"new key after a final LF", "A=1\n", {{"B", "2"}}, {}, "A=1\n\nB=\"2\""},
        {"replaces in place, untouched neighbours", "# c\n  X = 'y' \nK=1\n\tZ=z", {{"K", "v"}}, {},
         "# c\n  X = 'y' \nK=\"v\"\n\tZ=z"},
        {"old quoting and blanks go", "  K = 'old' ", {{"K", "new"}}, {}, "K=\"new\""},
        {"duplicate key: first replaced, second dropped", "K=1\nX=y\nK=2", {{"K", "3"}}, {}, "K=\"3\"\nX=y"},
        {"duplicate key removed everywhere", "K=1\nX=y\nK=2", {}, {"K"}, "X=y"},
        {"export line never matches", "export K=1", {{"K", "2"}}, {}, "export K=1\nK=\"2\""},
        {"key without value kept by set", "K=\nA=1", {{"K", "v"}}, {}, "K=\nA=1\nK=\"v\""},
        {"key without value dropped by remove", "K=\nA=1", {}, {"K"}, "A=1"},
        {"only = lines stay", "===\nK=1", {}, {"K"}, "==="},
        {"empty set keeps the content", "A=1\n# c\n", {}, {}, "A=1\n# c\n"},
        {"CR LF lines of other keys stay", "A=1\r\nK=2\r\n", {{"K", "3"}}, {}, "A=1\r\nK=\"3\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 0644 makes the 0600 check in expectWritten prove that the rewrite
        // tightened the mode.
        writeBytes(path(), c.before, 0644);
        expectWritten(c.remove.isEmpty() ? env().set(c.set) : env().remove(c.remove));
        EXPECT_EQ(readExisting(path()), c.after);
    }
}

TEST_F(EnvFileTest, SecondNewKeyFollowsTheFirst)
{
    writeBytes(path(), "A=1\n");
    expectWritten(env().set({{"B", "2"}}));
    // The first rewrite left no final LF, so C goes straight below B and no second blank line
    // appears.
    expectWritten(env().set({{"C", "3"}}));
    EXPECT_EQ(readExisting(path()), "A=1\n\nB=\"2\"\nC=\"3\"");
}

TEST_F(EnvFileTest, MissingFileAndFoldersAreCreatedPrivate)
{
    const QString nested = dir.filePath(QStringLiteral("a/b/.env"));
    ASSERT_TRUE(EnvFile(nested).set({{"K", "v"}}).has_value());
    EXPECT_EQ(readExisting(nested), "K=\"v\"");
    EXPECT_EQ(modeOf(nested), 0600u);
    // Both missing levels must be private, not just the folder that holds the file.
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("a/b"))), 0700u);
}

TEST_F(EnvFileTest, InvalidKeyTouchesNothing)
{
    const QString nested = dir.filePath(QStringLiteral("sub/.env"));
    // One bad key refuses the whole call, so GOOD is not written either. The folder "sub" does not
    // exist beforehand, and its absence afterwards shows that keys are checked before folders are
    // created.
    const auto result = EnvFile(nested).set({{"GOOD", "1"}, {"1BAD", "x"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (EnvFileError{EnvFileError::Kind::invalidKey, "1BAD"}));
    EXPECT_EQ(result.error().message(), "invalid .env key: 1BAD");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("sub"))));
    // "export K" comes out of parse() as a key, yet it may not be written as one.
    for (const QString bad : {"export K", "K-1", "", "K "})
        EXPECT_FALSE(EnvFile::isValidKey(bad)) << bad.toStdString();
}

TEST_F(EnvFileTest, FileThatCannotBeReadIsNeverReplaced)
{
    // The byte c3 opens a two-byte sequence and 28 cannot continue it, so the file does not
    // decode. read() would show it as empty, and a rewrite built on that would lose KEEP.
    const QByteArray notUtf8 = "KEEP=1\nSECRET=\xc3\x28\n";
    writeBytes(path(), notUtf8, 0644);
    for (const bool removing : {false, true}) {
        const auto result = removing ? env().remove({"KEEP"}) : env().set({{"NEW", "x"}});
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, EnvFileError::Kind::notWritable);
        EXPECT_EQ(result.error().message(),
                  "could not write " + path() + " with owner-only permissions");
        EXPECT_EQ(readExisting(path()), notUtf8);
        EXPECT_EQ(modeOf(path()), 0644u);
    }

    // A link that loops cannot be opened, not even by root.
    QFile::remove(path());
    ASSERT_EQ(::symlink(".env", QFile::encodeName(path()).constData()), 0);
    const auto looped = env().set({{"NEW", "x"}});
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error().kind, EnvFileError::Kind::notWritable);
    // A rename onto this path would have replaced the link with a regular file.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());

    // Root ignores the mode bits, so an unreadable file can be staged only for other users.
    if (::geteuid() != 0) {
        // The looping link has to go first, or writeBytes would fail to open the path through it.
        QFile::remove(path());
        writeBytes(path(), "KEEP=1", 0000);
        EXPECT_FALSE(env().set({{"NEW", "x"}}).has_value());
        ::chmod(QFile::encodeName(path()).constData(), 0600);
        EXPECT_EQ(readExisting(path()), "KEEP=1");
    }
    EXPECT_TRUE(leftoverTemps(dir.path()).isEmpty());
}

TEST_F(EnvFileTest, FailedRenameLeavesTheOldFileAndNoTemporary)
{
    writeBytes(path(), "A=1\n", 0644);
    QByteArray attemptedFrom;
    // The second constructor argument takes the place of the rename step and reports failure as
    // rename does, with -1 and errno.
    const EnvFile failing(path(), [&](const QByteArray &from, const QByteArray &) {
        attemptedFrom = from;
        // The temporary file is complete and private by the time it would take the old file's place.
        EXPECT_EQ(readExisting(QFile::decodeName(from)), "A=1\n\nB=\"2\"");
        EXPECT_EQ(modeOf(QFile::decodeName(from)), 0600u);
        // Set last, because the file checks above may change errno themselves.
        errno = EXDEV;
        return -1;
    });
    const auto result = failing.set({{"B", "2"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, EnvFileError::Kind::notWritable);
    EXPECT_TRUE(QFileInfo(QFile::decodeName(attemptedFrom)).fileName().startsWith("..env."));
    EXPECT_EQ(readExisting(path()), "A=1\n");
    EXPECT_EQ(modeOf(path()), 0644u);
    EXPECT_TRUE(leftoverTemps(dir.path()).isEmpty());
}

TEST_F(EnvFileTest, StaleTemporaryFromACrashIsIgnored)
{
    writeBytes(path(), "A=1");
    // A crash between writing the temporary file and the rename leaves it beside the intact old file.
    writeBytes(dir.filePath(QStringLiteral("..env.6F9619FF-8B86-D011-B42D-00C04FC964FF")), "A=\"half");
    EXPECT_EQ(env().read(), (QMap<QString, QString>{{"A", "1"}}));
    // expectWritten is not used here, since it also demands that no temporary file is left and one
    // was planted above.
    ASSERT_TRUE(env().set({{"B", "2"}}).has_value());
    EXPECT_EQ(env().read(), (QMap<QString, QString>{{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(modeOf(path()), 0600u);
}
