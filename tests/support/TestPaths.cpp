/*
 * Builds the tests' paths from folders compiled in as macros; the fixture and fake core folders
 * both derive from the source folder.
 */
#include "support/TestPaths.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace quorvanta::test {

QString sourceDir()
{
    return QStringLiteral(QUORVANTA_SOURCE_DIR);
}

QString fakeCoreDir()
{
    return sourceDir() + QStringLiteral("/tests/fake_core");
}

QString fixturesDir()
{
    return sourceDir() + QStringLiteral("/tests/fixtures");
}

QString systemPython()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString testOutputDir()
{
    // The compiled-in folder applies only when the variable is unset; one set to empty yields an
    // empty path.
    return qEnvironmentVariable("QUORVANTA_TEST_OUTPUT_DIR", QStringLiteral(QUORVANTA_TEST_OUTPUT_DIR));
}

} // namespace quorvanta::test
