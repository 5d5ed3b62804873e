// The one owner of the settings file: reads from memory, writes on a thread of its own through one settings
// object, over a disk as slow as the test makes it and over tmpfs, where writes follow each other fastest.

#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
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

} // namespace quorvanta::testing
