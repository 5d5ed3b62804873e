// The writer of one settings key on a thread of its own, over a disk as slow as the test makes it: a settings
// format whose writes off the UI thread stop at a latch until the test opens it.

#include "app/shell/SettingWriter.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace quorvanta::testing {

namespace {

// Holds every write of the settings file off the UI thread until opened.
struct HeldWriteLatch
{
    QSemaphore entered; // one permit per write that reached the disk
    QSemaphore opened;
    void open() { opened.release(1 << 20); }
};

std::atomic<HeldWriteLatch *> heldWriteLatch{nullptr};

bool offTheUiThread()
{
    return QThread::currentThread() != QCoreApplication::instance()->thread();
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
            if (HeldWriteLatch *latch = heldWriteLatch; latch && offTheUiThread()) {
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

} // namespace

// The whole of a write, the disk's wait included, never holds up the UI thread's reads of the same file: through
// the settings object it had, through one it makes afresh (as a page does), and its writes of other keys into that
// object meanwhile. The values given during the write are coalesced, the last lands, and the UI thread's own
// write afterwards keeps it.
TEST(SettingWriter, TheUiThreadReadsTheFileWhileAWriteWaitsForTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quorvanta/Quorvanta.held"));
    const QString selection = QStringLiteral("quorvanta.selection");
    const QString paused = QStringLiteral("quorvanta.keys.disabled");
    const QString zoom = QStringLiteral("quorvanta.uiZoom");
    QSettings ui(path, heldSettingsFormat());
    ui.setValue(paused, QStringList{QStringLiteral("kite")});
    ui.setValue(selection, QStringLiteral("portfolio"));
    ui.sync();
    ASSERT_EQ(ui.status(), QSettings::NoError);

    HeldWriteLatch latch;
    heldWriteLatch = &latch;
    const auto forget = qScopeGuard([] { heldWriteLatch = nullptr; });
    auto writer = std::make_unique<SettingWriter>(ui, selection);
    const auto openAtEnd = qScopeGuard([&] { latch.open(); }); // before the writer waits for its writes
    writer->write(QStringLiteral("news"));
    ASSERT_TRUE(latch.entered.tryAcquire(1, 60'000)) << "the write never reached the disk";

    // The write is held. Should the reads below wait for it, a watchdog lets it go on after a while, so that the
    // test fails instead of hanging.
    QSemaphore readsDone;
    std::atomic<bool> letGoByWatchdog = false;
    std::thread watchdog([&] {
        if (!readsDone.tryAcquire(1, 30'000)) {
            letGoByWatchdog = true;
            latch.open();
        }
    });
    EXPECT_EQ(ui.value(paused).toStringList(), QStringList{QStringLiteral("kite")});
    {
        const QSettings afresh(path, heldSettingsFormat());
        EXPECT_EQ(afresh.value(paused).toStringList(), QStringList{QStringLiteral("kite")});
    }
    ui.setValue(zoom, 1.25);
    EXPECT_EQ(ui.value(zoom).toDouble(), 1.25);
    readsDone.release();
    watchdog.join();
    EXPECT_FALSE(letGoByWatchdog) << "a read on the UI thread waited for the write";

    writer->write(QStringLiteral("chat"));
    writer->write(QStringLiteral("research"));
    EXPECT_EQ(heldFileOnDisk(path).value(selection).toString(), QStringLiteral("portfolio")) << "nothing landed yet";
    latch.open();
    writer.reset(); // waits for the last write
    EXPECT_EQ(heldFileOnDisk(path).value(selection).toString(), QStringLiteral("research"));

    // The UI thread's own write comes after: it keeps the selection, and the file keeps every key.
    ui.sync();
    ASSERT_EQ(ui.status(), QSettings::NoError);
    const QSettings::SettingsMap onDisk = heldFileOnDisk(path);
    EXPECT_EQ(onDisk.value(selection).toString(), QStringLiteral("research"));
    EXPECT_EQ(onDisk.value(paused).toStringList(), QStringList{QStringLiteral("kite")});
    EXPECT_EQ(onDisk.value(zoom).toDouble(), 1.25);
    EXPECT_EQ(ui.value(selection).toString(), QStringLiteral("research")) << "read again before the UI's write";
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock"))) << "the file's lock is let go";
}

// A writer of a file not yet there makes it (and its folder), and the next start reads the value back through the
// file's own name.
TEST(SettingWriter, AValueWrittenIsReadBackAtTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fresh/Quorvanta.conf"));
    {
        const QSettings settings(path, QSettings::IniFormat);
        SettingWriter writer(settings, QStringLiteral("quorvanta.selection"));
        writer.write(QStringLiteral("ipo"));
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().split('\n').contains("quorvanta.selection=ipo")) << "the key as users' files have it";
    const QSettings nextStart(path, QSettings::IniFormat);
    EXPECT_EQ(nextStart.value(QStringLiteral("quorvanta.selection")).toString(), QStringLiteral("ipo"));
}

} // namespace quorvanta::testing
