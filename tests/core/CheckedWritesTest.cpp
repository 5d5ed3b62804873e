// Every writer of the application's files against a disk that refuses it: no room at all, less room than the file,
// a read-only disk. Each leaves the old file whole, tells the failure with the system's reason, and once the disk
// takes the write again puts the whole new file there.

#include "core/AppEventLog.h"
#include "core/CoreLocations.h"
#include "core/EnvFile.h"
#include "core/SettingsStore.h"

#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace quorvanta::testing {

namespace {

using test::SmallDisk;

// A writer, asked to write its new content on the disk: what it told of a refusal (empty when it told none).
struct DiskWriter
{
    const char *name;
    QString fileName;
    QByteArray oldFile;
    // Writes the new content (far larger than the old file, and than the room left) and gives what was told.
    std::function<QString(const QString &path)> write;
    // What a refusal is told as, given the file's path and the system's reason.
    std::function<QString(const QString &path, const QString &reason)> told;
    // Whether the bytes on disk are the whole new file.
    std::function<bool(const QString &path)> isWholeNewFile;
};

const QString &longText()
{
    static const QString text = QString(20000, u'n') + QStringLiteral("-end");
    return text;
}

std::vector<DiskWriter> diskWriters()
{
    return {
        {"the settings file", QStringLiteral("Quorvanta.conf"), "[General]\nquorvanta.selection=chat\n",
         [](const QString &path) {
             SettingsStore store(path, QSettings::IniFormat);
             store.setValue(QStringLiteral("quorvanta.displayName"), longText());
             store.setValue(QStringLiteral("quorvanta.news.market"), QStringLiteral("macro"));
             store.flush();
             const auto failure = store.writeFailure();
             return failure ? failure->message() : QString();
         },
         [](const QString &path, const QString &reason) {
             return SettingsWriteFailure{QFileInfo(path).absolutePath(), reason}.message();
         },
         [](const QString &path) {
             const QSettings read(path, QSettings::IniFormat);
             return read.value(QStringLiteral("quorvanta.displayName")).toString() == longText() &&
                    read.value(QStringLiteral("quorvanta.news.market")).toString() == QStringLiteral("macro") &&
                    read.value(QStringLiteral("quorvanta.selection")).toString() == QStringLiteral("chat");
         }},
        {"the event log", QStringLiteral("app-events.log"), "2026-01-01 10:00:00 core app.launch\n",
         [](const QString &path) {
             const auto written = AppEventLog::writeAppLogLine(path, longText());
             return written ? QString() : written.error().path + QStringLiteral(": ") + written.error().reason();
         },
         [](const QString &path, const QString &reason) { return path + QStringLiteral(": ") + reason; },
         [](const QString &path) {
             return test::readBytes(path) == "2026-01-01 10:00:00 core app.launch\n" + longText().toUtf8() + '\n';
         }},
        {"the .env file", QStringLiteral(".env"), "LLM_PROVIDER=\"openai\"",
         [](const QString &path) {
             const auto written = EnvFile(path).set({{QStringLiteral("LLM_API_KEY"), longText()}});
             return written ? QString() : written.error().message();
         },
         [](const QString &path, const QString &reason) {
             return QStringLiteral("could not write %1 with owner-only permissions: %2").arg(path, reason);
         },
         [](const QString &path) {
             return EnvFile(path).read() == QMap<QString, QString>{{QStringLiteral("LLM_PROVIDER"), QStringLiteral("openai")},
                                                                  {QStringLiteral("LLM_API_KEY"), longText()}};
         }},
    };
}

} // namespace

