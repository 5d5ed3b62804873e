// The one owner of the settings file: reads from memory, writes on a thread of its own through one settings
// object, over a disk as slow as the test makes it and over tmpfs, where writes follow each other fastest.

#include "core/SettingsStore.h"
#include "support/Eventually.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorvanta::testing {

namespace {

// Holds every write of the settings file off the UI thread until opened; counts writes on the UI thread.
struct HeldWriteLatch
{
    QSemaphore entered; // one permit per write that reached the disk
    QSemaphore opened;
    void open() { opened.release(1 << 20); }
};

std::atomic<HeldWriteLatch *> heldWriteLatch{nullptr};
std::atomic<int> heldWritesOnUiThread{0};

bool onTheUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

QSettings::SettingsMap readHeldFile(QIODevice &device)
{
    QSettings::SettingsMap map;
    QDataStream in(&device);
    in >> map;
    return map;
}

QSettings::Format heldSettingsFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("held"),
        [](QIODevice &device, QSettings::SettingsMap &map) {
            map = readHeldFile(device);
            return true;
        },
        [](QIODevice &device, const QSettings::SettingsMap &map) {
            if (onTheUiThread())
                ++heldWritesOnUiThread;
            else if (HeldWriteLatch *latch = heldWriteLatch) {
                latch->entered.release();
                latch->opened.acquire();
            }
            QDataStream out(&device);
            out << map;
            return out.status() == QDataStream::Ok;
        });
    return format;
}

// What the file holds on disk, read past every settings object of the process.
QSettings::SettingsMap heldFileOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readHeldFile(file);
}

