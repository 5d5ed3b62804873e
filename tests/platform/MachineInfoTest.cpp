/*
 * Checks that the product name drops the file's trailing newline, that a missing file gives an
 * empty string and that an OS name is found.
 */
#include <platform/MachineInfo.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvanta;

TEST(MachineInfo, ProductNameLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("product_name");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ThinkPad X1 Carbon Gen 11\n");
    // Closing flushes the buffered write, so the read by path sees the line.
    file.close();
    EXPECT_EQ(MachineInfo::productName(path), "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(MachineInfo::productName(dir.filePath("missing")), "");
    EXPECT_FALSE(MachineInfo::osName().isEmpty());
}