TEST(CheckedWrites, AWriterTheDiskRefusesKeepsTheOldFileWholeAndTellsTheSystemsReason)
{
    int made = 0;
    for (const DiskWriter &writer : diskWriters()) {
        for (const SmallDisk::Named &c : SmallDisk::cases()) {
            SCOPED_TRACE(std::string(writer.name) + " on " + c.name);
            QTemporaryDir root;
            ASSERT_TRUE(root.isValid());
            SmallDisk disk(root.filePath(QStringLiteral("disk")));
            if (!disk.mounted()) {
                std::printf("not run here (no disk of its own may be mounted): %s on %s\n", writer.name, c.name);
                continue;
            }
            const QString path = disk.filePath(writer.fileName);
            {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                ASSERT_EQ(old.write(writer.oldFile), writer.oldFile.size());
            }
            ASSERT_TRUE(disk.make(c.kind));
            ++made;

            EXPECT_EQ(writer.write(path), writer.told(path, QString::fromLatin1(c.reason)));
            EXPECT_EQ(test::readBytes(path), writer.oldFile) << "the old file whole";
            EXPECT_EQ(disk.files(), QStringList{writer.fileName}) << "nothing left beside it";

            disk.mend();
            EXPECT_EQ(writer.write(path), QString());
            EXPECT_TRUE(writer.isWholeNewFile(path)) << "the whole new file once the disk takes it";
            EXPECT_EQ(disk.files(), QStringList{writer.fileName});
        }
    }
    if (made == 0)
        GTEST_SKIP() << "no disk of its own may be mounted here";
}

// The event log's rotation on a disk that no longer takes a change: the failure is told with its reason, the log
// keeps its lines, and the lines go on into it where the disk has room.
TEST(CheckedWrites, ARotationTheDiskRefusesIsToldAndTheLogKeepsItsLines)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    SmallDisk disk(root.filePath(QStringLiteral("disk")));
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of its own may be mounted here";
    const QString path = disk.filePath(QStringLiteral("app-events.log"));
    // A sparse file over the rotation size takes no room on the small disk.
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_TRUE(log.resize(AppEventLog::rotationBytes + 1));
    }
    ASSERT_TRUE(disk.make(SmallDisk::Case::readOnly));
    const auto refused = AppEventLog::rotateLogIfNeeded(path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason(), QStringLiteral("Read-only file system"));
    EXPECT_EQ(QFileInfo(path).size(), AppEventLog::rotationBytes + 1);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".1")));

    disk.mend();
    ASSERT_TRUE(AppEventLog::writeAppLogLine(path, QStringLiteral("next")).has_value());
    EXPECT_EQ(test::readBytes(path), "next\n");
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".1")).size(), AppEventLog::rotationBytes + 1);
}

// The older development data folder that cannot be moved, and the older .env file that cannot be copied, are told
// with the folders and the system's reason.
TEST(CheckedWrites, TheOlderDataFolderThatCannotBeMovedIsTold)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    SmallDisk disk(root.filePath(QStringLiteral("share")));
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of its own may be mounted here";
    ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("Quorvanta-Dev"))));
    ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("Quorvanta"))));
    {
        QFile env(disk.filePath(QStringLiteral("Quorvanta/.env")));
        ASSERT_TRUE(env.open(QIODevice::WriteOnly));
        env.write("A=1\n");
    }
    ASSERT_TRUE(disk.make(SmallDisk::Case::readOnly));
    CoreLocations::Inputs in;
    in.currentDir = root.path();
    in.dataHome = root.filePath(QStringLiteral("share"));
    in.repo = root.filePath(QStringLiteral("repo"));
    QStringList problems;
    const QString data = CoreLocations::dataDir(in, &problems);
    EXPECT_EQ(data, disk.filePath(QStringLiteral("Quorvanta-Dev-repo")));
    EXPECT_EQ(problems,
              (QStringList{QStringLiteral("The older data folder %1 could not be moved to %2: Read-only file system")
                               .arg(disk.filePath(QStringLiteral("Quorvanta-Dev")), data),
                           QStringLiteral("The older .env file %1 could not be copied to %2: Read-only file system")
                               .arg(disk.filePath(QStringLiteral("Quorvanta/.env")), data + QStringLiteral("/.env"))}));
}

} // namespace quorvanta::testing
