#pragma once

// The descriptors this process has open, for leak checks. Other threads of a test binary (a keyring connection, a
// reader left by an earlier test) open and close their own at any time, so a check compares what is open after
// with what was open before and looks only at what is new; a count would also move with what they close. What
// another thread opens meanwhile is let go by it soon; a leak stays.

#include "support/Eventually.h"

#include <QDir>
#include <QTest>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace quorvanta::test {

// Each open descriptor as "number -> what it refers to".
inline QSet<QString> openDescriptors()
{
    QSet<QString> open;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (!target.isEmpty()) // the listing's own descriptor, closed by now, has none
            open.insert(fd + QStringLiteral(" -> ") + target);
    }
    return open;
}

// What is open now that was not open at `before`, in order.
inline QStringList descriptorsOpenedSince(const QSet<QString> &before)
{
    QStringList opened = (openDescriptors() - before).values();
    opened.sort();
    return opened;
}

// Whether everything opened since `before` is closed again, waited for as long as that takes; else what is left
// open.
inline ::testing::AssertionResult noDescriptorOpenedSince(const QSet<QString> &before)
{
    if (eventually([&] { return descriptorsOpenedSince(before).isEmpty(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left open: " << descriptorsOpenedSince(before).join(", ").toStdString();
}

} // namespace quorvanta::test
