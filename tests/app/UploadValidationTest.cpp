/*
 * Checks the rules that accept or refuse a file, the picker that applies them, and the label that
 * shows the chosen name. The rules are called directly with bytes and a name. The picker is driven
 * through chooseFile, which measures the file, reads it on another thread and ends in
 * choiceSettled; only then do picked() and errorText() hold the outcome. Its reader and size probe
 * can be replaced, so a test can count, cap, fail or hold a read. A refusal by the rules drops the
 * earlier pick, while a failure to read or open keeps it.
 */
#include "app/kit/ElidedLabel.h"
#include "support/Eventually.h"
#include "support/FillBesideHeldWork.h"
#include "support/TextFit.h"
#include "app/kit/UploadValidation.h"
#include "app/kit/ValidatedFilePicker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <condition_variable>
#include <mutex>

using namespace quorvanta;

namespace {

const QString empty = QStringLiteral("The file is empty.");
const QString notPdf = QStringLiteral("This claims to be a PDF but does not carry a PDF signature.");
// Expected for bytes that are neither a PDF nor text when the name has no known text extension;
// the same bytes under .csv or .txt get notUtf8 instead.
const QString onlyPdfOrText = QStringLiteral("Only PDF and UTF-8 text/CSV are accepted.");
const QString notUtf8 = QStringLiteral("The file is not valid UTF-8 text \u2014 re-export it with UTF-8 encoding (Excel: "
                                       "CSV UTF-8). Nothing was uploaded.");

struct UploadCase
{
    // Printed when the case fails, since the loop runs the whole table inside one test.
    const char *label;
    QString name;
    QByteArray data;
    // Empty when the upload is accepted, otherwise the exact message, compared whole.
    std::optional<QString> expected;
};

TEST(ValidateUpload, RefusesWithTheFirstRuleThatFires)
{
    // The order of the rules shows where two could fire: an empty a.pdf is called empty rather
    // than unsigned, and six million 'a's named big.pdf are too large rather than unsigned. The
    // limit is 5,000,000 bytes inclusive, but messages divide by 1,048,576, so 5,000,001 bytes
    // read as 4.8 MB. A PDF signature is accepted under a .txt name even though the bytes after it
    // are not UTF-8. The image gives its length, 16, because the literal holds zero bytes that
    // would otherwise end it early.
    const UploadCase cases[] = {
        {"empty pdf", QStringLiteral("a.pdf"), {}, empty},
        {"just over the limit", QStringLiteral("big.txt"), QByteArray(5'000'001, 'a'),
         QStringLiteral("The file is 4.8 MB \u2014 the upload budget is about 5 MB.")},
        {"six million bytes", QStringLiteral("big.pdf"), QByteArray(6'000'000, 'a'),
         QStringLiteral("The file is 5.7 MB \u2014 the upload budget is about 5 MB.")},
        {"exactly the limit", QStringLiteral("big.txt"), QByteArray(5'000'000, 'a'), std::nullopt},
        {"upper-case pdf with signature", QStringLiteral("Report.PDF"), QByteArray("%PDF-1.7\n\xff\xfe"), std::nullopt},
        {"pdf name without signature", QStringLiteral("report.pdf"), QByteArray("plain text"), notPdf},
        {"signature under a text name", QStringLiteral("notes.txt"), QByteArray("%PDF-1.4\x80\x81"), std::nullopt},
        {"legacy 8-bit csv", QStringLiteral("holdings.CSV"), QByteArray("symbol,name\nABC,Caf\xe9\n"), notUtf8},
        {"utf-8 csv with byte-order mark", QStringLiteral("holdings.CSV"),
         QByteArray("\xEF\xBB\xBFsymbol,name\nABC,Caf\xC3\xA9\n"), std::nullopt},
        {"unknown extension with text", QStringLiteral("data.xyz"), QByteArray("r\xC3\xA9sum\xC3\xA9"), std::nullopt},
        {"no extension with text", QStringLiteral("README"), QByteArray("hello"), std::nullopt},
        {"binary image", QStringLiteral("image.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), onlyPdfOrText},
        {"only line breaks and tabs", QStringLiteral("blank.dat"), QByteArray("\n\t\r\n"), onlyPdfOrText},
        {"byte-order mark only", QStringLiteral("notes.md"), QByteArray("\xEF\xBB\xBF"), std::nullopt},
        {"extension after the last point", QStringLiteral("archive.tar.Csv"), QByteArray("\xff"), notUtf8},
        {"invalid utf-8 without extension", QStringLiteral("blob"), QByteArray("abc\xC3"), onlyPdfOrText},
        {"surrogate encoded in utf-8", QStringLiteral("x.txt"), QByteArray("a\xED\xA0\x80"), notUtf8},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
    for (const UploadCase &c : cases)
        EXPECT_EQ(UploadValidation::validateUpload(c.data, c.name), c.expected) << c.label;
}

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by
// another.
class PickerTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, which could not write its files without the
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Returns the full path. The local QFile closes, and so flushes, on return, which means the
    // picker finds the complete content on disk.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // ASSERT needs a function returning void, so this one uses EXPECT.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Chooses `path` and waits until the picker has settled the choice.
    void choose(ValidatedFilePicker &picker, const QString &path)
    {
        // The spy has to exist before the choice is made, or a signal sent early would be missed.
        QSignalSpy settled(&picker, &ValidatedFilePicker::choiceSettled);
        picker.chooseFile(path);
        // wait() answers only to a signal that arrives after it is called, so one already recorded
        // is looked for first.
        ASSERT_TRUE(settled.count() > 0 || settled.wait(5000));
    }

    // Deletes the directory and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(PickerTest, AcceptsAGoodFileAndReplacesItWithARefusal)
{
    ValidatedFilePicker picker(QStringLiteral("Choose CSV…"));
    choose(picker, write(QStringLiteral("holdings.csv"), "symbol,exchange,qty\nINFY,NSE,3\n"));
    ASSERT_TRUE(picker.picked().has_value());
    EXPECT_EQ(picker.picked()->filename, QStringLiteral("holdings.csv"));
    // Counts the raw bytes, not the base64 text: 20 for the header line and 11 for the row, line
    // breaks included.
    EXPECT_EQ(picker.picked()->bytes, 31);
    EXPECT_EQ(QByteArray::fromBase64(picker.picked()->base64.toLatin1()), "symbol,exchange,qty\nINFY,NSE,3\n");
    EXPECT_FALSE(picker.errorText().has_value());
    // The property holds the uncut text, so the check does not depend on how wide the label
    // happens to be.
    EXPECT_EQ(picker.findChild<QLabel *>(QStringLiteral("fileLabel"))->property("fullText").toString(),
              QStringLiteral("holdings.csv · 31 bytes"));

    // A refused file clears the accepted one, so the caller never holds a file that failed the check.
    choose(picker, write(QStringLiteral("scan.pdf"), "not really a pdf"));
    EXPECT_FALSE(picker.picked().has_value());
    EXPECT_EQ(picker.errorText(), notPdf);

    // A good file clears the refusal.
    choose(picker, write(QStringLiteral("brief.md"), "# Notes"));
    EXPECT_TRUE(picker.picked().has_value());
    EXPECT_FALSE(picker.errorText().has_value());
}

TEST_F(PickerTest, AnOversizedFileIsRefusedWithoutBeingRead)
{
    // A sparse file: six million bytes long on paper, none of them ever written.
    const QString path = dir.filePath(QStringLiteral("huge.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(6'000'000));
    }
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    int reads = 0;
    // Stands in for the real read and would succeed with one byte, so a picker that read first
    // would accept the file instead of refusing it.
    picker.setReader([&reads](const QString &, qint64) -> std::expected<QByteArray, QString> {
        ++reads;
        return QByteArray("x");
    });
    // An earlier pick is put in place so that the last check proves the refusal cleared it.
    picker.setPicked(PickedUpload{QStringLiteral("old.csv"), QStringLiteral("eA=="), 1});
    choose(picker, path);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(picker.errorText(), QStringLiteral("The file is 5.7 MB \u2014 the upload budget is about 5 MB."));
    EXPECT_FALSE(picker.picked().has_value());
}

TEST_F(PickerTest, ReadsAtMostOneBytePastTheLimitAndRefusesAGrownFileWithItsRealSize)
{
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    qint64 asked = 0;
    // The picker has already measured the five bytes of "small" when this runs, so the file passes
    // the first size check and grows only now.
    picker.setReader([&asked](const QString &path, qint64 maxBytes) -> std::expected<QByteArray, QString> {
        asked = maxBytes;
        // The file grows to six million bytes after it was measured; the read stops at the cap.
        QFile file(path);
        if (!file.resize(6'000'000))
            return std::unexpected(file.errorString());
        // Exactly as many bytes as were asked for, which is how the picker learns that the file
        // goes past the limit.
        return QByteArray(maxBytes, 'a');
    });
    picker.setPicked(PickedUpload{QStringLiteral("old.csv"), QStringLiteral("eA=="), 1});
    choose(picker, write(QStringLiteral("grows.txt"), "small"));
    // One byte more than the limit, so a file of exactly 5,000,000 bytes can be told from a longer
    // one without reading the rest.
    EXPECT_EQ(asked, 5'000'001);
    // Derived from the 6,000,000 bytes on disk; the 5,000,001 bytes actually read would have given
    // 4.8 MB.
    EXPECT_EQ(picker.errorText(), QStringLiteral("The file is 5.7 MB \u2014 the upload budget is about 5 MB."));
    EXPECT_FALSE(picker.picked().has_value());
}

TEST_F(PickerTest, AReadPastTheLimitIsJudgedByTheSizeTheFileHasThen)
{
    using Probe = std::expected<qint64, QString>;
    const PickedUpload previous{QStringLiteral("kept.csv"), QStringLiteral("YQ=="), 1};
    struct Case
    {
        const char *label;
        Probe sizeAfterRead;
        QString message;
        // True where the outcome counts as a failed read, false where it is a refusal for size.
        bool keepsPrevious;
    };
    // The second measurement decides. Above the limit the file is refused with that size, so
    // 12,000,000 bytes become 11.4 MB. If measuring fails, or gives 4,000 after a read that ran
    // past the limit, the content cannot be relied on and a read error is reported.
    const Case cases[] = {
        {"grew to twelve million", Probe(12'000'000),
         QStringLiteral("The file is 11.4 MB \u2014 the upload budget is about 5 MB."), false},
        {"grew to one past the limit", Probe(5'000'001),
         QStringLiteral("The file is 4.8 MB \u2014 the upload budget is about 5 MB."), false},
        {"gone after the read", Probe(std::unexpect, QStringLiteral("No such file or directory")),
         QStringLiteral("Could not read the file: No such file or directory"), true},
        {"back within the limit", Probe(4'000),
         QStringLiteral("Could not read the file: it changed while it was being read."), true},
    };
    for (const Case &c : cases) {
        ValidatedFilePicker picker(QStringLiteral("Choose"));
        picker.setPicked(previous);
        int probes = 0;
        // The first call, before the read, says 100 bytes so that the read goes ahead; the call
        // after it gives the size under test.
        picker.setSizeProbe([&probes, &c](const QString &) -> Probe {
            return ++probes == 1 ? Probe(100) : c.sizeAfterRead;
        });
        picker.setReader([](const QString &, qint64 maxBytes) -> std::expected<QByteArray, QString> {
            // Filling the whole allowance is what makes the picker measure again.
            return QByteArray(maxBytes, 'a');
        });
        choose(picker, write(QStringLiteral("moving.csv"), "a,b"));
        EXPECT_EQ(probes, 2) << c.label;
        EXPECT_EQ(picker.errorText(), c.message) << c.label;
        // Comparing the two truth values covers both directions: a kept pick must equal the
        // earlier one, and a refusal must not leave it there.
        EXPECT_EQ(picker.picked() == previous, c.keepsPrevious) << c.label;
    }
}

// The file is read on a thread of its own: a paint's fill, which waits for Qt's global pool, ends while a read is
// held, and the held read is taken up when it ends.
TEST_F(PickerTest, APaintEndsWhileAReadIsHeld)
{
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    std::mutex lock;
    std::condition_variable turned;
    bool reading = false;
    bool released = false;
    // Runs on the reading thread. Waiting gives up the mutex, so the test thread can take it to
    // see `reading` or to set `released`.
    picker.setReader([&](const QString &, qint64) -> std::expected<QByteArray, QString> {
        std::unique_lock guard(lock);
        reading = true;
        turned.notify_all();
        turned.wait(guard, [&] { return released; });
        return QByteArray("a,b\n");
    });
    // The flag is set under the mutex so the reader cannot miss the change between testing it and
    // going to sleep. Calling this more than once does no harm.
    const auto release = [&] {
        {
            std::lock_guard guard(lock);
            released = true;
        }
        turned.notify_all();
    };
    // A failed ASSERT leaves the test early; without this the reader would stay blocked with
    // nobody left to wake it.
    const auto releaseAtLast = qScopeGuard(release);
    test::FillBesideHeldWork fill(release);
    QSignalSpy settled(&picker, &ValidatedFilePicker::choiceSettled);
    picker.chooseFile(write(QStringLiteral("held.csv"), "a,b\n"));
    {
        std::unique_lock guard(lock);
        // The fill must start only once the read is really held, or it could end before the read
        // began and prove nothing. The predicate also covers a reader that got there first.
        ASSERT_TRUE(turned.wait_for(guard, std::chrono::seconds(20), [&] { return reading; }));
    }

    // Tells the helper whether the read is still held; `released` is shared with the reader, so it
    // is read under the mutex.
    EXPECT_TRUE(fill.largeFillEndsWhile([&] {
        std::lock_guard guard(lock);
        return !released;
    }));
    release();
    ASSERT_TRUE(settled.count() > 0 || settled.wait(20000));
    ASSERT_TRUE(picker.picked().has_value());
    EXPECT_EQ(picker.picked()->filename, QStringLiteral("held.csv"));
}

TEST_F(PickerTest, FileLabelIsCutInTheMiddleToItsCurrentWidth)
{
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    const QString name = QStringLiteral("holdings-export-from-the-broker-with-a-rather-long-name-2024-09-30.csv");
    const QString full = name + QStringLiteral(" \u00B7 2048 bytes");
    picker.setPicked(PickedUpload{name, QStringLiteral("YQ=="), 2048});
    auto *label = picker.findChild<ElidedLabel *>(QStringLiteral("fileLabel"));
    ASSERT_TRUE(label);

    // The label gets its width from the picker's layout, so events are processed and the layout is
    // activated before the shown text is read.
    const auto showAt = [&picker](int width) {
        picker.resize(width, 40);
        picker.show();
        QCoreApplication::processEvents();
        picker.layout()->activate();
    };
    showAt(1400);
    EXPECT_EQ(label->displayedText(), full);

    // Narrower than the text: one line, cut in the middle, within the label's own width.
    showAt(320);
    const QString shown = label->displayedText();
    const qsizetype cut = shown.indexOf(u'\u2026');
    // The ellipsis may be neither first nor last, which together with the next check places the
    // cut inside the text.
    ASSERT_GT(cut, 0) << shown.toStdString();
    EXPECT_LT(cut, shown.size() - 1);
    EXPECT_TRUE(shown.startsWith(u'h'));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" bytes")));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_FALSE(shown.contains(u'\n'));
    EXPECT_LE(label->sizeHint().height(), label->fontMetrics().height() + 4) << "one line";
    EXPECT_EQ(label->text(), full);   // what accessibility reads

    // Wide again: the whole name comes back.
    showAt(1400);
    EXPECT_EQ(label->displayedText(), full);
}

TEST(ElidedLabelEnd, CutAtTheEndKeepsTheStartAndFollowsTheWidth)
{
    ElidedLabel label;
    label.setElideMode(Qt::ElideRight);
    const QString text = QStringLiteral("Researching NSE:BAJAJHLDNG and a subject far too long for the panel "
                                        "\u2014 step 3 of 10");
    label.setText(text);
    label.resize(160, 20);
    label.show();
    QCoreApplication::processEvents();
    const QString shown = label.displayedText();
    ASSERT_TRUE(shown.endsWith(u'\u2026')) << shown.toStdString();
    // Without its ellipsis, the shown text must be an unbroken beginning of the full one.
    EXPECT_TRUE(text.startsWith(shown.chopped(1)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
    EXPECT_EQ(label.text(), text);

    // No events are processed between the resize and the check, so the shown text has to follow
    // the new width at once.
    label.resize(label.fontMetrics().horizontalAdvance(text) + 8, 20);
    EXPECT_EQ(label.displayedText(), text);
}

TEST(ElidedLabelTip, HoveringACutTextShowsItWholeAndAWholeOneOrAnOwnTipIsLeftAlone)
{
    ElidedLabel label;
    const QString text = QStringLiteral("NSE:BAJAJHLDNG \u2014 a subject far too long for the panel it sits in");
    label.setText(text);
    label.resize(label.fontMetrics().horizontalAdvance(text) + 8, 20);
    label.show();
    // Hovering is tried only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, quorvanta::test::kHungAfterMs));
    EXPECT_EQ(quorvanta::test::hoverToolTip(&label), QString()) << "nothing is cut";

    label.resize(120, 20);
    // Makes sure the text is cut at 120 pixels, whatever the font, before a tooltip is expected.
    ASSERT_NE(label.displayedText(), text);
    EXPECT_EQ(quorvanta::test::hoverToolTip(&label), text);

    // A tooltip the label was given stays its own.
    label.setToolTip(QStringLiteral("Chosen file"));
    EXPECT_EQ(quorvanta::test::hoverToolTip(&label), QStringLiteral("Chosen file"));
    // The tooltip belongs to the application rather than to the label, so it is closed before the
    // next test.
    QToolTip::hideText();
}

TEST_F(PickerTest, DialogFilterMatchesTheAllowedExtensionsInAnyLetterCase)
{
    // Each letter is a bracketed pair such as [pP], so a dialog that matches case-sensitively
    // still offers Report.PDF and scan.Pdf.
    const QString filter = ValidatedFilePicker::nameFilter();
    EXPECT_EQ(filter, QStringLiteral("PDF and text files (*.[pP][dD][fF] *.[cC][sS][vV] *.[tT][xX][tT] *.[tT][sS][vV] "
                                     "*.[jJ][sS][oO][nN] *.[mM][dD])"));

    // Matched as a case-sensitive dialog matches them.
    const QString inner = filter.section(u'(', 1).chopped(1);
    QList<QRegularExpression> globs;
    for (const QString &glob : inner.split(u' '))
        globs << QRegularExpression::fromWildcard(glob, Qt::CaseSensitive);
    // The wildcard expressions are anchored to the whole name, so *.pdf in its bracketed form
    // matches report.pdf but not report.pdf.png.
    const auto shown = [&globs](const QString &name) {
        return std::any_of(globs.begin(), globs.end(), [&name](const auto &glob) { return glob.match(name).hasMatch(); });
    };
    for (const char *name : {"report.pdf", "Report.PDF", "scan.Pdf", "holdings.csv", "holdings.CSV", "holdings.Csv",
                             "notes.TXT", "rates.Tsv", "reply.JSON", "README.Md", "a.md"})
        EXPECT_TRUE(shown(QLatin1String(name))) << name;
    // Near misses: an allowed extension that is not last, one with a letter too many, and "csv"
    // without its point.
    for (const char *name : {"image.png", "report.pdf.png", "notes.markdown", "csv", "archive.PDFX", "data.xls"})
        EXPECT_FALSE(shown(QLatin1String(name))) << name;

    // The dialog the picker opens carries exactly that filter.
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    picker.openImporter();
    // Found right after openImporter returns, so opening must not block, and the dialog must be a
    // descendant of the picker.
    auto *dialog = picker.findChild<QFileDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->nameFilters(), QStringList{filter});
    dialog->reject();
}

TEST_F(PickerTest, ReadAndImporterFailuresKeepThePreviousFile)
{
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    const PickedUpload previous{QStringLiteral("kept.csv"), QStringLiteral("YQ=="), 1};
    picker.setPicked(previous);

    picker.setReader([](const QString &, qint64) -> std::expected<QByteArray, QString> {
        return std::unexpected(QStringLiteral("Permission denied"));
    });
    choose(picker, write(QStringLiteral("locked.csv"), "a,b"));
    EXPECT_EQ(picker.errorText(), QStringLiteral("Could not read the file: Permission denied"));
    EXPECT_EQ(picker.picked(), previous);

    // This path was never written. Only the start of the message is compared, which leaves the
    // wording of the reason open.
    choose(picker, dir.filePath(QStringLiteral("missing.csv")));
    EXPECT_TRUE(picker.errorText()->startsWith(QStringLiteral("Could not read the file: ")));
    EXPECT_EQ(picker.picked(), previous);

    // A failure before any path is known: the message says "open" where a failed read says "read",
    // and the earlier pick stays here too.
    picker.importerFailed(QStringLiteral("The portal is not available"));
    EXPECT_EQ(picker.errorText(), QStringLiteral("Could not open the file: The portal is not available"));
    EXPECT_EQ(picker.picked(), previous);
}

TEST_F(PickerTest, RemoveClearsTheFileButNotTheMessage)
{
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    picker.setPicked(PickedUpload{QStringLiteral("a.csv"), QStringLiteral("YQ=="), 1});
    // Puts an error beside a pick that is still held, the state in which removing one must leave
    // the other.
    picker.importerFailed(QStringLiteral("cancelled by the portal"));
    // A child of a hidden parent counts as not visible, so without this the last check would pass
    // whatever the click did.
    picker.show();
    auto *remove = picker.findChild<QToolButton *>(QStringLiteral("removeButton"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove selected file"));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(picker.picked().has_value());
    EXPECT_TRUE(picker.errorText().has_value());
    EXPECT_FALSE(remove->isVisible());
}

TEST_F(PickerTest, OnlyTheLatestChoiceCounts)
{
    ValidatedFilePicker picker(QStringLiteral("Choose"));
    const QString slow = write(QStringLiteral("first.csv"), "first");
    const QString fast = write(QStringLiteral("second.csv"), "second");
    QSignalSpy settled(&picker, &ValidatedFilePicker::choiceSettled);
    // Both choices are made before the event loop runs again, so the second replaces the first
    // while that one is still unsettled.
    picker.chooseFile(slow);
    picker.chooseFile(fast);
    // At least one, because the number of signals is left open when a choice is superseded; what
    // counts is the file held at the end.
    ASSERT_TRUE(test::eventually([&] { return settled.count() >= 1; }));
    QTest::qWait(50); // a window in which the superseded choice may not take over
    ASSERT_TRUE(picker.picked().has_value());
    EXPECT_EQ(picker.picked()->filename, QStringLiteral("second.csv"));
}

} // namespace