// The INI file on disk as a reader that never saw it before reads it: a settings object of this process on the
// same name would share the store's copy, so the reader gets a copy of the file under a name of its own.
QSettings::SettingsMap iniFileOnDisk(const QString &path, const QDir &scratch)
{
    static int copies = 0;
    const QString copy = scratch.filePath(QStringLiteral("copy-%1.ini").arg(++copies));
    if (!QFile::copy(path, copy))
        return {};
    const QSettings reader(copy, QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (const QString &key : reader.allKeys())
        map.insert(key, reader.value(key));
    return map;
}

// "key=value" lines of an INI file as they are on disk at this moment (the keys below are in no group).
QMap<QString, QString> iniLinesOnDisk(const QString &path)
{
    QMap<QString, QString> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            lines.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return lines;
}

// tmpfs where the machine has it: no flush slows the writes there, so they follow each other within the
// file time's millisecond.
std::unique_ptr<QTemporaryDir> tmpfsDir()
{
    if (QDir(QStringLiteral("/dev/shm")).exists()) {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/quorvanta-settings-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

} // namespace

// The whole of a write, the disk's wait included, never holds up the UI thread: its reads, its writes of other keys
// and of the same key meanwhile answer at once, with the values given. The values given during the write land
// with the next one, the last of each key wins, and no write of the file ever happens on the UI thread.
TEST(SettingsStore, TheUiThreadReadsAndWritesWhileAWriteWaitsForTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvanta/Quorvanta.held"));
    const QString selection = QStringLiteral("quorvanta.selection");
    const QString paused = QStringLiteral("quorvanta.keys.disabled");
    const QString zoom = QStringLiteral("quorvanta.uiZoom");
    {
        QSettings before(path, heldSettingsFormat()); // the file as the last run left it
        before.setValue(paused, QStringList{QStringLiteral("kite")});
        before.setValue(selection, QStringLiteral("portfolio"));
    }
    heldWritesOnUiThread = 0;

    HeldWriteLatch latch;
    heldWriteLatch = &latch;
    const auto forget = qScopeGuard([] { heldWriteLatch = nullptr; });
    auto store = std::make_unique<SettingsStore>(path, heldSettingsFormat());
    const auto openAtEnd = qScopeGuard([&] { latch.open(); }); // before the store waits for its writes
    EXPECT_EQ(store->value(selection).toString(), QStringLiteral("portfolio")) << "the file as it was read";
    store->setValue(selection, QStringLiteral("news"));
    ASSERT_TRUE(latch.entered.tryAcquire(1, 60'000)) << "the write never reached the disk";

    // The write is held. Should the calls below wait for it, a watchdog lets it go on after a while, so that the
    // test fails instead of hanging.
    QSemaphore callsDone;
    std::atomic<bool> letGoByWatchdog = false;
    std::thread watchdog([&] {
        if (!callsDone.tryAcquire(1, 30'000)) {
            letGoByWatchdog = true;
            latch.open();
        }
    });
    EXPECT_EQ(store->value(paused).toStringList(), QStringList{QStringLiteral("kite")});
    EXPECT_EQ(store->value(selection).toString(), QStringLiteral("news"));
    store->setValue(zoom, 1.25);
    store->setValue(selection, QStringLiteral("chat"));
    store->setValue(selection, QStringLiteral("research"));
    EXPECT_EQ(store->value(zoom).toDouble(), 1.25);
    EXPECT_EQ(store->value(selection).toString(), QStringLiteral("research"));
    callsDone.release();
    watchdog.join();
    EXPECT_FALSE(letGoByWatchdog) << "a call on the UI thread waited for the write";

    EXPECT_EQ(heldFileOnDisk(path).value(selection).toString(), QStringLiteral("portfolio")) << "nothing landed yet";
    latch.open();
    EXPECT_EQ(store->flush(), QSettings::NoError);
    const QSettings::SettingsMap onDisk = heldFileOnDisk(path);
    EXPECT_EQ(onDisk.value(selection).toString(), QStringLiteral("research"));
    EXPECT_EQ(onDisk.value(paused).toStringList(), QStringList{QStringLiteral("kite")});
    EXPECT_EQ(onDisk.value(zoom).toDouble(), 1.25);
    store.reset();
    EXPECT_EQ(heldWritesOnUiThread, 0) << "the UI thread wrote the settings file";
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock"))) << "the file's lock is let go";
}

// Writes of the page selection and of the UI's own settings, interleaved with those of another thread, round after
// round on tmpfs: the file on disk never goes back to a key's older value, and once the store has written what it
// was given, a fresh reader finds every key's last value.
TEST(SettingsStore, InterleavedWritesLoseNoKeyAndNeverPutAnOldValueBack)
{
    const auto dir = tmpfsDir();
    ASSERT_TRUE(dir->isValid());
    const QDir scratch(dir->path());
    const QString path = dir->filePath(QStringLiteral("Quorvanta.conf"));
    const QString selection = QStringLiteral("quorvanta.selection");
    const QString zoom = QStringLiteral("quorvanta.uiZoom");
    const QString pane = QStringLiteral("quorvanta.settingsPane");
    const QString paused = QStringLiteral("quorvanta.keys.disabled");
    constexpr int rounds = 1000;

    SettingsStore store(path, QSettings::IniFormat);
    store.setValue(paused, QStringLiteral("kite"));

    // The round a value was given in, as the file has it ("p17", "z17", "s17"); -1 while it has none.
    const auto roundOf = [](const QString &value) {
        bool ok = false;
        const int round = value.mid(1).toInt(&ok);
        return ok ? round : -1;
    };
    std::atomic<int> otherRound{-1};
    std::thread other([&] {
        for (int round = 0; round < rounds; ++round) {
            store.setValue(pane, QStringLiteral("s%1").arg(round));
            otherRound = round;
            if (round % 8 == 0)
                std::this_thread::yield();
        }
    });
    int seenSelection = -1;
    int seenZoom = -1;
    int seenPane = -1;
    int wentBack = 0;
    for (int round = 0; round < rounds; ++round) {
        store.setValue(selection, QStringLiteral("p%1").arg(round)); // as a page switch gives it
        store.setValue(zoom, QStringLiteral("z%1").arg(round));
        const QMap<QString, QString> onDisk = iniLinesOnDisk(path);
        for (auto [key, seen] : {std::pair{&selection, &seenSelection}, {&zoom, &seenZoom}, {&pane, &seenPane}}) {
            if (!onDisk.contains(*key))
                continue; // between the writer's sync and a read that missed the file being replaced
            const int now = roundOf(onDisk.value(*key));
            if (now < *seen)
                ++wentBack;
            *seen = std::max(*seen, now);
        }
    }
    other.join();
    EXPECT_EQ(wentBack, 0) << "a key's older value was put back on disk";

    ASSERT_EQ(store.flush(), QSettings::NoError);
    const QSettings::SettingsMap fresh = iniFileOnDisk(path, scratch);
    const QString last = QString::number(rounds - 1);
    EXPECT_EQ(fresh.value(selection).toString(), u'p' + last);
    EXPECT_EQ(fresh.value(zoom).toString(), u'z' + last);
    EXPECT_EQ(fresh.value(pane).toString(), u's' + last);
    EXPECT_EQ(fresh.value(paused).toString(), QStringLiteral("kite"));
    EXPECT_EQ(store.value(pane).toString(), u's' + last) << "the copy in memory agrees with the file";
}

// Keys as QSettings has them: the same calls on a store and on a plain settings object leave the same keys, in
// memory at once and in the file for the next start, which keeps its format.
TEST(SettingsStore, KeysAndRemovalsAreAsQSettingsHasThemAndReachTheNextStart)
{
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("fresh/Quorvanta.conf")); // its folder not there yet
    const QString plainPath = dir.filePath(QStringLiteral("plain.conf"));
    using Step = std::function<void(SettingsStore &, QSettings &)>;
    const auto set = [](const char *key, QVariant value) -> Step {
        return [key, value](SettingsStore &store, QSettings &plain) {
            store.setValue(QLatin1StringView(key), value);
            plain.setValue(QLatin1StringView(key), value);
        };
    };
    const auto remove = [](const char *key) -> Step {
        return [key](SettingsStore &store, QSettings &plain) {
            store.remove(QLatin1StringView(key));
            plain.remove(QLatin1StringView(key));
        };
    };
    const std::vector<Step> steps = {
        set("quorvanta.selection", QStringLiteral("ipo")),
        set("quorvanta.keys.disabled", QStringList{QStringLiteral("kite"), QStringLiteral("llm.gemini")}),
        set("/group//inner/", 1),            // stored as "group/inner"
        set("group/other", QStringLiteral("x")),
        set("grouped", true),                // not under "group"
        set("quorvanta.auth.email", QStringLiteral("a@b.in")),
        remove("quorvanta.auth.email"),
        remove("group"),                     // the key and every key under it
        set("quorvanta.uiZoom", 1.5),
        set("quorvanta.uiZoom", 1.75),       // the last value wins
        remove("absent"),
    };

    {
        SettingsStore store(storePath, QSettings::IniFormat);
        QSettings plain(plainPath, QSettings::IniFormat);
        for (const Step &step : steps)
            step(store, plain);
        EXPECT_EQ(store.allKeys(), plain.allKeys());
        for (const QString &key : plain.allKeys())
            EXPECT_EQ(store.value(key), plain.value(key)) << key.toStdString();
        EXPECT_EQ(store.contains(QStringLiteral("group/inner")), plain.contains(QStringLiteral("group/inner")));
        EXPECT_EQ(store.value(QStringLiteral("absent"), 7).toInt(), 7) << "the fallback of a key not there";
    } // gone at once after its last change: it writes what it was given before it goes

    QFile written(storePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().split('\n').contains("quorvanta.selection=ipo")) << "the key as users' files have it";
    const SettingsStore nextStart(storePath, QSettings::IniFormat);
    const QSettings plain(plainPath, QSettings::IniFormat);
    EXPECT_EQ(nextStart.allKeys(), plain.allKeys());
    for (const QString &key : plain.allKeys())
        EXPECT_EQ(nextStart.value(key), plain.value(key)) << key.toStdString();
    EXPECT_EQ(nextStart.value(QStringLiteral("quorvanta.uiZoom")).toDouble(), 1.75);
}

namespace {

// A small disk of its own under `path`, where this process may mount one (as root); none elsewhere.
bool mountSmallDisk(const QString &path)
{
    return QDir().mkpath(path)
           && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
}

void unmountDisk(const QString &path)
{
    ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}

bool remountDisk(const QString &path, bool readOnly)
{
    unsigned long flags = MS_REMOUNT;
    if (readOnly)
        flags |= MS_RDONLY;
    return ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, "size=64k,mode=0755") == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Fills the disk that holds `path` with one file there, to the last byte it takes.
void fillDisk(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1) {
    }
}

// A settings folder the store cannot write, and the way to mend it.
struct RefusingFolder
{
    const char *name;
    const char *reason; // the system's words the store gives
    // Makes the case under `root` and gives the settings file's name; none where this process cannot make it.
    std::function<std::optional<QString>(const QString &root)> make;
    std::function<void(const QString &root)> mend;
};

const std::vector<RefusingFolder> &refusingFolders()
{
    static const std::vector<RefusingFolder> cases = {
        {"its folder is a plain file", "Not a directory",
         [](const QString &root) -> std::optional<QString> {
             if (!writeFile(root + QStringLiteral("/Quorvanta"), "x"))
                 return std::nullopt;
             return root + QStringLiteral("/Quorvanta/Quorvanta.conf");
         },
         [](const QString &root) {
             QFile::remove(root + QStringLiteral("/Quorvanta"));
             QDir().mkpath(root + QStringLiteral("/Quorvanta"));
         }},
        {"its name is a folder's", "Is a directory",
         [](const QString &root) -> std::optional<QString> {
             if (!QDir().mkpath(root + QStringLiteral("/Quorvanta.conf")))
                 return std::nullopt;
             return root + QStringLiteral("/Quorvanta.conf");
         },
         [](const QString &root) { QDir().rmdir(root + QStringLiteral("/Quorvanta.conf")); }},
        {"its disk is full", "No space left on device",
         [](const QString &root) -> std::optional<QString> {
             const QString disk = root + QStringLiteral("/disk");
             if (!mountSmallDisk(disk))
                 return std::nullopt;
             writeFile(disk + QStringLiteral("/Quorvanta.conf"), "[General]\nquorvanta.selection=chat\n");
             fillDisk(disk + QStringLiteral("/filler"));
             return disk + QStringLiteral("/Quorvanta.conf");
         },
         [](const QString &root) { QFile::remove(root + QStringLiteral("/disk/filler")); }},
        {"its disk is read-only", "Read-only file system",
         [](const QString &root) -> std::optional<QString> {
             const QString disk = root + QStringLiteral("/disk");
             if (!mountSmallDisk(disk))
                 return std::nullopt;
             writeFile(disk + QStringLiteral("/Quorvanta.conf"), "[General]\nquorvanta.selection=chat\n");
             if (!remountDisk(disk, true))
                 return std::nullopt;
             return disk + QStringLiteral("/Quorvanta.conf");
         },
         [](const QString &root) { remountDisk(root + QStringLiteral("/disk"), false); }},
    };
    return cases;
}

// The trial files a store leaves beside the settings file: none.
QStringList trialFilesBeside(const QString &fileName)
{
    const QFileInfo file(fileName);
    return file.absoluteDir().entryList({file.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// A write the folder refuses is told once, with the folder and the system's reason, however often it fails again;
// the values stay in memory; the next write the folder takes puts every value given meanwhile in the file and
// clears it. Disks of their own (full, read-only) are made where the process may mount them (as root).
TEST(SettingsStore, AWriteTheFolderRefusesIsToldWithItsReasonUntilAWriteGoesThrough)
{
    int made = 0;
    for (const RefusingFolder &c : refusingFolders()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const auto unmount = qScopeGuard([&] { unmountDisk(root.filePath(QStringLiteral("disk"))); });
        const std::optional<QString> fileName = c.make(root.path());
        if (!fileName) {
            std::printf("not run here (no disk of its own may be mounted): %s\n", c.name);
            continue;
        }
        ++made;
        const QString folder = QFileInfo(*fileName).absolutePath();

        auto store = std::make_unique<SettingsStore>(*fileName, QSettings::IniFormat);
        std::atomic<int> told = 0;
        QObject::connect(store.get(), &SettingsStore::writeFailureChanged, store.get(), [&] { ++told; },
                         Qt::DirectConnection);
        store->setValue(QStringLiteral("quorvanta.news.market"), QStringLiteral("us"));
        store->setValue(QStringLiteral("quorvanta.uiZoom"), 1.2);
        EXPECT_EQ(store->flush(), QSettings::AccessError);
        const std::optional<SettingsStore::WriteFailure> failure = store->writeFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->folder, folder);
        EXPECT_EQ(failure->reason, QString::fromLatin1(c.reason));
        EXPECT_EQ(failure->message(), QStringLiteral("Settings could not be saved in %1: %2. Changes hold until "
                                                     "Quorvanta quits.").arg(folder, QString::fromLatin1(c.reason)));
        EXPECT_EQ(store->value(QStringLiteral("quorvanta.news.market")).toString(), QStringLiteral("us"));

        store->setValue(QStringLiteral("quorvanta.selection"), QStringLiteral("news"));
        EXPECT_EQ(store->flush(), QSettings::AccessError);
        EXPECT_EQ(told, 1) << "a failure that goes on is told once";
        EXPECT_EQ(trialFilesBeside(*fileName), QStringList()) << "the reason was found without leaving a file";

        c.mend(root.path());
        store->setValue(QStringLiteral("quorvanta.settingsPane"), QStringLiteral("models"));
        EXPECT_EQ(store->flush(), QSettings::NoError);
        EXPECT_FALSE(store->writeFailure().has_value());
        EXPECT_EQ(told, 2) << "the write that went through is told";
        store.reset();

        const QSettings::SettingsMap onDisk = iniFileOnDisk(*fileName, QDir(root.path()));
        EXPECT_EQ(onDisk.value(QStringLiteral("quorvanta.news.market")).toString(), QStringLiteral("us"));
        EXPECT_EQ(onDisk.value(QStringLiteral("quorvanta.uiZoom")).toDouble(), 1.2);
        EXPECT_EQ(onDisk.value(QStringLiteral("quorvanta.selection")).toString(), QStringLiteral("news"));
        EXPECT_EQ(onDisk.value(QStringLiteral("quorvanta.settingsPane")).toString(), QStringLiteral("models"));
    }
    EXPECT_GE(made, 2);
}

// Asked whether the file could be written, the store tries the folder without changing the file: a folder that
// refuses is told as a failed write is, one that takes it tells nothing and keeps nothing of the trial.
TEST(SettingsStore, AskedItTriesTheFolderWithoutWritingTheFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("blocker")), "x"));
    SettingsStore refused(root.filePath(QStringLiteral("blocker/Quorvanta.conf")), QSettings::IniFormat);
    refused.checkWritable();
    ASSERT_TRUE(test::eventually([&] { return refused.writeFailure().has_value(); }));
    EXPECT_EQ(refused.writeFailure()->folder, root.filePath(QStringLiteral("blocker")));
    EXPECT_EQ(refused.writeFailure()->reason, QStringLiteral("Not a directory"));

    const QString fileName = root.filePath(QStringLiteral("ok/Quorvanta.conf"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("ok"))));
    ASSERT_TRUE(writeFile(fileName, "[General]\nquorvanta.selection=chat\n"));
    SettingsStore taken(fileName, QSettings::IniFormat);
    taken.checkWritable();
    EXPECT_EQ(taken.flush(), QSettings::NoError); // behind the trial, on the same thread
    EXPECT_FALSE(taken.writeFailure().has_value());
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("ok"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Quorvanta.conf")});
    EXPECT_EQ(iniLinesOnDisk(fileName).value(QStringLiteral("quorvanta.selection")), QStringLiteral("chat"));
}

} // namespace quorvanta::testing
